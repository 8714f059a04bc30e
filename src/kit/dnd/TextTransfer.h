// Plain text as CF_UNICODETEXT (preferred) and CF_TEXT. The object is the
// boxed UTF-8 text (kithelper::ArrayWrapperT<char>); line ends travel as they are.
#pragma once

#include "kit/dnd/ByteArrayTransfer.h"

namespace kit::dnd {

class TextTransfer final : public ByteArrayTransfer {
public:
    [[nodiscard]] static Ref<TextTransfer> getInstance();

    std::vector<int> formatIds() const override;
    std::vector<std::string> formatNames() const override;
    bool isValidObject(const Object* object) const override { return isNonEmptyText(object); }
    void toMedium(const Object* object, TransferData& td) const override;
    Ref<Object> fromMedium(TransferData& td) const override;

    // A boxed text at least one byte long.
    [[nodiscard]] static bool isNonEmptyText(const Object* object);
    // Puts the units (terminator included) in the ANSI code page into td;
    // DV_E_STGMEDIUM when the code page cannot take them at all.
    static void putAnsi(TransferData& td, const std::wstring& units);
    // The text of a block in the ANSI code page, up to its first 0 byte or its
    // end; null when it cannot be read.
    [[nodiscard]] static Ref<Object> readAnsi(HGLOBAL block);
};

}  // namespace kit::dnd
