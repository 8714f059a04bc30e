#include "zvo/IE.h"

#include <cstring>

#include "vexa/io/Stream.h"
#include "vexa/sys/win32/com/Core.h"
#include "vexa/sys/win32/ie/IE.h"
#include "vexa/text/convert/Utf.h"

namespace zvo {

using vexa::sys::win32::com::ComRef;
using vexa::sys::win32::com::COMStream;
using vexa::sys::win32::com::Core;

// ---- LoadHTMLMoniker -------------------------------------------------------

LoadHTMLMoniker::LoadHTMLMoniker() : Implements<IMoniker>(IID_IMoniker) {}

LoadHTMLMoniker::~LoadHTMLMoniker() = default;

LoadHTMLMoniker* LoadHTMLMoniker::create() { return new LoadHTMLMoniker; }

void LoadHTMLMoniker::initialize(COMStream* stream, std::string_view baseAddress) {
    stream_ = ComRef<COMStream>::retain(stream);
    auto z = vexa::text::convert::Utf::toUtf16z(baseAddress);
    baseUrl_ = z.isNull() ? std::wstring() : std::wstring(z.wide());
}

HRESULT LoadHTMLMoniker::GetClassID(CLSID* id) {
    if (!id) return E_POINTER;
    *id = IID_IStream;
    return E_NOTIMPL;
}

HRESULT LoadHTMLMoniker::GetSizeMax(ULARGE_INTEGER* size) {
    if (size) size->QuadPart = 0;
    return E_NOTIMPL;
}

HRESULT LoadHTMLMoniker::BindToObject(IBindCtx*, IMoniker*, REFIID, void** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

HRESULT LoadHTMLMoniker::BindToStorage(IBindCtx*, IMoniker*, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (vexa::sys::win32::com::isIid(&iid, IID_IStream) && stream_) {
        // Each bind reads the page from its start: a document that loads it
        // again (a refresh) would otherwise find the stream at its end.
        LARGE_INTEGER start{};
        stream_->Seek(start, STREAM_SEEK_SET, nullptr);
        // The caller's own reference, as COM's out-parameter rule asks.
        *out = static_cast<IStream*>(ComRef<COMStream>(stream_).detach());
    }
    return S_OK;
}

HRESULT LoadHTMLMoniker::Reduce(IBindCtx*, DWORD, IMoniker** toLeft, IMoniker** reduced) {
    if (toLeft) *toLeft = nullptr;
    if (reduced) *reduced = nullptr;
    return E_NOTIMPL;
}

HRESULT LoadHTMLMoniker::ComposeWith(IMoniker*, BOOL, IMoniker** composite) {
    if (composite) *composite = nullptr;
    return E_NOTIMPL;
}

HRESULT LoadHTMLMoniker::Enum(BOOL, IEnumMoniker** e) {
    if (e) *e = nullptr;
    return E_NOTIMPL;
}

HRESULT LoadHTMLMoniker::Hash(DWORD* hash) {
    if (hash) *hash = 0;
    return E_NOTIMPL;
}

HRESULT LoadHTMLMoniker::GetTimeOfLastChange(IBindCtx*, IMoniker*, FILETIME* time) {
    if (time) *time = FILETIME{};
    return E_NOTIMPL;
}

HRESULT LoadHTMLMoniker::Inverse(IMoniker** m) {
    if (m) *m = nullptr;
    return E_NOTIMPL;
}

HRESULT LoadHTMLMoniker::CommonPrefixWith(IMoniker*, IMoniker** m) {
    if (m) *m = nullptr;
    return E_NOTIMPL;
}

HRESULT LoadHTMLMoniker::RelativePathTo(IMoniker*, IMoniker** m) {
    if (m) *m = nullptr;
    return E_NOTIMPL;
}

HRESULT LoadHTMLMoniker::GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* name) {
    if (!name) return E_POINTER;
    *name = nullptr;
    size_t bytes = (baseUrl_.size() + 1) * sizeof(wchar_t);
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));  // the caller frees it
    if (!copy) return E_OUTOFMEMORY;
    std::memcpy(copy, baseUrl_.c_str(), bytes);
    *name = copy;
    return S_OK;
}

HRESULT LoadHTMLMoniker::ParseDisplayName(IBindCtx*, IMoniker*, LPOLESTR, ULONG* eaten, IMoniker** out) {
    if (eaten) *eaten = 0;
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

HRESULT LoadHTMLMoniker::IsSystemMoniker(DWORD* kind) {
    if (kind) *kind = 0;
    return E_NOTIMPL;
}

// ---- loadHtml --------------------------------------------------------------

// How long a page load waits for the browser's document: long enough for a
// browser process that is still starting, short enough that a missing one
// gives up within moments.
constexpr int32_t kDocumentWaitMs = 5000;

bool IE::loadHtml(IWebBrowser2* browser, std::string_view page, std::string_view baseAddress,
                  const std::function<bool()>& abandoned) {
    auto document = vexa::sys::win32::ie::IE::waitForDocument(kDocumentWaitMs, false, browser, abandoned);
    return document && loadHtmlInto(document.get(), page, baseAddress);
}

bool IE::loadHtmlInto(IDispatch* document, std::string_view page, std::string_view baseAddress) {
    if (!document) return false;

    // UTF-8 with a byte-order mark: the document reads the mark and takes the
    // page as UTF-8, whatever the system's ANSI code page could represent.
    auto memory = kit::make<vexa::io::MemoryStream>();
    memory->writeString("\xEF\xBB\xBF");
    memory->writeString(page);
    memory->setPosition(0);
    auto stream = ComRef<COMStream>::adopt(COMStream::create(memory));

    const auto persist = Core::castToPersistMoniker(document);
    if (!persist) return false;
    ComRef<IBindCtx> context;
    if (FAILED(CreateBindCtx(0, context.put())) || !context) return false;
    auto moniker = ComRef<LoadHTMLMoniker>::adopt(LoadHTMLMoniker::create());
    moniker->initialize(stream.get(), baseAddress);
    return persist->Load(FALSE, moniker->comPtr(), context.get(), 0) == S_OK;
}

}  // namespace zvo
