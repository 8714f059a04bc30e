#include <windows.h>

#include "kitx/ui/preference/FileReplace.h"

namespace kitx::ui::preference::detail {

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

// The file's data on disk before anything refers to it by the target's name.
void flushToDisk(const std::filesystem::path& file, std::error_code& ec) {
    Handle h{CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr)};
    if (h.h == INVALID_HANDLE_VALUE || !FlushFileBuffers(h.h)) ec = lastError();
}
}  // namespace

void replaceFile(const std::filesystem::path& replacement, const std::filesystem::path& target, std::error_code& ec) {
    ec.clear();
    flushToDisk(replacement, ec);
    if (ec) return;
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

}  // namespace kitx::ui::preference::detail
