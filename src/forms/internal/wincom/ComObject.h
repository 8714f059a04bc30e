// A library object that is also a COM object: it answers IUnknown and keeps a
// reference count of its own. The count does not free the object; library
// references (kit::Ref) do. Subclasses answer their own interfaces.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <atomic>

#include "forms/base/DObject.h"
#include "kit/internal/win32/Com.h"

namespace forms::internal::wincom {

// COM interfaces have no virtual destructor: these objects are never deleted through one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
template <typename I>
class ComObject : public base::DObject, public I {
public:
    ComObject() { ++kit::internal::win32::comObjectsAlive(); }
    ~ComObject() override { --kit::internal::win32::comObjectsAlive(); }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    // The object's COM identity.
    [[nodiscard]] I* comPtr() { return static_cast<I*>(this); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (kit::internal::win32::isIid(&iid, IID_IUnknown)) return answer(out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++count_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const long n = --count_;
        return n > 0 ? static_cast<ULONG>(n) : 0;
    }

protected:
    // Hands out the interface with one more reference.
    HRESULT answer(void** out) {
        *out = comPtr();
        AddRef();
        return S_OK;
    }

private:
    std::atomic<long> count_{0};
};
#pragma GCC diagnostic pop

}  // namespace forms::internal::wincom
