// The base of the typed events: the fields every event family shares, copied
// from the untyped event the widget sent.
#pragma once

#include <string>

#include "kit/internal/KITEventObject.h"
#include "kit/events/Event.h"

namespace kit::events {

class TypedEvent : public internal::KITEventObject {
public:
    // Source and fields from `event`; no event, or an event without a
    // widget, has no source, which EventObject refuses ("null arg").
    explicit TypedEvent(Event* event);
    // Only the source; for typed events that do not come from a widget.
    explicit TypedEvent(Ref<Object> source) : KITEventObject(std::move(source)) {}

    // The class's own name, without its module path ("KeyEvent").
    virtual std::string getName() const;
    // "<widget>{time=.. data=..}"; each subclass opens the closing brace and
    // appends its own fields.
    std::string toString() const override;

    OpaqueRef<widgets::Display> display;
    OpaqueRef<widgets::Widget> widget;
    int time = 0;
    Ref<Object> data;

protected:
    // The text form of `base` without its closing brace, ready for more fields.
    static std::string open(const std::string& base) { return base.substr(0, base.size() - 1); }
    static std::string textOf(const Object* o) { return o ? o->toString() : std::string("null"); }
    static std::string boolText(bool b) { return b ? "true" : "false"; }
};

}  // namespace kit::events
