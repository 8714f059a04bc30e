// Receives the typed events of the Focus family.
#pragma once

#include "kit/internal/KITEventListener.h"

namespace kit::events {

class FocusEvent;

class FocusListener : public virtual internal::KITEventListener {
public:
    virtual void focusGained(FocusEvent* e) = 0;
    virtual void focusLost(FocusEvent* e) = 0;
};

}  // namespace kit::events
