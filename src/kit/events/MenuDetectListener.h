// Receives the typed events of the MenuDetect family.
#pragma once

#include "kit/internal/KITEventListener.h"

namespace kit::events {

class MenuDetectEvent;

class MenuDetectListener : public virtual internal::KITEventListener {
public:
    virtual void menuDetected(MenuDetectEvent* e) = 0;
};

}  // namespace kit::events
