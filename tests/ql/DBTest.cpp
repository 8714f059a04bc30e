#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "Fixture.h"
#include "support/FileLinks.h"
#include "vexa/database/sqlite/Base.h"
#include "ql/extends/TreeViewerSoftsContentProvider.h"
#include "ql/subwindow/TreeViewerSofts.h"

using kit::kithelper::make;
using kit::kithelper::Ref;
using ql::DB;
using ql::extends::GuiNode;
using namespace qltest;

// A suite whose tests share one open catalog, written by Writer::write into
// the folder Writer::folder.
template <typename Writer>
class CatalogSuite : public testing::Test {
protected:
    static void SetUpTestSuite() {
        freshAppData(Writer::folder);
        Writer::write();
        db = new DB();
    }
    static void TearDownTestSuite() {
        delete db;
        db = nullptr;
    }
    static inline DB* db = nullptr;
};

struct SampleCatalog {
    static constexpr const char* folder = "db-sample";
    static void write() { writeSampleCatalog(); }
};
using Catalog = CatalogSuite<SampleCatalog>;

TEST_F(Catalog, TopCategoriesInSequenceOrder) {
    EXPECT_EQ(DB::instance(), db);
    auto root = make<GuiNode>("", nullptr);
    auto top = names(*root);
    ASSERT_EQ(top.size(), 12u);
    EXPECT_EQ(top.front(), "Audio & Music");
    EXPECT_EQ(top[1], "Business");
    EXPECT_EQ(top.back(), "Font Collections");
    auto audio = child(*root, "Audio & Music");
    EXPECT_EQ(names(*audio), (std::vector<std::string>{"Players", "Recorders", "Sound Editors", "Format Converters"}));
    EXPECT_EQ(audio->getPath(), "Audio & Music");
    EXPECT_EQ(root->getPath(), "");
}

TEST_F(Catalog, ProgramsByTotalAndOnlyPublished) {
    auto root = make<GuiNode>("", nullptr);
    auto players = child(*child(*root, "Audio & Music"), "Players");
    auto list = names(*players);
    auto pos = [&](const std::string& n) { return std::find(list.begin(), list.end(), n) - list.begin(); };
    ASSERT_LT(pos("Kate's Jukebox"), static_cast<long>(list.size()));
    EXPECT_LT(pos("Kate's Jukebox"), pos("Bright Wave Player"));  // 15000
    EXPECT_LT(pos("Bright Wave Player"), pos("Quiet Tune Player"));  // 1200 before 900
    EXPECT_LT(pos("Quiet Tune Player"), pos("Rapid Beat Player"));  // 900 before 85
    EXPECT_EQ(pos("Hidden Draft Player"), static_cast<long>(list.size()));  // not published
    auto program = child(*players, "Kate's Jukebox");
    EXPECT_EQ(program->getPath(), "Audio & Music | Players | Kate's Jukebox");
    EXPECT_EQ(program->getChildCount(), 0);
    EXPECT_EQ(program->getChildCount(), 0);  // asks again, still nothing
}

// A row's children are asked for once, none included: a program is not asked
// again by the viewer, the icon or the selection. A listing answers for all
// its programs with one statement.
TEST_F(Catalog, EachRowAsksTheCatalogOnce) {
    auto root = make<GuiNode>("", nullptr);
    auto audio = child(*root, "Audio & Music");
    ASSERT_TRUE(audio);
    auto players = audio->findChild("Players");
    ASSERT_TRUE(players);
    const uint64_t before = db->statementsRun();
    const auto& programs = players->getChildren();
    ASSERT_GT(programs.size(), 3u);
    EXPECT_EQ(db->statementsRun() - before, 3u);  // the count, the listing, the categories below it
    for (int round = 0; round < 3; ++round)
        for (const auto& p : programs) EXPECT_EQ(p->getChildCount(), 0);
    EXPECT_EQ(db->statementsRun() - before, 3u);
}

// The programs are read in one pass; opening categories and reading records
// after it does not read the programs table again.
TEST(ProgramIndex, NoStepAfterThePassReadsTheWholeCatalog) {
    freshAppData("db-one-pass");
    writeSampleCatalog();
    DB db;
    auto root = make<GuiNode>("", nullptr);
    ASSERT_EQ(root->getChildCount(), 12);  // "Font Collections" lists its programs: the pass
    const uint64_t work = db.stepsCounted();
    ql::RecordCache cache;
    int opened = 0;
    for (const auto& top : root->getChildren())
        for (const auto& sub : top->getChildren()) {
            ++opened;
            for (const auto& program : sub->getChildren()) EXPECT_TRUE(db.getSoft(*program, cache));
        }
    ASSERT_GT(opened, 40);
    // One listing of the sample's programs alone takes two thousand steps.
    EXPECT_LT(db.stepsCounted() - work, 1000u * static_cast<uint64_t>(opened));
}

// Every program of every category, each with its record's home address
// (unless `records` is false), and the statements that took.
std::pair<std::vector<std::string>, uint64_t> wholeTree(DB& db, bool records = true) {
    std::vector<std::string> rows;
    ql::RecordCache cache;
    auto root = make<GuiNode>("", nullptr);
    for (const auto& top : root->getChildren())
        for (const auto& category : top->getChildren()) {
            // A top category without sub-categories holds the programs itself.
            const auto& programs = category->getChildCount() ? category->getChildren() : top->getChildren();
            for (const auto& program : programs) {
                auto record = records ? db.getSoft(*program, cache) : nullptr;
                rows.push_back(program->getPath() + " " + (record ? record->text(ql::Column::HomeUrl) : "no record"));
            }
        }
    return {rows, db.statementsRun()};
}

// Read ahead on a connection of its own, the programs come out the same, and
// the pass is not run a second time on the window's connection.
TEST(ProgramIndex, ThePassReadAheadGivesTheSameTree) {
    freshAppData("db-read-ahead");
    writeSampleCatalog();
    std::pair<std::vector<std::string>, uint64_t> inPlace, ahead;
    {
        DB db;
        inPlace = wholeTree(db);
    }
    uint64_t readAhead = 0;
    {
        DB db;
        db.readProgramsAhead();
        db.readProgramsAhead();  // one pass at a time
        ahead = wholeTree(db);
        readAhead = db.statementsReadAhead();
    }
    ASSERT_GT(inPlace.first.size(), 300u);
    EXPECT_EQ(ahead.first, inPlace.first);
    // Its data version read before it starts; a pass read again would be one more.
    EXPECT_EQ(ahead.second, inPlace.second + 1);
    // The passes' statements ran on their own thread, not the window's.
    EXPECT_GT(readAhead, 0u);
    EXPECT_LT(ahead.second - readAhead, inPlace.second);
}

TEST_F(Catalog, TopCategoryWithoutSubcategoriesListsItsPrograms) {
    auto root = make<GuiNode>("", nullptr);
    auto fonts = child(*root, "Font Collections");
    EXPECT_EQ(db->isCategory(*fonts), 1);
    EXPECT_GT(fonts->getChildCount(), 0);
    EXPECT_EQ(fonts->getChildren()[0]->getChildCount(), 0);
    EXPECT_GT(db->isCategory(*child(*root, "Games")), 1);
}

TEST_F(Catalog, RecordsWithQuotesAndWildcards) {
    auto root = make<GuiNode>("", nullptr);
    ql::RecordCache cache;
    auto kate = child(*child(*child(*root, "Audio & Music"), "Players"), "Kate's Jukebox");
    auto record = db->getSoft(*kate, cache);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->count(), 26u);
    EXPECT_EQ(record->text(ql::Column::Name), "Kate's Jukebox");
    EXPECT_EQ(record->text(ql::Column::Total), "15000");
    EXPECT_EQ(cache.count("Audio & Music | Players | Kate's Jukebox"), 1u);

    // Unescaped, the pattern of this name would match the row before it.
    auto clean = child(*child(*child(*root, "Utilities"), "Disk Tools"), "100% Clean_Up");
    record = db->getSoft(*clean, cache);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->text(ql::Column::Name), "100% Clean_Up");

    EXPECT_FALSE(db->softMissing());
    auto ghost = make<GuiNode>("No Such Program", child(*root, "Games").get());
    EXPECT_FALSE(db->getSoft(*ghost, cache));
    EXPECT_TRUE(db->softMissing()) << "read, and not there";
    EXPECT_EQ(cache.size(), 2u);
}

namespace {
struct RecordingViewer : ql::extends::ILazyTreeViewer {
    void replace(const Ref<kit::kithelper::Object>& p, int i, const Ref<kit::kithelper::Object>& c) override {
        calls.push_back(p->toString() + "#" + std::to_string(i) + "=" + c->toString());
    }
    void setChildCount(const Ref<kit::kithelper::Object>& e, int n) override {
        calls.push_back(e->toString() + ":" + std::to_string(n));
    }
    std::vector<std::string> calls;
};
}  // namespace

// A row's child is read, and so are its own children, so that its expander is right.
TEST_F(Catalog, ProviderLoadsOneLevelAhead) {
    auto viewerRef = make<RecordingViewer>();
    RecordingViewer& viewer = *viewerRef;
    ql::extends::TreeViewerSoftsContentProvider provider(&viewer);
    auto root = make<GuiNode>("", nullptr);
    provider.inputChanged(nullptr, nullptr, root);
    provider.updateElement(root, 0);
    provider.updateElement(root, 11);
    auto fonts = root->getChildren()[11];
    provider.updateElement(fonts, 0);
    ASSERT_EQ(viewer.calls.size(), 6u);
    EXPECT_EQ(viewer.calls[0], "#0=Audio & Music");
    EXPECT_EQ(viewer.calls[1], "Audio & Music:4");
    EXPECT_EQ(viewer.calls[2], "#11=Font Collections");
    EXPECT_EQ(viewer.calls[3].rfind("Font Collections:", 0), 0u);
    EXPECT_NE(viewer.calls[3], "Font Collections:0");
    EXPECT_EQ(viewer.calls[5].substr(viewer.calls[5].size() - 2), ":0");  // a program: no expander
    ql::extends::TreeViewerSoftsContentProvider::root() = nullptr;
}

TEST(EmptyCatalog, QueriesFailWithTheDatabaseText) {
    freshAppData("db-empty");
    StatusCapture status;
    testing::internal::CaptureStdout();
    {
        DB db;  // SQLite makes an empty file
        auto root = make<GuiNode>("", nullptr);
        EXPECT_EQ(root->getChildCount(), 0);
        EXPECT_EQ(root->getChildCount(), 0);  // told once
        auto node = make<GuiNode>("Games", root.get());
        EXPECT_EQ(db.isCategory(*node), 0);
        ql::RecordCache cache;
        EXPECT_FALSE(db.getSoft(*node, cache));
        EXPECT_FALSE(db.softMissing()) << "a query that failed found nothing missing";
        db.getCategories(*root);
        db.close();
        db.close();  // harmless
    }
    EXPECT_EQ(DB::instance(), nullptr);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status.lines, std::vector<std::string>{"error: The catalog " + catalogPath() +
                                                     " cannot be read (its tables): no such table: "
                                                     "Quillory_categories"});
    EXPECT_NE(out.find("info: getCategories catch no such table: Quillory_categories\n"), std::string::npos) << out;
    EXPECT_NE(out.find("info: isCategory catch no such table: Quillory_categories \r\nsql: SELECT count(*)"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("info: getSoft catch no such table: Quillory_softs"), std::string::npos) << out;
}

// A catalog that cannot be opened, or one that is opened only when what is
// at its name and beside it are plain files, is named with the reason.
TEST(EmptyCatalog, OpeningFailureNamesFileAndReason) {
    struct Case {
        const char* name;
        std::function<bool(const std::filesystem::path& catalog)> make;
        const char* reason;  // follows the catalog's name in the message
    };
    const std::vector<Case> cases = {
        {"a folder", [](const auto& c) { return std::filesystem::create_directories(c); }, " is a folder, not a file"},
        {"a named pipe", [](const auto& c) { return qltest::makePipe(c); }, " is a named pipe"},
        {"a journal that is a named pipe",
         [](const auto& c) {
             writeSampleCatalog();
             return qltest::makePipe(c.string() + "-journal");
         },
         "-journal is a named pipe"},
        {"a shared-memory file that is a link",
         [](const auto& c) {
             writeSampleCatalog();
             std::ofstream(c.string() + ".txt") << "the user's";
             return qltest::makeLink(c.string() + ".txt", c.string() + "-shm");
         },
         "-shm is a link to another file"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const auto folder = freshAppData("db-unopenable-" + std::to_string(n++));
        std::filesystem::create_directories(std::filesystem::u8path(ql::config::Config::getDataFolder()));
        ASSERT_TRUE(c.make(std::filesystem::u8path(catalogPath()))) << c.name;
        try {
            DB db;
            ADD_FAILURE() << c.name << ": opened";
        } catch (const vexa::database::sqlite::SQLiteVMException& e) {
            EXPECT_EQ(e.msg.rfind("SQLite VM Exception: cannot open the catalog " + catalogPath() + ": ", 0), 0u)
                << e.msg;
            EXPECT_NE(e.msg.find(": " + catalogPath() + c.reason), std::string::npos) << e.msg;
            EXPECT_EQ(e.getCode(), SQLITE_CANTOPEN) << c.name;
        }
        EXPECT_EQ(DB::instance(), nullptr);
        qltest::removeTree(folder);
    }
}

// A link at the catalog's name that leads nowhere is the user's: the first
// start makes no file through it (where it leads), and says it cannot open it.
TEST(EmptyCatalog, ALinkThatLeadsNowhereMakesNoFile) {
    const auto folder = freshAppData("db-dangling");
    std::filesystem::create_directories(std::filesystem::u8path(ql::config::Config::getDataFolder()));
    const auto target = folder / "elsewhere";
    ASSERT_TRUE(qltest::makeLink(target, std::filesystem::u8path(catalogPath())));
    EXPECT_THROW(DB(), vexa::database::sqlite::SQLiteVMException);
    EXPECT_FALSE(std::filesystem::exists(target)) << "made where the link leads";
    EXPECT_EQ(DB::instance(), nullptr);
    qltest::removeTree(folder);
}

// ---- Names that share a beginning, a program name in two categories, names
// that differ only in case, and rows without a name.

namespace {
const char* const kCollidingCatalog = R"sql(
CREATE TABLE Quillory_categories (keyword TEXT, sequence TEXT, belongto TEXT COLLATE NOCASE);
CREATE TABLE Quillory_softs (name TEXT, keyword TEXT, homeUrl TEXT, buyUrl TEXT, downloadUrl TEXT,
  screenUrl TEXT, home TEXT, review TEXT, howto TEXT, faq TEXT, license TEXT, affiliate TEXT, vendorID TEXT,
  productID TEXT, vendorRank TEXT, attribute TEXT, earn TEXT, ad TEXT, belongto TEXT, created TEXT,
  modified TEXT, download TEXT, buy TEXT, pr TEXT, linkme TEXT, total TEXT);
INSERT INTO Quillory_categories VALUES
  ('Video', '01', 'Video'), ('Video Tools', '02', 'Video Tools'),
  ('Games', '03', 'Games'), ('Card', '031', 'Games | Card'), ('Card Games', '032', 'Games | Card Games'),
  ('MIXED', '04', 'MIXED'), ('mixed', '05', 'mixed'),
  ('', '06', ''), (NULL, '07', 'Nameless');
INSERT INTO Quillory_softs (name, homeUrl, attribute, belongto, total) VALUES
  ('Player', 'http://player.example.com/', 'publish', 'Video | Player', '5'),
  (NULL, 'http://null.example.com/', 'publish', 'Video | ', '9'),
  ('', 'http://empty.example.com/', 'publish', 'Video | ', '8'),
  ('Cutter', 'http://cutter.example.com/', 'publish', 'Video Tools | Cutter', '5'),
  ('Shared Name', 'http://draft.example.com/', 'draft', 'Games | Card | Shared Name', '1'),
  ('Shared Name', 'http://card.example.com/', 'publish', 'Games | Card | Shared Name', '1'),
  ('Shared Name', 'http://cardgames.example.com/', 'publish', 'Games | Card Games | Shared Name', '1'),
  ('Upper', 'http://upper.example.com/', 'publish', 'MIXED | Upper', '1'),
  ('lower', 'http://lower.example.com/', 'publish', 'mixed | lower', '1');
)sql";
}  // namespace

struct CollidingCatalog {
    static constexpr const char* folder = "db-colliding";
    static void write() { writeCatalogSql(kCollidingCatalog); }
};
using CollidingNames = CatalogSuite<CollidingCatalog>;

TEST_F(CollidingNames, EachCategoryListsItsOwnPrograms) {
    testing::internal::CaptureStdout();
    auto root = make<GuiNode>("", nullptr);
    EXPECT_EQ(names(*root), (std::vector<std::string>{"Video", "Video Tools", "Games", "MIXED", "mixed"}));
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
        {{"Video"}, {"Player"}},
        {{"Video Tools"}, {"Cutter"}},
        {{"Games"}, {"Card", "Card Games"}},
        {{"Games", "Card"}, {"Shared Name"}},
        {{"Games", "Card Games"}, {"Shared Name"}},
        {{"MIXED"}, {"Upper"}},
        {{"mixed"}, {"lower"}},
    };
    for (const auto& [path, expected] : cases) {
        Ref<GuiNode> node = root;
        for (const auto& n : path) node = child(*node, n);
        EXPECT_EQ(names(*node), expected) << node->getPath();
        EXPECT_EQ(db->isCategory(*node), path.size() == 1 && path[0] == "Games" ? 3 : 1) << node->getPath();
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("info: getCategories skipped 2 row(s) without a name"), std::string::npos) << out;
    EXPECT_NE(out.find("info: getSofts skipped 2 row(s) without a name under \"Video\""), std::string::npos) << out;
}

TEST_F(CollidingNames, EachProgramOpensItsOwnRecord) {
    auto root = make<GuiNode>("", nullptr);
    ql::RecordCache cache;
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"Video", "Player"}, "http://player.example.com/"},
        {{"Video Tools", "Cutter"}, "http://cutter.example.com/"},
        {{"Games", "Card", "Shared Name"}, "http://card.example.com/"},  // not the draft before it
        {{"Games", "Card Games", "Shared Name"}, "http://cardgames.example.com/"},
        {{"MIXED", "Upper"}, "http://upper.example.com/"},
        {{"mixed", "lower"}, "http://lower.example.com/"},
    };
    for (const auto& [path, home] : cases) {
        Ref<GuiNode> node = root;
        for (const auto& n : path) node = child(*node, n);
        auto record = db->getSoft(*node, cache);
        ASSERT_TRUE(record) << node->getPath();
        EXPECT_EQ(record->text(ql::Column::HomeUrl), home) << node->getPath();
        EXPECT_EQ(cache.at(node->getPath()), record);
    }
    EXPECT_EQ(cache.size(), cases.size());
    // Another case, or a path that is only the tail of a program's path, finds nothing.
    auto card = make<GuiNode>("Card", root.get());
    for (const auto& [parent, name] :
         {std::pair{child(*root, "Games"), "shared name"}, std::pair{card, "Shared Name"}}) {
        auto ghost = make<GuiNode>(name, parent.get());
        EXPECT_FALSE(db->getSoft(*ghost, cache)) << ghost->getPath();
    }
}

TEST(CatalogLookup, WithoutRowidsRecordsAreReadByPath) {
    freshAppData("db-without-rowid");
    writeCatalogSql(
        "CREATE TABLE Quillory_categories (keyword TEXT, sequence TEXT, belongto TEXT);"
        "CREATE TABLE Quillory_softs (name TEXT, keyword TEXT, homeUrl TEXT, buyUrl TEXT, downloadUrl TEXT,"
        " screenUrl TEXT, home TEXT, review TEXT, howto TEXT, faq TEXT, license TEXT, affiliate TEXT,"
        " vendorID TEXT, productID TEXT, vendorRank TEXT, attribute TEXT, earn TEXT, ad TEXT,"
        " belongto TEXT PRIMARY KEY, created TEXT, modified TEXT, download TEXT, buy TEXT, pr TEXT, linkme TEXT,"
        " total TEXT) WITHOUT ROWID;"
        "INSERT INTO Quillory_categories VALUES ('Games', '01', 'Games');"
        "INSERT INTO Quillory_softs (name, homeUrl, attribute, belongto) VALUES"
        " ('Chess', 'http://chess.example.com/', 'publish', 'Games | Chess');");
    testing::internal::CaptureStdout();
    DB db;
    auto root = make<GuiNode>("", nullptr);
    auto chess = child(*child(*root, "Games"), "Chess");
    ql::RecordCache cache;
    auto record = db.getSoft(*chess, cache);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->text(ql::Column::HomeUrl), "http://chess.example.com/");
    ASSERT_TRUE(db.getSoft(*chess, cache));  // the map is not tried again
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;  // "reads records one by one", once
}

// ---- Catalogs that cannot be read

namespace {
// The sample catalog with one page in its middle overwritten.
void writeDamagedSample() {
    writeSampleCatalog();
    std::fstream f(std::filesystem::u8path(catalogPath()), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(100);  // past SQLite's file header: the first page's tree
    const std::string garbage(3900, '\xA5');
    f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
}
}  // namespace

TEST(UnreadableCatalog, TellsTheUserOnceWhyAndShowsNoTree) {
    const std::string tables =
        "CREATE TABLE Quillory_categories (keyword TEXT, sequence TEXT, belongto TEXT);"
        "INSERT INTO Quillory_categories VALUES ('Games', '01', 'Games');";
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"file is not a database",
         [] {
             std::filesystem::create_directories(std::filesystem::u8path(ql::config::Config::getDataFolder()));
             std::ofstream(std::filesystem::u8path(catalogPath()), std::ios::binary) << std::string(4096, 'x');
         }},
        {"no such table: Quillory_softs", [&] { writeCatalogSql(tables); }},
        {"no such column: total",
         [&] {
             writeCatalogSql(tables +
                             "CREATE TABLE Quillory_softs (name TEXT, keyword TEXT, homeUrl TEXT, buyUrl TEXT,"
                             " downloadUrl TEXT, screenUrl TEXT, home TEXT, review TEXT, howto TEXT, faq TEXT,"
                             " license TEXT, affiliate TEXT, vendorID TEXT, productID TEXT, vendorRank TEXT,"
                             " attribute TEXT, earn TEXT, ad TEXT, belongto TEXT, created TEXT, modified TEXT,"
                             " download TEXT, buy TEXT, pr TEXT, linkme TEXT);");
         }},
        {"malformed", writeDamagedSample},
    };
    int n = 0;
    for (const auto& [reason, write] : cases) {
        freshAppData("db-unreadable-" + std::to_string(n++));
        write();
        StatusCapture status;
        testing::internal::CaptureStdout();
        {
            DB db;
            auto root = make<GuiNode>("", nullptr);
            EXPECT_EQ(root->getChildCount(), 0) << reason;  // no categories drawn as programs
            EXPECT_EQ(root->getChildCount(), 0) << reason;
        }
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(status.lines.size(), 1u) << reason;
        EXPECT_EQ(status.lines[0].rfind("error: The catalog " + catalogPath() + " cannot be read (its tables): ", 0),
                  0u)
            << status.lines[0];
        EXPECT_NE(status.lines[0].find(reason), std::string::npos) << status.lines[0];
    }
}

// Damage the first check cannot see (it reads the categories and one program)
// is found by a later query: told once, and the tree stops growing.
TEST(UnreadableCatalog, DamageFoundLaterIsToldOnce) {
    freshAppData("db-damaged-later");
    writeSampleCatalog();
    {
        std::fstream f(std::filesystem::u8path(catalogPath()), std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(0, std::ios::end);
        const auto size = static_cast<std::streamoff>(f.tellg());
        f.seekp(size / 2);  // the middle of the programs' pages
        const std::string garbage(static_cast<size_t>(size / 4), '\xA5');
        f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    StatusCapture status;
    testing::internal::CaptureStdout();
    {
        DB db;
        auto root = make<GuiNode>("", nullptr);
        EXPECT_EQ(root->getChildCount(), 12);
        for (const auto& top : root->getChildren())
            for (const auto& sub : top->getChildren()) (void)sub->getChildCount();
        auto late = make<GuiNode>("Games", root.get());
        EXPECT_EQ(late->getChildCount(), 0);  // nothing more is read
    }
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(status.lines.size(), 1u) << out;
    EXPECT_EQ(status.lines[0].rfind("error: The catalog " + catalogPath() + " cannot be read (the ", 0), 0u)
        << status.lines[0];
    EXPECT_TRUE(status.lines[0].ends_with("): database disk image is malformed")) << status.lines[0];
}

// ---- A catalog another process holds locked

namespace {
using Clock = std::chrono::steady_clock;

// A second connection to the catalog that can hold it locked.
struct Locker {
    Locker() { EXPECT_EQ(sqlite3_open(catalogPath().c_str(), &db), SQLITE_OK); }
    ~Locker() { sqlite3_close(db); }
    void exec(const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
    void lock() { exec("BEGIN EXCLUSIVE;"); }
    void unlock() { exec("COMMIT;"); }
    sqlite3* db = nullptr;
};

// A content provider over a recording viewer, given the root as the tree
// gets it at start-up.
struct TreeOnCatalog {
    TreeOnCatalog() {
        provider.inputChanged(nullptr, nullptr, root);
        provider.updateChildCount(root, -1);
    }
    ~TreeOnCatalog() { ql::extends::TreeViewerSoftsContentProvider::root() = nullptr; }
    Ref<RecordingViewer> viewer = make<RecordingViewer>();
    ql::extends::TreeViewerSoftsContentProvider provider{viewer.get()};
    Ref<GuiNode> root = make<GuiNode>("", nullptr);
};

// The beginning of the message about the current test's catalog.
std::string inUse() { return "error: The catalog " + catalogPath() + " is in use by another program ("; }
}  // namespace

TEST(BusyCatalog, WaitsBrieflyThenWaitsNoMoreUntilFree) {
    freshAppData("db-busy");
    writeSampleCatalog();
    Locker other;
    StatusCapture status;
    testing::internal::CaptureStdout();
    {
        DB db;
        // Held longer than the wait: the user is told after the whole wait,
        // and the root is unknown, not empty.
        other.lock();
        auto root = make<GuiNode>("", nullptr);
        const auto start = Clock::now();
        EXPECT_EQ(root->getChildCount(), 0);
        // SQLite sleeps in steps that add up to the wait; a tenth is left for rounding.
        EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(DB::kBusyTimeoutMs * 9 / 10));
        EXPECT_TRUE(root->childrenUnknown());
        EXPECT_TRUE(db.isBusy());
        ASSERT_EQ(status.lines.size(), 1u);
        EXPECT_EQ(status.lines[0].rfind(inUse(), 0), 0u) << status.lines[0];
        // Asked again while locked: no second wait, no second message.
        EXPECT_FALSE(db.retryWhenFree());
        const auto again = Clock::now();
        EXPECT_EQ(root->getChildCount(), 0);
        EXPECT_LT(Clock::now() - again, std::chrono::milliseconds(DB::kBusyTimeoutMs));
        EXPECT_EQ(status.lines.size(), 1u);

        // Free again: the retry reads the tree.
        other.unlock();
        EXPECT_TRUE(db.retryWhenFree());
        EXPECT_EQ(root->getChildCount(), 12);
        EXPECT_FALSE(root->childrenUnknown());

        // Released within the wait: the query waits for it, and answers only
        // after the release.
        other.lock();
        std::atomic<int64_t> releasedAt{0};
        const auto asked = Clock::now();
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(DB::kBusyTimeoutMs / 4));
            releasedAt = (Clock::now() - asked).count();
            other.unlock();
        });
        auto games = child(*root, "Games");
        EXPECT_EQ(games->getChildCount(), 4);
        const auto answered = (Clock::now() - asked).count();
        release.join();
        EXPECT_GT(answered, releasedAt.load()) << "the query answered while the catalog was locked";
        EXPECT_EQ(status.lines.size(), 1u);
    }
    testing::internal::GetCapturedStdout();
}

// A catalog locked when the window starts: nothing is read ahead, at once
// and without a word; the steps tell the user, and read the programs once free.
TEST(BusyCatalog, LockedCatalogIsNotReadAhead) {
    freshAppData("db-busy-ahead");
    writeSampleCatalog();
    Locker other;
    StatusCapture status;
    testing::internal::CaptureStdout();
    {
        DB db;
        other.lock();
        const auto start = Clock::now();
        db.readProgramsAhead();
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(DB::kBusyTimeoutMs / 2));
        EXPECT_TRUE(status.lines.empty());
        other.unlock();
        auto root = make<GuiNode>("", nullptr);
        EXPECT_GT(child(*root, "Font Collections")->getChildCount(), 0);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("info: the programs are not read ahead: database is locked"), std::string::npos) << out;
    EXPECT_TRUE(status.lines.empty());
}

// Locked mid-session: a sub-category is not drawn as a program; the rows the
// catalog could not fill are handed to the viewer again once it is free.
TEST(BusyCatalog, UnknownRowsAreFilledOnceFree) {
    freshAppData("db-busy-rows");
    writeSampleCatalog();
    Locker other;
    StatusCapture status;
    testing::internal::CaptureStdout();
    {
        DB db;
        TreeOnCatalog tree;
        auto& [viewerRef, provider, root] = tree;
        EXPECT_EQ(viewerRef->calls, std::vector<std::string>{":12"});
        EXPECT_TRUE(provider.retryUnknown());  // nothing unknown

        other.lock();
        viewerRef->calls.clear();
        provider.updateElement(root, 5);  // Games: its sub-categories cannot be counted
        auto games = root->getChildren()[5];
        EXPECT_TRUE(games->childrenUnknown());
        EXPECT_EQ(viewerRef->calls, (std::vector<std::string>{"#5=Games", "Games:0"}));
        EXPECT_FALSE(provider.retryUnknown());  // still locked
        ASSERT_EQ(status.lines.size(), 1u);
        EXPECT_EQ(status.lines[0].rfind(inUse(), 0), 0u) << status.lines[0];

        other.unlock();
        viewerRef->calls.clear();
        EXPECT_TRUE(provider.retryUnknown());
        EXPECT_EQ(viewerRef->calls, (std::vector<std::string>{"#5=Games", "Games:4"}));
        EXPECT_FALSE(games->childrenUnknown());
        EXPECT_EQ(status.lines.size(), 1u);
    }
    testing::internal::GetCapturedStdout();
}

// The root itself unknown at start-up: its count reaches the viewer once free.
TEST(BusyCatalog, LockedAtStartUpTheTreeFillsOnceFree) {
    freshAppData("db-busy-start");
    writeSampleCatalog();
    Locker other;
    other.lock();
    StatusCapture status;
    testing::internal::CaptureStdout();
    {
        DB db;
        TreeOnCatalog tree;
        auto& [viewerRef, provider, root] = tree;
        EXPECT_EQ(viewerRef->calls, std::vector<std::string>{":0"});
        EXPECT_FALSE(provider.retryUnknown());
        other.unlock();
        EXPECT_TRUE(provider.retryUnknown());
        EXPECT_EQ(viewerRef->calls, (std::vector<std::string>{":0", ":12"}));
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status.lines.size(), 1u);
}

// ---- The programs read ahead, while the window runs

namespace {
// The passes read ahead, the programs' held at its end until released (or
// for five seconds at most, so that nothing hangs), and told of their ends
// as the window is: the categories', then the programs'.
struct HeldPass {
    explicit HeldPass(DB& db) {
        db.setReadAheadHold([released = released.get_future().share()] { released.wait_for(std::chrono::seconds(5)); });
        db.setReadAheadEnded([this] { ++told; });
    }
    void release() { released.set_value(); }
    // Until `ends` passes have told their ends, for ten seconds at most.
    bool waitTold(int ends) {
        for (auto end = Clock::now() + std::chrono::seconds(10); Clock::now() < end && told < ends;)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return told >= ends;
    }
    std::promise<void> released;
    std::atomic<int> told{0};
};

int indexOf(GuiNode& node, const std::string& name) {
    const auto& children = node.getChildren();
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i]->getName() == name) return static_cast<int>(i);
    ADD_FAILURE() << name;
    return 0;
}
}  // namespace

// While the programs' pass runs, the first level comes from the categories
// alone: the rows whose children are programs are unknown (not empty, not
// waited for), a selection of one says the programs are being read, and a
// category of sub-categories gets its count. Once the pass ends it says so
// on its own thread, and the rows that waited get their programs, most
// downloaded first.
TEST(ProgramsReadAhead, TheTreeAnswersWhileThePassRunsAndFillsWhenItEnds) {
    freshAppData("db-ahead-held");
    writeSampleCatalog();
    StatusCapture status;
    DB db;
    HeldPass pass(db);
    db.readProgramsAhead();
    ASSERT_TRUE(pass.waitTold(1)) << "the categories' pass ended";
    {
        TreeOnCatalog tree;
        auto& [viewerRef, provider, root] = tree;
        EXPECT_EQ(viewerRef->calls, std::vector<std::string>{":12"});
        const int fontsAt = indexOf(*root, "Font Collections");
        const int gamesAt = indexOf(*root, "Games");
        auto fonts = root->getChildren()[static_cast<size_t>(fontsAt)];
        auto players = child(*child(*root, "Audio & Music"), "Players");
        viewerRef->calls.clear();
        provider.updateElement(root, fontsAt);
        provider.updateElement(root, gamesAt);
        provider.updateChildCount(players, -1);
        EXPECT_TRUE(db.readingPrograms()) << "the window waited for the pass";
        EXPECT_EQ(viewerRef->calls,
                  (std::vector<std::string>{"#" + std::to_string(fontsAt) + "=Font Collections", "Font Collections:0",
                                            "#" + std::to_string(gamesAt) + "=Games", "Games:4", "Players:0"}));
        EXPECT_TRUE(fonts->childrenUnknown());
        EXPECT_TRUE(players->childrenUnknown());
        EXPECT_EQ(ql::subwindow::TreeViewerSofts::selectionStatus(*fonts),
                  "Font Collections - reading the catalog's programs");
        EXPECT_FALSE(provider.retryUnknown()) << "nothing has arrived";
        EXPECT_EQ(pass.told, 1);

        pass.release();
        ASSERT_TRUE(pass.waitTold(2));
        viewerRef->calls.clear();
        EXPECT_TRUE(provider.retryUnknown());
        const auto fontNames = programsByTotal("Font Collections");
        const auto playerNames = programsByTotal("Audio & Music | Players");
        ASSERT_GT(fontNames.size(), 1u);
        ASSERT_GT(playerNames.size(), 1u);
        EXPECT_EQ(viewerRef->calls, (std::vector<std::string>{"#" + std::to_string(fontsAt) + "=Font Collections",
                                                              "Font Collections:" + std::to_string(fontNames.size()),
                                                              "Audio & Music#0=Players",
                                                              "Players:" + std::to_string(playerNames.size())}));
        EXPECT_FALSE(fonts->childrenUnknown());
        EXPECT_EQ(names(*fonts), fontNames);
        EXPECT_EQ(names(*players), playerNames);
        EXPECT_EQ(ql::subwindow::TreeViewerSofts::selectionStatus(*fonts), "Font Collections");
        EXPECT_TRUE(provider.retryUnknown()) << "nothing left unknown";
    }
    EXPECT_EQ(pass.told, 2);
    EXPECT_TRUE(status.lines.empty());
}

// A listing that holds much of the catalog is taken in order from the whole
// rather than sorted, a small one is sorted: both come most downloaded first,
// ties in row order and a missing total last, as SQLite orders them.
TEST(ProgramsReadAhead, ListingsLargeAndSmallComeMostDownloadedFirst) {
    freshAppData("db-listing-order");
    writeSampleCatalog();
    writeCatalogSql(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)"
        " INSERT INTO Quillory_softs (name, attribute, belongto, total) SELECT printf('Font %03d', i), 'publish',"
        " printf('Font Collections | Font %03d', i), CASE WHEN i = 7 THEN NULL ELSE CAST((i * 7919) % 1200 / 3 AS TEXT)"
        " END FROM n;");
    for (const bool ahead : {false, true}) {
        DB db;
        if (ahead) db.readProgramsAhead();
        auto root = make<GuiNode>("", nullptr);
        for (const std::string path : {"Font Collections", "Audio & Music | Players"}) {
            auto node = root;
            for (size_t at = 0; node && at <= path.size();) {
                const size_t end = std::min(path.find(" | ", at), path.size());
                node = child(*node, path.substr(at, end - at));
                at = end + 3;
            }
            ASSERT_TRUE(node);
            const auto expected = programsByTotal(path);
            ASSERT_GT(expected.size(), 1u);
            EXPECT_EQ(names(*node), expected) << path << (ahead ? " read ahead" : "");
        }
    }
}

// A categories table the pass read ahead does not read (it has no row ids,
// or its level codes sort by a collation of their own) is read query by
// query, and the programs are read ahead all the same: the window's thread
// reads no program itself, and the tree is the tree read without the pass.
TEST(ProgramsReadAhead, CategoriesReadQueryByQueryLeaveTheProgramsReadAhead) {
    const std::vector<std::pair<const char*, const char*>> tables = {
        {"without row ids",
         "CREATE TABLE c (id INTEGER PRIMARY KEY, keyword TEXT, sequence TEXT, belongto TEXT)"
         " WITHOUT ROWID;"},
        {"a collation of its own",
         "CREATE TABLE c (id INTEGER, keyword TEXT, sequence TEXT COLLATE NOCASE, belongto TEXT);"},
    };
    for (const auto& [what, table] : tables) {
        freshAppData("db-ahead-categories-query");
        writeSampleCatalog();
        writeCatalogSql(std::string(table) +
                        "INSERT INTO c (id, keyword, sequence, belongto) SELECT rowid, keyword, sequence, belongto"
                        " FROM Quillory_categories ORDER BY rowid; DROP TABLE Quillory_categories;"
                        " ALTER TABLE c RENAME TO Quillory_categories;");
        testing::internal::CaptureStdout();
        std::pair<std::vector<std::string>, uint64_t> inPlace, ahead;
        uint64_t readAhead = 0;
        {
            DB db;
            inPlace = wholeTree(db, false);
            EXPECT_EQ(db.statementsReadAhead(), 0u) << what;
        }
        {
            DB db;
            db.readProgramsAhead();
            ahead = wholeTree(db, false);
            readAhead = db.statementsReadAhead();
        }
        testing::internal::GetCapturedStdout();
        ASSERT_GT(inPlace.first.size(), 300u) << what;
        EXPECT_EQ(ahead.first, inPlace.first) << what;
        EXPECT_GT(readAhead, 0u) << what << ": nothing was read ahead";
        EXPECT_LT(ahead.second - readAhead, inPlace.second) << what << ": the window's thread read the programs";
    }
}

// Each pass read ahead, once taken, counts as the window's own reading would:
// its statements (and among them those the window did not run) and its
// SQLite steps, the categories' once the first level is listed and the
// programs' once a category lists them.
TEST(ProgramsReadAhead, EachPassTakenCountsItsStatementsAndSteps) {
    freshAppData("db-ahead-counted");
    writeSampleCatalog();
    // Rows enough for each pass to take many thousand steps (counted a thousand at a time).
    writeCatalogSql(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)"
        " INSERT INTO Quillory_categories SELECT printf('Extra %05d', i), '99', printf('Extra %05d', i) FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)"
        " INSERT INTO Quillory_softs (name, attribute, belongto, total)"
        " SELECT printf('Player %05d', i), 'publish', printf('Audio & Music | Players | Player %05d', i), '1' FROM n;");
    struct Counts {
        uint64_t statements = 0, steps = 0, ahead = 0;
        int rows = 0;
    };
    auto counts = [](DB& db, int rows) {
        return Counts{db.statementsRun(), db.stepsCounted(), db.statementsReadAhead(), rows};
    };
    Counts inPlace[2], ahead[2];
    {
        DB db;
        auto root = make<GuiNode>("", nullptr);
        inPlace[0] = counts(db, root->getChildCount());
        inPlace[1] = counts(db, child(*child(*root, "Audio & Music"), "Players")->getChildCount());
    }
    {
        DB db;
        HeldPass pass(db);  // the programs' pass ends only once the categories are taken
        db.readProgramsAhead();
        ASSERT_TRUE(pass.waitTold(1)) << "the categories' pass ended";
        auto root = make<GuiNode>("", nullptr);
        ahead[0] = counts(db, root->getChildCount());
        pass.release();
        ASSERT_TRUE(pass.waitTold(2)) << "the programs' pass ended";
        ahead[1] = counts(db, child(*child(*root, "Audio & Music"), "Players")->getChildCount());
    }
    for (int i = 0; i < 2; ++i) {
        const char* what = i == 0 ? "the categories" : "the programs";
        const Counts before = i == 0 ? Counts{} : inPlace[0], beforeAhead = i == 0 ? Counts{} : ahead[0];
        ASSERT_GT(inPlace[i].rows, 20000) << what;
        EXPECT_EQ(ahead[i].rows, inPlace[i].rows) << what;
        EXPECT_GT(ahead[i].ahead, beforeAhead.ahead) << what << ": no statement counted as read ahead";
        const uint64_t stepsInPlace = inPlace[i].steps - before.steps, stepsAhead = ahead[i].steps - beforeAhead.steps;
        ASSERT_GT(stepsInPlace, 10'000u) << what;
        // The same reading either way, in batches of its own read ahead.
        EXPECT_GT(stepsAhead, stepsInPlace / 2) << what << ": the pass's steps were not counted";
        EXPECT_LT(stepsAhead, stepsInPlace * 2) << what;
    }
}

// A pass read ahead after the categories were read (in place, or found to be
// read query by query) reads the programs alone: one pass, told once.
TEST(ProgramsReadAhead, CategoriesReadAlreadyAreNotReadAheadAgain) {
    for (const bool queryByQuery : {false, true}) {
        const std::string what = queryByQuery ? "categories read query by query" : "categories read in place";
        freshAppData("db-ahead-after-categories");
        writeSampleCatalog();
        if (queryByQuery)  // a collation of their own: the window reads them query by query
            writeCatalogSql(
                "CREATE TABLE c (keyword TEXT, sequence TEXT COLLATE NOCASE, belongto TEXT);"
                "INSERT INTO c SELECT keyword, sequence, belongto FROM Quillory_categories ORDER BY rowid;"
                "DROP TABLE Quillory_categories; ALTER TABLE c RENAME TO Quillory_categories;");
        testing::internal::CaptureStdout();
        DB db;
        std::atomic<int> told{0};
        db.setReadAheadEnded([&told] { ++told; });
        auto root = make<GuiNode>("", nullptr);
        ASSERT_GT(root->getChildCount(), 10) << what;
        db.readProgramsAhead();
        for (const auto end = Clock::now() + std::chrono::seconds(10 * timeScale());
             db.readingPrograms() && Clock::now() < end;)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_FALSE(db.readingPrograms()) << what;
        auto players = child(*child(*root, "Audio & Music"), "Players");  // takes the pass: its thread has ended
        EXPECT_GT(players->getChildCount(), 0) << what;
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(told, 1) << what << ": a pass of the categories ran again";
    }
}

// A catalog opened anew never lists what was read ahead of the one before:
// its passes, ended but not taken, are dropped with it.
TEST(ProgramsReadAhead, ACatalogOpenedAnewListsNothingReadAheadOfTheOneBefore) {
    freshAppData("db-ahead-reopened");
    writeSampleCatalog();
    const std::string other = catalogPath() + "-other";
    std::filesystem::copy_file(std::filesystem::u8path(catalogPath()), std::filesystem::u8path(other));
    writeCatalogSql("INSERT INTO Quillory_categories VALUES ('Only Before', '99', 'Only Before');");
    DB db;
    std::atomic<int> told{0};
    db.setReadAheadEnded([&told] { ++told; });
    db.readProgramsAhead();
    for (const auto end = Clock::now() + std::chrono::seconds(10 * timeScale()); told < 2 && Clock::now() < end;)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(told, 2) << "both passes ended";
    db.openConnection(other);
    auto root = make<GuiNode>("", nullptr);
    const auto top = names(*root);
    EXPECT_GT(top.size(), 10u);
    EXPECT_EQ(std::count(top.begin(), top.end(), "Only Before"), 0)
        << "the categories read ahead of the catalog before";
}

// The catalog closed while the pass runs: the close waits only for the
// pass's end, and the pass, stopped, tells nobody.
TEST(ProgramsReadAhead, AClosedCatalogStopsThePassAndIsNotToldOfIt) {
    freshAppData("db-ahead-closed");
    writeSampleCatalog();
    auto db = std::make_unique<DB>();
    HeldPass pass(*db);
    db->readProgramsAhead();
    ASSERT_TRUE(pass.waitTold(1)) << "the categories' pass ended";
    auto root = make<GuiNode>("", nullptr);
    EXPECT_EQ(child(*root, "Font Collections")->getChildCount(), 0);
    std::thread releaser([&pass] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        pass.release();
    });
    const auto start = Clock::now();
    db.reset();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(4)) << "the close waited for the hold's own end";
    releaser.join();
    EXPECT_EQ(pass.told, 1) << "the programs' pass told its end";
}

// ---- Catalogs that change while the program runs

// A program added while the pass runs ahead (or once it has ended) is listed:
// a pass the change overtook is not used.
TEST(ChangingCatalog, AProgramAddedWhileReadingAheadIsListed) {
    for (const char* journal : {"DELETE", "WAL"}) {
        freshAppData(std::string("db-added-ahead-") + journal);
        writeSampleCatalog();
        Locker other;
        other.exec((std::string("PRAGMA journal_mode=") + journal + ";").c_str());
        // The pass holds a read lock while it runs: the writer waits for it.
        sqlite3_busy_timeout(other.db, 10'000);
        DB db;
        db.readProgramsAhead();
        other.exec(
            "INSERT INTO Quillory_softs (name, homeUrl, attribute, belongto, total) VALUES"
            " ('Late Player', 'http://late.example.com/', 'publish', 'Audio & Music | Players | Late Player', '1');");
        auto root = make<GuiNode>("", nullptr);
        auto late = child(*child(*child(*root, "Audio & Music"), "Players"), "Late Player");
        ASSERT_TRUE(late) << journal;
        ql::RecordCache cache;
        auto record = db.getSoft(*late, cache);
        EXPECT_EQ(record ? record->text(ql::Column::HomeUrl) : "", "http://late.example.com/") << journal;
    }
}

TEST(ChangingCatalog, AProgramAddedLaterOpensItsRecord) {
    for (const char* journal : {"DELETE", "WAL"}) {
        freshAppData(std::string("db-added-") + journal);
        writeSampleCatalog();
        Locker other;
        other.exec((std::string("PRAGMA journal_mode=") + journal + ";").c_str());
        DB db;
        auto root = make<GuiNode>("", nullptr);
        auto players = child(*child(*root, "Audio & Music"), "Players");
        ql::RecordCache cache;
        ASSERT_TRUE(db.getSoft(*child(*players, "Kate's Jukebox"), cache)) << journal;  // the path map is read
        other.exec(
            "INSERT INTO Quillory_softs (name, homeUrl, attribute, belongto, total) VALUES"
            " ('Late Player', 'http://late.example.com/', 'publish', 'Audio & Music | Players | Late Player', '1');");
        auto fresh = make<GuiNode>(players->getName(), players->getParent().get());
        auto late = child(*fresh, "Late Player");
        ASSERT_TRUE(late) << journal;
        auto record = db.getSoft(*late, cache);
        EXPECT_TRUE(record) << journal;
        EXPECT_EQ(record ? record->text(ql::Column::HomeUrl) : "", "http://late.example.com/") << journal;
    }
}

// ---- Catalogs made to hold the program up

namespace {
// A categories table that is a view: endless, or finite but slow.
const char* const kEndlessCategories =
    "CREATE VIEW Quillory_categories AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n)"
    " SELECT 'Games' || i AS keyword, '01' AS sequence, 'Games' || i AS belongto FROM n;";
const char* const kSlowCategories =
    "CREATE VIEW Quillory_categories AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n"
    " WHERE i < 100000000) SELECT 'Games' AS keyword, '01' AS sequence, 'Games' AS belongto"
    " FROM (SELECT count(*) FROM n);";
const char* const kPrograms =
    "CREATE TABLE Quillory_softs (name TEXT, keyword TEXT, homeUrl TEXT, buyUrl TEXT, downloadUrl TEXT,"
    " screenUrl TEXT, home TEXT, review TEXT, howto TEXT, faq TEXT, license TEXT, affiliate TEXT, vendorID TEXT,"
    " productID TEXT, vendorRank TEXT, attribute TEXT, earn TEXT, ad TEXT, belongto TEXT, created TEXT,"
    " modified TEXT, download TEXT, buy TEXT, pr TEXT, linkme TEXT, total TEXT);";
}  // namespace

// A table that is a view computes its rows with the catalog's own SQL: it is
// refused before any of it runs, and nothing is asked again.
TEST(HostileCatalog, EndlessAndSlowViewsAreRefusedAndTold) {
    int n = 0;
    for (const char* categories : {kEndlessCategories, kSlowCategories}) {
        freshAppData("db-hostile-" + std::to_string(n++));
        writeCatalogSql(std::string(categories) + kPrograms);
        StatusCapture status;
        testing::internal::CaptureStdout();
        {
            DB db;
            auto root = make<GuiNode>("", nullptr);
            EXPECT_EQ(root->getChildCount(), 0) << categories;
            auto node = make<GuiNode>("Games", root.get());
            EXPECT_EQ(node->getChildCount(), 0) << categories;
            EXPECT_EQ(root->getChildCount(), 0) << categories;
            ql::RecordCache cache;
            EXPECT_FALSE(db.getSoft(*node, cache)) << categories;
            EXPECT_EQ(db.stepsCounted(), 0u) << "no step of the view was run";
        }
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(status.lines, std::vector<std::string>{"error: The catalog " + catalogPath() +
                                                         " cannot be read (its tables): \"Quillory_categories\" is a "
                                                         "view, not a stored table"})
            << categories;
    }
}

// A statement that needs more than the budget: each half of it alone stops
// the query. (Every statement reads at most a batch of rows, about 60,000
// steps here, so the budget is set below one batch.)
TEST(HostileCatalog, SlowQueriesAreStoppedAndTold) {
    using std::chrono::milliseconds;
    const std::vector<std::pair<const char*, DB::QueryLimits>> cases = {
        {"steps", {10'000, milliseconds(3'600'000)}},
        {"time", {INT64_MAX, milliseconds(0)}},
    };
    int n = 0;
    for (const auto& [name, limits] : cases) {
        freshAppData("db-slow-" + std::to_string(n++));
        writeCatalogSql(
            "CREATE TABLE Quillory_categories (keyword TEXT, sequence TEXT, belongto TEXT);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300000)"
            " INSERT INTO Quillory_categories SELECT 'Games' || i, '01', 'Games' || i FROM n;" +
            std::string(kPrograms));
        StatusCapture status;
        testing::internal::CaptureStdout();
        {
            DB db;
            db.setQueryLimits(limits);
            auto root = make<GuiNode>("", nullptr);
            EXPECT_EQ(root->getChildCount(), 0) << name;
            // Nothing is asked again: the window is not held a second time.
            auto node = make<GuiNode>("Games1", root.get());
            EXPECT_EQ(node->getChildCount(), 0) << name;
            EXPECT_EQ(root->getChildCount(), 0) << name;
            ql::RecordCache cache;
            EXPECT_FALSE(db.getSoft(*node, cache)) << name;
        }
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;  // the one failure: logged, then shown
        EXPECT_EQ(status.lines,
                  std::vector<std::string>{"error: The catalog " + catalogPath() +
                                           " cannot be read (the categories): the query was stopped: it ran "
                                           "longer than any catalog needs (interrupted)"})
            << name;
    }
}

// ---- Errors other than damage, and rows the Parts' text comparisons matched

TEST(CatalogErrors, AnUnknownCollationIsToldOnceWithFileAndReason) {
    freshAppData("db-collation");
    std::filesystem::create_directories(std::filesystem::u8path(ql::config::Config::getDataFolder()));
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(catalogPath().c_str(), &writer), SQLITE_OK);
    // Made with a collation of the writer's own, which the program does not know.
    sqlite3_create_collation(writer, "SHELF", SQLITE_UTF8, nullptr,
                             [](void*, int a, const void* x, int b, const void* y) {
                                 const int c = std::memcmp(x, y, static_cast<size_t>(std::min(a, b)));
                                 return c ? c : a - b;
                             });
    const std::string sql = std::string(
                                "CREATE TABLE Quillory_categories (keyword TEXT, sequence TEXT COLLATE SHELF,"
                                " belongto TEXT); INSERT INTO Quillory_categories VALUES ('Games', '01',"
                                " 'Games');") +
                            kPrograms;
    ASSERT_EQ(sqlite3_exec(writer, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(writer);
    StatusCapture status;
    testing::internal::CaptureStdout();
    {
        DB db;
        auto root = make<GuiNode>("", nullptr);
        EXPECT_EQ(root->getChildCount(), 0);
        EXPECT_EQ(root->getChildCount(), 0);
        // Not known, so no program; not asked again at every retry, as it would fail again.
        EXPECT_TRUE(root->childrenUnknown());
        EXPECT_FALSE(db.retryWhenFree());
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status.lines, std::vector<std::string>{"error: The catalog " + catalogPath() +
                                                     " cannot be read (the top categories): no such collation "
                                                     "sequence: SHELF"});
}

TEST(CatalogRows, ACategoryRowTwiceOrAStrayRowHidesNoProgram) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"duplicated", "INSERT INTO Quillory_categories VALUES ('Font Collections', '12', 'Font Collections');"},
        {"stray deeper row",
         "INSERT INTO Quillory_categories VALUES ('Old', '12a1', 'Font Collections | Old | Older');"},
    };
    int n = 0;
    for (const auto& [name, extra] : cases) {
        freshAppData("db-rows-" + std::to_string(n++));
        writeSampleCatalog();
        writeCatalogSql(extra);
        DB db;
        auto root = make<GuiNode>("", nullptr);
        auto fonts = child(*root, "Font Collections");
        EXPECT_EQ(db.isCategory(*fonts), 2) << name;
        EXPECT_EQ(fonts->getChildCount(), 7) << name;
        EXPECT_EQ(fonts->getChildren()[0]->getChildCount(), 0) << name;
    }
}

// A program that a category row names, or lies above one, asks the catalog
// itself and gets what the rows under it hold that it can show; its siblings
// are answered with the listing.
TEST(CatalogRows, AProgramACategoryRowNamesAsksItself) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"its own path", "INSERT INTO Quillory_categories VALUES ('Twin', '12b1', 'Font Collections | Twin');"},
        {"a path below it",
         "INSERT INTO Quillory_categories VALUES ('Deep', '12b1', 'Font Collections | Twin | Deep');"},
    };
    int n = 0;
    for (const auto& [name, extra] : cases) {
        freshAppData("db-twin-" + std::to_string(n++));
        writeSampleCatalog();
        writeCatalogSql(extra +
                        "INSERT INTO Quillory_softs (name, homeUrl, attribute, belongto, total) VALUES"
                        " ('Twin', 'http://twin.example.com/', 'publish', 'Font Collections | Twin', '1'),"
                        " ('77', 'http://77.example.com/', 'publish', 'Font Collections | 77', '1'),"
                        " ('Inner', 'http://inner.example.com/', 'publish', 'Font Collections | Twin | Deep | Inner',"
                        " '1'),"
                        " ('Inner 77', 'http://inner77.example.com/', 'publish', 'Font Collections | 77 | Inner 77',"
                        " '1');");
        DB db;
        auto root = make<GuiNode>("", nullptr);
        auto fonts = child(*root, "Font Collections");
        ASSERT_TRUE(fonts) << name;
        ASSERT_GT(fonts->getChildCount(), 3) << name;
        auto twin = child(*fonts, "Twin");
        ASSERT_TRUE(twin) << name;
        uint64_t before = db.statementsRun();
        // Its only program lies deeper (below a row of no level): listed, it
        // would show with no page.
        EXPECT_EQ(twin->getChildCount(), 0) << name;
        EXPECT_GT(db.statementsRun(), before) << name << ": asked itself";
        // Programs below its path make no category of it.
        auto other = child(*fonts, "77");
        before = db.statementsRun();
        EXPECT_EQ(other->getChildCount(), 0) << name;
        EXPECT_EQ(db.statementsRun(), before) << name << ": answered with the listing";
    }
}

TEST(CatalogRows, ANumericCategoryNameListsItsPrograms) {
    freshAppData("db-numeric");
    // No column types: the category 2048 is kept as a number.
    writeCatalogSql(
        "CREATE TABLE Quillory_categories (keyword, sequence, belongto);"
        "INSERT INTO Quillory_categories VALUES (2048, '01', 2048), ('Games', '02', 'Games'),"
        " (7, '021', 'Games | 7');" +
        std::string(kPrograms) +
        "INSERT INTO Quillory_softs (name, homeUrl, attribute, belongto) VALUES"
        " ('Tiles', 'http://tiles.example.com/', 'publish', '2048 | Tiles'),"
        " ('Dice', 'http://dice.example.com/', 'publish', 'Games | 7 | Dice');");
    DB db;
    auto root = make<GuiNode>("", nullptr);
    EXPECT_EQ(names(*root), (std::vector<std::string>{"2048", "Games"}));
    auto tiles = child(*child(*root, "2048"), "Tiles");
    ASSERT_TRUE(tiles);
    ql::RecordCache cache;
    auto record = db.getSoft(*tiles, cache);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->text(ql::Column::HomeUrl), "http://tiles.example.com/");
    EXPECT_EQ(names(*child(*child(*root, "Games"), "7")), std::vector<std::string>{"Dice"});
}
