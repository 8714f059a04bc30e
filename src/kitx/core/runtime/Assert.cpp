#include "kitx/core/runtime/Assert.h"

namespace kitx::core::runtime {

bool Assert::isLegal(bool expression) { return isLegalWithMessage(expression, {}); }

bool Assert::isLegalWithMessage(bool expression, std::string_view message) {
    if (!expression) throw kit::kithelper::IllegalArgumentException(std::string(message));
    return expression;
}

void Assert::isNotNull(const void* object) { isNotNullWithMessage(object, {}); }

void Assert::isNotNullWithMessage(const void* object, std::string_view message) {
    if (!object) throw AssertionFailedException("null argument:" + std::string(message));
}

void Assert::isNotNullText(const std::optional<std::string>& text) { isTrue(text.has_value()); }

bool Assert::isTrue(bool expression) { return isTrueWithMessage(expression, {}); }

bool Assert::isTrueWithMessage(bool expression, std::string_view message) {
    if (!expression) throw AssertionFailedException("assertion failed: " + std::string(message));
    return expression;
}

}  // namespace kitx::core::runtime
