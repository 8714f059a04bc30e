/*
 * These are the POSIX versions of the platform part. The folder sits under $HOME, and creation
 * time comes from statx when the headers offer it. readPlainFile opens the path once, checks the
 * open descriptor's type with fstat, and only a regular file goes on to be read through readUpTo.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "ql/config/AppData.h"

namespace ql::config {

std::string systemAppDataFolder() {
    const char* home = std::getenv("HOME");
    // An unset or empty HOME gives the empty text that stands for "cannot say". A failure to
    // create the folder is ignored, and the path is still returned.
    if (!home || !*home) return {};
    // Made when missing, as the Windows shell does for its folder.
    std::string folder = std::string(home) + "/.local/share";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

char pathSeparator() { return '/'; }

std::optional<int64_t> fileCreationTime(const std::string& path) {
#ifdef STATX_BTIME
    struct statx sx;
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) == 0) {
        // statx reports in stx_mask which fields it filled. On a file system that keeps no birth
        // time, STATX_BTIME is left out and the modification time is returned instead.
        if (sx.stx_mask & STATX_BTIME) return static_cast<int64_t>(sx.stx_btime.tv_sec);
        return static_cast<int64_t>(sx.stx_mtime.tv_sec);
    }
    return std::nullopt;
#else
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<int64_t>(st.st_mtime);
#endif
}

FileBytes readPlainFile(const std::string& path, size_t maxBytes) {
    // Without waiting: a named pipe opens at once, and is then refused.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file, or a missing folder on the way to it, is Absent (the FileBytes default)
        // rather than a refusal.
        if (errno == ENOENT || errno == ENOTDIR) return {};
        return {FileBytes::Kind::Refused, {}, std::string("cannot be opened: ") + std::strerror(errno)};
    }
    // Closes the descriptor on every way out below, including an exception thrown from readUpTo or
    // its callback.
    const std::unique_ptr<const int, void (*)(const int*)> held(&fd, [](const int* f) { ::close(*f); });
    FileBytes file{FileBytes::Kind::Refused, {}, {}};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        file.why = std::string("cannot be looked at: ") + std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        file.why = "is a folder, not a file";
    } else if (!S_ISREG(st.st_mode)) {
        file.why = "is a named pipe, a socket or a device, not a file";
    } else {
        file = readUpTo(maxBytes, [fd](char* to, size_t room, std::string& why) -> std::ptrdiff_t {
            for (;;) {
                const ssize_t n = ::read(fd, to, room);
                // A read interrupted by a signal is retried. A result of 0 is the end of the file,
                // which ends readUpTo's loop.
                if (n >= 0) return n;
                if (errno == EINTR) continue;
                why = std::string("cannot be read: ") + std::strerror(errno);
                return -1;
            }
        });
    }
    return file;
}

}  // namespace ql::config
