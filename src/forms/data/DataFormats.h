// Clipboard formats by number and by name. The sixteen standard formats are
// known from the start; others are registered with the system by name when
// first asked for and kept.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "forms/data/DataValue.h"

namespace forms::data {

class DataFormats {
public:
    DataFormats() = delete;

    struct Format {
        int32_t id = 0;
        std::string name;
    };

    static constexpr std::string_view TEXT = "Text";
    static constexpr std::string_view UNICODE_TEXT = "UnicodeText";
    static constexpr std::string_view FILE_DROP = "FileDrop";
    static constexpr std::string_view UTF8 = "UTF-8";

    // A format the system does not know: FormsException "Unable to get format".
    [[nodiscard]] static Format getFormat(int32_t id);
    // Names compare exactly; an unknown name is registered.
    [[nodiscard]] static Format getFormat(std::string_view name);
    // The format a value of the type travels in; a class has none ("Unknown data format").
    [[nodiscard]] static Format getFormatFor(const TypeInfo& type);
};

}  // namespace forms::data
