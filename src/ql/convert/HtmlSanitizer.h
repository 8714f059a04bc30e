// Keeps the formatting HTML a program description may use and drops the rest.
//
// Descriptions come from the catalog and may carry raw HTML (Markdown lets it
// through); the page they end in is shown by the browser as local content.
// Only an allow-list of elements and attributes survives: headings, emphasis,
// lists, tables, images and links, with every address checked by
// Convert::isSafeAddress. Scripts, styles, frames, plug-ins, forms, meta and
// base elements, event handlers, style attributes, comments and declarations
// are dropped; the content of scripts, styles and the like goes with them.
// Every tag written is rebuilt from its parsed parts, every text and
// attribute escaped, so what the browser reads is what was checked.
#pragma once

#include <string>
#include <string_view>

namespace ql::convert {

class HtmlSanitizer {
public:
    // Elements open at once beyond which further openings are dropped; no
    // description nests formatting this deep, and closing tags search this
    // many entries at most, which keeps the work linear.
    static constexpr size_t kMaxOpenElements = 64;

    // The allowed part of `html`, with elements left open closed at its end
    // and every byte sequence that is not UTF-8 replaced by U+FFFD.
    // Time and output grow linearly with the input: every character is read
    // once, and an unterminated tag, comment or script makes the rest of
    // the input text or nothing.
    static std::string sanitize(std::string_view html);
};

}  // namespace ql::convert
