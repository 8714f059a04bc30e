// The value layer of the library's COM support: VARIANTs, BSTRs, GUID texts,
// interface casts and scoped release; the base of the COM objects the library
// implements itself (Implements) and the stream adapter COMStream.
//
// Conventions: an HRESULT with the top bit clear is success. A BSTR made by
// toBstr belongs to the caller until freeBstr or fromBstr; a cast or a new
// instance comes as a ComRef holding its one reference.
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
#include <vector>

#include "kit/kithelper/Scopes.h"
#include "kit/internal/win32/Com.h"
#include "kit/kithelper/Object.h"

namespace vexa::io {
class Stream;
}

namespace vexa::sys::win32::com {

// The owner, the object base and the identifier comparison are shared with
// the toolkit and the forms library, so they live in the layer below all three.
using kit::internal::win32::ComRef;
using kit::internal::win32::Implements;
using kit::internal::win32::isIid;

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
        kit::kithelper::OnExit release([object] {
            if (object) object->Release();
        });
        std::forward<F>(action)();
    }
    // Runs the action, then clears the VARIANT (also when the action throws).
    template <typename F>
    static void callAndClear(F&& action, VARIANT* v) {
        kit::kithelper::OnExit clear([v] { clearVariant(v); });
        std::forward<F>(action)();
    }

    // QueryInterface for one interface: null for a null source or a refusal.
    static ComRef<IHTMLDocument2> castToDocument2(IUnknown* source);
    static ComRef<IHTMLDocument3> castToDocument3(IUnknown* source);
    static ComRef<IPersistMoniker> castToPersistMoniker(IUnknown* source);
    // Raises ArgumentNullException "obj" for null and InvalidCastException
    // when the object has no connection points.
    static ComRef<IConnectionPointContainer> castToConnectionPointContainer(IUnknown* source);

    // CoCreateInstance for one interface: null on any failure. The pointer
    // held is of the interface `iid` names.
    [[nodiscard]] static ComRef<IUnknown> createInstance(const CLSID& clsid, DWORD context, const IID& iid);
};

// A BSTR made from a text for one call, freed when this goes, however the
// call leaves.
class OwnedBstr {
public:
    explicit OwnedBstr(std::string_view text) : s_(Core::toBstr(text)) {}
    // Takes over a BSTR the system handed to the caller (null for none).
    static OwnedBstr adopt(BSTR s) noexcept { return OwnedBstr(s, Adopt{}); }
    ~OwnedBstr() { Core::freeBstr(s_); }
    OwnedBstr(const OwnedBstr&) = delete;
    OwnedBstr& operator=(const OwnedBstr&) = delete;

    BSTR get() const noexcept { return s_; }
    // For calls that take an array of names.
    BSTR* address() noexcept { return &s_; }

private:
    struct Adopt {};
    OwnedBstr(BSTR s, Adopt) noexcept : s_(s) {}
    BSTR s_;
};

// A fixed number of Variants, empty at first, each cleared when this goes
// (the references it holds released, its texts and arrays freed), however
// the scope is left: a value made into one slot is owned before the next is
// made, so a conversion that raises half-way leaves nothing behind.
class OwnedVariants {
public:
    using Clear = void (*)(VARIANT*);
    // `clear` empties one Variant; by default Core::clearVariant.
    explicit OwnedVariants(size_t count, Clear clear = &Core::clearVariant) : items_(count), clear_(clear) {}
    ~OwnedVariants() {
        for (Variant& v : items_) clear_(&v);
    }
    OwnedVariants(const OwnedVariants&) = delete;
    OwnedVariants& operator=(const OwnedVariants&) = delete;

    // The slots never move: the count is fixed.
    Variant& operator[](size_t i) { return items_[i]; }
    std::vector<Variant>& all() noexcept { return items_; }

private:
    std::vector<Variant> items_;
    Clear clear_;
};

// ---- Objects the library implements for COM -------------------------------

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
