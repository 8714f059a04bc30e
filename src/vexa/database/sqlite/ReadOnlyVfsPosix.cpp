#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "vexa/database/sqlite/ReadOnlyVfs.h"

namespace vexa::database::sqlite::readonlyvfs::platform {

Look look(const std::string& path, FileRole role, std::string& why) {
    struct stat st {};
    // The database is only read, through a link too; a file beside it is
    // looked at itself.
    if ((role == FileRole::Read ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return Look::Absent;
        why = std::string("cannot be looked at: ") + std::strerror(errno);
        return Look::Other;
    }
    if (S_ISLNK(st.st_mode)) {
        why = "is a link to another file";
    } else if (S_ISDIR(st.st_mode)) {
        why = "is a folder, not a file";
    } else if (!S_ISREG(st.st_mode)) {
        why = "is a named pipe, a socket or a device, not a file";
    } else if (role == FileRole::Written && st.st_nlink != 1) {
        why = "is a second name of another file";
    } else {
        return Look::Plain;
    }
    return Look::Other;
}

Made makeEmpty(const std::string& path, const std::string& like) {
    // As SQLite makes the files beside a database: with the database's permissions.
    struct stat st {};
    const mode_t mode = ::stat(like.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0644;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return errno == EEXIST ? Made::Taken : Made::Failed;
    ::close(fd);
    return Made::Made;
}

std::optional<int64_t> sizeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<int64_t>(st.st_size);
}

namespace {

using OpenFunction = int (*)(const char*, int, int);

// The system layer's own open, set once before checkedOpen is installed.
OpenFunction& systemOpen() {
    static OpenFunction f = nullptr;
    return f;
}

// The system layer's open for the files beside a database this layer opened
// (see checkOpens); any other name goes through as asked. What it opened is
// looked at on the very descriptor before the system layer gets it: the
// shared-memory file is cut and written as soon as it is opened. The system
// layer opens no link itself (O_NOFOLLOW), but a second name of another file
// it does, and a named pipe would hold an open for reading: opened without
// waiting, and refused. The link count says nothing of the name alone:
// another program may give a file a second name here and take that name
// away again as soon as it is opened, leaving the file its own name only.
// So the name must still lead to the very file opened, as that file's one
// name, once the descriptor was looked at.
int checkedOpen(const char* path, int flags, int mode) {
    const OpenFunction below = systemOpen();
    if (!path || !guarded(path)) return below(path, flags, mode);
    const int fd = below(path, flags | O_NOFOLLOW | O_NONBLOCK, mode);
    if (fd < 0) return fd;
    struct stat st {};
    struct stat named {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && ::lstat(path, &named) == 0 &&
        S_ISREG(named.st_mode) && named.st_nlink == 1 && named.st_dev == st.st_dev && named.st_ino == st.st_ino) {
        // As asked again: waiting or not.
        if (!(flags & O_NONBLOCK)) {
            const int status = ::fcntl(fd, F_GETFL);
            if (status != -1 && ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == 0) return fd;
        } else {
            return fd;
        }
    }
    ::close(fd);
    errno = ELOOP;  // what SQLite meets for a link it will not follow: not tried again
    return -1;
}

}  // namespace

bool checkOpens(sqlite3_vfs* system) {
    if (!system || system->iVersion < 3 || !system->xGetSystemCall || !system->xSetSystemCall) return false;
    const auto below = reinterpret_cast<OpenFunction>(system->xGetSystemCall(system, "open"));
    if (!below) return false;
    systemOpen() = below;
    return system->xSetSystemCall(system, "open", reinterpret_cast<sqlite3_syscall_ptr>(checkedOpen)) == SQLITE_OK;
}

}  // namespace vexa::database::sqlite::readonlyvfs::platform
