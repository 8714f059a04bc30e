// Receives the typed events of the DragDetect family.
#pragma once

#include "kit/internal/KITEventListener.h"

namespace kit::events {

class DragDetectEvent;

class DragDetectListener : public virtual internal::KITEventListener {
public:
    virtual void dragDetected(DragDetectEvent* e) = 0;
};

}  // namespace kit::events
