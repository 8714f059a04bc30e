#include "vexa/database/sqlite/ReadOnlyVfs.h"

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace vexa::database::sqlite::readonlyvfs {

namespace {

sqlite3_vfs*& system() {
    static sqlite3_vfs* below = nullptr;
    return below;
}

int open(sqlite3_vfs*, sqlite3_filename path, sqlite3_file* file, int flags, int* outFlags) {
    file->pMethods = nullptr;  // SQLite closes only a file that opened
    // A temporary file has no name of its own, and a super-journal is a file
    // another file names: neither is opened.
    if (!path || (flags & SQLITE_OPEN_SUPER_JOURNAL)) return SQLITE_CANTOPEN;
    // A WAL database is read through its WAL file, which a reader makes when
    // there is none (and then leaves, empty): the database's own working
    // file. Nothing else is made.
    if (!(flags & SQLITE_OPEN_WAL)) flags &= ~(SQLITE_OPEN_CREATE | SQLITE_OPEN_DELETEONCLOSE | SQLITE_OPEN_EXCLUSIVE);
    if (flags & SQLITE_OPEN_MAIN_DB) {
        // A folder opens for reading on some systems and fails at its first
        // read: it is no file to open.
        std::error_code ec;
        if (std::filesystem::is_directory(std::filesystem::path(std::u8string(path, path + std::strlen(path))), ec))
            return SQLITE_CANTOPEN;
        flags = (flags & ~SQLITE_OPEN_READWRITE) | SQLITE_OPEN_READONLY;
    }
    return system()->xOpen(system(), path, file, flags, outFlags);
}

// Reading, SQLite deletes only what it takes for leftovers (a journal or WAL
// file beside an empty database) and then reads on as if they were gone: it
// is told they are, and they stay.
int remove(sqlite3_vfs*, const char*, int) { return SQLITE_OK; }

int access(sqlite3_vfs*, const char* path, int flags, int* out) {
    return system()->xAccess(system(), path, flags, out);
}

int fullPathname(sqlite3_vfs*, const char* path, int size, char* out) {
    return system()->xFullPathname(system(), path, size, out);
}

}  // namespace

const char* name() {
    static const char* const registered = [] {
        static sqlite3_vfs vfs;
        system() = sqlite3_vfs_find(nullptr);
        // Its files are the system layer's own (same size, same methods);
        // the calls that take no file and name none keep the system layer's
        // functions and data.
        vfs = *system();
        vfs.pNext = nullptr;
        vfs.zName = "vexa-readonly";
        vfs.xOpen = open;
        vfs.xDelete = remove;
        vfs.xAccess = access;
        vfs.xFullPathname = fullPathname;
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? vfs.zName : nullptr;
    }();
    return registered;
}

}  // namespace vexa::database::sqlite::readonlyvfs
