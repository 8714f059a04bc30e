// A private application-data folder per test program, holding the sample
// catalog, and a capture of the log's status line.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include "Catalog.h"
#include "support/TempFolders.h"
#include "ql/DB.h"
#include "ql/config/AppData.h"
#include "ql/config/Config.h"
#include "ql/extends/TreeViewerSoftsContentProvider.h"
#include "ql/utils.h"

namespace qltest {

// The names of a node's children, in the order the tree shows them.
inline std::vector<std::string> names(ql::extends::GuiNode& node) {
    std::vector<std::string> out;
    for (const auto& c : node.getChildren()) out.push_back(c->getName());
    return out;
}

// The child of that name; a missing one fails the test that asked.
inline kit::kithelper::Ref<ql::extends::GuiNode> child(ql::extends::GuiNode& node, const std::string& name) {
    auto c = node.findChild(name);
    EXPECT_TRUE(c) << name;
    return c;
}

inline std::string u8(const std::filesystem::path& p) {
    auto s = p.u8string();
    return std::string(s.begin(), s.end());
}

// Points the application-data folder at a fresh temporary folder, named for
// this process too: two test runs on one machine must not share a catalog.
inline std::filesystem::path freshAppData(const std::string& name) {
#ifdef _WIN32
    const int pid = _getpid();
#else
    const int pid = getpid();
#endif
    auto dir = std::filesystem::temp_directory_path() / ("ql-" + name + "-" + std::to_string(pid));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    qltest::removeAtExit(dir);
    ql::config::setAppDataOverride(u8(dir));
    return dir;
}

inline void writeSampleCatalog() {
    std::filesystem::create_directories(std::filesystem::u8path(ql::config::Config::getDataFolder()));
    std::string db = ql::config::Config::getDataFolder() + ql::config::Config::getProgramName();
    ASSERT_EQ(mkcatalog::writeCatalog(db), "");
}

inline std::string catalogPath() { return ql::config::Config::getDataFolder() + ql::config::Config::getProgramName(); }

// Writes the catalog file from SQL statements (tables and rows of a test's own).
inline void writeCatalogSql(const std::string& sql) {
    std::filesystem::create_directories(std::filesystem::u8path(ql::config::Config::getDataFolder()));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(catalogPath().c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    std::string text = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << text;
}

// The category's published programs, most downloaded first, as SQLite orders them.
inline std::vector<std::string> programsByTotal(const std::string& category) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(catalogPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    EXPECT_EQ(
        sqlite3_prepare_v2(db,
                           "SELECT name FROM Quillory_softs WHERE attribute='publish' AND belongto=?1||' | '||name"
                           " ORDER BY length(total) DESC, total DESC, rowid;",
                           -1, &s, nullptr),
        SQLITE_OK);
    sqlite3_bind_text(s, 1, category.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::string> names;
    while (sqlite3_step(s) == SQLITE_ROW) names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return names;
}

// Collects what the log shows in the status line.
struct StatusCapture {
    StatusCapture() {
        ql::utils::setStatusLine([this](const std::string& t) { lines.push_back(t); });
    }
    ~StatusCapture() { ql::utils::setStatusLine(nullptr); }
    std::vector<std::string> lines;
};

}  // namespace qltest
