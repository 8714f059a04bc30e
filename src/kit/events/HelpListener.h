// Receives the typed events of the Help family.
#pragma once

#include "kit/internal/KITEventListener.h"

namespace kit::events {

class HelpEvent;

class HelpListener : public virtual internal::KITEventListener {
public:
    virtual void helpRequested(HelpEvent* e) = 0;
};

}  // namespace kit::events
