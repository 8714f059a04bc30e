// Receives the typed events of the Verify family.
#pragma once

#include "kit/internal/KITEventListener.h"

namespace kit::events {

class VerifyEvent;

class VerifyListener : public virtual internal::KITEventListener {
public:
    virtual void verifyText(VerifyEvent* e) = 0;
};

}  // namespace kit::events
