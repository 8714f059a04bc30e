#include "vexa/sys/win32/ie/WebBrowser.h"

#include <cstring>

#include "vexa/sys/win32/Wrapper.h"
#include "vexa/sys/win32/com/Core.h"

namespace vexa::sys::win32::ie {

using com::Core;
using com::Variant;

bool WebBrowser::navigate(IWebBrowser2* browser, std::string_view address) {
    if (!browser) return false;
    const com::OwnedBstr url(address);
    Variant empty;
    HRESULT hr = E_FAIL;
    Core::callAndClear([&] { hr = browser->Navigate(url.get(), &empty, &empty, &empty, &empty); }, &empty);
    return hr == S_OK;
}

bool WebBrowser::navigateWithVariants(IWebBrowser2* browser, std::string_view address, VARIANT* flags,
                                      VARIANT* targetFrame, VARIANT* postData, VARIANT* headers) {
    const com::OwnedBstr url(address);
    HRESULT hr = browser ? browser->Navigate(url.get(), flags, targetFrame, postData, headers) : E_POINTER;
    for (VARIANT* v : {flags, targetFrame, postData, headers})
        if (v) VariantClear(v);
    return hr == S_OK;
}

SAFEARRAY* WebBrowser::bytesToSafeArray(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return nullptr;
    SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    if (!a) return nullptr;
    void* data = nullptr;
    if (SUCCEEDED(SafeArrayAccessData(a, &data))) {
        std::memcpy(data, bytes.data(), bytes.size());
        SafeArrayUnaccessData(a);
    }
    return a;
}

bool WebBrowser::navigate2(IWebBrowser2* browser, std::string_view address, int32_t flags, std::string_view targetFrame,
                           const std::vector<uint8_t>& postData, std::string_view headers) {
    Variant url = Variant::fromText(VT_BSTR, address);
    Variant flagsV = Variant::fromInt(VT_I4, flags);
    Variant frame = Variant::fromText(VT_BSTR, targetFrame);
    Variant body;
    body.vt = VT_ARRAY | VT_UI1;
    body.parray = bytesToSafeArray(postData);
    Variant head = Variant::fromText(VT_BSTR, headers);
    HRESULT hr = browser ? browser->Navigate2(&url, &flagsV, &frame, &body, &head) : E_POINTER;
    for (Variant* v : {&url, &flagsV, &frame, &body, &head}) VariantClear(v);  // destroys the body's array once
    return hr == S_OK;
}

bool WebBrowser::isWebAddress(std::string_view a) {
    auto startsWith = [&](std::string_view p) {
        if (a.size() < p.size()) return false;
        for (size_t i = 0; i < p.size(); ++i) {
            char c = a[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != p[i]) return false;
        }
        return true;
    };
    return (startsWith("http://") && a.size() > 7) || (startsWith("https://") && a.size() > 8);
}

bool WebBrowser::openInDefaultBrowser(std::string_view address) {
    if (!isWebAddress(address)) return false;
    Wrapper::shellExecute(nullptr, "", address, "", "", SW_SHOWMAXIMIZED);
    return true;
}

}  // namespace vexa::sys::win32::ie
