// The browser stand-in for the program's tests: registered for the
// InternetExplorer class while they run, and ended after them.
#pragma once

#include <windows.h>
#include <exdisp.h>

#include <cwchar>
#include <string>

#include "support/WineProcess.h"

namespace qltest {

inline int registerStandin() { return runAndWait(L"\"" + fromUnix(QL_STANDIN_PATH) + L"\" /register"); }

// The stand-in server outlives a browser that is never released (a program
// ended by force) and, under Wine, shares the test's output pipes: it is
// asked for its process id, given ten seconds to end, then ended.
inline void endStandin() {
    CoInitialize(nullptr);
    DWORD pid = 0;
    IWebBrowser2* browser = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_InternetExplorer, nullptr, CLSCTX_LOCAL_SERVER, IID_IWebBrowser2,
                                   reinterpret_cast<void**>(&browser)))) {
        VARIANT value;
        VariantInit(&value);
        BSTR name = SysAllocString(L"standin.pid");
        if (SUCCEEDED(browser->GetProperty(name, &value)) && value.vt == VT_BSTR)
            pid = static_cast<DWORD>(std::wcstoul(value.bstrVal, nullptr, 10));
        SysFreeString(name);
        VariantClear(&value);
        browser->Release();
    }
    CoUninitialize();
    if (HANDLE p = pid ? OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid) : nullptr) {
        if (WaitForSingleObject(p, 10000) != WAIT_OBJECT_0) {
            TerminateProcess(p, 1);
            WaitForSingleObject(p, 10000);
        }
        CloseHandle(p);
    }
    runAndWait(L"\"" + fromUnix(QL_STANDIN_PATH) + L"\" /unregister");
}

}  // namespace qltest
