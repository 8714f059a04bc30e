/*
 * Checks the connection's update, commit and rollback hooks, its progress, trace, collation-needed
 * and busy handlers, and the authorizer. All but the last test use the fixture's in-memory
 * connection; the busy test opens two connections on one temporary file. Setting a delegate to
 * null removes it, and setting a new one takes over at the next statement. A throwing callback
 * becomes an answer to SQLite: deny, rollback, interrupt or "equal". Where SQLite expects no
 * answer, the exception becomes one line on the diagnostic printer.
 */
#include "Fixture.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <tuple>

#include "kit/kithelper/utils.h"

using namespace sqltest;

TEST_F(Db, UpdateHookSeesInsertUpdateAndDelete) {
    exec("create table t(a)");
    std::vector<std::tuple<SQLiteUpdateAction, std::string, std::string, int64_t>> seen;
    // The hook receives the connection, the action, the database and table names, and the rowid of
    // the changed row.
    db->setUpdateHook([&](Connection& c, SQLiteUpdateAction action, std::string_view database, std::string_view table,
                          int64_t rowId) {
        EXPECT_EQ(&c, db.get());
        seen.emplace_back(action, std::string(database), std::string(table), rowId);
    });
    exec("insert into t values(1)");
    exec("update t set a = 2");
    exec("delete from t where a = 2");  // a bare delete truncates without reporting rows
    ASSERT_EQ(seen.size(), 3u);
    // The first row inserted gets rowid 1 in the "main" database.
    EXPECT_EQ(seen[0], std::make_tuple(SQLiteUpdateAction::Insert, std::string("main"), std::string("t"), int64_t{1}));
    EXPECT_EQ(std::get<0>(seen[1]), SQLiteUpdateAction::Update);
    EXPECT_EQ(std::get<0>(seen[2]), SQLiteUpdateAction::Delete);
    // Delete carries the value 9, which is SQLite's SQLITE_DELETE action code.
    EXPECT_EQ(static_cast<int>(SQLiteUpdateAction::Delete), 9);

    // A null delegate removes the hook, so the later insert is not reported.
    db->setUpdateHook(nullptr);
    exec("insert into t values(3)");
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(Db, CommitHookAnsweringOneRollsBack) {
    exec("create table t(a)");
    int rollbacks = 0;
    db->setRollbackHook([&](Connection&) { ++rollbacks; });
    // A commit hook answering 1 turns the commit into a rollback: the rollback hook runs once, the
    // connection is back in autocommit and the inserted row is gone.
    db->setCommitHook([](Connection&) { return 1; });
    db->begin();
    exec("insert into t values(1)");
    EXPECT_VM_ERROR(db->commit(), SQLITE_CONSTRAINT);  // SQLite's code for a commit the hook refused
    EXPECT_EQ(rollbacks, 1);
    EXPECT_TRUE(db->isAutoCommit());

    db->setCommitHook(nullptr);
    auto cursor = db->createCursor();
    ASSERT_TRUE(cursor->execute("select count(*) from t"));
    EXPECT_EQ(cursor->getInt(0), 0);
}

TEST_F(Db, ReplacingADelegateTakesEffectAtOnce) {
    exec("create table t(a)");
    int first = 0, second = 0;
    db->setCommitHook([&](Connection&) { return ++first, 0; });
    exec("insert into t values(1)");
    // The replacement is used from the next statement, so each hook counts exactly one commit.
    auto hook = db->setCommitHook([&](Connection&) { return ++second, 0; });
    EXPECT_TRUE(static_cast<bool>(hook));
    exec("insert into t values(2)");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(Db, ProgressHandlerInterrupts) {
    // The handler is called every 100 virtual machine steps. The recursive query never ends by
    // itself, so only the handler's answer of 1 stops it, with SQLITE_INTERRUPT.
    db->setProgressSteps(100);
    db->setProgressHandler([](Connection&) { return 1; });
    auto st =
        db->prepareStatement("with recursive c(x) as (select 1 union all select x + 1 from c) select count(*) from c");
    EXPECT_EQ(st->step(), SQLITE_INTERRUPT);
}

// A handler, not only a function, runs inside a step and may drop the last
// reference to the statement stepping: it stays alive until the step ends.
TEST_F(Db, AHandlerThatDropsTheStatementSteppingLeavesItAliveToTheEnd) {
    // Each installer arms one handler with the drop, a progress handler called at every step or a
    // trace handler called when the statement starts.
    const std::function<void(std::function<void()>)> installs[] = {
        [&](std::function<void()> drop) {
            db->setProgressSteps(1);
            db->setProgressHandler([drop](Connection&) { return drop(), 0; });
        },
        [&](std::function<void()> drop) { db->setTraceHandler([drop](Connection&, std::string_view) { drop(); }); },
    };
    for (const auto& install : installs) {
        Ref<Statement> st;
        // armed limits the drop to the first call, because the handler may run many times in one
        // step.
        bool armed = true;
        install([&] {
            if (armed) armed = false, st = nullptr;
        });
        st = db->prepareStatement("select 1");
        Statement* raw = st.get();
        EXPECT_EQ(raw->step(), SQLITE_ROW);  // would read freed memory were it not held
        EXPECT_FALSE(armed);
        // Both handlers are cleared each round so the next round sees only its own.
        db->setProgressHandler(nullptr);
        db->setTraceHandler(nullptr);
    }
}

TEST_F(Db, TraceSeesEachStatementAsItStarts) {
    std::vector<std::string> traced;
    // The trace handler gets the text of each statement as it starts stepping.
    db->setTraceHandler([&](Connection&, std::string_view sql) { traced.emplace_back(sql); });
    auto cursor = db->createCursor();
    cursor->execute("select 1");
    cursor->execute("select 2");
    EXPECT_EQ(traced, (std::vector<std::string>{"select 1", "select 2"}));
}

TEST_F(Db, CollationNeededCanRegisterOnDemand) {
    std::string asked;
    // Asked for an unknown collation by name, the handler registers one that compares in reverse,
    // so 'a' < 'b' evaluates to 0.
    db->setCollationNeededHandler([&](Connection& c, std::string_view name, int32_t encoding) {
        asked = std::string(name);
        c.createCollationFromPointer([](std::string_view a, std::string_view b) { return b.compare(a); }, name,
                                     SQLiteEncoding::UTF8);
        EXPECT_GE(encoding, 1);
    });
    auto cursor = db->createCursor();
    ASSERT_TRUE(cursor->execute("select 'a' < 'b' collate backwards"));
    EXPECT_EQ(asked, "backwards");
    EXPECT_EQ(cursor->getInt(0), 0);
}

namespace {
// For reads it records the column, the database and whether the trigger name is empty; reading
// table secret is denied, and column hidden is ignored.
struct DenyTable : IAuthorizer {
    SQLiteAuthCode authorize(SQLiteAuthAction action, std::string_view table, std::string_view column,
                             std::string_view database, std::string_view trigger) override {
        if (action == SQLiteAuthAction::Read) {
            lastColumn = std::string(column);
            lastDatabase = std::string(database);
            fourthEmpty = trigger.empty();
            if (table == "secret") return SQLiteAuthCode::Deny;
            if (column == "hidden") return SQLiteAuthCode::Ignore;
        }
        return SQLiteAuthCode::Ok;
    }
    std::string lastColumn, lastDatabase;
    bool fourthEmpty = false;
};
}  // namespace

TEST_F(Db, AuthorizerDenyFailsPrepareAndIgnoreReadsNull) {
    exec("create table secret(a)");
    exec("create table open(a, hidden)");
    exec("insert into open values(1, 2)");
    auto auth = kit::make<DenyTable>();
    db->setAuthorizer(auth);
    auto st = db->prepareStatement("select a from secret");
    // A denied read fails the prepare, and the connection reports SQLITE_AUTH.
    EXPECT_FALSE(st->isPrepared());
    EXPECT_EQ(db->getErrorCode(), SQLITE_AUTH);
    EXPECT_EQ(auth->lastColumn, "a");
    EXPECT_EQ(auth->lastDatabase, "main");
    EXPECT_TRUE(auth->fourthEmpty);

    auto cursor = db->createCursor();
    ASSERT_TRUE(cursor->execute("select a, hidden from open"));
    EXPECT_EQ(cursor->getInt(0), 1);
    // An ignored column reads as NULL instead of failing the statement.
    EXPECT_EQ(cursor->getColumnType(1), SQLITE_NULL);
    cursor->close();

    db->setAuthorizer(nullptr);
    // With the authorizer removed, the same text prepares.
    EXPECT_TRUE(db->prepareStatement("select a from secret")->isPrepared());
}

namespace {
struct ThrowingAuthorizer : IAuthorizer {
    SQLiteAuthCode authorize(SQLiteAuthAction, std::string_view, std::string_view, std::string_view,
                             std::string_view) override {
        throw std::runtime_error("authorizer broke");
    }
};
}  // namespace

TEST_F(Db, ThrowingCallbacksStopTheWorkInsteadOfUnwindingThroughSQLite) {
    exec("create table t(a)");
    exec("insert into t values(1)");

    // Authorizer: deny.
    db->setAuthorizer(kit::make<ThrowingAuthorizer>());
    // An authorizer that throws is treated as a denial.
    EXPECT_FALSE(db->prepareStatement("select a from t")->isPrepared());
    EXPECT_EQ(db->getErrorCode(), SQLITE_AUTH);
    db->setAuthorizer(nullptr);

    // Commit hook: roll back.
    db->setCommitHook([](Connection&) -> int32_t { throw std::runtime_error("commit hook broke"); });
    db->begin();
    exec("insert into t values(2)");
    // A commit hook that throws vetoes the commit, which rolls back and returns the connection to
    // autocommit.
    EXPECT_VM_ERROR(db->commit(), SQLITE_CONSTRAINT);
    EXPECT_TRUE(db->isAutoCommit());
    db->setCommitHook(nullptr);

    // Progress handler: interrupt.
    db->setProgressSteps(10);
    // A progress handler that throws interrupts the step. The statement is finalized before the
    // handler is removed.
    db->setProgressHandler([](Connection&) -> int32_t { throw std::runtime_error("progress broke"); });
    auto st =
        db->prepareStatement("with recursive c(x) as (select 1 union all select x + 1 from c) select count(*) from c");
    EXPECT_EQ(st->step(), SQLITE_INTERRUPT);
    st->finalize();
    db->setProgressHandler(nullptr);

    // Hooks without an answer: the statement goes on, and each failure is
    // one whole line on the diagnostic printer.
    kit::kithelper::StringPrinter diagnostics;
    // The diagnostic printer captures the lines written for exceptions from callbacks that give
    // SQLite no answer.
    kit::kithelper::utils::setDiagnosticPrinter(&diagnostics);
    db->setUpdateHook([](Connection&, SQLiteUpdateAction, std::string_view, std::string_view, int64_t) {
        throw std::runtime_error("update hook broke");
    });
    db->setTraceHandler([](Connection&, std::string_view) { throw std::runtime_error("trace broke"); });
    auto cursor = db->createCursor();
    // Despite the throwing update hook and trace handler, the insert completes and counts its one
    // row.
    EXPECT_FALSE(cursor->execute("insert into t values(3)"));
    EXPECT_EQ(cursor->getRowCount(), 1);
    cursor->close();
    db->setUpdateHook(nullptr);
    db->setTraceHandler(nullptr);

    // Collations cannot fail: a throwing one compares equal.
    db->createCollationFromDelegate(
        [](std::string_view, std::string_view) -> int32_t { throw std::runtime_error("collation broke"); }, "broken",
        SQLiteEncoding::UTF8);
    auto c2 = db->createCursor();
    // The throwing collation compares the two strings as equal, so the comparison yields 1.
    ASSERT_TRUE(c2->execute("select 'a' = 'b' collate broken"));
    EXPECT_EQ(c2->getInt(0), 1);
    // The printer is detached before its lines are checked, so nothing later adds to them.
    kit::kithelper::utils::setDiagnosticPrinter(nullptr);
    for (const char* line : {"vexa.database.sqlite: the update hook raised an exception: update hook broke",
                             "vexa.database.sqlite: the trace handler raised an exception: trace broke",
                             "vexa.database.sqlite: the collation raised an exception: collation broke"})
        EXPECT_NE(std::find(diagnostics.lines.begin(), diagnostics.lines.end(), line), diagnostics.lines.end()) << line;
}

TEST(SQLiteBusy, BusyHandlerAnsweringZeroGivesUpAtOnce) {
    TempFile file("busy");
    auto writer = Connection::create();
    writer->open(file.path());
    auto reader = Connection::create();
    reader->open(file.path());
    auto w = writer->createCursor();
    w->execute("create table t(a)");
    // Prepared first: preparing reads the schema, which needs the lock too.
    auto r = reader->prepareStatement("select count(*) from t");
    ASSERT_TRUE(r->isPrepared());
    // An exclusive transaction keeps every reader out.
    w->execute("begin exclusive");

    int calls = 0;
    // The handler's count starts at 0 and goes up by one per call. Answering 1 retries, and the
    // third call answers 0, so step gives SQLITE_BUSY after three calls.
    reader->setBusyHandler([&](Connection&, int32_t count) {
        EXPECT_EQ(count, calls);
        ++calls;
        return calls < 3 ? 1 : 0;  // try twice more, then give up
    });
    EXPECT_EQ(r->step(), SQLITE_BUSY);
    EXPECT_EQ(calls, 3);

    // A busy handler that throws gives up at once, like one answering 0.
    reader->setBusyHandler([&](Connection&, int32_t) -> int32_t { throw std::runtime_error("busy broke"); });
    r->reset();
    EXPECT_EQ(r->step(), SQLITE_BUSY);
    // The reader is finalized and the writer rolled back and its cursor closed, so both
    // connections end with nothing open.
    r->finalize();
    writer->rollback();
    w->close();
}
