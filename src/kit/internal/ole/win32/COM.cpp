#include "kit/internal/ole/win32/COM.h"

#include <oleauto.h>

namespace kit::internal::ole::win32 {

std::string COM::fromBstr(BSTR* bstr, bool free) {
    if (!bstr || !*bstr) return {};
    // An odd byte length still covers its last, partial unit.
    const UINT units = (SysStringByteLen(*bstr) + 1) / 2;
    std::string text = internal::win32::OS::fromWide(*bstr, static_cast<int>(units));
    if (free) {
        SysFreeString(*bstr);
        *bstr = nullptr;
    }
    return text;
}

}  // namespace kit::internal::ole::win32
