// Code the wrapper hands to SQLite (functions, aggregates, hooks, handlers,
// the authorizer, a script's statement callback) may drop the last reference
// to the wrapper object whose call is running it. The object finishes the call
// on itself and goes afterwards; the sanitizers see any read of it once freed.
#include "Fixture.h"

#include <functional>

using namespace sqltest;

namespace {

// A query's single value, or the step's code when it has none.
int64_t valueOf(Connection& db, const char* sql) {
    auto st = db.prepareStatement(sql);
    EXPECT_TRUE(st->isPrepared()) << db.getErrorMessage();
    const int rc = st->step();
    EXPECT_EQ(rc, SQLITE_ROW) << db.getErrorMessage();
    return rc == SQLITE_ROW ? st->getLong(0) : rc;
}

}  // namespace

// SQLite registers a function for every encoding one encoding at a time; when
// a later one is refused (busy: a statement runs and that encoding has a
// function of this name already), the earlier ones keep the new object. The
// caller's object must outlive them, although the registration failed.
TEST_F(Db, AFunctionRefusedHalfWayStaysAliveWhereSQLiteTookIt) {
    struct Case {
        const char* name;
        std::function<void(const char* fn, int32_t encoding, int64_t answer)> registerAs;
    };
    const Case cases[] = {
        {"func",
         [&](const char* fn, int32_t encoding, int64_t answer) {
             db->createFunction(kit::make<UserFunctionProxy>(
                 [answer](const std::vector<SQLiteData>& a) { return SQLiteData::ofLong(a[0].longValue() + answer); },
                 fn, 1, encoding));
         }},
        {"aggr",
         [&](const char* fn, int32_t encoding, int64_t answer) {
             auto sum = std::make_shared<int64_t>(0);
             db->createAggregate(kit::make<UserAggregateProxy>(
                 [sum](const std::vector<SQLiteData>& a) { *sum = a[0].longValue(); },
                 [sum, answer] { return SQLiteData::ofLong(*sum + answer); }, fn, 1, encoding));
         }},
    };
    exec("create table t(x); insert into t values (1), (2);");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.registerAs(c.name, SQLiteEncoding::UTF16LE, 100);
        {
            auto running = db->prepareStatement("select x from t");
            ASSERT_EQ(running->step(), SQLITE_ROW);
            // UTF-8 is taken, UTF-16LE refused: the caller's object is gone
            // once this call returns, as far as the caller knows.
            EXPECT_VM_ERROR(c.registerAs(c.name, SQLiteEncoding::ANY, 1), SQLITE_BUSY);
        }
        // The database is UTF-8: SQLite picks the object it took under UTF-8.
        EXPECT_EQ(valueOf(*db, (std::string("select ") + c.name + "(41)").c_str()), 42);
    }
}

// A transaction statement runs the commit and rollback hooks; a hook that
// drops the last reference to the connection leaves it alive until the
// statement has ended, and the connection then closes.
TEST(ConnectionHooks, AHookThatDropsTheConnectionLeavesItAliveToTheEndOfTheStatement) {
    struct Case {
        const char* name;
        bool veto;  // the commit hook answers 1: the commit becomes a rollback
        std::function<void(Connection&)> run;
    };
    const Case cases[] = {
        {"commit", false, [](Connection& c) { c.commit(); }},
        {"vetoed commit", true, [](Connection& c) { EXPECT_VM_ERROR(c.commit(), SQLITE_CONSTRAINT_COMMITHOOK); }},
        {"rollback", false, [](Connection& c) { c.rollback(); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Ref<Connection> db = Connection::create();
        db->open(":memory:");
        db->setExtendedResultCodes(true);
        ASSERT_EQ(sqlite3_exec(db->getHandle(), "create table t(x); begin; insert into t values (1);", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
        int hooks = 0;
        db->setCommitHook([&](Connection&) {
            ++hooks;
            db = nullptr;
            return k.veto ? 1 : 0;
        });
        db->setRollbackHook([&](Connection&) {
            ++hooks;
            db = nullptr;
        });
        Connection* raw = db.get();
        k.run(*raw);
        EXPECT_EQ(db, nullptr);
        EXPECT_EQ(hooks, k.veto ? 2 : 1);
    }
}

namespace {

// Runs `drop` once, at the first authorization SQLite asks for.
struct DroppingAuthorizer : IAuthorizer {
    std::function<void()> drop;
    SQLiteAuthCode authorize(SQLiteAuthAction, std::string_view, std::string_view, std::string_view,
                             std::string_view) override {
        if (auto d = std::exchange(drop, nullptr)) d();
        return SQLiteAuthCode::Ok;
    }
};

}  // namespace

// Every call of a statement, cursor or script that SQLite may answer with the
// program's code: a commit hook while a reset or finalize ends a write (the
// row of a RETURNING keeps it open), the authorizer while a text is prepared,
// and a script's own statement callback. Each drops the last reference to the
// object whose call runs it.
TEST_F(Db, CodeACallRunsMayDropTheObjectMakingTheCall) {
    // Statements from SQLite's own pool of small blocks would be freed
    // unseen by the sanitizers: every block comes from the heap here.
    ASSERT_EQ(sqlite3_db_config(db->getHandle(), SQLITE_DBCONFIG_LOOKASIDE, nullptr, 0, 0), SQLITE_OK);
    exec("create table t(x)");
    Ref<Statement> st;
    Ref<Cursor> cursor;
    Ref<Script> script;
    auto authorizer = kit::make<DroppingAuthorizer>();
    // Arms the commit hook or the authorizer to drop what `drop` names.
    auto onCommit = [&](std::function<void()> drop) { db->setCommitHook([drop](Connection&) { return drop(), 0; }); };
    auto onAuthorize = [&](std::function<void()> drop) {
        authorizer->drop = std::move(drop);
        db->setAuthorizer(authorizer);
    };
    std::function<void()> dropInFunction;
    db->createFunctionFromDelegate(
        [&](const std::vector<SQLiteData>&) {
            if (auto d = std::exchange(dropInFunction, nullptr)) d();
            return SQLiteData::ofInt(1);
        },
        "drop_owner", 0, SQLiteEncoding::UTF8);
    const auto returning = "insert into t values (1) returning x";
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"Statement::step",
         [&] {
             st = db->prepareStatement("select drop_owner()");
             dropInFunction = [&] { st = nullptr; };
             Statement* raw = st.get();
             EXPECT_EQ(raw->step(), SQLITE_ROW);
             EXPECT_EQ(st, nullptr);
         }},
        {"Cursor::next",
         [&] {
             exec("insert into t values (5), (6)");
             cursor = db->createCursor();
             ASSERT_TRUE(cursor->execute("select x, case when x = 6 then drop_owner() end from t"));
             dropInFunction = [&] { cursor = nullptr; };
             Cursor* raw = cursor.get();
             EXPECT_TRUE(raw->next());
             EXPECT_EQ(cursor, nullptr);
             exec("delete from t");
         }},
        {"Statement::reset",
         [&] {
             st = db->prepareStatement(returning);
             ASSERT_EQ(st->step(), SQLITE_ROW);
             onCommit([&] { st = nullptr; });
             Statement* raw = st.get();
             EXPECT_EQ(raw->reset(), SQLITE_OK);
             EXPECT_EQ(st, nullptr);
         }},
        {"Statement::finalize",
         [&] {
             st = db->prepareStatement(returning);
             ASSERT_EQ(st->step(), SQLITE_ROW);
             onCommit([&] { st = nullptr; });
             Statement* raw = st.get();
             EXPECT_EQ(raw->finalize(), SQLITE_OK);
             EXPECT_EQ(st, nullptr);
         }},
        {"Statement::prepare",
         [&] {
             st = db->createStatement();
             onAuthorize([&] { st = nullptr; });
             Statement* raw = st.get();
             EXPECT_EQ(raw->prepare("select x from t"), SQLITE_OK);
             EXPECT_EQ(st, nullptr);
         }},
        {"Cursor::reset",
         [&] {
             cursor = db->createCursor();
             ASSERT_TRUE(cursor->execute(returning));
             onCommit([&] { cursor = nullptr; });
             Cursor* raw = cursor.get();
             raw->reset();
             EXPECT_EQ(cursor, nullptr);
         }},
        {"Cursor::close",
         [&] {
             cursor = db->createCursor();
             ASSERT_TRUE(cursor->execute(returning));
             onCommit([&] { cursor = nullptr; });
             Cursor* raw = cursor.get();
             raw->close();
             EXPECT_EQ(cursor, nullptr);
         }},
        {"Cursor::execute preparing",
         [&] {
             cursor = db->createCursor();
             onAuthorize([&] { cursor = nullptr; });
             Cursor* raw = cursor.get();
             EXPECT_TRUE(raw->execute("select 1"));
             EXPECT_EQ(cursor, nullptr);
         }},
        {"Cursor::execute finishing the last run",
         [&] {
             cursor = db->createCursor();
             ASSERT_TRUE(cursor->execute(returning));
             onCommit([&] { cursor = nullptr; });
             Cursor* raw = cursor.get();
             EXPECT_TRUE(raw->executeWithValues("select ?", {SQLiteData::ofInt(1)}));
             EXPECT_EQ(cursor, nullptr);
         }},
        {"Script::nextStatement",
         [&] {
             script = db->createScriptFor("select 1; select 2;");
             onAuthorize([&] { script = nullptr; });
             Script* raw = script.get();
             EXPECT_NE(raw->nextStatement(), nullptr);
             EXPECT_EQ(script, nullptr);
         }},
        {"Script::forEachStatement",
         [&] {
             script = db->createScriptFor("select 1; select 2;");
             Script* raw = script.get();
             int statements = 0;
             EXPECT_EQ(raw->forEachStatement([&](const Ref<Statement>&) {
                 ++statements;
                 script = nullptr;
                 return 0;
             }),
                       0);
             EXPECT_EQ(statements, 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
        db->setCommitHook(nullptr);
        db->setAuthorizer(nullptr);
    }
}

// Closing a connection in a transaction rolls it back and runs the rollback
// hook, which may drop the last reference to the connection.
TEST(ConnectionHooks, ARollbackHookThatDropsTheConnectionClosingItLeavesItAliveToTheEnd) {
    Ref<Connection> db = Connection::create();
    db->open(":memory:");
    ASSERT_EQ(
        sqlite3_exec(db->getHandle(), "create table t(x); begin; insert into t values (1);", nullptr, nullptr, nullptr),
        SQLITE_OK);
    int hooks = 0;
    db->setRollbackHook([&](Connection&) {
        ++hooks;
        db = nullptr;
    });
    Connection* raw = db.get();
    raw->close();
    EXPECT_EQ(db, nullptr);
    EXPECT_EQ(hooks, 1);
}
