// The typed event of the Control family, built from an untyped event.
#pragma once

#include "kit/events/TypedEvent.h"

namespace kit::events {

class ControlEvent : public TypedEvent {
public:
    explicit ControlEvent(Event* event) : TypedEvent(event) {}
};

}  // namespace kit::events
