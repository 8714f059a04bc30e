/*
 * Implements identity, hashing and attribute access for handle objects, named-state lookups, value
 * notification for State, and the manager's list of defined objects. Named attributes can be read
 * only while the object is defined; NamedHandleObjectWithState lets a NAME or DESCRIPTION state
 * override them after that check. State::setValue stores the new value before telling its
 * listeners. HandleObjectManager keeps its defined list in step through setDefined, which
 * subclasses call when an object's defined state flips.
 */
#include "kitx/core/commands/common/HandleObject.h"

#include <algorithm>
#include <typeinfo>

#include "kit/kithelper/exceptions.h"
#include "kit/kithelper/strings.h"
#include "kit/kithelper/values.h"
#include "kitx/core/internal/commands/util/Util.h"

namespace kitx::core::commands::common {

using kitx::core::internal::commands::util::Util;

bool HandleObject::opEquals(const Object* other) const {
    if (other == this) return true;
    // typeid compares the dynamic classes, so objects of two different subclasses with the same
    // identifier are not equal.
    if (!other || typeid(*other) != typeid(*this)) return false;
    return static_cast<const HandleObject*>(other)->id_ == id_;
}

uint32_t HandleObject::toHash() const {
    int32_t cached = hashCode_.load(std::memory_order_relaxed);
    // The identifier never changes after construction, so racing threads compute the same value
    // and relaxed order is enough; a hash that happens to equal -1 is simply recomputed on each
    // call.
    if (cached != -1) return static_cast<uint32_t>(cached);
    static const uint32_t seed =
        kit::kithelper::utils::getHashCode("kitx.core.commands.common.HandleObject.HandleObject");
    cached = Util::finishHash(seed * 89 + Util::hashText(std::string_view(id_)));
    hashCode_.store(cached, std::memory_order_relaxed);
    return static_cast<uint32_t>(cached);
}

std::optional<std::string> NamedHandleObject::getDescription() const {
    if (!defined_) throw NotDefinedException("Cannot get a description from an undefined object. " + getId());
    return description_;
}

std::string NamedHandleObject::getName() const {
    if (!defined_) throw NotDefinedException("Cannot get the name from an undefined object. " + getId());
    return name_;
}

void State::setValue(const Ref<Object>& value) {
    // When Util::equals holds, the value is kept and no listener is called.
    if (Util::equals(value_.get(), value.get())) return;
    Ref<Object> old = value_;
    // The new value is stored before listeners run, so getValue inside a handler already sees it,
    // while the old value arrives as an argument.
    value_ = value;
    const auto alive = keepAlive(this);  // a listener may drop the last other reference
    const auto listeners = getListeners();  // a snapshot: listeners may change the list
    for (const auto& l : *listeners) static_cast<IStateListener*>(l.get())->handleStateChange(*this, old);
}

void NamedHandleObjectWithState::addState(const std::string& stateId, const Ref<State>& state) {
    if (!state) throw kit::kithelper::NullPointerException("Cannot add a null state");
    // An existing state under the same identifier is replaced.
    states_[stateId] = state;
}

Ref<State> NamedHandleObjectWithState::getState(const std::string& stateId) const {
    auto it = states_.find(stateId);
    // Null for an unknown identifier.
    return it == states_.end() ? nullptr : it->second;
}

std::vector<std::string> NamedHandleObjectWithState::getStateIds() const {
    std::vector<std::string> ids;
    // std::map iterates in key order, so the identifiers come back sorted.
    for (const auto& [id, state] : states_) ids.push_back(id);
    return ids;
}

void NamedHandleObjectWithState::removeState(const std::string& stateId) { states_.erase(stateId); }

std::optional<std::string> NamedHandleObjectWithState::getDescription() const {
    // The base call comes first, so an undefined object still throws NotDefinedException even when
    // a DESCRIPTION state holds a value.
    std::optional<std::string> description = NamedHandleObject::getDescription();
    if (Ref<State> s = getState(DESCRIPTION); s && s->getValue()) return Util::textOf(*s->getValue());
    return description;
}

std::string NamedHandleObjectWithState::getName() const {
    std::string name = NamedHandleObject::getName();
    if (Ref<State> s = getState(NAME); s && s->getValue()) return Util::textOf(*s->getValue());
    return name;
}

void HandleObjectManager::checkId(const std::string& id) {
    if (id.empty())
        throw kit::kithelper::IllegalArgumentException("The handle object must not have a zero-length identifier");
}

bool HandleObjectManager::setDefined(const Ref<HandleObject>& object, bool defined) {
    auto it = std::find(definedHandleObjects_.begin(), definedHandleObjects_.end(), object);
    // Returns false when the object is already where it belongs: found and defined, or absent and
    // undefined.
    if (defined == (it != definedHandleObjects_.end())) return false;
    // Appending keeps definition order, and erasing keeps the order of the rest.
    if (defined)
        definedHandleObjects_.push_back(object);
    else
        definedHandleObjects_.erase(it);
    return true;
}

}  // namespace kitx::core::commands::common
