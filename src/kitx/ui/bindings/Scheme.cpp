/*
 * Implements scheme change events, the scheme's listener list and the calls that define or
 * undefine a scheme. define and undefine take their change flags from the base (defineWith and
 * clear), wrap them in a SchemeEvent that names this scheme, and hand it to fireSchemeChanged.
 * That method calls every listener registered at that moment.
 */
#include "kitx/ui/bindings/Scheme.h"

#include "kit/kithelper/exceptions.h"

namespace kitx::ui::bindings {

using kit::kithelper::NullPointerException;

// The parent-id change reaches the base as flag(parentIdChanged, CHANGED_PARENT_ID), which is the
// bit that isParentIdChanged later tests with has().
SchemeEvent::SchemeEvent(const Ref<Scheme>& scheme, bool definedChanged, bool nameChanged, bool descriptionChanged,
                         bool parentIdChanged)
    : AbstractNamedHandleEvent(definedChanged, nameChanged, descriptionChanged,
                               flag(parentIdChanged, CHANGED_PARENT_ID)),
      scheme_(scheme) {
    if (!scheme_) throw NullPointerException();
}

void Scheme::addSchemeListener(const Ref<ISchemeListener>& listener) {
    if (!listener) throw NullPointerException("Can't add a null scheme listener.");
    addListener(listener);
}

void Scheme::removeSchemeListener(const Ref<ISchemeListener>& listener) {
    if (!listener) throw NullPointerException("Can't remove a null scheme listener.");
    removeListener(listener);
}

void Scheme::define(std::string name, std::optional<std::string> description, std::optional<std::string> parentId) {
    const Changes c = defineWith(std::move(name), std::move(description), std::move(parentId));
    // The event fires on every call, even when defineWith reports no change, so listeners can
    // receive an event with all four flags false.
    fireSchemeChanged(SchemeEvent(Ref<Scheme>(this), c.defined, c.name, c.description, c.parentId));
}

void Scheme::undefine() {
    const Changes c = clear();
    // As with define, undefining a scheme that is already undefined still notifies listeners.
    fireSchemeChanged(SchemeEvent(Ref<Scheme>(this), c.defined, c.name, c.description, c.parentId));
}

int Scheme::opCmp(const Object* other) const {
    const auto* o = dynamic_cast<const Scheme*>(other);
    // Schemes order by compareFields; any other object falls back to the NamedHandleObject
    // ordering.
    return o ? compareFields(*o) : NamedHandleObject::opCmp(other);
}

std::string Scheme::toString() const { return describe("Scheme"); }

void Scheme::fireSchemeChanged(const SchemeEvent& event) {
    const auto alive = keepAlive(this);  // listeners may drop the last other reference
    const auto listeners = getListeners();  // a snapshot: listeners may change the list
    // Listeners run in snapshot order, and an exception from one leaves the later listeners
    // uncalled.
    for (const auto& l : *listeners) static_cast<ISchemeListener*>(l.get())->schemeChanged(event);
}

}  // namespace kitx::ui::bindings
