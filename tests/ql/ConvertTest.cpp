#include <gtest/gtest.h>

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

// Inputs on which the library's work grows with the square of their size:
// each comes back (converted, or refused for time) instead of freezing.
TEST(BoundedConvert, PathologicalTextsComeBack) {
    for (const char* piece : {"[", "![", "<a ", "[a](", "<http://", "<a@", "<!--"}) {
        const std::string text = repeat(piece, Convert::kMaxBytes);
        auto first = Convert::markdownToHtmlBounded(text, Convert::kNoHeader | Convert::kSafeLink);
        // Busy: earlier texts given up on still hold the converter's threads.
        EXPECT_TRUE(first.refusal == Refusal::None || first.refusal == Refusal::TooSlow ||
                    first.refusal == Refusal::Busy)
            << piece;
        if (first.refusal == Refusal::TooSlow) {
            // Not tried again: refused at once.
            EXPECT_EQ(Convert::markdownToHtmlBounded(text, Convert::kNoHeader | Convert::kSafeLink).refusal,
                      Refusal::TooSlow);
        }
    }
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
    for (const char* address : {"javascript:x", "java\tscript:x", " javascript:x", "data:x", "file:///x", "http:",
                                "ftp://a.example/", "news:x", "about:blank"})
        EXPECT_FALSE(Convert::isSafeAddress(address)) << address;
}
