// Interface identifiers as COM callers hand them over.
#pragma once

#include <windows.h>
#include <objbase.h>

namespace kit::dnd {

// A caller written in C can pass a null IID through a REFIID parameter. C++
// assumes a reference is never null, so the address is read back through a
// volatile, which the optimiser cannot fold away.
inline bool isNullIid(REFIID iid) {
    const IID* volatile address = &iid;
    return address == nullptr;
}

}  // namespace kit::dnd
