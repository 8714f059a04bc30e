// Shared helpers of the graphics tests.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <string>

// The texts the toolkit gives its error numbers.
inline std::string kitErrorText(int code) {
    switch (code) {
    case 4: return "Argument cannot be null";
    case 5: return "Argument not valid";
    case 6: return "Index out of bounds";
    case 7: return "Argument cannot be zero";
    case 38: return "Unsupported color depth";
    case 39: return "i/o error";
    case 40: return "Invalid image";
    case 44: return "Graphic is disposed";
    case 45: return "Device is disposed";
    default: return "?";
    }
}

// Expects `stmt` to raise toolkit error `code`.
#define EXPECT_KIT_ERROR(stmt, code)                                                \
    do {                                                                            \
        try {                                                                       \
            stmt;                                                                   \
            ADD_FAILURE() << #stmt " raised nothing, expected error " << (code);   \
        } catch (const std::exception& e_) {                                        \
            EXPECT_EQ(std::string(e_.what()), kitErrorText(code)) << #stmt;         \
        }                                                                           \
    } while (0)
