// The COM value types the toolkit, the forms library and the interop library
// share: the owner of one interface reference (ComRef) and the base of the COM
// objects they implement themselves (Implements). They sit here, below all
// three, so that none of them has to reach up into another for them.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <oaidl.h>
#include <ole2.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

#include "kit/kithelper/Object.h"

namespace kit::internal::win32 {

// Whether the interface identifier at `asked` is `known`. Read as bytes: a
// caller outside the program may keep the identifier at any address (Wine's
// own do), and binding it as an IID there breaks the type's alignment. Pass
// the address of the REFIID parameter (`&iid`), never the reference itself.
inline bool isIid(const void* asked, const IID& known) { return std::memcmp(asked, &known, sizeof known) == 0; }

// Process-wide tallies a test reads to find what outlived its owner: the COM
// objects of the libraries alive now (Implements and the forms library's
// ComObject count themselves), and the interface references ComRefs hold
// (one that was handed out as an out parameter counts until it is reset).
inline std::atomic<long long>& comObjectsAlive() {
    static std::atomic<long long> n{0};
    return n;
}
inline std::atomic<long long>& comReferencesHeld() {
    static std::atomic<long long> n{0};
    return n;
}
// The OLE sessions OleInit holds open now, on every thread.
inline std::atomic<long long>& oleSessionsOpen() {
    static std::atomic<long long> n{0};
    return n;
}

// Owns one reference to a COM interface.
template <typename T>
class ComRef {
public:
    ComRef() = default;
    ComRef(std::nullptr_t) {}
    // Takes over a reference the caller holds.
    static ComRef adopt(T* p) {
        ComRef r;
        r.p_ = p;
        r.count(p != nullptr);
        return r;
    }
    // Adds a reference of its own.
    static ComRef retain(T* p) {
        if (p) p->AddRef();
        return adopt(p);
    }
    ComRef(const ComRef& o) : p_(o.p_) {
        if (p_) p_->AddRef();
        count(p_ != nullptr);
    }
    ComRef(ComRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)), counted_(std::exchange(o.counted_, false)) {}
    ComRef& operator=(ComRef o) noexcept {
        std::swap(p_, o.p_);
        std::swap(counted_, o.counted_);
        return *this;
    }
    ~ComRef() {
        if (p_) p_->Release();
        count(false);
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // For out parameters: releases what is held first.
    T** put() {
        reset();
        count(true);
        return &p_;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }
    [[nodiscard]] T* detach() {
        count(false);
        return std::exchange(p_, nullptr);
    }
    void reset() {
        if (p_) std::exchange(p_, nullptr)->Release();
        count(false);
    }

private:
    // Whether this holds a reference for comReferencesHeld().
    void count(bool holds) {
        if (holds != counted_) comReferencesHeld() += holds ? 1 : -1;
        counted_ = holds;
    }
    T* p_ = nullptr;
    bool counted_ = false;
};

// COM interfaces have no virtual destructor: a COM object is deleted by its own
// Release, never through an interface pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
namespace detail {
template <typename I, bool Dispatch = std::is_base_of_v<IDispatch, I>>
struct DispatchDefaults : I {};

// What a dispatch interface answers unless the class says otherwise.
template <typename I>
struct DispatchDefaults<I, true> : I {
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }
};
}  // namespace detail

// Base of every COM object of the library. It counts its own references
// (starting at 1, owned by its creator), answers QueryInterface for IUnknown,
// for IDispatch when the interface is a dispatch interface, and for the
// interface's own identifier, and deletes itself when the last reference goes.
// Other base interfaces are deliberately not answered.
//
// Such objects live by their COM count alone: never hold them in a kit::Ref.
// Their methods must not let an exception reach COM: catch and answer an
// HRESULT.
template <typename I>
class Implements : public kit::Object, public detail::DispatchDefaults<I> {
public:
    explicit Implements(const IID& own) : ownIid_(own) { ++comObjectsAlive(); }

    // The object's COM identity.
    I* comPtr() { return static_cast<I*>(this); }

    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refCount_); }
    ULONG STDMETHODCALLTYPE Release() override {
        long n = --refCount_;
        if (n == 0) {
            if (!finalized_) {
                finalized_ = true;
                delete this;
            }
            return 0;
        }
        return static_cast<ULONG>(n);
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        const void* wanted = &iid;
        const auto is = [wanted](const IID& known) { return isIid(wanted, known); };
        if (is(IID_IUnknown) || is(ownIid_) || (std::is_base_of_v<IDispatch, I> && is(IID_IDispatch))) {
            *out = comPtr();
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }

    long refCount() const { return refCount_; }

protected:
    ~Implements() override { --comObjectsAlive(); }

private:
    std::atomic<long> refCount_{1};
    bool finalized_ = false;
    IID ownIid_;
};
#pragma GCC diagnostic pop

// OLE initialised on this thread (OleInitialize). Only a successful start is
// paired with an OleUninitialize, when this goes or is reset; a failed one
// leaves this empty and uninitialises nothing.
class OleInit {
public:
    OleInit() = default;
    static OleInit start() {
        OleInit ole;
        ole.active_ = SUCCEEDED(OleInitialize(nullptr));
        if (ole.active_) ++oleSessionsOpen();
        return ole;
    }
    OleInit(OleInit&& o) noexcept : active_(std::exchange(o.active_, false)) {}
    OleInit& operator=(OleInit&& o) noexcept {
        if (this != &o) {
            reset();
            active_ = std::exchange(o.active_, false);
        }
        return *this;
    }
    ~OleInit() { reset(); }
    void reset() {
        if (!std::exchange(active_, false)) return;
        OleUninitialize();
        --oleSessionsOpen();
    }
    explicit operator bool() const { return active_; }

private:
    bool active_ = false;
};

}  // namespace kit::internal::win32
