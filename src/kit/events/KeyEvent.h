// The typed event of the Key family, built from an untyped event.
#pragma once

#include "kit/events/TypedEvent.h"

namespace kit::events {

class KeyEvent : public TypedEvent {
public:
    explicit KeyEvent(Event* event)
        : TypedEvent(event),
          character(event->character),
          keyCode(event->keyCode),
          stateMask(event->stateMask),
          doit(event->doit) {}
    std::string toString() const override;

    char16_t character;
    int keyCode;
    int stateMask;
    bool doit;
};

}  // namespace kit::events
