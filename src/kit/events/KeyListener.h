// Receives the typed events of the Key family.
#pragma once

#include "kit/internal/KITEventListener.h"

namespace kit::events {

class KeyEvent;

class KeyListener : public virtual internal::KITEventListener {
public:
    virtual void keyPressed(KeyEvent* e) = 0;
    virtual void keyReleased(KeyEvent* e) = 0;
};

}  // namespace kit::events
