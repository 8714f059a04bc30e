// The keep-alive table of objects handed to COM: while the system holds a
// reference to one of the library's COM objects, the table holds the object,
// so it outlives every library reference until the system's last Release.
#pragma once

#include "kit/kithelper/Object.h"

namespace forms::internal::com {

class KeepAlive {
public:
    KeepAlive() = delete;

    // Adds one count (delta 1) or takes one away (delta -1) and gives the
    // count left; the table holds the object while its count is above 0.
    static int change(int delta, kit::Object* object);
    static int addRef(kit::Object* object) { return change(1, object); }
    static int release(kit::Object* object) { return change(-1, object); }
};

}  // namespace forms::internal::com
