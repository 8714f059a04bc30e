// The file system layer (SQLite's VFS) under connections opened only to
// read (Connection::openReadOnly). It hands everything to the system's own
// layer except what would make, change or remove a file:
// - the database is opened read-only, never made;
// - no file is made: the create flag SQLite asks journals and temporary
//   files with is taken away, so only files that exist open. The one
//   exception is a WAL database's WAL file, through which alone SQLite reads
//   such a database: a reader makes it when there is none, and so may this
//   layer (with the shared-memory file beside it, the system layer's own);
// - no file is deleted (SQLite is told it was);
// - a file another file names (a super-journal, which a journal left by a
//   transaction over several databases names) is never opened.
// So a journal that a stopped writer left hot is refused by SQLite
// (SQLITE_READONLY_ROLLBACK) instead of rolled back, a rollback that would
// read the file the journal names and delete it.
#pragma once

namespace vexa::database::sqlite::readonlyvfs {

// The layer's registered name, for sqlite3_open_v2; registered on first use.
const char* name();

}  // namespace vexa::database::sqlite::readonlyvfs
