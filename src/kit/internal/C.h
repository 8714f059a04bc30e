// The common base of the platform bindings. It has no members; it only marks
// a class as a static facade over a native library.
#pragma once

namespace kit::internal {

class C {
protected:
    C() = default;
};

}  // namespace kit::internal
