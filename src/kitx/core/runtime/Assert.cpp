/*
 * Each short check calls its WithMessage form with an empty message and passes on the caller's
 * source location, so the exception points at the call site.
 */
#include "kitx/core/runtime/Assert.h"

namespace kitx::core::runtime {

bool Assert::isLegal(bool expression, Where where) { return isLegalWithMessage(expression, {}, where); }

bool Assert::isLegalWithMessage(bool expression, std::string_view message, Where where) {
    // The line after the throw runs only when the expression holds, so it always returns true.
    if (!expression) throw kit::kithelper::IllegalArgumentException(std::string(message), nullptr, where);
    return expression;
}

void Assert::isNotNull(const void* object, Where where) { isNotNullWithMessage(object, {}, where); }

void Assert::isNotNullWithMessage(const void* object, std::string_view message, Where where) {
    if (!object) throw AssertionFailedException("null argument:" + std::string(message), nullptr, where);
}

// Goes through isTrue, so an absent text raises AssertionFailedException whose message is
// "assertion failed: " with nothing after it.
void Assert::isNotNullText(const std::optional<std::string>& text, Where where) { isTrue(text.has_value(), where); }

bool Assert::isTrue(bool expression, Where where) { return isTrueWithMessage(expression, {}, where); }

bool Assert::isTrueWithMessage(bool expression, std::string_view message, Where where) {
    if (!expression) throw AssertionFailedException("assertion failed: " + std::string(message), nullptr, where);
    return expression;
}

}  // namespace kitx::core::runtime
