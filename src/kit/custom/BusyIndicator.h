// Runs a piece of work on the user-interface thread while every shell of the
// display shows the wait cursor. Calls nest: only the outermost call that
// finds a shell unmarked changes that shell and later resets it.
#pragma once

#include "kit/kithelper/Runnable.h"

namespace kit::widgets {
class Display;
}

namespace kit::custom {

class BusyIndicator {
public:
    BusyIndicator() = delete;

    // Runs `runnable` once (error 4 when null). A null display means the
    // calling thread's; without one the work runs with no cursor change.
    // An exception from the work reaches the caller after the cursors are
    // put back.
    static void showWhile(widgets::Display* display, kithelper::Runnable* runnable);
};

}  // namespace kit::custom
