// Puts a page built in memory into the document of a running browser, without
// a file or a server: the page goes into a memory stream behind a COM stream,
// and a moniker made for the purpose hands that stream, and the page's base
// address as its display name, to the document's IPersistMoniker::Load.
#pragma once

#include <windows.h>
#include <exdisp.h>

#include <functional>
#include <string>
#include <string_view>

#include "vexa/sys/win32/com/Core.h"

namespace zvo {

class IE {
public:
    // True when the document took the page. The page reaches the document as
    // UTF-8 with a byte-order mark, so no character is lost to a code page.
    // Given an `abandoned` test, a load that test answers true for while the
    // document is waited for ends there, and the page never reaches it.
    [[nodiscard]] static bool loadHtml(IWebBrowser2* browser, std::string_view page, std::string_view baseAddress,
                                       const std::function<bool()>& abandoned = nullptr);
    // The same load into a document the caller has already: no wait.
    [[nodiscard]] static bool loadHtmlInto(IDispatch* document, std::string_view page, std::string_view baseAddress);
};

// A moniker that binds only to its stream. The document may keep it and call
// it after loadHtml has returned: it holds its own reference to the stream and
// its own copy of the address for as long as it lives.
class LoadHTMLMoniker : public vexa::sys::win32::com::Implements<IMoniker> {
public:
    static LoadHTMLMoniker* create();
    // Takes its own reference to the stream.
    void initialize(vexa::sys::win32::com::COMStream* stream, std::string_view baseAddress);

    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override;
    HRESULT STDMETHODCALLTYPE IsDirty() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Load(IStream*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Save(IStream*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override;
    HRESULT STDMETHODCALLTYPE BindToObject(IBindCtx*, IMoniker*, REFIID, void** out) override;
    HRESULT STDMETHODCALLTYPE BindToStorage(IBindCtx*, IMoniker*, REFIID iid, void** out) override;
    HRESULT STDMETHODCALLTYPE Reduce(IBindCtx*, DWORD, IMoniker** toLeft, IMoniker** reduced) override;
    HRESULT STDMETHODCALLTYPE ComposeWith(IMoniker*, BOOL, IMoniker** composite) override;
    HRESULT STDMETHODCALLTYPE Enum(BOOL, IEnumMoniker** e) override;
    HRESULT STDMETHODCALLTYPE IsEqual(IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Hash(DWORD* hash) override;
    HRESULT STDMETHODCALLTYPE IsRunning(IBindCtx*, IMoniker*, IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTimeOfLastChange(IBindCtx*, IMoniker*, FILETIME* time) override;
    HRESULT STDMETHODCALLTYPE Inverse(IMoniker** m) override;
    HRESULT STDMETHODCALLTYPE CommonPrefixWith(IMoniker*, IMoniker** m) override;
    HRESULT STDMETHODCALLTYPE RelativePathTo(IMoniker*, IMoniker** m) override;
    HRESULT STDMETHODCALLTYPE GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* name) override;
    HRESULT STDMETHODCALLTYPE ParseDisplayName(IBindCtx*, IMoniker*, LPOLESTR, ULONG* eaten, IMoniker** out) override;
    HRESULT STDMETHODCALLTYPE IsSystemMoniker(DWORD* kind) override;

protected:
    ~LoadHTMLMoniker() override;

private:
    LoadHTMLMoniker();
    std::wstring baseUrl_;
    vexa::sys::win32::com::ComRef<vexa::sys::win32::com::COMStream> stream_;
};

}  // namespace zvo
