// A COM object whose count lives in the keep-alive table (KeepAlive.h): while
// the system holds a reference, the table holds the object, so it outlives
// every library reference until the system's last Release.
#pragma once

#include "forms/internal/com/KeepAlive.h"
#include "forms/internal/wincom/ComObject.h"

namespace forms::internal::com {

template <typename I>
class FormsComObject : public wincom::ComObject<I> {
public:
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(KeepAlive::addRef(this)); }
    // May drop the last reference to the object: nothing of it is touched afterwards.
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(KeepAlive::release(this)); }
};

}  // namespace forms::internal::com
