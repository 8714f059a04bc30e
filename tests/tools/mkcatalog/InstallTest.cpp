#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include "Catalog.h"
#include "support/AroundOpen.h"
#include "support/FileLinks.h"
#include "support/FileWatch.h"
#include "support/HotJournal.h"
#include "support/TempFolders.h"

namespace {

namespace fs = std::filesystem;

std::string u8(const fs::path& p) {
    auto s = p.u8string();
    return std::string(s.begin(), s.end());
}

fs::path freshFolder(const std::string& name) {
#ifdef _WIN32
    const int pid = _getpid();
#else
    const int pid = getpid();
#endif
    auto dir = fs::temp_directory_path() / ("ql-install-" + name + "-" + std::to_string(pid));
    fs::remove_all(dir);
    fs::create_directories(dir);
    qltest::removeAtExit(dir);
    return dir;
}

int exec(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open(path.c_str(), &db);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc;
}

// The number of rows of the table in the file, or -1 when it cannot be read.
int rowsOf(const std::string& path, const std::string& table) {
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    int n = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, ("SELECT count(*) FROM " + table + ";").c_str(), -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        n = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return n;
}

// The number of categories in the file, or -1 when it cannot be read.
int categories(const std::string& path) { return rowsOf(path, "Quillory_categories"); }

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the install says of a catalog at `path` that a writer left half-written.
std::string halfWritten(const std::string& path) {
    return "the catalog " + path +
           " cannot be read: it was left half-written by a program that stopped while writing it, and its journal " +
           path + "-journal is not rolled back here; it is left as it is";
}

// The names of the install's own left in the folder: new files not put in
// place, and files replaced not removed.
std::vector<std::string> installsOwn(const fs::path& folder) {
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = u8(entry.path().filename());
        if (name.find(".new-") != std::string::npos || name.find(".old-") != std::string::npos) left.push_back(name);
    }
    return left;
}

}  // namespace

// What the application leaves behind when it starts without a catalog, and
// other files that are no catalog, give way to the sample, which says what
// it replaced; a catalog stays. Nothing of the install's own is left beside.
TEST(InstallSample, ReplacesWhatIsNoCatalogAndKeepsACatalog) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* note;  // what the install says it replaced; null: the catalog stays
    };
    const std::vector<Case> cases = {
        {"no file", [](const std::string&) {}, ""},
        {"empty file", [](const std::string& p) { std::ofstream(fs::u8path(p), std::ios::binary); },
         " (replaced a file that is no catalog: the file is empty)"},
        {"not a database",
         [](const std::string& p) { std::ofstream(fs::u8path(p), std::ios::binary) << std::string(4096, 'x'); },
         " (replaced a file that is no catalog: file is not a database)"},
        {"a database without the catalog's tables",
         [](const std::string& p) { ASSERT_EQ(exec(p, "CREATE TABLE notes (text TEXT);"), SQLITE_OK); },
         " (added to a database that held no catalog table)"},
        {"a catalog",
         [](const std::string& p) {
             ASSERT_EQ(exec(p,
                            "CREATE TABLE Quillory_categories (keyword TEXT, sequence TEXT, belongto TEXT);"
                            "INSERT INTO Quillory_categories VALUES ('Mine', '01', 'Mine');"),
                       SQLITE_OK);
         },
         nullptr},
    };
    int n = 0;
    for (const auto& c : cases) {
        const fs::path folder = freshFolder(std::to_string(n++));
        const std::string path = u8(folder / "Quillory");
        c.make(path);
        const mkcatalog::Installed done = mkcatalog::installSample(path);
        EXPECT_EQ(done.status, 0) << c.name << ": " << done.message;
        if (c.note) {
            EXPECT_EQ(done.message, "sample catalog installed: " + path + c.note) << c.name;
            EXPECT_GT(categories(path), 1) << c.name;
        } else {
            EXPECT_EQ(done.message, "a catalog is already installed: " + path) << c.name;
            EXPECT_EQ(categories(path), 1) << c.name << ": the user's catalog is left as it was";
        }
        EXPECT_EQ(installsOwn(folder), std::vector<std::string>{}) << c.name;
    }
}

TEST(InstallSample, LeavesACatalogInUseAlone) {
    const std::string path = u8(freshFolder("busy") / "Quillory");
    ASSERT_EQ(exec(path, "CREATE TABLE notes (text TEXT);"), SQLITE_OK);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    const mkcatalog::Installed done = mkcatalog::installSample(path);
    EXPECT_EQ(done.status, 1) << done.message;
    EXPECT_NE(done.message.find("is in use by another program"), std::string::npos) << done.message;
    sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(categories(path), -1) << "nothing was written";
}

namespace {

// A catalog of one category of the user's own, and a change to it that a
// writer stopped in the middle of (see qltest::writeHalfWritten).
const std::string kMine =
    "CREATE TABLE Quillory_categories (keyword TEXT, sequence TEXT, belongto TEXT);"
    "INSERT INTO Quillory_categories VALUES ('Mine', '01', 'Mine');";
const std::string kHalf =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<2000)"
    " INSERT INTO Quillory_categories SELECT 'Half ' || i, '02', 'Half ' || i FROM n;";

}  // namespace

// A catalog left half-written is the user's catalog: never taken for a file
// that is no catalog, and never rolled back here (a rollback writes the
// catalog and deletes its journal, the user's files both): kept as it is,
// byte for byte, and the reason told, as the application tells it.
TEST(InstallSample, KeepsACatalogLeftHalfWritten) {
    const std::string path = u8(freshFolder("hot") / "Quillory");
    qltest::writeHalfWritten(path, kMine, kHalf);
    const std::string catalog = contents(fs::u8path(path));
    const std::string journal = contents(fs::u8path(path + "-journal"));
    const mkcatalog::Installed done = mkcatalog::installSample(path);
    EXPECT_EQ(done.status, 1) << done.message;
    EXPECT_EQ(done.message, halfWritten(path));
    EXPECT_TRUE(contents(fs::u8path(path)) == catalog) << "the catalog was changed";
    EXPECT_TRUE(contents(fs::u8path(path + "-journal")) == journal) << "the journal was changed, or is gone";
}

// An empty file another program is making into a database in a transaction
// is not replaced under it, whether its transaction keeps readers out yet
// (exclusive) or is still writing its journal (immediate): its commit would
// go into the file replaced, and be lost.
TEST(InstallSample, LeavesAnEmptyFileInUseAlone) {
    int n = 0;
    for (const char* begin : {"BEGIN EXCLUSIVE;", "BEGIN IMMEDIATE;"}) {
        const std::string path = u8(freshFolder("busy-empty-" + std::to_string(n++)) / "Quillory");
        std::ofstream(fs::u8path(path), std::ios::binary).close();
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
        ASSERT_EQ(
            sqlite3_exec(other, (std::string(begin) + " CREATE TABLE theirs (x);").c_str(), nullptr, nullptr, nullptr),
            SQLITE_OK);
        const mkcatalog::Installed done = mkcatalog::installSample(path);
        EXPECT_EQ(done.status, 1) << begin << " " << done.message;
        EXPECT_NE(done.message.find("is in use by another program"), std::string::npos) << begin << " " << done.message;
        EXPECT_EQ(sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
        sqlite3_close(other);
        EXPECT_EQ(exec(path, "SELECT x FROM theirs;"), SQLITE_OK) << begin << ": the other program's table was lost";
        EXPECT_EQ(categories(path), -1) << begin << ": nothing was written";
    }
}

// A file that cannot be read for another reason than being no database is
// kept, and the reason told.
TEST(InstallSample, KeepsADamagedCatalogAndSaysWhy) {
    const std::string path = u8(freshFolder("damaged") / "Quillory");
    ASSERT_EQ(exec(path, "CREATE TABLE Quillory_categories (keyword TEXT, sequence TEXT, belongto TEXT);"), SQLITE_OK);
    {
        // The schema page's cell pointers overwritten past the file header.
        std::fstream f(fs::u8path(path), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(100);
        const std::string garbage(200, '\xA5');
        f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    const auto before = fs::file_size(fs::u8path(path));
    const mkcatalog::Installed done = mkcatalog::installSample(path);
    EXPECT_EQ(done.status, 1) << done.message;
    EXPECT_EQ(done.message.rfind("the catalog " + path + " cannot be read: ", 0), 0u) << done.message;
    EXPECT_NE(done.message.find("; it is left as it is"), std::string::npos) << done.message;
    EXPECT_EQ(fs::file_size(fs::u8path(path)), before);
}

namespace {

const bool watched = (qltest::FileWatch::install(), true);

}  // namespace

// A catalog handed over with the journal its writer left hot, whose last
// record names another file, as a transaction across several databases
// leaves it: rolling the journal back would read that file, delete it, and
// look a network path up. The install leaves the catalog, its journal and
// the named file as they are, asks about no path outside the catalog's
// folder, and says why.
TEST(InstallSample, KeepsACatalogWhoseJournalNamesAnotherFile) {
    ASSERT_TRUE(watched);
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path& folder)> note;  // empty: a path no test may make
    };
    const std::vector<Case> cases = {
        {"a note beside the catalog", [](const fs::path& folder) { return folder / "note.txt"; }},
        {"a note in another folder", [](const fs::path&) { return freshFolder("super-elsewhere") / "note.txt"; }},
        {"a network path", [](const fs::path&) { return fs::path(); }},
    };
    int n = 0;
    for (const auto& c : cases) {
        const fs::path folder = freshFolder("super-" + std::to_string(n++));
        const std::string path = u8(folder / "Quillory");
        qltest::writeHalfWritten(path, kMine, kHalf);
        const fs::path note = c.note(folder);
        if (!note.empty()) std::ofstream(note, std::ios::binary) << "call the bank\n";
        const std::string named = note.empty() ? R"(\\attacker.example\share\x.txt)" : u8(note);
        qltest::nameSuperJournal(path, named);
        const std::string catalog = contents(fs::u8path(path));
        const std::string journal = contents(fs::u8path(path + "-journal"));
        qltest::FileWatch::clear();
        const mkcatalog::Installed done = mkcatalog::installSample(path);
        EXPECT_EQ(qltest::FileWatch::pathsOutside(u8(folder)), std::vector<std::string>{}) << c.name;
        EXPECT_EQ(done.status, 1) << c.name << ": " << done.message;
        EXPECT_EQ(done.message, "the catalog " + path + " cannot be rolled back: its journal names another file (" +
                                    named + "), which a rollback reads and may delete; it is left as it is")
            << c.name;
        if (!note.empty()) {
            EXPECT_EQ(contents(note), "call the bank\n") << c.name << ": the named file is gone";
        }
        EXPECT_TRUE(contents(fs::u8path(path)) == catalog) << c.name << ": the catalog was changed";
        EXPECT_TRUE(contents(fs::u8path(path + "-journal")) == journal) << c.name << ": the journal was changed";
    }
}

// A file that starts as an SQLite database does but whose header SQLite
// refuses ("file is not a database") is a damaged catalog, not a file that is
// no catalog: it is kept, and the reason told. A flipped bit in the header
// text leaves the header's fixed bytes, which no other kind of file has.
TEST(InstallSample, KeepsAFileWithAnSQLiteHeaderSQLiteRefuses) {
    struct Case {
        const char* name;
        size_t offset;
        std::string bytes;  // written there
    };
    const std::vector<Case> cases = {
        {"read version 3", 19, std::string(1, '\x03')},
        {"page size 768", 16, std::string("\x03\x00", 2)},
        {"a flipped bit in the header text", 5, std::string(1, 'e' ^ 0x01)},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = u8(freshFolder("refused-" + std::to_string(n++)) / "Quillory");
        ASSERT_EQ(exec(path, kMine.c_str()), SQLITE_OK);
        {
            std::fstream f(fs::u8path(path), std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(static_cast<std::streamoff>(c.offset));
            f.write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
        }
        const std::string before = contents(fs::u8path(path));
        const mkcatalog::Installed done = mkcatalog::installSample(path);
        EXPECT_EQ(done.status, 1) << c.name << ": " << done.message;
        EXPECT_EQ(done.message, "the catalog " + path +
                                    " cannot be read: file is not a database, though it starts as one does;"
                                    " it is left as it is")
            << c.name;
        EXPECT_TRUE(contents(fs::u8path(path)) == before) << c.name << ": the user's catalog was replaced";
    }
}

// A catalog whose name, or a name SQLite gives a file beside it (its
// journal, WAL file or shared-memory file), is a link, a second name of
// another file or a named pipe is kept as it is, and the reason told: SQLite
// would write, and delete, through that name (a link to a user's file, there
// the user's file), or wait at the pipe.
TEST(InstallSample, KeepsACatalogWhoseFilesAreNotPlainFiles) {
    struct Case {
        const char* at;  // the suffix of the name ("" the catalog's own)
        enum { Link, HardLink, Pipe } what;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"-journal", Case::Link, "is a link to another file"},
        {"-wal", Case::Link, "is a link to another file"},
        {"-shm", Case::Link, "is a link to another file"},
        {"", Case::Link, "is a link to another file"},
        {"-wal", Case::HardLink, "is a second name of another file"},
        {"-journal", Case::Pipe, "is a named pipe"},
    };
    const std::string thesis(1320, 't');
    int n = 0;
    for (const auto& c : cases) {
        const fs::path folder = freshFolder("not-plain-" + std::to_string(n++));
        const std::string path = u8(folder / "Quillory");
        const fs::path victim = folder / "thesis.txt";
        std::ofstream(victim, std::ios::binary) << thesis;
        if (*c.at) {
            ASSERT_EQ(exec(path, kMine.c_str()), SQLITE_OK);
        }
        const fs::path at = fs::u8path(path + c.at);
        const bool made = c.what == Case::Link       ? qltest::makeLink(victim, at)
                          : c.what == Case::HardLink ? qltest::makeHardLink(victim, at)
                                                     : qltest::makePipe(at);
        ASSERT_TRUE(made) << path << c.at;
        const std::string catalog = contents(fs::u8path(path));
        const mkcatalog::Installed done = mkcatalog::installSample(path);
        EXPECT_EQ(done.status, 1) << c.at << ": " << done.message;
        EXPECT_EQ(done.message.rfind("the catalog " + path + " is left as it is: " + path + c.at + " " + c.why, 0), 0u)
            << done.message;
        EXPECT_TRUE(done.message.ends_with(", which SQLite would write or delete through")) << done.message;
        EXPECT_EQ(contents(victim), thesis) << c.at << ": the user's file changed";
        EXPECT_TRUE(fs::exists(victim)) << c.at << ": the user's file is gone";
        if (*c.at) {
            EXPECT_TRUE(contents(fs::u8path(path)) == catalog) << c.at << ": the catalog was changed";
        }
        qltest::removeTree(folder);
    }
}

// A link to a user's file (a symbolic link, or a second name of it) renamed
// over the journal's name after the install looked at the names, right
// before SQLite opens the journal to write the catalog through it. Nothing
// is written through a name beside the catalog: the catalog is built apart
// and put in place whole. The user's file stays as it was, and the catalog
// is installed, with what the database held before.
TEST(InstallSample, ALinkRenamedOverTheJournalMeanwhileGetsNothing) {
    ASSERT_TRUE(qltest::AroundOpen::installed());
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* kept;  // a query of what the file held that must still answer
    };
    const std::vector<Case> cases = {
        {"empty file", [](const std::string& p) { std::ofstream(fs::u8path(p), std::ios::binary); }, nullptr},
        {"not a database",
         [](const std::string& p) { std::ofstream(fs::u8path(p), std::ios::binary) << std::string(4096, 'x'); },
         nullptr},
        {"a database without the catalog's tables",
         [](const std::string& p) {
             ASSERT_EQ(exec(p, "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('mine');"), SQLITE_OK);
         },
         "SELECT text FROM notes WHERE text = 'mine';"},
        {"a WAL database without the catalog's tables",
         [](const std::string& p) {
             ASSERT_EQ(exec(p,
                            "PRAGMA journal_mode=WAL; CREATE TABLE notes (text TEXT);"
                            "INSERT INTO notes VALUES ('mine');"),
                       SQLITE_OK);
         },
         "SELECT text FROM notes WHERE text = 'mine';"},
    };
    const std::string thesis(1320, 't');
    int n = 0;
    for (const auto& c : cases)
        for (const bool hard : {false, true}) {
            const std::string what = std::string(c.name) + (hard ? ", a second name" : ", a link");
            const fs::path folder = freshFolder("swap-" + std::to_string(n++));
            const std::string path = u8(folder / "Quillory");
            const fs::path victim = folder / "thesis.txt";
            std::ofstream(victim, std::ios::binary) << thesis;
            c.make(path);
            const fs::path journal = fs::u8path(path + "-journal");
            mkcatalog::Installed done{};
            {
                qltest::AroundOpen swap(journal, [&] { return qltest::renameLinkOver(journal, victim, hard); });
                swap.arm();
                done = mkcatalog::installSample(path);
            }
            EXPECT_EQ(done.status, 0) << what << ": " << done.message;
            EXPECT_EQ(done.message.rfind("sample catalog installed: " + path, 0), 0u) << what << ": " << done.message;
            EXPECT_TRUE(contents(victim) == thesis)
                << what << ": the user's file changed, to " << contents(victim).size() << " bytes";
            EXPECT_GT(categories(path), 1) << what;
            if (c.kept) {
                EXPECT_EQ(exec(path, c.kept), SQLITE_OK) << what << ": what the database held is gone";
            }
            qltest::removeTree(folder);
        }
}

// A catalog left half-written, its journal naming a user's file in another
// folder (as a transaction over several databases leaves it), the journal
// renamed over the journal's name by another program after the install
// looked, right before SQLite opens the catalog: a rollback would read the
// user's file as a list of journals and delete it. Nothing is rolled back:
// the user's file, the catalog and the journal stay as they are, no path
// outside the catalog's folder is asked about, and the reason is told.
TEST(InstallSample, AHotJournalRenamedInAfterTheLookIsNeverRolledBack) {
    ASSERT_TRUE(watched);
    ASSERT_TRUE(qltest::AroundOpen::installed());
    const fs::path folder = freshFolder("late-journal");
    const std::string path = u8(folder / "Quillory");
    const fs::path note = freshFolder("late-journal-note") / "note.txt";
    std::ofstream(note, std::ios::binary) << "call the bank\n";
    qltest::writeHalfWritten(path, kMine, kHalf);
    qltest::nameSuperJournal(path, u8(note));
    const fs::path journal = fs::u8path(path + "-journal"), staged = folder / "staged";
    fs::rename(journal, staged);
    const std::string catalog = contents(fs::u8path(path));
    const std::string journalBytes = contents(staged);
    qltest::FileWatch::clear();
    mkcatalog::Installed done{};
    {
        qltest::AroundOpen swap(fs::u8path(path), [&] { return qltest::renameOver(staged, journal); });
        swap.arm();
        done = mkcatalog::installSample(path);
        EXPECT_TRUE(swap.acted()) << "the journal was not renamed in";
    }
    EXPECT_EQ(contents(note), "call the bank\n") << "the user's file is gone";
    EXPECT_EQ(qltest::FileWatch::pathsOutside(u8(folder)), std::vector<std::string>{});
    EXPECT_EQ(done.status, 1) << done.message;
    EXPECT_EQ(done.message, halfWritten(path));
    EXPECT_TRUE(contents(fs::u8path(path)) == catalog) << "the catalog was changed";
    EXPECT_TRUE(contents(journal) == journalBytes) << "the journal was changed, or is gone";
}

// An installed WAL catalog, and a link to a user's file (a second name of
// it, or a symbolic link) renamed over its shared-memory or WAL file after
// the install looked at the names, right before SQLite opens that file:
// SQLite would cut the user's file and write its wal-index there. The file
// opened is refused before a byte of it is written: the user's file and the
// catalog stay as they are, and the reason is told.
TEST(InstallSample, ALinkRenamedBesideAWalCatalogMeanwhileGetsNothing) {
    ASSERT_TRUE(qltest::AroundOpen::installed());
    const std::string thesis(1320, 't');
    int n = 0;
    for (const char* beside : {"-shm", "-wal"})
        for (const bool hard : {true, false}) {
            const std::string what = std::string(beside) + (hard ? ", a second name" : ", a link");
            const fs::path folder = freshFolder("wal-swap-" + std::to_string(n++));
            const std::string path = u8(folder / "Quillory");
            const fs::path victim = folder / "thesis.txt";
            std::ofstream(victim, std::ios::binary) << thesis;
            ASSERT_EQ(exec(path, ("PRAGMA journal_mode=WAL;" + kMine).c_str()), SQLITE_OK);
            const std::string catalog = contents(fs::u8path(path));
            const fs::path at = fs::u8path(path + beside);
            mkcatalog::Installed done{};
            {
                qltest::AroundOpen swap(at, [&] { return qltest::renameLinkOver(at, victim, hard); });
                swap.arm();
                done = mkcatalog::installSample(path);
                EXPECT_TRUE(swap.acted()) << what;
            }
            EXPECT_TRUE(contents(victim) == thesis)
                << what << ": the user's file changed, to " << contents(victim).size() << " bytes";
            EXPECT_EQ(done.status, 1) << what << ": " << done.message;
            EXPECT_EQ(done.message.rfind("the catalog " + path + " is left as it is: " + path + beside + " is ", 0), 0u)
                << what << ": " << done.message;
            EXPECT_TRUE(contents(fs::u8path(path)) == catalog) << what << ": the catalog was changed";
            qltest::removeTree(folder);
        }
}

// Another program puts a catalog of its own at the catalog's name while the
// install builds the sample (renamed there, over nothing or over the file
// the install judged), or commits to the database judged: the sample
// replaces only the file judged, unchanged, so the other program's catalog,
// or its commit, stays, and the install says the catalog changed.
TEST(InstallSample, ACatalogPutInPlaceWhileTheSampleIsBuiltStays) {
    const auto notes = [](const std::string& p) { ASSERT_EQ(exec(p, "CREATE TABLE notes (text TEXT);"), SQLITE_OK); };
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        bool commits;  // the other program commits to the file judged, rather than renaming its catalog over it
    };
    const std::vector<Case> cases = {
        {"no file", [](const std::string&) {}, false},
        {"an empty file", [](const std::string& p) { std::ofstream(fs::u8path(p), std::ios::binary); }, false},
        {"not a database",
         [](const std::string& p) { std::ofstream(fs::u8path(p), std::ios::binary) << std::string(4096, 'x'); }, false},
        {"a database without the catalog's tables", notes, false},
        {"a database without the catalog's tables, committed to", notes, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        const fs::path folder = freshFolder("meanwhile-" + std::to_string(n++));
        const std::string path = u8(folder / "Quillory");
        c.make(path);
        const fs::path theirs = folder / "theirs";
        ASSERT_EQ(exec(u8(theirs), kMine.c_str()), SQLITE_OK);
        const mkcatalog::Installed done = mkcatalog::installSample(path, [&] {
            if (c.commits) {
                EXPECT_EQ(exec(path, "INSERT INTO notes VALUES ('theirs');"), SQLITE_OK) << c.name;
            } else {
                EXPECT_TRUE(qltest::renameOver(theirs, fs::u8path(path))) << c.name;
            }
        });
        EXPECT_EQ(done.status, 1) << c.name << ": " << done.message;
        EXPECT_EQ(done.message, "the catalog " + path + " is in use by another program: it changed after it was judged")
            << c.name;
        if (c.commits) {
            EXPECT_EQ(rowsOf(path, "notes"), 1) << c.name << ": the other program's commit is lost";
            EXPECT_EQ(categories(path), -1) << c.name << ": replaced";
        } else {
            EXPECT_EQ(categories(path), 1) << c.name << ": the other program's catalog is lost";
        }
        EXPECT_EQ(installsOwn(folder), std::vector<std::string>{}) << c.name;
    }
}

// An installed WAL catalog is judged without being converted or written: it
// stays a WAL catalog, byte for byte, and a change its WAL file holds stays
// there (not copied into the catalog, the WAL file not deleted).
TEST(InstallSample, LeavesAWalCatalogByteForByte) {
    int n = 0;
    for (const bool pending : {false, true}) {
        const std::string what = pending ? "a change in its WAL file" : "its WAL file copied in";
        const std::string path = u8(freshFolder("wal-kept-" + std::to_string(n++)) / "Quillory");
        ASSERT_EQ(exec(path, ("PRAGMA journal_mode=WAL;" + kMine).c_str()), SQLITE_OK);
        if (pending) {
            sqlite3* writer = nullptr;
            ASSERT_EQ(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
            sqlite3_db_config(writer, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            EXPECT_EQ(sqlite3_exec(writer, "INSERT INTO Quillory_categories VALUES ('Also mine', '02', 'Also mine');",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK);
            sqlite3_close(writer);
        }
        const std::string catalog = contents(fs::u8path(path));
        const std::string wal = pending ? contents(fs::u8path(path + "-wal")) : std::string();
        ASSERT_EQ(wal.empty(), !pending);
        const mkcatalog::Installed done = mkcatalog::installSample(path);
        EXPECT_EQ(done.status, 0) << what << ": " << done.message;
        EXPECT_EQ(done.message, "a catalog is already installed: " + path) << what;
        const std::string now = contents(fs::u8path(path));
        ASSERT_GE(now.size(), 20u) << what;
        EXPECT_EQ(static_cast<int>(now[18]) * 10 + now[19], 22) << what << ": no longer a WAL catalog";
        EXPECT_TRUE(now == catalog) << what << ": the catalog was rewritten";
        if (pending) {
            EXPECT_TRUE(contents(fs::u8path(path + "-wal")) == wal) << what << ": the WAL file changed, or is gone";
        }
        EXPECT_EQ(categories(path), pending ? 2 : 1) << what;
    }
}

// A file that is no catalog is not replaced while the journal or WAL file
// beside it holds what a writer wrote for it: SQLite would take that for
// part of the sample (roll the sample back to nothing with the journal, or
// read pages of another database through the WAL file). Kept, with the file
// beside it, and the reason told.
TEST(InstallSample, KeepsAFileWhoseJournalOrWalFileHoldsAWritersWork) {
    struct Case {
        const char* name;
        const char* beside;
        std::function<void(const std::string&)> make;
    };
    const std::vector<Case> cases = {
        {"an empty file and the journal its writer left", "-journal",
         [](const std::string& p) {
             std::ofstream(fs::u8path(p), std::ios::binary);
             // What a writer's journal holds once it has begun: a header that is not zeros.
             std::ofstream(fs::u8path(p + "-journal"), std::ios::binary) << std::string(512, '\xd9');
         }},
        {"not a database, and a WAL file", "-wal",
         [](const std::string& p) {
             std::ofstream(fs::u8path(p), std::ios::binary) << std::string(4096, 'x');
             std::ofstream(fs::u8path(p + "-wal"), std::ios::binary) << std::string(4096, 'w');
         }},
        {"a database without the catalog's tables, a change in its WAL file", "-wal",
         [](const std::string& p) {
             ASSERT_EQ(exec(p, "PRAGMA journal_mode=WAL; CREATE TABLE notes (text TEXT);"), SQLITE_OK);
             sqlite3* writer = nullptr;
             ASSERT_EQ(sqlite3_open(p.c_str(), &writer), SQLITE_OK);
             sqlite3_db_config(writer, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
             EXPECT_EQ(sqlite3_exec(writer, "INSERT INTO notes VALUES ('mine');", nullptr, nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(writer);
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        const fs::path folder = freshFolder("written-beside-" + std::to_string(n++));
        const std::string path = u8(folder / "Quillory");
        c.make(path);
        const std::string file = contents(fs::u8path(path)), beside = contents(fs::u8path(path + c.beside));
        ASSERT_FALSE(beside.empty()) << c.name;
        const mkcatalog::Installed done = mkcatalog::installSample(path);
        EXPECT_EQ(done.status, 1) << c.name << ": " << done.message;
        EXPECT_EQ(done.message, "the catalog " + path + " is left as it is: " + path + c.beside +
                                    " holds what a program wrote for the file there, which SQLite would take for "
                                    "part of the sample")
            << c.name;
        EXPECT_TRUE(contents(fs::u8path(path)) == file) << c.name << ": the file was replaced or changed";
        EXPECT_TRUE(contents(fs::u8path(path + c.beside)) == beside) << c.name << ": " << c.beside << " changed";
        EXPECT_EQ(installsOwn(folder), std::vector<std::string>{}) << c.name;
    }
}
