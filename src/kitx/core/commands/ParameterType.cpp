/*
 * Holds a parameter type's definition (type name, instance test and value converter), lets callers
 * change it through define and undefine, and tells the type's listeners after each change.
 */
#include "kitx/core/commands/ParameterType.h"

#include "kit/kithelper/exceptions.h"
#include "kitx/core/internal/commands/util/Util.h"

namespace kitx::core::commands {

using common::NotDefinedException;
using kitx::core::internal::commands::util::Util;

ParameterTypeEvent::ParameterTypeEvent(const Ref<ParameterType>& type, bool definedChanged)
    : AbstractHandleObjectEvent(flag(definedChanged, CHANGED_DEFINED)), type_(type) {
    if (!type_) throw kit::kithelper::NullPointerException();
}

void ParameterType::defineWith(std::string type, std::function<bool(const Object&)> isInstance,
                               const Ref<AbstractParameterValueConverter>& converter) {
    // The event reports a defined change only when the type was undefined before; redefining a
    // type still fires, with that flag false. string_ is cleared because toString caches text that
    // includes the defined state.
    const bool definedChanged = !defined_;
    defined_ = true;
    type_ = std::move(type);
    isInstance_ = std::move(isInstance);
    converter_ = converter;
    string_.clear();
    fireParameterTypeChanged(ParameterTypeEvent(Ref<ParameterType>(this), definedChanged));
}

Ref<AbstractParameterValueConverter> ParameterType::getValueConverter() const {
    if (!defined_) throw NotDefinedException("Cannot use getValueConverter() with an undefined ParameterType");
    return converter_;
}

bool ParameterType::isCompatible(const Object* value) const {
    if (!defined_) throw NotDefinedException("Cannot use isCompatible() with an undefined ParameterType");
    // A null value is never compatible, and neither is any value when no test is set; the test
    // made by define<T> is a dynamic_cast to T.
    return value && isInstance_ && isInstance_(*value);
}

int ParameterType::opCmp(const Object* other) const {
    const auto* o = dynamic_cast<const ParameterType*>(other);
    if (!o) return HandleObject::opCmp(other);
    // Objects of other kinds fall back to HandleObject's order; parameter types sort by defined
    // state first, then by identifier.
    if (const int c = Util::compareBooleans(defined_, o->defined_); c != 0) return c;
    return Util::compareTexts(getId(), o->getId());
}

std::string ParameterType::toString() const {
    if (string_.empty()) string_ = "ParameterType(" + getId() + "," + (defined_ ? "true" : "false") + ")";
    return string_;
}

void ParameterType::undefine() {
    const bool wasDefined = defined_;
    string_.clear();
    defined_ = false;
    type_.clear();
    isInstance_ = nullptr;
    converter_ = nullptr;
    // The event's defined flag is whether the type was defined before, so undefining an undefined
    // type still notifies listeners, with the flag false.
    fireParameterTypeChanged(ParameterTypeEvent(Ref<ParameterType>(this), wasDefined));
}

void ParameterType::fireParameterTypeChanged(const ParameterTypeEvent& event) {
    const auto listeners = getListeners();  // a snapshot: listeners may change the list
    for (const auto& l : *listeners) static_cast<IParameterTypeListener*>(l.get())->parameterTypeChanged(event);
}

}  // namespace kitx::core::commands
