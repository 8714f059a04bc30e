// The typed event of the Help family, built from an untyped event.
#pragma once

#include "kit/events/TypedEvent.h"

namespace kit::events {

class HelpEvent : public TypedEvent {
public:
    explicit HelpEvent(Event* event) : TypedEvent(event) {}
};

}  // namespace kit::events
