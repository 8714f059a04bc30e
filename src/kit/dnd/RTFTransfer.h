// Rich text as the registered format "Rich Text Format", in the ANSI code
// page. The object is the boxed RTF text.
#pragma once

#include "kit/dnd/ByteArrayTransfer.h"

namespace kit::dnd {

class RTFTransfer final : public ByteArrayTransfer {
public:
    [[nodiscard]] static Ref<RTFTransfer> getInstance();
    // The id of "Rich Text Format", registered on first use.
    [[nodiscard]] static int rtfFormatId();

    std::vector<int> formatIds() const override;
    std::vector<std::string> formatNames() const override;
    bool isValidObject(const Object* object) const override;
    void toMedium(const Object* object, TransferData& td) const override;
    Ref<Object> fromMedium(TransferData& td) const override;
};

}  // namespace kit::dnd
