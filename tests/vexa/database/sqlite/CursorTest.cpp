/*
 * Checks the wrapper's cursor against an in-memory connection from the Db fixture, holding a
 * three-row table t and a fresh cursor. execute and next report whether a row is ready.
 * getRowCount counts the rows stepped so far, or the rows changed by a statement with no result
 * columns. The tests cover the binding and fetch calls, scripts split into statements, and what
 * happens before any run, after close and after a failed step. Closing the cursor is what lets the
 * connection close. The last test checks that code the cursor runs may drop the last reference to
 * it.
 */
#include "Fixture.h"

#include <functional>

using namespace sqltest;

class CursorTest : public Db {
protected:
    // Integer primary key gives the rows ids 1, 2 and 3 in insert order, with scores 1.5, 2.5 and
    // 3.5; tests that order by id rely on this.
    void SetUp() override {
        Db::SetUp();
        exec("create table t(id integer primary key, name text, score real)");
        exec("insert into t(name, score) values('one', 1.5), ('two', 2.5), ('three', 3.5)");
        cursor = db->createCursor();
    }
    // Tests may set this to null mid-call, or replace it, to drop the cursor.
    Ref<Cursor> cursor;
};

TEST_F(CursorTest, StepsAndCountsRows) {
    // execute steps once and answers true when that step gave a row, and the count already
    // includes it: 1 here, 2 after one next.
    EXPECT_TRUE(cursor->execute("select name from t where id <= 2 order by id"));
    EXPECT_EQ(cursor->getRowCount(), 1);
    EXPECT_TRUE(cursor->hasRow());
    EXPECT_EQ(cursor->getText(0), "one");
    EXPECT_TRUE(cursor->next());
    EXPECT_EQ(cursor->getRowCount(), 2);
    // Past the end next answers false, the count stays at 2 and hasRow turns false, while
    // hasColumns still holds because the statement has result columns.
    EXPECT_FALSE(cursor->next());
    EXPECT_EQ(cursor->getRowCount(), 2);
    EXPECT_FALSE(cursor->hasRow());
    EXPECT_TRUE(cursor->hasColumns());

    // A select matching nothing also answers false with a count of 0, so false alone does not mean
    // the statement has no columns.
    EXPECT_FALSE(cursor->execute("select * from t where id > 100"));
    EXPECT_EQ(cursor->getRowCount(), 0);
}

TEST_F(CursorTest, StatementWithoutColumnsCountsChanges) {
    // With no result columns the count is the number of rows the statement changed, here the three
    // inserted.
    EXPECT_FALSE(cursor->execute("insert into t(name) values('a'), ('b'), ('c')"));
    EXPECT_EQ(cursor->getRowCount(), 3);
    EXPECT_FALSE(cursor->hasColumns());
}

TEST_F(CursorTest, TheApplicationsRoad) {
    ASSERT_TRUE(cursor->execute("select count(*) from t"));
    EXPECT_EQ(cursor->getInt(0), 3);
    // The string binds to the single ? parameter; getText then renders the integer id as "2".
    ASSERT_TRUE(cursor->executeArgs("select id, name from t where name = ?", "two"));
    std::vector<std::pair<std::string, std::string>> record;
    for (int32_t i = 0; i < cursor->getResultColumnCount(); ++i)
        record.emplace_back(cursor->getColumnName(i), cursor->getText(i));
    EXPECT_EQ(record, (std::vector<std::pair<std::string, std::string>>{{"id", "2"}, {"name", "two"}}));
    EXPECT_FALSE(cursor->next());
    cursor->close();
    EXPECT_TRUE(cursor->isClosed());
    // A closed cursor refuses every later run with a wrapper error instead of preparing again.
    EXPECT_WRAPPER_ERROR(cursor->execute("select 1"), "Cursor Has Already Closed");
    EXPECT_WRAPPER_ERROR(cursor->executeScript("select 1", nullptr), "Cursor Has Already Closed");
}

TEST_F(CursorTest, BindingTwins) {
    // executeWithValues binds by position, executeWithNamed by parameter name including its colon.
    ASSERT_TRUE(cursor->executeWithValues("select name from t where id = ?", {SQLiteData::ofInt(3)}));
    EXPECT_EQ(cursor->getText(0), "three");
    ASSERT_TRUE(cursor->executeWithNamed("select name from t where id = :id", {{":id", SQLiteData::ofLong(1)}}));
    EXPECT_EQ(cursor->getText(0), "one");
    // A name with a quote travels as a value, not as SQL.
    EXPECT_FALSE(cursor->executeArgs("insert into t(name) values(?)", std::string("O'Brien")));
    ASSERT_TRUE(cursor->executeArgs("select count(*) from t where name = ?", "O'Brien"));
    EXPECT_EQ(cursor->getInt(0), 1);
}

TEST_F(CursorTest, StatementOfAnotherConnectionIsRefused) {
    auto other = Connection::create();
    other->open(":memory:");
    auto foreign = other->prepareStatement("select 1");
    // A statement prepared on another connection is refused; one from db is adopted as is, so
    // getStatement returns the same Ref.
    EXPECT_WRAPPER_ERROR(cursor->executeStatement(foreign), "Same Connection Required");
    auto mine = db->prepareStatement("select 7");
    EXPECT_TRUE(cursor->executeStatement(mine));
    EXPECT_EQ(cursor->getStatement(), mine);
    EXPECT_EQ(cursor->getInt(0), 7);
}

TEST_F(CursorTest, FetchAllManyAndRow) {
    ASSERT_TRUE(cursor->execute("select id, name, score from t order by id"));
    // With no kinds given, values keep SQLite's own types: integer id as LONG, score as a double.
    // Once all rows are read nothing is left, so a second fetchAll is empty.
    auto rows = cursor->fetchAll();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0].kind, SQLiteDataType::LONG);
    EXPECT_EQ(rows[2][1].text(), "three");
    EXPECT_EQ(rows[1][2].doubleValue(), 2.5);
    EXPECT_FALSE(cursor->hasRow());
    EXPECT_TRUE(cursor->fetchAll().empty());

    ASSERT_TRUE(cursor->execute("select id, name from t order by id"));
    // The kinds list chooses the type of each column, here INT and UTF-16 text; fetchMany reads at
    // most the given count of rows, leaving the third for fetchRow, and a count of 0 reads
    // nothing.
    auto two = cursor->fetchMany({SQLiteDataType::INT, SQLiteDataType::TEXT16}, 2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0][0].kind, SQLiteDataType::INT);
    EXPECT_EQ(two[1][1].text16(), u"two");
    auto third = cursor->fetchRow();
    ASSERT_EQ(third.size(), 2u);
    EXPECT_EQ(third[1].text(), "three");
    EXPECT_TRUE(cursor->fetchMany({}, 0).empty());
}

TEST_F(CursorTest, FetchRowChecksTheKindsArrayLength) {
    ASSERT_TRUE(cursor->execute("select id, name, score from t"));
    // A kinds list shorter than the row is refused before any step, so the cursor stays on its
    // first row; kinds past the last column are ignored.
    EXPECT_WRAPPER_ERROR(cursor->fetchRow({SQLiteDataType::LONG}), "Fewer Requested Kinds Than Columns");
    EXPECT_EQ(cursor->getRowCount(), 1);  // nothing moved
    EXPECT_EQ(
        cursor->fetchRow({SQLiteDataType::INT, SQLiteDataType::TEXT, SQLiteDataType::DOUBLE, SQLiteDataType::SQL_NULL})
            .size(),
        3u);  // extra kinds are fine
}

// Before any run the read-only queries answer false, empty or null and skipRows does nothing,
// while calls that need a statement throw "Statement Not Available".
TEST_F(CursorTest, BeforeAnyRunNothingFailsUncontrolled) {
    EXPECT_FALSE(cursor->hasColumns());
    EXPECT_FALSE(cursor->hasRow());
    EXPECT_TRUE(cursor->fetchRow().empty());
    EXPECT_TRUE(cursor->fetchAll().empty());
    EXPECT_NO_THROW(cursor->skipRows());
    EXPECT_EQ(cursor->getStatement(), nullptr);
    EXPECT_WRAPPER_ERROR(cursor->next(), "Statement Not Available");
    EXPECT_WRAPPER_ERROR(cursor->reset(), "Statement Not Available");
    EXPECT_WRAPPER_ERROR(cursor->getText(0), "Statement Not Available");
    EXPECT_WRAPPER_ERROR(cursor->getResultColumnCount(), "Statement Not Available");
    EXPECT_WRAPPER_ERROR(cursor->checkStatement(), "Statement Not Available");
}

TEST_F(CursorTest, TextWithoutSqlLeavesTheStatementUnprepared) {
    // Text holding no SQL prepares to no statement, so execute fails as if nothing had run.
    EXPECT_WRAPPER_ERROR(cursor->execute("  -- only a comment"), "Statement Not Available");
}

TEST_F(CursorTest, ResetAndSkip) {
    ASSERT_TRUE(cursor->execute("select id from t order by id"));
    // skipRows steps to the end, counting all three rows; reset sets the count back to 0 and
    // restarts the query, so next lands on id 1 again.
    cursor->skipRows();
    EXPECT_FALSE(cursor->hasRow());
    EXPECT_EQ(cursor->getRowCount(), 3);
    cursor->reset();
    EXPECT_EQ(cursor->getRowCount(), 0);
    EXPECT_TRUE(cursor->next());
    EXPECT_EQ(cursor->getInt(0), 1);
}

TEST_F(CursorTest, AFailedRunIsRaisedOnceNotAgainByTheNextRunOrClose) {
    // The unique index makes inserting an existing name fail in the step with SQLITE_CONSTRAINT.
    exec("create unique index ux on t(name)");
    EXPECT_VM_ERROR(cursor->execute("insert into t(name) values('one')"), SQLITE_CONSTRAINT);
    // The next execute re-prepares: the old failure is not raised again.
    EXPECT_TRUE(cursor->execute("select count(*) from t"));
    EXPECT_EQ(cursor->getInt(0), 3);
    EXPECT_VM_ERROR(cursor->execute("insert into t(name) values('two')"), SQLITE_CONSTRAINT);
    // Neither close nor the connection's close throws the earlier failure again, and db closing
    // shows no statement is left prepared.
    EXPECT_NO_THROW(cursor->close());
    EXPECT_TRUE(cursor->isClosed());
    EXPECT_NO_THROW(db->close());  // nothing left prepared
}

TEST_F(CursorTest, CloseFinalizesSoTheConnectionCanClose) {
    ASSERT_TRUE(cursor->execute("select * from t"));
    // While the cursor's statement is still open, the connection refuses to close with
    // SQLITE_BUSY.
    EXPECT_VM_ERROR(db->close(), SQLITE_BUSY);
    cursor->close();
    db->close();
    EXPECT_TRUE(db->isClosed());
}

TEST_F(CursorTest, ScriptsRunEveryStatementAndCallBackPerRow) {
    int rows = 0;
    // Statements with no result rows never call the row callback.
    cursor->executeScript("create table s(a); insert into s values(1); insert into s values(2);",
                          [&](Cursor&) { ++rows; });
    EXPECT_EQ(rows, 0);

    std::vector<int64_t> seen;
    // The callback runs once for each row of each statement: 1 and 2 from the first select, 10
    // from the second.
    cursor->executeScript("select a from s order by a; select 10;", [&](Cursor& c) { seen.push_back(c.getLong(0)); });
    EXPECT_EQ(seen, (std::vector<int64_t>{1, 2, 10}));

    seen.clear();
    // With the callback answering 1, only the first row of each statement is seen.
    cursor->executeScriptFn("select a from s order by a; select 10;", [&](Cursor& c) {
        seen.push_back(c.getLong(0));
        return 1;  // one row per statement
    });
    EXPECT_EQ(seen, (std::vector<int64_t>{1, 10}));
    EXPECT_NO_THROW(db->close());  // every script statement was finalized
}

TEST_F(CursorTest, AnEmptyStatementDoesNotEndTheScript) {
    // Empty statements, whether a lone semicolon or a bare comment, are skipped and not counted,
    // so only three statements run.
    auto script =
        db->createScriptFor("create table e(a);; insert into e values(1); ; -- note\n insert into e values(2)");
    int rows = 0;
    cursor->runScript(*script, [&](Cursor&) { ++rows; });
    EXPECT_EQ(script->getCount(), 3);
    ASSERT_TRUE(cursor->execute("select count(*) from e"));
    EXPECT_EQ(cursor->getInt(0), 2);
}

TEST_F(CursorTest, ScriptWalksOnceAndRewinds) {
    auto script = db->createScriptFor("select 1; select 2; select 3");
    std::vector<Ref<Statement>> statements;
    // Each statement's text is its slice of the script, leading space and semicolon included. A
    // callback answering 0 lets the walk reach the end, after which nextStatement gives null.
    EXPECT_EQ(script->forEachStatement([&](const Ref<Statement>& st) {
        statements.push_back(st);
        return 0;
    }),
              0);
    EXPECT_EQ(script->getCount(), 3);
    EXPECT_EQ(statements.size(), 3u);
    EXPECT_EQ(statements[1]->getSql(), " select 2;");
    EXPECT_EQ(script->nextStatement(), nullptr);
    // rewind restarts the walk and sets the count to 0. A non-zero answer, 5 here, stops after the
    // first statement and is returned, and getSql still gives the whole text.
    script->rewind();
    EXPECT_EQ(script->getCount(), 0);
    EXPECT_EQ(script->forEachStatement([](const Ref<Statement>&) { return 5; }), 5);
    EXPECT_EQ(script->getCount(), 1);
    EXPECT_EQ(script->getSql(), "select 1; select 2; select 3");
}

TEST_F(CursorTest, ScriptErrorRaisesAndMovesOn) {
    auto script = db->createScriptFor("select 1; select nonsense from nowhere; select 3");
    EXPECT_TRUE(script->nextStatement());
    // A statement that fails to prepare raises SQLITE_ERROR, but the script moves past it, so the
    // next call yields the third.
    EXPECT_VM_ERROR(script->nextStatement(), SQLITE_ERROR);
    auto third = script->nextStatement();
    ASSERT_TRUE(third);
    EXPECT_EQ(third->getSql(), " select 3");
}

TEST_F(CursorTest, ScriptOwnsItsText) {
    Ref<Script> script;
    {
        std::string text = "select 42";
        script = db->createScriptFor(text);
        // Overwriting the caller's string after createScriptFor does not change what runs: the
        // statement still yields 42.
        text.assign(text.size(), 'x');
    }
    auto st = script->nextStatement();
    ASSERT_TRUE(st);
    ASSERT_EQ(st->step(), SQLITE_ROW);
    EXPECT_EQ(st->getInt(0), 42);
}

// Code that a cursor runs (a user function while it steps, a row callback of
// a script) may drop the last reference to the cursor; the cursor finishes
// the call on itself and goes afterwards.
TEST_F(CursorTest, CodeTheCursorRunsMayDropItsLastReference) {
    // drop_cursor sets the fixture's cursor to null each time SQL calls it, dropping the cursor's
    // last reference mid-step.
    db->createFunctionFromDelegate(
        [&](const std::vector<SQLiteData>&) {
            cursor = nullptr;
            return SQLiteData::ofInt(1);
        },
        "drop_cursor", 0, SQLiteEncoding::UTF8);
    // The second row drops it.
    const char* dropOnSecond = "select id, case when id = 2 then drop_cursor() end from t order by id";
    struct Case {
        const char* name;
        std::function<void(Cursor&)> run;
    };
    const Case cases[] = {
        {"execute", [](Cursor& c) { EXPECT_TRUE(c.execute("select drop_cursor()")); }},
        {"executeWithValues",
         [](Cursor& c) { EXPECT_TRUE(c.executeWithValues("select drop_cursor(), ?", {SQLiteData::ofInt(1)})); }},
        {"next",
         [&](Cursor& c) {
             ASSERT_TRUE(c.execute(dropOnSecond));
             EXPECT_TRUE(c.next());
         }},
        {"skipRows",
         [&](Cursor& c) {
             ASSERT_TRUE(c.execute(dropOnSecond));
             c.skipRows();
         }},
        {"fetchAll",
         [&](Cursor& c) {
             c.execute(dropOnSecond);
             EXPECT_EQ(c.fetchAll().size(), 3u);
         }},
        {"fetchMany",
         [&](Cursor& c) {
             c.execute(dropOnSecond);
             EXPECT_EQ(c.fetchMany({}, 3).size(), 3u);
         }},
        {"executeScript",
         [&](Cursor& c) {
             int rows = 0;
             c.executeScript("select id from t; select 10;", [&](Cursor&) {
                 ++rows;
                 cursor = nullptr;
             });
             // Dropping the cursor on the first row does not stop the script: all three rows of t
             // and the row of select 10 are seen.
             EXPECT_EQ(rows, 4);
         }},
        {"executeScriptFn",
         [&](Cursor& c) {
             int rows = 0;
             c.executeScriptFn("select id from t; select 10;", [&](Cursor&) {
                 ++rows;
                 cursor = nullptr;
                 return 0;
             });
             // Answering 0 lets every row of every statement reach the callback.
             EXPECT_EQ(rows, 4);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case gets a new cursor and calls through a raw pointer, because the Ref may be
        // dropped mid-call; the cursor being null afterwards shows the drop took place.
        cursor = db->createCursor();
        Cursor* running = cursor.get();
        k.run(*running);
        EXPECT_EQ(cursor, nullptr);
    }
}
