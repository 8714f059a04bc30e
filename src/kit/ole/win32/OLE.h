// The OLE error codes of the toolkit and their raiser.
#pragma once

#include <cstdint>

#include "kit/KIT.h"

namespace kit::ole::win32 {

class OLE {
public:
    OLE() = delete;

    static constexpr int ErrorCannotCreateFile = 1000;
    static constexpr int ErrorCannotCreateObject = 1001;
    static constexpr int ErrorCannotOpenFile = 1002;
    static constexpr int ErrorInterfaceNotFound = 1003;
    static constexpr int ErrorInvalidClassId = 1004;
    static constexpr int ErrorCannotAccessClassFactory = 1005;
    static constexpr int ErrorCannotCreateLicensedObject = 1006;
    static constexpr int ErrorOutOfMemory = 1007;
    static constexpr int ErrorCannotChangeVariantType = 1010;
    static constexpr int ErrorInvalidInterfaceAddress = 1011;
    static constexpr int ErrorApplicationNotFound = 1013;
    static constexpr int ErrorActionNotPerformed = 1014;

    // Codes outside this table go to KIT::error. A non-zero result is
    // appended as " result = <signed decimal>" (never for 1011).
    [[noreturn]] static void error(int code, int32_t result, KIT::Where where = KIT::Where::current());
};

}  // namespace kit::ole::win32
