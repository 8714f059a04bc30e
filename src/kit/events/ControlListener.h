// Receives the typed events of the Control family.
#pragma once

#include "kit/internal/KITEventListener.h"

namespace kit::events {

class ControlEvent;

class ControlListener : public virtual internal::KITEventListener {
public:
    virtual void controlMoved(ControlEvent* e) = 0;
    virtual void controlResized(ControlEvent* e) = 0;
};

}  // namespace kit::events
