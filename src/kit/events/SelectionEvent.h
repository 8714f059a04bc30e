// The typed event of the Selection family, built from an untyped event.
#pragma once

#include <string>

#include "kit/events/TypedEvent.h"

namespace kit::events {

class SelectionEvent : public TypedEvent {
public:
    // Copies each field once, at construction, from `event`, which is read with no null check
    // here.
    explicit SelectionEvent(Event* event)
        : TypedEvent(event),
          item(event->item),
          detail(event->detail),
          x(event->x),
          y(event->y),
          width(event->width),
          height(event->height),
          stateMask(event->stateMask),
          text(event->text),
          doit(event->doit) {}
    std::string toString() const override;

    // Counted through its Object base, so Widget need not be complete where this event is copied
    // or destroyed.
    OpaqueRef<widgets::Widget> item;
    int detail;
    int x;
    int y;
    int width;
    int height;
    int stateMask;
    std::string text;
    bool doit;
};

}  // namespace kit::events
