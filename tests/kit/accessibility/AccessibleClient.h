// What a test needs to ask an IAccessible as a client does: child ids as
// VARIANTs and the text of a returned BSTR.
#pragma once

#include <windows.h>
#include <oleacc.h>

#include <string>

namespace kit_test {

inline VARIANT accChild(long id) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

inline VARIANT accSelf() { return accChild(CHILDID_SELF); }

// The text of `b`, "<null>" for none; frees it.
inline std::wstring takeBstr(BSTR b) {
    std::wstring s = b ? std::wstring(b, SysStringLen(b)) : L"<null>";
    SysFreeString(b);
    return s;
}

}  // namespace kit_test
