// The file system layer (SQLite's VFS) under connections opened only to
// read (Connection::openReadOnly). It hands everything to the system's own
// layer except what would make, change or remove a file:
// - the database is opened read-only, never made;
// - no file is made: the create flag SQLite asks journals and temporary
//   files with is taken away, so only files that exist open. The one
//   exception is a WAL database's WAL file, through which alone SQLite reads
//   such a database, and the shared-memory file beside it, which the system
//   layer opens itself: a reader makes them when there are none, and so may
//   this layer (each made new, never through a name that exists);
// - no file is deleted (SQLite is told it was);
// - a file another file names (a super-journal, which a journal left by a
//   transaction over several databases names) is never opened;
// - every file is a plain file, looked at before it is opened: the database
//   a file (a link to one is read through), and each file beside it (its
//   journal, WAL file and shared-memory file) absent or a plain file, no
//   link (one that leads nowhere included), no second name of another file,
//   no folder, named pipe or device. A WAL reader writes its shared-memory
//   file, and SQLite would write it through a link into whatever file the
//   link names; a named pipe holds the opener until a writer comes. Such a
//   database is refused (SQLITE_CANTOPEN) when it is opened, and a file
//   found so later is not opened. A look never lets the file it looks at
//   be deleted meanwhile (see ReadOnlyVfsWin32.cpp): a writer's journal
//   must go when the writer deletes it, or readers take it for a hot one;
// - a look by name says what was there, not what SQLite opens next: another
//   program may rename a link over the name in between. So the files beside
//   a database this layer opened are checked again as the system layer
//   opens them, on the handle it opened, before SQLite reads or writes a
//   byte (platform::checkOpens): opened without following a link, made new
//   when nothing has the name, and refused unless a plain file of that one
//   name, which the name still leads to once the handle was looked at (a
//   second name given the file and taken away right after the open leaves
//   the handle's file one name: its own). The shared-memory file, which the
//   system layer opens itself, is checked so too;
// - the wal-index in the shared-memory file says how many frames the WAL
//   file holds, and SQLite maps a region of it for every 4096 of them. A
//   region no WAL file of that size can need (a file claiming two billion
//   frames, held live by another program, took half a minute and every
//   handle) is refused at once (SQLITE_IOERR_SHMMAP), and the reason kept
//   (refusedWalIndex).
// So a journal that a stopped writer left hot is refused by SQLite
// (SQLITE_READONLY_ROLLBACK) instead of rolled back, a rollback that would
// read the file the journal names and delete it. SQLite takes a journal
// for hot when it found one that no writer held a lock for and cannot open
// it, which a writer that rolled back and let go in between also leaves:
// a journal gone by the time SQLite opens it is answered SQLITE_BUSY, and
// SQLite looks again once it has waited.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct sqlite3_vfs;

namespace vexa::database::sqlite::readonlyvfs {

// The layer's registered name, for sqlite3_open_v2; registered on first use.
const char* name();

// What SQLite names the files beside a database: the database's name and these.
inline constexpr const char* kBeside[] = {"-journal", "-wal", "-shm"};

// What a file at a path is to this layer.
enum class FileRole {
    Read,  // a database only read: a link to a plain file is read through
    Written  // a file SQLite may write or delete (a journal, WAL or shared-memory file): looked at itself
};

// Why the file at `path` (UTF-8) is none this layer opens in that role, in
// a few words ("is a link to another file"); empty when nothing is there or
// it is a plain file.
std::string notPlain(const std::string& path, FileRole role);

// Why the database at `path`, or a file beside it, is none this layer
// opens: the file and its reason ("... -shm is a link to another file");
// empty when none is.
std::string refusedFile(const std::string& path);

// Why a read of the database at `path` was last refused a region of its
// wal-index: the files and what they claim; empty when none was.
std::string refusedWalIndex(const std::string& path);

// The highest region of a wal-index (`regionBytes` each) that a WAL file of
// `walBytes` bytes can need: every frame takes a page of 512 bytes or more
// and a header of 24, the WAL file a header of 32, and the wal-index keeps a
// page number and two hash slots (8 bytes) a frame, after its own header of
// 136 bytes.
int64_t lastWalIndexRegion(int64_t walBytes, int regionBytes);

// Whether `path` names a file beside a database this layer has opened
// (whose opens the system layer checks, see platform::checkOpens).
bool guarded(const std::string& path);

// What the layer itself asks of the platform (ReadOnlyVfsPosix.cpp,
// ReadOnlyVfsWin32.cpp).
namespace platform {

enum class Look {
    Absent,  // nothing has the name (as far as the system shows: a link that leads nowhere may look so)
    Plain,
    Other  // anything else; `why` says what
};
Look look(const std::string& path, FileRole role, std::string& why);

enum class Made { Made, Taken, Failed };
// Makes an empty file at `path`, only when nothing has the name (a link that
// leads nowhere included), with the permissions of the file `like`.
Made makeEmpty(const std::string& path, const std::string& like);

// The size of the file at `path`; none when nothing has the name or it
// cannot be asked.
std::optional<int64_t> sizeOf(const std::string& path);

// Makes the system layer `system` (its opens, through its own table of
// system calls, which every connection of the process shares) open each
// name `guarded` answers true for without following a link, make it new
// rather than through a name that exists, and refuse what it opened, before
// it is used, unless it is a plain file of that one name and the name still
// leads to it; every other name
// is opened as ever. False when the system layer cannot be made to.
bool checkOpens(sqlite3_vfs* system);

}  // namespace platform

}  // namespace vexa::database::sqlite::readonlyvfs
