// The typed event of the Menu family, built from an untyped event.
#pragma once

#include "kit/events/TypedEvent.h"

namespace kit::events {

class MenuEvent : public TypedEvent {
public:
    explicit MenuEvent(Event* event) : TypedEvent(event) {}
};

}  // namespace kit::events
