// The typed event of the Expand family, built from an untyped event.
#pragma once

#include "kit/events/SelectionEvent.h"

namespace kit::events {

class ExpandEvent : public SelectionEvent {
public:
    explicit ExpandEvent(Event* event) : SelectionEvent(event) {}
};

}  // namespace kit::events
