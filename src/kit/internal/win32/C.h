// The common base of the platform bindings. It has no members; it only marks
// a class as a static facade over a native library. It lives with the
// binding, where every module that uses a binding already reaches.
#pragma once

namespace kit::internal::win32 {

class C {
protected:
    C() = default;
};

}  // namespace kit::internal::win32
