/*
 * Turns an OLE error code into a thrown exception. Each known code gets a fixed message,
 * out-of-memory raises a KITError instead of a KITException, an invalid interface address raises
 * IllegalArgumentException at once, and any other code is handed to KIT::error.
 */
#include "kit/ole/win32/OLE.h"

#include <string>

#include "kit/KITError.h"
#include "kit/KITException.h"
#include "kit/kithelper/exceptions.h"

namespace kit::ole::win32 {

void OLE::error(ErrorCode code, int32_t result, KIT::Where where) {
    enum class Kind { Exception, Error };
    const char* text = nullptr;
    // Every known code ends in a KITException unless its case sets kind to Error; only
    // out-of-memory does.
    Kind kind = Kind::Exception;
    // Switched by number: these codes lie outside the toolkit's own table.
    switch (KIT::errorNumber(code)) {
    case KIT::errorNumber(ErrorCannotCreateFile): text = "Failed to create file."; break;
    case KIT::errorNumber(ErrorCannotCreateObject): text = "Failed to create Ole Client."; break;
    case KIT::errorNumber(ErrorCannotOpenFile):
        text = "File does not exist, is not accessible to user or does not have the correct format.";
        break;
    case KIT::errorNumber(ErrorInterfaceNotFound): text = "Failed to find requested interface on OLE Object."; break;
    case KIT::errorNumber(ErrorInvalidClassId): text = "Class ID not found in registry"; break;
    case KIT::errorNumber(ErrorCannotAccessClassFactory):
        text = "Failed to get the class factory for the specified classID";
        break;
    case KIT::errorNumber(ErrorCannotCreateLicensedObject): text = "Failed to create Licensed instance"; break;
    case KIT::errorNumber(ErrorOutOfMemory):
        text = "Action can not be performed.";
        kind = Kind::Error;
        break;
    case KIT::errorNumber(ErrorCannotChangeVariantType): text = "Failed to change Variant type"; break;
    case KIT::errorNumber(ErrorInvalidInterfaceAddress):
        // Thrown here, before the message is built, so the result is never appended for this code.
        throw kithelper::IllegalArgumentException("Invalid address received for Ole Interface.", nullptr, where);
    case KIT::errorNumber(ErrorApplicationNotFound): text = "Unable to find Application."; break;
    case KIT::errorNumber(ErrorActionNotPerformed): text = "Action can not be performed."; break;
    default: KIT::error(code, where);
    }
    std::string message = text;
    // A zero result adds nothing; a result of -5 on ErrorCannotCreateFile gives "Failed to create
    // file. result = -5".
    if (result != 0) message += " result = " + std::to_string(result);
    if (kind == Kind::Error) throw KITError(code, message, where);
    throw KITException(code, message, where);
}

}  // namespace kit::ole::win32
