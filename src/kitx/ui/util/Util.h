// Null-safe comparisons, equality and hashing of values, arrays and texts, a
// bundle lookup with a default, and a text replacement. An array argument
// given as null (std::nullopt) has neither elements nor storage.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/kithelper/Object.h"

namespace kit::kithelper {
class ResourceBundle;
}

namespace kitx::ui::util {

using kit::kithelper::Object;
using kit::kithelper::Ref;
using Objects = std::optional<std::vector<Ref<Object>>>;

class Util {
public:
    Util() = delete;

    // 0 when equal, 1 when only left is true, -1 when only right is.
    static int compareBooleans(bool left, bool right);
    // left minus right, held at the nearest int end when it does not fit, so
    // far-apart values keep the sign of their order.
    static int compareInts(int left, int right);
    // Nulls first; then the left object's own three-way comparison (objects
    // that cannot compare themselves raise IllegalArgumentException).
    static int compareObjects(const Object* left, const Object* right);
    // Nulls first; then the shorter array first; then the first unequal pair.
    static int compareArrays(const Objects& left, const Objects& right);
    // By code-unit order: -1, 0 or 1.
    static int compareTexts(std::string_view left, std::string_view right);
    // A null left equals only a null right.
    static bool equalsObjects(const Object* left, const Object* right);
    static bool equalsTexts(std::string_view left, std::string_view right) { return left == right; }
    // The same array, or both null, or pair by pair equal (null only to null).
    static bool equalsArrays(const Objects& left, const Objects& right);
    static bool equalsTextArrays(const std::vector<std::string>& left, const std::vector<std::string>& right);
    static uint32_t hashInt(int value) { return static_cast<uint32_t>(value); }
    static uint32_t hashObject(const Object* object) { return object ? object->toHash() : 0; }
    // 0 for null; else from 89, times 31 plus each non-null element's hash.
    static uint32_t hashArray(const Objects& array);
    static uint32_t hashText(std::string_view text);
    // From 89, times 31 plus each text's hash (89 for null).
    static uint32_t hashTextArray(const std::optional<std::vector<std::string>>& texts);
    // The bundle's text for the key, or the default when there is no bundle,
    // no key, or the lookup fails.
    static std::string lookupString(const kit::kithelper::ResourceBundle* bundle, const std::optional<std::string>& key,
                                    const std::string& defaultValue);
    // Every occurrence of `find` (not empty) replaced, left to right without
    // overlap; the source itself when there is none.
    static std::string replaceAll(const std::string& source, std::string_view find, std::string_view replacement);
};

}  // namespace kitx::ui::util
