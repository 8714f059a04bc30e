// The typed event of the MenuDetect family, built from an untyped event.
#pragma once

#include "kit/events/TypedEvent.h"

namespace kit::events {

class MenuDetectEvent : public TypedEvent {
public:
    explicit MenuDetectEvent(Event* event) : TypedEvent(event), x(event->x), y(event->y), doit(event->doit) {}
    std::string toString() const override;

    int x;
    int y;
    bool doit;
};

}  // namespace kit::events
