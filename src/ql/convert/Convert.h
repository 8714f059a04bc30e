// Markdown to HTML through the Discount library (program descriptions are
// stored in Markdown).
//
// Descriptions come from the catalog, not from us: the bounded conversion
// refuses texts larger, more deeply nested or with more of the library's
// slow openers than any real description, runs the library on a thread with
// a large stack of its own and gives up after a time budget, so no
// description can take the program down or freeze it.
//
// The library cannot be stopped once it runs (it has no cancel, and a thread
// cannot be ended safely, nor a process started per page cheaply under
// Wine): its input is bounded instead, so that no conversion it is given can
// run long. The time budget stays as a guard, and a conversion given up on
// then ends soon by itself.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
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
enum class Refusal { None, TooLarge, TooDeep, TooComplex, TooSlow, Busy };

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
    // The description step's time budget. A conversion still running when
    // all but kPlainTextShare of it is spent is abandoned (it finishes on its
    // own thread) so the window stays responsive.
    static constexpr std::chrono::milliseconds kTimeBudget{200};
    // What the step still needs after giving up: the escaped plain text
    // shown instead (at most 64 KB) takes a few ms under Wine.
    static constexpr std::chrono::milliseconds kPlainTextShare{10};
    // The library's slow inputs are runs of link and tag openers ('[', '<'):
    // its work grows with the square of their number, and under Wine a
    // 2 KB run of '<' alone takes over 100 ms. A text of at most this size
    // with at most this many openers (most descriptions) converts in well
    // under a millisecond and, its nesting bounded, needs a few kilobytes of
    // stack: it is converted in place, where a thread would cost more than
    // the conversion.
    static constexpr size_t kInPlaceBytes = 2 * 1024;
    static constexpr size_t kInPlaceOpeners = 32;
    // The library's openers whose work grows with the square of the text:
    // for each '[' or '<' (links, tags, addresses) and each '`' or '~' (code
    // and strike-through spans) it looks ahead for the closer through the
    // rest of the block (a paragraph, list item or quote: blank lines end
    // it). Its work is about openerWork(text) steps, at 1 to 2 ns a step
    // natively and up to 30 ns under Wine. This bound keeps every
    // conversion under about 100 ms under Wine on a loaded machine (a few ms
    // natively) and is far above real descriptions (100 links in a 4 KB
    // paragraph: 400,000).
    static constexpr size_t kMaxOpenerWork = 2'000'000;
    // Given-up conversions still running, beyond which a text is not given
    // to the library. With the input bounded, one ends soon after it is
    // given up; this only keeps a machine too slow for the budget from
    // starting one thread per page.
    static constexpr int kMaxUnfinished = 2;
    // Room for the library's recursion at kMaxBytes of the worst input
    // measured (about 400 bytes of stack a level), with a wide margin.
    static constexpr size_t kStackBytes = 16 * 1024 * 1024;

    // Converts text with the library's flags; bytes that are not UTF-8 are
    // read as U+FFFD. The result is a private copy.
    // The library document is released when `release` is set, on success and
    // on failure alike. Not re-entrant on one thread.
    static std::string markdownToHtml(const std::string& text, unsigned flags, bool release);

    // markdownToHtml within the limits above, on a thread of its own unless
    // the text is small; a refused text gives its reason and no HTML. The
    // budget counts from the call; the wait ends kPlainTextShare before it.
    // A text that ran out of time is refused at once when it comes again.
    // Library failures raise as in markdownToHtml. `finish`, when given,
    // takes the library's HTML to what is handed back, on the conversion's
    // thread and within the budget.
    using Finish = std::function<std::string(std::string html)>;
    static BoundedHtml markdownToHtmlBounded(const std::string& text, unsigned flags, Finish finish = {});

    // What the bounded conversion runs: the library by default. Tests put in
    // a conversion they hold and release at will; an empty one restores the
    // library. A conversion given up on keeps the one it started with.
    using Converter = std::function<std::string(const std::string& text, unsigned flags)>;
    static void setConverter(Converter converter);

    // The deepest nesting of any line: its quote marks, list markers and
    // indentation in steps of four columns.
    static int nestingDepth(std::string_view text);
    // The library's look-ahead work on the text: for each block (lines up
    // to a blank line), its openers ('[', '<', '`', '~') times its bytes.
    static size_t openerWork(std::string_view text);

    // Web (http, https), mail and relative addresses.
    static bool isSafeAddress(std::string_view address);

    static std::string describe(Refusal refusal);
    // Conversion threads still running (those given up on included).
    static int unfinishedConversions();

    // Raises MarkdownException "ql.convert.Convert.Convert " + message.
    [[noreturn]] static void fail(const std::string& message,
                                  std::source_location where = std::source_location::current());
};

}  // namespace ql::convert
