// The typed event of the Mouse family, built from an untyped event.
#pragma once

#include "kit/events/TypedEvent.h"

namespace kit::events {

class MouseEvent : public TypedEvent {
public:
    explicit MouseEvent(Event* event)
        : TypedEvent(event),
          button(event->button),
          stateMask(event->stateMask),
          x(event->x),
          y(event->y),
          count(event->count) {}
    std::string toString() const override;

    int button;
    int stateMask;
    int x;
    int y;
    int count;
};

}  // namespace kit::events
