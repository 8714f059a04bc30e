#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

}  // namespace vexa::database::sqlite::readonlyvfs::platform
