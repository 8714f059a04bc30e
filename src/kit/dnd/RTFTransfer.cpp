/*
 * Moves non-empty text through the clipboard format registered under the name Rich Text Format:
 * toMedium writes the text as ANSI through TextTransfer, and fromMedium fetches the block and
 * reads it back as ANSI. The single instance and the format id are each made once, on first use.
 */
#include "kit/dnd/RTFTransfer.h"

#include "kit/dnd/DND.h"
#include "kit/dnd/TextTransfer.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/values.h"

namespace kit::dnd {

using internal::win32::OS;
using Text = kithelper::ArrayWrapperT<char>;

Ref<RTFTransfer> RTFTransfer::getInstance() {
    // A function-local static, created on the first call and shared afterwards.
    static const Ref<RTFTransfer> instance = make<RTFTransfer>();
    return instance;
}

int RTFTransfer::rtfFormatId() {
    static const int id = registerFormat("Rich Text Format");
    return id;
}

std::vector<int> RTFTransfer::formatIds() const { return {rtfFormatId()}; }
std::vector<std::string> RTFTransfer::formatNames() const { return {"Rich Text Format"}; }

bool RTFTransfer::isValidObject(const Object* object) const { return TextTransfer::isNonEmptyText(object); }

void RTFTransfer::toMedium(const Object* object, TransferData& td) const {
    if (!TextTransfer::isNonEmptyText(object) || !supportsType(&td)) DND::error(DND::ErrorInvalidData);
    // The result starts as failure, and stays so unless putAnsi changes it.
    td.result = E_FAIL;
    TextTransfer::putAnsi(td, OS::toWide(static_cast<const Text*>(object)->array, true));
}

Ref<Object> RTFTransfer::fromMedium(TransferData& td) const {
    if (!supportsType(&td)) return nullptr;
    StgMedium medium;
    // An unsupported type or a failed fetch gives null.
    if (!fetchBlock(td, medium)) return nullptr;
    return TextTransfer::readAnsi(medium.get().hGlobal);
}

}  // namespace kit::dnd
