// Sending a browser to an address, and handing an address to the user's own
// browser.
#pragma once

#include <windows.h>
#include <exdisp.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::sys::win32::ie {

class WebBrowser {
public:
    // Navigate with empty optional arguments; true when the browser accepted
    // the address (loading goes on afterwards).
    static bool navigate(IWebBrowser2* browser, std::string_view address);
    // Navigate with the caller's optional arguments, which are cleared after
    // the call however it ends (an address that is not UTF-8 raises).
    static bool navigateWithVariants(IWebBrowser2* browser, std::string_view address, VARIANT* flags,
                                     VARIANT* targetFrame, VARIANT* postData, VARIANT* headers);
    // Navigate2 with a request body (sent byte for byte) and headers; false,
    // and nothing sent, when the body cannot be copied into an array.
    static bool navigate2(IWebBrowser2* browser, std::string_view address, int32_t flags, std::string_view targetFrame,
                          const std::vector<uint8_t>& postData, std::string_view headers);
    // A one-dimensional byte array, or null for no bytes (or for more than
    // an array counts, or when the system gives no array).
    static SAFEARRAY* bytesToSafeArray(const std::vector<uint8_t>& bytes);

    // Opens an http or https address (maximized) with the handler the user's
    // system associates with it. Any other address, and a text that is not
    // UTF-8, is refused (false), never raised: the shell would otherwise run
    // programs or open files named by it.
    [[nodiscard]] static bool openInDefaultBrowser(std::string_view address);
    static bool isWebAddress(std::string_view address);
};

}  // namespace vexa::sys::win32::ie
