#include <windows.h>

#include <algorithm>

#include "kitx/ui/preference/FileReplace.h"

namespace kitx::ui::preference::files {

namespace {
struct Handle {
    explicit Handle(HANDLE handle) : h(handle) {}
    HANDLE h;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

std::error_code lastError() { return std::error_code(static_cast<int>(GetLastError()), std::system_category()); }

// Writes the bytes whole and flushes them to disk; false with `ec` set otherwise.
bool writeAll(HANDLE h, std::string_view bytes, std::error_code& ec) {
    for (size_t done = 0; done < bytes.size();) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(h, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            ec = lastError();
            return false;
        }
        done += written;
    }
    if (FlushFileBuffers(h)) return true;
    ec = lastError();
    return false;
}
}  // namespace

NewFile writeNewFile(const std::filesystem::path& file, std::string_view bytes, std::error_code& ec) {
    ec.clear();
    bool written = false;
    {
        // CREATE_NEW fails on any name that exists; the name itself, not
        // where a link there leads, is what is looked at.
        Handle h{CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)};
        if (h.h == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return NewFile::Taken;
            ec = std::error_code(static_cast<int>(error), std::system_category());
            return NewFile::Failed;
        }
        written = writeAll(h.h, bytes, ec);
    }
    if (written) return NewFile::Written;
    DeleteFileW(file.c_str());  // made by this call: nobody else's
    return NewFile::Failed;
}

void replaceFile(const std::filesystem::path& replacement, const std::filesystem::path& target, std::error_code& ec) {
    ec.clear();
    WIN32_FILE_ATTRIBUTE_DATA old;
    const bool existed = GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &old) != 0;
    if (!MoveFileExW(replacement.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ec = lastError();
        return;
    }
    if (!existed) return;
    // The content is in place; carrying the creation time over is best effort.
    Handle file{CreateFileW(target.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (file.h != INVALID_HANDLE_VALUE) SetFileTime(file.h, &old.ftCreationTime, nullptr, nullptr);
}

}  // namespace kitx::ui::preference::files
