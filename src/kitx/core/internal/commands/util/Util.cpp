/*
 * Implements the shared comparisons and hashes. Each comparison puts a missing value before a
 * present one. compareTexts gives exactly -1, 0 or 1, while compareObjects passes on the sign of
 * the string comparison.
 */
#include "kitx/core/internal/commands/util/Util.h"

#include "kit/kithelper/strings.h"
#include "kit/kithelper/values.h"

namespace kitx::core::internal::commands::util {

int Util::compareBooleans(bool left, bool right) { return left == right ? 0 : (left ? 1 : -1); }

int Util::compareObjects(const Object* left, const Object* right) {
    // Two nulls give 0, and a lone null sorts first, so (null, x) gives -1 and (x, null) gives 1.
    if (!left || !right) return left == right ? 0 : (left ? 1 : -1);
    return left->toString().compare(right->toString());
}

int Util::compareTexts(const std::optional<std::string>& left, const std::optional<std::string>& right) {
    if (!left || !right) return left.has_value() == right.has_value() ? 0 : (left ? 1 : -1);
    const int c = left->compare(*right);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string Util::textOf(const Object& value) {
    if (dynamic_cast<const kit::kithelper::BoxedString*>(&value)) return kit::kithelper::utils::unboxString(&value);
    return value.toString();
}

uint32_t Util::hashText(const std::optional<std::string>& text) { return text ? hashText(std::string_view(*text)) : 0; }

// An empty text hashes to 0, the same as an absent one, so the two cannot be told apart by hash.
uint32_t Util::hashText(std::string_view text) { return text.empty() ? 0 : kit::kithelper::utils::getHashCode(text); }

}  // namespace kitx::core::internal::commands::util
