// What the tests that expect a toolkit error share: which kind of exception a
// call raised, with the error code read from the exception (never recovered
// from its message), its cause and the place that raised it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "kit/KIT.h"
#include "kit/KITError.h"
#include "kit/KITException.h"
#include "kit/kithelper/exceptions.h"

namespace kit_test {

enum class Raised { Nothing, IllegalArgument, Exception, Error };

// A toolkit error code as the tests compare it; it prints by its constant's
// name, so a failed expectation reads "ERROR_INVALID_IMAGE (40)" rather than a
// bare number. ErrorCode{} when nothing was raised.
using ErrorCode = kit::ErrorCode;

struct Outcome {
    Raised kind = Raised::Nothing;
    ErrorCode code{};
    std::string message;
    kit::Ref<kit::kithelper::Exception> cause;
    std::string file;
    int line = 0;
};

// Runs `f` and records the toolkit error it raised; other exceptions pass.
template <typename F>
Outcome raised(F&& f) {
    try {
        f();
    } catch (const kit::KITException& e) {
        return {Raised::Exception, e.code, e.msg, e.getCause(), e.file, e.line};
    } catch (const kit::KITError& e) {
        return {Raised::Error, e.code, e.msg, e.getCause(), e.file, e.line};
    } catch (const kit::kithelper::IllegalArgumentException& e) {
        return {Raised::IllegalArgument, e.code, e.msg, e.next, e.file, e.line};
    }
    return {};
}

// The toolkit error code a call raises, or ErrorCode{} when it raises none.
template <typename F>
ErrorCode errorCode(F&& f) {
    return raised(std::forward<F>(f)).code;
}

// Expects `body` to raise toolkit error `code`.
template <typename F>
void expectError(ErrorCode code, F&& body) {
    EXPECT_EQ(errorCode(std::forward<F>(body)), code);
}

}  // namespace kit_test

// Expects `stmt` to raise toolkit error `expected` (an argument error or a
// KITException/KITError with that code).
#define EXPECT_KIT_ERROR(stmt, expected) EXPECT_EQ(::kit_test::errorCode([&] { stmt; }), (expected)) << #stmt
