// A ShellListener whose operations do nothing; subclass it and override the ones you need.
#pragma once

#include <functional>

#include "kit/kithelper/Object.h"
#include "kit/events/ShellListener.h"

namespace kit::events {

class ShellAdapter : public Object, public ShellListener {
public:
    void shellActivated(ShellEvent*) override {}
    void shellClosed(ShellEvent*) override {}
    void shellDeactivated(ShellEvent*) override {}
    void shellDeiconified(ShellEvent*) override {}
    void shellIconified(ShellEvent*) override {}
};

// A shell listener made of optional delegates, one per operation; an operation
// without a delegate does nothing.
class ShellDelegator : public ShellAdapter {
public:
    using Delegate = std::function<void(ShellEvent*)>;

    ShellDelegator(Delegate activated, Delegate closed, Delegate deactivated, Delegate deiconified, Delegate iconified)
        : activated(std::move(activated)),
          closed(std::move(closed)),
          deactivated(std::move(deactivated)),
          deiconified(std::move(deiconified)),
          iconified(std::move(iconified)) {}

    void shellActivated(ShellEvent* e) override {
        if (activated) activated(e);
    }
    void shellClosed(ShellEvent* e) override {
        if (closed) closed(e);
    }
    void shellDeactivated(ShellEvent* e) override {
        if (deactivated) deactivated(e);
    }
    void shellDeiconified(ShellEvent* e) override {
        if (deiconified) deiconified(e);
    }
    void shellIconified(ShellEvent* e) override {
        if (iconified) iconified(e);
    }

    Delegate activated, closed, deactivated, deiconified, iconified;
};

}  // namespace kit::events
