// Writes a catalog database: the categories table and the programs table the
// application reads. Every host in it is a reserved example domain.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace mkcatalog {

// The sample catalog: three dozen categories on two levels and a few hundred
// programs.
constexpr int kSamplePrograms = 0;

// Writes the catalog to path (replacing any file there). With programs = 0
// the sample catalog; otherwise a synthetic catalog of that many programs
// spread over the same categories. Returns an error text, empty on success.
std::string writeCatalog(const std::string& path, int programs = kSamplePrograms);

// What installing the sample did: the exit status of `mkcatalog --install`
// and the line it prints.
struct Installed {
    int status;  // 0 installed or kept, 1 failed
    std::string message;
};

// Writes the sample catalog to path unless a catalog may be there. Only what
// is surely no catalog gives way: nothing at all, an empty file (the
// application makes one when it starts without a catalog), a file that does
// not start as an SQLite database does, and a database without the
// catalog's tables (they are added to it). The file is judged as the
// application reads it, through the read-only file layer: nothing is
// written, made or deleted through its name or a name beside it, no journal
// is rolled back and nothing converted, so a catalog that stays is left as
// it was, byte for byte. The catalog is built in memory (over a copy of the
// database, in the transaction it was judged in) and put in place whole,
// through a new file renamed to `path`, only while the name still leads to
// the file judged, unchanged (where there was none, only while there is
// none): a catalog another program puts there meanwhile stays.
// A file another program holds or writes, and one that cannot be read for
// any other reason (a half-written catalog, damage, a header SQLite
// refuses), is kept and the reason told. A catalog whose journal names
// another file is not opened at all (rolling that journal back would read
// the named file and may delete it), nor one whose name, or the name of a
// file SQLite keeps beside it (journal, WAL or shared-memory file), is no
// plain file (a link, a second name of another file, a folder, a named
// pipe): SQLite would write and delete through that name. `beforePlacing`,
// when given, runs once the sample is built, right before it is put in place
// (where tests act as another program would).
Installed installSample(const std::string& path, const std::function<void()>& beforePlacing = {});

// Rewrites the catalog at path so that every program whose total is a text
// of over 2 MB claims `claimed` bytes for it (below 128 MB) through one
// overflow page that points to itself, and pads the file with zeros to the
// size such a value needs: SQLite checks a value's size only against the
// file's, and follows a chain of overflow pages without looking for a cycle.
// A catalog made to hold a reader up, for tests and benchmarks. Returns an
// error text, empty on success.
std::string claimTotalsThroughALoop(const std::string& path, uint64_t claimed);

}  // namespace mkcatalog
