// What SQLite asks of the file system: the paths it opens, looks for and
// deletes, and how many reads it makes. A layer under SQLite's default file
// system (its VFS) that passes every call on and takes notes.
//
// Install it from a static initializer of the test program, before anything
// opens a database: a file system layer registered later wraps whatever was
// the default when it was registered, and only then sees this one below it.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace qltest {

class FileWatch {
public:
    // Makes the watch SQLite's default file system; later calls do nothing.
    static void install() {
        static const bool installed = [] {
            State& s = state();
            s.below = sqlite3_vfs_find(nullptr);
            s.vfs = *s.below;
            s.vfs.szOsFile = static_cast<int>(sizeof(File)) + s.below->szOsFile;
            s.vfs.zName = "qltest-watch";
            s.vfs.xOpen = open;
            s.vfs.xDelete = [](sqlite3_vfs*, const char* path, int syncDir) {
                note(path);
                return state().below->xDelete(state().below, path, syncDir);
            };
            s.vfs.xAccess = [](sqlite3_vfs*, const char* path, int flags, int* out) {
                note(path);
                return state().below->xAccess(state().below, path, flags, out);
            };
            s.vfs.xFullPathname = [](sqlite3_vfs*, const char* path, int size, char* out) {
                note(path);
                return state().below->xFullPathname(state().below, path, size, out);
            };
            return sqlite3_vfs_register(&s.vfs, 1) == SQLITE_OK;
        }();
        (void)installed;
    }

    // The paths named since the last clear, in order, repeats included.
    static std::vector<std::string> paths() {
        std::lock_guard<std::mutex> lock(state().mutex);
        return state().paths;
    }
    // The paths named since the last clear that do not lie in `folder`,
    // compared as texts (either separator; on Windows, in any case).
    static std::vector<std::string> pathsOutside(const std::string& folder) {
        auto plain = [](std::string p) {
            for (char& c : p) {
                if (c == '\\') c = '/';
#ifdef _WIN32
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
#endif
            }
            return p;
        };
        std::string inside = plain(folder);
        if (inside.empty() || inside.back() != '/') inside += '/';
        std::vector<std::string> outside;
        for (const std::string& p : paths())
            if (plain(p).rfind(inside, 0) != 0) outside.push_back(p);
        return outside;
    }
    // The reads of any file's bytes since the last clear.
    static int64_t reads() { return state().reads; }
    static void clear() {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().paths.clear();
        state().reads = 0;
    }

private:
    struct State {
        sqlite3_vfs vfs{};
        sqlite3_vfs* below = nullptr;
        std::mutex mutex;
        std::vector<std::string> paths;
        std::atomic<int64_t> reads{0};
    };
    static State& state() {
        static State s;
        return s;
    }
    static void note(const char* path) {
        if (!path) return;  // a temporary file SQLite names itself
        std::lock_guard<std::mutex> lock(state().mutex);
        state().paths.emplace_back(path);
    }

    // The file of the layer below lives right after this header.
    struct File {
        sqlite3_file base;
        sqlite3_file* below;
    };
    static sqlite3_file* below(sqlite3_file* f) { return reinterpret_cast<File*>(f)->below; }

    static int open(sqlite3_vfs*, sqlite3_filename path, sqlite3_file* f, int flags, int* outFlags) {
        note(path);
        auto* file = reinterpret_cast<File*>(f);
        file->below = reinterpret_cast<sqlite3_file*>(file + 1);
        const int rc = state().below->xOpen(state().below, path, file->below, flags, outFlags);
        file->base.pMethods = rc == SQLITE_OK ? &methods() : nullptr;
        return rc;
    }

    static const sqlite3_io_methods& methods() {
        static const sqlite3_io_methods m = {
            3,
            [](sqlite3_file* f) { return below(f)->pMethods->xClose(below(f)); },
            [](sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
                ++state().reads;
                return below(f)->pMethods->xRead(below(f), out, amount, offset);
            },
            [](sqlite3_file* f, const void* in, int amount, sqlite3_int64 offset) {
                return below(f)->pMethods->xWrite(below(f), in, amount, offset);
            },
            [](sqlite3_file* f, sqlite3_int64 size) { return below(f)->pMethods->xTruncate(below(f), size); },
            [](sqlite3_file* f, int flags) { return below(f)->pMethods->xSync(below(f), flags); },
            [](sqlite3_file* f, sqlite3_int64* size) { return below(f)->pMethods->xFileSize(below(f), size); },
            [](sqlite3_file* f, int lock) { return below(f)->pMethods->xLock(below(f), lock); },
            [](sqlite3_file* f, int lock) { return below(f)->pMethods->xUnlock(below(f), lock); },
            [](sqlite3_file* f, int* out) { return below(f)->pMethods->xCheckReservedLock(below(f), out); },
            [](sqlite3_file* f, int op, void* arg) { return below(f)->pMethods->xFileControl(below(f), op, arg); },
            [](sqlite3_file* f) { return below(f)->pMethods->xSectorSize(below(f)); },
            [](sqlite3_file* f) { return below(f)->pMethods->xDeviceCharacteristics(below(f)); },
            [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
                return below(f)->pMethods->xShmMap(below(f), region, size, extend, out);
            },
            [](sqlite3_file* f, int offset, int n, int flags) {
                return below(f)->pMethods->xShmLock(below(f), offset, n, flags);
            },
            [](sqlite3_file* f) { below(f)->pMethods->xShmBarrier(below(f)); },
            [](sqlite3_file* f, int deleteFlag) { return below(f)->pMethods->xShmUnmap(below(f), deleteFlag); },
            [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
                return below(f)->pMethods->xFetch(below(f), offset, amount, out);
            },
            [](sqlite3_file* f, sqlite3_int64 offset, void* p) {
                return below(f)->pMethods->xUnfetch(below(f), offset, p);
            },
        };
        return m;
    }
};

}  // namespace qltest
