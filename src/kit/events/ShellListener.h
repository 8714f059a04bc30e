// Receives the typed events of the Shell family.
#pragma once

#include "kit/internal/KITEventListener.h"

namespace kit::events {

class ShellEvent;

class ShellListener : public virtual internal::KITEventListener {
public:
    virtual void shellActivated(ShellEvent* e) = 0;
    virtual void shellClosed(ShellEvent* e) = 0;
    virtual void shellDeactivated(ShellEvent* e) = 0;
    virtual void shellDeiconified(ShellEvent* e) = 0;
    virtual void shellIconified(ShellEvent* e) = 0;
};

}  // namespace kit::events
