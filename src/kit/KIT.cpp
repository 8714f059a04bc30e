#include "kit/KIT.h"

#include "kit/KITError.h"
#include "kit/KITException.h"
#include "kit/kithelper/exceptions.h"

namespace kit {

namespace {

enum class Kind { IllegalArgument, Recoverable, Fatal };

struct ErrorEntry {
    const char* text;
    Kind kind;
};

constexpr const char* kUnknownError = "Unknown error";

// Indexed by code; null text marks an unassigned code.
constexpr ErrorEntry kErrors[] = {
    /*  0 */ {nullptr, Kind::Fatal},
    /*  1 */ {"Unspecified error", Kind::Fatal},
    /*  2 */ {"No more handles", Kind::Fatal},
    /*  3 */ {"No more callbacks", Kind::Fatal},
    /*  4 */ {"Argument cannot be null", Kind::IllegalArgument},
    /*  5 */ {"Argument not valid", Kind::IllegalArgument},
    /*  6 */ {"Index out of bounds", Kind::IllegalArgument},
    /*  7 */ {"Argument cannot be zero", Kind::IllegalArgument},
    /*  8 */ {"Cannot get item", Kind::Fatal},
    /*  9 */ {"Cannot get selection", Kind::Fatal},
    /* 10 */ {"Cannot invert matrix", Kind::Recoverable},
    /* 11 */ {"Cannot get item height", Kind::Fatal},
    /* 12 */ {"Cannot get text", Kind::Fatal},
    /* 13 */ {"Cannot set text", Kind::Fatal},
    /* 14 */ {"Item not added", Kind::Fatal},
    /* 15 */ {"Item not removed", Kind::Fatal},
    /* 16 */ {"Unable to load graphics library", Kind::Recoverable},
    /* 17 */ {nullptr, Kind::Fatal},
    /* 18 */ {nullptr, Kind::Fatal},
    /* 19 */ {nullptr, Kind::Fatal},
    /* 20 */ {"Not implemented", Kind::Fatal},
    /* 21 */ {"Menu must be a drop down", Kind::IllegalArgument},
    /* 22 */ {"Invalid thread access", Kind::Recoverable},
    /* 23 */ {nullptr, Kind::Fatal},
    /* 24 */ {"Widget is disposed", Kind::Recoverable},
    /* 25 */ {nullptr, Kind::Fatal},
    /* 26 */ {nullptr, Kind::Fatal},
    /* 27 */ {"Menu item is not a CASCADE", Kind::IllegalArgument},
    /* 28 */ {"Cannot set selection", Kind::Fatal},
    /* 29 */ {"Cannot set menu", Kind::Fatal},
    /* 30 */ {"Cannot set the enabled state", Kind::Fatal},
    /* 31 */ {"Cannot get the enabled state", Kind::Fatal},
    /* 32 */ {"Widget has the wrong parent", Kind::IllegalArgument},
    /* 33 */ {"Menu is not a BAR", Kind::IllegalArgument},
    /* 34 */ {nullptr, Kind::Fatal},
    /* 35 */ {nullptr, Kind::Fatal},
    /* 36 */ {"Cannot get count", Kind::Fatal},
    /* 37 */ {"Menu is not a POP_UP", Kind::IllegalArgument},
    /* 38 */ {"Unsupported color depth", Kind::Recoverable},
    /* 39 */ {"i/o error", Kind::Recoverable},
    /* 40 */ {"Invalid image", Kind::Recoverable},
    /* 41 */ {nullptr, Kind::Fatal},
    /* 42 */ {"Unsupported or unrecognized format", Kind::Recoverable},
    /* 43 */ {"Subclassing not allowed", Kind::Recoverable},
    /* 44 */ {"Graphic is disposed", Kind::Recoverable},
    /* 45 */ {"Device is disposed", Kind::Recoverable},
    /* 46 */ {"Failed to execute runnable", Kind::Recoverable},
    /* 47 */ {"Unable to load library", Kind::Fatal},
    /* 48 */ {"Font not valid", Kind::Fatal},
};

constexpr int kErrorCount = static_cast<int>(sizeof(kErrors) / sizeof(kErrors[0]));

const ErrorEntry* entryOf(int code) {
    if (code < 0 || code >= kErrorCount || !kErrors[code].text) return nullptr;
    return &kErrors[code];
}

}  // namespace

std::string KIT::findErrorText(int code) {
    const ErrorEntry* e = entryOf(code);
    return e ? e->text : kUnknownError;
}

void KIT::error(int code, Where where) {
    raiseAt(code, nullptr, {}, where.file_name(), static_cast<int>(where.line()));
}

void KIT::errorWithCause(int code, const kithelper::Exception* cause, Where where) {
    raiseAt(code, cause, {}, where.file_name(), static_cast<int>(where.line()));
}

void KIT::errorAt(const char* file, int line, int code) { raiseAt(code, nullptr, {}, file ? file : "", line); }

void KIT::errorWithDetail(int code, const kithelper::Exception* cause, const std::string& detail, Where where) {
    raiseAt(code, cause, detail, where.file_name(), static_cast<int>(where.line()));
}

void KIT::raiseAt(int code, const kithelper::Exception* cause, const std::string& detail, const char* file,
                  int line) {
    // A toolkit failure passing through another toolkit call keeps its own
    // code. A runnable run for another thread is the exception: its failure
    // is always reported as "Failed to execute runnable" with the cause.
    if (code != ERROR_FAILED_TO_EXECUTE && cause) {
        if (dynamic_cast<const KITError*>(cause) || dynamic_cast<const KITException*>(cause))
            cause->rethrow();
    }

    std::string message = findErrorText(code) + detail;
    Ref<kithelper::Exception> chained = cause ? cause->clone() : nullptr;

    // Thrown from here, but the report names the raiser's place.
    const auto place = [&](kithelper::Exception& x) {
        x.file = file;
        x.line = line;
    };
    const ErrorEntry* e = entryOf(code);
    switch (e ? e->kind : Kind::Fatal) {
    case Kind::IllegalArgument: {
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
    case Kind::Fatal:
        break;
    }
    KITError x(code, std::move(message));
    x.setCause(std::move(chained));
    place(x);
    throw x;
}

std::string KIT::getMessage(const std::string&) { return {}; }

std::string KIT::getPlatform() { return "win32"; }

}  // namespace kit
