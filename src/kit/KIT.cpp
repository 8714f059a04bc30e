/*
 * Keeps KIT's table of error codes, with each code's text, constant name and kind, and turns a
 * code into a thrown exception. Every raising entry point funnels into raiseAt, which chooses the
 * exception class from the code's kind: IllegalArgumentException, KITException or KITError, with a
 * code missing from the table treated as fatal. A cause that is already a toolkit exception is
 * rethrown as it stands, except for ERROR_FAILED_TO_EXECUTE, which always wraps its cause.
 */
#include "kit/KIT.h"

#include <ostream>

#include "kit/KITError.h"
#include "kit/KITException.h"
#include "kit/kithelper/exceptions.h"

namespace kit {

namespace {

// Decides which exception class raiseAt throws for a code.
enum class Kind { IllegalArgument, Recoverable, Fatal };

struct ErrorEntry {
    ErrorCode code;
    const char* name;  // the constant's own spelling, for reports and tests
    const char* text;
    Kind kind;
};

// The text findErrorText gives for any code not in the table.
constexpr const char* kUnknownError = "Unknown error";

// One row per assigned code, named by its constant so a name can never drift
// from the code it stands for.
#define KIT_ERROR_ROW(constant, text, kind) \
    { KIT::constant, #constant, text, Kind::kind }
// Searched from the top, so the order of rows does not matter, and if a code appeared twice its
// first row would win.
constexpr ErrorEntry kErrors[] = {
    KIT_ERROR_ROW(ERROR_UNSPECIFIED, "Unspecified error", Fatal),
    KIT_ERROR_ROW(ERROR_NO_MORE_HANDLES, "No more handles", Fatal),
    KIT_ERROR_ROW(ERROR_NO_MORE_CALLBACKS, "No more callbacks", Fatal),
    KIT_ERROR_ROW(ERROR_ARGUMENT_NULL, "Argument cannot be null", IllegalArgument),
    KIT_ERROR_ROW(ERROR_ARGUMENT_NOT_VALID, "Argument not valid", IllegalArgument),
    KIT_ERROR_ROW(ERROR_INDEX_OUT_OF_BOUNDS, "Index out of bounds", IllegalArgument),
    KIT_ERROR_ROW(ERROR_ARGUMENT_ZERO, "Argument cannot be zero", IllegalArgument),
    KIT_ERROR_ROW(ERROR_CANNOT_GET_ITEM, "Cannot get item", Fatal),
    KIT_ERROR_ROW(ERROR_CANNOT_GET_SELECTION, "Cannot get selection", Fatal),
    KIT_ERROR_ROW(ERROR_CANNOT_INVERT_MATRIX, "Cannot invert matrix", Recoverable),
    KIT_ERROR_ROW(ERROR_CANNOT_GET_ITEM_HEIGHT, "Cannot get item height", Fatal),
    KIT_ERROR_ROW(ERROR_CANNOT_GET_TEXT, "Cannot get text", Fatal),
    KIT_ERROR_ROW(ERROR_CANNOT_SET_TEXT, "Cannot set text", Fatal),
    KIT_ERROR_ROW(ERROR_ITEM_NOT_ADDED, "Item not added", Fatal),
    KIT_ERROR_ROW(ERROR_ITEM_NOT_REMOVED, "Item not removed", Fatal),
    KIT_ERROR_ROW(ERROR_NO_GRAPHICS_LIBRARY, "Unable to load graphics library", Recoverable),
    KIT_ERROR_ROW(ERROR_NOT_IMPLEMENTED, "Not implemented", Fatal),
    KIT_ERROR_ROW(ERROR_MENU_NOT_DROP_DOWN, "Menu must be a drop down", IllegalArgument),
    KIT_ERROR_ROW(ERROR_INVALID_THREAD_ACCESS, "Invalid thread access", Recoverable),
    KIT_ERROR_ROW(ERROR_WIDGET_DISPOSED, "Widget is disposed", Recoverable),
    KIT_ERROR_ROW(ERROR_MENU_ITEM_NOT_CASCADE, "Menu item is not a CASCADE", IllegalArgument),
    KIT_ERROR_ROW(ERROR_CANNOT_SET_SELECTION, "Cannot set selection", Fatal),
    KIT_ERROR_ROW(ERROR_CANNOT_SET_MENU, "Cannot set menu", Fatal),
    KIT_ERROR_ROW(ERROR_CANNOT_SET_ENABLED, "Cannot set the enabled state", Fatal),
    KIT_ERROR_ROW(ERROR_CANNOT_GET_ENABLED, "Cannot get the enabled state", Fatal),
    KIT_ERROR_ROW(ERROR_WRONG_PARENT, "Widget has the wrong parent", IllegalArgument),
    KIT_ERROR_ROW(ERROR_MENU_NOT_BAR, "Menu is not a BAR", IllegalArgument),
    KIT_ERROR_ROW(ERROR_CANNOT_GET_COUNT, "Cannot get count", Fatal),
    KIT_ERROR_ROW(ERROR_MENU_NOT_POP_UP, "Menu is not a POP_UP", IllegalArgument),
    KIT_ERROR_ROW(ERROR_UNSUPPORTED_COLOR_DEPTH, "Unsupported color depth", Recoverable),
    KIT_ERROR_ROW(ERROR_IO, "i/o error", Recoverable),
    KIT_ERROR_ROW(ERROR_INVALID_IMAGE, "Invalid image", Recoverable),
    KIT_ERROR_ROW(ERROR_UNSUPPORTED_FORMAT, "Unsupported or unrecognized format", Recoverable),
    KIT_ERROR_ROW(ERROR_SUBCLASSING_NOT_ALLOWED, "Subclassing not allowed", Recoverable),
    KIT_ERROR_ROW(ERROR_GRAPHIC_DISPOSED, "Graphic is disposed", Recoverable),
    KIT_ERROR_ROW(ERROR_DEVICE_DISPOSED, "Device is disposed", Recoverable),
    KIT_ERROR_ROW(ERROR_FAILED_TO_EXECUTE, "Failed to execute runnable", Recoverable),
    KIT_ERROR_ROW(ERROR_CANNOT_LOAD_LIBRARY, "Unable to load library", Fatal),
    KIT_ERROR_ROW(ERROR_FONT_NOT_VALID, "Font not valid", Fatal),
};
#undef KIT_ERROR_ROW

// A linear search; a code that has no row gives nullptr, which each caller handles.
const ErrorEntry* entryOf(ErrorCode code) {
    for (const ErrorEntry& e : kErrors)
        if (e.code == code) return &e;
    return nullptr;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, ErrorCode code) {
    const std::string_view name = KIT::errorName(code);
    if (!name.empty())
        out << name;
    else
        out << (code == ErrorCode{} ? "no error" : "unnamed code");
    // The numeric value always follows in parentheses, for example "ERROR_IO (n)".
    return out << " (" << KIT::errorNumber(code) << ")";
}

std::ostream& operator<<(std::ostream& out, EventType type) { return out << static_cast<int>(type); }

std::string KIT::findErrorText(ErrorCode code) {
    const ErrorEntry* e = entryOf(code);
    return e ? e->text : kUnknownError;
}

std::string_view KIT::errorName(ErrorCode code) {
    const ErrorEntry* e = entryOf(code);
    // The view refers to a string literal in the table, so it stays valid; an unlisted code gives
    // an empty view.
    return e ? e->name : std::string_view{};
}

void KIT::error(ErrorCode code, Where where) {
    raiseAt(code, nullptr, {}, where.file_name(), static_cast<int>(where.line()));
}

void KIT::errorWithCause(ErrorCode code, const kithelper::Exception* cause, Where where) {
    raiseAt(code, cause, {}, where.file_name(), static_cast<int>(where.line()));
}

// A null file name becomes an empty one before it is stored in the exception.
void KIT::errorAt(const char* file, int line, ErrorCode code) { raiseAt(code, nullptr, {}, file ? file : "", line); }

void KIT::errorWithDetail(ErrorCode code, const kithelper::Exception* cause, const std::string& detail, Where where) {
    raiseAt(code, cause, detail, where.file_name(), static_cast<int>(where.line()));
}

void KIT::raiseAt(ErrorCode code, const kithelper::Exception* cause, const std::string& detail, const char* file,
                  int line) {
    // A toolkit failure passing through another toolkit call keeps its own
    // code. A runnable run for another thread is the exception: its failure
    // is always reported as "Failed to execute runnable" with the cause.
    if (code != ERROR_FAILED_TO_EXECUTE && cause) {
        // rethrow throws the cause's own class and code, so this call's code and detail are
        // dropped.
        if (dynamic_cast<const KITError*>(cause) || dynamic_cast<const KITException*>(cause)) cause->rethrow();
    }

    // The detail is appended straight after the fixed text with no separator, so any spacing must
    // be inside the detail itself.
    std::string message = findErrorText(code) + detail;
    // The cause is only borrowed, so a copy is made for the new exception to hold.
    Ref<kithelper::Exception> chained = cause ? cause->clone() : nullptr;

    // Thrown from here, but the report names the raiser's place.
    const auto place = [&](kithelper::Exception& x) {
        x.file = file;
        x.line = line;
    };
    const ErrorEntry* e = entryOf(code);
    // A code with no row is thrown as a fatal KITError.
    switch (e ? e->kind : Kind::Fatal) {
    case Kind::IllegalArgument: {
        // An illegal-argument exception carries the code and place but no cause, so the copy made
        // above is not used on this path.
        kithelper::IllegalArgumentException x(std::move(message));
        x.code = code;
        place(x);
        throw x;
    }
    case Kind::Recoverable: {
        KITException x(code, std::move(message));
        x.setCause(std::move(chained));
        place(x);
        throw x;
    }
    case Kind::Fatal: break;
    }
    KITError x(code, std::move(message));
    x.setCause(std::move(chained));
    place(x);
    throw x;
}

// Answers an empty string for any key.
std::string KIT::getMessage(const std::string&) { return {}; }

std::string KIT::getPlatform() { return "win32"; }

}  // namespace kit
