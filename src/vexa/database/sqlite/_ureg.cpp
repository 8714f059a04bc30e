/*
 * Implements what the trampolines drive: UserCallBase's per-invocation argument cursor and result
 * writer, and three proxies that forward to either a delegate or a plain function pointer. A
 * trampoline first calls bindCall with SQLite's context and argument vector, then execute, step or
 * final. Those read every argument through take, run the user code, and write one result through
 * the same stored context. All reads and results depend on bindCall having run for the current
 * invocation, because context_, count_, arguments_ and position_ are shared by every reader and
 * writer.
 */
#include "vexa/database/sqlite/_ureg.h"

namespace vexa::database::sqlite {

// ---- Argument reader -------------------------------------------------------

void UserCallBase::bindCall(sqlite3_context* context, int32_t count, sqlite3_value** arguments) {
    // The context is valid only for this one invocation, so each call must rebind it before
    // anything is read or written.
    context_ = context;
    count_ = count;
    arguments_ = arguments;
    // Each invocation starts reading at its first argument.
    position_ = 0;
}

// SQLite hands over exactly count arguments; reading past them would read
// whatever lies behind the vector.
sqlite3_value* UserCallBase::take() {
    if (position_ >= count_) throw SQLiteWrapperException("Argument Index Out Of Range");
    return arguments_[position_++];
}

// Each typed reader consumes exactly one argument through take, so a call past the last argument
// throws instead of reading.
int32_t UserCallBase::readInt() { return sqlite3_value_int(take()); }

int64_t UserCallBase::readLong() { return sqlite3_value_int64(take()); }

double UserCallBase::readDouble() { return sqlite3_value_double(take()); }

std::string_view UserCallBase::readText() {
    sqlite3_value* v = take();
    // Text is fetched before its length so that sqlite3_value_bytes measures the UTF-8 form the
    // text call just produced. A NULL pointer (SQL NULL, or a failed conversion) becomes an empty
    // view.
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    const int n = sqlite3_value_bytes(v);
    return p ? std::string_view(p, static_cast<size_t>(n)) : std::string_view();
}

std::u16string_view UserCallBase::readText16() {
    sqlite3_value* v = take();
    const auto* p = static_cast<const char16_t*>(sqlite3_value_text16(v));
    const int n = sqlite3_value_bytes16(v);
    // The length comes in bytes, so it is halved to count char16_t units; for example, 10 bytes
    // give a view of 5 units.
    return p ? std::u16string_view(p, static_cast<size_t>(n) / 2) : std::u16string_view();
}

std::span<const uint8_t> UserCallBase::readBlob() {
    sqlite3_value* v = take();
    const auto* p = static_cast<const uint8_t*>(sqlite3_value_blob(v));
    const int n = sqlite3_value_bytes(v);
    return p ? std::span<const uint8_t>(p, static_cast<size_t>(n)) : std::span<const uint8_t>();
}

void UserCallBase::skipArgument() { take(); }

void UserCallBase::backArgument() {
    // Stepping back lets the argument just read be read again as another type; at the first
    // argument there is nothing to step back to.
    if (position_ == 0) throw SQLiteWrapperException("Argument Index Out Of Range");
    --position_;
}

int32_t UserCallBase::getArgumentType() {
    // Peeks at the current argument's SQLite type code without moving the cursor.
    if (position_ >= count_) throw SQLiteWrapperException("Argument Index Out Of Range");
    return sqlite3_value_type(arguments_[position_]);
}

sqlite3_value* UserCallBase::nextArgument() { return take(); }

SQLiteData UserCallBase::readValue(SQLiteDataType kind) {
    // A request-only kind is replaced by whatever kindOfStorageClass makes of the argument's own
    // type. Every branch, the NULL one included, consumes one argument, so readAll stays aligned
    // with the vector.
    if (isRequestOnly(kind)) kind = kindOfStorageClass(getArgumentType());
    switch (kind) {
    case SQLiteDataType::INT: return SQLiteData::ofInt(readInt());
    case SQLiteDataType::LONG: return SQLiteData::ofLong(readLong());
    case SQLiteDataType::DOUBLE: return SQLiteData::ofDouble(readDouble());
    case SQLiteDataType::TEXT: return SQLiteData::viewText(readText());
    case SQLiteDataType::TEXT16: return SQLiteData::viewText16(readText16());
    case SQLiteDataType::BLOB: return SQLiteData::viewBlob(readBlob());
    case SQLiteDataType::SQL_NULL: skipArgument(); return SQLiteData::ofNull();
    default: throw SQLiteWrapperException("Bad Data Type");
    }
}

std::vector<SQLiteData> UserCallBase::readAll() {
    std::vector<SQLiteData> values;
    // A negative count reserves nothing, and the loop then runs zero times.
    values.reserve(static_cast<size_t>(count_ > 0 ? count_ : 0));
    for (int32_t i = 0; i < count_; ++i) values.push_back(readValue(SQLiteDataType::BY_STORAGE_CLASS));
    return values;
}

// ---- Result writer ----------------------------------------------------------------

void UserCallBase::resultInt(int32_t value) { sqlite3_result_int(context_, value); }

void UserCallBase::resultLong(int64_t value) { sqlite3_result_int64(context_, value); }

void UserCallBase::resultDouble(double value) { sqlite3_result_double(context_, value); }

void UserCallBase::resultText(std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the view only has to outlive this
    // call; the length is given in bytes.
    sqlite3_result_text64(context_, static_cast<const char*>(presentBytes(value.data())), value.size(),
                          SQLITE_TRANSIENT, SQLITE_UTF8);
}

void UserCallBase::resultText16(std::u16string_view value) {
    // The byte length is twice the unit count, so 5 char16_t units pass as 10 bytes.
    sqlite3_result_text64(context_, static_cast<const char*>(presentBytes(value.data())), value.size() * 2,
                          SQLITE_TRANSIENT, SQLITE_UTF16);
}

void UserCallBase::resultBlob(std::span<const uint8_t> value) {
    sqlite3_result_blob64(context_, presentBytes(value.data()), value.size(), SQLITE_TRANSIENT);
}

void UserCallBase::resultNull() { sqlite3_result_null(context_); }

void UserCallBase::setResult(const SQLiteData& value) {
    switch (value.kind) {
    case SQLiteDataType::INT: resultInt(value.intValue()); break;
    case SQLiteDataType::LONG: resultLong(value.longValue()); break;
    case SQLiteDataType::DOUBLE: resultDouble(value.doubleValue()); break;
    case SQLiteDataType::TEXT: resultText(value.text()); break;
    case SQLiteDataType::TEXT16: resultText16(value.text16()); break;
    case SQLiteDataType::BLOB: resultBlob(value.blob()); break;
    case SQLiteDataType::SQL_NULL: resultNull(); break;
    default: throw SQLiteWrapperException("Bad Data Type");
    }
}

// Hands SQLite an existing argument value as the result, leaving type conversion to SQLite.
void UserCallBase::resultValue(sqlite3_value* argument) { sqlite3_result_value(context_, argument); }

// ---- Proxies ----------------------------------------------------------------------

UserFunctionProxy::UserFunctionProxy(UserFunctionDelegate fn, std::string_view name, int32_t argCount, int32_t encoding)
    : implType_(UImpType::DELEGATE), delegate_(std::move(fn)), name_(name), argCount_(argCount), encoding_(encoding) {}

UserFunctionProxy::UserFunctionProxy(UserFunctionPointer fn, std::string_view name, int32_t argCount, int32_t encoding)
    : implType_(UImpType::FUNCTION), pointer_(fn), name_(name), argCount_(argCount), encoding_(encoding) {}

void UserFunctionProxy::execute() {
    // The bound call is saved before the user code runs and restored just before the result is
    // written, so the result goes through the call captured here.
    const Call call = currentCall();
    const auto arguments = readAll();
    // When neither a delegate nor a pointer is present, this default-constructed value is what
    // gets written.
    SQLiteData result;
    if (implType_ == UImpType::DELEGATE) {
        if (delegate_) result = delegate_(arguments);
    } else if (pointer_) {
        result = pointer_(arguments);
    }
    restoreCall(call);
    setResult(result);
}

UserAggregateProxy::UserAggregateProxy(AggregateStepDelegate step, AggregateFinalDelegate final, std::string_view name,
                                       int32_t argCount, int32_t encoding)
    : stepType_(UImpType::DELEGATE),
      stepDelegate_(std::move(step)),
      finalType_(UImpType::DELEGATE),
      finalDelegate_(std::move(final)),
      name_(name),
      argCount_(argCount),
      encoding_(encoding) {}

UserAggregateProxy::UserAggregateProxy(AggregateStepPointer step, AggregateFinalPointer final, std::string_view name,
                                       int32_t argCount, int32_t encoding)
    : stepType_(UImpType::FUNCTION),
      stepPointer_(step),
      finalType_(UImpType::FUNCTION),
      finalPointer_(final),
      name_(name),
      argCount_(argCount),
      encoding_(encoding) {}

void UserAggregateProxy::step() {
    // A step writes no result, so unlike execute it neither saves nor restores the call.
    const auto arguments = readAll();
    if (stepType_ == UImpType::DELEGATE) {
        if (stepDelegate_) stepDelegate_(arguments);
    } else if (stepPointer_) {
        stepPointer_(arguments);
    }
}

void UserAggregateProxy::final() {
    const Call call = currentCall();
    // With no callable, no result is set at all, and SQLite then reports NULL for the aggregate.
    if (finalType_ == UImpType::DELEGATE) {
        if (finalDelegate_) {
            const SQLiteData result = finalDelegate_();
            restoreCall(call);
            setResult(result);
        }
    } else if (finalPointer_) {
        const SQLiteData result = finalPointer_();
        restoreCall(call);
        setResult(result);
    }
}

UserCollationProxy::UserCollationProxy(CollationDelegate fn, std::string_view name, int32_t encoding)
    : implType_(UImpType::DELEGATE), delegate_(std::move(fn)), name_(name), encoding_(encoding) {}

UserCollationProxy::UserCollationProxy(CollationPointer fn, std::string_view name, int32_t encoding)
    : implType_(UImpType::FUNCTION), pointer_(fn), name_(name), encoding_(encoding) {}

int32_t UserCollationProxy::compare(std::string_view first, std::string_view second) {
    // A missing callable answers 0, so every pair of texts compares as equal under this collation.
    if (implType_ == UImpType::DELEGATE) return delegate_ ? delegate_(first, second) : 0;
    return pointer_ ? pointer_(first, second) : 0;
}

}  // namespace vexa::database::sqlite
