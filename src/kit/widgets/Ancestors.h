// A control's parent chain as a range, so that walks up the tree read as
// loops over it:
//
//     for (Composite* c : ancestors(control)) ...   // parent, grandparent, ...
//     for (Control* c : lineage(control)) ...       // the control, then those
//
// The chain goes up to the top-level shell and on through the shells that
// own it; stop where the walk should (at the shell, at a given composite).
// The range reads each link as it goes: a walk whose steps run listeners,
// which may dispose a link and so cut the chain above it, takes the chain
// held first (heldAncestors).
#pragma once

#include <cstddef>
#include <iterator>
#include <vector>

#include "kit/widgets/Composite.h"

namespace kit::widgets {

template <typename T>  // Control or Composite
class ParentChain {
public:
    class iterator {
    public:
        using value_type = T*;
        using difference_type = std::ptrdiff_t;

        iterator() = default;
        explicit iterator(T* at) : at_(at) {}
        T* operator*() const { return at_; }
        iterator& operator++() {
            at_ = at_->parentInternal();
            return *this;
        }
        iterator operator++(int) {
            iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(std::default_sentinel_t) const { return !at_; }

    private:
        T* at_ = nullptr;
    };

    explicit ParentChain(T* first) : first_(first) {}
    iterator begin() const { return iterator(first_); }
    std::default_sentinel_t end() const { return {}; }

private:
    T* first_;
};

// From the control's parent up, innermost first; empty for null.
inline ParentChain<Composite> ancestors(const Control* control) {
    return ParentChain<Composite>(control ? control->parentInternal() : nullptr);
}

// The control itself, then its ancestors.
inline ParentChain<Control> lineage(Control* control) { return ParentChain<Control>(control); }

// From the control's parent up to and including `last` (to the top when
// `last` is not on the way), each held.
inline std::vector<Ref<Composite>> heldAncestors(const Control* control, const Control* last) {
    std::vector<Ref<Composite>> chain;
    for (Composite* c : ancestors(control)) {
        chain.emplace_back(c);
        if (c == last) break;
    }
    return chain;
}

// Whether `ancestor` is above `control` in its parent chain (not the control itself).
inline bool hasAncestor(const Control* control, const Control* ancestor) {
    for (Composite* c : ancestors(control))
        if (c == ancestor) return true;
    return false;
}

}  // namespace kit::widgets
