/*
 * Wraps one SQLite prepared statement: it prepares SQL text and keeps the part not consumed, binds
 * parameters, then steps, resets and finalizes, and reads the current row's columns. Indexes are
 * 0-based throughout: parameterNumber shifts them to SQLite's 1-based parameter numbers, while
 * column reads pass them on unchanged. Calls during which the connection says user code may run
 * (the authorizer, functions, the commit hook) first take a reference to the statement, so it
 * outlives a release of its last reference. While sqlite3_step runs, stepping_ turns prepare,
 * step, reset and finalize into SQLITE_MISUSE. rowColumns_ holds the column count of the row the
 * last step returned, and 0 when there is none.
 */
#include <climits>
#include <utility>

#include "kit/kithelper/Scopes.h"
#include "vexa/database/sqlite/Base.h"

namespace vexa::database::sqlite {

namespace {

// SQLite takes lengths as int; a longer text cannot be handed over whole.
int byteLength(size_t n) {
    // Example: 3 GiB of text on a 64-bit build is more than INT_MAX (2147483647), so it throws
    // SQLITE_TOOBIG instead of wrapping to a negative length.
    if (n > static_cast<size_t>(INT_MAX)) throw SQLiteVMException(SQLITE_TOOBIG);
    return static_cast<int>(n);
}

// SQLite's parameter number of a 0-based index. The last int has no number
// after it: it gets 0, which SQLite rejects as out of range like any other
// index without a parameter.
int parameterNumber(int32_t index) { return index == INT_MAX ? 0 : index + 1; }

}  // namespace

// Calls finalizeHandle directly rather than finalize, so destruction neither checks stepping_ nor
// takes a reference to an object that is going away.
Statement::~Statement() {
    if (handle_) finalizeHandle();
}

// An empty Ref holds nothing, so where no user code can run, the per-call cost is only the check.
Ref<Statement> Statement::holdWhileUserCodeRuns() {
    return connection_->mayRunUserCode() ? keepAlive(this) : Ref<Statement>();
}

void Statement::raiseNotAvailable(std::source_location where) {
    throw SQLiteWrapperException("Statement Not Available", nullptr, where);
}

void Statement::raiseNoRowColumn(std::source_location where) {
    throw SQLiteWrapperException("Not A Row Or Column Index Out Of Range", nullptr, where);
}

void Statement::checkAvailable() const { requireHandle(); }

void Statement::checkConnection() const {
    if (!connection_->isOpen()) throw SQLiteWrapperException("Connection Not Available");
}

void Statement::checkBind(int rc) const {
    if (rc != SQLITE_OK) throw SQLiteVMException(rc);
}

// ---- Preparing -------------------------------------------------------------

int32_t Statement::prepareWithTail(std::string_view sql, std::string_view& rest) {
    checkConnection();
    // A prepare reached from inside sqlite3_step would replace the handle being stepped, so it is
    // refused before any state changes.
    if (stepping_) return SQLITE_MISUSE;
    // Preparing asks the authorizer, and ending the last run may commit.
    const Ref<Statement> alive = holdWhileUserCodeRuns();
    // The old handle's finalize result is dropped; only the new prepare's code is returned.
    if (handle_) finalize();
    rowColumns_ = 0;
    // SQLite reads the text through its pointer even when it is empty.
    if (sql.data() == nullptr) sql = std::string_view("", 0);
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(connection_->getHandle(), sql.data(), byteLength(sql.size()), &handle_, &tail);
    // SQLite leaves the tail unset when it fails before parsing anything.
    const size_t consumed = tail ? static_cast<size_t>(tail - sql.data()) : sql.size();
    sql_.assign(sql.substr(0, consumed));
    rest = sql.substr(consumed);
    QL_INVARIANT(stateHolds());
    return rc;
}

// Any text after the first statement is ignored here.
int32_t Statement::prepare(std::string_view sql) {
    std::string_view rest;
    return prepareWithTail(sql, rest);
}

void Statement::prepareOrThrow(std::string_view sql) {
    const int rc = prepare(sql);
    if (rc != SQLITE_OK) throw SQLiteVMException(rc);
}

void Statement::prepareWithTailOrThrow(std::string_view sql, std::string_view& rest) {
    const int rc = prepareWithTail(sql, rest);
    if (rc != SQLITE_OK) throw SQLiteVMException(rc);
}

// ---- Binding ---------------------------------------------------------------------

void Statement::bindAll(const std::vector<SQLiteData>& values) {
    // Element k binds parameter k+1. The first element that fails throws, and the elements before
    // it stay bound.
    for (size_t k = 0; k < values.size(); ++k) bindValue(static_cast<int32_t>(k), values[k]);
}

void Statement::bindNamed(const std::map<std::string, SQLiteData>& values) {
    // Names must include their prefix (":a", "@a", "$a"). An unknown name gives index -1, so
    // parameterNumber gives 0 and checkBind throws SQLite's range error. Binding follows the map's
    // name order.
    for (const auto& [name, value] : values) bindValue(getParameterIndex(name), value);
}

void Statement::bindArgList(const std::vector<BindArg>& args) {
    for (size_t k = 0; k < args.size(); ++k) {
        const auto index = static_cast<int32_t>(k);
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                // The alternative is resolved at compile time. Only a variant alternative outside
                // this list reaches the throwing branch, and it throws only when that element is
                // visited.
                if constexpr (std::is_same_v<V, int32_t>)
                    bindInt(index, v);
                else if constexpr (std::is_same_v<V, int64_t>)
                    bindLong(index, v);
                else if constexpr (std::is_same_v<V, double>)
                    bindDouble(index, v);
                else if constexpr (std::is_same_v<V, std::string_view>)
                    bindText(index, v);
                else if constexpr (std::is_same_v<V, std::u16string_view>)
                    bindText16(index, v);
                else if constexpr (std::is_same_v<V, std::span<const uint8_t>>)
                    bindBlob(index, v);
                else if constexpr (std::is_same_v<V, SQLiteData>)
                    bindValue(index, v);
                else
                    throw SQLiteWrapperException("Invalid Parameter Type");
            },
            args[k].value);
    }
}

template <typename Unit>
void Statement::bindBytes(int32_t index, BindBytesFunction<Unit> bind, const Unit* data, size_t bytes, Bytes owner) {
    // Borrowed bytes go to SQLite with SQLITE_STATIC, so the caller must keep them alive and
    // unchanged until the parameter is rebound or the statement is finalized. Copied bytes use
    // SQLITE_TRANSIENT, so SQLite copies them before returning. byteLength throws before anything
    // is bound.
    requireHandle();
    checkBind(bind(handle_, parameterNumber(index), static_cast<const Unit*>(presentBytes(data)), byteLength(bytes),
                   owner == Bytes::Borrowed ? SQLITE_STATIC : SQLITE_TRANSIENT));
}

void Statement::bindValue(int32_t index, const SQLiteData& value) {
    requireHandle();
    // Works on a copy, so the adapter's conversion leaves the caller's value as it was. Without an
    // adapter, a user kind reaches the switch unchanged.
    SQLiteData v = value;
    if (isUserKind(v.kind)) {
        if (auto adapter = connection_->getUserDataAdapter()) v = adapter->toBase(v);
    }
    // The wrapper's own binds, not overrides: a value binds the same way
    // whatever a subclass does with its typed binds.
    switch (v.kind) {
    case SQLiteDataType::INT: Statement::bindInt(index, v.intValue()); return;
    case SQLiteDataType::LONG: Statement::bindLong(index, v.longValue()); return;
    case SQLiteDataType::DOUBLE: Statement::bindDouble(index, v.doubleValue()); return;
    case SQLiteDataType::TEXT: bindBytes(index, sqlite3_bind_text, v.text().data(), v.length(), Bytes::Copied); return;
    case SQLiteDataType::TEXT16:
        // The length is in bytes, two per UTF-16 unit: a 5-unit text binds 10 bytes.
        bindBytes(index, sqlite3_bind_text16, static_cast<const void*>(v.text16().data()), v.length() * 2,
                  Bytes::Copied);
        return;
    case SQLiteDataType::BLOB:
        bindBytes(index, sqlite3_bind_blob, static_cast<const void*>(v.blob().data()), v.length(), Bytes::Copied);
        return;
    case SQLiteDataType::SQL_NULL: Statement::bindNull(index); return;
    default: throw SQLiteWrapperException("Invalid Parameter (SQLiteData)Type");
    }
}

void Statement::bindInt(int32_t index, int32_t value) {
    requireHandle();
    // Index -1 becomes parameter number 0, which SQLite rejects, so checkBind throws.
    checkBind(sqlite3_bind_int(handle_, parameterNumber(index), value));
}

void Statement::bindLong(int32_t index, int64_t value) {
    requireHandle();
    checkBind(sqlite3_bind_int64(handle_, parameterNumber(index), value));
}

void Statement::bindDouble(int32_t index, double value) {
    requireHandle();
    checkBind(sqlite3_bind_double(handle_, parameterNumber(index), value));
}

void Statement::bindText(int32_t index, std::string_view value) {
    bindBytes(index, sqlite3_bind_text, value.data(), value.size(), Bytes::Copied);
}

void Statement::bindText16(int32_t index, std::u16string_view value) {
    bindBytes(index, sqlite3_bind_text16, static_cast<const void*>(value.data()), value.size() * 2, Bytes::Copied);
}

void Statement::bindBlob(int32_t index, std::span<const uint8_t> value) {
    bindBytes(index, sqlite3_bind_blob, static_cast<const void*>(value.data()), value.size(), Bytes::Copied);
}

void Statement::bindTextStatic(int32_t index, std::string_view value) {
    bindBytes(index, sqlite3_bind_text, value.data(), value.size(), Bytes::Borrowed);
}

void Statement::bindText16Static(int32_t index, std::u16string_view value) {
    bindBytes(index, sqlite3_bind_text16, static_cast<const void*>(value.data()), value.size() * 2, Bytes::Borrowed);
}

void Statement::bindBlobStatic(int32_t index, std::span<const uint8_t> value) {
    bindBytes(index, sqlite3_bind_blob, static_cast<const void*>(value.data()), value.size(), Bytes::Borrowed);
}

void Statement::bindNull(int32_t index) {
    requireHandle();
    checkBind(sqlite3_bind_null(handle_, parameterNumber(index)));
}

int32_t Statement::getParameterCount() {
    requireHandle();
    return sqlite3_bind_parameter_count(handle_);
}

int32_t Statement::getParameterIndex(std::string_view name) {
    requireHandle();
    // Subtracting 1 turns SQLite's 1-based number into a 0-based index, and SQLite's 0 for an
    // unknown name into -1. The copy to std::string supplies the terminating null that a
    // string_view may lack.
    return sqlite3_bind_parameter_index(handle_, std::string(name).c_str()) - 1;
}

std::string Statement::getParameterName(int32_t index) {
    requireHandle();
    // SQLite has no name for a nameless "?" parameter or for a number out of range.
    return std::string(fromCString(sqlite3_bind_parameter_name(handle_, parameterNumber(index))));
}

void Statement::clearBindings() {
    requireHandle();
    // Sets each parameter to NULL one by one; the result codes are not checked.
    const int count = sqlite3_bind_parameter_count(handle_);
    for (int n = 1; n <= count; ++n) sqlite3_bind_null(handle_, n);
}

int32_t Statement::transferBindings(Statement& other) {
    requireHandle();
    other.checkAvailable();
    // Both statements must hold handles or this throws; SQLite's own code is returned rather than
    // thrown.
    return sqlite3_transfer_bindings(handle_, other.handle_);
}

// ---- Running ---------------------------------------------------------------------

int32_t Statement::step() {
    requireHandle();
    if (stepping_) return SQLITE_MISUSE;
    // A user function may drop the last reference; where none can run, the
    // hold (two atomic operations a row) is not taken.
    const Ref<Statement> alive = holdWhileUserCodeRuns();
    int rc = 0;
    {
        // stepping_ is true only inside this block, so a user function that re-enters this
        // statement gets SQLITE_MISUSE. The invariant below checks that it is false again.
        kit::kithelper::FlagScope stepping(stepping_, true, kit::kithelper::atExit, false);
        QL_INVARIANT(stateHolds());
        rc = sqlite3_step(handle_);
    }
    // sqlite3_data_count gives 0 after SQLITE_DONE or an error, so rowColumns_ is non-zero only
    // while a row is current.
    rowColumns_ = sqlite3_data_count(handle_);
    QL_INVARIANT(stateHolds() && !stepping_);
    return rc;
}

int32_t Statement::reset() {
    requireHandle();
    if (stepping_) return SQLITE_MISUSE;
    // Ending a write outside a transaction commits it: the commit hook runs.
    const Ref<Statement> alive = holdWhileUserCodeRuns();
    // After a reset no row is current; SQLite keeps the bound values.
    rowColumns_ = 0;
    return sqlite3_reset(handle_);
}

int32_t Statement::finalize() {
    if (stepping_) return SQLITE_MISUSE;
    // Ending a write outside a transaction commits it: the commit hook runs.
    const Ref<Statement> alive = holdWhileUserCodeRuns();
    return finalizeHandle();
}

int32_t Statement::finalizeHandle() {
    rowColumns_ = 0;
    // With no handle this returns SQLITE_OK, so finalizing twice does nothing the second time.
    if (!handle_) return SQLITE_OK;
    // Unprepared before SQLite lets go of it, so code the finalize runs
    // cannot hand the same handle to SQLite a second time.
    const int rc = sqlite3_finalize(std::exchange(handle_, nullptr));
    QL_INVARIANT(stateHolds());
    return rc;
}

void Statement::finalizeOrThrow() {
    // Without a handle there is nothing to finalize and nothing to throw. A SQLITE_MISUSE from
    // finalize during a step does throw.
    if (!handle_) return;
    const int rc = finalize();
    if (rc != SQLITE_OK) throw SQLiteVMException(rc);
}

// A statement without a handle counts as expired.
bool Statement::isExpired() { return !handle_ || sqlite3_expired(handle_) != 0; }

// Unlike getColumnCount, this answers false instead of throwing when there is no handle.
bool Statement::hasColumns() { return handle_ && sqlite3_column_count(handle_) > 0; }

int32_t Statement::getColumnCount() {
    requireHandle();
    return sqlite3_column_count(handle_);
}

int32_t Statement::getDataCount() {
    requireHandle();
    return sqlite3_data_count(handle_);
}

void Statement::checkRowColumn(int32_t index) { requireRowColumn(index); }

void Statement::checkResultColumn(int32_t index) {
    // Checks against the statement's result columns, not the current row, so declared types and
    // names can be read before any step. getColumnCount throws first when there is no handle.
    if (index < 0 || index >= getColumnCount())
        throw SQLiteWrapperException("Not <Select> Or Column Index Out Of Range");
}

// ---- Reading -------------------------------------------------------------------------
//
// SQLite's rule for texts and blobs: ask for the pointer first, then for the
// size, so the size is that of the form the pointer points to.

int32_t Statement::getInt(int32_t index) {
    requireRowColumn(index);
    return sqlite3_column_int(handle_, index);
}

int64_t Statement::getLong(int32_t index) {
    requireRowColumn(index);
    return sqlite3_column_int64(handle_, index);
}

double Statement::getDouble(int32_t index) {
    requireRowColumn(index);
    return sqlite3_column_double(handle_, index);
}

std::string_view Statement::peekText(int32_t index) {
    requireRowColumn(index);
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(handle_, index));
    const int n = sqlite3_column_bytes(handle_, index);
    // A NULL column gives a null pointer, which reads as an empty view, the same as empty text.
    return p ? std::string_view(p, static_cast<size_t>(n)) : std::string_view();
}

std::u16string_view Statement::peekText16(int32_t index) {
    requireRowColumn(index);
    const auto* p = static_cast<const char16_t*>(sqlite3_column_text16(handle_, index));
    const int n = sqlite3_column_bytes16(handle_, index);
    // sqlite3_column_bytes16 counts bytes; halving gives UTF-16 units, so 10 bytes make 5 units.
    return p ? std::u16string_view(p, static_cast<size_t>(n) / 2) : std::u16string_view();
}

std::span<const uint8_t> Statement::peekBlob(int32_t index) {
    requireRowColumn(index);
    const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(handle_, index));
    // SQLite gives a null pointer for a zero-length blob as well, so it reads as an empty span.
    const int n = sqlite3_column_bytes(handle_, index);
    return p ? std::span<const uint8_t>(p, static_cast<size_t>(n)) : std::span<const uint8_t>();
}

// The qualified call reads through this class's peekText, whatever a subclass overrides.
std::string Statement::getText(int32_t index) { return std::string(Statement::peekText(index)); }

std::u16string Statement::getText16(int32_t index) { return std::u16string(Statement::peekText16(index)); }

std::vector<uint8_t> Statement::getBlob(int32_t index) {
    const auto bytes = Statement::peekBlob(index);
    return {bytes.begin(), bytes.end()};
}

SQLiteData Statement::getValue(int32_t index, SQLiteDataType kind) {
    SQLiteData result;
    // The declared-type mapper goes first: a type it does not know reads by
    // the storage class, like requested kind -1.
    if (kind == SQLiteDataType::BY_DECLARED_TYPE) {
        if (auto mapper = connection_->getDeclTypeMapper()) kind = mapper->lookup(getDeclType(index));
    }
    // The column's storage class in the current row picks the read, so the kind can differ from
    // row to row.
    if (kind == SQLiteDataType::BY_STORAGE_CLASS) kind = kindOfStorageClass(getColumnType(index));

    SQLiteDataType baseKind = kind;
    Ref<IUserDataAdapter> adapter;
    if (isUserKind(kind)) {
        adapter = connection_->getUserDataAdapter();
        // baseKind is the built-in kind actually read; the adapter turns the result back into the
        // user kind afterwards.
        if (adapter) baseKind = adapter->baseKind(kind);
    }
    switch (baseKind) {
    case SQLiteDataType::INT: result = SQLiteData::ofInt(getInt(index)); break;
    case SQLiteDataType::LONG: result = SQLiteData::ofLong(getLong(index)); break;
    case SQLiteDataType::DOUBLE: result = SQLiteData::ofDouble(getDouble(index)); break;
    // The peek views are valid only until the next step or reset, or a conversion of that column,
    // so the value copies them.
    case SQLiteDataType::TEXT: result = SQLiteData::copyText(peekText(index)); break;
    case SQLiteDataType::TEXT16: result = SQLiteData::copyText16(peekText16(index)); break;
    case SQLiteDataType::BLOB: result = SQLiteData::copyBlob(peekBlob(index)); break;
    case SQLiteDataType::SQL_NULL: result = SQLiteData::ofNull(); break;
    default: throw SQLiteWrapperException("Invalid Parameter Type");
    }
    // baseKind differs from kind only when an adapter was found and changed it, so adapter is
    // never null here.
    if (baseKind != kind) result = adapter->fromBase(kind, result);
    return result;
}

int32_t Statement::getColumnType(int32_t index) {
    requireRowColumn(index);
    // The type reflects the stored value only while no conversion has been asked of this column in
    // this row.
    return sqlite3_column_type(handle_, index);
}

std::string Statement::getDeclType(int32_t index) {
    checkResultColumn(index);
    // SQLite has no declared type for a column that is an expression rather than a table column.
    return std::string(fromCString(sqlite3_column_decltype(handle_, index)));
}

std::u16string Statement::getDeclType16(int32_t index) {
    checkResultColumn(index);
    return std::u16string(fromCString16(static_cast<const char16_t*>(sqlite3_column_decltype16(handle_, index))));
}

std::string Statement::getColumnName(int32_t index) {
    checkResultColumn(index);
    return std::string(fromCString(sqlite3_column_name(handle_, index)));
}

std::u16string Statement::getColumnName16(int32_t index) {
    checkResultColumn(index);
    return std::u16string(fromCString16(static_cast<const char16_t*>(sqlite3_column_name16(handle_, index))));
}

}  // namespace vexa::database::sqlite
