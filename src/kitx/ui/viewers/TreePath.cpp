/*
 * Implements the immutable tree path: segments are checked for null once, at construction, and
 * every derived path (parent or child) is a new object built from a copy of the segments.
 * Comparisons go through an optional element comparer, and the comparer-free hash is cached on
 * first use.
 */
#include "kitx/ui/viewers/TreePath.h"

#include "kit/kithelper/exceptions.h"
#include "kitx/core/runtime/Assert.h"

namespace kitx::ui::viewers {

using kitx::core::runtime::Assert;

TreePath::TreePath(std::vector<Ref<Object>> segments) : segments_(std::move(segments)) {
    // With no null segment, a null first or last segment can only mean an empty path.
    for (const auto& s : segments_) Assert::isNotNull(s.get());
}

const Ref<TreePath>& TreePath::EMPTY() {
    // A function-local static, built on the first call and shared by every caller afterwards.
    static const Ref<TreePath> empty = kit::kithelper::make<TreePath>(std::vector<Ref<Object>>{});
    return empty;
}

Ref<Object> TreePath::getSegment(int index) const {
    if (index < 0 || index >= getSegmentCount())
        throw kit::kithelper::IndexOutOfBoundsException("TreePath.getSegment: index " + std::to_string(index));
    return segments_[static_cast<size_t>(index)];
}

uint32_t TreePath::hashCode(const IElementComparer* comparer) const {
    uint32_t h = 0;
    // Summing ignores order: [a, b] and [b, a] hash alike, while equals tells them apart.
    for (const auto& s : segments_) h += elementHash(comparer, s.get());
    return h;
}

bool TreePath::equals(const TreePath* other, const IElementComparer* comparer) const {
    if (!other || other->segments_.size() != segments_.size()) return false;
    for (size_t i = 0; i < segments_.size(); ++i)
        if (!elementsEqual(comparer, segments_[i].get(), other->segments_[i].get())) return false;
    return true;
}

bool TreePath::startsWith(const TreePath* prefix, const IElementComparer* comparer) const {
    if (!prefix || prefix->segments_.size() > segments_.size()) return false;
    // A path of the same length is a prefix exactly when it is equal, asked
    // in the same direction as equals() asks (this path's segments first).
    if (prefix->segments_.size() == segments_.size()) return equals(prefix, comparer);
    // Here the prefix is strictly shorter, and its segments are matched against this path's first
    // ones.
    for (size_t i = 0; i < prefix->segments_.size(); ++i)
        if (!elementsEqual(comparer, prefix->segments_[i].get(), segments_[i].get())) return false;
    return true;
}

Ref<TreePath> TreePath::getParentPath() const {
    if (segments_.empty()) return nullptr;
    if (segments_.size() == 1) return EMPTY();
    return kit::kithelper::make<TreePath>(std::vector<Ref<Object>>(segments_.begin(), segments_.end() - 1));
}

Ref<TreePath> TreePath::createChildPath(const Ref<Object>& segment) const {
    std::vector<Ref<Object>> s = segments_;
    s.push_back(segment);
    return kit::kithelper::make<TreePath>(std::move(s));
}

uint32_t TreePath::toHash() const {
    // A path whose sum is 0 computes it again on every call, since 0 also marks the hash as not
    // computed.
    if (hash_ == 0) hash_ = hashCode(nullptr);
    return hash_;
}

bool TreePath::opEquals(const Object* other) const {
    auto* that = dynamic_cast<const TreePath*>(other);
    // Any object that is not a TreePath is unequal; paths are compared segment by segment with no
    // comparer.
    return that && equals(that, nullptr);
}

std::string TreePath::toString() const {
    std::string s = "[";
    for (size_t i = 0; i < segments_.size(); ++i) s += (i ? ", " : "") + segments_[i]->toString();
    return s + "]";
}

}  // namespace kitx::ui::viewers
