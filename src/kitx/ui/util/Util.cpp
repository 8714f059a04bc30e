/*
 * Null-safe three-way comparisons, equality tests and hashes for booleans, ints, objects, object
 * arrays and texts, plus a bundle lookup that falls back to a default and a non-overlapping text
 * replacement. Arrays come as std::optional vectors, so an absent array and an empty one can
 * differ: compareArrays puts the absent one first.
 */
#include "kitx/ui/util/Util.h"

#include <algorithm>
#include <cstdint>

#include "kit/kithelper/ResourceBundle.h"
#include "kit/kithelper/exceptions.h"
#include "kit/kithelper/strings.h"
#include "kit/kithelper/utils.h"

namespace kitx::ui::util {

int Util::compareBooleans(bool left, bool right) {
    if (left == right) return 0;
    // True sorts after false.
    return left ? 1 : -1;
}

int Util::compareInts(int left, int right) {
    // The difference; one that does not fit is held at the nearest end, so
    // far-apart values keep the sign of their order instead of wrapping.
    const int64_t d = static_cast<int64_t>(left) - static_cast<int64_t>(right);
    // E.g. INT32_MAX and -1 differ by 2147483648, which is held at INT32_MAX; INT32_MIN and 1
    // differ by -2147483649, which is held at INT32_MIN.
    return static_cast<int>(std::clamp<int64_t>(d, INT32_MIN, INT32_MAX));
}

int Util::compareObjects(const Object* left, const Object* right) {
    if (!left) return right ? -1 : 0;
    if (!right) return 1;
    // Only the left object has to be comparable; the right one is handed to it as it is.
    auto* comparable = dynamic_cast<const kit::kithelper::Comparable*>(left);
    if (!comparable) throw kit::kithelper::IllegalArgumentException("the object cannot compare itself");
    return comparable->compareWith(right);
}

int Util::compareArrays(const Objects& left, const Objects& right) {
    if (!left) return right ? -1 : 0;
    if (!right) return 1;
    // The result is the size difference itself: 2 elements against 5 give -3, not -1.
    if (left->size() != right->size()) return static_cast<int>(left->size()) - static_cast<int>(right->size());
    for (size_t i = 0; i < left->size(); ++i)
        if (int c = compareObjects((*left)[i].get(), (*right)[i].get()); c != 0) return c;
    return 0;
}

int Util::compareTexts(std::string_view left, std::string_view right) {
    const int c = left.compare(right);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool Util::equalsObjects(const Object* left, const Object* right) {
    if (!left) return !right;
    if (!right) return false;
    return left->opEquals(right);
}

bool Util::equalsArrays(const Objects& left, const Objects& right) {
    // The same optional object, whether it holds a vector or not.
    if (&left == &right) return true;
    // One null and the other not: unequal.
    if (!left || !right) return !left && !right;
    if (left->size() != right->size()) return false;
    for (size_t i = 0; i < left->size(); ++i)
        if (!equalsObjects((*left)[i].get(), (*right)[i].get())) return false;
    return true;
}

bool Util::equalsTextArrays(const std::vector<std::string>& left, const std::vector<std::string>& right) {
    return left == right;
}

uint32_t Util::hashArray(const Objects& array) {
    if (!array) return 0;
    // E.g. one element with hash h gives 89 * 31 + h = 2759 + h; the unsigned arithmetic wraps on
    // overflow.
    uint32_t hash = 89;
    for (const auto& e : *array)
        if (e) hash = hash * 31 + e->toHash();  // null elements are skipped without the multiplication
    return hash;
}

uint32_t Util::hashText(std::string_view text) { return kit::kithelper::utils::getHashCode(text); }

uint32_t Util::hashTextArray(const std::optional<std::vector<std::string>>& texts) {
    uint32_t hash = 89;
    // An empty vector also gives 89, the same as null.
    if (!texts) return hash;
    for (const auto& t : *texts) hash = hash * 31 + hashText(t);
    return hash;
}

std::string Util::lookupString(const kit::kithelper::ResourceBundle* bundle, const std::optional<std::string>& key,
                               const std::string& defaultValue) {
    if (!bundle || !key) return defaultValue;
    // Only a missing resource falls back to the default; any other exception from the bundle
    // passes to the caller.
    try {
        return bundle->getString(*key);
    } catch (const kit::kithelper::MissingResourceException&) {
        return defaultValue;
    }
}

std::string Util::replaceAll(const std::string& source, std::string_view find, std::string_view replacement) {
    if (find.empty()) throw kit::kithelper::IllegalArgumentException("nothing to find");
    size_t at = source.find(find);
    // Nothing found: a copy of the source comes back.
    if (at == std::string::npos) return source;
    std::string out;
    size_t from = 0;
    for (; at != std::string::npos; at = source.find(find, from)) {
        out.append(source, from, at - from);
        out.append(replacement);
        // The search resumes after the match, so "aaa" with find "aa" is replaced once and keeps
        // the final "a".
        from = at + find.size();
    }
    out.append(source, from, std::string::npos);
    return out;
}

}  // namespace kitx::ui::util
