#include <gtest/gtest.h>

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
