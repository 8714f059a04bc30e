// Catalogs made to hold the program up or to mislead it, read by the real
// engine: tables that compute their rows, a file cut short while it is read,
// huge fields, rows that are not what they look like, and damage found after
// the tree has begun.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Fixture.h"
#include "ql/extends/TreeViewerSoftsContentProvider.h"
#include "support/FileWatch.h"
#include "support/HotJournal.h"
#include "support/TimeScale.h"
#include "support/WalIndex.h"

using kit::kithelper::make;
using kit::kithelper::Ref;
using ql::DB;
using ql::extends::GuiNode;
using namespace qltest;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// How long a catalog refused for a step or a value it must never run or read
// may take: what each bound guards against runs for minutes, so the bound
// stretches in a slowed run.
const double kRefusedWithinSeconds = 1.5 * qltest::timeScale();

// The programs table with the first column's definition given (name, as stored or not).
std::string programsTable(const std::string& table, const std::string& nameColumn = "name TEXT") {
    return "CREATE TABLE " + table + " (" + nameColumn +
           ", keyword TEXT, homeUrl TEXT, buyUrl TEXT, downloadUrl TEXT,"
           " screenUrl TEXT, home TEXT, review TEXT, howto TEXT, faq TEXT, license TEXT, affiliate TEXT, vendorID TEXT,"
           " productID TEXT, vendorRank, attribute TEXT, earn TEXT, ad TEXT, belongto TEXT, created TEXT,"
           " modified TEXT, download TEXT, buy TEXT, pr TEXT, linkme TEXT, total TEXT);";
}

const std::string kGames =
    "CREATE TABLE Quillory_categories (keyword TEXT, sequence TEXT, belongto TEXT);"
    "INSERT INTO Quillory_categories VALUES ('Games', '01', 'Games');";

// One step of SQLite's work that takes seconds: instr() of a needle that
// matches all but its last byte at every place of a long text.
const std::string kLongStep =
    "CAST(instr(printf('%.*c', 400000, 'a') || 'b', printf('%.*c', 200000, 'a') || 'b') AS TEXT)";

// `sql` with its first `part` replaced.
std::string replaced(std::string sql, const std::string& part, const std::string& by) {
    const size_t at = sql.find(part);
    EXPECT_NE(at, std::string::npos) << part;
    if (at != std::string::npos) sql.replace(at, part.size(), by);
    return sql;
}

// SQLite's largest allocation at any one time while `run` runs, beyond what it held before.
sqlite3_int64 sqliteMemoryPeak(const std::function<void()>& run) {
    sqlite3_int64 used = 0, highest = 0;
    sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &used, &highest, 1);
    run();
    sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &used, &highest, 0);
    return highest - used;
}

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every category and its programs, and every program's record, as the window
// would read them with the pass read ahead.
void readEverything(DB& db) {
    db.readProgramsAhead();
    auto root = make<GuiNode>("", nullptr);
    ql::RecordCache cache;
    for (const auto& top : root->getChildren())
        for (const auto& node : top->getChildren()) {
            (void)db.getSoft(*node, cache);
            for (const auto& program : node->getChildren()) (void)db.getSoft(*program, cache);
        }
}

const bool watched = (qltest::FileWatch::install(), true);

}  // namespace

// ---- Tables that compute their rows

// A view, or a column computed on read, can cost one step of any length,
// which no budget looked at between steps can stop: such a catalog is refused
// before any of it runs, the pass read ahead included, so neither the window
// nor quitting waits for it.
TEST(ComputedCatalog, OneLongStepIsNeverRun) {
    struct Case {
        const char* name;
        std::string sql;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"categories view",
         "CREATE VIEW Quillory_categories AS SELECT " + kLongStep +
             " AS keyword, '01' AS sequence, 'Games' AS belongto;" + programsTable("Quillory_softs"),
         "\"Quillory_categories\" is a view, not a stored table"},
        {"programs view",
         kGames + programsTable("stored", "spare TEXT") +
             "INSERT INTO stored (attribute, belongto) VALUES ('publish', 'Games | One');"
             "CREATE VIEW Quillory_softs AS SELECT " +
             kLongStep + " AS name, * FROM stored;",
         "\"Quillory_softs\" is a view, not a stored table"},
        {"computed column",
         kGames + programsTable("Quillory_softs", "name TEXT AS (" + kLongStep + ")") +
             "INSERT INTO Quillory_softs (attribute, belongto) VALUES ('publish', 'Games | One');",
         "the column name of \"Quillory_softs\" is computed, not stored"},
    };
    int n = 0;
    for (const auto& c : cases) {
        freshAppData("attack-computed-" + std::to_string(n++));
        writeCatalogSql(c.sql);
        StatusCapture status;
        testing::internal::CaptureStdout();
        const auto start = Clock::now();
        {
            DB db;
            db.setQueryLimits({DB::kQueryLimits.steps, std::chrono::milliseconds(300)});
            db.readProgramsAhead();
            auto root = make<GuiNode>("", nullptr);
            EXPECT_EQ(root->getChildCount(), 0) << c.name;
            auto games = make<GuiNode>("Games", root.get());
            EXPECT_EQ(games->getChildCount(), 0) << c.name;
        }  // quits: the pass is stopped and waited for
        const double seconds = secondsSince(start);
        testing::internal::GetCapturedStdout();
        EXPECT_LT(seconds, kRefusedWithinSeconds) << c.name << ": one step of the computed table ran";
        EXPECT_EQ(status.lines, std::vector<std::string>{"error: The catalog " + catalogPath() +
                                                         " cannot be read (its tables): " + c.reason})
            << c.name;
    }
}

// A table another program turns into a view while this one runs is refused
// at the next statement, and the catalog is read no more.
TEST(ComputedCatalog, ATableTurnedIntoAViewIsRefused) {
    freshAppData("attack-turned");
    writeCatalogSql(kGames + programsTable("Quillory_softs") +
                    "INSERT INTO Quillory_softs (name, attribute, belongto) VALUES ('One', 'publish', 'Games | One');");
    StatusCapture status;
    testing::internal::CaptureStdout();
    {
        DB db;
        auto root = make<GuiNode>("", nullptr);
        ASSERT_EQ(names(*root), std::vector<std::string>{"Games"});
        writeCatalogSql(
            "ALTER TABLE Quillory_softs RENAME TO stored;"
            "CREATE VIEW Quillory_softs AS SELECT * FROM stored;");
        auto games = child(*root, "Games");
        EXPECT_EQ(games->getChildCount(), 0);
        EXPECT_TRUE(games->childrenUnknown());
    }
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(status.lines.size(), 1u);
    EXPECT_EQ(status.lines[0].rfind("error: The catalog " + catalogPath() + " cannot be read (the programs", 0), 0u)
        << status.lines[0];
    EXPECT_NE(status.lines[0].find("): a catalog table is a view, not a stored table ("), std::string::npos)
        << status.lines[0];
}

// ---- A file cut short while the pass reads it

// Another process cuts the catalog short while the pass read ahead is
// reading it: nothing ends the program, and what is read of it after says
// the catalog cannot be read, as damage found elsewhere does.
TEST(ShrinkingCatalog, AFileCutShortWhileReadAheadEndsNothing) {
    freshAppData("attack-shrinking");
    const std::string path = catalogPath();
    const std::string whole = path + "-whole";
    std::filesystem::create_directories(std::filesystem::u8path(ql::config::Config::getDataFolder()));
    ASSERT_EQ(mkcatalog::writeCatalog(whole, 30000), "");
    const auto size = std::filesystem::file_size(std::filesystem::u8path(whole));
    ASSERT_GT(size, 20'000'000u);
    // Cut at a different moment of the pass each time, the first before it begins.
    for (int delayMs : {0, 1, 2, 4, 8, 16, 32, 64}) {
        // Removed first: mingw's copy refuses to overwrite.
        std::filesystem::remove(std::filesystem::u8path(path));
        std::filesystem::copy_file(std::filesystem::u8path(whole), std::filesystem::u8path(path));
        StatusCapture status;
        testing::internal::CaptureStdout();
        {
            DB db;
            db.readProgramsAhead();
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            std::error_code ec;
            std::filesystem::resize_file(std::filesystem::u8path(path), size / 8, ec);
            ASSERT_FALSE(ec) << ec.message();
            auto root = make<GuiNode>("", nullptr);
            // Every category and its programs (the pass is taken, or read
            // again), and records until one lies past the cut.
            ql::RecordCache cache;
            for (const auto& top : root->getChildren())
                for (const auto& sub : top->getChildren())
                    for (const auto& program : sub->getChildren())
                        if (status.lines.empty()) (void)db.getSoft(*program, cache);
        }
        testing::internal::GetCapturedStdout();
        for (const auto& line : status.lines)
            EXPECT_EQ(line.rfind("error: The catalog " + path + " cannot be read (", 0), 0u)
                << delayMs << " ms: " << line;
        EXPECT_FALSE(status.lines.empty()) << delayMs << " ms: the cut catalog read as whole";
    }
}

// ---- Huge fields

// A record holds each text only as far as a page uses it, and reads no more
// of it; numbers, blobs and NULLs come as before. The columns stored after
// the 20 MB description are not read (reaching them walks its pages); those
// after the 300 KB keyword are.
TEST(LargeFields, ARecordReadsOnlyWhatAPageUses) {
    freshAppData("attack-large");
    writeCatalogSql(kGames + programsTable("Quillory_softs") +
                    "INSERT INTO Quillory_softs (name, keyword, home, review, faq, vendorRank, attribute, belongto,"
                    " homeUrl, buyUrl, downloadUrl, screenUrl) VALUES ('Big', printf('%.*c', 300000, 'k'),"
                    " printf('%.*c', 20000000, 'd'), X'414243', NULL, 7, 'publish', 'Games | Big',"
                    " 'http://big.example.com/', X'414243', NULL, 7);");
    DB db;
    auto root = make<GuiNode>("", nullptr);
    auto big = child(*child(*root, "Games"), "Big");
    ASSERT_TRUE(big);
    ql::RecordCache cache;
    // SQLite's own memory tells how much of the file it held: a column read
    // whole is one allocation of its size.
    sqlite3_int64 used = 0, highest = 0;
    sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &used, &highest, 1);
    auto record = db.getSoft(*big, cache);
    sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &used, &highest, 0);
    EXPECT_LT(highest - used, 4'000'000) << "SQLite held most of a 20 MB column";
    ASSERT_TRUE(record);
    // Sizes first: a failure shows no megabytes of text.
    EXPECT_EQ(record->text(ql::Column::Home).size(), DB::kFieldBytes);
    EXPECT_EQ(record->text(ql::Column::Keyword).size(), DB::kFieldBytes);
    EXPECT_TRUE(record->text(ql::Column::Home) == std::string(DB::kFieldBytes, 'd'));
    EXPECT_TRUE(record->text(ql::Column::Keyword) == std::string(DB::kFieldBytes, 'k'));
    EXPECT_EQ(record->text(ql::Column::Name), "Big");
    EXPECT_EQ(record->text(ql::Column::HomeUrl), "http://big.example.com/");
    EXPECT_EQ(record->text(ql::Column::BuyUrl), "ABC");
    EXPECT_EQ(record->text(ql::Column::DownloadUrl), "");
    EXPECT_EQ(record->text(ql::Column::ScreenUrl), "7");
    for (ql::Column behind : {ql::Column::Review, ql::Column::Faq, ql::Column::VendorRank, ql::Column::Total})
        EXPECT_EQ(record->find(behind), nullptr) << ql::columnName(behind);
    EXPECT_EQ(record->count(), 7u);  // name, keyword, the four addresses and the description
    EXPECT_EQ(cache.at(big->getPath()), record);
}

// A catalog that keeps its texts in UTF-16 is read whole, as texts.
TEST(LargeFields, AUtf16CatalogIsReadAsText) {
    freshAppData("attack-utf16");
    writeCatalogSql("PRAGMA encoding='UTF-16le';" + kGames + programsTable("Quillory_softs") +
                    "INSERT INTO Quillory_softs (name, home, attribute, belongto) VALUES"
                    " ('\xC3\x89lan', 'd\xC3\xA9j\xC3\xA0', 'publish', 'Games | \xC3\x89lan');");
    DB db;
    auto root = make<GuiNode>("", nullptr);
    auto elan = child(*child(*root, "Games"), "\xC3\x89lan");
    ASSERT_TRUE(elan);
    ql::RecordCache cache;
    auto record = db.getSoft(*elan, cache);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->text(ql::Column::Home), "d\xC3\xA9j\xC3\xA0");
}

// ---- Rows shown as what they are not

// A level code kept as a number has lost its level: the catalog is told
// unreadable rather than shown with categories where they are not.
TEST(MisleadingRows, LevelCodesKeptAsNumbersAreTold) {
    freshAppData("attack-integer");
    writeCatalogSql(
        "CREATE TABLE Quillory_categories (keyword TEXT, sequence INTEGER, belongto TEXT);"
        "INSERT INTO Quillory_categories VALUES ('Audio', '01', 'Audio'), ('Players', '011', 'Audio | Players');" +
        programsTable("Quillory_softs"));
    StatusCapture status;
    testing::internal::CaptureStdout();
    {
        DB db;
        auto root = make<GuiNode>("", nullptr);
        EXPECT_EQ(root->getChildCount(), 0);
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status.lines, std::vector<std::string>{"error: The catalog " + catalogPath() +
                                                     " cannot be read (its tables): the column sequence of "
                                                     "\"Quillory_categories\" is declared INTEGER: its level codes "
                                                     "(\"01\", \"011\") are kept as numbers"});
}

// Only rows whose node has a page, and whose path is what the tree makes of
// them, are shown: a sub-category's row with a number for its code is no top
// category, a path stored as a blob matches no lookup, and a program below
// the category "Sep |" is none of "Sep"'s.
TEST(MisleadingRows, EveryNodeShownIsWhatItsRowIs) {
    freshAppData("attack-rows");
    writeCatalogSql(
        "CREATE TABLE Quillory_categories (keyword, sequence, belongto);"
        "INSERT INTO Quillory_categories VALUES ('Audio', '01', 'Audio'), ('Players', 11, 'Audio | Players'),"
        " ('Sep', '02', 'Sep'), ('Sep |', '03', 'Sep |');" +
        programsTable("Quillory_softs") +
        "INSERT INTO Quillory_softs (name, attribute, belongto, homeUrl) VALUES"
        " ('Tune', 'publish', 'Audio | Tune', 'http://tune.example.com/'),"
        " ('Blobby', 'publish', CAST('Audio | Blobby' AS BLOB), 'http://blobby.example.com/'),"
        " ('One', 'publish', 'Sep | One', 'http://one.example.com/'),"
        " ('Two', 'publish', 'Sep | | Two', 'http://two.example.com/');");
    for (bool ahead : {false, true}) {
        DB db;
        if (ahead) db.readProgramsAhead();
        auto root = make<GuiNode>("", nullptr);
        EXPECT_EQ(names(*root), (std::vector<std::string>{"Audio", "Sep", "Sep |"})) << ahead;
        EXPECT_EQ(names(*child(*root, "Audio")), std::vector<std::string>{"Tune"}) << ahead;
        EXPECT_EQ(names(*child(*root, "Sep")), std::vector<std::string>{"One"}) << ahead;
        auto sepBar = child(*root, "Sep |");
        EXPECT_EQ(names(*sepBar), std::vector<std::string>{"Two"}) << ahead;
        // Every program shown has its page.
        ql::RecordCache cache;
        for (const auto& top : root->getChildren())
            for (const auto& program : top->getChildren())
                EXPECT_TRUE(db.getSoft(*program, cache)) << program->getPath() << " " << ahead;
    }
    // The query-by-query listing (no rowids, so no pass) shows the same.
    freshAppData("attack-rows-no-rowid");
    writeCatalogSql(
        "CREATE TABLE Quillory_categories (keyword, sequence, belongto);"
        "INSERT INTO Quillory_categories VALUES ('Sep', '02', 'Sep'), ('Sep |', '03', 'Sep |');"
        "CREATE TABLE Quillory_softs (name TEXT, keyword TEXT, homeUrl TEXT, buyUrl TEXT, downloadUrl TEXT,"
        " screenUrl TEXT, home TEXT, review TEXT, howto TEXT, faq TEXT, license TEXT, affiliate TEXT, vendorID TEXT,"
        " productID TEXT, vendorRank TEXT, attribute TEXT, earn TEXT, ad TEXT, belongto TEXT PRIMARY KEY,"
        " created TEXT, modified TEXT, download TEXT, buy TEXT, pr TEXT, linkme TEXT, total TEXT) WITHOUT ROWID;"
        "INSERT INTO Quillory_softs (name, attribute, belongto) VALUES ('One', 'publish', 'Sep | One'),"
        " ('Two', 'publish', 'Sep | | Two'), ('Blobby', 'publish', CAST('Sep | Blobby' AS BLOB));");
    testing::internal::CaptureStdout();
    DB db;
    auto root = make<GuiNode>("", nullptr);
    EXPECT_EQ(names(*child(*root, "Sep")), std::vector<std::string>{"One"});
    EXPECT_EQ(names(*child(*root, "Sep |")), std::vector<std::string>{"Two"});
    testing::internal::GetCapturedStdout();
}

// ---- Damage found after the tree has begun

// Once a query is stopped or damage is found, the nodes not read yet keep
// unknown children: no category shows as a program (a program with no page),
// and they are not asked again.
TEST(DamageFoundLater, NodesNotReadYetAreNoPrograms) {
    const std::vector<std::pair<const char*, std::function<void(DB&)>>> cases = {
        {"a stopped programs query",
         [](DB& db) {
             db.setQueryLimits({1000, DB::kQueryLimits.time});
         }},
        {"damage",
         [](DB&) {
             std::fstream f(std::filesystem::u8path(catalogPath()), std::ios::in | std::ios::out | std::ios::binary);
             f.seekg(0, std::ios::end);
             const auto size = static_cast<std::streamoff>(f.tellg());
             f.seekp(size / 4);  // the programs' pages, after the categories'
             const std::string garbage(static_cast<size_t>(size / 2), '\xA5');
             f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
         }},
    };
    int n = 0;
    for (const auto& [name, spoil] : cases) {
        freshAppData("attack-later-" + std::to_string(n++));
        writeSampleCatalog();
        StatusCapture status;
        testing::internal::CaptureStdout();
        {
            DB db;
            auto root = make<GuiNode>("", nullptr);
            ASSERT_EQ(root->getChildCount(), 12) << name;
            auto games = child(*root, "Games");
            ASSERT_GT(games->getChildCount(), 2) << name;
            spoil(db);
            for (const auto& node :
                 {games->getChildren()[0], child(*root, "Font Collections"), child(*root, "Video")}) {
                EXPECT_EQ(node->getChildCount(), 0) << name << ": " << node->getPath();
                EXPECT_TRUE(node->childrenUnknown()) << name << ": " << node->getPath() << " shows as a program";
            }
            EXPECT_FALSE(db.retryWhenFree()) << name;
        }
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(status.lines.size(), 1u) << name;
        EXPECT_EQ(status.lines[0].rfind("error: The catalog " + catalogPath() + " cannot be read (", 0), 0u)
            << status.lines[0];
    }
}

// ---- What a writer left

// A catalog handed over with the journal its writer left hot, whose last
// record names another file, as a transaction across several databases
// leaves it: rolling the journal back would read that file, delete it, and
// look a network path up. The catalog is only read: nothing is rolled back,
// the named file is neither read nor deleted, no path outside the catalog's
// folder is asked about, and the user is told why the catalog is not read.
TEST(WriterLeftBehind, AHotJournalIsNeitherRolledBackNorFollowed) {
    ASSERT_TRUE(watched);
    enum class Named { FileBeside, FileElsewhere, NetworkPath };
    const std::vector<std::pair<const char*, Named>> cases = {
        {"a note beside the catalog", Named::FileBeside},
        {"a note in another folder", Named::FileElsewhere},
        {"a network path", Named::NetworkPath},
    };
    int n = 0;
    for (const auto& [name, named] : cases) {
        const auto top = freshAppData("attack-hot-" + std::to_string(n++));
        const std::filesystem::path folder = std::filesystem::u8path(ql::config::Config::getDataFolder());
        std::filesystem::create_directories(folder);
        const std::string path = catalogPath();
        qltest::writeHalfWritten(path,
                                 kGames + programsTable("Quillory_softs") +
                                     "INSERT INTO Quillory_softs (name, attribute, belongto)"
                                     " VALUES ('One', 'publish', 'Games | One');",
                                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
                                 " INSERT INTO Quillory_softs (name, attribute, belongto)"
                                 " SELECT 'P' || i, 'publish', 'Games | P' || i FROM n;");
        std::filesystem::path note;
        if (named == Named::FileBeside) note = folder / "note.txt";
        if (named == Named::FileElsewhere) {
            note = top.parent_path() / (top.filename().string() + "-elsewhere") / "note.txt";
            std::filesystem::create_directories(note.parent_path());
            qltest::removeAtExit(note.parent_path());
        }
        if (!note.empty()) std::ofstream(note, std::ios::binary) << "call the bank\n";
        const std::string superJournal = note.empty() ? R"(\\attacker.example\share\x.txt)" : u8(note);
        qltest::nameSuperJournal(path, superJournal);
        const std::string catalog = contents(std::filesystem::u8path(path));
        const std::string journal = contents(std::filesystem::u8path(path + "-journal"));
        qltest::FileWatch::clear();
        StatusCapture status;
        testing::internal::CaptureStdout();
        {
            DB db;
            db.readProgramsAhead();
            auto root = make<GuiNode>("", nullptr);
            EXPECT_EQ(root->getChildCount(), 0) << name;
            auto games = make<GuiNode>("Games", root.get());
            auto one = make<GuiNode>("One", games.get());
            ql::RecordCache cache;
            EXPECT_FALSE(db.getSoft(*one, cache)) << name;
        }
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(qltest::FileWatch::pathsOutside(u8(folder)), std::vector<std::string>{}) << name;
        if (!note.empty()) {
            EXPECT_EQ(contents(note), "call the bank\n") << name << ": the named file is gone";
        }
        EXPECT_TRUE(contents(std::filesystem::u8path(path)) == catalog) << name << ": the catalog was changed";
        EXPECT_TRUE(contents(std::filesystem::u8path(path + "-journal")) == journal)
            << name << ": the journal was changed";
        EXPECT_EQ(status.lines, std::vector<std::string>{"error: The catalog " + path +
                                                         " cannot be read (its tables): it was left half-written by a "
                                                         "program that stopped while writing it, and its journal " +
                                                         path + "-journal is not rolled back here"})
            << name;
    }
}

// ---- What a writer at work shares

// Another program holds the catalog open in WAL mode, its wal-index (the
// shared-memory file) claiming two million frames of a WAL file of a few
// kilobytes: every read would map a region of the index for each 4096 of
// them (two billion took half a minute and every handle, and the window was
// never made). The first statement is refused at once and the user is told
// why, once; the pass read ahead waits for nothing.
TEST(WriterAtWork, AWalIndexClaimingFramesTheWalCannotHoldIsToldAtOnce) {
    freshAppData("attack-wal-index");
    writeSampleCatalog();
    const std::string path = catalogPath();
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
    sqlite3_db_config(writer, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    ASSERT_EQ(sqlite3_exec(writer,
                           "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                           " UPDATE Quillory_softs SET total='1' WHERE rowid=1;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const auto walBytes = std::filesystem::file_size(std::filesystem::u8path(path + "-wal"));
    qltest::claimWalFrames(std::filesystem::u8path(path + "-shm"), 2'000'000);
    StatusCapture status;
    testing::internal::CaptureStdout();
    {
        DB db;
        const auto start = Clock::now();
        db.readProgramsAhead();
        auto root = make<GuiNode>("", nullptr);
        EXPECT_EQ(root->getChildCount(), 0);
        EXPECT_EQ(root->getChildCount(), 0);  // asked again: nothing more is tried, nor told
        EXPECT_LT(secondsSince(start), kRefusedWithinSeconds);
        EXPECT_TRUE(db.readsNoMore());
    }
    testing::internal::GetCapturedStdout();
    sqlite3_close(writer);
    const std::string told = "error: The catalog " + path + " cannot be read (its tables): its WAL file's index " +
                             path + "-shm counts more frames than the " + std::to_string(walBytes) + " bytes of " +
                             path + "-wal can hold (";
    ASSERT_EQ(status.lines.size(), 1u);
    EXPECT_EQ(status.lines[0].rfind(told, 0), 0u) << status.lines[0];
}

// ---- A schema changed while the program runs

// Another program turns a column into a computed one while this one runs:
// the next statement finds the schema changed, checks the tables again and
// refuses the catalog before the column is computed once.
TEST(ComputedCatalog, AColumnTurnedComputedWhileRunningIsRefused) {
    struct Case {
        const char* name;
        std::string change;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"a program's total",
         "ALTER TABLE Quillory_softs RENAME TO old;" +
             replaced(programsTable("Quillory_softs"), "total TEXT", "total TEXT AS (" + kLongStep + ")") +
             "INSERT INTO Quillory_softs (name, attribute, belongto) SELECT name, attribute, belongto FROM old;"
             "DROP TABLE old;",
         "the column total of \"Quillory_softs\" is computed, not stored"},
        {"a category's name",
         "ALTER TABLE Quillory_categories RENAME TO old;"
         "CREATE TABLE Quillory_categories (keyword TEXT AS (" +
             kLongStep +
             "), sequence TEXT, belongto TEXT);"
             "INSERT INTO Quillory_categories (sequence, belongto) SELECT sequence, belongto FROM old;"
             "DROP TABLE old;",
         "the column keyword of \"Quillory_categories\" is computed, not stored"},
    };
    int n = 0;
    for (const auto& c : cases) {
        freshAppData("attack-turned-computed-" + std::to_string(n++));
        writeCatalogSql(kGames + programsTable("Quillory_softs") +
                        "INSERT INTO Quillory_softs (name, attribute, belongto, total)"
                        " VALUES ('One', 'publish', 'Games | One', '5');");
        StatusCapture status;
        testing::internal::CaptureStdout();
        double seconds = 0;
        {
            DB db;
            db.setQueryLimits({DB::kQueryLimits.steps, std::chrono::milliseconds(300)});
            auto root = make<GuiNode>("", nullptr);
            ASSERT_EQ(names(*root), std::vector<std::string>{"Games"}) << c.name;
            auto one = child(*child(*root, "Games"), "One");
            ASSERT_TRUE(one) << c.name;
            writeCatalogSql(c.change);
            const auto start = Clock::now();
            ql::RecordCache cache;
            EXPECT_FALSE(db.getSoft(*one, cache)) << c.name;
            auto again = make<GuiNode>("", nullptr);
            EXPECT_EQ(again->getChildCount(), 0) << c.name;
            seconds = secondsSince(start);
        }
        testing::internal::GetCapturedStdout();
        EXPECT_LT(seconds, kRefusedWithinSeconds) << c.name << ": the computed column ran";
        ASSERT_EQ(status.lines.size(), 1u) << c.name;
        const std::string& line = status.lines[0];
        EXPECT_EQ(line.rfind("error: The catalog " + catalogPath() + " cannot be read (", 0), 0u) << line;
        EXPECT_EQ(line.substr(line.size() - std::min(line.size(), c.reason.size() + 3)), "): " + c.reason) << line;
    }
}

// ---- Listed texts longer than any catalog holds

// A listed text (a program's name, path or total, a category's name or level
// code) longer than any catalog needs is refused at once, never read whole:
// the catalog is told unreadable, and SQLite never holds much of it.
TEST(LargeFields, AListedTextLongerThanACatalogNeedsIsRefused) {
    const std::string kLong = "printf('%.*c', 8000000, 'x')";
    const std::string kOne = "INSERT INTO Quillory_softs (name, attribute, belongto, total) VALUES ";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"a program's total",
         kGames + programsTable("Quillory_softs") + kOne + "('One', 'publish', 'Games | One', " + kLong + ");"},
        {"a program's name", kGames + programsTable("Quillory_softs") + kOne + "(" + kLong +
                                 ", 'publish', 'Games | ' || " + kLong + ", '5');"},
        {"a program's path",
         kGames + programsTable("Quillory_softs") + kOne + "('One', 'publish', 'Games | One' || " + kLong + ", '5');"},
        {"a category's name",
         "CREATE TABLE Quillory_categories (keyword TEXT, sequence TEXT, belongto TEXT);"
         "INSERT INTO Quillory_categories VALUES (" +
             kLong + ", '01', 'Games');" + programsTable("Quillory_softs")},
        {"a category's level code",
         "CREATE TABLE Quillory_categories (keyword TEXT, sequence TEXT, belongto TEXT);"
         "INSERT INTO Quillory_categories VALUES ('Games', " +
             kLong + ", 'Games');" + programsTable("Quillory_softs")},
    };
    int n = 0;
    for (const auto& [name, sql] : cases) {
        freshAppData("attack-long-listed-" + std::to_string(n++));
        writeCatalogSql(sql);
        StatusCapture status;
        testing::internal::CaptureStdout();
        const auto peak = sqliteMemoryPeak([] {
            DB db;
            readEverything(db);
        });
        testing::internal::GetCapturedStdout();
        // Two connections read the categories, the window's and the pass
        // read ahead's, and each may fill its page cache (2,000 KiB by
        // default) walking past the value's overflow pages; holding the
        // text would take 8 MB.
        EXPECT_LT(peak, 6'000'000) << name << ": SQLite held most of an 8 MB text";
        ASSERT_EQ(status.lines.size(), 1u) << name;
        const std::string& line = status.lines[0];
        EXPECT_EQ(line.rfind("error: The catalog " + catalogPath() + " cannot be read (", 0), 0u) << line;
        const std::string reason = "): a value in it is longer than any catalog needs (string or blob too big)";
        EXPECT_EQ(line.substr(line.size() - std::min(line.size(), reason.size())), reason) << line;
    }
}

// Seven programs whose totals each claim 50 MB through one overflow page
// that points to itself (SQLite checks a value's size only against the
// file's, and follows an overflow chain without looking for a cycle): the
// claim is refused before any of it is read, within the budget.
TEST(LargeFields, AClaimThroughAnOverflowLoopIsRefusedWithinTheBudget) {
    freshAppData("attack-overflow-loop");
    writeCatalogSql(kGames + programsTable("Quillory_softs") +
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 7)"
                    " INSERT INTO Quillory_softs (name, attribute, belongto, total)"
                    " SELECT 'P' || i, 'publish', 'Games | P' || i, printf('%.*c', 2200000, '9') FROM n;");
    ASSERT_EQ(mkcatalog::claimTotalsThroughALoop(catalogPath(), 50'000'000), "");
    StatusCapture status;
    testing::internal::CaptureStdout();
    const auto start = Clock::now();
    const auto peak = sqliteMemoryPeak([] {
        DB db;
        db.setQueryLimits({DB::kQueryLimits.steps, std::chrono::milliseconds(300)});
        readEverything(db);
    });
    const double seconds = secondsSince(start);
    testing::internal::GetCapturedStdout();
    EXPECT_LT(seconds, kRefusedWithinSeconds) << "a claimed value was read";
    EXPECT_LT(peak, 4'000'000) << "SQLite held a claimed value";
    ASSERT_EQ(status.lines.size(), 1u);
    const std::string reason = "): a value in it is longer than any catalog needs (string or blob too big)";
    EXPECT_EQ(status.lines[0].substr(status.lines[0].size() - std::min(status.lines[0].size(), reason.size())), reason)
        << status.lines[0];
}

// ---- Records that cannot be read in part the usual way

// A record of a catalog whose texts are UTF-16, or of a table without row
// ids, never reads a long field whole either: a UTF-16 text is read in part
// and converted; a table without row ids, which has no part to read, says
// it cannot read the record.
TEST(LargeFields, ARecordOfAnyTableReadsOnlyWhatAPageUses) {
    // 4 million times "é", two bytes in UTF-8 and in UTF-16.
    const std::string kLong = "replace(printf('%.*c', 4000000, 'x'), 'x', '\xC3\xA9')";
    std::string e;
    while (e.size() < DB::kFieldBytes) e += "\xC3\xA9";
    e.resize(DB::kFieldBytes);
    struct Case {
        const char* name;
        std::string sql;
        bool read;  // false: the record is told unreadable
    };
    const std::string insert =
        "INSERT INTO Quillory_softs (name, attribute, belongto, homeUrl, home) VALUES"
        " ('One', 'publish', 'Games | One', 'http://one.example.com/', " +
        kLong + ");";
    const std::vector<Case> cases = {
        {"UTF-16le", "PRAGMA encoding='UTF-16le';" + kGames + programsTable("Quillory_softs") + insert, true},
        {"UTF-16be", "PRAGMA encoding='UTF-16be';" + kGames + programsTable("Quillory_softs") + insert, true},
        {"without row ids",
         kGames +
             replaced(replaced(programsTable("Quillory_softs"), "belongto TEXT", "belongto TEXT PRIMARY KEY"), ");",
                      ") WITHOUT ROWID;") +
             insert,
         false},
    };
    int n = 0;
    for (const auto& c : cases) {
        freshAppData("attack-record-kinds-" + std::to_string(n++));
        writeCatalogSql(c.sql);
        StatusCapture status;
        testing::internal::CaptureStdout();
        ql::RecordPtr record;
        const auto peak = sqliteMemoryPeak([&] {
            DB db;
            auto root = make<GuiNode>("", nullptr);
            auto one = child(*child(*root, "Games"), "One");
            ASSERT_TRUE(one) << c.name;
            ql::RecordCache cache;
            record = db.getSoft(*one, cache);
        });
        testing::internal::GetCapturedStdout();
        EXPECT_LT(peak, 4'000'000) << c.name << ": SQLite held most of an 8 MB field";
        if (c.read) {
            ASSERT_TRUE(record) << c.name;
            EXPECT_EQ(record->text(ql::Column::Home).size(), DB::kFieldBytes) << c.name;
            EXPECT_TRUE(record->text(ql::Column::Home) == e) << c.name;
            EXPECT_EQ(record->text(ql::Column::HomeUrl), "http://one.example.com/") << c.name;
            EXPECT_EQ(status.lines, std::vector<std::string>{}) << c.name;
        } else {
            EXPECT_FALSE(record) << c.name;
            EXPECT_EQ(status.lines,
                      std::vector<std::string>{"error: The catalog " + catalogPath() +
                                               " cannot be read (the record of \"Games | One\"): a field of it is "
                                               "longer than a page shows, and its table has no row ids to read a "
                                               "part of it by"})
                << c.name;
        }
    }
}

// The columns a record needs that are stored after a huge value are not
// reached by walking that value's pages: they are left out, and reading the
// record costs a few reads of the file, not thousands.
TEST(LargeFields, ColumnsStoredBehindAHugeValueAreNotWalkedTo) {
    freshAppData("attack-behind-huge");
    writeCatalogSql(kGames + programsTable("Quillory_softs") +
                    "INSERT INTO Quillory_softs (name, homeUrl, home, affiliate, vendorID, attribute, belongto)"
                    " VALUES ('Big', 'http://big.example.com/', printf('%.*c', 20000000, 'd'), 'regnow', '17',"
                    " 'publish', 'Games | Big');");
    DB db;
    auto root = make<GuiNode>("", nullptr);
    auto big = child(*child(*root, "Games"), "Big");
    ASSERT_TRUE(big);
    ql::RecordCache cache;
    (void)db.getSoft(*make<GuiNode>("Other", child(*root, "Games").get()), cache);  // the pass, read once
    qltest::FileWatch::clear();
    auto record = db.getSoft(*big, cache);
    EXPECT_LT(qltest::FileWatch::reads(), 200) << "the record walked the description's pages";
    ASSERT_TRUE(record);
    EXPECT_EQ(record->text(ql::Column::Name), "Big");
    EXPECT_EQ(record->text(ql::Column::HomeUrl), "http://big.example.com/");
    EXPECT_EQ(record->text(ql::Column::Home).size(), DB::kFieldBytes);
    EXPECT_EQ(record->find(ql::Column::Affiliate), nullptr);
    EXPECT_EQ(record->find(ql::Column::VendorId), nullptr);
}

// ---- Names that say less than they seem

// A programs table with an ordinary column named after the row id: the
// record read is still the listed program's own, never another row's (here
// an unpublished draft's, whose row id that column holds).
TEST(MisleadingRows, AColumnNamedAsTheRowIdHidesNoRow) {
    // Descriptions longer than a field, so the record is read in part, by row id.
    const std::string kOwn = "'own' || printf('%.*c', 100000, '.')";
    const std::string kDraft = "'draft' || printf('%.*c', 100000, '.')";
    for (const std::string columns :
         {"rowid INTEGER", "_rowid_ INTEGER", "oid INTEGER", "rowid INTEGER, _rowid_ INTEGER, oid INTEGER"}) {
        freshAppData("attack-rowid-column");
        const std::string alias = columns.substr(0, columns.find(' '));
        writeCatalogSql(kGames + replaced(programsTable("Quillory_softs"), "total TEXT", "total TEXT, " + columns) +
                        "INSERT INTO Quillory_softs (name, attribute, belongto, home) VALUES"
                        " ('Draft', 'draft', 'Games | One', " +
                        kDraft +
                        ");"
                        "INSERT INTO Quillory_softs (name, attribute, belongto, home, " +
                        alias + ") VALUES ('One', 'publish', 'Games | One', " + kOwn + ", 1);");
        for (bool ahead : {false, true}) {
            DB db;
            if (ahead) db.readProgramsAhead();
            auto root = make<GuiNode>("", nullptr);
            auto one = child(*child(*root, "Games"), "One");
            ASSERT_TRUE(one) << columns;
            ql::RecordCache cache;
            auto record = db.getSoft(*one, cache);
            if (record) {
                EXPECT_EQ(record->text(ql::Column::Home).substr(0, 3), "own") << columns << " " << ahead;
            } else {
                EXPECT_NE(columns.find(','), std::string::npos) << columns << ": no record";
            }
        }
    }
}

// Names holding the separator " | " make two nodes of one path: "b" in the
// category "Cat | a" and a program "a | b" in "Cat". Such names are not
// shown, and a record is the one of the node's own name.
TEST(MisleadingRows, ANameHoldingTheSeparatorIsNotTakenForAPath) {
    freshAppData("attack-separator");
    writeCatalogSql(
        "CREATE TABLE Quillory_categories (keyword TEXT, sequence TEXT, belongto TEXT);"
        "INSERT INTO Quillory_categories VALUES ('Cat', '01', 'Cat'), ('a', '011', 'Cat | a'),"
        " ('Solo', '02', 'Solo');" +
        programsTable("Quillory_softs") +
        "INSERT INTO Quillory_softs (name, attribute, belongto, downloadUrl) VALUES"
        " ('a | b', 'publish', 'Cat | a | b', 'http://a-b.example.com/'),"
        " ('b', 'publish', 'Cat | a | b', 'http://b.example.com/'),"
        " ('x | y', 'publish', 'Solo | x | y', 'http://x-y.example.com/'),"
        " ('z', 'publish', 'Solo | z', 'http://z.example.com/');");
    for (bool ahead : {false, true}) {
        DB db;
        if (ahead) db.readProgramsAhead();
        auto root = make<GuiNode>("", nullptr);
        EXPECT_EQ(names(*child(*root, "Solo")), std::vector<std::string>{"z"}) << ahead;
        auto b = child(*child(*child(*root, "Cat"), "a"), "b");
        ASSERT_TRUE(b) << ahead;
        ql::RecordCache cache;
        auto record = db.getSoft(*b, cache);
        ASSERT_TRUE(record) << ahead;
        EXPECT_EQ(record->text(ql::Column::Name), "b") << ahead;
        EXPECT_EQ(record->text(ql::Column::DownloadUrl), "http://b.example.com/") << ahead;
    }
}

// ---- Large real catalogs

// A row the tree shows asks the catalog whether it is a category and what
// lies below it: from one pass over the categories, not from a read of the
// whole table each (with a million top categories, the first level's thirty
// rows read a million rows sixty times).
TEST(LargeCatalog, ARowShownDoesNotReadEveryCategory) {
    freshAppData("attack-many-categories");
    writeCatalogSql(
        "CREATE TABLE Quillory_categories (keyword TEXT, sequence TEXT, belongto TEXT);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000)"
        " INSERT INTO Quillory_categories SELECT printf('Top %05d', i), '01', printf('Top %05d', i) FROM n;" +
        programsTable("Quillory_softs") +
        "INSERT INTO Quillory_softs (name, attribute, belongto) VALUES ('One', 'publish', 'Top 00001 | One');");
    DB db;
    auto root = make<GuiNode>("", nullptr);
    ASSERT_EQ(root->getChildCount(), 50000);
    const uint64_t firstLevel = db.stepsCounted();  // the check and the top categories, sorted
    const auto& top = root->getChildren();
    for (size_t i = 0; i < 30; ++i) (void)top[i]->getChildCount();
    EXPECT_EQ(names(*top[0]), std::vector<std::string>{"One"});
    EXPECT_EQ(top[1]->getChildCount(), 0);
    EXPECT_LT(db.stepsCounted() - firstLevel, firstLevel) << "thirty rows shown read the categories more than once";
}

// A large real catalog is never stopped as hostile: every statement reads a
// bounded batch of rows, so a budget per statement far below what a whole
// pass over a million programs takes (about 17 million steps) is never met,
// and once a category's programs are counted, each row the tree shows costs
// no statement at all.
TEST(LargeCatalog, AMillionProgramsAreNeverStoppedAndEachRowShownCostsNoRead) {
    freshAppData("attack-large-real");
    writeCatalogSql(kGames + programsTable("Quillory_softs") +
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000)"
                    " INSERT INTO Quillory_softs (name, attribute, belongto, total)"
                    " SELECT printf('P%07d', i), 'publish', printf('Games | P%07d', i), CAST(i % 977 AS TEXT)"
                    " FROM n;");
    StatusCapture status;
    DB db;
    db.setQueryLimits({1'000'000, std::chrono::milliseconds(60'000)});
    auto root = make<GuiNode>("", nullptr);
    testing::internal::CaptureStdout();
    db.readProgramsAhead();
    Ref<GuiNode> games = child(*root, "Games");
    // (No assertion returns while the output is captured.)
    EXPECT_EQ(games ? games->getChildCount() : 0, 1000000);
    if (!games || games->getChildCount() != 1000000) games = nullptr;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status.lines, std::vector<std::string>{});
    ASSERT_TRUE(games);
    {
        const uint64_t statements = db.statementsRun(), steps = db.stepsCounted();
        // The most downloaded first: a total of 976 is the largest (i % 977), P0000976 the first row of it.
        EXPECT_EQ(games->getChild(0)->getName(), "P0000976");
        for (size_t i = 0; i < 30; ++i) EXPECT_EQ(games->getChild(i)->getChildCount(), 0);
        EXPECT_EQ(games->getChild(29)->getName(), "P0029309");  // the 30th total of 976
        EXPECT_EQ(db.statementsRun() - statements, 0u);
        EXPECT_EQ(db.stepsCounted() - steps, 0u);
        // A record is one row read by its row id.
        ql::RecordCache cache;
        auto record = db.getSoft(*games->getChild(999999), cache);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->text(ql::Column::Name), games->getChild(999999)->getName());
        EXPECT_LT(db.stepsCounted() - steps, 10'000u);
        EXPECT_EQ(games->loadedChildren().size(), 1000000u);
        EXPECT_EQ(std::count(games->loadedChildren().begin(), games->loadedChildren().end(), nullptr), 1000000 - 31)
            << "only the rows shown are made";
    }
}

// ---- Pages copied over other pages

namespace {

// The catalog's pages: read, written, and the table b-tree's shape.
struct Pages {
    std::filesystem::path file = std::filesystem::u8path(catalogPath());
    size_t size = 0;  // bytes a page
    Pages() {
        std::ifstream in(file, std::ios::binary);
        unsigned char header[18] = {};
        in.read(reinterpret_cast<char*>(header), sizeof header);
        size = static_cast<size_t>(header[16] << 8 | header[17]);
        if (size == 1) size = 65536;
    }
    std::string read(uint32_t page) const {
        std::ifstream in(file, std::ios::binary);
        in.seekg(static_cast<std::streamoff>((page - 1) * size));
        std::string bytes(size, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(size));
        return bytes;
    }
    void write(uint32_t page, const std::string& bytes) const {
        std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(static_cast<std::streamoff>((page - 1) * size));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // The child pages of an interior table page, in key order (none for a leaf).
    std::vector<uint32_t> children(uint32_t page) const {
        const std::string bytes = read(page);
        const size_t at = page == 1 ? 100 : 0;
        auto u8 = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])); };
        auto u16 = [&](size_t i) { return u8(i) << 8 | u8(i + 1); };
        auto u32 = [&](size_t i) { return u16(i) << 16 | u16(i + 2); };
        if (u8(at) != 0x05) return {};
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < u16(at + 3); ++i) out.push_back(u32(u16(at + 12 + 2 * i)));
        out.push_back(u32(at + 8));
        return out;
    }
    // A leaf of the table whose root is `root`: the middle one at each level below it.
    uint32_t middleLeaf(uint32_t root) const {
        uint32_t page = root;
        for (auto below = children(page); !below.empty(); below = children(page)) page = below[below.size() / 2];
        return page;
    }
};

uint32_t rootPage(const std::string& table) {
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    uint32_t page = 0;
    if (sqlite3_open_v2(catalogPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name=?;", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_bind_text(s, 1, table.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        page = static_cast<uint32_t>(sqlite3_column_int(s, 0));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return page;
}

// Ends the test program, failed, when `run` has not returned within the
// limit: what it guards against is a read that never ends and takes hundreds
// of megabytes a second meanwhile, which no later test should run beside.
void endsWithin(double seconds, const std::string& what, const std::function<void()>& run) {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::thread watch([&] {
        std::unique_lock<std::mutex> held(lock);
        if (ended.wait_for(held, std::chrono::duration<double>(seconds), [&] { return done; })) return;
        std::fprintf(stderr, "FAILED: %s did not end within %.0f s\n", what.c_str(), seconds);
        std::fflush(stderr);
        std::_Exit(1);
    });
    run();
    {
        std::lock_guard<std::mutex> held(lock);
        done = true;
    }
    ended.notify_one();
    watch.join();
}

}  // namespace

// A page copied over a leaf of a table makes its rows go back (row id 244,
// then 34, ...): a read of the table in batches would start its batches
// over for ever. The rows must rise, within and across the batches of a
// pass, which has one budget for all of them: the catalog is told damaged,
// at once, and the window goes on. The categories' pass (the first level)
// and the programs' pass, on the window's connection and read ahead.
TEST(DamagedPages, ACopiedPageMakesNoReadRunForEver) {
    struct Case {
        const char* name;
        std::string extra;  // SQL run on the sample first
        std::function<void(const Pages&)> spoil;
        bool ahead;
    };
    const std::string categories =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
        " INSERT INTO Quillory_categories SELECT printf('Extra %04d', i), '01', printf('Extra %04d', i) FROM n;";
    // Enough programs for a pass of more than one batch.
    const std::string programs =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)"
        " INSERT INTO Quillory_softs (name, attribute, belongto, total) SELECT printf('Extra %04d', i), 'publish',"
        " printf('Games | Puzzle | Extra %04d', i), '1' FROM n;";
    auto rootOverLeaf = [](const char* table) {
        return [table](const Pages& pages) {
            const uint32_t root = rootPage(table);
            pages.write(pages.middleLeaf(root), pages.read(root));
        };
    };
    const std::vector<Case> cases = {
        {"the categories' root over one of its leaves", categories, rootOverLeaf("Quillory_categories"), false},
        {"the programs' root over one of its leaves", programs, rootOverLeaf("Quillory_softs"), false},
        {"the programs' root over one of its leaves, read ahead", programs, rootOverLeaf("Quillory_softs"), true},
    };
    int n = 0;
    for (const auto& c : cases) {
        freshAppData("attack-copied-page-" + std::to_string(n++));
        writeSampleCatalog();
        if (!c.extra.empty()) writeCatalogSql(c.extra);
        c.spoil(Pages());
        StatusCapture status;
        testing::internal::CaptureStdout();
        endsWithin(10.0 * qltest::timeScale(), c.name, [&] {
            DB db;
            if (c.ahead) db.readProgramsAhead();
            auto root = make<GuiNode>("", nullptr);
            for (const auto& top : root->getChildren())
                for (const auto& node : top->getChildren()) (void)node->getChildCount();
        });
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(status.lines.size(), 1u) << c.name;
        EXPECT_EQ(status.lines[0].rfind("error: The catalog " + catalogPath() + " cannot be read (the ", 0), 0u)
            << status.lines[0];
        EXPECT_NE(status.lines[0].find("damaged"), std::string::npos) << status.lines[0];
    }
}

// A million top categories are read as the programs are, off the window's
// thread: it answers at once meanwhile (the first level is not known yet,
// and it reads no row of them), and once they have arrived, their first
// level costs it no read.
TEST(LargeCatalog, AMillionTopCategoriesDoNotHoldTheWindow) {
    freshAppData("attack-million-categories");
    writeCatalogSql(
        "CREATE TABLE Quillory_categories (keyword TEXT, sequence TEXT, belongto TEXT);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000)"
        " INSERT INTO Quillory_categories SELECT printf('Top %07d', 1000001 - i), printf('%02d', i % 97),"
        " printf('Top %07d', 1000001 - i) FROM n;" +
        programsTable("Quillory_softs"));
    DB db;
    // The steps still stop a pass that reads on; the time is the machine's
    // (a loaded one, under the sanitizers, takes far longer than a user's).
    db.setQueryLimits({DB::kQueryLimits.steps, std::chrono::milliseconds(120'000 * qltest::timeScale())});
    std::atomic<int> told{0};
    db.setReadAheadEnded([&told] { ++told; });
    db.readProgramsAhead();
    // The steps the window's thread ran itself: a few checks, where reading
    // a million rows takes millions.
    const auto own = [&db] { return db.stepsCounted() - db.stepsReadAhead(); };
    constexpr uint64_t kChecks = 100'000;
    auto root = make<GuiNode>("", nullptr);
    auto before = own();
    EXPECT_EQ(root->getChildCount(), 0);
    EXPECT_LT(own() - before, kChecks) << "the window's thread read the categories";
    EXPECT_TRUE(root->childrenUnknown());
    // Nothing has arrived while the pass runs (it takes seconds: it has not told its end yet).
    const bool early = db.programsArrived();
    if (told == 0) {
        EXPECT_FALSE(early) << "the categories were said to have arrived while still being read";
    }
    for (const auto end = Clock::now() + std::chrono::seconds(240 * qltest::timeScale()); !told && Clock::now() < end;)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(told, 1) << "the categories' pass did not end";
    EXPECT_TRUE(db.programsArrived());
    before = own();
    ASSERT_EQ(root->getChildCount(), 1000000);
    EXPECT_LT(own() - before, kChecks) << "the window's thread listed the categories";
    // In sequence order ("00" first), rows of one code in row id order.
    EXPECT_EQ(root->getChild(0)->getName(), "Top 0999904");
    EXPECT_EQ(root->getChild(999999)->getName(), "Top 0000029");
}
