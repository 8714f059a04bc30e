// The COM string routine of the accessibility support.
#pragma once

#include <string>

#include "kit/internal/win32/OS.h"

#include <oleauto.h>

namespace kit::internal::ole::win32 {

class COM : public Object {
public:
    COM() = delete;

    // The text of the BSTR held in `*bstr` (empty for a null BSTR). With
    // `free`, the BSTR is released and the variable set to null.
    static std::string fromBstr(BSTR* bstr, bool free);
};

}  // namespace kit::internal::ole::win32
