// The typed event of the Shell family, built from an untyped event.
#pragma once

#include "kit/events/TypedEvent.h"

namespace kit::events {

class ShellEvent : public TypedEvent {
public:
    explicit ShellEvent(Event* event) : TypedEvent(event), doit(event->doit) {}
    std::string toString() const override;

    bool doit;
};

}  // namespace kit::events
