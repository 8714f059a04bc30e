#include "vexa/sys/win32/ie/WebBrowser.h"

#include <climits>
#include <cstring>
#include <string>

#include <shellapi.h>

#include "kit/internal/win32/OS.h"
#include "kit/kithelper/Scopes.h"
#include "kit/kithelper/utf.h"
#include "vexa/sys/win32/com/Core.h"
#include "vexa/text/convert/Utf.h"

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

namespace {

// Whether the process is Wine's browser launcher (its program file is named so).
bool isWineBrowserLauncher(HANDLE process) {
    wchar_t path[MAX_PATH * 2];
    DWORD length = MAX_PATH * 2;
    if (!QueryFullProcessImageNameW(process, 0, path, &length)) return false;
    constexpr std::wstring_view name = L"\\winebrowser.exe";
    const std::wstring_view file(path, length);
    return file.size() >= name.size() &&
           CompareStringOrdinal(file.data() + (file.size() - name.size()), static_cast<int>(name.size()), name.data(),
                                static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
}

// The system's text for an error, without its line end.
std::string systemReason(DWORD error) {
    std::string text = kit::internal::win32::OS::fromWide(kit::internal::win32::OS::systemMessage(error, 0).c_str());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text.empty() ? "system error " + std::to_string(error) : text;
}

}  // namespace

WebBrowser::Handover WebBrowser::handOver(std::string_view address) {
    Handover handover;
    if (!isWebAddress(address)) {
        handover.refused_ = "not a web address";
        return handover;
    }
    // As ShellExecuteW hands it over (no owner, the default verb, no error
    // dialog), and with the process the system started for it.
    const auto file = vexa::text::convert::Utf::toUtf16z(address);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpFile = file.wide();
    info.nShow = SW_SHOWMAXIMIZED;
    if (!ShellExecuteExW(&info)) {
        handover.refused_ = systemReason(GetLastError());
        return handover;
    }
    kit::internal::win32::UniqueKernelHandle process(info.hProcess);
    // Only the launcher's exit code tells of the address: a browser's own
    // (one that handed the address to its running instance, say) does not.
    if (process && isWineBrowserLauncher(process.get())) handover.launcher_ = std::move(process);
    return handover;
}

std::optional<bool> WebBrowser::Handover::launcherFailed() const {
    if (!launcher_) return false;
    if (WaitForSingleObject(launcher_.get(), 0) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    return !GetExitCodeProcess(launcher_.get(), &code) || code != 0;
}

bool WebBrowser::openInDefaultBrowser(std::string_view address) { return handOver(address).refused().empty(); }

}  // namespace vexa::sys::win32::ie
