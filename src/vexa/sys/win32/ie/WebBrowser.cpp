#include "vexa/sys/win32/ie/WebBrowser.h"

#include <climits>
#include <cstring>

#include "kit/kithelper/Scopes.h"
#include "kit/kithelper/utf.h"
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
    // The arguments are consumed however the call ends, also when the
    // address cannot be made a system string and raises.
    const kit::kithelper::OnExit consume([&] {
        for (VARIANT* v : {flags, targetFrame, postData, headers})
            if (v) VariantClear(v);
    });
    const com::OwnedBstr url(address);
    const HRESULT hr = browser ? browser->Navigate(url.get(), flags, targetFrame, postData, headers) : E_POINTER;
    return hr == S_OK;
}

SAFEARRAY* WebBrowser::bytesToSafeArray(const std::vector<uint8_t>& bytes) {
    // A SAFEARRAY counts its elements in 32 bits: a larger body has no array.
    if (bytes.empty() || bytes.size() > ULONG_MAX) return nullptr;
    SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    if (!a) return nullptr;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(a, &data))) {
        SafeArrayDestroy(a);  // an array without the bytes is no copy of them
        return nullptr;
    }
    std::memcpy(data, bytes.data(), bytes.size());
    SafeArrayUnaccessData(a);
    return a;
}

bool WebBrowser::navigate2(IWebBrowser2* browser, std::string_view address, int32_t flags, std::string_view targetFrame,
                           const std::vector<uint8_t>& postData, std::string_view headers) {
    // Each argument is owned as soon as it is made: a frame name or headers
    // that cannot be made system strings raise, and what was made before
    // (the address, the body's array) is freed then too. Clearing the body
    // destroys its array, once.
    com::OwnedVariants args(5, [](VARIANT* v) { VariantClear(v); });
    Variant& url = args[0] = Variant::fromText(VT_BSTR, address);
    Variant& flagsV = args[1] = Variant::fromInt(VT_I4, flags);
    Variant& frame = args[2] = Variant::fromText(VT_BSTR, targetFrame);
    Variant& body = args[3];
    body.vt = VT_ARRAY | VT_UI1;
    body.parray = bytesToSafeArray(postData);
    Variant& head = args[4] = Variant::fromText(VT_BSTR, headers);
    // A body that could not be copied is not sent as none.
    const bool bodyMade = postData.empty() || body.parray;
    const HRESULT hr = browser && bodyMade ? browser->Navigate2(&url, &flagsV, &frame, &body, &head) : E_POINTER;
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
    // A text that is not UTF-8 names no address (and cannot be handed to the
    // shell, which takes UTF-16).
    return ((startsWith("http://") && a.size() > 7) || (startsWith("https://") && a.size() > 8)) &&
           kit::kithelper::utf::wellFormedUtf8(a) == a;
}

bool WebBrowser::openInDefaultBrowser(std::string_view address) {
    if (!isWebAddress(address)) return false;
    Wrapper::shellExecute(nullptr, "", address, "", "", SW_SHOWMAXIMIZED);
    return true;
}

}  // namespace vexa::sys::win32::ie
