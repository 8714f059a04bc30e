// Receives the typed events of the Dispose family.
#pragma once

#include "kit/internal/KITEventListener.h"

namespace kit::events {

class DisposeEvent;

class DisposeListener : public virtual internal::KITEventListener {
public:
    virtual void widgetDisposed(DisposeEvent* e) = 0;
};

}  // namespace kit::events
