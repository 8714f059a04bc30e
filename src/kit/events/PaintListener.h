// Receives the typed events of the Paint family.
#pragma once

#include "kit/internal/KITEventListener.h"

namespace kit::events {

class PaintEvent;

class PaintListener : public virtual internal::KITEventListener {
public:
    virtual void paintControl(PaintEvent* e) = 0;
};

}  // namespace kit::events
