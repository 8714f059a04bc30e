// The typed event of the Tree family, built from an untyped event.
#pragma once

#include "kit/events/SelectionEvent.h"

namespace kit::events {

class TreeEvent : public SelectionEvent {
public:
    explicit TreeEvent(Event* event) : SelectionEvent(event) {}
};

}  // namespace kit::events
