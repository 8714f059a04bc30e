// Receives the typed events of the Menu family.
#pragma once

#include "kit/internal/KITEventListener.h"

namespace kit::events {

class MenuEvent;

class MenuListener : public virtual internal::KITEventListener {
public:
    virtual void menuHidden(MenuEvent* e) = 0;
    virtual void menuShown(MenuEvent* e) = 0;
};

}  // namespace kit::events
