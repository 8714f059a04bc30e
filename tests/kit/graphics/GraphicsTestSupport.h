// Shared helpers of the graphics tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kit/KIT.h"
#include "kit/KITException.h"
#include "kit/kithelper/exceptions.h"

// Expects `stmt` to raise toolkit error `expected`: an illegal-argument exception
// for the argument errors, a KITException with the code otherwise, each with
// the code's fixed text.
#define EXPECT_KIT_ERROR(stmt, expected)                                                       \
    do {                                                                                   \
        const int code_ = (expected);                                                          \
        const bool illegal_ = code_ >= 4 && code_ <= 7;                                    \
        try {                                                                              \
            stmt;                                                                          \
            ADD_FAILURE() << #stmt " raised nothing, expected error " << code_;           \
        } catch (const kit::kithelper::IllegalArgumentException& e_) {                     \
            EXPECT_TRUE(illegal_) << #stmt " raised an illegal argument, expected " << code_; \
            EXPECT_EQ(e_.msg, kit::KIT::findErrorText(code_)) << #stmt;                    \
        } catch (const kit::KITException& e_) {                                            \
            EXPECT_EQ(e_.code, code_) << #stmt;                                            \
        }                                                                                  \
    } while (0)
