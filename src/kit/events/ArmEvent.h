// The typed event of the Arm family, built from an untyped event.
#pragma once

#include "kit/events/TypedEvent.h"

namespace kit::events {

class ArmEvent : public TypedEvent {
public:
    explicit ArmEvent(Event* event) : TypedEvent(event) {}
};

}  // namespace kit::events
