// The typed event of the Focus family, built from an untyped event.
#pragma once

#include "kit/events/TypedEvent.h"

namespace kit::events {

class FocusEvent : public TypedEvent {
public:
    explicit FocusEvent(Event* event) : TypedEvent(event) {}
};

}  // namespace kit::events
