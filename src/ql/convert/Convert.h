// Markdown to HTML through the Discount library (program descriptions are
// stored in Markdown).
//
// Descriptions come from the catalog, not from us: the bounded conversion
// refuses texts larger or more deeply nested than any real description, runs
// the library on a thread with a large stack of its own and gives up after a
// time budget, so no description can take the program down or freeze it.
#pragma once

#include <chrono>
#include <cstddef>
#include <source_location>
#include <string>
#include <string_view>

#include "kit/kithelper/Object.h"
#include "kit/kithelper/exceptions.h"

namespace ql::convert {

using kit::kithelper::TextException;

class MarkdownException : public TextException {
    QL_EXCEPTION(MarkdownException, TextException)
};

// Whether a conversion was given up and why.
enum class Refusal { None, TooLarge, TooDeep, TooSlow, Busy };

struct BoundedHtml {
    Refusal refusal = Refusal::None;
    std::string html;  // empty when refused
};

class Convert : public kit::kithelper::Object {
public:
    // The library's MKD_NOHEADER: a '%' line at the top is ordinary text,
    // not a title block. (Its value in the library we build against.)
    static constexpr unsigned kNoHeader = 0x00010000;
    // The library's MKD_SAFELINK: links whose scheme is not a web one stay
    // text. With it, every link and image address is also checked here (the
    // library lets image addresses through): web, mail and relative
    // addresses pass, any other becomes empty.
    static constexpr unsigned kSafeLink = 0x00008000;

    // Ten times the longest description a catalog of this kind holds; the
    // library's work grows with the square of the text for some inputs.
    static constexpr size_t kMaxBytes = 64 * 1024;
    // No real description nests quotes and lists more than a few levels; the
    // library recurses once per level.
    static constexpr int kMaxNesting = 32;
    // A conversion still running after this long is abandoned (it finishes
    // on its own thread) so the window stays responsive.
    static constexpr std::chrono::milliseconds kTimeBudget{200};
    // The library's slow inputs are runs of link and tag openers ('[', '<'):
    // its work grows with the square of their number, and under Wine a
    // 2 KB run of '<' alone takes over 100 ms. A text of at most this size
    // with at most this many openers (most descriptions) converts in well
    // under a millisecond and, its nesting bounded, needs a few kilobytes of
    // stack: it is converted in place, where a thread would cost more than
    // the conversion.
    static constexpr size_t kInPlaceBytes = 2 * 1024;
    static constexpr size_t kInPlaceOpeners = 32;
    // Given-up conversions still running, beyond which a text is not given
    // to the library: each can keep a processor busy for seconds.
    static constexpr int kMaxUnfinished = 2;
    // Room for the library's recursion at kMaxBytes of the worst input
    // measured (about 400 bytes of stack a level), with a wide margin.
    static constexpr size_t kStackBytes = 16 * 1024 * 1024;

    // Converts text with the library's flags. The result is a private copy.
    // The library document is released when `release` is set, on success and
    // on failure alike. Not re-entrant on one thread.
    static std::string markdownToHtml(const std::string& text, unsigned flags, bool release);

    // markdownToHtml within the limits above, on a thread of its own unless
    // the text is small; a refused text gives its reason and no HTML. A text that ran out of time
    // is refused at once when it comes again. Library failures raise as in
    // markdownToHtml.
    static BoundedHtml markdownToHtmlBounded(const std::string& text, unsigned flags);

    // The deepest nesting of any line: its quote marks, list markers and
    // indentation in steps of four columns.
    static int nestingDepth(std::string_view text);

    // Web (http, https), mail and relative addresses.
    static bool isSafeAddress(std::string_view address);

    static std::string describe(Refusal refusal);
    // Conversion threads still running (those given up on included).
    static int unfinishedConversions();

    // Raises MarkdownException "ql.convert.Convert.Convert " + message.
    [[noreturn]] static void fail(const std::string& message, std::source_location where = std::source_location::current());
};

}  // namespace ql::convert
