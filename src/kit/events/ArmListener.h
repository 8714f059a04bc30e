// Receives the typed events of the Arm family.
#pragma once

#include "kit/internal/KITEventListener.h"

namespace kit::events {

class ArmEvent;

class ArmListener : public virtual internal::KITEventListener {
public:
    virtual void widgetArmed(ArmEvent* e) = 0;
};

}  // namespace kit::events
