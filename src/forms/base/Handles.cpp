#include "forms/base/Handles.h"

#include "forms/base/FormsException.h"

namespace forms::base {

void WaitHandle::close() {
    if (handle_ && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
}

DWORD WaitHandle::waitOneFor(int milliseconds) {
    DWORD r = WaitForSingleObject(getHandle(), static_cast<DWORD>(milliseconds));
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
