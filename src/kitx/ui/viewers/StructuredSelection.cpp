/*
 * Builds, prints and compares selections whose contents never change after construction. Both
 * constructors reject null elements through assertions. The optional comparer is kept only so that
 * equality can use it when both selections hold that same comparer object. Hashing therefore uses
 * the size alone, to stay consistent with that rule. IStructuredSelection::iterator walks a fresh
 * ArrayList copied from toList(), not the selection's own vector.
 */
#include "kitx/ui/viewers/StructuredSelection.h"

#include "kitx/core/runtime/Assert.h"
#include "kitx/kitxhelper/Collection.h"
#include "kitx/ui/resource/UIResources.h"

namespace kitx::ui::viewers {

using kitx::core::runtime::Assert;

StructuredSelection::StructuredSelection(const Ref<Object>& element) {
    // The single element is checked before it is stored, so a selection never holds null.
    Assert::isNotNull(element.get());
    elements_.push_back(element);
}

StructuredSelection::StructuredSelection(std::vector<Ref<Object>> elements, Ref<IElementComparer> comparer)
    : elements_(std::move(elements)), comparer_(std::move(comparer)) {
    // Each element of a list is checked, so a null anywhere in it trips the assertion.
    for (const auto& e : elements_) Assert::isNotNull(e.get());
}

Ref<kitx::kitxhelper::Iterator> IStructuredSelection::iterator() const {
    auto list = kit::kithelper::make<kitx::kitxhelper::ArrayList>();
    for (const auto& e : toList()) list->add(e);
    return list->iterator();
}

// Built once on the first call and then shared by every caller.
const Ref<StructuredSelection>& StructuredSelection::EMPTY() {
    static const Ref<StructuredSelection> empty = kit::kithelper::make<StructuredSelection>();
    return empty;
}

std::string StructuredSelection::toString() const {
    // An empty selection prints a resource string looked up by key, not an empty pair of brackets.
    if (elements_.empty()) return kitx::ui::resource::UIResources::getString("<empty_selection>");
    std::string s = "[";
    for (size_t i = 0; i < elements_.size(); ++i) s += (i ? ", " : "") + elements_[i]->toString();
    return s + "]";
}

bool StructuredSelection::opEquals(const Object* other) const {
    if (other == this) return true;
    auto* that = dynamic_cast<const StructuredSelection*>(other);
    if (!that) return false;
    if (elements_.size() != that->elements_.size()) return false;
    // The comparer counts only when it is non-null and the same object on both sides. Two
    // selections that hold distinct comparers, even equal ones, pass nullptr to elementsEqual.
    const IElementComparer* shared = comparer_ && comparer_ == that->comparer_ ? comparer_.get() : nullptr;
    for (size_t i = 0; i < elements_.size(); ++i)
        if (!elementsEqual(shared, elements_[i].get(), that->elements_[i].get())) return false;
    return true;
}

// Example: a selection of 3 elements hashes to 89*31+3 = 2762, whatever the elements are.
uint32_t StructuredSelection::toHash() const {
    // Equal selections must hash alike, and equality uses a comparer only
    // when both sides share it: neither the comparer's hash nor the elements'
    // own agrees with every pairing, so only the size is hashed.
    return 89u * 31u + static_cast<uint32_t>(elements_.size());
}

}  // namespace kitx::ui::viewers
