/*
 * Supplies the COM basics the callers build on: Variants made from text and integers and read back
 * as text, BSTR allocation and release, GUID parsing and formatting, interface queries and object
 * creation, and COMStream, which serves IStream calls from an io::Stream. A BSTR read through
 * fromBstr is consumed by it. Variants are cleared only while Init::initialised() answers true.
 * The COMStream methods answer HRESULTs and let no exception out.
 */
#include "vexa/sys/win32/com/Core.h"

#include <oleauto.h>

#include <cstdio>
#include <cstring>

#include "kit/kithelper/exceptions.h"
#include "vexa/core/Exception.h"
#include "vexa/io/Stream.h"
#include "vexa/sys/win32/com/Init.h"
#include "vexa/text/convert/Utf.h"

namespace vexa::sys::win32::com {

using text::convert::Utf;

// ---- Variant ---------------------------------------------------------------

Variant Variant::fromText(VARTYPE kind, std::string_view text) {
    Variant v;
    v.vt = kind;
    // An empty text becomes a null BSTR, which toString reads back as empty.
    v.bstrVal = Core::toBstr(text);
    return v;
}

Variant Variant::fromInt(VARTYPE kind, int32_t value) {
    Variant v;
    v.vt = kind;
    v.lVal = value;
    return v;
}

std::string Variant::toString() const {
    if (vt == VT_EMPTY || vt == VT_NULL) return {};
    if (vt == VT_BSTR) {
        if (!bstrVal) return {};
        // The length comes from SysStringLen, not a terminator, so embedded zero characters
        // survive.
        return Utf::fromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(bstrVal), SysStringLen(bstrVal)));
    }
    Variant tmp;
    // Other kinds convert through a temporary BSTR under the user's locale; a kind that does not
    // convert reads as empty.
    if (FAILED(VariantChangeTypeEx(&tmp, const_cast<Variant*>(this), LOCALE_USER_DEFAULT, 0, VT_BSTR))) return {};
    std::string s = Core::fromBstr(tmp.bstrVal);
    tmp.vt = VT_EMPTY;  // fromBstr freed the string
    return s;
}

// ---- Core ------------------------------------------------------------------

BSTR Core::toBstr(std::string_view text) {
    if (text.empty()) return nullptr;
    auto z = Utf::toUtf16z(text);
    return SysAllocString(z.wide());
}

void Core::freeBstr(BSTR s) {
    if (s) SysFreeString(s);
}

std::string Core::fromBstr(BSTR s) {
    if (!s) return {};
    // Adopted first, so the string is freed on every return, the zero-length one too.
    const OwnedBstr owned = OwnedBstr::adopt(s);
    UINT n = SysStringLen(s);
    if (n == 0) return {};
    return Utf::fromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(s), n));
}

void Core::clearVariant(VARIANT* v) {
    // Does nothing for a null pointer or while Init::initialised() answers false; the Variant is
    // then left as it is.
    if (v && Init::initialised()) VariantClear(v);
}

namespace {
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// Reads the hex digits of text[from, to); positions past the end or holding
// other characters contribute nothing.
uint64_t hexField(std::string_view t, size_t from, size_t to) {
    uint64_t v = 0;
    for (size_t i = from; i < to && i < t.size(); ++i) {
        int d = hexDigit(t[i]);
        if (d >= 0) v = v * 16 + static_cast<uint64_t>(d);
    }
    return v;
}
}  // namespace

GUID Core::parseGuid(std::string_view t) {
    // An opening brace or bracket is removed, and its closing mark only when present.
    for (auto [open, close] : {std::pair{'{', '}'}, std::pair{'[', ']'}}) {
        if (!t.empty() && t.front() == open) {
            t.remove_prefix(1);
            if (!t.empty() && t.back() == close) t.remove_suffix(1);
        }
    }
    // A dash is the only format check: any text with one parses, and fields past its end read as
    // zero.
    if (t.find('-') == std::string_view::npos) throw core::FormatException("Unrecognised Guid format.");
    GUID g{};
    // Fixed offsets of the 8-4-4-4-12 layout: 12345678-9abc-def0-1122-334455667788 gives Data1
    // 0x12345678, Data2 0x9abc, Data3 0xdef0 and Data4 bytes 11 22 33 44 55 66 77 88.
    g.Data1 = static_cast<unsigned long>(hexField(t, 0, 8));
    g.Data2 = static_cast<unsigned short>(hexField(t, 9, 13));
    g.Data3 = static_cast<unsigned short>(hexField(t, 14, 18));
    uint64_t d4 = hexField(t, 19, 23);
    g.Data4[0] = static_cast<unsigned char>(d4 >> 8);
    g.Data4[1] = static_cast<unsigned char>(d4);
    uint64_t rest = hexField(t, 24, t.size());
    // For 334455667788, i = 0 shifts by 40 bits and puts 0x33 into Data4[2].
    for (int i = 0; i < 6; ++i) g.Data4[2 + i] = static_cast<unsigned char>(rest >> (8 * (5 - i)));
    return g;
}

std::string Core::guidToText(const GUID& g) {
    char buf[40];
    // Lower-case hex inside braces: 38 characters and the terminator fit the buffer.
    std::snprintf(buf, sizeof buf, "{%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
                  static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                  g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

bool Core::guidEquals(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

bool Core::releaseObject(IUnknown* object) {
    // False only for null or when Release throws; the returned count is not looked at.
    if (!object) return false;
    try {
        object->Release();
        return true;
    } catch (...) {
        return false;
    }
}

namespace {
template <typename T>
ComRef<T> query(IUnknown* source, const IID& iid) {
    // The reference QueryInterface added is adopted; a null source or a failed query gives a null
    // ComRef.
    if (!source) return nullptr;
    void* out = nullptr;
    if (FAILED(source->QueryInterface(iid, &out))) return nullptr;
    return ComRef<T>::adopt(static_cast<T*>(out));
}
}  // namespace

ComRef<IHTMLDocument2> Core::castToDocument2(IUnknown* s) { return query<IHTMLDocument2>(s, IID_IHTMLDocument2); }
ComRef<IHTMLDocument3> Core::castToDocument3(IUnknown* s) { return query<IHTMLDocument3>(s, IID_IHTMLDocument3); }
ComRef<IPersistMoniker> Core::castToPersistMoniker(IUnknown* s) {
    return query<IPersistMoniker>(s, IID_IPersistMoniker);
}

ComRef<IConnectionPointContainer> Core::castToConnectionPointContainer(IUnknown* s) {
    // Unlike the other casts, this one raises instead of answering null.
    if (!s) throw core::ArgumentNullException("obj");
    auto c = query<IConnectionPointContainer>(s, IID_IConnectionPointContainer);
    if (!c) throw core::InvalidCastException("Invalid cast from 'IUnknown' to 'IConnectionPointContainer'.");
    return c;
}

ComRef<IUnknown> Core::createInstance(const CLSID& clsid, DWORD context, const IID& iid) {
    void* out = nullptr;
    // No aggregation; any failure answers a null ComRef.
    if (FAILED(CoCreateInstance(clsid, nullptr, context, iid, &out))) return nullptr;
    return ComRef<IUnknown>::adopt(static_cast<IUnknown*>(out));
}

// ---- COMStream -------------------------------------------------------------

COMStream::COMStream(kit::Ref<io::Stream> s) : Implements<IStream>(IID_IStream), stream_(std::move(s)) {}

COMStream* COMStream::create(kit::Ref<io::Stream> stream) {
    // A null stream is refused, so stream_ is never null in the methods below.
    if (!stream) throw kit::kithelper::IllegalArgumentException("stream");
    return new COMStream(std::move(stream));
}

namespace {
// The stream's failures become HRESULTs: nothing may unwind into COM.
template <typename F>
HRESULT guarded(F&& body) noexcept {
    try {
        return body();
    } catch (const kit::kithelper::IllegalArgumentException&) {
        // Argument errors map to E_INVALIDARG, anything else to E_FAIL.
        return E_INVALIDARG;
    } catch (...) {
        return E_FAIL;
    }
}
}  // namespace

HRESULT COMStream::Read(void* buffer, ULONG count, ULONG* read) {
    return guarded([&] {
        // Zeroed first so a failure reports nothing read; a null buffer is allowed only with a
        // zero count.
        if (read) *read = 0;
        if (!buffer && count) return STG_E_INVALIDPOINTER;
        auto n = static_cast<ULONG>(stream_->readBlock(buffer, count));
        if (read) *read = n;
        return S_OK;
    });
}

HRESULT COMStream::Write(const void* buffer, ULONG count, ULONG* written) {
    return guarded([&] {
        if (written) *written = 0;
        if (!buffer && count) return STG_E_INVALIDPOINTER;
        auto n = static_cast<ULONG>(stream_->writeBlock(buffer, count));
        if (written) *written = n;
        return S_OK;
    });
}

HRESULT COMStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) {
    return guarded([&] {
        if (origin > STREAM_SEEK_END) return STG_E_INVALIDFUNCTION;  // the origin is checked before the stream sees it
        // STREAM_SEEK_SET, CUR and END are 0, 1 and 2 and pass to the stream as they are.
        uint64_t p = stream_->seek(move.QuadPart, static_cast<int>(origin));
        if (position) position->QuadPart = p;
        return S_OK;
    });
}

HRESULT COMStream::CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER* read, ULARGE_INTEGER* written) {
    // Not implemented; the counts are zeroed so callers read no progress.
    if (read) read->QuadPart = 0;
    if (written) written->QuadPart = 0;
    return E_NOTIMPL;
}

HRESULT COMStream::Stat(STATSTG* stat, DWORD) {
    return guarded([&] {
        if (!stat) return STG_E_INVALIDPOINTER;
        // Zeroing leaves the name null, so the caller has nothing to free; only type and size are
        // set.
        std::memset(stat, 0, sizeof *stat);
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = stream_->size();
        return S_OK;
    });
}

HRESULT COMStream::Clone(IStream** out) {
    // Not implemented; the out pointer is nulled so callers do not read a stale value.
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

}  // namespace vexa::sys::win32::com
