#pragma once

#include <string>

#include "kit/kithelper/Object.h"

namespace kitx::ui::util {

using kit::kithelper::Object;
using kit::kithelper::Ref;

// A named value changed from oldValue to newValue on source. The values are
// boxed (texts, integers, booleans) and may be null.
class PropertyChangeEvent : public Object {
public:
    // The property name must not be empty ("assertion failed: ").
    PropertyChangeEvent(Object* source, std::string property, Ref<Object> oldValue, Ref<Object> newValue);

    Object* getSource() const { return source_; }  // non-owning: the source outlives the event's delivery
    // The runtime's event text: "<class name>[source=<source's text>]".
    std::string toString() const override { return className() + "[source=" + source_->toString() + "]"; }
    virtual Ref<Object> getNewValue() const { return newValue_; }
    virtual Ref<Object> getOldValue() const { return oldValue_; }
    virtual std::string getProperty() const { return property_; }

private:
    Object* source_;
    std::string property_;
    Ref<Object> oldValue_;
    Ref<Object> newValue_;
};

class IPropertyChangeListener : public Object {
public:
    virtual void propertyChange(const PropertyChangeEvent& event) = 0;
};

}  // namespace kitx::ui::util
