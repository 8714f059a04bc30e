// The link markup reader, window-free: display text, link ranges, ids and
// mnemonic offsets for the grammar's cases, and an abandoned tag's href that
// must not name a later link.
#include <gtest/gtest.h>

#include "kit/widgets/LinkMarkup.h"

using kit::graphics::Point;
using kit::widgets::LinkMarkup;

namespace {

struct Case {
    const char* name;
    const char* markup;
    const char* text;
    std::vector<Point> ranges;
    std::vector<std::string> ids;
    std::vector<int> mnemonics;
};

TEST(LinkMarkupTest, GrammarCases) {
    const Case cases[] = {
        {"href", "Visit <a href=\"page\">the site</a> now", "Visit the site now", {{6, 13}}, {"page"}, {-1, -1}},
        {"capitals", "Visit <A HREF=\"Page\">the site</A> now", "Visit the site now", {{6, 13}}, {"Page"}, {-1, -1}},
        {"empty href", "<a href=\"\">text</a>", "text", {{0, 3}}, {"text"}, {-1, -1}},
        {"bare link", "a <a href=\"x\">b</a> c", "a b c", {{2, 2}}, {"x"}, {-1, -1}},
        {"less-than", "a < b", "a < b", {}, {}, {-1}},
        {"unclosed", "before <a>y", "before y", {}, {}, {-1}},
        {"mnemonic", "&Open <a>file</a>", "Open file", {{5, 8}}, {"file"}, {0, -1}},
        {"doubled ampersand", "a&&b <a>c&d</a>", "a&b cd", {{4, 5}}, {"c&d"}, {-1, -1}},
        {"title first", "<a title=\"t\" href=\"h\">x</a>", "x", {{0, 0}}, {"h"}, {-1, -1}},
        {"attribute without value", "<a foo >x", "<a foo >x", {}, {}, {-1}},
        {"empty", "", "", {}, {}, {-1}},
        {"two links",
         "<a>one</a> and <a href=\"2\">two</a>!",
         "one and two!",
         {{0, 2}, {8, 10}},
         {"one", "2"},
         {-1, -1, -1}},
        {"empty link", "x<a></a>y", "xy", {{1, 0}}, {""}, {-1, -1}},
        {"trailing mnemonic", "<a>l</a> &end", "l end", {{0, 0}}, {"l"}, {-1, 2}},
    };
    for (const Case& c : cases) {
        LinkMarkup m = LinkMarkup::parse(c.markup);
        EXPECT_EQ(m.text, c.text) << c.name;
        EXPECT_EQ(m.ranges, c.ranges) << c.name;
        EXPECT_EQ(m.ids, c.ids) << c.name;
        EXPECT_EQ(m.mnemonics, c.mnemonics) << c.name;
    }
}

TEST(LinkMarkupTest, AbandonedTagsHrefDoesNotNameTheNextLink) {
    // The first tag reads an href, then an attribute name followed by a
    // space abandons it; the next link has no href and reports its text.
    LinkMarkup m = LinkMarkup::parse("<a href=\"old\" bad x>skip <a>next</a>");
    ASSERT_EQ(m.ids.size(), 1u);
    EXPECT_EQ(m.ids[0], "next");
}

}  // namespace
