// COM initialisation of the user-interface thread: once at start-up, undone
// once at the end. The rest of the library reads the flag.
#pragma once

namespace vexa::sys::win32::com {

class Init {
public:
    // Initialises COM (single-threaded apartment) on the calling thread, once.
    static void initialize();
    // Uninitialises it, once, if initialize ran.
    static void shutdown();
    static bool initialised();
};

}  // namespace vexa::sys::win32::com
