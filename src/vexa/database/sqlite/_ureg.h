// SQL functions, aggregates and collation orders written in C++.
//
// A program registers an object behind IUserFunction, IUserAggregate or
// IUserCollation with its Connection, which keeps it referenced while SQLite
// may call it. UserFunctionBase and UserAggregateBase give such objects a
// reader for the call's arguments and a writer for its result; the proxies
// turn a delegate or a plain function into one.
//
// Texts and bytes read from arguments are views of SQLite's memory, valid
// only during the call: a callable that keeps one must copy it. An object
// whose call runs SQL that may call it again saves and restores its call
// around that SQL (currentCall / restoreCall); the proxies do.
//
// An exception thrown by a callable never reaches SQLite's frames: the
// trampolines turn it into an SQL error for the statement (functions and
// aggregates) or report it on the standard error stream (collations).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vexa/database/sqlite/Base.h"

namespace vexa::database::sqlite {

enum class UImpType : int32_t {
    DELEGATE = 1,
    FUNCTION = 2,
};

class IUserFunction : public Object {
public:
    virtual std::string_view getName() const = 0;
    // -1 lets SQLite pass any number of arguments.
    virtual int32_t getArgumentCount() const = 0;
    virtual int32_t getEncoding() const = 0;
    virtual void bindCall(sqlite3_context* context, int32_t count, sqlite3_value** arguments) = 0;
    virtual void execute() = 0;
};

class IUserAggregate : public Object {
public:
    virtual std::string_view getName() const = 0;
    virtual int32_t getArgumentCount() const = 0;
    virtual int32_t getEncoding() const = 0;
    virtual void bindCall(sqlite3_context* context, int32_t count, sqlite3_value** arguments) = 0;
    virtual void step() = 0;
    virtual void final() = 0;
};

class IUserCollation : public Object {
public:
    virtual std::string_view getName() const = 0;
    virtual int32_t getEncoding() const = 0;
    // Negative, zero or positive. The texts are in the collation's encoding.
    virtual int32_t compare(std::string_view first, std::string_view second) = 0;
};

// The argument reader and result writer shared by functions and aggregates.
// Reads take the argument at the cursor and move it on; reading past the
// last argument or moving back before the first raises
// "Argument Index Out Of Range".
class UserCallBase {
public:
    virtual ~UserCallBase() = default;

    virtual void bindCall(sqlite3_context* context, int32_t count, sqlite3_value** arguments);
    virtual int32_t readInt();
    virtual int64_t readLong();
    virtual double readDouble();
    virtual std::string_view readText();
    virtual std::u16string_view readText16();
    virtual std::span<const uint8_t> readBlob();
    virtual void skipArgument();
    virtual void backArgument();
    virtual int32_t getCallArgumentCount() const { return count_; }
    // The storage class (1-5) of the argument at the cursor; does not move.
    virtual int32_t getArgumentType();
    // Any negative kind reads by the argument's storage class.
    virtual SQLiteData readValue(SQLiteDataType kind);
    virtual sqlite3_value* nextArgument();

    virtual void resultInt(int32_t value);
    virtual void resultLong(int64_t value);
    virtual void resultDouble(double value);
    virtual void resultText(std::string_view value);
    virtual void resultText16(std::u16string_view value);
    virtual void resultBlob(std::span<const uint8_t> value);
    virtual void resultNull();
    // Kinds 1-7; any other raises "Bad Data Type".
    virtual void setResult(const SQLiteData& value);
    // The result is a copy of that argument.
    virtual void resultValue(sqlite3_value* argument);

protected:
    // The arguments as values by storage class, in order.
    std::vector<SQLiteData> readAll();

    // The call being served. A callable may run SQL that calls the same
    // object again on this connection; that inner call binds its own call,
    // so whoever writes a result after running SQL restores its own first.
    struct Call {
        sqlite3_context* context;
        int32_t count;
        sqlite3_value** arguments;
        int32_t position;
    };
    Call currentCall() const { return {context_, count_, arguments_, position_}; }
    void restoreCall(const Call& call) {
        context_ = call.context;
        count_ = call.count;
        arguments_ = call.arguments;
        position_ = call.position;
    }

private:
    sqlite3_value* take();

    sqlite3_context* context_ = nullptr;
    int32_t count_ = 0;
    sqlite3_value** arguments_ = nullptr;
    int32_t position_ = 0;
};

class UserFunctionBase : public IUserFunction, public UserCallBase {
public:
    void bindCall(sqlite3_context* context, int32_t count, sqlite3_value** arguments) override {
        UserCallBase::bindCall(context, count, arguments);
    }
};

class UserAggregateBase : public IUserAggregate, public UserCallBase {
public:
    void bindCall(sqlite3_context* context, int32_t count, sqlite3_value** arguments) override {
        UserCallBase::bindCall(context, count, arguments);
    }
};

// A function made of a delegate or a plain function taking the arguments
// and answering the result.
class UserFunctionProxy : public UserFunctionBase {
public:
    UserFunctionProxy(UserFunctionDelegate fn, std::string_view name, int32_t argCount, int32_t encoding);
    UserFunctionProxy(UserFunctionPointer fn, std::string_view name, int32_t argCount, int32_t encoding);

    std::string_view getName() const override { return name_; }
    int32_t getArgumentCount() const override { return argCount_; }
    int32_t getEncoding() const override { return encoding_; }
    void execute() override;

private:
    UImpType implType_;
    UserFunctionDelegate delegate_;
    UserFunctionPointer pointer_ = nullptr;
    std::string name_;
    int32_t argCount_;
    int32_t encoding_;
};

// An aggregate made of a step callable (called per row with its arguments)
// and a final one (answering the result). The bridge keeps no per-group
// state: the callables keep their own.
class UserAggregateProxy : public UserAggregateBase {
public:
    UserAggregateProxy(AggregateStepDelegate step, AggregateFinalDelegate final, std::string_view name,
                       int32_t argCount, int32_t encoding);
    UserAggregateProxy(AggregateStepPointer step, AggregateFinalPointer final, std::string_view name, int32_t argCount,
                       int32_t encoding);

    std::string_view getName() const override { return name_; }
    int32_t getArgumentCount() const override { return argCount_; }
    int32_t getEncoding() const override { return encoding_; }
    void step() override;
    void final() override;

private:
    UImpType stepType_;
    AggregateStepDelegate stepDelegate_;
    AggregateStepPointer stepPointer_ = nullptr;
    UImpType finalType_;
    AggregateFinalDelegate finalDelegate_;
    AggregateFinalPointer finalPointer_ = nullptr;
    std::string name_;
    int32_t argCount_;
    int32_t encoding_;
};

class UserCollationProxy : public IUserCollation {
public:
    UserCollationProxy(CollationDelegate fn, std::string_view name, int32_t encoding);
    UserCollationProxy(CollationPointer fn, std::string_view name, int32_t encoding);

    std::string_view getName() const override { return name_; }
    int32_t getEncoding() const override { return encoding_; }
    int32_t compare(std::string_view first, std::string_view second) override;

private:
    UImpType implType_;
    CollationDelegate delegate_;
    CollationPointer pointer_ = nullptr;
    std::string name_;
    int32_t encoding_;
};

}  // namespace vexa::database::sqlite
