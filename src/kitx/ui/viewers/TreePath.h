// An immutable path of model elements from just below a tree viewer's input
// down to one element.
#pragma once

#include <vector>

#include "kitx/ui/viewers/IElementComparer.h"

namespace kitx::ui::viewers {

class TreePath : public Object {
public:
    // A null segment raises the null-argument assertion.
    explicit TreePath(std::vector<Ref<Object>> segments);

    static const Ref<TreePath>& EMPTY();

    // An index outside the path raises IndexOutOfBoundsException.
    Ref<Object> getSegment(int index) const;
    int getSegmentCount() const { return static_cast<int>(segments_.size()); }
    Ref<Object> getFirstSegment() const { return segments_.empty() ? nullptr : segments_.front(); }
    Ref<Object> getLastSegment() const { return segments_.empty() ? nullptr : segments_.back(); }
    // A copy: the path never hands out its own array.
    std::vector<Ref<Object>> getSegments() const { return segments_; }

    // The sum of the segments' hashes (order-independent).
    uint32_t hashCode(const IElementComparer* comparer) const;
    bool equals(const TreePath* other, const IElementComparer* comparer) const;
    bool startsWith(const TreePath* prefix, const IElementComparer* comparer) const;
    // Null for the empty path, EMPTY for a one-segment path.
    Ref<TreePath> getParentPath() const;
    Ref<TreePath> createChildPath(const Ref<Object>& segment) const;

    uint32_t toHash() const override;
    bool opEquals(const Object* other) const override;
    std::string toString() const override;

private:
    std::vector<Ref<Object>> segments_;
    mutable uint32_t hash_ = 0;  // 0: not computed yet
};

}  // namespace kitx::ui::viewers
