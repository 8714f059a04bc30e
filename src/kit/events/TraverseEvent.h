// The typed event of the Traverse family, built from an untyped event.
#pragma once

#include "kit/events/KeyEvent.h"

namespace kit::events {

class TraverseEvent : public KeyEvent {
public:
    explicit TraverseEvent(Event* event) : KeyEvent(event), detail(event->detail) {}
    std::string toString() const override;

    int detail;
};

}  // namespace kit::events
