/*
 * Raises the drag-and-drop errors: codes 2000 to 2003 get their own message, with any non-zero
 * result appended; ErrorInvalidData is thrown as a KITException and the other three as a KITError.
 * Any other code is handed to KIT::error.
 */
#include "kit/dnd/DND.h"

#include <string>

#include "kit/KITError.h"
#include "kit/KITException.h"

namespace kit::dnd {

void DND::error(ErrorCode code, KIT::Where where) { errorWithResult(code, 0, where); }

void DND::errorWithResult(ErrorCode code, int32_t result, KIT::Where where) {
    const char* text = nullptr;
    // Switched by number: these codes lie outside the toolkit's own table.
    switch (KIT::errorNumber(code)) {
    case KIT::errorNumber(ErrorCannotInitDrag): text = "Cannot initialize Drag"; break;
    case KIT::errorNumber(ErrorCannotInitDrop): text = "Cannot initialize Drop"; break;
    case KIT::errorNumber(ErrorCannotSetClipboard): text = "Cannot set data in clipboard"; break;
    case KIT::errorNumber(ErrorInvalidData): text = "Data does not have correct format for type"; break;
    default: KIT::error(code, where);
    }
    std::string message = text;
    // A zero result adds nothing; a result of -5 appends " result = -5".
    if (result != 0) message += " result = " + std::to_string(result);
    if (code == ErrorInvalidData) throw KITException(code, message, where);
    throw KITError(code, message, where);
}

}  // namespace kit::dnd
