// Receives the typed events of the Mouse family.
#pragma once

#include "kit/internal/KITEventListener.h"

namespace kit::events {

class MouseEvent;

class MouseListener : public virtual internal::KITEventListener {
public:
    virtual void mouseDoubleClick(MouseEvent* e) = 0;
    virtual void mouseDown(MouseEvent* e) = 0;
    virtual void mouseUp(MouseEvent* e) = 0;
};

}  // namespace kit::events
