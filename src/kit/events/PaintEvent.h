// The typed event of the Paint family, built from an untyped event.
#pragma once

#include "kit/events/TypedEvent.h"

namespace kit::events {

class PaintEvent : public TypedEvent {
public:
    explicit PaintEvent(Event* event)
        : TypedEvent(event),
          gc(event->gc),
          x(event->x),
          y(event->y),
          width(event->width),
          height(event->height),
          count(event->count) {}
    std::string toString() const override;

    OpaqueRef<graphics::GC> gc;
    int x;
    int y;
    int width;
    int height;
    int count;
};

}  // namespace kit::events
