// The markup of a link widget: plain text with parts marked <a>...</a> (an
// optional href="..." attribute names what a click reports). Parsing never
// fails: what cannot be read as a link tag stays text, or is dropped when a
// link is opened and never closed. "&&" shows one "&"; a single "&" marks the
// mnemonic of the plain text around it. Window-free.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kit/graphics/Point.h"

namespace kit::widgets {

struct LinkMarkup {
    std::string text;  // the display text
    // Per link: x = offset of its first byte in `text`, y = of its last
    // (x - 1 for an empty link).
    std::vector<graphics::Point> ranges;
    // Per link: its href value, or its raw text when it has none.
    std::vector<std::string> ids;
    // Per link, the mnemonic offset in the plain text before it; the last
    // entry that of the trailing text; -1 = none.
    std::vector<int> mnemonics;

    static LinkMarkup parse(std::string_view markup);
    // Appends markup[start, end) to `out` with "&" handled; answers the
    // mnemonic offset in `out`, or -1.
    static int parseMnemonics(std::string_view markup, size_t start, size_t end, std::string& out);
};

}  // namespace kit::widgets
