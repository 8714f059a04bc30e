// Sending a browser to an address, and handing an address to the user's own
// browser.
#pragma once

#include <windows.h>
#include <exdisp.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/internal/win32/Handles.h"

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

    // An address handed to the user's default browser, as far as the
    // program can follow it.
    class Handover {
    public:
        // Why the address was not handed to any program: not a web address,
        // or the system's own reason; empty when the system took it.
        const std::string& refused() const { return refused_; }
        // Under Wine the system hands a web address to its browser launcher,
        // which starts the host's browser and ends: with exit code 0 when it
        // could start a program for the address (which may still fail after,
        // unseen), and with another when it could start none. Asked without
        // waiting: true once the launcher ended so, false once it ended with
        // 0 or when no launcher is followed (the system gave the address to
        // a browser, whose exit code says nothing of the address), nothing
        // while the launcher runs.
        std::optional<bool> launcherFailed() const;

    private:
        friend class WebBrowser;
        std::string refused_;
        kit::internal::win32::UniqueKernelHandle launcher_;  // Wine's browser launcher, while followed
    };
    // Opens an http or https address (maximized) with the handler the user's
    // system associates with it. Any other address, and a text that is not
    // UTF-8, is refused, never raised: the shell would otherwise run programs
    // or open files named by it.
    [[nodiscard]] static Handover handOver(std::string_view address);
    // The same, true when the system took the address.
    [[nodiscard]] static bool openInDefaultBrowser(std::string_view address);
    static bool isWebAddress(std::string_view address);
};

}  // namespace vexa::sys::win32::ie
