// The value layer of the library's COM support: VARIANTs, BSTRs, GUID texts,
// interface casts and scoped release; the base of the COM objects the library
// implements itself (Implements) and the stream adapter COMStream.
//
// Conventions: an HRESULT with the top bit clear is success. A BSTR made by
// toBstr belongs to the caller until freeBstr or fromBstr; an interface
// pointer returned by a cast carries one reference the caller releases.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <ocidl.h>
#include <mshtml.h>
#include <urlmon.h>

#include <atomic>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "kit/kithelper/Object.h"

namespace vexa::io {
class Stream;
}

namespace vexa::sys::win32::com {

// The document's event interface (mingw-w64's uuid library lacks it).
inline constexpr GUID DIID_HTMLDocumentEventsId = {
    0x3050f260, 0x98b5, 0x11cf, {0xbb, 0x82, 0x00, 0xaa, 0x00, 0xbd, 0xce, 0x0b}};

// A VARIANT with the library's constructors; same layout, so a Variant* is a
// VARIANT*. It starts empty (VT_EMPTY).
struct Variant : VARIANT {
    Variant() { VariantInit(this); }

    // A VT_BSTR (or the given kind) holding a new BSTR of the text.
    static Variant fromText(VARTYPE kind, std::string_view text);
    // A VT_I4 (or the given kind) holding the number.
    static Variant fromInt(VARTYPE kind, int32_t value);

    // The value as text: "" for VT_EMPTY and VT_NULL and for values that do
    // not convert.
    std::string toString() const;
};

// Owns one reference to a COM interface.
template <typename T>
class ComRef {
public:
    ComRef() = default;
    ComRef(std::nullptr_t) {}
    // Takes over a reference the caller holds.
    static ComRef adopt(T* p) { ComRef r; r.p_ = p; return r; }
    // Adds a reference of its own.
    static ComRef retain(T* p) { if (p) p->AddRef(); return adopt(p); }
    ComRef(const ComRef& o) : p_(o.p_) { if (p_) p_->AddRef(); }
    ComRef(ComRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ComRef& operator=(ComRef o) noexcept { std::swap(p_, o.p_); return *this; }
    ~ComRef() { if (p_) p_->Release(); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // For out parameters: releases what is held first.
    T** put() { reset(); return &p_; }
    void** putVoid() { return reinterpret_cast<void**>(put()); }
    [[nodiscard]] T* detach() { return std::exchange(p_, nullptr); }
    void reset() { if (p_) std::exchange(p_, nullptr)->Release(); }

private:
    T* p_ = nullptr;
};

class Core {
public:
    // Null for an empty text; the BSTR ends at the text's first zero character.
    static BSTR toBstr(std::string_view text);
    static void freeBstr(BSTR s);
    // Takes ownership of the BSTR and frees it; null and empty give "".
    static std::string fromBstr(BSTR s);

    // VariantClear, but only while COM is initialised (Init).
    static void clearVariant(VARIANT* v);

    // "{...}", "[...]" or bare 8-4-4-4-12 text; FormatException "Unrecognised
    // Guid format." without any hyphen.
    static GUID parseGuid(std::string_view text);
    // The 38-character braced form, lower-case digits.
    static std::string guidToText(const GUID& g);
    static bool guidEquals(const GUID& a, const GUID& b);

    // Releases once; false for null or when the release fails.
    static bool releaseObject(IUnknown* object);

    // Runs the action, then releases the interface (also when the action throws).
    template <typename F, typename I>
    static void callAndRelease(F&& action, I* object) {
        struct Release {
            I* o;
            ~Release() { if (o) o->Release(); }
        } release{object};
        std::forward<F>(action)();
    }
    // Runs the action, then clears the VARIANT (also when the action throws).
    template <typename F>
    static void callAndClear(F&& action, VARIANT* v) {
        struct Clear {
            VARIANT* v;
            ~Clear() { clearVariant(v); }
        } clear{v};
        std::forward<F>(action)();
    }

    // QueryInterface for one interface: null for a null source or a refusal.
    static IHTMLDocument2* castToDocument2(IUnknown* source);
    static IHTMLDocument3* castToDocument3(IUnknown* source);
    static IPersistMoniker* castToPersistMoniker(IUnknown* source);
    // Raises ArgumentNullException "obj" for null and InvalidCastException
    // when the object has no connection points.
    static IConnectionPointContainer* castToConnectionPointContainer(IUnknown* source);

    // CoCreateInstance for one interface: null on any failure.
    [[nodiscard]] static IUnknown* createInstance(const CLSID& clsid, DWORD context, const IID& iid);
};

// ---- Objects the library implements for COM -------------------------------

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
    explicit Implements(const IID& own) : ownIid_(own) {}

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
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, ownIid_) ||
            (std::is_base_of_v<IDispatch, I> && IsEqualIID(iid, IID_IDispatch))) {
            *out = comPtr();
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }

    long refCount() const { return refCount_; }

protected:
    ~Implements() override = default;

private:
    std::atomic<long> refCount_{1};
    bool finalized_ = false;
    IID ownIid_;
};
#pragma GCC diagnostic pop

// Exposes a Stream to COM as an IStream. Failures of the stream come back as
// HRESULTs, never as exceptions.
class COMStream : public Implements<IStream> {
public:
    // Holds the stream alive; IllegalArgumentException "stream" for null.
    static COMStream* create(kit::Ref<io::Stream> stream);

    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* read) override;
    HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG count, ULONG* written) override;
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER* read, ULARGE_INTEGER* written) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flag) override;
    HRESULT STDMETHODCALLTYPE Clone(IStream** out) override;

    io::Stream& stream() { return *stream_; }

private:
    explicit COMStream(kit::Ref<io::Stream> s);
    kit::Ref<io::Stream> stream_;
};

}  // namespace vexa::sys::win32::com
