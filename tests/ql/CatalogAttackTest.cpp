// Catalogs made to hold the program up or to mislead it, read by the real
// engine: tables that compute their rows, a file cut short while it is read,
// huge fields, rows that are not what they look like, and damage found after
// the tree has begun.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Fixture.h"
#include "ql/extends/TreeViewerSoftsContentProvider.h"

using kit::kithelper::make;
using kit::kithelper::Ref;
using ql::DB;
using ql::extends::GuiNode;
using namespace qltest;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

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
        EXPECT_LT(seconds, 1.5) << c.name << ": one step of the computed table ran";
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
// of it; numbers, blobs and NULLs come as before.
TEST(LargeFields, ARecordReadsOnlyWhatAPageUses) {
    freshAppData("attack-large");
    writeCatalogSql(kGames + programsTable("Quillory_softs") +
                    "INSERT INTO Quillory_softs (name, keyword, home, review, faq, vendorRank, attribute, belongto,"
                    " homeUrl) VALUES ('Big', printf('%.*c', 300000, 'k'), printf('%.*c', 20000000, 'd'),"
                    " X'414243', NULL, 7, 'publish', 'Games | Big', 'http://big.example.com/');");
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
    EXPECT_EQ(record->text(ql::Column::Review), "ABC");
    EXPECT_EQ(record->text(ql::Column::Faq), "");
    EXPECT_EQ(record->text(ql::Column::VendorRank), "7");
    EXPECT_EQ(record->count(), ql::kColumnCount);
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
