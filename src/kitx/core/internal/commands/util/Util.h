// Comparisons and hashes shared by the command framework's values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/kithelper/Object.h"

namespace kitx::core::internal::commands::util {

class Util {
public:
    Util() = delete;
    using Object = kit::kithelper::Object;

    // false sorts before true.
    static int compareBooleans(bool left, bool right);
    // Null first; otherwise the text forms in byte order.
    static int compareObjects(const Object* left, const Object* right);
    // Absent first; otherwise byte order.
    static int compareTexts(const std::optional<std::string>& left, const std::optional<std::string>& right);
    // Shorter first; otherwise the first difference of the elements' own order.
    template <typename T>
    static int compareArrays(const std::vector<kit::kithelper::Ref<T>>& left,
                             const std::vector<kit::kithelper::Ref<T>>& right) {
        if (left.size() != right.size()) return left.size() < right.size() ? -1 : 1;
        for (size_t i = 0; i < left.size(); ++i) {
            if (!left[i] || !right[i]) {
                if (left[i].get() != right[i].get()) return left[i] ? 1 : -1;
                continue;
            }
            if (const int c = left[i]->opCmp(right[i].get()); c != 0) return c;
        }
        return 0;
    }
    // Two nulls are equal.
    static bool equals(const Object* left, const Object* right) { return kit::kithelper::objectsEqual(left, right); }
    template <typename T>
    static bool equalsArrays(const std::vector<kit::kithelper::Ref<T>>& left,
                             const std::vector<kit::kithelper::Ref<T>>& right) {
        if (left.size() != right.size()) return false;
        for (size_t i = 0; i < left.size(); ++i)
            if (!equals(left[i].get(), right[i].get())) return false;
        return true;
    }
    static uint32_t hashObject(const Object* object) { return object ? object->toHash() : 0; }
    // The text a value stands for: a boxed text's own text (its object text
    // form would be the class name), any other object's text form.
    static std::string textOf(const Object& value);
    // 0 for an absent or empty text.
    static uint32_t hashText(const std::optional<std::string>& text);
    static uint32_t hashText(std::string_view text);
    static uint32_t hashText(const std::string& text) { return hashText(std::string_view(text)); }
    // A cached hash never reads as the "not computed" mark.
    static int32_t finishHash(uint32_t h) { return static_cast<int32_t>(h) == -1 ? 0 : static_cast<int32_t>(h); }
};

}  // namespace kitx::core::internal::commands::util
