// The typed event of the Dispose family, built from an untyped event.
#pragma once

#include "kit/events/TypedEvent.h"

namespace kit::events {

class DisposeEvent : public TypedEvent {
public:
    explicit DisposeEvent(Event* event) : TypedEvent(event) {}
};

}  // namespace kit::events
