// Databases whose writer stopped in the middle of a transaction, for tests of
// what a program that opens them does with what the writer left.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace qltest {

// The database at `path` as `setup` leaves it, stopped in the middle of a
// transaction that runs `change`: its file holds part of the new pages and
// the journal beside it ("-journal") the pages as they were, a hot journal
// that the next writer rolls back. Made by copying both files while a writer
// holds them (in the folder "writer" beside `path`); the copy has no writer.
inline void writeHalfWritten(const std::string& path, const std::string& setup, const std::string& change) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::u8path(path).parent_path() / "writer";
    fs::create_directories(folder);
    const auto u8 = (folder / "live").u8string();
    const std::string live(u8.begin(), u8.end());
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(live.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, setup.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(writer);
    // A small cache spills the transaction's pages into the file before it commits.
    ASSERT_EQ(sqlite3_exec(writer, ("PRAGMA cache_size=2; BEGIN; " + change).c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(writer);
    ASSERT_TRUE(fs::exists(fs::u8path(live + "-journal")));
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

// Ends the journal of the database at `path` with the record a writer leaves
// when its transaction spans several databases: the name of the file that
// lists their journals (SQLite's super-journal). Rolling such a journal back
// looks that file up, reads it as a list of journal names and deletes it
// when none of them names it back, whatever file it is.
inline void nameSuperJournal(const std::string& path, const std::string& name) {
    unsigned char header[18] = {};
    std::ifstream(std::filesystem::u8path(path), std::ios::binary).read(reinterpret_cast<char*>(header), sizeof header);
    const uint32_t stored = header[16] << 8 | header[17];
    const uint32_t pageSize = stored == 1 ? 65536 : stored;  // 1 stands for 65536
    ASSERT_GE(pageSize, 512u) << path;
    std::string record;
    auto put32 = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) record += static_cast<char>((v >> shift) & 0xff);
    };
    constexpr uint32_t kPendingByte = 0x40000000;  // the page of this offset is never stored
    put32(kPendingByte / pageSize + 1);
    record += name;
    put32(static_cast<uint32_t>(name.size()));
    uint32_t sum = 0;
    for (char c : name) sum += static_cast<uint32_t>(static_cast<int>(c));  // as SQLite sums its chars
    put32(sum);
    const unsigned char magic[] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    record.append(reinterpret_cast<const char*>(magic), sizeof magic);
    std::ofstream(std::filesystem::u8path(path + "-journal"), std::ios::binary | std::ios::app) << record;
}

}  // namespace qltest
