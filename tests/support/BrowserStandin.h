// The browser stand-in's server (tools/ie-standin), asked and ended from a
// test under Wine. A browser reference a test leaves behind keeps the server
// running: these let the test that left it fail.
#pragma once

#include <windows.h>
#include <exdisp.h>

#include <cwchar>
#include <string>

#include "support/TimeScale.h"

namespace qltest {

// What the stand-in answers for one of its own properties ("standin.pid", ...).
inline std::wstring standinProperty(IWebBrowser2* browser, const wchar_t* name) {
    VARIANT value;
    VariantInit(&value);
    BSTR key = SysAllocString(name);
    std::wstring text;
    if (SUCCEEDED(browser->GetProperty(key, &value)) && value.vt == VT_BSTR && value.bstrVal)
        text.assign(value.bstrVal, SysStringLen(value.bstrVal));
    SysFreeString(key);
    VariantClear(&value);
    return text;
}

// Which of the server's objects a count takes in.
enum class StandinObjects {
    All,
    // Those a client that still runs holds: not those of a client that ended
    // without releasing them (killed, say), which keep the server no longer.
    Held,
};

// The objects the running server still serves besides the browser (and its
// document) this asks through, so 0 when every earlier reference was
// released; -1 when no stand-in answered. `pid` receives the server's id.
inline int standinObjectsLeft(DWORD* pid = nullptr, StandinObjects counted = StandinObjects::All) {
    const HRESULT init = CoInitialize(nullptr);
    int left = -1;
    IWebBrowser2* probe = nullptr;
    // A server that is just ending can fail the request; the next one starts
    // a new server.
    for (int attempt = 0; attempt < 3 && !probe; ++attempt) {
        if (attempt) Sleep(1000);
        if (FAILED(CoCreateInstance(CLSID_InternetExplorer, nullptr, CLSCTX_LOCAL_SERVER, IID_IWebBrowser2,
                                    reinterpret_cast<void**>(&probe))))
            probe = nullptr;
    }
    if (probe) {
        const std::wstring objects =
            standinProperty(probe, counted == StandinObjects::Held ? L"standin.held" : L"standin.objects");
        // A browser of the stand-in comes with its document: two objects.
        if (!objects.empty()) left = static_cast<int>(std::wcstol(objects.c_str(), nullptr, 10)) - 2;
        if (pid) *pid = static_cast<DWORD>(std::wcstoul(standinProperty(probe, L"standin.pid").c_str(), nullptr, 10));
        probe->Quit();
        probe->Release();
    }
    if (SUCCEEDED(init)) CoUninitialize();
    return left;
}

// Waits for the server to end, which it does a few seconds after its last
// object goes; one still running after 10 s (stretched by the run's time
// scale) is ended by force (under Wine it shares the test's output pipes) and
// the answer is false.
inline bool awaitStandinEnd(DWORD pid) {
    HANDLE process = pid ? OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid) : nullptr;
    if (!process) return true;  // already gone
    bool ended = WaitForSingleObject(process, static_cast<DWORD>(scaledMs(10000))) == WAIT_OBJECT_0;
    if (!ended) {
        TerminateProcess(process, 1);
        WaitForSingleObject(process, 10000);
    }
    CloseHandle(process);
    return ended;
}

}  // namespace qltest
