// The SQLite wrapper: tagged values, the wrapper's two exceptions, and the
// connection, statement, cursor and script classes.
//
// Failures SQLite reports with a result code are raised as SQLiteVMException
// carrying that code; misuse the wrapper finds itself (no open connection, a
// column index past the row, ...) is raised as SQLiteWrapperException.
//
// Parameter and column indexes are 0-based throughout: parameter i is SQLite's
// parameter number i + 1. Reads named get... return copies; reads named
// peek... return views that stay valid until the statement is next stepped,
// reset or finalized.
//
// Ownership: a Statement and a Cursor keep their Connection alive; the
// connection cannot close while one of its statements is still prepared, so
// cursors and statements must be closed or finalized (or dropped) first.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

#include "kit/kithelper/Exception.h"
#include "kit/kithelper/Invariant.h"
#include "kit/kithelper/Object.h"
#include "vexa/database/sqlite/_auth.h"
#include "vexa/database/sqlite/_event.h"

namespace vexa::database::sqlite {

using kit::Object;
using kit::Ref;
using kit::kithelper::Exception;

// ---- Errors ----------------------------------------------------------------

// A failure that SQLite reported with a result code.
class SQLiteVMException : public Exception {
    QL_EXCEPTION(SQLiteVMException, Exception)
public:
    explicit SQLiteVMException(int32_t code, std::source_location loc = std::source_location::current())
        : Exception("SQLite VM Exception", nullptr, loc), code(code) {}
    SQLiteVMException(std::string_view message, int32_t code,
                      std::source_location loc = std::source_location::current())
        : Exception("SQLite VM Exception: " + std::string(message), nullptr, loc), code(code) {}

    // The root's message-only constructor would skip the fixed prefix.
    SQLiteVMException(std::string msg, Ref<Exception> next = nullptr,
                      std::source_location loc = std::source_location::current()) = delete;

    virtual int32_t getCode() const { return code; }

    int32_t code = 0;
};

// Misuse of the wrapper that it detects itself.
class SQLiteWrapperException : public Exception {
    QL_EXCEPTION(SQLiteWrapperException, Exception)
public:
    // Same parameter list as the root's constructor, so it replaces it: every
    // message gets the wrapper's prefix.
    explicit SQLiteWrapperException(std::string message, Ref<Exception> next = nullptr,
                                    std::source_location loc = std::source_location::current())
        : Exception("SQLite Wrapper Exception: " + message, std::move(next), loc) {}
};

// ---- Kinds and codes ---------------------------------------------------------

// The kind of a tagged value. INVALID is no kind at all (every operation
// that dispatches on a kind rejects it); FIRST_USER and above are user kinds
// (userKind), converted by the connection's IUserDataAdapter. NULL is a C
// macro, hence SQL_NULL. The numbers are the wrapper's published ones.
enum class SQLiteDataType : int32_t {
    // Requested kinds with a meaning of their own where a value is read: the
    // kind the connection's IDeclTypeMapper gives the column's declared type,
    // or the one of the value's storage class.
    BY_DECLARED_TYPE = -2,
    BY_STORAGE_CLASS = -1,
    NONE = -1,  // the kind of a fresh SQLiteData
    INT = 1,
    LONG = 2,
    DOUBLE = 3,
    TEXT = 4,
    TEXT16 = 5,
    BLOB = 6,
    SQL_NULL = 7,
    INVALID = 8,
    FIRST_USER = 9,
};

// User kind n (0, 1, ...) of an IUserDataAdapter.
constexpr SQLiteDataType userKind(int32_t n) {
    return static_cast<SQLiteDataType>(static_cast<int32_t>(SQLiteDataType::FIRST_USER) + n);
}
constexpr bool isUserKind(SQLiteDataType kind) { return kind >= SQLiteDataType::FIRST_USER; }
// Every negative kind asks for a kind to be chosen where the value is read.
constexpr bool isRequestOnly(SQLiteDataType kind) { return static_cast<int32_t>(kind) < 0; }

// SQLite's storage classes, numbered as SQLite numbers them.
enum class SQLiteInternalType : int32_t {
    INTEGER = SQLITE_INTEGER,
    FLOAT = SQLITE_FLOAT,
    TEXT = SQLITE_TEXT,
    BLOB = SQLITE_BLOB,
    SQL_NULL = SQLITE_NULL,
};

// SQLite's result codes that the wrapper tests by name.
namespace SQLiteVMCode {
inline constexpr int32_t OK = SQLITE_OK;
inline constexpr int32_t ERROR = SQLITE_ERROR;
inline constexpr int32_t BUSY = SQLITE_BUSY;
inline constexpr int32_t INTERRUPT = SQLITE_INTERRUPT;
inline constexpr int32_t MISUSE = SQLITE_MISUSE;
inline constexpr int32_t AUTH = SQLITE_AUTH;
inline constexpr int32_t RANGE = SQLITE_RANGE;
inline constexpr int32_t ROW = SQLITE_ROW;
inline constexpr int32_t DONE = SQLITE_DONE;
}  // namespace SQLiteVMCode

// Text encodings of registrations, SQLite's values.
namespace SQLiteEncoding {
inline constexpr int32_t UTF8 = SQLITE_UTF8;  // 1
inline constexpr int32_t UTF16LE = SQLITE_UTF16LE;  // 2
inline constexpr int32_t UTF16BE = SQLITE_UTF16BE;  // 3
inline constexpr int32_t UTF16 = SQLITE_UTF16;  // 4: native byte order
inline constexpr int32_t ANY = SQLITE_ANY;  // 5
}  // namespace SQLiteEncoding

// SQLite's number of a storage class, checked once: anything that is no
// storage class raises "Bad Internal Type".
SQLiteInternalType storageClassOf(int32_t storageClass);
// The kind that matches an SQLite storage class: integers read as LONG, texts
// as TEXT. Raises "Bad Internal Type" for anything that is no storage class.
SQLiteDataType kindOfStorageClass(int32_t storageClass);
SQLiteDataType kindOfStorageClass(SQLiteInternalType storageClass);

// SQLite takes a null pointer for NULL. An empty text or blob may have no
// bytes to point at: this gives it a pointer to none, so it stays a value.
const void* presentBytes(const void* data) noexcept;

// A view of a zero-terminated text SQLite returned; null gives the empty view.
std::string_view fromCString(const char* text) noexcept;
std::u16string_view fromCString16(const char16_t* text) noexcept;

// ---- The tagged value ----------------------------------------------------------

// A value on its way to or from SQLite, tagged with its kind. Texts and bytes
// are either views (of SQLite's memory during a callback, or of the caller's)
// or copies that the value shares with its own copies; copying a SQLiteData
// never copies the bytes.
class SQLiteData {
public:
    SQLiteDataType kind = SQLiteDataType::NONE;

    SQLiteData() = default;

    static SQLiteData ofInt(int32_t v) { return number(SQLiteDataType::INT, v); }
    static SQLiteData ofLong(int64_t v) { return number(SQLiteDataType::LONG, v); }
    static SQLiteData ofDouble(double v) {
        SQLiteData d;
        d.kind = SQLiteDataType::DOUBLE;
        d.real_ = v;
        return d;
    }
    static SQLiteData ofNull() {
        SQLiteData d;
        d.kind = SQLiteDataType::SQL_NULL;
        return d;
    }
    // Views: the caller keeps the bytes alive as long as the value is used.
    static SQLiteData viewText(std::string_view v) { return array(SQLiteDataType::TEXT, v.data(), v.size()); }
    static SQLiteData viewText16(std::u16string_view v) { return array(SQLiteDataType::TEXT16, v.data(), v.size()); }
    static SQLiteData viewBlob(std::span<const uint8_t> v) { return array(SQLiteDataType::BLOB, v.data(), v.size()); }
    // Copies: the value owns its bytes.
    static SQLiteData copyText(std::string_view v);
    static SQLiteData copyText16(std::u16string_view v);
    static SQLiteData copyBlob(std::span<const uint8_t> v);

    int32_t intValue() const { return static_cast<int32_t>(integer_); }
    int64_t longValue() const { return integer_; }
    double doubleValue() const { return real_; }
    std::string_view text() const { return {static_cast<const char*>(ptr_), length_}; }
    std::u16string_view text16() const { return {static_cast<const char16_t*>(ptr_), length_}; }
    std::span<const uint8_t> blob() const { return {static_cast<const uint8_t*>(ptr_), length_}; }
    // Number of units of a text, text16 or blob value.
    size_t length() const { return length_; }
    // True when the bytes belong to this value (and its copies).
    bool ownsBytes() const { return static_cast<bool>(storage_); }

private:
    static SQLiteData number(SQLiteDataType kind, int64_t v) {
        SQLiteData d;
        d.kind = kind;
        d.integer_ = v;
        return d;
    }
    static SQLiteData array(SQLiteDataType kind, const void* p, size_t n) {
        SQLiteData d;
        d.kind = kind;
        d.ptr_ = p;
        d.length_ = n;
        return d;
    }

    int64_t integer_ = 0;
    double real_ = 0;
    const void* ptr_ = nullptr;
    size_t length_ = 0;
    std::shared_ptr<const void> storage_;
};

// ---- Extension interfaces ----------------------------------------------------

// Gives the kind to read a column as from its declared type (requested kind -2).
// A lookup answering -1 means "by the value's storage class".
class IDeclTypeMapper : public Object {
public:
    virtual SQLiteDataType lookup(std::string_view declType) = 0;
};

// Converts values of user kinds (9 and above) to and from the kinds SQLite
// stores.
class IUserDataAdapter : public Object {
public:
    // Used when binding: a value of a user kind to one of kind 1-7.
    virtual SQLiteData toBase(const SQLiteData& value) = 0;
    // Used when reading: the kind 1-7 a user kind is stored as.
    virtual SQLiteDataType baseKind(SQLiteDataType userKind) = 0;
    // Used when reading: a value of the base kind to the user kind.
    virtual SQLiteData fromBase(SQLiteDataType userKind, const SQLiteData& value) = 0;
};

// A declared-type table. Keys are exact byte strings ("INTEGER" is not
// "integer"); a declared type never registered (an expression column has the
// empty one) reads by the value's storage class.
class RegDeclTypeMapper : public IDeclTypeMapper {
public:
    // Sets the entry, replacing an earlier one. (`register` is a keyword.)
    virtual void registerType(std::string_view declType, SQLiteDataType kind);
    virtual void unregister(std::string_view declType);
    SQLiteDataType lookup(std::string_view declType) override;

private:
    std::map<std::string, SQLiteDataType, std::less<>> kinds_;
};

class Connection;
class Statement;
class Cursor;
class Script;
class IUserFunction;
class IUserAggregate;
class IUserCollation;

// ---- Mixed argument lists ------------------------------------------------------

// One argument of Statement.bindArgs / Cursor.executeArgs. Accepted types, in
// the order they are tested: 32-bit and 64-bit signed integers, double, UTF-8
// text, UTF-16 text, bytes, SQLiteData. Anything else is kept as Unsupported
// and raises "Invalid Parameter Type" when its turn comes.
struct BindArg {
    struct Unsupported {
        const char* typeName;
    };
    using Value = std::variant<int32_t, int64_t, double, std::string_view, std::u16string_view,
                               std::span<const uint8_t>, SQLiteData, Unsupported>;
    Value value;

    // Characters are no numbers: wchar_t is a signed 32-bit type on some
    // systems and would otherwise bind as one there and nowhere else.
    template <typename D>
    static constexpr bool isCharacter =
        std::is_same_v<D, char> || std::is_same_v<D, signed char> || std::is_same_v<D, unsigned char> ||
        std::is_same_v<D, wchar_t> || std::is_same_v<D, char8_t> || std::is_same_v<D, char16_t> ||
        std::is_same_v<D, char32_t>;

    template <typename T>
    static BindArg of(const T& v) {
        using D = std::remove_cvref_t<T>;
        if constexpr (std::is_same_v<D, SQLiteData>) {
            return {v};
        } else if constexpr (isCharacter<D>) {
            return {Unsupported{typeid(D).name()}};
        } else if constexpr (std::is_integral_v<D> && std::is_signed_v<D> && sizeof(D) == 4) {
            return {static_cast<int32_t>(v)};
        } else if constexpr (std::is_integral_v<D> && std::is_signed_v<D> && sizeof(D) == 8) {
            return {static_cast<int64_t>(v)};
        } else if constexpr (std::is_same_v<D, double>) {
            return {v};
        } else if constexpr (std::is_null_pointer_v<D>) {
            return {Unsupported{"nullptr"}};
        } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            // A null pointer is no text at all: there is nothing to view.
            if constexpr (std::is_pointer_v<D>)
                if (!v) return {Unsupported{typeid(D).name()}};
            return {std::string_view(v)};
        } else if constexpr (std::is_convertible_v<const T&, std::u16string_view>) {
            if constexpr (std::is_pointer_v<D>)
                if (!v) return {Unsupported{typeid(D).name()}};
            return {std::u16string_view(v)};
        } else if constexpr (std::is_convertible_v<const T&, std::span<const uint8_t>>) {
            return {std::span<const uint8_t>(v)};
        } else {
            return {Unsupported{typeid(D).name()}};
        }
    }
};

// ---- Hook delegates --------------------------------------------------------------

using ProgressHandler = std::function<int32_t(Connection&)>;
using CommitHook = std::function<int32_t(Connection&)>;
using RollbackHook = std::function<void(Connection&)>;
using UpdateHook = std::function<void(Connection&, SQLiteUpdateAction, std::string_view database,
                                      std::string_view table, int64_t rowId)>;
using BusyHandler = std::function<int32_t(Connection&, int32_t count)>;
using TraceHandler = std::function<void(Connection&, std::string_view sql)>;
using CollationNeededHandler = std::function<void(Connection&, std::string_view name, int32_t encoding)>;

// User callables wrapped by the proxies of _ureg.
using UserFunctionDelegate = std::function<SQLiteData(const std::vector<SQLiteData>&)>;
using UserFunctionPointer = SQLiteData (*)(const std::vector<SQLiteData>&);
using AggregateStepDelegate = std::function<void(const std::vector<SQLiteData>&)>;
using AggregateStepPointer = void (*)(const std::vector<SQLiteData>&);
using AggregateFinalDelegate = std::function<SQLiteData()>;
using AggregateFinalPointer = SQLiteData (*)();
using CollationDelegate = std::function<int32_t(std::string_view, std::string_view)>;
using CollationPointer = int32_t (*)(std::string_view, std::string_view);

// ---- Connection ------------------------------------------------------------------

// One SQLite database. New (no handle) -> open -> closed (terminal). Made
// only through Connection::create, since statements hold it by Ref.
class Connection : public Object {
public:
    static Ref<Connection> create() { return Ref<Connection>(new Connection()); }
    ~Connection() override;

    virtual sqlite3* getHandle() const { return handle_; }
    virtual std::string getFileName() const { return fileName_; }
    virtual bool isOpen() const { return handle_ != nullptr; }
    virtual bool isClosed() const { return closed_; }
    virtual void open(std::string_view path);
    // Opens the database only to read it: the file must exist, and SQLite
    // makes, changes and deletes no file through this connection (a journal
    // that a stopped writer left hot is not rolled back: statements then fail
    // with SQLITE_READONLY_ROLLBACK). Temporary data stays in memory.
    virtual void openReadOnly(std::string_view path);
    virtual void close();
    virtual void interrupt();
    virtual void setBusyTimeout(int32_t milliseconds);

    virtual void createFunction(const Ref<IUserFunction>& function);
    virtual void createFunctionFromDelegate(UserFunctionDelegate fn, std::string_view name, int32_t argCount,
                                            int32_t encoding);
    virtual void createFunctionFromPointer(UserFunctionPointer fn, std::string_view name, int32_t argCount,
                                           int32_t encoding);
    virtual void removeFunction(const Ref<IUserFunction>& function);
    virtual void removeFunctionByName(std::string_view name, int32_t argCount, int32_t encoding);
    virtual void createAggregate(const Ref<IUserAggregate>& aggregate);
    virtual void createAggregateFromDelegate(AggregateStepDelegate step, AggregateFinalDelegate final,
                                             std::string_view name, int32_t argCount, int32_t encoding);
    virtual void createAggregateFromPointer(AggregateStepPointer step, AggregateFinalPointer final,
                                            std::string_view name, int32_t argCount, int32_t encoding);
    virtual void removeAggregate(const Ref<IUserAggregate>& aggregate);
    virtual void removeAggregateByName(std::string_view name, int32_t argCount, int32_t encoding);
    virtual void createCollation(const Ref<IUserCollation>& collation);
    virtual void createCollationFromDelegate(CollationDelegate fn, std::string_view name, int32_t encoding);
    virtual void createCollationFromPointer(CollationPointer fn, std::string_view name, int32_t encoding);
    virtual void removeCollation(const Ref<IUserCollation>& collation);
    virtual void removeCollationByName(std::string_view name, int32_t encoding);

    // Hook setters store the delegate first, then (on an open connection)
    // install or remove the native callback; they return what they stored.
    virtual ProgressHandler getProgressHandler() const { return progressHandler_; }
    virtual ProgressHandler setProgressHandler(ProgressHandler handler);
    virtual int32_t getProgressSteps() const { return progressSteps_; }
    // Takes effect at the next setProgressHandler.
    virtual void setProgressSteps(int32_t steps) { progressSteps_ = steps; }
    virtual CommitHook getCommitHook() const { return commitHook_; }
    virtual CommitHook setCommitHook(CommitHook hook);
    virtual RollbackHook getRollbackHook() const { return rollbackHook_; }
    virtual RollbackHook setRollbackHook(RollbackHook hook);
    virtual UpdateHook getUpdateHook() const { return updateHook_; }
    virtual UpdateHook setUpdateHook(UpdateHook hook);
    virtual BusyHandler getBusyHandler() const { return busyHandler_; }
    virtual BusyHandler setBusyHandler(BusyHandler handler);
    virtual TraceHandler getTraceHandler() const { return traceHandler_; }
    virtual TraceHandler setTraceHandler(TraceHandler handler);
    virtual CollationNeededHandler getCollationNeededHandler() const { return collationNeededHandler_; }
    virtual CollationNeededHandler setCollationNeededHandler(CollationNeededHandler handler);
    virtual Ref<IAuthorizer> getAuthorizer() const { return authorizer_; }
    virtual Ref<IAuthorizer> setAuthorizer(Ref<IAuthorizer> authorizer);
    virtual Ref<IUserDataAdapter> getUserDataAdapter() const { return userDataAdapter_; }
    virtual void setUserDataAdapter(Ref<IUserDataAdapter> adapter) { userDataAdapter_ = std::move(adapter); }
    virtual Ref<IDeclTypeMapper> getDeclTypeMapper() const { return declTypeMapper_; }
    virtual void setDeclTypeMapper(Ref<IDeclTypeMapper> mapper) { declTypeMapper_ = std::move(mapper); }

    virtual bool isAutoCommit();
    virtual void begin();
    virtual void commit();
    virtual void rollback();
    virtual int32_t getChanges();
    virtual int32_t getTotalChanges();
    virtual int64_t getLastInsertRowId();
    // Raises "Connection Not Available" when no handle is held.
    virtual void checkAvailable() const;

    virtual Ref<Cursor> createCursor();
    virtual Ref<Statement> createStatement();
    // The prepare's result is not examined: invalid SQL gives an unprepared
    // statement, with the error in getErrorCode / getErrorMessage.
    virtual Ref<Statement> prepareStatement(std::string_view sql);
    virtual Ref<Script> createScript();
    virtual Ref<Script> createScriptFor(std::string_view sql);

    virtual int32_t getErrorCode();
    // Views of SQLite's message, valid until the next call on this connection.
    virtual std::string_view getErrorMessage();
    virtual std::u16string_view getErrorMessage16();
    virtual void setExtendedResultCodes(bool on);

protected:
    Connection();

private:
    using FunctionKey = std::tuple<std::string, int32_t, int32_t>;  // name, argument count, encoding
    using CollationKey = std::tuple<std::string, int32_t>;  // name, encoding

    void execSimple(const char* sql);
    // close without holding the connection, for the destructor.
    void closeHandle();
    // The checks and bookkeeping of both opens around SQLite's open call.
    void openWith(std::string_view path, const std::function<int()>& openFile);

    sqlite3* handle_ = nullptr;
    std::string fileName_;
    bool closed_ = false;
    std::map<FunctionKey, Ref<IUserFunction>> functions_;
    std::map<FunctionKey, Ref<IUserAggregate>> aggregates_;
    std::map<CollationKey, Ref<IUserCollation>> collations_;
    // Functions and aggregates whose registration SQLite refused part way
    // (see registerFunction): SQLite may call them until the handle closes.
    std::vector<Ref<Object>> refusedButHeld_;
    ProgressHandler progressHandler_;
    // SQLite's virtual-machine steps between progress calls: frequent enough
    // to interrupt a query within milliseconds, rare enough to cost nothing.
    int32_t progressSteps_ = 100;
    CommitHook commitHook_;
    RollbackHook rollbackHook_;
    UpdateHook updateHook_;
    BusyHandler busyHandler_;
    TraceHandler traceHandler_;
    CollationNeededHandler collationNeededHandler_;
    Ref<IAuthorizer> authorizer_;
    Ref<IUserDataAdapter> userDataAdapter_;
    Ref<IDeclTypeMapper> declTypeMapper_;
    // Whether a function, aggregate, collation, handler or hook of the
    // program was ever installed: only then may a step run code that drops
    // the statement stepping. Never cleared, so it errs on the safe side.
    bool mayRunUserCode_ = false;

public:
    bool mayRunUserCode() const { return mayRunUserCode_; }
};

// ---- Statement -----------------------------------------------------------------

// One prepared statement of a connection. Unprepared -> prepared -> stepping
// -> reset (bindings kept) or finalize (unprepared again, may be re-prepared).
class Statement : public Object {
public:
    explicit Statement(Ref<Connection> connection) : connection_(std::move(connection)) {}
    ~Statement() override;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    virtual Ref<Connection> getConnection() const { return connection_; }
    virtual sqlite3* getDatabaseHandle() const { return connection_->getHandle(); }
    virtual sqlite3* getConnectionHandle() const { return connection_->getHandle(); }
    virtual sqlite3_stmt* getHandle() const { return handle_; }
    virtual std::string getSql() const { return sql_; }
    virtual bool isPrepared() const { return handle_ != nullptr; }
    virtual void checkAvailable() const;
    virtual void checkConnection() const;

    // Prepares the first statement of the text; getSql then gives the part
    // SQLite consumed. A text of only white space or comments prepares to no
    // statement: 0 and still unprepared.
    virtual int32_t prepare(std::string_view sql);
    // As prepare; rest is a view of the unconsumed remainder of sql.
    virtual int32_t prepareWithTail(std::string_view sql, std::string_view& rest);
    virtual void prepareOrThrow(std::string_view sql);
    virtual void prepareWithTailOrThrow(std::string_view sql, std::string_view& rest);

    virtual void bindAll(const std::vector<SQLiteData>& values);
    virtual void bindNamed(const std::map<std::string, SQLiteData>& values);
    template <typename... Args>
    void bindArgs(const Args&... args) {
        bindArgList({BindArg::of(args)...});
    }
    virtual void bindArgList(const std::vector<BindArg>& args);
    virtual void bindValue(int32_t index, const SQLiteData& value);
    virtual void bindInt(int32_t index, int32_t value);
    virtual void bindLong(int32_t index, int64_t value);
    virtual void bindDouble(int32_t index, double value);
    virtual void bindText(int32_t index, std::string_view value);
    virtual void bindText16(int32_t index, std::u16string_view value);
    virtual void bindBlob(int32_t index, std::span<const uint8_t> value);
    // No copy: the caller keeps the bytes alive while they are bound.
    virtual void bindTextStatic(int32_t index, std::string_view value);
    virtual void bindText16Static(int32_t index, std::u16string_view value);
    virtual void bindBlobStatic(int32_t index, std::span<const uint8_t> value);
    virtual void bindNull(int32_t index);
    virtual int32_t getParameterCount();
    // -1 when the statement has no parameter of that name (written with its
    // prefix character, as in ":name").
    virtual int32_t getParameterIndex(std::string_view name);
    virtual std::string getParameterName(int32_t index);
    virtual void clearBindings();
    virtual int32_t transferBindings(Statement& other);

    // User functions, collations and hooks run inside a step and may reach
    // this statement again: while its step runs, step, reset, finalize and
    // prepare answer SQLITE_MISUSE and leave it alone (SQLite leaves all
    // four undefined there).
    virtual int32_t step();
    virtual int32_t reset();
    // Releases the native statement whatever the code; answers the code of
    // the last failed step, or 0.
    virtual int32_t finalize();
    virtual void finalizeOrThrow();
    virtual bool isExpired();
    virtual bool hasColumns();
    virtual int32_t getColumnCount();
    virtual int32_t getDataCount();
    virtual void checkRowColumn(int32_t index);
    virtual void checkResultColumn(int32_t index);

    virtual int32_t getInt(int32_t index);
    virtual int64_t getLong(int32_t index);
    virtual double getDouble(int32_t index);
    virtual std::string getText(int32_t index);
    virtual std::u16string getText16(int32_t index);
    virtual std::vector<uint8_t> getBlob(int32_t index);
    virtual std::string_view peekText(int32_t index);
    virtual std::u16string_view peekText16(int32_t index);
    virtual std::span<const uint8_t> peekBlob(int32_t index);
    // Requested kind -1: by storage class; -2: by the connection's
    // IDeclTypeMapper; 9 and above: through its IUserDataAdapter.
    virtual SQLiteData getValue(int32_t index, SQLiteDataType kind);
    virtual int32_t getColumnType(int32_t index);
    virtual std::string getDeclType(int32_t index);
    virtual std::u16string getDeclType16(int32_t index);
    virtual std::string getColumnName(int32_t index);
    virtual std::u16string getColumnName16(int32_t index);

private:
    // Who owns the bytes of a bound text or blob: SQLite's own copy, or the
    // caller's, read in place until they are rebound.
    enum class Bytes { Copied, Borrowed };
    template <typename Unit>
    using BindBytesFunction = int (*)(sqlite3_stmt*, int, const Unit*, int, void (*)(void*));
    // The one bind of texts and blobs; `bytes` is the length in bytes.
    template <typename Unit>
    void bindBytes(int32_t index, BindBytesFunction<Unit> bind, const Unit* data, size_t bytes, Bytes owner);
    void checkBind(int rc) const;
    [[noreturn]] static void raiseNotAvailable(std::source_location where = std::source_location::current());
    [[noreturn]] static void raiseNoRowColumn(std::source_location where = std::source_location::current());
    // The checks of the reads, inline and without virtual calls: they run
    // for every column of every row.
    void requireHandle() const {
        if (!handle_) raiseNotAvailable();
    }
    void requireRowColumn(int32_t index) const {
        requireHandle();
        if (index < 0 || rowColumns_ <= index) raiseNoRowColumn();
    }
    // The states: unprepared (no handle, no row), prepared (a handle, a row
    // after a step that gave one) and stepping (a handle, inside its step).
    // Checked as each operation that changes the state leaves it.
    bool stateHolds() const { return handle_ != nullptr || (!stepping_ && rowColumns_ == 0); }
    // finalize without holding the statement, for the destructor.
    int32_t finalizeHandle();
    // Held while SQLite may run the program's code (a hook, the authorizer)
    // that drops the last reference to the statement.
    [[nodiscard]] Ref<Statement> holdWhileUserCodeRuns();

    Ref<Connection> connection_;
    sqlite3_stmt* handle_ = nullptr;
    std::string sql_;
    // sqlite3_data_count as of the last step, reset or prepare, so the reads'
    // row check costs no call into SQLite per column. (Were the handle
    // stepped behind the wrapper's back, SQLite's own bounds checks still
    // hold: a stale count only misses the error.)
    int32_t rowColumns_ = 0;
    bool stepping_ = false;  // inside sqlite3_step of this statement
};

// ---- Cursor and Script ---------------------------------------------------------------

using RowCallback = std::function<void(Cursor&)>;
using StoppableRowCallback = std::function<int32_t(Cursor&)>;

// Reads query results row by row. Every execute-by-text prepares into the
// cursor's own statement; reads forward to the statement last run.
class Cursor : public Object {
public:
    explicit Cursor(Ref<Connection> connection);
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    virtual Ref<Connection> getConnection() const { return connection_; }
    virtual Ref<Statement> getStatement() const { return current_; }
    virtual bool isClosed() const { return closed_; }
    virtual void close();
    virtual void checkOpen() const;
    virtual bool hasColumns();
    virtual bool hasRow();
    virtual int32_t getRowCount() const { return rowCount_; }

    // Each answers whether a row is ready.
    virtual bool execute(std::string_view sql);
    virtual bool executeWithValues(std::string_view sql, const std::vector<SQLiteData>& values);
    virtual bool executeWithNamed(std::string_view sql, const std::map<std::string, SQLiteData>& values);
    template <typename... Args>
    bool executeArgs(std::string_view sql, const Args&... args) {
        return executeWithArgs(sql, {BindArg::of(args)...});
    }
    virtual bool executeWithArgs(std::string_view sql, const std::vector<BindArg>& args);
    virtual bool executeStatement(const Ref<Statement>& statement);

    virtual void executeScript(std::string_view sql, const RowCallback& callback);
    virtual void runScript(Script& script, const RowCallback& callback);
    // A non-zero answer of the callback ends that statement's rows.
    virtual void executeScriptFn(std::string_view sql, const StoppableRowCallback& callback);
    virtual void runScriptFn(Script& script, const StoppableRowCallback& callback);

    virtual bool next();
    virtual void reset();
    virtual void skipRows();
    // The current row as values (kinds: empty for "by storage class", else
    // one per column), then moves on. No current row gives an empty array.
    virtual std::vector<SQLiteData> fetchRow(const std::vector<SQLiteDataType>& kinds = {});
    virtual std::vector<std::vector<SQLiteData>> fetchAll(const std::vector<SQLiteDataType>& kinds = {});
    virtual std::vector<std::vector<SQLiteData>> fetchMany(const std::vector<SQLiteDataType>& kinds, int32_t n);
    virtual void checkConnection() const;
    virtual void checkStatement() const;

    virtual int32_t getResultColumnCount();
    virtual int32_t getResultDataCount();
    virtual int32_t getInt(int32_t index);
    virtual int64_t getLong(int32_t index);
    virtual double getDouble(int32_t index);
    virtual std::string getText(int32_t index);
    virtual std::u16string getText16(int32_t index);
    virtual std::vector<uint8_t> getBlob(int32_t index);
    virtual SQLiteData getValue(int32_t index, SQLiteDataType kind);
    virtual int32_t getColumnType(int32_t index);
    virtual std::string getDeclType(int32_t index);
    virtual std::u16string getDeclType16(int32_t index);
    virtual std::string getColumnName(int32_t index);
    virtual std::u16string getColumnName16(int32_t index);

private:
    void prepareOwn(std::string_view sql);
    bool stepped(int32_t rc);
    // Held while code the connection runs for a step (a user function, a
    // hook) may drop the last reference to the cursor; none where no such
    // code can run, which saves two atomic operations a row.
    [[nodiscard]] Ref<Cursor> holdWhileStepping();
    // The statement last run; its own checks cover the rest.
    Statement& currentChecked() const {
        if (!current_) raiseNoStatement();
        return *current_;
    }
    [[noreturn]] static void raiseNoStatement(std::source_location where = std::source_location::current());

    Ref<Connection> connection_;
    Ref<Statement> ownStatement_;
    Ref<Statement> current_;
    bool closed_ = false;
    int32_t rowCount_ = 0;
    // The last step of ownStatement failed and that failure was raised: its
    // finalize will answer the same code, which is not news.
    bool ownFailureReported_ = false;
};

// Hands out the statements of a text of several, one prepared statement at a
// time. The script keeps its own copy of the text.
class Script : public Object {
public:
    explicit Script(Ref<Connection> connection) : connection_(std::move(connection)) {}

    virtual Ref<Connection> getConnection() const { return connection_; }
    virtual std::string_view getSql() const { return sql_; }
    virtual void setSql(std::string_view sql);
    virtual void rewind();
    virtual int32_t getCount() const { return count_; }
    // The next statement, prepared and owned by the caller; null at the end.
    // Stretches without SQL (blanks, comments, lone semicolons) are skipped.
    virtual Ref<Statement> nextStatement();
    // Calls back for every statement until one answers non-zero, which is
    // then the answer; 0 at the end of the text.
    virtual int32_t forEachStatement(const std::function<int32_t(const Ref<Statement>&)>& callback);

private:
    Ref<Connection> connection_;
    std::string sql_;
    size_t consumed_ = 0;  // bytes of sql_ already prepared
    int32_t count_ = 0;
};

}  // namespace vexa::database::sqlite
