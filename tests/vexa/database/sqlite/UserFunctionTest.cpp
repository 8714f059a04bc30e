/*
 * Registers scalar functions, aggregates and collations on the fixture connection, then runs SQL
 * through them to check how the wrapper passes arguments in, how it turns results and thrown
 * exceptions into SQLite outcomes, and that the connection stays usable afterwards. Functions come
 * from delegates, plain function pointers or UserFunctionBase subclasses; the subclasses walk
 * their arguments with a cursor (next, skip, back) and set a result from execute. The run helper
 * prepares a query, steps it once and captures either the first column or the code and message, so
 * each case is a single query. The last tests cover calls that run SQL on the same connection and
 * a function that reaches its own running statement.
 */
#include "Fixture.h"

#include <functional>
#include <stdexcept>

using namespace sqltest;

namespace {

// The first column of the only row of a query, or the step's code.
struct Outcome {
    // The code from the connection when prepare fails, otherwise the code of the single step.
    int rc;
    // Set only when the step gives SQLITE_ROW, read by storage class.
    SQLiteData value;
    // The connection's error message, filled only on failure.
    std::string error;
};

Outcome run(Connection& db, const char* sql) {
    auto st = db.prepareStatement(sql);
    // prepareStatement hands back an unprepared statement instead of throwing, so a failed prepare
    // is spotted here and its code and message are taken from the connection.
    if (!st->isPrepared()) return {db.getErrorCode(), {}, std::string(db.getErrorMessage())};
    const int rc = st->step();
    if (rc != SQLITE_ROW) return {rc, {}, std::string(db.getErrorMessage())};
    // Only the first column of the first row is read; any later rows are never stepped.
    return {rc, st->getValue(0, SQLiteDataType::BY_STORAGE_CLASS), {}};
}

// Ignores its arguments; it is registered with an argument count of 0.
SQLiteData answer42(const std::vector<SQLiteData>&) { return SQLiteData::ofInt(42); }

}  // namespace

TEST_F(Db, ArgumentsArriveByStorageClass) {
    std::vector<SQLiteDataType> kinds;
    std::string text;
    db->createFunctionFromDelegate(
        [&](const std::vector<SQLiteData>& args) {
            for (const auto& a : args) kinds.push_back(a.kind);
            text = std::string(args[2].text());  // a view: copy it to keep it
            return SQLiteData::ofNull();
        },
        "kinds", 4, SQLiteEncoding::UTF8);
    EXPECT_EQ(run(*db, "select kinds(7, 2.5, 'abc', NULL)").rc, SQLITE_ROW);
    // Integers arrive as LONG and NULL as SQL_NULL.
    EXPECT_EQ(kinds, (std::vector<SQLiteDataType>{SQLiteDataType::LONG, SQLiteDataType::DOUBLE, SQLiteDataType::TEXT,
                                                  SQLiteDataType::SQL_NULL}));
    EXPECT_EQ(text, "abc");
}

TEST_F(Db, PlainFunctionResultBecomesTheValue) {
    // A plain function pointer registers the same way a delegate does.
    db->createFunctionFromPointer(answer42, "answer", 0, SQLiteEncoding::UTF8);
    auto out = run(*db, "select answer()");
    ASSERT_EQ(out.rc, SQLITE_ROW);
    EXPECT_EQ(out.value.longValue(), 42);
}

TEST_F(Db, EveryResultKind) {
    db->createFunctionFromDelegate(
        [](const std::vector<SQLiteData>& args) {
            // The first argument picks the result kind; 7 and any other unlisted value fall to
            // NULL.
            switch (args[0].intValue()) {
            case 1: return SQLiteData::ofInt(-1);
            case 2: return SQLiteData::ofLong(int64_t{1} << 50);
            case 3: return SQLiteData::ofDouble(0.25);
            case 4: return SQLiteData::viewText("text");
            case 5: return SQLiteData::viewText16(u"wide");
            case 6: {
                // static, so the bytes viewBlob points at still exist when the result is handed to
                // SQLite after the lambda returns.
                static const uint8_t bytes[] = {1, 2};
                return SQLiteData::viewBlob(bytes);
            }
            default: return SQLiteData::ofNull();
            }
        },
        "make", 1, SQLiteEncoding::UTF8);
    EXPECT_EQ(run(*db, "select make(1)").value.longValue(), -1);
    EXPECT_EQ(run(*db, "select make(2)").value.longValue(), int64_t{1} << 50);
    EXPECT_EQ(run(*db, "select make(3)").value.doubleValue(), 0.25);
    EXPECT_EQ(run(*db, "select make(4)").value.text(), "text");
    // The UTF-16 result is stored as text and reads back through text().
    EXPECT_EQ(run(*db, "select make(5)").value.text(), "wide");
    EXPECT_EQ(run(*db, "select make(6)").value.blob().size(), 2u);
    EXPECT_EQ(run(*db, "select make(7)").value.kind, SQLiteDataType::SQL_NULL);
}

// An empty result is a value, not NULL, also when its view has no bytes.
TEST_F(Db, EmptyResultsWithoutBytesStayValues) {
    db->createFunctionFromDelegate(
        [](const std::vector<SQLiteData>& args) {
            switch (args[0].intValue()) {
            // Default views with null data; each must still come out as an empty text or blob, not
            // NULL.
            case 4: return SQLiteData::viewText(std::string_view());
            case 5: return SQLiteData::viewText16(std::u16string_view());
            case 6: return SQLiteData::viewBlob(std::span<const uint8_t>());
            default: return args[1];  // an argument handed back
            }
        },
        "empty", 2, SQLiteEncoding::UTF8);
    const struct {
        const char* sql;
        std::string_view type;
    } cases[] = {{"select typeof(empty(4, 0))", "text"},
                 {"select typeof(empty(5, 0))", "text"},
                 {"select typeof(empty(6, 0))", "blob"},
                 {"select typeof(empty(0, x''))", "blob"},
                 {"select typeof(empty(0, ''))", "text"}};
    for (const auto& c : cases) EXPECT_EQ(run(*db, c.sql).value.text(), c.type) << c.sql;
}

TEST_F(Db, AFreshResultIsABadDataTypeErrorNotACrash) {
    // A default SQLiteData has no valid kind; returning it fails the step with SQLITE_ERROR and
    // the wrapper's Bad Data Type message.
    db->createFunctionFromDelegate([](const std::vector<SQLiteData>&) { return SQLiteData(); }, "fresh", 0,
                                   SQLiteEncoding::UTF8);
    auto out = run(*db, "select fresh()");
    EXPECT_EQ(out.rc, SQLITE_ERROR);
    EXPECT_EQ(out.error, "SQLite Wrapper Exception: Bad Data Type");
}

TEST_F(Db, AThrowingFunctionFailsTheStatementWithItsMessage) {
    db->createFunctionFromDelegate(
        [](const std::vector<SQLiteData>& args) -> SQLiteData {
            // The rows hold 1 to 4; only the row with 3 throws.
            if (args[0].longValue() == 3) throw std::runtime_error("three is not allowed");
            return args[0];
        },
        "picky", 1, SQLiteEncoding::UTF8);
    exec("create table n(x)");
    exec("insert into n values(1),(2),(3),(4)");
    auto cursor = db->createCursor();
    // No ORDER BY: a sorter would evaluate every row before the first one comes.
    ASSERT_TRUE(cursor->execute("select picky(x) from n"));
    EXPECT_TRUE(cursor->next());
    try {
        // This call reaches the row with x = 3, so it must throw.
        cursor->next();
        ADD_FAILURE() << "the third row did not fail";
    } catch (const SQLiteVMException& e) {
        // The exception becomes SQLITE_ERROR, and its what() text becomes the connection's error
        // message.
        EXPECT_EQ(e.getCode(), SQLITE_ERROR);
        EXPECT_EQ(db->getErrorMessage(), "three is not allowed");
    }
    cursor->close();
    // The connection is fine afterwards.
    EXPECT_EQ(run(*db, "select picky(1)").value.longValue(), 1);
}

namespace {
// Reads its arguments by hand: a text as UTF-16, then moves back and reads
// the same argument again as UTF-8.
struct Reader : UserFunctionBase {
    std::string_view getName() const override { return "reader"; }
    // -1 lets the function take any number of arguments.
    int32_t getArgumentCount() const override { return -1; }
    int32_t getEncoding() const override { return SQLiteEncoding::UTF8; }
    void execute() override {
        // readText16 consumes argument 0 and returns its UTF-16 form; 'abc' is 3 units.
        units = readText16().size();
        // Steps the cursor back so that readText reads the same argument again.
        backArgument();
        again = std::string(readText());
        // 1 for reader('abc'), independent of where the cursor stands.
        count = getCallArgumentCount();
        if (mode == 1) readInt();  // past the last argument
        if (mode == 2) {
            backArgument();
            backArgument();  // before the first
        }
        if (mode == 3) {
            resultValue(arguments());  // unreachable: no argument left
        }
        resultText(again);
    }
    // Wraps nextArgument; in mode 3 it is called with the only argument already consumed.
    sqlite3_value* arguments() { return nextArgument(); }
    // Filled by execute and read by the test after the query; the test keeps its own reference to
    // this object.
    size_t units = 0;
    std::string again;
    int32_t count = 0;
    // 0 runs normally; 1, 2 and 3 each move the cursor outside the arguments.
    int mode = 0;
};
}  // namespace

TEST_F(Db, ArgumentCursorMovesBothWaysWithinTheArguments) {
    auto reader = kit::make<Reader>();
    db->createFunction(reader);
    auto out = run(*db, "select reader('abc')");
    ASSERT_EQ(out.rc, SQLITE_ROW);
    EXPECT_EQ(reader->units, 3u);
    EXPECT_EQ(reader->again, "abc");
    EXPECT_EQ(reader->count, 1);
    EXPECT_EQ(out.value.text(), "abc");

    for (int mode : {1, 2, 3}) {
        // The connection calls the object the test holds, so changing mode changes the next call.
        reader->mode = mode;
        auto bad = run(*db, "select reader('abc')");
        EXPECT_EQ(bad.rc, SQLITE_ERROR) << mode;
        // Each mode ends the step with the wrapper's out-of-range message.
        EXPECT_EQ(bad.error, "SQLite Wrapper Exception: Argument Index Out Of Range") << mode;
    }
}

TEST_F(Db, ReadValueRejectsKindsOutsideTheTable) {
    struct BadKind : UserFunctionBase {
        std::string_view getName() const override { return "badkind"; }
        int32_t getArgumentCount() const override { return 1; }
        int32_t getEncoding() const override { return SQLiteEncoding::UTF8; }
        // INVALID is not a kind readValue handles, so the call fails with Bad Data Type.
        void execute() override { setResult(readValue(SQLiteDataType::INVALID)); }
    };
    db->createFunction(kit::make<BadKind>());
    EXPECT_EQ(run(*db, "select badkind(1)").error, "SQLite Wrapper Exception: Bad Data Type");
}

TEST_F(Db, ResultValueCopiesAnArgument) {
    struct Echo : UserFunctionBase {
        std::string_view getName() const override { return "echo"; }
        int32_t getArgumentCount() const override { return 2; }
        int32_t getEncoding() const override { return SQLiteEncoding::UTF8; }
        void execute() override {
            // Skips the integer so the cursor rests on the blob.
            skipArgument();
            EXPECT_EQ(getArgumentType(), SQLITE_BLOB);
            // resultValue takes the raw argument, so the blob comes back with its type and bytes.
            resultValue(nextArgument());
        }
    };
    db->createFunction(kit::make<Echo>());
    auto out = run(*db, "select echo(1, x'0a0b0c')");
    ASSERT_EQ(out.rc, SQLITE_ROW);
    EXPECT_EQ(out.value.kind, SQLiteDataType::BLOB);
    // The last byte of x'0a0b0c'.
    EXPECT_EQ(out.value.blob()[2], 0x0c);
}

TEST_F(Db, AggregateProxiesStepAndFinal) {
    int64_t sum = 0;
    // step adds each row's value into one shared sum, and final returns that sum and clears it, so
    // each group starts from zero: 'a' gives 1 + 2 = 3 and 'b' gives 10.
    db->createAggregateFromDelegate([&](const std::vector<SQLiteData>& args) { sum += args[0].longValue(); },
                                    [&] {
                                        const int64_t total = sum;
                                        sum = 0;  // the bridge keeps no per-group state
                                        return SQLiteData::ofLong(total);
                                    },
                                    "total", 1, SQLiteEncoding::UTF8);
    exec("create table g(k, v)");
    exec("insert into g values('a', 1), ('a', 2), ('b', 10)");
    auto cursor = db->createCursor();
    // order by k puts group 'a' in row 0.
    ASSERT_TRUE(cursor->execute("select k, total(v) from g group by k order by k"));
    auto rows = cursor->fetchAll();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][1].longValue(), 3);
    EXPECT_EQ(rows[1][1].longValue(), 10);
}

TEST_F(Db, AThrowingAggregateFailsTheStatement) {
    db->createAggregateFromDelegate([](const std::vector<SQLiteData>&) { throw std::runtime_error("step refused"); },
                                    [] { return SQLiteData::ofInt(0); }, "refuse", 1, SQLiteEncoding::UTF8);
    // An exception from step fails the statement, with its message as the error text.
    auto out = run(*db, "select refuse(1)");
    EXPECT_EQ(out.rc, SQLITE_ERROR);
    EXPECT_EQ(out.error, "step refused");

    db->createAggregateFromDelegate([](const std::vector<SQLiteData>&) {},
                                    []() -> SQLiteData { throw std::runtime_error("final refused"); }, "refuse2", 1,
                                    SQLiteEncoding::UTF8);
    // An exception from final is handled the same way.
    out = run(*db, "select refuse2(1)");
    EXPECT_EQ(out.rc, SQLITE_ERROR);
    EXPECT_EQ(out.error, "final refused");
}

namespace {
// Orders by length, then bytes.
int32_t byLength(std::string_view a, std::string_view b) {
    // Shorter strings come first; equal lengths fall back to byte order, so 'aa' precedes 'bb'.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}
}  // namespace

TEST_F(Db, CollationsOrderByTheirAnswer) {
    db->createCollationFromPointer(byLength, "bylen", SQLiteEncoding::UTF8);
    exec("create table w(s)");
    exec("insert into w values('ccc'), ('a'), ('bb'), ('aa')");
    auto cursor = db->createCursor();
    ASSERT_TRUE(cursor->execute("select s from w order by s collate bylen"));
    std::vector<std::string> order;
    for (const auto& row : cursor->fetchAll()) order.emplace_back(row[0].text());
    EXPECT_EQ(order, (std::vector<std::string>{"a", "aa", "bb", "ccc"}));

    // UTF-16 collations see UTF-16 bytes.
    size_t seenBytes = 0;
    db->createCollationFromDelegate(
        [&](std::string_view a, std::string_view) {
            seenBytes = a.size();
            return 0;
        },
        "wide", SQLiteEncoding::UTF16);
    // 'abc' in UTF-16 is 6 bytes, and since wide calls every pair equal, 'abc' = 'xyz' gives 1.
    ASSERT_TRUE(cursor->execute("select 'abc' = 'xyz' collate wide"));
    EXPECT_EQ(seenBytes, 6u);
    EXPECT_EQ(cursor->getInt(0), 1);
}

TEST_F(Db, AFunctionMayRunSqlThatCallsItAgain) {
    // nest(n) = n + nest(n - 1), the inner call made through a query on the
    // same connection while the outer call is still running.
    Connection* connection = db.get();
    db->createFunctionFromDelegate(
        [connection](const std::vector<SQLiteData>& args) {
            const int64_t n = args[0].longValue();
            // The base case ends the recursion.
            if (n == 0) return SQLiteData::ofLong(0);
            // A new statement at each level, each stepped inside the outer step: 4 + 3 + 2 + 1 + 0
            // = 10.
            auto inner = connection->prepareStatement("select nest(?)");
            inner->bindLong(0, n - 1);
            EXPECT_EQ(inner->step(), SQLITE_ROW);
            return SQLiteData::ofLong(n + inner->getLong(0));
        },
        "nest", 1, SQLiteEncoding::UTF8);
    auto out = run(*db, "select nest(4)");
    ASSERT_EQ(out.rc, SQLITE_ROW) << out.error;
    EXPECT_EQ(out.value.longValue(), 10);
}

// A function that reaches the very statement it runs in: stepping, resetting,
// preparing or finalizing it there is undefined in SQLite, so the wrapper
// answers misuse (21) instead; dropping the last reference to it leaves it
// alive until the step ends. The outer step gets its row and the statement
// stays usable.
TEST_F(Db, AFunctionThatReachesItsOwnStatementGetsMisuse) {
    struct Case {
        const char* name;
        std::function<int(Ref<Statement>&)> act;
    };
    const Case cases[] = {
        {"step", [](Ref<Statement>& st) { return st->step(); }},
        {"reset", [](Ref<Statement>& st) { return st->reset(); }},
        {"finalize", [](Ref<Statement>& st) { return st->finalize(); }},
        {"prepare", [](Ref<Statement>& st) { return st->prepare("select 1"); }},
        {"drop the last reference",
         [](Ref<Statement>& st) {
             st = nullptr;
             return SQLITE_MISUSE;  // nothing to answer
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<Statement> st;
        std::vector<int> answers;
        // armed limits the action to the first call, so a step made from inside the function
        // cannot set it off again.
        bool armed = true;
        db->createFunctionFromDelegate(
            [&](const std::vector<SQLiteData>&) {
                if (armed) {
                    armed = false;
                    // The action runs while st is in the middle of its own step; each must answer
                    // SQLITE_MISUSE.
                    answers.push_back(c.act(st));
                }
                return SQLiteData::ofInt(7);
            },
            "self", 0, SQLiteEncoding::UTF8);
        st = db->prepareStatement("select self()");
        // A raw pointer, so the step can still be called after the action empties st.
        Statement* raw = st.get();
        EXPECT_EQ(raw->step(), SQLITE_ROW);
        EXPECT_EQ(answers, std::vector<int>{SQLITE_MISUSE});
        if (!st) continue;  // dropped: gone once its step ended
        EXPECT_EQ(st->getInt(0), 7);
        // After the refused call, the statement still resets, reruns and finalizes normally.
        EXPECT_EQ(st->reset(), SQLITE_OK);
        EXPECT_EQ(st->step(), SQLITE_ROW);
        EXPECT_EQ(st->getInt(0), 7);
        EXPECT_EQ(st->finalize(), SQLITE_OK);
    }
}
