// The typed event of the DragDetect family, built from an untyped event.
#pragma once

#include "kit/events/MouseEvent.h"

namespace kit::events {

class DragDetectEvent : public MouseEvent {
public:
    explicit DragDetectEvent(Event* event) : MouseEvent(event) {}
};

}  // namespace kit::events
