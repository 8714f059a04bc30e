#include "vexa/database/sqlite/ReadOnlyVfs.h"

#include <sqlite3.h>

#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace vexa::database::sqlite::readonlyvfs {

namespace {

sqlite3_vfs*& system() {
    static sqlite3_vfs* below = nullptr;
    return below;
}

// What the layer keeps across connections and threads, under one lock.
struct Kept {
    std::mutex lock;
    // The files beside the databases opened (see guarded); a process opens
    // few databases, so the names are kept for its life.
    std::unordered_set<std::string> guarded;
    // Each database file open through the layer, and its path.
    std::unordered_map<const sqlite3_file*, std::string> databases;
    // Why a read of a database was last refused a region of its wal-index.
    std::unordered_map<std::string, std::string> refusedIndexes;
};
Kept& kept() {
    static Kept k;
    return k;
}

// The system layer's methods of a database file with the shared-memory
// mapping checked (mapWalIndex) and the file forgotten as it closes. One
// copy per table of the system layer's, which keeps its addresses: a
// database file's methods point into one of these for the file's life.
struct CheckedMethods {
    sqlite3_io_methods methods;  // first: the file's methods pointer is this one's address
    const sqlite3_io_methods* below;
};
const CheckedMethods& checkedOf(const sqlite3_file* file) {
    return *reinterpret_cast<const CheckedMethods*>(file->pMethods);
}

int closeDatabase(sqlite3_file* file) {
    const sqlite3_io_methods* below = checkedOf(file).below;
    {
        std::lock_guard<std::mutex> held(kept().lock);
        kept().databases.erase(file);
    }
    return below->xClose(file);
}

// The wal-index's header of 136 bytes, in 4-byte page-number slots.
constexpr int64_t kIndexHeaderSlots = 136 / 4;
// What each frame of a WAL file takes at least (the smallest page and the
// frame's header), and the WAL file's own header.
constexpr int64_t kLeastFrameBytes = 512 + 24;
constexpr int64_t kWalHeaderBytes = 32;

int mapWalIndex(sqlite3_file* file, int region, int regionBytes, int extend, void volatile** mapped) {
    const sqlite3_io_methods* below = checkedOf(file).below;
    if (region > 0) {
        std::string database;
        {
            std::lock_guard<std::mutex> held(kept().lock);
            const auto found = kept().databases.find(file);
            if (found != kept().databases.end()) database = found->second;
        }
        // A region past what the WAL file can need is refused, at once: the
        // walk over such regions is one step of SQLite's that no budget stops.
        const int64_t walBytes = platform::sizeOf(database + "-wal").value_or(0);
        const int64_t last = lastWalIndexRegion(walBytes, regionBytes);
        if (database.empty() || region > last) {
            *mapped = nullptr;
            std::lock_guard<std::mutex> held(kept().lock);
            kept().refusedIndexes[database] =
                database + "-shm counts more frames than the " + std::to_string(walBytes) + " bytes of " + database +
                "-wal can hold (its wal-index asked for region " + std::to_string(region) + " of the " +
                std::to_string(last + 1) + " that WAL file can need)";
            return SQLITE_IOERR_SHMMAP;
        }
    }
    return below->xShmMap(file, region, regionBytes, extend, mapped);
}

// The checked copy of the methods `below` (made on first use).
const sqlite3_io_methods* checkedMethods(const sqlite3_io_methods* below) {
    static std::deque<CheckedMethods> made;  // a deque keeps the addresses of what it holds
    std::lock_guard<std::mutex> held(kept().lock);
    for (const CheckedMethods& m : made)
        if (m.below == below) return &m.methods;
    CheckedMethods& m = made.emplace_back(CheckedMethods{*below, below});
    m.methods.xClose = closeDatabase;
    // Only methods of version 2 and up have shared memory (and the field).
    if (below->iVersion >= 2) m.methods.xShmMap = mapWalIndex;
    return &m.methods;
}

void guard(const std::string& database) {
    std::lock_guard<std::mutex> held(kept().lock);
    for (const char* suffix : kBeside) kept().guarded.insert(database + suffix);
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
        // The database and every file beside it, before any of them is
        // opened; and from now on each of those as the system layer opens it.
        if (!refusedFile(name).empty()) return SQLITE_CANTOPEN;
        guard(name);
        flags = (flags & ~SQLITE_OPEN_READWRITE) | SQLITE_OPEN_READONLY;
        const int opened = system()->xOpen(system(), path, file, flags, outFlags);
        if (opened != SQLITE_OK || !file->pMethods) return opened;
        {
            std::lock_guard<std::mutex> held(kept().lock);
            kept().databases[file] = name;
        }
        file->pMethods = checkedMethods(file->pMethods);
        return SQLITE_OK;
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
    const int opened = system()->xOpen(system(), path, file, flags, outFlags);
    if (opened != SQLITE_OK && (flags & SQLITE_OPEN_MAIN_JOURNAL)) {
        // SQLite opens a journal here only when it found one that no writer
        // holds a lock for, and takes one it cannot open for a journal left
        // hot, which a connection that only reads is refused. One gone by
        // now was a writer's at work, rolled back and let go meanwhile: the
        // database is busy, and SQLite looks again once it has waited.
        std::string why;
        if (platform::look(name, FileRole::Written, why) == platform::Look::Absent) return SQLITE_BUSY;
    }
    return opened;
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

std::string refusedWalIndex(const std::string& path) {
    std::lock_guard<std::mutex> held(kept().lock);
    const auto found = kept().refusedIndexes.find(path);
    return found == kept().refusedIndexes.end() ? std::string() : found->second;
}

int64_t lastWalIndexRegion(int64_t walBytes, int regionBytes) {
    const int64_t frames = walBytes > kWalHeaderBytes ? (walBytes - kWalHeaderBytes) / kLeastFrameBytes : 0;
    const int64_t framesPerRegion = regionBytes / 8;  // SQLite's regions are 32 KB: 4096 frames
    if (framesPerRegion <= kIndexHeaderSlots) return 0;
    // The first region holds the header and the first frames, each later one
    // framesPerRegion frames; frames of at most INT64_MAX / 536 add nothing that overflows.
    return frames == 0 ? 0 : (frames + kIndexHeaderSlots - 1) / framesPerRegion;
}

bool guarded(const std::string& path) {
    std::lock_guard<std::mutex> held(kept().lock);
    return kept().guarded.count(path) != 0;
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
        // Without the checks as files are opened, a link renamed in after a
        // look would be written through: no layer at all then.
        if (!platform::checkOpens(system())) return static_cast<const char*>(nullptr);
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK ? vfs.zName : nullptr;
    }();
    return registered;
}

}  // namespace vexa::database::sqlite::readonlyvfs
