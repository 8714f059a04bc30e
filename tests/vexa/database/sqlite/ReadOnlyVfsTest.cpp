// A database opened only to read is read, and no file beside it is opened,
// made or written through, unless the file there is a plain file: a link to
// another file (one that leads nowhere included), a second name of another
// file, a folder or a named pipe at the database's own name or at a name
// SQLite gives a file beside it is refused, at once.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include "Fixture.h"
#include "support/AroundOpen.h"
#include "support/FileLinks.h"
#include "support/WalIndex.h"
#include "vexa/database/sqlite/ReadOnlyVfs.h"

using namespace sqltest;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

std::string bytesAt(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string u8(const fs::path& p) {
    const auto s = p.u8string();
    return std::string(s.begin(), s.end());
}

// A folder of its own per case: the database "db", a user's file beside it.
struct Folder {
    explicit Folder(const std::string& tag) {
        static std::atomic<int> counter{0};
        path = fs::temp_directory_path() /
               ("ql-rovfs-" + tag + "-" + std::to_string(Clock::now().time_since_epoch().count()) + "-" +
                std::to_string(counter++));
        fs::create_directories(path);
    }
    ~Folder() { qltest::removeTree(path); }
    fs::path db() const { return path / "db"; }
    fs::path victim() const { return path / "thesis.txt"; }
    fs::path path;
};

// A database in the journal mode given, closed: no file is left beside it.
void writeDatabase(const fs::path& file, const char* journalMode) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(u8(file).c_str(), &db), SQLITE_OK);
    const std::string sql =
        std::string("PRAGMA journal_mode=") + journalMode + "; CREATE TABLE t(a); INSERT INTO t VALUES (1), (2), (3);";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// What reading the table of the database at `file` came to: its row count,
// or -1 and SQLite's (extended) code, and how long it took. A database
// another connection holds locked is waited for `busyMs` milliseconds.
struct Reading {
    int rows = -1;
    int code = 0;
    double seconds = 0;
};
Reading readTable(const fs::path& file, int32_t busyMs = 0) {
    Reading r;
    const auto start = Clock::now();
    auto db = Connection::create();
    try {
        db->openReadOnly(u8(file));
        db->setExtendedResultCodes(true);
        db->setBusyTimeout(busyMs);
        auto cursor = db->createCursor();
        if (cursor->execute("SELECT count(*) FROM t;") && cursor->hasRow()) r.rows = cursor->getInt(0);
        cursor->close();
    } catch (const SQLiteVMException& e) {
        r.code = e.getCode();
    }
    try {
        db->close();
    } catch (...) {
    }
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return r;
}

#ifndef _WIN32
// Opens the named pipe for writing once a reader waits at it (after a delay),
// so a test whose read blocks in the pipe's open ends, late, instead of hanging.
struct PipeReleaser {
    explicit PipeReleaser(fs::path pipe)
        : thread([this, pipe = std::move(pipe)] {
              const auto late = Clock::now() + std::chrono::seconds(3);
              while (!done && Clock::now() < late) std::this_thread::sleep_for(std::chrono::milliseconds(20));
              while (!done) {
                  const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0) {
                      ::close(fd);
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
              }
          }) {}
    ~PipeReleaser() {
        done = true;
        thread.join();
    }
    std::atomic<bool> done{false};
    std::thread thread;
};
#endif

}  // namespace

TEST(ReadOnlyFileLayer, RefusesEveryFileThatIsNotAPlainFile) {
    struct Case {
        const char* name;
        const char* journalMode;
        const char* at;  // the suffix of the name the thing is put at ("" the database itself)
        enum { Link, LinkToNothing, HardLink, Pipe, Folder } what;
    };
    const std::vector<Case> cases = {
        {"-shm a link to the user's file", "WAL", "-shm", Case::Link},
        {"-shm a link that leads nowhere", "WAL", "-shm", Case::LinkToNothing},
        {"-shm a second name of the user's file", "WAL", "-shm", Case::HardLink},
        {"-shm a named pipe", "WAL", "-shm", Case::Pipe},
        {"-shm a folder", "WAL", "-shm", Case::Folder},
        {"-wal a link to the user's file", "WAL", "-wal", Case::Link},
        {"-wal a link that leads nowhere", "WAL", "-wal", Case::LinkToNothing},
        {"-wal a second name of the user's file", "WAL", "-wal", Case::HardLink},
        {"-wal a named pipe", "WAL", "-wal", Case::Pipe},
        {"-journal a link to the user's file", "DELETE", "-journal", Case::Link},
        {"-journal a named pipe", "DELETE", "-journal", Case::Pipe},
        {"-journal a second name of the user's file", "DELETE", "-journal", Case::HardLink},
        {"the database a named pipe", "DELETE", "", Case::Pipe},
    };
    const std::string thesis(1320, 't');
    for (const auto& c : cases) {
        Folder folder("refuse");
        const fs::path db = folder.db();
        writeDatabase(db, c.journalMode);
        const fs::path at = db.string() + c.at;
        if (c.what != Case::LinkToNothing) std::ofstream(folder.victim(), std::ios::binary) << thesis;
        if (*c.at == 0) fs::remove(db);
        bool made = false;
        switch (c.what) {
        case Case::Link:
        case Case::LinkToNothing: made = qltest::makeLink(folder.victim(), at); break;
        case Case::HardLink: made = qltest::makeHardLink(folder.victim(), at); break;
        case Case::Pipe: made = qltest::makePipe(at); break;
        case Case::Folder: made = fs::create_directory(at); break;
        }
        ASSERT_TRUE(made) << c.name;
        Reading r;
        {
#ifndef _WIN32
            std::unique_ptr<PipeReleaser> releaser;
            if (c.what == Case::Pipe) releaser = std::make_unique<PipeReleaser>(at);
#endif
            r = readTable(db);
        }
        EXPECT_EQ(r.rows, -1) << c.name << ": read";
        EXPECT_EQ(r.code & 0xff, SQLITE_CANTOPEN) << c.name;
        EXPECT_LT(r.seconds, 2.0) << c.name << ": held";
        if (c.what == Case::LinkToNothing) {
            EXPECT_FALSE(fs::exists(folder.victim())) << c.name << ": made where the link leads";
        } else if (c.what != Case::Pipe && c.what != Case::Folder) {
            EXPECT_EQ(bytesAt(folder.victim()), thesis) << c.name << ": the user's file changed";
        }
    }
}

// A writer commits again and again in DELETE mode while readers open the
// database (each open looks at the files beside it) and read it. A look that
// overlapped the writer's delete of its journal must not keep the journal's
// name after the writer let its lock go: a reader would then find a journal
// that nobody holds a lock for, take it for one left by a writer that
// stopped, and be refused (SQLITE_READONLY_ROLLBACK), and the writer itself
// would meet its old journal at its next commit and fail.
TEST(ReadOnlyFileLayer, AWritersJournalIsNeverTakenForOneLeftBehind) {
    Folder folder("writer");
    const fs::path db = folder.db();
    writeDatabase(db, "DELETE");
    constexpr int kCommits = 150;
    std::atomic<bool> written{false};
    std::atomic<int> reads{0};
    std::mutex failuresLock;
    std::vector<std::string> failures;
    auto failed = [&](const std::string& what) {
        std::lock_guard<std::mutex> held(failuresLock);
        if (failures.size() < 10) failures.push_back(what);
    };
    std::thread writer([&] {
        sqlite3* w = nullptr;
        if (sqlite3_open(u8(db).c_str(), &w) != SQLITE_OK) failed("the writer cannot open the database");
        sqlite3_extended_result_codes(w, 1);
        sqlite3_busy_timeout(w, 10'000);
        for (int i = 0; i < kCommits; ++i)
            if (sqlite3_exec(w, "INSERT INTO t VALUES (randomblob(100));", nullptr, nullptr, nullptr) != SQLITE_OK)
                failed("the writer's commit " + std::to_string(i) + ": " + sqlite3_errmsg(w));
        sqlite3_close(w);
        written = true;
    });
    std::vector<std::thread> readers;
    for (int reader = 0; reader < 2; ++reader)
        readers.emplace_back([&] {
            while (!written) {
                if (const Reading r = readTable(db, 10'000); r.rows < 0)
                    failed("a read: code " + std::to_string(r.code));
                else
                    ++reads;
            }
        });
    writer.join();
    for (auto& r : readers) r.join();
    EXPECT_GT(reads.load(), 0);
    std::string told;
    for (const auto& f : failures) told += f + "\n";
    EXPECT_TRUE(failures.empty()) << told;
    EXPECT_FALSE(fs::exists(db.string() + "-journal"));
}

// A link renamed over a file beside a WAL database after the layer looked
// at the name, before SQLite opens it: SQLite would follow it, cut the file
// it leads to and write its wal-index there. The file SQLite opened is what
// is checked, before a byte of it is written: the user's file is never
// touched, and the read is refused.
TEST(ReadOnlyFileLayer, ALinkRenamedOverAFileBesideItIsNeverWrittenThrough) {
    const std::string thesis(1320, 't');
    for (const char* beside : {"-shm", "-wal"})
        for (const bool hard : {false, true}) {
            const std::string what = std::string(beside) + (hard ? " renamed to a second name" : " renamed to a link");
            Folder folder("swap");
            const fs::path db = folder.db();
            writeDatabase(db, "WAL");
            std::ofstream(folder.victim(), std::ios::binary) << thesis;
            Reading r;
            {
                const fs::path at = db.string() + beside;
                qltest::AroundOpen swap(at, [&] { return qltest::renameLinkOver(at, folder.victim(), hard); });
                ASSERT_TRUE(swap.installed());
                swap.arm();
                r = readTable(db);
                ASSERT_TRUE(swap.acted()) << what;
            }
            EXPECT_EQ(r.rows, -1) << what << ": read through the link";
            EXPECT_EQ(r.code & 0xff, SQLITE_CANTOPEN) << what;
            const std::string now = bytesAt(folder.victim());
            EXPECT_TRUE(now == thesis) << what << ": the user's file changed, to " << now.size() << " bytes";
        }
}

namespace {

// Takes the name `at` away (the file it names keeps any other name), or
// renames `other` over it; under Wine on the host, which lets it happen
// while a Windows program has the file open.
bool takeNameAway(const fs::path& at, const fs::path& other) {
#ifdef _WIN32
    return other.empty() ? qltest::runHostProgram({"/usr/bin/rm", qltest::hostPath(at)})
                         : qltest::runHostProgram({"/usr/bin/mv", "-f", qltest::hostPath(other), qltest::hostPath(at)});
#else
    return other.empty() ? ::unlink(at.c_str()) == 0 : ::rename(other.c_str(), at.c_str()) == 0;
#endif
}

}  // namespace

// A second name of the user's file renamed over a file beside a WAL
// database, and that name taken away again as soon as SQLite opened it
// (removed, or another file renamed over it): the file opened then has its
// own name only, and only the name tells it is not the file beside the
// database. SQLite would cut it and write its wal-index there. The user's
// file is never touched.
TEST(ReadOnlyFileLayer, ANameTakenAwayRightAfterTheOpenIsNeverWrittenThrough) {
    ASSERT_TRUE(qltest::AroundOpen::installed());
    const std::string thesis(1320, 't');
    for (const char* beside : {"-shm", "-wal"})
        for (const bool replaced : {false, true}) {
            const std::string what =
                std::string(beside) + (replaced ? " replaced by another file" : " removed") + " after the open";
            Folder folder("late");
            const fs::path db = folder.db();
            writeDatabase(db, "WAL");
            std::ofstream(folder.victim(), std::ios::binary) << thesis;
            const fs::path other = folder.path / "other";
            if (replaced) std::ofstream(other, std::ios::binary) << "other";
            const fs::path at = db.string() + beside;
            Reading r;
            {
                qltest::AroundOpen swap(
                    at, [&] { return qltest::renameLinkOver(at, folder.victim(), true); },
                    [&] { return takeNameAway(at, replaced ? other : fs::path()); });
                swap.arm();
                r = readTable(db);
                ASSERT_TRUE(swap.acted()) << what;
            }
            const std::string now = bytesAt(folder.victim());
            EXPECT_TRUE(now == thesis) << what << ": the user's file changed, to " << now.size() << " bytes";
            // Nothing has the name then: refused. A plain file renamed there
            // is what the name now holds, which SQLite may read through when
            // it tries the name again (read-only).
            if (!replaced) {
                EXPECT_EQ(r.rows, -1) << what << ": read through the user's file";
                EXPECT_EQ(r.code & 0xff, SQLITE_CANTOPEN) << what;
            }
        }
}

// A writer rolls its transaction back and lets its lock go between SQLite's
// look at its journal (there, and no writer's lock) and SQLite's open of it
// (gone): SQLite takes a journal it cannot open for one left hot, which a
// connection that only reads must refuse. A journal gone by then was a
// writer's at work: the reader is told the database is busy, waits, and
// reads it.
TEST(ReadOnlyFileLayer, AJournalGoneBeforeItIsOpenedWasAWriterAtWork) {
    Folder folder("gone");
    const fs::path db = folder.db();
    writeDatabase(db, "DELETE");
    const fs::path journal = db.string() + "-journal";
    // What a writer's journal holds once it has begun: a header that is not zeros.
    std::ofstream(journal, std::ios::binary) << std::string(512, '\xd9');
    Reading r;
    {
        qltest::AroundOpen rollback(journal, [&] { return fs::remove(journal); });
        ASSERT_TRUE(rollback.installed());
        rollback.arm();
        r = readTable(db, 2'000);
        ASSERT_TRUE(rollback.acted());
    }
    EXPECT_EQ(r.code, 0) << "refused as if its writer had stopped";
    EXPECT_EQ(r.rows, 3);
}

// A wal-index (held live by another connection, its checksum right) whose
// header claims two million frames of a WAL file of a few kilobytes: every
// read would map a region of it for each 4096 of them (two billion took
// half a minute and every handle). The first region no WAL file of that size
// can need is refused at once, and the layer says why.
TEST(ReadOnlyFileLayer, AWalIndexClaimingFramesTheWalCannotHoldIsRefused) {
    Folder folder("claim");
    const fs::path db = folder.db();
    writeDatabase(db, "WAL");
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(u8(db).c_str(), &writer), SQLITE_OK);
    sqlite3_db_config(writer, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    ASSERT_EQ(sqlite3_exec(writer, "PRAGMA wal_autocheckpoint=0; INSERT INTO t VALUES (4);", nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(readTable(db).rows, 4);
    const fs::path shm = db.string() + "-shm";
    const auto walBytes = static_cast<int64_t>(fs::file_size(db.string() + "-wal"));
    ASSERT_LT(walBytes, 64 * 1024);
    constexpr uint32_t kClaimed = 2'000'000;
    qltest::claimWalFrames(shm, kClaimed);
    const Reading r = readTable(db);
    EXPECT_EQ(r.rows, -1) << "read through a wal-index of " << kClaimed << " frames";
    EXPECT_EQ(r.code, SQLITE_IOERR_SHMMAP);
    const std::string why = readonlyvfs::refusedWalIndex(u8(db));
    EXPECT_NE(why.find(u8(db) + "-shm counts more frames than the " + std::to_string(walBytes) + " bytes of "),
              std::string::npos)
        << why;
    sqlite3_close(writer);
}

// What a WAL file of a size can need of a wal-index: region 0 holds the
// header and 4,062 frames, each later region 4,096; a frame takes at least
// 536 bytes of the WAL file after its header of 32.
TEST(ReadOnlyFileLayer, TheWalIndexRegionsAWalFileCanNeed) {
    const int64_t frame = 512 + 24;
    struct Case {
        int64_t walBytes;
        int64_t lastRegion;
    };
    for (const Case c : {Case{0, 0}, Case{32, 0}, Case{32 + frame * 4062, 0}, Case{32 + frame * 4063, 1},
                         Case{32 + frame * (4062 + 4096), 1}, Case{32 + frame * (4062 + 4096 + 1), 2},
                         Case{INT64_MAX, ((INT64_MAX - 32) / frame + 33) / 4096}})
        EXPECT_EQ(readonlyvfs::lastWalIndexRegion(c.walBytes, 32768), c.lastRegion) << c.walBytes;
}

// Plain files beside the database are used as ever: a WAL database whose
// writer is still at work is read with the rows it has committed, and one
// without its WAL file gets a new one, which SQLite reads it through.
TEST(ReadOnlyFileLayer, PlainFilesBesideTheDatabaseAreUsed) {
    Folder folder("plain");
    const fs::path db = folder.db();
    writeDatabase(db, "WAL");
    EXPECT_EQ(readTable(db).rows, 3);
    EXPECT_TRUE(fs::exists(db.string() + "-wal"));
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(u8(db).c_str(), &writer), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(writer, "PRAGMA wal_autocheckpoint=0; INSERT INTO t VALUES (4);", nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(readTable(db).rows, 4);
    sqlite3_close(writer);
}
