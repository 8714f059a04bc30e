// Receives the typed events of the MouseWheel family.
#pragma once

#include "kit/internal/KITEventListener.h"

namespace kit::events {

class MouseEvent;

class MouseWheelListener : public virtual internal::KITEventListener {
public:
    virtual void mouseScrolled(MouseEvent* e) = 0;
};

}  // namespace kit::events
