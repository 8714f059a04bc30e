#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "HostileText.h"
#include "ql/convert/Convert.h"

using ql::convert::Convert;

TEST(Convert, MarkdownToHtml) {
    std::string html = Convert::markdownToHtml("% Not a title\n\nSome *text*.\n\n### Head\n", Convert::kNoHeader, true);
    EXPECT_NE(html.find("% Not a title"), std::string::npos) << html;
    EXPECT_NE(html.find("<em>text</em>"), std::string::npos) << html;
    EXPECT_NE(html.find("<h3>Head</h3>"), std::string::npos) << html;
}

TEST(Convert, EmptyAndRepeatedConversions) {
    EXPECT_EQ(Convert::markdownToHtml("", Convert::kNoHeader, true), "");
    // Each result is a private copy that outlives the library's document.
    std::string first = Convert::markdownToHtml("one", Convert::kNoHeader, true);
    std::string second = Convert::markdownToHtml("two", Convert::kNoHeader, true);
    EXPECT_EQ(first, "<p>one</p>");
    EXPECT_EQ(second, "<p>two</p>");
}

// A byte that is not UTF-8 (a description stored in another encoding, or
// damaged) is shown as U+FFFD, and nothing after it is lost: the library
// takes the byte 0xFF for the end of its input.
TEST(Convert, BytesThatAreNotUtf8LoseNothingAfterThem) {
    const std::string replacement = "\xEF\xBF\xBD";
    const struct {
        std::string text, html;
    } cases[] = {
        {"ok \xFF bad *x*", "<p>ok " + replacement + " bad <em>x</em></p>"},
        {"\xFF\xFE first", "<p>" + replacement + replacement + " first</p>"},
        {"one\n\nd\xE9j\xE0 \xFF vu\n\nend",
         "<p>one</p>\n\n<p>d" + replacement + "j" + replacement + " " + replacement + " vu</p>\n\n<p>end</p>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Convert::markdownToHtml(c.text, Convert::kNoHeader, true), c.html);
        EXPECT_EQ(Convert::markdownToHtmlBounded(c.text, Convert::kNoHeader).html, c.html);
    }
}

TEST(Convert, FailureCarriesTheClassPath) {
    try {
        Convert::fail("mkd_document failed");
        FAIL();
    } catch (const ql::convert::MarkdownException& e) {
        EXPECT_EQ(e.msg, "ql.convert.Convert.Convert mkd_document failed");
    }
}

// ---- Descriptions nobody in the project wrote

namespace {
using ql::convert::Refusal;

using hostile::indentedList;
using hostile::repeat;
}  // namespace

TEST(BoundedConvert, DeepOrLargeTextsAreRefusedBeforeTheLibrarySeesThem) {
    const std::vector<std::pair<std::string, Refusal>> cases = {
        // A few thousand levels overflow a 1 MB stack inside the library.
        {repeat(">", 60000) + " x", Refusal::TooDeep},
        {repeat("> - ", 60000) + "x", Refusal::TooDeep},
        {indentedList(100), Refusal::TooDeep},
        {"text\n" + repeat("1. ", 200) + "x\n", Refusal::TooDeep},
        {repeat("[", Convert::kMaxBytes + 1), Refusal::TooLarge},
    };
    for (const auto& [text, refusal] : cases) {
        auto result = Convert::markdownToHtmlBounded(text, Convert::kNoHeader | Convert::kSafeLink);
        EXPECT_EQ(result.refusal, refusal) << text.substr(0, 40);
        EXPECT_EQ(result.html, "");
    }
    // As deep as real descriptions go, converted.
    auto quoted = Convert::markdownToHtmlBounded("> > > - quoted item\n", Convert::kNoHeader);
    EXPECT_EQ(quoted.refusal, Refusal::None);
    EXPECT_NE(quoted.html.find("<li>quoted item</li>"), std::string::npos) << quoted.html;
}

TEST(BoundedConvert, NestingDepth) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"", 0},
        {"plain text\nmore", 0},
        {"> quote", 1},
        {">> > quote", 3},
        {"- a\n    - b\n        - c", 3},
        {"1. a\n   2) b", 1},
        {"\t\t- tabbed", 3},
        {"-not a marker", 0},
        {"2026 was a year", 0},
        {"x\n> > > > > five\ny", 5},
    };
    for (const auto& [text, depth] : cases) EXPECT_EQ(Convert::nestingDepth(text), depth) << text;
}

// Inputs on which the library's work grows with the square of their size
// are refused before it sees them: nothing is left running, and the next
// description converts as usual.
TEST(BoundedConvert, TextsTheLibraryWouldBeSlowOnAreRefusedBeforeIt) {
    const unsigned flags = Convert::kNoHeader | Convert::kSafeLink;
    for (const char* piece : {"[", "![", "<a ", "[a](", "[](", "<http://", "<a@", "<!--", "<", "[^", "`", "~~", "~"}) {
        const std::string text = repeat(piece, Convert::kMaxBytes);
        EXPECT_EQ(Convert::markdownToHtmlBounded(text, flags).refusal, Refusal::TooComplex) << piece;
        EXPECT_EQ(Convert::unfinishedConversions(), 0) << piece;
    }
    // Over the in-place size, so converted on a thread, as a longer real
    // description is: 30 paragraphs of 100 bytes with two links each.
    std::string usual;
    for (int i = 0; i < 30; ++i)
        usual += "Paragraph " + std::to_string(i) + " with [a link](http://a.example/" + std::to_string(i) +
                 ") and <http://b.example/> in it, and some words after them.\n\n";
    ASSERT_GT(usual.size(), Convert::kInPlaceBytes);
    auto converted = Convert::markdownToHtmlBounded(usual, flags);
    EXPECT_EQ(converted.refusal, Refusal::None);
    EXPECT_NE(converted.html.find("<a href=\"http://a.example/29\">a link</a>"), std::string::npos);
}

TEST(BoundedConvert, OpenerWork) {
    const std::vector<std::pair<std::string, size_t>> cases = {
        {"", 0},
        {"plain text", 0},
        {"[a](b)", 6},  // one opener, six bytes
        {"[a]\n<b>\n", 16},  // one block of two lines: two openers, eight bytes
        {"[a]\n\n<b>\n", 8},  // two blocks
        {"[a]\n  \t\n<b>", 7},  // a line of blanks ends a block too
        {"`c` ~~s~~", 6 * 9},  // code and strike-through marks
        {repeat("[", 1000), 1000 * 1000},
    };
    for (const auto& [text, work] : cases) EXPECT_EQ(Convert::openerWork(text), work) << text.substr(0, 20);
}

// ---- The time budget, with a conversion the test holds

namespace {

// Holds every conversion until opened. Shared with the threads that run the
// conversions, which outlive the call that gave up on them.
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    int started = 0;

    void release() {
        std::lock_guard<std::mutex> g(lock);
        open = true;
        changed.notify_all();
    }
    bool waitStarted(int count) {
        std::unique_lock<std::mutex> g(lock);
        return changed.wait_for(g, std::chrono::seconds(10), [&] { return started >= count; }) && started == count;
    }
};

// Installs a converter held by a new gate; the destructor opens it, waits
// for the held conversions to end and restores the library.
struct HeldConverter {
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    HeldConverter() {
        Convert::setConverter([shared = gate](const std::string&, unsigned) {
            std::unique_lock<std::mutex> g(shared->lock);
            ++shared->started;
            shared->changed.notify_all();
            shared->changed.wait(g, [&] { return shared->open; });
            return std::string("<p>held</p>");
        });
    }
    ~HeldConverter() {
        gate->release();
        EXPECT_TRUE(allFinished());
        Convert::setConverter(nullptr);
    }
    // Waits up to 10 s for the conversions left running to end.
    static bool allFinished() {
        for (int i = 0; i < 1000 && Convert::unfinishedConversions() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return Convert::unfinishedConversions() == 0;
    }
};

// Plain text over the in-place size: converted on a thread. Distinct per
// name, as a text given up on is remembered.
std::string threadText(const std::string& name) { return std::string(Convert::kInPlaceBytes, 'a') + " " + name; }

constexpr unsigned kFlags = Convert::kNoHeader | Convert::kSafeLink;

}  // namespace

TEST(BoundedConvert, GivesUpAtTheBudgetAndNotBefore) {
    ASSERT_TRUE(HeldConverter::allFinished());
    HeldConverter held;
    const std::string text = threadText("budget");
    const auto start = std::chrono::steady_clock::now();
    auto result = Convert::markdownToHtmlBounded(text, kFlags);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.refusal, Refusal::TooSlow);
    EXPECT_EQ(result.html, "");
    EXPECT_GE(waited, Convert::kTimeBudget - Convert::kPlainTextShare) << "given up before the budget";
    // It came back while the conversion was held: it did not wait for it.
    EXPECT_EQ(Convert::unfinishedConversions(), 1);
    EXPECT_TRUE(held.gate->waitStarted(1));
    // The same text is refused at once, without a second conversion.
    EXPECT_EQ(Convert::markdownToHtmlBounded(text, kFlags).refusal, Refusal::TooSlow);
    EXPECT_TRUE(held.gate->waitStarted(1));
}

TEST(BoundedConvert, ConvertsAgainOnceTheGivenUpConversionsEnd) {
    ASSERT_TRUE(HeldConverter::allFinished());
    {
        HeldConverter held;
        EXPECT_EQ(Convert::markdownToHtmlBounded(threadText("first"), kFlags).refusal, Refusal::TooSlow);
        EXPECT_EQ(Convert::markdownToHtmlBounded(threadText("second"), kFlags).refusal, Refusal::TooSlow);
        EXPECT_EQ(Convert::unfinishedConversions(), Convert::kMaxUnfinished);
        // Two held: a third text is not started.
        EXPECT_EQ(Convert::markdownToHtmlBounded(threadText("third"), kFlags).refusal, Refusal::Busy);
        EXPECT_TRUE(held.gate->waitStarted(2));
        // Released: a conversion that ends within the budget is taken.
        held.gate->release();
        ASSERT_TRUE(HeldConverter::allFinished());
        auto third = Convert::markdownToHtmlBounded(threadText("third"), kFlags);
        EXPECT_EQ(third.refusal, Refusal::None);
        EXPECT_EQ(third.html, "<p>held</p>");
    }
    // The library again.
    auto restored = Convert::markdownToHtmlBounded(threadText("restored"), kFlags);
    EXPECT_EQ(restored.refusal, Refusal::None);
    EXPECT_NE(restored.html.find("aaaa restored</p>"), std::string::npos) << restored.html.substr(0, 40);
}

TEST(BoundedConvert, OnlyWebMailAndRelativeAddressesAreLinked) {
    const std::vector<std::pair<std::string, std::string>> unsafe = {
        {"[a](javascript:alert(1))", "javascript:"},
        {"[a](JavaScript:alert(1))", "JavaScript:"},
        {"[a](data:text/html;base64,PHNjcmlwdD4=)", "data:"},
        {"[a](file:///C:/boot.ini)", "file:"},
        {"[a](vbscript:msgbox)", "vbscript:"},
        {"![i](javascript:alert(1))", "javascript:"},
        {"![i](file:///C:/x.png)", "file:"},
        {"[r]: javascript:alert(1)\n\n[x][r]", "javascript:"},
    };
    for (const auto& [text, scheme] : unsafe) {
        auto html = Convert::markdownToHtml(text, Convert::kNoHeader | Convert::kSafeLink, true);
        EXPECT_EQ(html.find("href=\"" + scheme), std::string::npos) << html;
        EXPECT_EQ(html.find("src=\"" + scheme), std::string::npos) << html;
    }
    const std::vector<std::pair<std::string, std::string>> safe = {
        {"[w](http://www.example.com/a?b=1)", "<a href=\"http://www.example.com/a?b=1\">w</a>"},
        {"[w](HTTPS://www.example.com/)", "<a href=\"HTTPS://www.example.com/\">w</a>"},
        {"![i](http://img.example.com/i.png)", "<img src=\"http://img.example.com/i.png\""},
        {"[r](/download/page.html)", "<a href=\"/download/page.html\">r</a>"},
        {"[r](page.html#part:two)", "<a href=\"page.html#part:two\">r</a>"},
        {"<a@b.example>", "<a href=\""},  // the library hides mail addresses in entities
        {"raw <a href=\"x.html\">html</a> stays", "raw <a href=\"x.html\">html</a> stays"},
    };
    for (const auto& [text, expected] : safe) {
        auto html = Convert::markdownToHtml(text, Convert::kNoHeader | Convert::kSafeLink, true);
        EXPECT_NE(html.find(expected), std::string::npos) << text << " -> " << html;
    }
    for (const char* address : {"http://a.example", "https://a.example/x", "mailto:a@b.example", "MAILTO:a@b",
                                "relative/path", "/abs", "?q=1", "#top", "dir/file:colon"})
        EXPECT_TRUE(Convert::isSafeAddress(address)) << address;
    for (const char* address : {"javascript:x", "java\tscript:x", " javascript:x", "data:x", "file:///x",
                                "http:", "ftp://a.example/", "news:x", "about:blank"})
        EXPECT_FALSE(Convert::isSafeAddress(address)) << address;
}
