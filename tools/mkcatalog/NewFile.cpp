#include "NewFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include "kit/kithelper/utf.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mkcatalog {

namespace {

// A few names are tried: one left by an install that was stopped is not
// taken, nor one another program made meanwhile.
constexpr int kNamesTried = 100;

std::string nameTried(const std::string& path, int n, unsigned long process) {
    return path + ".new-" + std::to_string(process) + "-" + std::to_string(n);
}

}  // namespace

#ifdef _WIN32

namespace {

std::wstring wide(const std::string& utf8) {
    return kit::kithelper::utf::toUtf16<wchar_t>(utf8, kit::kithelper::utf::Malformed::Replace);
}

std::string systemError(DWORD error) { return "system error " + std::to_string(error); }

struct HandleCloser {
    void operator()(HANDLE h) const noexcept { CloseHandle(h); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

}  // namespace

std::string replaceWhole(const std::string& path, const void* bytes, size_t size) {
    std::wstring made;
    std::string madeName;
    UniqueHandle file;
    for (int n = 0; n < kNamesTried && !file; ++n) {
        madeName = nameTried(path, n, GetCurrentProcessId());
        made = wide(madeName);
        // CREATE_NEW makes nothing through a name that exists, a link that
        // leads nowhere included.
        const HANDLE h = CreateFileW(made.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            file.reset(h);
        } else if (const DWORD error = GetLastError(); error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            return madeName + " cannot be made: " + systemError(error);
        }
    }
    if (!file) return "no new file could be made beside " + path;
    std::string error;
    const auto* at = static_cast<const unsigned char*>(bytes);
    for (size_t left = size; left > 0 && error.empty();) {
        // WriteFile takes at most a DWORD of bytes a call.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(left, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file.get(), at, chunk, &written, nullptr) || written == 0) {
            error = madeName + " cannot be written: " + systemError(GetLastError());
        } else {
            at += written;
            left -= written;
        }
    }
    if (error.empty() && !FlushFileBuffers(file.get()))
        error = madeName + " cannot be written: " + systemError(GetLastError());
    file.reset();
    if (error.empty() &&
        !MoveFileExW(made.c_str(), wide(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = madeName + " cannot be renamed to " + path + ": " + systemError(GetLastError());
    if (!error.empty()) DeleteFileW(made.c_str());
    return error;
}

#else

std::string replaceWhole(const std::string& path, const void* bytes, size_t size) {
    std::string made;
    int fd = -1;
    for (int n = 0; n < kNamesTried && fd < 0; ++n) {
        made = nameTried(path, n, static_cast<unsigned long>(::getpid()));
        // As SQLite makes a database: readable by all, written by the owner.
        fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) return made + " cannot be made: " + std::strerror(errno);
    }
    if (fd < 0) return "no new file could be made beside " + path;
    std::string error;
    const auto* at = static_cast<const unsigned char*>(bytes);
    for (size_t left = size; left > 0 && error.empty();) {
        const ssize_t written = ::write(fd, at, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            error = made + " cannot be written: " + std::strerror(written < 0 ? errno : EIO);
        } else {
            at += written;
            left -= static_cast<size_t>(written);
        }
    }
    if (error.empty() && ::fsync(fd) != 0) error = made + " cannot be written: " + std::strerror(errno);
    if (::close(fd) != 0 && error.empty()) error = made + " cannot be written: " + std::strerror(errno);
    if (error.empty() && ::rename(made.c_str(), path.c_str()) != 0)
        error = made + " cannot be renamed to " + path + ": " + std::strerror(errno);
    if (!error.empty()) ::unlink(made.c_str());
    return error;
}

#endif

}  // namespace mkcatalog
