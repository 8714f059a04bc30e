#include "vexa/database/sqlite/Base.h"
#include "vexa/database/sqlite/ReadOnlyVfs.h"
#include "vexa/database/sqlite/Trampolines.h"
#include "vexa/database/sqlite/_ureg.h"

namespace vexa::database::sqlite {

namespace {

// A registration with encoding ANY is known to SQLite under each of the three
// concrete encodings, and UTF-16 in native order under little-endian (the
// only order of the machines this runs on); the maps mirror that, so the
// object stays referenced for as long as SQLite may call it under any of them.
std::vector<int32_t> functionMapEncodings(int32_t encoding) {
    if (encoding == SQLiteEncoding::ANY)
        return {SQLiteEncoding::UTF8, SQLiteEncoding::UTF16LE, SQLiteEncoding::UTF16BE};
    if (encoding == SQLiteEncoding::UTF16) return {SQLiteEncoding::UTF16LE};
    return {encoding};
}

int32_t collationMapEncoding(int32_t encoding) {
    return encoding == SQLiteEncoding::UTF16 ? SQLiteEncoding::UTF16LE : encoding;
}

// Removes every entry of the key; answers whether all of them were there.
template <typename Map>
bool eraseFunctionEntries(Map& map, std::string_view name, int32_t argCount, int32_t encoding) {
    bool all = true;
    for (int32_t e : functionMapEncodings(encoding)) {
        if (map.erase({std::string(name), argCount, e}) == 0) all = false;
    }
    return all;
}

using FunctionCallback = void (*)(sqlite3_context*, int, sqlite3_value**);
using FinalCallback = void (*)(sqlite3_context*);

// Registers a function or an aggregate (whichever callbacks are given) with
// SQLite, then keeps the object referenced under every encoding SQLite now
// knows it by.
//
// SQLite registers encoding ANY as three registrations in turn (UTF-8,
// UTF-16LE, UTF-16BE) and stops at the first it refuses, keeping the ones
// before it: a refused registration may still have handed SQLite the object.
// Which encodings it took cannot be asked, so such an object goes to
// `refused`, which holds it until the connection closes.
template <typename Map, typename Registered>
void registerFunction(sqlite3* db, Map& map, std::vector<Ref<Object>>& refused, const Ref<Registered>& object,
                      FunctionCallback function, FunctionCallback step, FinalCallback final) {
    const std::string name(object->getName());
    const int32_t count = object->getArgumentCount();
    const int32_t encoding = object->getEncoding();
    const int rc = sqlite3_create_function(db, name.c_str(), count, encoding, object.get(), function, step, final);
    if (rc != SQLITE_OK) {
        if (encoding == SQLiteEncoding::ANY) refused.push_back(object);
        throw SQLiteVMException(rc);
    }
    for (int32_t e : functionMapEncodings(encoding)) map.insert_or_assign({name, count, e}, object);
}

// Unregisters a name from SQLite, then lets go of the objects kept for it;
// `missing` is the error when none was kept.
template <typename Map>
void unregisterFunction(sqlite3* db, Map& map, std::string_view name, int32_t argCount, int32_t encoding,
                        const char* missing) {
    const std::string zname(name);
    const int rc = sqlite3_create_function(db, zname.c_str(), argCount, encoding, nullptr, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw SQLiteVMException(rc);
    if (!eraseFunctionEntries(map, name, argCount, encoding)) throw SQLiteWrapperException(missing);
}

}  // namespace

Connection::Connection() = default;

Connection::~Connection() {
    if (!isOpen()) return;
    try {
        closeHandle();
    } catch (...) {
        // A destructor cannot report; statements hold the connection, so
        // only statements made behind the wrapper's back can cause this.
    }
}

void Connection::open(std::string_view path) {
    openWith(path, [this] { return sqlite3_open(fileName_.c_str(), &handle_); });
}

void Connection::openReadOnly(std::string_view path) {
    const char* const vfs = readonlyvfs::name();
    if (!vfs) throw SQLiteWrapperException("Read-Only File Layer Not Available");
    openWith(path, [&] { return sqlite3_open_v2(fileName_.c_str(), &handle_, SQLITE_OPEN_READONLY, vfs); });
    // The layer makes no file, temporary files included.
    execSimple("PRAGMA temp_store=MEMORY;");
}

void Connection::openWith(std::string_view path, const std::function<int()>& openFile) {
    if (closed_) throw SQLiteWrapperException("Connection Has Already Closed");
    if (handle_) throw SQLiteWrapperException("Connection Has Already Opened");
    fileName_ = std::string(path);
    const int rc = openFile();
    // SQLite hands back a handle even when it fails; it stays, so isOpen
    // holds and close releases it.
    if (rc != SQLITE_OK) throw SQLiteVMException("Can't Open Connection", rc);
}

void Connection::close() {
    // Closing in a transaction rolls it back: the rollback hook may drop the
    // last reference.
    const auto alive = keepAlive(this);
    closeHandle();
}

void Connection::closeHandle() {
    if (!handle_) return;
    const int rc = sqlite3_close(handle_);
    if (rc != SQLITE_OK)
        throw SQLiteVMException(
            "Connection Is Still Available, Close All Cursors And Statements Created By It And Try Again", rc);
    handle_ = nullptr;
    closed_ = true;
    refusedButHeld_.clear();  // SQLite calls none of them any more
}

void Connection::checkAvailable() const {
    if (!handle_) throw SQLiteWrapperException("Connection Not Available");
}

void Connection::interrupt() {
    checkAvailable();
    sqlite3_interrupt(handle_);
}

void Connection::setBusyTimeout(int32_t milliseconds) {
    checkAvailable();
    sqlite3_busy_timeout(handle_, milliseconds);
}

// ---- User functions, aggregates, collations --------------------------------

void Connection::createFunction(const Ref<IUserFunction>& function) {
    checkAvailable();
    if (!function) throw SQLiteWrapperException("User Function NULL");
    registerFunction(handle_, functions_, refusedButHeld_, function, trampoline::function, nullptr, nullptr);
    mayRunUserCode_ = true;
}

void Connection::createFunctionFromDelegate(UserFunctionDelegate fn, std::string_view name, int32_t argCount,
                                            int32_t encoding) {
    createFunction(kit::make<UserFunctionProxy>(std::move(fn), name, argCount, encoding));
}

void Connection::createFunctionFromPointer(UserFunctionPointer fn, std::string_view name, int32_t argCount,
                                           int32_t encoding) {
    createFunction(kit::make<UserFunctionProxy>(fn, name, argCount, encoding));
}

void Connection::removeFunction(const Ref<IUserFunction>& function) {
    checkAvailable();
    if (!function) throw SQLiteWrapperException("User Function NULL");
    removeFunctionByName(function->getName(), function->getArgumentCount(), function->getEncoding());
}

void Connection::removeFunctionByName(std::string_view name, int32_t argCount, int32_t encoding) {
    checkAvailable();
    unregisterFunction(handle_, functions_, name, argCount, encoding, "User Function Not Exist");
}

void Connection::createAggregate(const Ref<IUserAggregate>& aggregate) {
    checkAvailable();
    if (!aggregate) throw SQLiteWrapperException("User Aggregate NULL");
    registerFunction(handle_, aggregates_, refusedButHeld_, aggregate, nullptr, trampoline::step, trampoline::final);
    mayRunUserCode_ = true;
}

void Connection::createAggregateFromDelegate(AggregateStepDelegate step, AggregateFinalDelegate final,
                                             std::string_view name, int32_t argCount, int32_t encoding) {
    createAggregate(kit::make<UserAggregateProxy>(std::move(step), std::move(final), name, argCount, encoding));
}

void Connection::createAggregateFromPointer(AggregateStepPointer step, AggregateFinalPointer final,
                                            std::string_view name, int32_t argCount, int32_t encoding) {
    createAggregate(kit::make<UserAggregateProxy>(step, final, name, argCount, encoding));
}

void Connection::removeAggregate(const Ref<IUserAggregate>& aggregate) {
    checkAvailable();
    if (!aggregate) throw SQLiteWrapperException("User Aggregate NULL");
    removeAggregateByName(aggregate->getName(), aggregate->getArgumentCount(), aggregate->getEncoding());
}

void Connection::removeAggregateByName(std::string_view name, int32_t argCount, int32_t encoding) {
    checkAvailable();
    unregisterFunction(handle_, aggregates_, name, argCount, encoding, "User Aggregate Not Exist");
}

void Connection::createCollation(const Ref<IUserCollation>& collation) {
    checkAvailable();
    if (!collation) throw SQLiteWrapperException("User Collation NULL");
    const std::string name(collation->getName());
    const int32_t encoding = collation->getEncoding();
    const int rc = sqlite3_create_collation(handle_, name.c_str(), encoding, collation.get(), trampoline::collation);
    if (rc != SQLITE_OK) throw SQLiteVMException(rc);
    collations_.insert_or_assign({name, collationMapEncoding(encoding)}, collation);
    mayRunUserCode_ = true;
}

void Connection::createCollationFromDelegate(CollationDelegate fn, std::string_view name, int32_t encoding) {
    createCollation(kit::make<UserCollationProxy>(std::move(fn), name, encoding));
}

void Connection::createCollationFromPointer(CollationPointer fn, std::string_view name, int32_t encoding) {
    createCollation(kit::make<UserCollationProxy>(fn, name, encoding));
}

void Connection::removeCollation(const Ref<IUserCollation>& collation) {
    checkAvailable();
    if (!collation) throw SQLiteWrapperException("User Collation NULL");
    removeCollationByName(collation->getName(), collation->getEncoding());
}

void Connection::removeCollationByName(std::string_view name, int32_t encoding) {
    checkAvailable();
    const std::string zname(name);
    const int rc = sqlite3_create_collation(handle_, zname.c_str(), encoding, nullptr, nullptr);
    if (rc != SQLITE_OK) throw SQLiteVMException(rc);
    if (collations_.erase({zname, collationMapEncoding(encoding)}) == 0)
        throw SQLiteWrapperException("User Collation Not Exist");
}

// ---- Hooks -------------------------------------------------------------------
//
// The native callbacks get this connection as their argument and read the
// delegate from it at call time, so replacing a delegate takes effect at once.

namespace {

// Stores the delegate first, so a setter that then raises "Connection Not
// Available" has still stored it; then installs the native callback when
// there is a delegate and removes it when there is none.
template <typename Handler, typename Install>
Handler storeAndInstall(const Connection& connection, Handler& slot, Handler value, Install install) {
    slot = std::move(value);
    connection.checkAvailable();
    install(static_cast<bool>(slot));
    return slot;
}

}  // namespace

ProgressHandler Connection::setProgressHandler(ProgressHandler handler) {
    return storeAndInstall(*this, progressHandler_, std::move(handler), [this](bool on) {
        mayRunUserCode_ = mayRunUserCode_ || on;
        sqlite3_progress_handler(handle_, progressSteps_, on ? trampoline::progress : nullptr, on ? this : nullptr);
    });
}

CommitHook Connection::setCommitHook(CommitHook hook) {
    return storeAndInstall(*this, commitHook_, std::move(hook), [this](bool on) {
        mayRunUserCode_ = mayRunUserCode_ || on;
        sqlite3_commit_hook(handle_, on ? trampoline::commit : nullptr, on ? this : nullptr);
    });
}

RollbackHook Connection::setRollbackHook(RollbackHook hook) {
    return storeAndInstall(*this, rollbackHook_, std::move(hook), [this](bool on) {
        mayRunUserCode_ = mayRunUserCode_ || on;
        sqlite3_rollback_hook(handle_, on ? trampoline::rollback : nullptr, on ? this : nullptr);
    });
}

UpdateHook Connection::setUpdateHook(UpdateHook hook) {
    return storeAndInstall(*this, updateHook_, std::move(hook), [this](bool on) {
        mayRunUserCode_ = mayRunUserCode_ || on;
        sqlite3_update_hook(handle_, on ? trampoline::update : nullptr, on ? this : nullptr);
    });
}

BusyHandler Connection::setBusyHandler(BusyHandler handler) {
    return storeAndInstall(*this, busyHandler_, std::move(handler), [this](bool on) {
        mayRunUserCode_ = mayRunUserCode_ || on;
        sqlite3_busy_handler(handle_, on ? trampoline::busy : nullptr, on ? this : nullptr);
    });
}

TraceHandler Connection::setTraceHandler(TraceHandler handler) {
    return storeAndInstall(*this, traceHandler_, std::move(handler), [this](bool on) {
        mayRunUserCode_ = mayRunUserCode_ || on;
        sqlite3_trace(handle_, on ? trampoline::trace : nullptr, on ? this : nullptr);
    });
}

CollationNeededHandler Connection::setCollationNeededHandler(CollationNeededHandler handler) {
    return storeAndInstall(*this, collationNeededHandler_, std::move(handler), [this](bool on) {
        mayRunUserCode_ = mayRunUserCode_ || on;
        sqlite3_collation_needed(handle_, on ? this : nullptr, on ? trampoline::collationNeeded : nullptr);
    });
}

Ref<IAuthorizer> Connection::setAuthorizer(Ref<IAuthorizer> authorizer) {
    return storeAndInstall(*this, authorizer_, std::move(authorizer), [this](bool on) {
        mayRunUserCode_ = mayRunUserCode_ || on;
        sqlite3_set_authorizer(handle_, on ? trampoline::authorizer : nullptr, on ? this : nullptr);
    });
}

// ---- Transactions and state ------------------------------------------------------

bool Connection::isAutoCommit() {
    checkAvailable();
    return sqlite3_get_autocommit(handle_) != 0;
}

void Connection::execSimple(const char* sql) {
    checkAvailable();
    const auto alive = keepAlive(this);  // the commit and rollback hooks may drop the last reference
    const int rc = sqlite3_exec(handle_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw SQLiteVMException(rc);
}

void Connection::begin() { execSimple("begin;"); }
void Connection::commit() { execSimple("commit;"); }
void Connection::rollback() { execSimple("rollback;"); }

int32_t Connection::getChanges() {
    checkAvailable();
    return sqlite3_changes(handle_);
}

int32_t Connection::getTotalChanges() {
    checkAvailable();
    return sqlite3_total_changes(handle_);
}

int64_t Connection::getLastInsertRowId() {
    checkAvailable();
    return sqlite3_last_insert_rowid(handle_);
}

Ref<Cursor> Connection::createCursor() {
    checkAvailable();
    return kit::make<Cursor>(Ref<Connection>(this));
}

Ref<Statement> Connection::createStatement() {
    checkAvailable();
    return kit::make<Statement>(Ref<Connection>(this));
}

Ref<Statement> Connection::prepareStatement(std::string_view sql) {
    checkAvailable();
    auto statement = kit::make<Statement>(Ref<Connection>(this));
    statement->prepare(sql);
    return statement;
}

Ref<Script> Connection::createScript() {
    checkAvailable();
    return kit::make<Script>(Ref<Connection>(this));
}

Ref<Script> Connection::createScriptFor(std::string_view sql) {
    auto script = createScript();
    script->setSql(sql);
    return script;
}

int32_t Connection::getErrorCode() {
    checkAvailable();
    return sqlite3_errcode(handle_);
}

std::string_view Connection::getErrorMessage() {
    checkAvailable();
    return fromCString(sqlite3_errmsg(handle_));
}

std::u16string_view Connection::getErrorMessage16() {
    checkAvailable();
    return fromCString16(static_cast<const char16_t*>(sqlite3_errmsg16(handle_)));
}

void Connection::setExtendedResultCodes(bool on) {
    // SQLite dereferences the handle unchecked: without one, this would crash.
    checkAvailable();
    sqlite3_extended_result_codes(handle_, on ? 1 : 0);
}

}  // namespace vexa::database::sqlite
