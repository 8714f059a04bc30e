// What a styled text job prints besides the text: header, footer, line
// numbers, and which of the widget's colours and font styles it keeps.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/kithelper/Object.h"

namespace kit::custom {

class StyledTextPrintOptions : public Object {
public:
    // Segments separated by a tab: left, centred, right; PAGE_TAG becomes the page number.
    static constexpr const char* SEPARATOR = "\t";
    static constexpr const char* PAGE_TAG = "<page>";

    std::optional<std::string> header;
    std::optional<std::string> footer;
    std::optional<std::string> jobName;  // unset: "Printing"
    bool printTextForeground = false;
    bool printTextBackground = false;
    bool printTextFontStyle = false;
    bool printLineBackground = false;
    bool printLineNumbers = false;
    std::vector<std::string> lineLabels;  // used instead of numbers, by line index
};

}  // namespace kit::custom
