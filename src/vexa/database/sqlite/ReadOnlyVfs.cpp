#include "vexa/database/sqlite/ReadOnlyVfs.h"

#include <sqlite3.h>

#include <string>

namespace vexa::database::sqlite::readonlyvfs {

namespace {

sqlite3_vfs*& system() {
    static sqlite3_vfs* below = nullptr;
    return below;
}

// The database a file beside it belongs to (SQLite names it the database's name and a suffix).
std::string databaseOf(const std::string& beside, const char* suffix) {
    return beside.substr(0, beside.size() - std::char_traits<char>::length(suffix));
}

bool endsWith(const std::string& text, const char* suffix) {
    const size_t n = std::char_traits<char>::length(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// Makes the file beside the database that SQLite is about to make itself
// (a WAL database's WAL file, or the shared-memory file the system layer
// opens right after it), unless there is a plain file already: true when a
// plain file is there now.
bool plainOrMade(const std::string& beside, const std::string& database) {
    std::string why;
    platform::Look found = platform::look(beside, FileRole::Written, why);
    if (found == platform::Look::Absent) {
        switch (platform::makeEmpty(beside, database)) {
        case platform::Made::Made: return true;
        case platform::Made::Failed: return false;
        // Something has the name that looked like nothing: a link that leads
        // nowhere, or a file made meanwhile, looked at again.
        case platform::Made::Taken: found = platform::look(beside, FileRole::Written, why); break;
        }
    }
    return found == platform::Look::Plain;
}

int open(sqlite3_vfs*, sqlite3_filename path, sqlite3_file* file, int flags, int* outFlags) {
    file->pMethods = nullptr;  // SQLite closes only a file that opened
    // A temporary file has no name of its own, and a super-journal is a file
    // another file names: neither is opened.
    if (!path || (flags & SQLITE_OPEN_SUPER_JOURNAL)) return SQLITE_CANTOPEN;
    const std::string name(path);
    if (flags & SQLITE_OPEN_MAIN_DB) {
        // The database and every file beside it, before any of them is opened.
        if (!refusedFile(name).empty()) return SQLITE_CANTOPEN;
        flags = (flags & ~SQLITE_OPEN_READWRITE) | SQLITE_OPEN_READONLY;
    } else if (!notPlain(name, FileRole::Written).empty()) {
        return SQLITE_CANTOPEN;
    }
    if (flags & SQLITE_OPEN_WAL) {
        // A WAL database is read through its WAL file, which a reader makes
        // when there is none (and then leaves, empty), and through the
        // shared-memory file, which the system layer opens (and makes) as
        // soon as this opens. Both are made here, new, so that neither is
        // made or written through a name that exists.
        if (!endsWith(name, "-wal")) return SQLITE_CANTOPEN;
        const std::string database = databaseOf(name, "-wal");
        if (!plainOrMade(name, database) || !plainOrMade(database + "-shm", database)) return SQLITE_CANTOPEN;
    } else {
        // Nothing else is made.
        flags &= ~(SQLITE_OPEN_CREATE | SQLITE_OPEN_DELETEONCLOSE | SQLITE_OPEN_EXCLUSIVE);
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

std::string notPlain(const std::string& path, FileRole role) {
    std::string why;
    return platform::look(path, role, why) == platform::Look::Other ? why : std::string();
}

std::string refusedFile(const std::string& path) {
    if (const std::string why = notPlain(path, FileRole::Read); !why.empty()) return path + " " + why;
    for (const char* suffix : kBeside)
        if (const std::string why = notPlain(path + suffix, FileRole::Written); !why.empty())
            return path + suffix + " " + why;
    return {};
}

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
