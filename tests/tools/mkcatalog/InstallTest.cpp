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
         [](const std::string& p) { std::ofstream(fs::u8path(p), std::ios::binary) << std::string(4096, 'x'); },
         true},
        {"a database without the catalog's tables",
         [](const std::string& p) { ASSERT_EQ(exec(p, "CREATE TABLE notes (text TEXT);"), SQLITE_OK); }, true},
        {"a catalog",
         [](const std::string& p) {
             ASSERT_EQ(exec(p, "CREATE TABLE Quillory_categories (keyword TEXT, sequence TEXT, belongto TEXT);"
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
