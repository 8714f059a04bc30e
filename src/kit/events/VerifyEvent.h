// The typed event of the Verify family, built from an untyped event.
#pragma once

#include <string>

#include "kit/events/KeyEvent.h"

namespace kit::events {

class VerifyEvent : public KeyEvent {
public:
    explicit VerifyEvent(Event* event) : KeyEvent(event), start(event->start), end(event->end), text(event->text) {}
    std::string toString() const override;

    int start;
    int end;
    std::string text;
};

}  // namespace kit::events
