// Clipboard bytes to values and back, and conversions between the three text
// formats (ANSI "Text", "UnicodeText" and "UTF-8").
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "forms/data/DataValue.h"

namespace forms::data {

struct DataConvert {
    DataConvert() = delete;

    // Texts must end in their zero (FormsException "Invalid data"); a UTF-16
    // block of an odd size is no array of units ("array cast misalignment").
    [[nodiscard]] static DataValue fromBytes(const std::vector<uint8_t>& bytes, int32_t id);
    [[nodiscard]] static std::vector<uint8_t> toBytes(int32_t id, const DataValue& value);
    // The text in the named text format; none when no conversion applies.
    [[nodiscard]] static DataValue convertText(std::string_view formatName, const DataValue& source);
};

}  // namespace forms::data
