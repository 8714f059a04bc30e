#include "kitx/ui/bindings/Scheme.h"

#include "kit/kithelper/exceptions.h"
#include "kitx/core/internal/commands/util/Util.h"

namespace kitx::ui::bindings {

using kit::kithelper::NullPointerException;
using kitx::core::internal::commands::util::Util;

SchemeEvent::SchemeEvent(const Ref<Scheme>& scheme, bool definedChanged, bool nameChanged, bool descriptionChanged,
                         bool parentIdChanged)
    : AbstractNamedHandleEvent(definedChanged, nameChanged, descriptionChanged, flag(parentIdChanged, CHANGED_PARENT_ID)),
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
    const bool definedChanged = !defined_, nameChanged = name_ != name;
    const bool descriptionChanged = description_ != description, parentChanged = parentId_ != parentId;
    defined_ = true;
    name_ = std::move(name);
    description_ = std::move(description);
    parentId_ = std::move(parentId);
    string_.clear();
    fireSchemeChanged(SchemeEvent(Ref<Scheme>(this), definedChanged, nameChanged, descriptionChanged, parentChanged));
}

void Scheme::undefine() {
    const bool definedChanged = defined_, nameChanged = !name_.empty();
    const bool descriptionChanged = description_.has_value(), parentChanged = parentId_.has_value();
    string_.clear();
    defined_ = false;
    name_.clear();
    description_.reset();
    parentId_.reset();
    fireSchemeChanged(SchemeEvent(Ref<Scheme>(this), definedChanged, nameChanged, descriptionChanged, parentChanged));
}

std::optional<std::string> Scheme::getParentId() const {
    if (!defined_)
        throw kitx::core::commands::common::NotDefinedException(
            "Cannot get the parent identifier from an undefined scheme. " + getId());
    return parentId_;
}

int Scheme::opCmp(const Object* other) const {
    const auto* o = dynamic_cast<const Scheme*>(other);
    if (!o) return NamedHandleObject::opCmp(other);
    if (int c = Util::compareTexts(getId(), o->getId())) return c;
    if (int c = Util::compareTexts(name_, o->name_)) return c;
    if (int c = Util::compareTexts(parentId_, o->parentId_)) return c;
    if (int c = Util::compareTexts(description_, o->description_)) return c;
    return Util::compareBooleans(defined_, o->defined_);
}

std::string Scheme::toString() const {
    if (string_.empty())
        string_ = "Scheme(" + getId() + "," + name_ + "," + description_.value_or("") + "," + parentId_.value_or("") +
                  "," + (defined_ ? "true" : "false") + ")";
    return string_;
}

void Scheme::fireSchemeChanged(const SchemeEvent& event) {
    const auto alive = keepAlive(this);  // listeners may drop the last other reference
    const auto listeners = getListeners();  // a snapshot: listeners may change the list
    for (const auto& l : *listeners) static_cast<ISchemeListener*>(l.get())->schemeChanged(event);
}

}  // namespace kitx::ui::bindings
