// What the update hook reports: the operation that changed a row. The values
// are SQLite's own codes for the operations.
#pragma once

#include <cstdint>

namespace vexa::database::sqlite {

enum class SQLiteUpdateAction : int32_t {
    Delete = 9,
    Insert = 18,
    Update = 23,
};

}  // namespace vexa::database::sqlite
