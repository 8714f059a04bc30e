/*
 * Exercises the statement wrapper on the Db fixture connection: binding by zero-based index, by
 * name, by value kind and by argument list, reading columns back by type, and the errors raised
 * for bad indexes, missing rows, unsupported kinds and statements or connections that are not
 * available. Each test prepares, binds, steps and then reads, with a reset before any rebinding or
 * rerun. Codes from SQLite are checked with EXPECT_VM_ERROR and the wrapper's own messages with
 * EXPECT_WRAPPER_ERROR. Later tests cover declared-type mapping, user kinds through an adapter,
 * preparing with a tail, finalizing, and moving bindings between statements.
 */
#include "Fixture.h"

#include <functional>

using namespace sqltest;

// Bind indexes start at 0 like column indexes: with two placeholders, 0 and 1 are valid and 2 gets
// SQLITE_RANGE.
TEST_F(Db, BindIndexesAreZeroBased) {
    auto st = db->prepareStatement("select ?, ?");
    st->bindInt(0, 11);
    st->bindText(1, "second");
    ASSERT_EQ(st->step(), SQLITE_ROW);
    EXPECT_EQ(st->getInt(0), 11);
    EXPECT_EQ(st->getText(1), "second");
    // The statement has been stepped, so it is reset first; this keeps the range check as the only
    // thing the last bind can fail on.
    st->reset();
    EXPECT_VM_ERROR(st->bindInt(2, 0), SQLITE_RANGE);
}

// The extreme indexes are out of range like any other, not an overflow.
TEST_F(Db, ExtremeIndexesAreOutOfRange) {
    auto st = db->prepareStatement("select ?");
    // Both limits of the index type and the first value below zero must behave the same way; none
    // of them may wrap into a valid index.
    for (int32_t index : {INT32_MAX, INT32_MIN, -1}) {
        EXPECT_VM_ERROR(st->bindInt(index, 0), SQLITE_RANGE);
        EXPECT_VM_ERROR(st->bindValue(index, SQLiteData::ofNull()), SQLITE_RANGE);
        // getParameterName reports a bad index as an empty name rather than throwing, unlike the
        // column metadata reads below.
        EXPECT_EQ(st->getParameterName(index), "");
        EXPECT_WRAPPER_ERROR(st->getColumnName(index), "Not <Select> Or Column Index Out Of Range");
        EXPECT_WRAPPER_ERROR(st->getDeclType(index), "Not <Select> Or Column Index Out Of Range");
    }
}

TEST_F(Db, EveryBindFormRoundTrips) {
    // Ten placeholders, one for each bind form, so each column reads back exactly what its own
    // bind stored.
    auto st = db->prepareStatement("select ?, ?, ?, ?, ?, ?, ?, ?, ?, ?");
    const uint8_t bytes[] = {0, 1, 254};
    const std::string staticText = "static";
    const std::u16string staticText16 = u"stat16";
    st->bindInt(0, -7);
    // 1 << 40 needs more than 32 bits, so it survives only through the 64-bit bind and read.
    st->bindLong(1, int64_t{1} << 40);
    st->bindDouble(2, 2.5);
    st->bindText(3, "caf\xC3\xA9");
    st->bindText16(4, u"wide");
    st->bindBlob(5, bytes);
    // The static binds lend these named objects, which stay alive until after the step below reads
    // them.
    st->bindTextStatic(6, staticText);
    st->bindText16Static(7, staticText16);
    st->bindBlobStatic(8, bytes);
    st->bindNull(9);
    ASSERT_EQ(st->step(), SQLITE_ROW);
    EXPECT_EQ(st->getInt(0), -7);
    EXPECT_EQ(st->getLong(1), int64_t{1} << 40);
    EXPECT_EQ(st->getDouble(2), 2.5);
    EXPECT_EQ(st->getText(3), "caf\xC3\xA9");
    EXPECT_EQ(st->getText16(4), u"wide");
    EXPECT_EQ(st->getBlob(5), std::vector<uint8_t>({0, 1, 254}));
    EXPECT_EQ(st->peekText(6), "static");
    EXPECT_EQ(st->peekText16(7), u"stat16");
    EXPECT_EQ(st->peekBlob(8).size(), 3u);
    // A NULL column reports SQLITE_NULL, and getText on it yields an empty string rather than
    // throwing.
    EXPECT_EQ(st->getColumnType(9), SQLITE_NULL);
    EXPECT_EQ(st->getText(9), "");
}

// The copying binds hand SQLite its own copy; the static ones lend the
// caller's bytes, which SQLite reads when the statement runs.
TEST_F(Db, StaticBindsBorrowAndOthersCopy) {
    // UTF-16 texts are lent only to a database that stores UTF-16; a UTF-8
    // one converts them, a copy either way.
    auto wide = Connection::create();
    wide->open(":memory:");
    wide->createCursor()->execute("PRAGMA encoding = 'UTF-16le';");
    auto st = db->prepareStatement("select ?, ?, ?, ?");
    auto st16 = wide->prepareStatement("select ?, ?");
    std::string text = "aaa";
    std::u16string text16 = u"aaa";
    std::vector<uint8_t> bytes = {1, 1, 1};
    st->bindText(0, text);
    st->bindBlob(1, bytes);
    st->bindTextStatic(2, text);
    st->bindBlobStatic(3, bytes);
    st16->bindText16(0, text16);
    st16->bindText16Static(1, text16);
    // Every source changes after binding but before stepping: the copied binds still hold "aaa"
    // and {1,1,1}, while the lent ones show the change.
    text[0] = 'b';
    text16[0] = u'b';
    bytes[0] = 2;
    ASSERT_EQ(st->step(), SQLITE_ROW);
    ASSERT_EQ(st16->step(), SQLITE_ROW);
    EXPECT_EQ(st->getText(0), "aaa");
    EXPECT_EQ(st->getBlob(1), std::vector<uint8_t>({1, 1, 1}));
    // The 'a' at position 0 became 'b' after binding, so the lent column reads "baa"; the lent
    // blob likewise starts with 2.
    EXPECT_EQ(st->getText(2), "baa");
    EXPECT_EQ(st->getBlob(3), std::vector<uint8_t>({2, 1, 1}));
    EXPECT_EQ(st16->getText16(0), u"aaa");
    EXPECT_EQ(st16->getText16(1), u"baa");
    // st16 is finalized first, so no prepared statement remains on wide when it closes.
    st16->finalize();
    wide->close();
}

TEST_F(Db, BindValueByKind) {
    auto st = db->prepareStatement("select ?, ?, ?, ?");
    // bindAll binds the list in order from index 0, one value per placeholder.
    st->bindAll({SQLiteData::ofInt(1), SQLiteData::ofDouble(0.5), SQLiteData::viewText("t"), SQLiteData::ofNull()});
    ASSERT_EQ(st->step(), SQLITE_ROW);
    EXPECT_EQ(st->getColumnType(0), SQLITE_INTEGER);
    EXPECT_EQ(st->getColumnType(1), SQLITE_FLOAT);
    EXPECT_EQ(st->getColumnType(2), SQLITE_TEXT);
    EXPECT_EQ(st->getColumnType(3), SQLITE_NULL);

    st->reset();
    // Each of these raw kind values is refused by bindValue with the wrapper's type error rather
    // than being passed on to SQLite.
    for (int32_t bad : {-1, 0, 8, 9}) {
        SQLiteData d;
        // A default SQLiteData with only its kind forced by a cast; the kind is all that is under
        // test.
        d.kind = static_cast<SQLiteDataType>(bad);
        EXPECT_WRAPPER_ERROR(st->bindValue(0, d), "Invalid Parameter (SQLiteData)Type");
    }
}

TEST_F(Db, NamedParameters) {
    auto st = db->prepareStatement("select :name, ?");
    EXPECT_EQ(st->getParameterCount(), 2);
    // ':name' is parameter 0, and the bare '?' after it is parameter 1, which has no name.
    EXPECT_EQ(st->getParameterIndex(":name"), 0);
    EXPECT_EQ(st->getParameterIndex(":other"), -1);
    EXPECT_EQ(st->getParameterName(0), ":name");
    EXPECT_EQ(st->getParameterName(1), "");
    // bindNamed resolves each name through the statement and binds the value at that index.
    st->bindNamed({{":name", SQLiteData::viewText("value")}});
    ASSERT_EQ(st->step(), SQLITE_ROW);
    EXPECT_EQ(st->getText(0), "value");
    st->reset();
    // An unknown name resolves to -1, and the bind gets SQLITE_RANGE, the same answer as binding
    // index -1 directly.
    EXPECT_VM_ERROR(st->bindNamed({{":other", SQLiteData::ofInt(1)}}), SQLITE_RANGE);
}

TEST_F(Db, MixedArgumentListBindsInOrderAndStopsAtAnUnsupportedType) {
    auto st = db->prepareStatement("select ?, ?, ?, ?, ?, ?, ?");
    std::vector<uint8_t> blob{9, 8};
    // bindArgs binds each argument to the next index according to its C++ type; int32_t, int64_t,
    // double, std::string, std::u16string, a byte vector and a ready SQLiteData are all accepted.
    st->bindArgs(int32_t{1}, int64_t{2}, 3.0, std::string("four"), std::u16string(u"five"), blob,
                 SQLiteData::ofLong(7));
    ASSERT_EQ(st->step(), SQLITE_ROW);
    EXPECT_EQ(st->getLong(1), 2);
    EXPECT_EQ(st->getText(3), "four");
    EXPECT_EQ(st->getText(4), "five");
    EXPECT_EQ(st->getBlob(5), blob);
    EXPECT_EQ(st->getLong(6), 7);

    st->reset();
    // clearBindings sets every parameter back to NULL, so a column the failing call never reaches
    // reads as NULL, not the 3.0 left over from the first run.
    st->clearBindings();
    // A float is not an accepted type: binding stops there, after 10 went to index 0, and 12 is
    // never bound.
    EXPECT_WRAPPER_ERROR(st->bindArgs(10, 1.5f, 12), "Invalid Parameter Type");
    ASSERT_EQ(st->step(), SQLITE_ROW);
    EXPECT_EQ(st->getInt(0), 10);  // bound before the float
    EXPECT_EQ(st->getColumnType(2), SQLITE_NULL);  // never reached
}

// An empty text or blob is a value, not NULL, even when its view has no
// bytes to point at: SQLite would take a null pointer for NULL.
TEST_F(Db, EmptyTextsAndBlobsWithoutBytesStayValues) {
    using Bind = std::function<void(Statement&)>;
    // Default-constructed views have null data pointers; each case below must still bind an empty
    // value of the expected type.
    const std::string_view text;
    const std::u16string_view text16;
    const std::span<const uint8_t> bytes;
    const std::vector<uint8_t> noBytes;
    struct Case {
        const char* name;
        Bind bind;
        const char* type;
    } cases[] = {
        {"bindText", [&](Statement& s) { s.bindText(0, text); }, "text"},
        {"bindText16", [&](Statement& s) { s.bindText16(0, text16); }, "text"},
        {"bindBlob", [&](Statement& s) { s.bindBlob(0, bytes); }, "blob"},
        {"bindTextStatic", [&](Statement& s) { s.bindTextStatic(0, text); }, "text"},
        {"bindText16Static", [&](Statement& s) { s.bindText16Static(0, text16); }, "text"},
        {"bindBlobStatic", [&](Statement& s) { s.bindBlobStatic(0, bytes); }, "blob"},
        {"bindValue text", [&](Statement& s) { s.bindValue(0, SQLiteData::viewText(text)); }, "text"},
        {"bindValue text16", [&](Statement& s) { s.bindValue(0, SQLiteData::viewText16(text16)); }, "text"},
        {"bindValue blob", [&](Statement& s) { s.bindValue(0, SQLiteData::viewBlob(bytes)); }, "blob"},
        {"bindArgs blob", [&](Statement& s) { s.bindArgs(noBytes); }, "blob"},
    };
    // typeof returns 'null' for a NULL bind, so any form that turned an empty view into NULL fails
    // its case visibly.
    auto st = db->prepareStatement("select typeof(?)");
    for (const auto& c : cases) {
        // reset lets the one statement be rebound and rerun for every case.
        st->reset();
        c.bind(*st);
        ASSERT_EQ(st->step(), SQLITE_ROW) << c.name;
        EXPECT_EQ(st->getText(0), c.type) << c.name;
    }

    // A zero-length blob read back is bound back as a blob.
    auto read = db->prepareStatement("select x''");
    ASSERT_EQ(read->step(), SQLITE_ROW);
    // Read by storage class, x'' has the BLOB kind even though it holds no bytes.
    const SQLiteData empty = read->getValue(0, SQLiteDataType::BY_STORAGE_CLASS);
    ASSERT_EQ(empty.kind, SQLiteDataType::BLOB);
    st->reset();
    st->bindValue(0, empty);
    ASSERT_EQ(st->step(), SQLITE_ROW);
    EXPECT_EQ(st->getText(0), "blob");
}

// No text behind a null pointer: it is no argument type the list accepts.
TEST_F(Db, NullPointersInAnArgumentListAreRefused) {
    auto st = db->prepareStatement("select ?, ?");
    const char* noText = nullptr;
    const char16_t* noText16 = nullptr;
    // nullptr, a null const char* and a null const char16_t* are each refused without binding
    // anything at their position.
    EXPECT_WRAPPER_ERROR(st->bindArgs(nullptr), "Invalid Parameter Type");
    EXPECT_WRAPPER_ERROR(st->bindArgs(5, noText), "Invalid Parameter Type");
    EXPECT_WRAPPER_ERROR(st->bindArgs(noText16), "Invalid Parameter Type");
    // The third call failed at index 0 without overwriting the 5 that the second call bound there.
    ASSERT_EQ(st->step(), SQLITE_ROW);
    EXPECT_EQ(st->getInt(0), 5);  // bound before the null
    EXPECT_EQ(st->getColumnType(1), SQLITE_NULL);

    auto cursor = db->createCursor();
    // executeArgs applies the same argument rules as bindArgs, so null pointers fail there too,
    // while a non-null const char* binds as text.
    EXPECT_WRAPPER_ERROR(cursor->executeArgs("select ?", noText), "Invalid Parameter Type");
    EXPECT_WRAPPER_ERROR(cursor->executeArgs("select ?", nullptr), "Invalid Parameter Type");
    const char* some = "some";
    ASSERT_TRUE(cursor->executeArgs("select ?", some));
    EXPECT_EQ(cursor->getText(0), "some");
}

TEST_F(Db, ColumnReadsNeedARow) {
    auto st = db->prepareStatement("select 1, 'abc' union all select 2, 'def'");
    const char* noRow = "Not A Row Or Column Index Out Of Range";
    EXPECT_WRAPPER_ERROR(st->getInt(0), noRow);  // before the first step
    EXPECT_EQ(st->getColumnName(1), "'abc'");  // names need no row
    EXPECT_WRAPPER_ERROR(st->getColumnName(2), "Not <Select> Or Column Index Out Of Range");
    ASSERT_EQ(st->step(), SQLITE_ROW);
    // Index 2 is past the two columns; even with a row present it gets the same message as having
    // no row.
    EXPECT_WRAPPER_ERROR(st->getInt(2), noRow);
    EXPECT_WRAPPER_ERROR(st->getInt(-1), noRow);
    // 'abc' is three UTF-16 units and also three UTF-8 bytes.
    EXPECT_EQ(st->getText16(1).size(), 3u);
    EXPECT_EQ(st->getText(1).size(), 3u);
    ASSERT_EQ(st->step(), SQLITE_ROW);
    ASSERT_EQ(st->step(), SQLITE_DONE);
    // After SQLITE_DONE there is no current row, so reads fail again.
    EXPECT_WRAPPER_ERROR(st->getText(1), noRow);

    // createStatement returns a statement with nothing prepared; it counts as expired and as
    // having no columns.
    auto unprepared = db->createStatement();
    EXPECT_TRUE(unprepared->isExpired());
    EXPECT_FALSE(unprepared->hasColumns());
    // Every read of a column, by each form: outside a row (after the last),
    // past the row's columns, and on a statement that holds none.
    using Read = std::function<void(Statement&, int32_t)>;
    const std::vector<std::pair<const char*, Read>> reads = {
        {"getInt", [](Statement& s, int32_t i) { s.getInt(i); }},
        {"getLong", [](Statement& s, int32_t i) { s.getLong(i); }},
        {"getDouble", [](Statement& s, int32_t i) { s.getDouble(i); }},
        {"getText", [](Statement& s, int32_t i) { s.getText(i); }},
        {"getText16", [](Statement& s, int32_t i) { s.getText16(i); }},
        {"getBlob", [](Statement& s, int32_t i) { s.getBlob(i); }},
    };
    auto row = db->prepareStatement("select 1, 'abc'");
    ASSERT_EQ(row->step(), SQLITE_ROW);
    for (const auto& [name, read] : reads) {
        SCOPED_TRACE(name);
        // st is past its last row and row has only columns 0 and 1, so both get the no-row
        // message; unprepared gets its own message.
        EXPECT_WRAPPER_ERROR(read(*st, 0), noRow);
        EXPECT_WRAPPER_ERROR(read(*row, 2), noRow);
        EXPECT_WRAPPER_ERROR(read(*unprepared, 0), "Statement Not Available");
    }
    // Every other use of a statement that holds none.
    const std::vector<std::pair<const char*, std::function<void()>>> uses = {
        {"step", [&] { unprepared->step(); }},
        {"reset", [&] { unprepared->reset(); }},
        {"bindInt", [&] { unprepared->bindInt(0, 1); }},
        {"bindNull", [&] { unprepared->bindNull(0); }},
        {"getParameterCount", [&] { unprepared->getParameterCount(); }},
        {"getParameterIndex", [&] { unprepared->getParameterIndex(":a"); }},
        {"clearBindings", [&] { unprepared->clearBindings(); }},
        {"getColumnCount", [&] { unprepared->getColumnCount(); }},
        {"getDataCount", [&] { unprepared->getDataCount(); }},
    };
    for (const auto& [name, use] : uses) {
        SCOPED_TRACE(name);
        // Every use in the list is refused with the same message instead of reaching SQLite
        // without a statement.
        EXPECT_WRAPPER_ERROR(use(), "Statement Not Available");
    }
}

TEST_F(Db, GetValueByStorageClassDeclaredTypeAndUserKind) {
    // The declared column types give getDeclType something to report; the column n and the
    // expression i + 1 have none.
    exec("create table t(i INTEGER, r REAL, s TEXT, b BLOB, n)");
    exec("insert into t values(5, 1.25, 'x', x'0102', null)");
    auto st = db->prepareStatement("select i, r, s, b, n, i + 1 from t");
    ASSERT_EQ(st->step(), SQLITE_ROW);
    const SQLiteDataType expected[] = {SQLiteDataType::LONG, SQLiteDataType::DOUBLE, SQLiteDataType::TEXT,
                                       SQLiteDataType::BLOB, SQLiteDataType::SQL_NULL};
    // By storage class, the INTEGER column reads as LONG, not INT.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(st->getValue(i, SQLiteDataType::BY_STORAGE_CLASS).kind, expected[i]) << i;
    EXPECT_EQ(st->getValue(0, SQLiteDataType::BY_STORAGE_CLASS).longValue(), 5);
    // Asking for TEXT converts the REAL 1.25 to the text "1.25".
    EXPECT_EQ(st->getValue(1, SQLiteDataType::TEXT).text(), "1.25");
    EXPECT_EQ(st->getValue(2, SQLiteDataType::TEXT16).text16(), u"x");
    EXPECT_EQ(st->getDeclType(0), "INTEGER");
    EXPECT_EQ(st->getDeclType16(2), u"TEXT");
    // Column 5 is the expression i + 1, which has no declared type, so the result is an empty
    // string.
    EXPECT_EQ(st->getDeclType(5), "");

    // Without a mapper, the declared type names no kind.
    EXPECT_WRAPPER_ERROR(st->getValue(0, SQLiteDataType::BY_DECLARED_TYPE), "Invalid Parameter Type");
    auto mapper = kit::make<RegDeclTypeMapper>();
    mapper->registerType("INTEGER", SQLiteDataType::INT);
    // Mapping REAL to TEXT makes column r read as text through BY_DECLARED_TYPE.
    mapper->registerType("REAL", SQLiteDataType::TEXT);
    db->setDeclTypeMapper(mapper);
    EXPECT_EQ(st->getValue(0, SQLiteDataType::BY_DECLARED_TYPE).kind, SQLiteDataType::INT);
    EXPECT_EQ(st->getValue(1, SQLiteDataType::BY_DECLARED_TYPE).text(), "1.25");
    // An unregistered declared type (the expression's empty one) reads by storage class.
    EXPECT_EQ(st->getValue(5, SQLiteDataType::BY_DECLARED_TYPE).kind, SQLiteDataType::LONG);
    // With i = 5, the expression i + 1 gives 6.
    EXPECT_EQ(st->getValue(5, SQLiteDataType::BY_DECLARED_TYPE).longValue(), 6);
}

namespace {
// User kind 11 is a boolean stored as an integer 0/1.
constexpr SQLiteDataType kBool = userKind(11);
// Bridges kBool to SQLite: toBase turns the value into an INT of 0 or 1 for binding, baseKind
// names INT as the kind stored, and fromBase builds a long from the stored int and stamps the
// requested kind back on it.
struct BoolAdapter : IUserDataAdapter {
    SQLiteData toBase(const SQLiteData& v) override { return SQLiteData::ofInt(v.longValue() ? 1 : 0); }
    SQLiteDataType baseKind(SQLiteDataType) override { return SQLiteDataType::INT; }
    SQLiteData fromBase(SQLiteDataType kind, const SQLiteData& v) override {
        // Any nonzero value becomes 1, so a bound 42 comes back as 1.
        SQLiteData d = SQLiteData::ofLong(v.intValue() != 0);
        // The kind is restamped so the caller gets kBool back rather than LONG.
        d.kind = kind;
        return d;
    }
};
}  // namespace

TEST_F(Db, UserKindsGoThroughTheAdapter) {
    SQLiteData yes = SQLiteData::ofLong(42);
    yes.kind = kBool;
    auto st = db->prepareStatement("select ?");
    EXPECT_WRAPPER_ERROR(st->bindValue(0, yes), "Invalid Parameter (SQLiteData)Type");  // no adapter yet
    db->setUserDataAdapter(kit::make<BoolAdapter>());
    // With the adapter set on the connection, the same value binds as toBase's INT 1.
    st->bindValue(0, yes);
    ASSERT_EQ(st->step(), SQLITE_ROW);
    EXPECT_EQ(st->getInt(0), 1);
    // Reading with kBool goes through fromBase, which yields 1 with the kBool kind.
    const SQLiteData back = st->getValue(0, kBool);
    EXPECT_EQ(back.kind, kBool);
    EXPECT_EQ(back.longValue(), 1);
}

TEST_F(Db, PrepareConsumesOneStatement) {
    auto st = db->createStatement();
    std::string_view rest;
    const std::string sql = "select 1; select 2";
    // Only the text up to and including the first semicolon is compiled; rest is what remains.
    EXPECT_EQ(st->prepareWithTail(sql, rest), SQLITE_OK);
    EXPECT_EQ(st->getSql(), "select 1;");
    EXPECT_EQ(rest, " select 2");
    // "select 1;" is 9 characters, so rest begins 9 characters into sql itself.
    EXPECT_EQ(rest.data(), sql.data() + 9);  // a view of the caller's text

    // Only a comment, or nothing at all: no statement, no error.
    for (std::string_view empty : {std::string_view("  -- nothing\n"), std::string_view(), std::string_view(";")}) {
        // Each input gives SQLITE_OK while leaving no statement held.
        EXPECT_EQ(st->prepare(empty), SQLITE_OK);
        EXPECT_FALSE(st->isPrepared());
    }

    // A syntax error makes prepareOrThrow raise SQLITE_ERROR and leaves nothing prepared.
    EXPECT_VM_ERROR(st->prepareOrThrow("select from"), SQLITE_ERROR);
    EXPECT_FALSE(st->isPrepared());
}

TEST_F(Db, FinalizeReleasesAndReportsTheFailedStep) {
    exec("create table u(a unique)");
    exec("insert into u values(1)");
    auto st = db->createStatement();
    EXPECT_EQ(st->finalize(), SQLITE_OK);  // nothing prepared
    st->prepareOrThrow("insert into u values(1)");
    EXPECT_FALSE(st->isExpired());
    // The second insert of 1 breaks the unique column, so the step fails with SQLITE_CONSTRAINT.
    EXPECT_EQ(st->step(), SQLITE_CONSTRAINT);
    // finalize releases the statement and returns the code of the failed step.
    EXPECT_EQ(st->finalize(), SQLITE_CONSTRAINT);
    EXPECT_FALSE(st->isPrepared());
    // Nothing is prepared any more, so finalizeOrThrow has nothing to report and does not throw.
    EXPECT_NO_THROW(st->finalizeOrThrow());

    st->prepareOrThrow("insert into u values(1)");
    st->step();
    // With no plain finalize in between, finalizeOrThrow raises the failed step's code, and the
    // statement is still released.
    EXPECT_VM_ERROR(st->finalizeOrThrow(), SQLITE_CONSTRAINT);
    EXPECT_FALSE(st->isPrepared());
}

TEST_F(Db, PrepareNeedsAnOpenConnection) {
    auto other = Connection::create();
    other->open(":memory:");
    auto st = other->createStatement();
    other->close();
    // The statement was created while other was open; the connection is checked again at prepare
    // time.
    EXPECT_WRAPPER_ERROR(st->prepare("select 1"), "Connection Not Available");
}

TEST_F(Db, TransferBindingsAndReset) {
    auto a = db->prepareStatement("select ?");
    auto b = db->prepareStatement("select ?");
    a->bindText(0, "moved");
    // Both statements have one parameter; b receives the text bound on a.
    EXPECT_EQ(a->transferBindings(*b), SQLITE_OK);
    ASSERT_EQ(b->step(), SQLITE_ROW);
    EXPECT_EQ(b->getText(0), "moved");
    EXPECT_EQ(b->reset(), SQLITE_OK);
    ASSERT_EQ(b->step(), SQLITE_ROW);  // bindings kept across reset
    EXPECT_EQ(b->getText(0), "moved");
    // The current row has one column.
    EXPECT_EQ(b->getDataCount(), 1);
    EXPECT_EQ(b->getConnection(), db);
    // The statement's connection and its raw database handle both lead back to the fixture's db.
    EXPECT_EQ(b->getDatabaseHandle(), db->getHandle());
}
