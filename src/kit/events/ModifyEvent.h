// The typed event of the Modify family, built from an untyped event.
#pragma once

#include "kit/events/TypedEvent.h"

namespace kit::events {

class ModifyEvent : public TypedEvent {
public:
    explicit ModifyEvent(Event* event) : TypedEvent(event) {}
};

}  // namespace kit::events
