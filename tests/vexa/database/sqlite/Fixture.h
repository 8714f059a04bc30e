// Shared set-up of the wrapper's tests: an open in-memory connection, a
// helper that expects a wrapper exception with a given text, and unique
// paths for tests that need a real file.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "vexa/database/sqlite/Base.h"
#include "vexa/database/sqlite/_ureg.h"

namespace sqltest {

using namespace vexa::database::sqlite;

inline std::string wrapperMessage(const std::string& text) { return "SQLite Wrapper Exception: " + text; }

#define EXPECT_WRAPPER_ERROR(stmt, text)                       \
    do {                                                       \
        try {                                                  \
            stmt;                                              \
            ADD_FAILURE() << "no exception from " #stmt;       \
        } catch (const SQLiteWrapperException& e) {            \
            EXPECT_EQ(e.msg, ::sqltest::wrapperMessage(text)); \
        }                                                      \
    } while (0)

#define EXPECT_VM_ERROR(stmt, expectedCode)                \
    do {                                                   \
        try {                                              \
            stmt;                                          \
            ADD_FAILURE() << "no exception from " #stmt;   \
        } catch (const SQLiteVMException& e) {             \
            EXPECT_EQ(e.getCode(), expectedCode) << e.msg; \
        }                                                  \
    } while (0)

// A file path no other test (or test run) uses; removed at the end.
class TempFile {
public:
    explicit TempFile(const char* tag) {
        static std::atomic<int> counter{0};
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path_ = (std::filesystem::temp_directory_path() /
                 ("ql-sqlite-" + std::string(tag) + "-" + std::to_string(stamp) + "-" + std::to_string(counter++)))
                    .string();
        std::filesystem::remove(path_);
    }
    ~TempFile() {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
        std::filesystem::remove(path_ + "-journal", ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

class Db : public ::testing::Test {
protected:
    void SetUp() override {
        db = Connection::create();
        db->open(":memory:");
    }
    // Runs statements that must succeed.
    void exec(const char* sql) {
        ASSERT_EQ(sqlite3_exec(db->getHandle(), sql, nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db->getHandle());
    }

    Ref<Connection> db;
};

}  // namespace sqltest
