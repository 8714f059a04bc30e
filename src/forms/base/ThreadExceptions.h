// Where an exception goes that escaped a handler the system called (a timer
// tick, a data object's COM method) and must not reach the system.
//
// The application installs its handler at start-up
// (Application::handleThreadException: the thread-exception event when
// someone listens, else the error form), so the modules below the application
// report through this one call without depending on the whole application.
#pragma once

#include "kit/kithelper/Object.h"

namespace forms::base {

class ThreadExceptions {
public:
    using Handler = void (*)(kit::Ref<kit::Object> error);

    ThreadExceptions() = delete;

    static void setHandler(Handler handler);
    // Hands the error to the installed handler. Without one (a program that
    // links no application) nothing could handle it: it is printed and the
    // program stops.
    static void handle(kit::Ref<kit::Object> error);
};

}  // namespace forms::base
