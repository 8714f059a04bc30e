/*
 * Creates the browser coclass through the library's COM core and returns its IWebBrowser2 pointer.
 */
#include "vexa/sys/win32/tlb/Shdocvw.h"

#include "vexa/sys/win32/com/Core.h"

namespace vexa::sys::win32::tlb {

IWebBrowser2* InternetExplorer::createInstance(DWORD context) {
    // detach takes the reference out of the wrapper, so it passes to the caller instead of being
    // released here.
    return static_cast<IWebBrowser2*>(
        com::Core::createInstance(InternetExplorerClsid, context, IID_IWebBrowser2).detach());
}

}  // namespace vexa::sys::win32::tlb
