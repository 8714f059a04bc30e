/*
 * Tests the SQLite Connection wrapper through the Db fixture and its helpers. It covers the open
 * and close states, and the guard that throws when no connection is open. It also covers
 * transactions and change counters, error reporting, and registering and removing user functions,
 * aggregates and collations under each text encoding. Further tests cover progress and interrupt
 * handlers, non-ASCII paths, and read-only opening, which must leave every file on disk byte for
 * byte as it was. Wrapper errors are checked by message text with EXPECT_WRAPPER_ERROR, and SQLite
 * failures by result code with EXPECT_VM_ERROR.
 */
#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "Fixture.h"
#include "support/HotJournal.h"

using namespace sqltest;

// A connection moves one way only: new, then open, then closed. A second open throws, and so does
// an open after close, so a closed connection must be replaced by a new one rather than reopened.
TEST(SQLiteConnection, OpenTwiceAndAfterClose) {
    auto db = Connection::create();
    EXPECT_EQ(db->getFileName(), "");
    db->open(":memory:");
    EXPECT_TRUE(db->isOpen());
    EXPECT_EQ(db->getFileName(), ":memory:");
    EXPECT_WRAPPER_ERROR(db->open(":memory:"), "Connection Has Already Opened");
    db->close();
    EXPECT_FALSE(db->isOpen());
    EXPECT_TRUE(db->isClosed());
    EXPECT_WRAPPER_ERROR(db->open(":memory:"), "Connection Has Already Closed");
}

// Closing a connection that was never opened changes nothing, so it can still be opened
// afterwards.
TEST(SQLiteConnection, ClosingANewConnectionLeavesItNew) {
    auto db = Connection::create();
    db->close();
    EXPECT_FALSE(db->isClosed());
    db->open(":memory:");
    EXPECT_TRUE(db->isOpen());
}

// Opening a file in a missing folder throws with SQLITE_CANTOPEN, yet the connection counts as
// open because the handle SQLite returns on failure is kept. Close must still be called to release
// that handle and reach the closed state.
TEST(SQLiteConnection, FailedOpenKeepsTheHandleForClose) {
    auto db = Connection::create();
    try {
        db->open("/no/such/folder/ever/here.db");
        ADD_FAILURE() << "opened a file in a missing folder";
    } catch (const SQLiteVMException& e) {
        EXPECT_EQ(e.msg, "SQLite VM Exception: Can't Open Connection");
        EXPECT_EQ(e.getCode(), SQLITE_CANTOPEN);
    }
    EXPECT_TRUE(db->isOpen());
    db->close();
    EXPECT_TRUE(db->isClosed());
}

TEST(SQLiteConnection, GuardedOperationsNeedAnOpenConnection) {
    // Runs the guard checks twice, once on a new connection and once on a closed one, because both
    // must count as not available.
    for (bool closedAfterOpen : {false, true}) {
        auto db = Connection::create();
        if (closedAfterOpen) {
            db->open(":memory:");
            db->close();
        }
        const char* text = "Connection Not Available";
        EXPECT_WRAPPER_ERROR(db->interrupt(), text);
        EXPECT_WRAPPER_ERROR(db->setBusyTimeout(10), text);
        EXPECT_WRAPPER_ERROR(db->isAutoCommit(), text);
        EXPECT_WRAPPER_ERROR(db->begin(), text);
        EXPECT_WRAPPER_ERROR(db->commit(), text);
        EXPECT_WRAPPER_ERROR(db->rollback(), text);
        EXPECT_WRAPPER_ERROR(db->getChanges(), text);
        EXPECT_WRAPPER_ERROR(db->getTotalChanges(), text);
        EXPECT_WRAPPER_ERROR(db->getLastInsertRowId(), text);
        EXPECT_WRAPPER_ERROR(db->createCursor(), text);
        EXPECT_WRAPPER_ERROR(db->createStatement(), text);
        EXPECT_WRAPPER_ERROR(db->prepareStatement("select 1"), text);
        EXPECT_WRAPPER_ERROR(db->createScript(), text);
        EXPECT_WRAPPER_ERROR(db->createScriptFor("select 1"), text);
        EXPECT_WRAPPER_ERROR(db->getErrorCode(), text);
        EXPECT_WRAPPER_ERROR(db->getErrorMessage(), text);
        EXPECT_WRAPPER_ERROR(db->getErrorMessage16(), text);
        EXPECT_WRAPPER_ERROR(db->setExtendedResultCodes(true), text);
        EXPECT_WRAPPER_ERROR(db->createFunctionFromPointer(nullptr, "f", 0, 1), text);
        EXPECT_WRAPPER_ERROR(db->removeCollationByName("c", 1), text);
        // A hook setter stores its argument before it checks.
        EXPECT_WRAPPER_ERROR(db->setCommitHook([](Connection&) { return 0; }), text);
        // The stored hook survives the throw, so getCommitHook returns a non-empty callable.
        EXPECT_TRUE(static_cast<bool>(db->getCommitHook()));
    }
}

// Close is refused with SQLITE_BUSY while a statement is still prepared, and the connection stays
// fully open, so the statement can keep stepping.
TEST(SQLiteConnection, CloseRefusedWhileAStatementIsPrepared) {
    auto db = Connection::create();
    db->open(":memory:");
    {
        auto st = db->prepareStatement("select 1");
        ASSERT_TRUE(st->isPrepared());
        EXPECT_VM_ERROR(db->close(), SQLITE_BUSY);
        EXPECT_TRUE(db->isOpen());
        EXPECT_FALSE(db->isClosed());
        EXPECT_EQ(st->step(), SQLITE_ROW);  // still usable
        // Finalizing inside the block is what lets the close below succeed.
        st->finalize();
    }
    db->close();
    EXPECT_TRUE(db->isClosed());
}

// A busy close carries a fixed message telling the caller to close the cursors and statements made
// by the connection.
TEST(SQLiteConnection, CloseMessage) {
    auto db = Connection::create();
    db->open(":memory:");
    auto st = db->prepareStatement("select 1");
    try {
        db->close();
        ADD_FAILURE();
    } catch (const SQLiteVMException& e) {
        EXPECT_EQ(e.msg,
                  "SQLite VM Exception: Connection Is Still Available, Close All Cursors And Statements Created "
                  "By It And Try Again");
    }
}

// Traces the counters. Inserting three rows in one statement gives getChanges 3 and last rowid 3.
// After the rollback, one more insert and a commit bring the total to 4, because the total also
// counts the rolled-back rows.
TEST_F(Db, TransactionsAndChangeCounts) {
    exec("create table t(a)");
    EXPECT_TRUE(db->isAutoCommit());
    db->begin();
    EXPECT_FALSE(db->isAutoCommit());
    EXPECT_VM_ERROR(db->begin(), SQLITE_ERROR);  // nested begin
    exec("insert into t values(1),(2),(3)");
    EXPECT_EQ(db->getChanges(), 3);
    EXPECT_EQ(db->getLastInsertRowId(), 3);
    db->rollback();
    EXPECT_TRUE(db->isAutoCommit());
    db->begin();
    exec("insert into t values(4)");
    db->commit();
    EXPECT_EQ(db->getTotalChanges(), 4);
    EXPECT_VM_ERROR(db->commit(), SQLITE_ERROR);  // no transaction
}

// Bad SQL does not throw. prepareStatement returns an unprepared statement, and the connection's
// error code and its UTF-8 and UTF-16 messages describe the syntax error.
TEST_F(Db, PrepareStatementWithBadSqlLeavesTheErrorOnTheConnection) {
    auto st = db->prepareStatement("selec nonsense");
    EXPECT_FALSE(st->isPrepared());
    EXPECT_EQ(db->getErrorCode(), SQLITE_ERROR);
    EXPECT_NE(db->getErrorMessage().find("syntax error"), std::string_view::npos) << db->getErrorMessage();
    EXPECT_NE(db->getErrorMessage16().find(u"syntax error"), std::u16string_view::npos);
}

TEST_F(Db, ExtendedResultCodes) {
    exec("create table u(a unique)");
    exec("insert into u values(1)");
    // With extended codes on, a duplicate in a unique column steps to SQLITE_CONSTRAINT_UNIQUE
    // instead of plain SQLITE_CONSTRAINT.
    db->setExtendedResultCodes(true);
    auto st = db->prepareStatement("insert into u values(1)");
    EXPECT_EQ(st->step(), SQLITE_CONSTRAINT_UNIQUE);
}

namespace {
// A one-argument scalar function that returns its argument times two. Its encoding field can be
// changed so one object can be registered under different encodings.
struct Doubler : UserFunctionBase {
    std::string_view getName() const override { return "dbl"; }
    int32_t getArgumentCount() const override { return 1; }
    int32_t getEncoding() const override { return encoding; }
    void execute() override { resultLong(readLong() * 2); }
    int32_t encoding = SQLiteEncoding::ANY;
};

// Prepares sql, steps once and returns column 0 as an integer. If the statement fails to prepare,
// it records a test failure and returns -1 instead of throwing.
int64_t scalar(Connection& db, const char* sql) {
    auto st = db.prepareStatement(sql);
    if (!st->isPrepared()) {
        ADD_FAILURE() << sql << ": " << db.getErrorMessage();
        return -1;
    }
    EXPECT_EQ(st->step(), SQLITE_ROW) << db.getErrorMessage();
    return st->getLong(0);
}
}  // namespace

// Registering under ANY enters the object three times, each entry holding a reference, so the
// count goes from 1 to 4. Removing by name under ANY drops all three entries, bringing the count
// back to 1.
TEST_F(Db, FunctionRegistrationFollowsTheEncodingRules) {
    auto f = kit::make<Doubler>();
    db->createFunction(f);
    EXPECT_EQ(f->refCount(), 4u);  // ours + entries under UTF-8, UTF-16LE, UTF-16BE
    EXPECT_EQ(scalar(*db, "select dbl(21)"), 42);
    db->removeFunctionByName("dbl", 1, SQLiteEncoding::ANY);
    EXPECT_EQ(f->refCount(), 1u);
    EXPECT_FALSE(db->prepareStatement("select dbl(21)")->isPrepared());
    // Removing a name a second time, or removing one that was never registered, throws instead of
    // passing silently.
    EXPECT_WRAPPER_ERROR(db->removeFunctionByName("dbl", 1, SQLiteEncoding::ANY), "User Function Not Exist");
    EXPECT_WRAPPER_ERROR(db->removeFunctionByName("never", 0, SQLiteEncoding::UTF8), "User Function Not Exist");

    // UTF-16 in native order is found again as little-endian. (A fresh
    // connection: SQLite keeps a deleted UTF-8 entry, which would shadow it.)
    auto fresh = Connection::create();
    fresh->open(":memory:");
    // Registered under UTF16, the object gets one entry (count 2), and removal under UTF16LE finds
    // and drops it.
    f->encoding = SQLiteEncoding::UTF16;
    fresh->createFunction(f);
    EXPECT_EQ(f->refCount(), 2u);
    EXPECT_EQ(scalar(*fresh, "select dbl(5)"), 10);
    fresh->removeFunctionByName("dbl", 1, SQLiteEncoding::UTF16LE);
    EXPECT_EQ(f->refCount(), 1u);
    // Removing the object itself takes its key from it, by the same rule.
    fresh->createFunction(f);
    fresh->removeFunction(f);
    EXPECT_EQ(f->refCount(), 1u);
    EXPECT_FALSE(fresh->prepareStatement("select dbl(5)")->isPrepared());
    EXPECT_WRAPPER_ERROR(fresh->removeFunction(f), "User Function Not Exist");

    // Null objects are refused before reaching SQLite, and each kind has its own message.
    EXPECT_WRAPPER_ERROR(db->createFunction(nullptr), "User Function NULL");
    EXPECT_WRAPPER_ERROR(db->createAggregate(nullptr), "User Aggregate NULL");
    EXPECT_WRAPPER_ERROR(db->createCollation(nullptr), "User Collation NULL");
}

// While st is between steps, registering g under the same name and encoding fails with
// SQLITE_BUSY. f keeps its extra reference and g gains none, and the running statement still calls
// f, so the second row doubles 2 to 4.
TEST_F(Db, RegisteringWhileAStatementRunsIsRefusedAndKeepsTheOldObject) {
    auto f = kit::make<Doubler>();
    f->encoding = SQLiteEncoding::UTF8;
    db->createFunction(f);
    auto st = db->prepareStatement("select dbl(1) union all select dbl(2)");
    ASSERT_EQ(st->step(), SQLITE_ROW);
    auto g = kit::make<Doubler>();
    g->encoding = SQLiteEncoding::UTF8;
    EXPECT_VM_ERROR(db->createFunction(g), SQLITE_BUSY);
    EXPECT_EQ(f->refCount(), 2u);
    EXPECT_EQ(g->refCount(), 1u);
    EXPECT_EQ(st->step(), SQLITE_ROW);
    EXPECT_EQ(st->getLong(0), 4);
}

TEST_F(Db, AggregatesAndCollationsRemoveByName) {
    // The step callback ignores its rows and the final callback always yields 7, so any call
    // returns 7.
    db->createAggregateFromPointer([](const std::vector<SQLiteData>&) {}, [] { return SQLiteData::ofInt(7); }, "seven",
                                   1, SQLiteEncoding::UTF8);
    EXPECT_EQ(scalar(*db, "select seven(1)"), 7);
    db->removeAggregateByName("seven", 1, SQLiteEncoding::UTF8);
    EXPECT_WRAPPER_ERROR(db->removeAggregateByName("seven", 1, SQLiteEncoding::UTF8), "User Aggregate Not Exist");

    // A collation that calls every pair of strings equal, registered for native-order UTF-16.
    db->createCollationFromPointer([](std::string_view, std::string_view) { return 0; }, "same", SQLiteEncoding::UTF16);
    EXPECT_TRUE(db->prepareStatement("select 'a' = 'b' collate same")->isPrepared());
    db->removeCollationByName("same", SQLiteEncoding::UTF16LE);  // native order is entered as little-endian
    EXPECT_WRAPPER_ERROR(db->removeCollationByName("same", SQLiteEncoding::UTF16LE), "User Collation Not Exist");
}

// Removing the object itself takes its name, argument count and encoding
// from it; a null object is refused.
TEST_F(Db, AggregatesAndCollationsRemoveByObject) {
    // The unary plus turns each capture-less lambda into a plain function pointer for the proxy
    // constructor.
    Ref<IUserAggregate> seven = kit::make<UserAggregateProxy>(
        +[](const std::vector<SQLiteData>&) {}, +[] { return SQLiteData::ofInt(7); }, "seven", 1, SQLiteEncoding::UTF8);
    db->createAggregate(seven);
    EXPECT_EQ(scalar(*db, "select seven(1)"), 7);
    db->removeAggregate(seven);
    EXPECT_FALSE(db->prepareStatement("select seven(1)")->isPrepared());
    EXPECT_WRAPPER_ERROR(db->removeAggregate(seven), "User Aggregate Not Exist");
    EXPECT_WRAPPER_ERROR(db->removeAggregate(nullptr), "User Aggregate NULL");

    Ref<IUserCollation> same = kit::make<UserCollationProxy>(
        +[](std::string_view, std::string_view) { return 0; }, "same", SQLiteEncoding::UTF8);
    db->createCollation(same);
    // Since the collation calls 'a' and 'b' equal, the comparison yields 1.
    EXPECT_EQ(scalar(*db, "select 'a' = 'b' collate same"), 1);
    db->removeCollation(same);
    EXPECT_FALSE(db->prepareStatement("select 'a' = 'b' collate same")->isPrepared());
    EXPECT_WRAPPER_ERROR(db->removeCollation(same), "User Collation Not Exist");
    EXPECT_WRAPPER_ERROR(db->removeCollation(nullptr), "User Collation NULL");
}

// An interrupt asked while a statement runs (here from its own progress
// handler) ends the statement.
TEST_F(Db, InterruptEndsTheRunningStatement) {
    // With a step count of 100, the handler runs while the 100000-row recursion is still counting
    // and interrupts its own connection, so the step returns SQLITE_INTERRUPT instead of a row.
    db->setProgressSteps(100);
    db->setProgressHandler([](Connection& c) {
        c.interrupt();
        return 0;
    });
    auto st = db->prepareStatement(
        "with recursive c(x) as (select 1 union all select x + 1 from c where x < 100000) select count(*) from c");
    EXPECT_EQ(st->step(), SQLITE_INTERRUPT);
}

// The step count takes effect only when a handler is installed. Changing it from one billion to 10
// does nothing until the same handler is set again, and after that the 2000-row query calls it
// more than 100 times.
TEST_F(Db, ProgressStepsTakeEffectAtTheNextHandler) {
    int calls = 0;
    db->setProgressSteps(1000000000);
    db->setProgressHandler([&](Connection&) {
        ++calls;
        return 0;
    });
    auto run = [&] {
        auto st = db->prepareStatement(
            "with recursive c(x) as (select 1 union all select x + 1 from c where x < 2000) select count(*) from c");
        ASSERT_EQ(st->step(), SQLITE_ROW);
    };
    run();
    EXPECT_EQ(calls, 0);
    db->setProgressSteps(10);
    run();
    EXPECT_EQ(calls, 0);  // stored only
    db->setProgressHandler(db->getProgressHandler());
    run();
    EXPECT_GT(calls, 100);
}

// Leaving the block destroys the other connection without any close call. A new connection then
// opens the same file and still finds the table created before.
TEST_F(Db, DestructorClosesAnOpenConnection) {
    TempFile file("dtor");
    {
        auto other = Connection::create();
        other->open(file.path());
        auto c = other->createCursor();
        c->execute("create table t(a)");
        c->close();
    }
    // Closed by its destructor: the file is free to be removed and reopened.
    auto again = Connection::create();
    again->open(file.path());
    auto c = again->createCursor();
    EXPECT_TRUE(c->execute("select count(*) from t"));
    c->close();
    again->close();
}

TEST(SQLiteConnectionPath, NonAsciiPathsAreUtf8) {
    // A clock stamp keeps each run's file name distinct. The name's non-ASCII characters test that
    // open takes its path as UTF-8 bytes.
    const auto stamp = std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        (u8"ql-caf\u00e9-\u65e5\u672c-" + std::u8string(stamp.begin(), stamp.end()) + u8".db");
    const std::u8string utf8 = file.u8string();
    {
        auto db = Connection::create();
        db->open(std::string(utf8.begin(), utf8.end()));
        auto cursor = db->createCursor();
        cursor->execute("create table t(a)");
        cursor->close();
        db->close();
    }
    // The file carries the name as the system spells it, not a mangled one.
    EXPECT_TRUE(std::filesystem::exists(file));
    std::error_code ec;
    // Removal reports through ec, so a failure to delete does not throw.
    std::filesystem::remove(file, ec);
}

// ---- Opened only to read

namespace {

// Reads the whole file as raw bytes, opening it by its UTF-8 path. A file that cannot be opened
// yields an empty string.
std::string bytesOf(const std::string& path) {
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file's contents with bytes, creating the file if it is absent.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(std::filesystem::u8path(path), std::ios::binary) << bytes;
}

}  // namespace

// A missing database is not made, and nothing is written.
TEST(SQLiteConnectionReadOnly, MakesNoDatabaseAndWritesNothing) {
    // A read-only open of a missing file fails with SQLITE_CANTOPEN and must not create the file.
    // close is still called, as after any failed open.
    TempFile missing("ro-missing");
    auto none = Connection::create();
    EXPECT_VM_ERROR(none->openReadOnly(missing.path()), SQLITE_CANTOPEN);
    none->close();
    EXPECT_FALSE(std::filesystem::exists(missing.path()));

    TempFile file("ro-write");
    {
        auto writer = Connection::create();
        writer->open(file.path());
        writer->createCursor()->execute("create table t(a)");
        writer->close();
    }
    // Snapshot of the database bytes, compared after the read-only session to show that nothing
    // was written.
    const std::string before = bytesOf(file.path());
    auto db = Connection::create();
    db->openReadOnly(file.path());
    auto cursor = db->createCursor();
    EXPECT_VM_ERROR(cursor->execute("insert into t values (1)"), SQLITE_READONLY);
    // A sort too large for SQLite's memory pages stays in memory all the same.
    EXPECT_TRUE(
        cursor->execute("with recursive n(i) as (select 1 union all select i + 1 from n where i < 200000)"
                        " select i from n order by -i"));
    cursor->close();
    db->close();
    EXPECT_TRUE(bytesOf(file.path()) == before);
}

// What SQLite would tidy away when it opens a database stays: the journal or
// WAL file beside an empty database, and a journal left hot by a writer that
// stopped, with the file that journal names (which a rollback reads and
// deletes); a statement then fails with SQLITE_READONLY_ROLLBACK.
TEST(SQLiteConnectionReadOnly, DeletesNoFileAndRollsNothingBack) {
    // Each case places a file beside the database. It is either a journal or WAL file beside an
    // empty database, or a hot journal whose super-journal entry names the note file.
    struct Case {
        const char* name;
        const char* beside;  // the suffix of the file beside the database
        bool hot;  // a database whose journal is hot, not an empty one
    };
    const std::vector<Case> cases = {
        {"an empty database's journal", "-journal", false},
        {"an empty database's WAL file", "-wal", false},
        {"a hot journal", "-journal", true},
    };
    for (const auto& c : cases) {
        TempFile file("ro-beside");
        const std::string note = file.path() + "-note";
        // A rollback of the hot journal would read and delete this note, so its unchanged bytes
        // show that no rollback ran.
        writeBytes(note, "call the bank\n");
        if (c.hot) {
            qltest::writeHalfWritten(file.path(), "create table t(a); insert into t values (1);",
                                     "with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000)"
                                     " insert into t select i from n;");
            qltest::nameSuperJournal(file.path(), note);
        } else {
            // An empty database file with a 4096-byte filler file placed beside it under the
            // case's suffix.
            writeBytes(file.path(), "");
            writeBytes(file.path() + c.beside, std::string(4096, '\x17'));
        }
        const std::string beside = bytesOf(file.path() + c.beside);
        const std::string database = bytesOf(file.path());
        {
            auto db = Connection::create();
            db->openReadOnly(file.path());
            auto cursor = db->createCursor();
            if (c.hot) {
                EXPECT_VM_ERROR(cursor->execute("select count(*) from t"), SQLITE_READONLY);
                // The statement's own error is plain SQLITE_READONLY. Only the handle's extended
                // code shows that it was the rollback that was refused.
                EXPECT_EQ(sqlite3_extended_errcode(db->getHandle()), SQLITE_READONLY_ROLLBACK) << c.name;
            } else {
                EXPECT_TRUE(cursor->execute("select count(*) from sqlite_master")) << c.name;
            }
            cursor->close();
            db->close();
        }
        EXPECT_TRUE(bytesOf(file.path() + c.beside) == beside) << c.name << ": gone or changed";
        EXPECT_TRUE(bytesOf(file.path()) == database) << c.name << ": the database changed";
        EXPECT_EQ(bytesOf(note), "call the bank\n") << c.name;
        std::error_code ec;
        std::filesystem::remove(file.path() + c.beside, ec);
        std::filesystem::remove(note, ec);
        // Clears the side files, the note and the writer folder beside the database, ignoring any
        // errors, before the next case.
        std::filesystem::remove_all(std::filesystem::u8path(file.path()).parent_path() / "writer", ec);
    }
}
