// The OLE error codes of the toolkit and their raiser.
#pragma once

#include <cstdint>

#include "kit/KIT.h"

namespace kit::ole::win32 {

class OLE {
public:
    OLE() = delete;

    static constexpr ErrorCode ErrorCannotCreateFile{1000};
    static constexpr ErrorCode ErrorCannotCreateObject{1001};
    static constexpr ErrorCode ErrorCannotOpenFile{1002};
    static constexpr ErrorCode ErrorInterfaceNotFound{1003};
    static constexpr ErrorCode ErrorInvalidClassId{1004};
    static constexpr ErrorCode ErrorCannotAccessClassFactory{1005};
    static constexpr ErrorCode ErrorCannotCreateLicensedObject{1006};
    static constexpr ErrorCode ErrorOutOfMemory{1007};
    static constexpr ErrorCode ErrorCannotChangeVariantType{1010};
    static constexpr ErrorCode ErrorInvalidInterfaceAddress{1011};
    static constexpr ErrorCode ErrorApplicationNotFound{1013};
    static constexpr ErrorCode ErrorActionNotPerformed{1014};

    // Codes outside this table go to KIT::error. A non-zero result is
    // appended as " result = <signed decimal>" (never for 1011).
    [[noreturn]] static void error(ErrorCode code, int32_t result, KIT::Where where = KIT::Where::current());
};

}  // namespace kit::ole::win32
