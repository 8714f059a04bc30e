// Argument and state checks of the framework. Each check raises on failure and
// returns its (true) argument otherwise, so it can sit inside an expression.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kitx/core/runtime/AssertionFailedException.h"

namespace kitx::core::runtime {

class Assert {
public:
    Assert() = delete;

    // IllegalArgumentException (empty message, or the given one) when false.
    static bool isLegal(bool expression);
    static bool isLegalWithMessage(bool expression, std::string_view message);

    // AssertionFailedException "null argument:" (followed directly by the text).
    static void isNotNull(const void* object);
    static void isNotNullWithMessage(const void* object, std::string_view message);

    // A text that is absent altogether fails; an empty text passes.
    static void isNotNullText(const std::optional<std::string>& text);

    // AssertionFailedException "assertion failed: " (followed by the text).
    static bool isTrue(bool expression);
    static bool isTrueWithMessage(bool expression, std::string_view message);
};

}  // namespace kitx::core::runtime
