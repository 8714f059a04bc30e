// Argument and state checks of the framework. Each check raises on failure and
// returns its (true) argument otherwise, so it can sit inside an expression.
// The exception records the caller's place (`where`), not this class's.
#pragma once

#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "kitx/core/runtime/AssertionFailedException.h"

namespace kitx::core::runtime {

class Assert {
public:
    Assert() = delete;
    using Where = std::source_location;

    // IllegalArgumentException (empty message, or the given one) when false.
    static bool isLegal(bool expression, Where where = Where::current());
    static bool isLegalWithMessage(bool expression, std::string_view message, Where where = Where::current());

    // AssertionFailedException "null argument:" (followed directly by the text).
    static void isNotNull(const void* object, Where where = Where::current());
    static void isNotNullWithMessage(const void* object, std::string_view message, Where where = Where::current());

    // A text that is absent altogether fails; an empty text passes.
    static void isNotNullText(const std::optional<std::string>& text, Where where = Where::current());

    // AssertionFailedException "assertion failed: " (followed by the text).
    static bool isTrue(bool expression, Where where = Where::current());
    static bool isTrueWithMessage(bool expression, std::string_view message, Where where = Where::current());
};

}  // namespace kitx::core::runtime
