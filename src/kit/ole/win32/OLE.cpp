#include "kit/ole/win32/OLE.h"

#include <string>

#include "kit/KITError.h"
#include "kit/KITException.h"
#include "kit/kithelper/exceptions.h"

namespace kit::ole::win32 {

void OLE::error(int code, int32_t result, KIT::Where where) {
    enum class Kind { Exception, Error };
    const char* text = nullptr;
    Kind kind = Kind::Exception;
    switch (code) {
        case ErrorCannotCreateFile: text = "Failed to create file."; break;
        case ErrorCannotCreateObject: text = "Failed to create Ole Client."; break;
        case ErrorCannotOpenFile:
            text = "File does not exist, is not accessible to user or does not have the correct format.";
            break;
        case ErrorInterfaceNotFound: text = "Failed to find requested interface on OLE Object."; break;
        case ErrorInvalidClassId: text = "Class ID not found in registry"; break;
        case ErrorCannotAccessClassFactory: text = "Failed to get the class factory for the specified classID"; break;
        case ErrorCannotCreateLicensedObject: text = "Failed to create Licensed instance"; break;
        case ErrorOutOfMemory: text = "Action can not be performed."; kind = Kind::Error; break;
        case ErrorCannotChangeVariantType: text = "Failed to change Variant type"; break;
        case ErrorInvalidInterfaceAddress:
            throw kithelper::IllegalArgumentException("Invalid address received for Ole Interface.", nullptr, where);
        case ErrorApplicationNotFound: text = "Unable to find Application."; break;
        case ErrorActionNotPerformed: text = "Action can not be performed."; break;
        default: KIT::error(code, where);
    }
    std::string message = text;
    if (result != 0) message += " result = " + std::to_string(result);
    if (kind == Kind::Error) throw KITError(code, message, where);
    throw KITException(code, message, where);
}

}  // namespace kit::ole::win32
