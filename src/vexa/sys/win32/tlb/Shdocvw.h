// The browser's coclass as the library knows it.
#pragma once

#include <windows.h>
#include <exdisp.h>

#include "kit/kithelper/Object.h"

namespace vexa::sys::win32::tlb {

// CLSID_InternetExplorer.
inline constexpr CLSID InternetExplorerClsid = {
    0x0002df01, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Marker for the InternetExplorer coclass.
class InternetExplorer : public kit::Object {
public:
    // A new browser in the given context (the callers use CLSCTX_LOCAL_SERVER),
    // with one reference for the caller; null on any failure.
    [[nodiscard]] static IWebBrowser2* createInstance(DWORD context);
};

}  // namespace vexa::sys::win32::tlb
