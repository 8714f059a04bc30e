/*
 * Provides the equality and hashing shared by all trigger sequences. Two sequences are equal when
 * they hold equal triggers in the same order. The hash is built from the triggers' own hashes and
 * is cached after the first computation.
 */
#include "kitx/ui/bindings/TriggerSequence.h"

#include "kit/kithelper/strings.h"

namespace kitx::ui::bindings {

using kit::kithelper::IllegalArgumentException;

TriggerSequence::TriggerSequence(std::vector<Ref<Trigger>> triggers) : triggers_(std::move(triggers)) {
    for (const auto& t : triggers_)
        if (!t) throw IllegalArgumentException("All triggers in a trigger sequence must be an instance of Trigger");
}

bool TriggerSequence::opEquals(const Object* other) const {
    if (other == this) return true;
    const auto* o = dynamic_cast<const TriggerSequence*>(other);
    // An object that is not a sequence, or a sequence of a different length, is unequal without
    // comparing any triggers.
    if (!o || o->triggers_.size() != triggers_.size()) return false;
    for (size_t i = 0; i < triggers_.size(); ++i)
        if (!kit::kithelper::objectsEqual(triggers_[i].get(), o->triggers_[i].get())) return false;
    return true;
}

uint32_t TriggerSequence::toHash() const {
    // -1 marks "not computed". A computed -1 is stored as 0, so the cached value can never be
    // mistaken for an empty cache. Threads that race here compute the same value, so relaxed
    // ordering is enough.
    int32_t cached = hashCode_.load(std::memory_order_relaxed);
    if (cached != -1) return static_cast<uint32_t>(cached);
    // Every subclass hashes under the base's name, so equal sequences of
    // different classes hash alike.
    uint32_t h = kit::kithelper::utils::getHashCode("kitx.ui.bindings.TriggerSequence.TriggerSequence");
    uint32_t array = 89;
    // The hash depends on order: swapping two triggers changes the result.
    for (const auto& t : triggers_) array = array * 31 + (t ? t->toHash() : 0);
    h = h * 89 + array;
    if (static_cast<int32_t>(h) == -1) h = 0;
    hashCode_.store(static_cast<int32_t>(h), std::memory_order_relaxed);
    return h;
}

}  // namespace kitx::ui::bindings
