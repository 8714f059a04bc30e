/*
 * Holds one cache key of the binding manager: the context tree, locales, platforms and scheme ids
 * that a solution was computed for, with that solution once it is set. Equality and hash use only
 * the four key fields, so a fresh key without a solution finds the stored entry that has one.
 */
#include "kitx/ui/bindings/CachedBindingSet.h"

#include "kit/kithelper/exceptions.h"
#include "kit/kithelper/strings.h"
#include "kitx/core/internal/commands/util/Util.h"

namespace kitx::ui::bindings {

using kit::kithelper::NullPointerException;
using kitx::core::internal::commands::util::Util;

CachedBindingSet::CachedBindingSet(ContextTree activeContextTree, std::vector<std::string> locales,
                                   std::vector<std::string> platforms, std::vector<std::string> schemeIds)
    : activeContextTree_(std::move(activeContextTree)),
      locales_(std::move(locales)),
      platforms_(std::move(platforms)),
      schemeIds_(std::move(schemeIds)) {
    // The manager never passes an empty list, since its locale chain always ends with the empty
    // entry and its platform list always holds at least the platform.
    if (locales_.empty()) throw NullPointerException("The locales cannot be empty.");
    if (platforms_.empty()) throw NullPointerException("The platforms cannot be empty.");
}

void CachedBindingSet::setSolution(std::shared_ptr<const BindingSolution> solution) {
    if (!solution) throw NullPointerException("Cannot set a null binding resolution");
    solution_ = std::move(solution);
}

bool CachedBindingSet::opEquals(const Object* other) const {
    if (other == this) return true;
    const auto* o = dynamic_cast<const CachedBindingSet*>(other);
    return o && o->activeContextTree_ == activeContextTree_ && o->locales_ == locales_ && o->platforms_ == platforms_ &&
           o->schemeIds_ == schemeIds_;
}

// Computed once and kept, since none of the four fields changes after construction. The tree's
// entries are summed, so the hash does not depend on their iteration order. Each list is hashed in
// order, just as its equality compares order.
uint32_t CachedBindingSet::toHash() const {
    if (!hashCode_) {
        const auto texts = [](const std::vector<std::string>& array) {
            uint32_t h = 89;
            for (const auto& t : array) h = h * 31 + Util::hashText(t);
            return h;
        };
        uint32_t tree = 0;
        for (const auto& [id, parent] : activeContextTree_) tree += Util::hashText(id) ^ Util::hashText(parent);
        uint32_t h = kit::kithelper::utils::getHashCode("kitx.ui.bindings.CachedBindingSet.CachedBindingSet");
        h = h * 89 + tree;
        h = h * 89 + texts(locales_);
        h = h * 89 + texts(platforms_);
        h = h * 89 + texts(schemeIds_);
        hashCode_ = h;
    }
    return *hashCode_;
}

}  // namespace kitx::ui::bindings
