// The authorizer: asked by SQLite, while it prepares a statement, whether each
// action the statement would take is allowed. Action codes and answers are
// SQLite's own values.
#pragma once

#include <cstdint>
#include <string_view>

#include "kit/kithelper/Object.h"

namespace vexa::database::sqlite {

enum class SQLiteAuthAction : int32_t {
    Copy = 0,  // no longer used by SQLite
    CreateIndex = 1,
    CreateTable = 2,
    CreateTempIndex = 3,
    CreateTempTable = 4,
    CreateTempTrigger = 5,
    CreateTempView = 6,
    CreateTrigger = 7,
    CreateView = 8,
    Delete = 9,
    DropIndex = 10,
    DropTable = 11,
    DropTempIndex = 12,
    DropTempTable = 13,
    DropTempTrigger = 14,
    DropTempView = 15,
    DropTrigger = 16,
    DropView = 17,
    Insert = 18,
    Pragma = 19,
    Read = 20,
    Select = 21,
    Transaction = 22,
    Update = 23,
    Attach = 24,
    Detach = 25,
    AlterTable = 26,
    Reindex = 27,
    Analyze = 28,
    CreateVTable = 29,
    DropVTable = 30,
    Function = 31,
    Savepoint = 32,
    Recursive = 33,
};

enum class SQLiteAuthCode : int32_t {
    Ok = 0,  // allow
    Deny = 1,  // fail the whole statement with an error
    Ignore = 2,  // read the column as NULL, or skip the action
};

// The four texts depend on the action (for Read: table, column, database,
// and the innermost trigger or view); one SQLite leaves out arrives empty.
class IAuthorizer : public kit::Object {
public:
    virtual SQLiteAuthCode authorize(SQLiteAuthAction action, std::string_view text1, std::string_view text2,
                                     std::string_view text3, std::string_view text4) = 0;
};

}  // namespace vexa::database::sqlite
