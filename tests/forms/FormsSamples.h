// What the forms library's integer and sample state tests share.
#pragma once

#include <windows.h>

#include "FormsMade.h"

namespace api_calls::forms_made {

// Lays the control and its parent out and runs their paint code.
inline void exercise(control::Control& c) {
    if (c.isDisposed()) return;
    if (control::Control* parent = c.parent()) parent->performLayout(nullptr, false);
    c.performLayout(nullptr, false);
    SendMessageW(c.getHandle(), WM_PAINT, 0, 0);
    bool keepGoing = true;
    application::Application::pumpPending(keepGoing);
}

}  // namespace api_calls::forms_made
