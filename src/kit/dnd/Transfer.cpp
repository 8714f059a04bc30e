/*
 * Default behaviour for transfers: every object counts as valid, and named formats are registered
 * with the system clipboard.
 */
#include "kit/dnd/Transfer.h"

#include "kit/internal/win32/OS.h"

namespace kit::dnd {

using internal::win32::OS;

bool Transfer::isValidObject(const Object*) const { return true; }

int Transfer::registerFormat(std::string_view name) {
    return static_cast<int>(RegisterClipboardFormatW(OS::toWidez(name).c_str()));
}

}  // namespace kit::dnd
