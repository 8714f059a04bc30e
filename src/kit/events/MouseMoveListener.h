// Receives the typed events of the MouseMove family.
#pragma once

#include "kit/internal/KITEventListener.h"

namespace kit::events {

class MouseEvent;

class MouseMoveListener : public virtual internal::KITEventListener {
public:
    virtual void mouseMove(MouseEvent* e) = 0;
};

}  // namespace kit::events
