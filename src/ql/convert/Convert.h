// Markdown to HTML through the Discount library (program descriptions are
// stored in Markdown).
#pragma once

#include <source_location>
#include <string>

#include "kit/kithelper/Object.h"
#include "kit/kithelper/exceptions.h"

namespace ql::convert {

using kit::kithelper::TextException;

class MarkdownException : public TextException {
    QL_EXCEPTION(MarkdownException, TextException)
};

class Convert : public kit::kithelper::Object {
public:
    // The library's MKD_NOHEADER: a '%' line at the top is ordinary text,
    // not a title block. (Its value in the library we build against.)
    static constexpr unsigned kNoHeader = 0x00010000;

    // Converts text with the library's flags. The result is a private copy.
    // The library document is released when `release` is set, on success and
    // on failure alike. Not re-entrant: user-interface thread only.
    static std::string markdownToHtml(const std::string& text, unsigned flags, bool release);

    // Raises MarkdownException "ql.convert.Convert.Convert " + message.
    [[noreturn]] static void fail(const std::string& message, std::source_location where = std::source_location::current());
};

}  // namespace ql::convert
