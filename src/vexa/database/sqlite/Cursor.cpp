/*
 * Runs SQL on one connection through either the cursor's own statement, prepared anew for each
 * execute call, or a statement handed in, then steps it and counts its rows. prepareOwn,
 * executeStatement and stepped form the execution path. next, the fetch methods and the column
 * reads all act on current_. ownFailureReported_ links stepped to the finalize in prepareOwn and
 * close, so a step failure raises only once. holdWhileStepping keeps the cursor referenced while
 * SQLite may call user code. Script hands out the statements of a text one by one, with consumed_
 * marking how far into sql_ it has prepared.
 */
#include "vexa/database/sqlite/Base.h"

namespace vexa::database::sqlite {

// The cursor creates ownStatement_ once, and every execute call prepares it again rather than
// making a new one.
Cursor::Cursor(Ref<Connection> connection)
    : connection_(std::move(connection)), ownStatement_(connection_->createStatement()) {}

void Cursor::close() {
    const Ref<Cursor> alive = holdWhileStepping();  // the finalize may commit: the commit hook runs
    // As when re-preparing: a failure of the last run that was already raised
    // is not raised a second time by the finalize that closes the cursor.
    const int rc = ownStatement_->finalize();
    if (rc != SQLITE_OK && !ownFailureReported_) throw SQLiteVMException(rc);
    ownFailureReported_ = false;
    closed_ = true;
}

void Cursor::checkOpen() const {
    if (closed_) throw SQLiteWrapperException("Cursor Has Already Closed");
}

void Cursor::checkConnection() const {
    if (!connection_->isOpen()) throw SQLiteWrapperException("Connection Not Available");
}

void Cursor::checkStatement() const {
    if (!current_ || !current_->isPrepared()) throw SQLiteWrapperException("Statement Not Available");
}

void Cursor::raiseNoStatement(std::source_location where) {
    throw SQLiteWrapperException("Statement Not Available", nullptr, where);
}

bool Cursor::hasColumns() { return current_ && current_->hasColumns(); }

bool Cursor::hasRow() { return current_ && current_->isPrepared() && current_->getDataCount() > 0; }

// ---- Executing -------------------------------------------------------------------

// Finishing the last run may commit and preparing asks the authorizer: the
// callers hold the cursor, as its code may drop the last reference.
void Cursor::prepareOwn(std::string_view sql) {
    checkOpen();
    if (ownStatement_->isPrepared()) {
        const int rc = ownStatement_->finalize();
        // A failed last run answers its step's code once more here; that
        // failure was raised when it happened and says nothing about this run.
        if (rc != SQLITE_OK && !ownFailureReported_) throw SQLiteVMException(rc);
    }
    // The flag is cleared before preparing, so a failure in this new run is raised again by the
    // next finalize unless stepped has already raised it.
    ownFailureReported_ = false;
    const int rc = ownStatement_->prepare(sql);
    if (rc != SQLITE_OK) throw SQLiteVMException(rc);
}

bool Cursor::execute(std::string_view sql) {
    const Ref<Cursor> alive = holdWhileStepping();  // see prepareOwn
    prepareOwn(sql);
    return executeStatement(ownStatement_);
}

bool Cursor::executeWithValues(std::string_view sql, const std::vector<SQLiteData>& values) {
    const Ref<Cursor> alive = holdWhileStepping();  // see prepareOwn
    prepareOwn(sql);
    ownStatement_->bindAll(values);
    return executeStatement(ownStatement_);
}

bool Cursor::executeWithNamed(std::string_view sql, const std::map<std::string, SQLiteData>& values) {
    const Ref<Cursor> alive = holdWhileStepping();  // see prepareOwn
    prepareOwn(sql);
    ownStatement_->bindNamed(values);
    return executeStatement(ownStatement_);
}

bool Cursor::executeWithArgs(std::string_view sql, const std::vector<BindArg>& args) {
    const Ref<Cursor> alive = holdWhileStepping();  // see prepareOwn
    prepareOwn(sql);
    ownStatement_->bindArgList(args);
    return executeStatement(ownStatement_);
}

Ref<Cursor> Cursor::holdWhileStepping() {
    // Answers an empty reference when the connection has no user code installed: nothing can then
    // drop the last reference mid-step, so the count is left alone.
    return connection_->mayRunUserCode() ? kit::kithelper::keepAlive(this) : Ref<Cursor>();
}

bool Cursor::executeStatement(const Ref<Statement>& statement) {
    checkOpen();
    const Ref<Cursor> alive = holdWhileStepping();
    // Both checks come before current_ changes, so a refused or null statement leaves the cursor
    // on its previous statement.
    if (!statement || statement->getConnection() != connection_)
        throw SQLiteWrapperException("Same Connection Required");
    current_ = statement;
    // Resetting first makes a statement that has already run start again from its first row.
    statement->reset();
    rowCount_ = 0;
    return stepped(statement->step());
}

// What a step's code means for the cursor: a row, the end, or a failure.
bool Cursor::stepped(int32_t rc) {
    if (rc == SQLITE_ROW) {
        ++rowCount_;
        return true;
    }
    if (rc == SQLITE_DONE) {
        // A statement without result columns ends with rowCount_ set to the connection's change
        // count. For example, an UPDATE touching 3 rows leaves 3. A query keeps the number of rows
        // it stepped.
        if (!hasColumns()) rowCount_ = connection_->getChanges();
        return false;
    }
    // Only the own statement is marked, because only prepareOwn and close finalize it and test the
    // flag.
    if (current_ == ownStatement_) ownFailureReported_ = true;
    throw SQLiteVMException(rc);
}

bool Cursor::next() {
    const Ref<Cursor> alive = holdWhileStepping();
    return stepped(currentChecked().step());
}

void Cursor::reset() {
    const Ref<Cursor> alive = holdWhileStepping();  // ending a write may commit: the commit hook runs
    const int rc = currentChecked().reset();
    if (rc != SQLITE_OK) throw SQLiteVMException(rc);
    rowCount_ = 0;
}

void Cursor::skipRows() {
    // With no row current, nothing is stepped, so a statement already at its end or never run is
    // left as it is.
    if (!hasRow()) return;
    const Ref<Cursor> alive = holdWhileStepping();
    while (next()) {
    }
}

// ---- Scripts ---------------------------------------------------------------------

void Cursor::executeScript(std::string_view sql, const RowCallback& callback) {
    checkOpen();
    // A new Script is made for each call, and the text is prepared statement by statement as
    // runScriptFn walks it.
    runScript(*connection_->createScriptFor(sql), callback);
}

void Cursor::runScript(Script& script, const RowCallback& callback) {
    runScriptFn(script, [&](Cursor& cursor) {
        // Always answers 0, so a RowCallback can never stop the walk early.
        if (callback) callback(cursor);
        return 0;
    });
}

void Cursor::executeScriptFn(std::string_view sql, const StoppableRowCallback& callback) {
    checkOpen();
    runScriptFn(*connection_->createScriptFor(sql), callback);
}

void Cursor::runScriptFn(Script& script, const StoppableRowCallback& callback) {
    checkOpen();
    const auto alive = kit::kithelper::keepAlive(this);  // the row callback may drop the last reference
    script.forEachStatement([&](const Ref<Statement>& statement) {
        // executeStatement already stands on the first row, so the do-while gives the callback
        // that row before next moves on. A nonzero answer stops only this statement's rows; the
        // script's later statements still run.
        if (executeStatement(statement)) {
            do {
                if (callback && callback(*this) != 0) break;
            } while (next());
        }
        // The finalize's code is not checked, so a step failure raised inside the loop is the only
        // error this statement reports.
        statement->finalize();
        return 0;
    });
}

// ---- Fetching --------------------------------------------------------------------

std::vector<SQLiteData> Cursor::fetchRow(const std::vector<SQLiteDataType>& kinds) {
    if (!current_ || !current_->isPrepared()) return {};
    const int32_t n = current_->getDataCount();
    if (n == 0) return {};
    // Empty kinds read every column by storage class. Otherwise at least one kind per column is
    // needed: 3 columns with 2 kinds throws, while with 4 kinds the fourth goes unused.
    if (!kinds.empty() && kinds.size() < static_cast<size_t>(n))
        throw SQLiteWrapperException("Fewer Requested Kinds Than Columns");
    std::vector<SQLiteData> row;
    row.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        row.push_back(current_->getValue(i, kinds.empty() ? SQLiteDataType::BY_STORAGE_CLASS : kinds[i]));
    // The values are copied before stepping, so the returned row is the one current at the call.
    // At the end the data count drops to zero and the next call answers empty.
    next();
    return row;
}

std::vector<std::vector<SQLiteData>> Cursor::fetchAll(const std::vector<SQLiteDataType>& kinds) {
    const Ref<Cursor> alive = holdWhileStepping();
    std::vector<std::vector<SQLiteData>> rows;
    // An empty row ends the loop. Since fetchRow answers empty when no columns are present, this
    // never cuts off real rows.
    for (auto row = fetchRow(kinds); !row.empty(); row = fetchRow(kinds)) rows.push_back(std::move(row));
    return rows;
}

std::vector<std::vector<SQLiteData>> Cursor::fetchMany(const std::vector<SQLiteDataType>& kinds, int32_t n) {
    const Ref<Cursor> alive = holdWhileStepping();
    std::vector<std::vector<SQLiteData>> rows;
    // A count of zero or below fetches nothing.
    for (int32_t k = 0; k < n; ++k) {
        auto row = fetchRow(kinds);
        if (row.empty()) break;
        rows.push_back(std::move(row));
    }
    return rows;
}

// ---- Reads of the current statement ------------------------------------------------

int32_t Cursor::getResultColumnCount() { return currentChecked().getColumnCount(); }
int32_t Cursor::getResultDataCount() { return currentChecked().getDataCount(); }
int32_t Cursor::getInt(int32_t index) { return currentChecked().getInt(index); }
int64_t Cursor::getLong(int32_t index) { return currentChecked().getLong(index); }
double Cursor::getDouble(int32_t index) { return currentChecked().getDouble(index); }
std::string Cursor::getText(int32_t index) { return currentChecked().getText(index); }
std::u16string Cursor::getText16(int32_t index) { return currentChecked().getText16(index); }
std::vector<uint8_t> Cursor::getBlob(int32_t index) { return currentChecked().getBlob(index); }
SQLiteData Cursor::getValue(int32_t index, SQLiteDataType kind) { return currentChecked().getValue(index, kind); }
int32_t Cursor::getColumnType(int32_t index) { return currentChecked().getColumnType(index); }
std::string Cursor::getDeclType(int32_t index) { return currentChecked().getDeclType(index); }
std::u16string Cursor::getDeclType16(int32_t index) { return currentChecked().getDeclType16(index); }
std::string Cursor::getColumnName(int32_t index) { return currentChecked().getColumnName(index); }
std::u16string Cursor::getColumnName16(int32_t index) { return currentChecked().getColumnName16(index); }

// ---- Script ----------------------------------------------------------------------

void Script::setSql(std::string_view sql) {
    sql_.assign(sql);
    consumed_ = 0;
    count_ = 0;
}

void Script::rewind() {
    consumed_ = 0;
    count_ = 0;
}

Ref<Statement> Script::nextStatement() {
    const auto alive = kit::kithelper::keepAlive(this);  // the authorizer may drop the last reference
    // A stretch without SQL (blanks, a comment, a lone semicolon between two
    // statements) prepares to nothing; the statements after it still run.
    while (consumed_ < sql_.size()) {
        auto statement = connection_->createStatement();
        std::string_view rest;
        // The example: with 20 characters left and rest holding 12, advanced is 8 and consumed_
        // moves past those 8.
        const int rc = statement->prepareWithTail(std::string_view(sql_).substr(consumed_), rest);
        const size_t advanced = sql_.size() - consumed_ - rest.size();
        // consumed_ moves before the code is checked, so it already stands past the text that was
        // just prepared.
        consumed_ += advanced;
        if (rc != SQLITE_OK) throw SQLiteVMException(rc);
        if (statement->isPrepared()) {
            ++count_;
            return statement;
        }
        if (advanced == 0) break;  // SQLite consumed nothing: nothing more to find
    }
    // Moving to the end makes every later call answer null at once, until setSql or rewind.
    consumed_ = sql_.size();
    return nullptr;
}

int32_t Script::forEachStatement(const std::function<int32_t(const Ref<Statement>&)>& callback) {
    const auto alive = kit::kithelper::keepAlive(this);  // the callback may drop the last reference
    for (auto statement = nextStatement(); statement; statement = nextStatement()) {
        // The first nonzero answer stops the walk and is handed back. Walking every statement
        // answers 0.
        if (const int32_t answer = callback(statement); answer != 0) return answer;
    }
    return 0;
}

}  // namespace vexa::database::sqlite
