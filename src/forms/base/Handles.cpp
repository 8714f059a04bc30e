#include "forms/base/Handles.h"

#include "forms/base/FormsException.h"

namespace forms::base {

void WaitHandle::close() {
    if (handle_ && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
}

DWORD WaitHandle::waitOneFor(int milliseconds) {
    const HANDLE h = getHandle();
    // The empty value is also the pseudo-handle of this process, which a wait
    // would take for the process itself: waiting for no handle fails.
    if (h == INVALID_HANDLE_VALUE) throw FormsException("Wait failure");
    DWORD r = WaitForSingleObject(h, static_cast<DWORD>(milliseconds));
    if (r == WAIT_FAILED) throw FormsException("Wait failure");
    return r;
}

bool Cursor::opEquals(const kit::Object* other) const {
    auto c = dynamic_cast<const Cursor*>(other);
    return c && equalsCursor(*c);
}

void Cursor::dispose() {
    if (handle) DestroyCursor(handle);
    handle = nullptr;
}

void Resources::dispose() {
    if (module) FreeLibrary(module);
    module = nullptr;
}

}  // namespace forms::base
