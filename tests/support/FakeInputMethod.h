// An input method for tests: Wine has none here, so the binding's Imm32
// entry points are replaced with a fake context that answers one result
// string, and the test sends the WM_IME_COMPOSITION an input method sends
// when it commits. The saved entry points come back when the object ends.
#pragma once

#include <windows.h>
#include <imm.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "kit/internal/win32/OS.h"

namespace fake_ime {

using kit::internal::win32::OS;

inline std::wstring& result() {
    static std::wstring text;
    return text;
}

inline HIMC WINAPI getContext(HWND) { return reinterpret_cast<HIMC>(0x1234); }
inline BOOL WINAPI releaseContext(HWND, HIMC) { return TRUE; }
inline BOOL WINAPI getOpenStatus(HIMC) { return TRUE; }
inline BOOL WINAPI notify(HIMC, DWORD, DWORD, DWORD) { return TRUE; }
inline LONG WINAPI getStringW(HIMC, DWORD kind, LPVOID buffer, DWORD size) {
    if (kind != GCS_RESULTSTR) return 0;
    const size_t bytes = result().size() * sizeof(wchar_t);
    if (!buffer || size == 0) return static_cast<LONG>(bytes);
    const size_t n = std::min<size_t>(bytes, size);
    std::memcpy(buffer, result().data(), n);
    return static_cast<LONG>(n);
}
inline LONG WINAPI getStringA(HIMC, DWORD, LPVOID, DWORD) { return 0; }

class Installed {
public:
    Installed()
        : getContext_(OS::ImmGetContext),
          releaseContext_(OS::ImmReleaseContext),
          getOpenStatus_(OS::ImmGetOpenStatus),
          notify_(OS::ImmNotifyIME),
          getStringW_(OS::ImmGetCompositionStringW),
          getStringA_(OS::ImmGetCompositionStringA),
          dbLocale_(OS::IsDBLocale) {
        OS::ImmGetContext = getContext;
        OS::ImmReleaseContext = releaseContext;
        OS::ImmGetOpenStatus = getOpenStatus;
        OS::ImmNotifyIME = notify;
        OS::ImmGetCompositionStringW = getStringW;
        OS::ImmGetCompositionStringA = getStringA;
        OS::IsDBLocale = true;  // inline composition is offered only there
    }
    ~Installed() {
        OS::ImmGetContext = getContext_;
        OS::ImmReleaseContext = releaseContext_;
        OS::ImmGetOpenStatus = getOpenStatus_;
        OS::ImmNotifyIME = notify_;
        OS::ImmGetCompositionStringW = getStringW_;
        OS::ImmGetCompositionStringA = getStringA_;
        OS::IsDBLocale = dbLocale_;
        result().clear();
    }
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;

    // The input method commits `text` into the window.
    static void commit(HWND window, const std::wstring& text) {
        result() = text;
        SendMessageW(window, WM_IME_COMPOSITION, 0, GCS_RESULTSTR);
        result().clear();
    }

private:
    decltype(OS::ImmGetContext) getContext_;
    decltype(OS::ImmReleaseContext) releaseContext_;
    decltype(OS::ImmGetOpenStatus) getOpenStatus_;
    decltype(OS::ImmNotifyIME) notify_;
    decltype(OS::ImmGetCompositionStringW) getStringW_;
    decltype(OS::ImmGetCompositionStringA) getStringA_;
    bool dbLocale_;
};

}  // namespace fake_ime
