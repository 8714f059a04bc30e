// The part of a forms control that the common window procedure talks to: its
// window handle and the three steps every message goes through.
#pragma once

#include <windows.h>

#include "forms/base/DObject.h"
#include "forms/base/Interfaces.h"
#include "forms/base/Message.h"

namespace forms::control {

class Control : public base::DObject, public base::IWindow {
public:
    HWND handle() const override { return hwnd_; }
    void setHandle(HWND h) { hwnd_ = h; }

    // Runs for every message, also for one that a message filter consumed,
    // so the control can keep its state.
    virtual void bookkeeping(base::Message&) {}
    // True when the message has been fully handled here.
    virtual bool preProcessMessage(base::Message&) { return false; }
    // The message handler; by default the system's.
    virtual void wndProc(base::Message& m) { m.result = DefWindowProcW(m.hWnd, m.msg, m.wParam, m.lParam); }

    // The window went away: the common window procedure forgets it.
    virtual void onHandleDestroyed() { hwnd_ = nullptr; }

private:
    HWND hwnd_ = nullptr;
};

}  // namespace forms::control
