// Every kind of value, bound through every way of binding and read back
// through every way of reading, comes back equal: integers at their limits,
// doubles with their exact bits, texts with NULs and every UTF-8 length,
// UTF-16 texts with surrogate pairs, empty texts and blobs, large values and
// NULL. Several values per statement, so a wrong parameter index shows too;
// databases that store UTF-8 and UTF-16, so every conversion runs.
#include <bit>
#include <cmath>
#include <limits>

#include "Fixture.h"
#include "kit/kithelper/strings.h"
#include "support/ModelRun.h"

using namespace sqltest;
using model_test::Trial;

namespace {

// One value with its expected readings in every form.
struct Value {
    // Decides which other fields count: integer for INT and LONG, real for DOUBLE, bytes and wide
    // for texts, bytes alone for BLOB, none for SQL_NULL. INT values are kept in the int64_t but
    // always fit int32, because randomValue narrows them before storing.
    SQLiteDataType kind = SQLiteDataType::SQL_NULL;
    int64_t integer = 0;
    double real = 0;
    std::string bytes;  // UTF-8 text, or the blob's bytes
    std::u16string wide;  // the text in UTF-16

    // The class a column should report however the value was bound: INT and LONG both read back as
    // INTEGER, TEXT and TEXT16 both as TEXT, and anything else as SQL_NULL.
    SQLiteInternalType storageClass() const {
        switch (kind) {
        case SQLiteDataType::INT:
        case SQLiteDataType::LONG: return SQLiteInternalType::INTEGER;
        case SQLiteDataType::DOUBLE: return SQLiteInternalType::FLOAT;
        case SQLiteDataType::TEXT:
        case SQLiteDataType::TEXT16: return SQLiteInternalType::TEXT;
        case SQLiteDataType::BLOB: return SQLiteInternalType::BLOB;
        default: return SQLiteInternalType::SQL_NULL;
        }
    }
    // Borrows bytes as unsigned bytes, so the span is valid only while this Value lives and bytes
    // is not resized.
    std::span<const uint8_t> blob() const { return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}; }
    // A view of the value (the caller keeps this Value alive).
    SQLiteData view() const {
        switch (kind) {
        // The int32 cast loses nothing, since INT values were narrowed when drawn.
        case SQLiteDataType::INT: return SQLiteData::ofInt(static_cast<int32_t>(integer));
        case SQLiteDataType::LONG: return SQLiteData::ofLong(integer);
        case SQLiteDataType::DOUBLE: return SQLiteData::ofDouble(real);
        case SQLiteDataType::TEXT: return SQLiteData::viewText(bytes);
        case SQLiteDataType::TEXT16: return SQLiteData::viewText16(wide);
        case SQLiteDataType::BLOB: return SQLiteData::viewBlob(blob());
        default: return SQLiteData::ofNull();
        }
    }
    // Only texts and blobs get owning copies; for numbers and NULL, copy() returns exactly what
    // view() does.
    SQLiteData copy() const {
        switch (kind) {
        case SQLiteDataType::TEXT: return SQLiteData::copyText(bytes);
        case SQLiteDataType::TEXT16: return SQLiteData::copyText16(wide);
        case SQLiteDataType::BLOB: return SQLiteData::copyBlob(blob());
        default: return view();
        }
    }
    // Binding through C++ values; NULL has no C++ value of its own, so it goes through a null
    // SQLiteData.
    BindArg arg() const {
        switch (kind) {
        case SQLiteDataType::INT: return BindArg::of(static_cast<int32_t>(integer));
        case SQLiteDataType::LONG: return BindArg::of(integer);
        case SQLiteDataType::DOUBLE: return BindArg::of(real);
        case SQLiteDataType::TEXT: return BindArg::of(bytes);
        case SQLiteDataType::TEXT16: return BindArg::of(wide);
        case SQLiteDataType::BLOB: return BindArg::of(blob());
        default: return BindArg::of(SQLiteData::ofNull());
        }
    }
    // The names table is indexed by the kind's integer value, so its order must follow
    // SQLiteDataType's, with slot 0 unnamed. Doubles print their bits in hex, so 0.0 and -0.0 are
    // told apart in a report.
    std::string describe() const {
        static const char* const names[] = {"", "INT", "LONG", "DOUBLE", "TEXT", "TEXT16", "BLOB", "NULL"};
        std::ostringstream out;
        out << names[static_cast<int>(kind)];
        if (storageClass() == SQLiteInternalType::INTEGER) out << " " << integer;
        if (kind == SQLiteDataType::DOUBLE) out << " bits " << std::hex << std::bit_cast<uint64_t>(real);
        if (storageClass() == SQLiteInternalType::TEXT || kind == SQLiteDataType::BLOB) {
            out << " " << bytes.size() << " bytes";
            if (bytes.size() <= 24) out << " " << model_test::quoted(bytes);
        }
        return out.str();
    }
};

// Code points below 0x10000 take one unit; others split into a surrogate pair. For U+1F600:
// 0x1F600 - 0x10000 = 0xF600, 0xF600 >> 10 = 0x3D gives 0xD83D, and 0xF600 & 0x3FF = 0x200 gives
// 0xDE00.
void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
}

// A length: mostly short, sometimes empty, now and then large.
int randomLength(Trial& run) {
    // One draw in five is empty. Of the rest, one in forty is 20000 to 70000 long, and the others
    // are 1 to 40.
    if (run.oneIn(5)) return 0;
    if (run.oneIn(40)) return run.between(20000, 70000);
    return run.between(1, 40);
}

Value randomValue(Trial& run) {
    // Zero, plus and minus one, the int32 limits, 2^32 (the first value past 32 bits) and the
    // int64 limits.
    static const std::vector<int64_t> integers = {0,
                                                  1,
                                                  -1,
                                                  std::numeric_limits<int32_t>::max(),
                                                  std::numeric_limits<int32_t>::min(),
                                                  int64_t{1} << 32,
                                                  std::numeric_limits<int64_t>::max(),
                                                  std::numeric_limits<int64_t>::min()};
    static const std::vector<double> reals = {0.0,
                                              -0.0,
                                              0.1,
                                              -2.5e-300,
                                              std::numeric_limits<double>::denorm_min(),
                                              std::numeric_limits<double>::max(),
                                              std::numeric_limits<double>::lowest(),
                                              std::numeric_limits<double>::infinity(),
                                              -std::numeric_limits<double>::infinity(),
                                              1e15 + 0.5};
    // One-, two-, three- and four-byte characters, and NUL.
    static const std::vector<char32_t> characters = {U'a', U'Z',  U' ',   U'\0',  U'\n',
                                                     0xE9, 0x5D0, 0x4E2D, 0xFFFD, 0x1F600};
    Value v;
    // Seven outcomes: cases 3 and 4 both give text, so texts are drawn twice as often as any other
    // kind, and 6 falls to NULL.
    switch (run.between(0, 6)) {
    case 0:
        v.kind = SQLiteDataType::INT;
        // Table values are narrowed modulo 2^32 (C++20 conversion). So 2^32 and the int64 minimum
        // both become 0, and the int64 maximum becomes -1.
        v.integer = run.oneIn(2) ? static_cast<int32_t>(run.pick(integers)) : run.between(-100000, 100000);
        break;
    case 1:
        v.kind = SQLiteDataType::LONG;
        // A 31-bit signed value shifted by 0 to 32 bits. Magnitudes reach 2^62, e.g. -(2^30) << 32
        // = -2^62, which still fits in int64.
        v.integer = run.oneIn(2) ? run.pick(integers)
                                 : (static_cast<int64_t>(run.between(-(1 << 30), 1 << 30)) << run.between(0, 32));
        break;
    case 2:
        v.kind = SQLiteDataType::DOUBLE;
        // m times 2^e with |m| at most 2^30 and e in -60..60 is exactly representable, so the
        // bit-for-bit checks are fair. No NaN is ever drawn.
        v.real = run.oneIn(2) ? run.pick(reals) : std::ldexp(run.between(-(1 << 30), 1 << 30), run.between(-60, 60));
        break;
    case 3:
    case 4: {
        // Both forms are built from the same characters below, so a text of either kind has a
        // known UTF-8 and UTF-16 reading.
        v.kind = run.oneIn(2) ? SQLiteDataType::TEXT : SQLiteDataType::TEXT16;
        const int n = randomLength(run);
        // Large texts repeat one character: building them costs nothing then.
        const char32_t repeated = run.pick(characters);
        for (int i = 0; i < n; ++i) {
            // Only the large lengths (20000 and up) exceed 1000, so short texts mix characters
            // freely.
            const char32_t c = n > 1000 ? repeated : run.pick(characters);
            kit::kithelper::utils::appendUtf8(v.bytes, c);
            appendUtf16(v.wide, c);
        }
        break;
    }
    case 5: {
        v.kind = SQLiteDataType::BLOB;
        const int n = randomLength(run);
        v.bytes.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            v.bytes[static_cast<size_t>(i)] = static_cast<char>(n > 1000 ? i : run.between(0, 255));
        break;
    }
    default: v.kind = SQLiteDataType::SQL_NULL; break;
    }
    return v;
}

// Copies a span into a string so blob readings compare with Value::bytes.
std::string bytesOf(std::span<const uint8_t> b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

// How the values get into the statement.
enum class Bind {
    Typed,  // bindInt .. bindNull
    Static,  // the borrowing text and blob binds
    ValueView,  // bindValue of views
    ValueCopy,  // bindValue of copies
    All,  // bindAll
    Named,  // bindNamed
    ArgList,  // bindArgs with C++ values
    CursorValues,  // Cursor.executeWithValues
    CursorNamed,  // Cursor.executeWithNamed
    CursorArgs,  // Cursor.executeWithArgs
    Stored,  // inserted into a table, then selected
    Function,  // passed through a user function that answers its argument
    Count
};
// One name for each of the twelve ways before Count, in the enum's order, indexed by the way's
// integer value.
const char* const kBindNames[] = {"typed",    "static",        "value view",   "value copy",  "all",    "named",
                                  "arg list", "cursor values", "cursor named", "cursor args", "stored", "function"};

// Indexes are 0-based here; the single-parameter insert binds at 0. With borrowed set, the Static
// binds keep pointing into v, so v must outlive the statement's step.
void bindTyped(Statement& s, int32_t i, const Value& v, bool borrowed) {
    switch (v.kind) {
    case SQLiteDataType::INT: s.bindInt(i, static_cast<int32_t>(v.integer)); break;
    case SQLiteDataType::LONG: s.bindLong(i, v.integer); break;
    case SQLiteDataType::DOUBLE: s.bindDouble(i, v.real); break;
    case SQLiteDataType::TEXT: borrowed ? s.bindTextStatic(i, v.bytes) : s.bindText(i, v.bytes); break;
    case SQLiteDataType::TEXT16: borrowed ? s.bindText16Static(i, v.wide) : s.bindText16(i, v.wide); break;
    case SQLiteDataType::BLOB: borrowed ? s.bindBlobStatic(i, v.blob()) : s.bindBlob(i, v.blob()); break;
    default: s.bindNull(i); break;
    }
}

// Reads column `i` every way `reader` (a Statement or a Cursor) offers and
// compares with `v`. Each view is compared before the next read, which may
// convert the column and end the view.
template <typename Reader>
void checkColumn(Trial& run, Reader& r, int32_t i, const Value& v) {
    // Every failure message names the column and the value drawn for it.
    const std::string at = "column " + std::to_string(i) + " (" + v.describe() + ")";
    run.expectEq(r.getColumnType(i), static_cast<int32_t>(v.storageClass()), at + " storage class");
    // Read in the form the column's own storage class implies, then checked against the kind that
    // class maps to.
    const SQLiteData byClass = r.getValue(i, SQLiteDataType::BY_STORAGE_CLASS);
    run.expectEq(static_cast<int>(byClass.kind), static_cast<int>(kindOfStorageClass(v.storageClass())),
                 at + " kind by storage class");
    switch (v.storageClass()) {
    case SQLiteInternalType::INTEGER:
        run.expectEq(byClass.longValue(), v.integer, at + " value by storage class");
        run.expectEq(r.getLong(i), v.integer, at + " getLong");
        // getInt is expected to narrow like a C++ cast. A LONG of 2^32 reads as 0 and the int64
        // maximum reads as -1.
        run.expectEq(r.getInt(i), static_cast<int32_t>(v.integer), at + " getInt");
        run.expectEq(r.getValue(i, SQLiteDataType::INT).intValue(), static_cast<int32_t>(v.integer), at + " INT");
        break;
    case SQLiteInternalType::FLOAT: {
        // Compared as bits, so -0.0, infinities and denormals must come back exact, not just
        // numerically equal.
        const uint64_t bits = std::bit_cast<uint64_t>(v.real);
        run.expectEq(std::bit_cast<uint64_t>(byClass.doubleValue()), bits, at + " value by storage class");
        run.expectEq(std::bit_cast<uint64_t>(r.getDouble(i)), bits, at + " getDouble");
        break;
    }
    case SQLiteInternalType::TEXT:
        run.expectEq(std::string(byClass.text()), v.bytes, at + " value by storage class");
        // Only readers that offer peeks are asked, decided at compile time. Each peek is compared
        // at once, before a later read may convert the column.
        if constexpr (requires { r.peekText(i); }) {
            run.expectEq(std::string(r.peekText(i)), v.bytes, at + " peekText");
            run.expectEq(std::u16string(r.peekText16(i)), v.wide, at + " peekText16");
        }
        run.expectEq(r.getText16(i), v.wide, at + " getText16");
        run.expectEq(r.getText(i), v.bytes, at + " getText");
        run.expectEq(std::u16string(r.getValue(i, SQLiteDataType::TEXT16).text16()), v.wide, at + " TEXT16");
        run.expectEq(std::string(r.getValue(i, SQLiteDataType::TEXT).text()), v.bytes, at + " TEXT");
        // Whichever encoding the database stores, a text read as a blob is expected to hold its
        // UTF-8 bytes.
        run.expectEq(bytesOf(r.getValue(i, SQLiteDataType::BLOB).blob()), v.bytes, at + " TEXT as BLOB");
        break;
    case SQLiteInternalType::BLOB:
        run.expectEq(bytesOf(byClass.blob()), v.bytes, at + " value by storage class");
        if constexpr (requires { r.peekBlob(i); }) run.expectEq(bytesOf(r.peekBlob(i)), v.bytes, at + " peekBlob");
        run.expectEq(bytesOf(r.getBlob(i)), v.bytes, at + " getBlob");
        run.expectEq(bytesOf(r.getValue(i, SQLiteDataType::BLOB).blob()), v.bytes, at + " BLOB");
        break;
    // NULL reads as an empty text, an empty blob and 0.
    case SQLiteInternalType::SQL_NULL:
        run.expectEq(r.getText(i), std::string(), at + " getText");
        run.expectEq(r.getBlob(i).size(), size_t{0}, at + " getBlob");
        run.expectEq(r.getLong(i), int64_t{0}, at + " getLong");
        break;
    }
}

// Each seed opens a fresh database, and its trips share it. The shared table is why the Stored
// path clears it first.
class SQLiteRoundTripModel : public ::testing::Test {
protected:
    // A new database for each seed, storing texts in UTF-8 or UTF-16, with a
    // table whose column has no declared type (no affinity changes a value)
    // and a function that answers its argument, registered for either form.
    void openDatabase(Trial& run) {
        db = Connection::create();
        db->open(":memory:");
        const bool wide = run.oneIn(2);
        const bool wideFunction = run.oneIn(2);
        run.step("database ", wide ? "UTF-16" : "UTF-8", ", function ", wideFunction ? "UTF-16" : "UTF-8");
        if (wide) db->createCursor()->execute("PRAGMA encoding = 'UTF-16le'");
        db->createCursor()->execute("create table t(v)");
        // echo hands back its one argument. Registering it as UTF-16 or UTF-8 forces text through
        // the conversion between the database's encoding and the function's, in both directions.
        db->createFunctionFromDelegate([](const std::vector<SQLiteData>& args) { return args[0]; }, "echo", 1,
                                       wideFunction ? SQLiteEncoding::UTF16 : SQLiteEncoding::UTF8);
    }

    Ref<Connection> db;

    // "select ?, ?" or "select :p0, :p1" or "select echo(?), echo(?)".
    static std::string selectList(size_t n, const char* shape) {
        // shape is a printf format; the "?" shape has no %d, so the index is ignored. For n=2 and
        // ":p%d" this gives "select :p0, :p1", which fits the 32-byte buffer easily.
        std::string sql = "select ";
        for (size_t i = 0; i < n; ++i) {
            if (i) sql += ", ";
            char one[32];
            std::snprintf(one, sizeof one, shape, static_cast<int>(i));
            sql += one;
        }
        return sql;
    }

    // Runs one statement of the values through `bind` and checks the row.
    void roundTrip(Trial& run, Bind bind, const std::vector<Value>& values) {
        // Every form is built up front, whichever way is drawn. The named keys follow selectList's
        // ":p%d", and views in data point into values, which stays alive for the whole call.
        const size_t n = values.size();
        auto cursor = db->createCursor();
        auto statement = db->createStatement();
        std::vector<SQLiteData> data;
        std::map<std::string, SQLiteData> named;
        std::vector<BindArg> args;
        for (size_t i = 0; i < n; ++i) {
            data.push_back(run.oneIn(2) ? values[i].view() : values[i].copy());
            named[":p" + std::to_string(i)] = data.back();
            args.push_back(values[i].arg());
        }
        bool onCursor = false;
        switch (bind) {
        case Bind::Typed:
        case Bind::Static:
        case Bind::ValueView:
        case Bind::ValueCopy:
        case Bind::All:
        case Bind::Named:
        case Bind::ArgList:
        case Bind::Function:
            // Named uses ":p%d" placeholders and Function wraps each in echo(?); all other ways
            // use plain "?".
            statement->prepareOrThrow(selectList(n, bind == Bind::Named      ? ":p%d"
                                                    : bind == Bind::Function ? "echo(?)"
                                                                             : "?"));
            // The whole-row binds run first; the loop below binds per index only for the ways that
            // bind one value at a time.
            if (bind == Bind::All) statement->bindAll(data);
            if (bind == Bind::Named) statement->bindNamed(named);
            if (bind == Bind::ArgList) statement->bindArgList(args);
            for (size_t i = 0; i < n; ++i) {
                const auto index = static_cast<int32_t>(i);
                if (bind == Bind::Typed || bind == Bind::Function) bindTyped(*statement, index, values[i], false);
                if (bind == Bind::Static) bindTyped(*statement, index, values[i], true);
                if (bind == Bind::ValueView) statement->bindValue(index, values[i].view());
                if (bind == Bind::ValueCopy) statement->bindValue(index, values[i].copy());
            }
            // Half the time the statement runs through a cursor, which reads it.
            onCursor = run.oneIn(2);
            // A statement that runs through a cursor is then read through that cursor, so the
            // check below uses onCursor to choose the reader.
            if (onCursor)
                run.expect(cursor->executeStatement(statement), "a row");
            else
                run.expectEq(statement->step(), SQLITE_ROW, "step");
            break;
        case Bind::CursorValues:
            onCursor = true;
            run.expect(cursor->executeWithValues(selectList(n, "?"), data), "a row");
            break;
        case Bind::CursorNamed:
            onCursor = true;
            run.expect(cursor->executeWithNamed(selectList(n, ":p%d"), named), "a row");
            break;
        case Bind::CursorArgs:
            onCursor = true;
            run.expect(cursor->executeWithArgs(selectList(n, "?"), args), "a row");
            break;
        case Bind::Stored: {
            // Clears rows left by an earlier Stored trip on the same seed, so one row per value
            // comes back.
            db->createCursor()->execute("delete from t");
            auto insert = db->createStatement();
            insert->prepareOrThrow("insert into t(v) values (?)");
            for (const Value& v : values) {
                // Resetting before every bind lets one insert statement be reused; the first reset
                // is on a fresh statement.
                insert->reset();
                // Borrowing or copying is drawn per row. values outlives the insert, so borrowed
                // binds stay valid.
                bindTyped(*insert, 0, v, run.oneIn(2));
                run.expectEq(insert->step(), SQLITE_DONE, "insert");
            }
            insert->finalize();
            // One row per value: the statement reads them in turn.
            statement->prepareOrThrow("select v from t order by rowid");
            for (size_t i = 0; i < n; ++i) {
                run.expectEq(statement->step(), SQLITE_ROW, "row " + std::to_string(i));
                checkColumn(run, *statement, 0, values[i]);
            }
            run.expectEq(statement->step(), SQLITE_DONE, "rows end");
            // Each row was already checked, so the column loop below is skipped.
            return;
        }
        // Count is never drawn, since the pick stops one below it.
        case Bind::Count: break;
        }
        // Value i sits in column i, so a wrong parameter index shows as a mismatch here.
        for (size_t i = 0; i < n; ++i) {
            if (onCursor)
                checkColumn(run, *cursor, static_cast<int32_t>(i), values[i]);
            else
                checkColumn(run, *statement, static_cast<int32_t>(i), values[i]);
        }
    }
};

// Forty seeds, each running thirty trips of one to four values.
TEST_F(SQLiteRoundTripModel, EveryKindThroughEveryPath) {
    model_test::forEachSeed(40, [&](Trial& run) {
        openDatabase(run);
        for (int trip = 0; trip < 30; ++trip) {
            // The way is drawn from 0 to Count - 1, so all twelve ways can occur.
            const auto bind = static_cast<Bind>(run.between(0, static_cast<int>(Bind::Count) - 1));
            std::vector<Value> values;
            const int n = run.between(1, 4);
            std::string described;
            for (int i = 0; i < n; ++i) {
                values.push_back(randomValue(run));
                described += " [" + values.back().describe() + "]";
            }
            // Labels the trip with the way and each value's description before it runs, so a
            // failure can be traced to what was bound.
            run.step(kBindNames[static_cast<int>(bind)], described);
            roundTrip(run, bind, values);
        }
    });
}

}  // namespace
