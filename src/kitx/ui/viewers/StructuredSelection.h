// An immutable list of selected elements in selection order.
#pragma once

#include <string>
#include <vector>

#include "kitx/ui/viewers/IElementComparer.h"
#include "kitx/ui/viewers/ISelection.h"

namespace kitx::ui::viewers {

class StructuredSelection : public virtual IStructuredSelection {
public:
    StructuredSelection() = default;
    // A null element raises the null-argument assertion.
    explicit StructuredSelection(const Ref<Object>& element);
    explicit StructuredSelection(std::vector<Ref<Object>> elements, Ref<IElementComparer> comparer = nullptr);

    // The shared empty selection of viewers without a usable control.
    static const Ref<StructuredSelection>& EMPTY();

    bool isEmpty() const override { return elements_.empty(); }
    Ref<Object> getFirstElement() const override { return elements_.empty() ? nullptr : elements_.front(); }
    int size() const override { return static_cast<int>(elements_.size()); }
    std::vector<Ref<Object>> toArray() const override { return elements_; }

    // "<empty selection>", else the elements' texts in brackets.
    std::string toString() const override;
    // Same elements in the same order; the comparer is used only when both
    // selections carry the very same one.
    bool opEquals(const Object* other) const override;
    uint32_t toHash() const override;

protected:
    const std::vector<Ref<Object>>& elements() const { return elements_; }
    const Ref<IElementComparer>& comparer() const { return comparer_; }

private:
    std::vector<Ref<Object>> elements_;
    Ref<IElementComparer> comparer_;
};

}  // namespace kitx::ui::viewers
