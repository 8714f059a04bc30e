#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include "Catalog.h"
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

// The number of categories in the file, or -1 when it cannot be read.
int categories(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    int n = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT count(*) FROM Quillory_categories;", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        n = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return n;
}

}  // namespace

// What the application leaves behind when it starts without a catalog, and
// other files that are no catalog, give way to the sample; a catalog stays.
TEST(InstallSample, ReplacesWhatIsNoCatalogAndKeepsACatalog) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        bool installed;
    };
    const std::vector<Case> cases = {
        {"no file", [](const std::string&) {}, true},
        {"empty file", [](const std::string& p) { std::ofstream(fs::u8path(p), std::ios::binary); }, true},
        {"not a database",
         [](const std::string& p) { std::ofstream(fs::u8path(p), std::ios::binary) << std::string(4096, 'x'); }, true},
        {"a database without the catalog's tables",
         [](const std::string& p) { ASSERT_EQ(exec(p, "CREATE TABLE notes (text TEXT);"), SQLITE_OK); }, true},
        {"a catalog",
         [](const std::string& p) {
             ASSERT_EQ(exec(p,
                            "CREATE TABLE Quillory_categories (keyword TEXT, sequence TEXT, belongto TEXT);"
                            "INSERT INTO Quillory_categories VALUES ('Mine', '01', 'Mine');"),
                       SQLITE_OK);
         },
         false},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string path = u8(freshFolder(std::to_string(n++)) / "Quillory");
        c.make(path);
        const mkcatalog::Installed done = mkcatalog::installSample(path);
        EXPECT_EQ(done.status, 0) << c.name << ": " << done.message;
        if (c.installed) {
            EXPECT_EQ(done.message.rfind("sample catalog installed: " + path, 0), 0u) << c.name << ": " << done.message;
            EXPECT_GT(categories(path), 1) << c.name;
        } else {
            EXPECT_EQ(done.message, "a catalog is already installed: " + path) << c.name;
            EXPECT_EQ(categories(path), 1) << c.name << ": the user's catalog is left as it was";
        }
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

// A catalog (one category of the user's own) whose writer stopped in the
// middle of a transaction: its file holds part of the new pages and the
// journal beside it the pages as they were (a hot journal). Made by copying
// both files while a writer holds them; the copy has no writer.
void writeHalfWritten(const std::string& path) {
    const fs::path folder = fs::u8path(path).parent_path() / "writer";
    fs::create_directories(folder);
    const std::string live = u8(folder / "Quillory");
    ASSERT_EQ(exec(live,
                   "CREATE TABLE Quillory_categories (keyword TEXT, sequence TEXT, belongto TEXT);"
                   "INSERT INTO Quillory_categories VALUES ('Mine', '01', 'Mine');"),
              SQLITE_OK);
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(live.c_str(), &writer), SQLITE_OK);
    // A small cache spills the transaction's pages into the file before it commits.
    ASSERT_EQ(sqlite3_exec(writer,
                           "PRAGMA cache_size=2; BEGIN;"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<2000)"
                           " INSERT INTO Quillory_categories SELECT 'Half ' || i, '02', 'Half ' || i FROM n;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(fs::exists(live + "-journal"));
    // Through streams, which share the files with the writer's handles (a
    // whole-file copy may ask for them alone).
    for (const char* suffix : {"", "-journal"}) {
        std::ifstream from(fs::u8path(live + suffix), std::ios::binary);
        std::ofstream to(fs::u8path(path + suffix), std::ios::binary);
        to << from.rdbuf();
    }
    sqlite3_exec(writer, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
}

}  // namespace

// A catalog left half-written is the user's catalog: rolled back to what it
// was and kept, never taken for a file that is no catalog.
TEST(InstallSample, KeepsACatalogLeftHalfWritten) {
    const std::string path = u8(freshFolder("hot") / "Quillory");
    writeHalfWritten(path);
    const mkcatalog::Installed done = mkcatalog::installSample(path);
    EXPECT_EQ(done.status, 0) << done.message;
    EXPECT_EQ(done.message, "a catalog is already installed: " + path);
    EXPECT_EQ(categories(path), 1) << "the user's catalog as it was before the interrupted write";
}

// An empty file another program is making into a database in a transaction
// is not replaced under it: the lock is taken before the file is judged.
TEST(InstallSample, LeavesAnEmptyFileInUseAlone) {
    const std::string path = u8(freshFolder("busy-empty") / "Quillory");
    std::ofstream(fs::u8path(path), std::ios::binary).close();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; CREATE TABLE theirs (x);", nullptr, nullptr, nullptr), SQLITE_OK);
    const mkcatalog::Installed done = mkcatalog::installSample(path);
    EXPECT_EQ(done.status, 1) << done.message;
    EXPECT_NE(done.message.find("is in use by another program"), std::string::npos) << done.message;
    EXPECT_EQ(sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
    sqlite3_close(other);
    EXPECT_EQ(exec(path, "SELECT x FROM theirs;"), SQLITE_OK) << "the other program's table was committed";
    EXPECT_EQ(categories(path), -1) << "nothing was written";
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
