// The browser stand-in's page layout, window-free: pages are read, styled
// and laid out with made-up font metrics (every character as wide as half
// the font size), so positions can be reasoned about exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Layout.h"
#include "Page.h"

namespace {

using standin::Drawn;
using standin::Layout;

struct HalfEm : standin::Metrics {
    // Counts characters rather than bytes: a byte whose top two bits are 10 continues a UTF-8
    // sequence and is skipped, so a two-byte character counts once and the width stays predictable
    // for non-Latin text.
    static int chars(std::string_view s) {
        return static_cast<int>(
            std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    }
    int width(const standin::Font& f, std::string_view text) override {
        // Each character is half the font size wide, plus one pixel when bold: a 16-pixel regular
        // font gives 8 pixels a letter, a 16-pixel bold one 9.
        return chars(text) * (f.sizePx / 2 + (f.bold ? 1 : 0));
    }
    // A line is five quarters of the font size high, e.g. 16 * 5 / 4 = 20 pixels, and the ascent
    // is the whole font size.
    int height(const standin::Font& f) override { return f.sizePx * 5 / 4; }
    int ascent(const standin::Font& f) override { return f.sizePx; }
};

// Reads and lays out the page in one step at the given width, with the made-up metrics, and
// returns the layout by value.
Layout lay(const std::string& html, int width) {
    HalfEm metrics;
    return standin::layOut(standin::readPage(html), width, metrics);
}

// Reads the template from the folder given by the QL_TEXTS_DIR macro; on Windows the path is
// prefixed with "Z:".
std::string readTemplate() {
#ifdef _WIN32
    const std::string path = std::string("Z:") + QL_TEXTS_DIR + "/pageTemplate.html";
#else
    const std::string path = std::string(QL_TEXTS_DIR) + "/pageTemplate.html";
#endif
    // Binary mode keeps the bytes as they are, with no newline translation. A file that cannot be
    // opened yields an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces only the first occurrence of the marker. A missing marker makes find return npos, so
// replace throws std::out_of_range and the test fails loudly.
std::string replaced(std::string page, const std::string& marker, const std::string& with) {
    page.replace(page.find(marker), marker.size(), with);
    return page;
}

// The program's page for a program whose description is `body`.
std::string programPage(const std::string& body) {
    std::string page = readTemplate();
    // The marker includes the h1 tags, so only the heading is renamed and any other "name-content"
    // in the template, such as the title checked below, keeps its text.
    page = replaced(page, "<h1>name-content</h1>", "<h1>Tuner</h1>");
    page = replaced(page, "keyword-content", "radio");
    page = replaced(page, "download-content", "Download");
    page = replaced(page, "buy-now-content", "Buy now");
    return replaced(page, "body-content", body);
}

// Pointers into l.items, in drawing order; they stay valid only while l lives unchanged.
std::vector<const Drawn*> texts(const Layout& l) {
    std::vector<const Drawn*> out;
    for (const auto& d : l.items)
        if (d.kind == Drawn::Kind::Text) out.push_back(&d);
    return out;
}

// Returns the first text run in drawing order that contains part, or null. A short part can match
// a longer run, so callers depend on which run comes first.
const Drawn* textWith(const Layout& l, const std::string& part) {
    for (const auto& d : l.items)
        if (d.kind == Drawn::Kind::Text && d.text.find(part) != std::string::npos) return &d;
    return nullptr;
}

// Drops spaces, newlines and tabs so the drawn runs join into one string comparable with
// StressPage::words.
std::string withoutSpaces(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\n' && c != '\t') out += c;
    return out;
}

TEST(PageTest, StylesTheProgramPageFromItsStyleSheet) {
    const auto page = standin::readPage(programPage("<p>Tunes <em>every</em> radio &amp; more.</p>"));
    ASSERT_NE(page.body, nullptr);
    EXPECT_EQ(page.title, "name-content");
    const Layout l = lay(programPage("<p>Tunes <em>every</em> radio &amp; more.</p>"), 500);

    const Drawn* heading = textWith(l, "Tuner");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->color, 0x1a4f8bu);
    // 14pt at 96 pixels per inch is 14 * 96 / 72 = 18.67, which the test expects rounded to 19.
    EXPECT_EQ(heading->font.sizePx, 19) << "14pt at 96 pixels per inch";
    EXPECT_TRUE(heading->font.bold);
    EXPECT_EQ(heading->font.family, "Tahoma");
    EXPECT_EQ(heading->x, 10) << "the body's margin";

    const Drawn* keyword = textWith(l, "radio");
    ASSERT_NE(keyword, nullptr);
    EXPECT_TRUE(keyword->font.italic);
    EXPECT_EQ(keyword->color, 0x666666u);

    const Drawn* download = textWith(l, "Download");
    ASSERT_NE(download, nullptr);
    EXPECT_TRUE(download->font.bold) << ".bar a";
    EXPECT_TRUE(download->font.underline);
    EXPECT_EQ(download->color, 0x0000eeu) << "the link colour";
    ASSERT_GE(download->link, 0);
    EXPECT_EQ(l.links[static_cast<size_t>(download->link)], "download-url");
    // A point one pixel inside the link's run maps back to its link index; a point on the heading
    // maps to -1, no link.
    EXPECT_EQ(l.linkAt(download->x + 1, download->y + 1), download->link);
    EXPECT_EQ(l.linkAt(heading->x + 1, heading->y + 1), -1);
    const Drawn* buy = textWith(l, "Buy now");
    ASSERT_NE(buy, nullptr);
    // The second link starts 14 pixels after the first one's right edge.
    EXPECT_EQ(buy->x, download->x + download->w + 14) << "the links' right margin";
    EXPECT_EQ(buy->text, "Buy now") << "a link's words are one underlined run";

    EXPECT_NE(textWith(l, "radio & more."), nullptr) << "entities decoded";
    const Drawn* every = textWith(l, "every");
    ASSERT_NE(every, nullptr);
    EXPECT_TRUE(every->font.italic);
    EXPECT_EQ(every->color, 0x222222u);
    const Drawn* foot = textWith(l, "Listed in the Quillory catalog");
    ASSERT_NE(foot, nullptr);
    EXPECT_NE(foot->text.find("\xC2\xB7"), std::string::npos) << "&middot;";
    // 8pt is 8 * 96 / 72 = 10.67 pixels, expected as 11.
    EXPECT_EQ(foot->font.sizePx, 11) << "8pt";
    EXPECT_EQ(foot->color, 0x888888u);
}

TEST(LayoutTest, FloatsThePictureAsAFrameBesideTheDescriptionAndClearsIt) {
    const Layout l = lay(programPage("<p>" + std::string(60, 'a') + " word</p>"), 500);
    const Drawn* frame = nullptr;
    // Keeps the last Frame item in drawing order.
    for (const auto& d : l.items)
        if (d.kind == Drawn::Kind::Frame) frame = &d;
    ASSERT_NE(frame, nullptr) << "the picture that cannot be loaded";
    EXPECT_EQ(frame->w, 240);
    EXPECT_EQ(frame->h, 180) << "framed at 4:3";
    EXPECT_EQ(frame->x + frame->w + 1, 500 - 10) << "floated right inside the body's margin, behind its border";
    EXPECT_EQ(frame->color, 0xccccccu) << "the border colour of .shot";
    // Beside the picture the description's lines end before it.
    for (const Drawn* t : texts(l))
        if (t->y < frame->y + frame->h && t->y + t->h > frame->y) {
            EXPECT_LE(t->x + t->w, frame->x - 14) << t->text;
        }
    // "Read more" clears the float.
    const Drawn* more = textWith(l, "Read more");
    ASSERT_NE(more, nullptr);
    // Requires "Read more" to start below the frame's bottom edge plus a further 10 + 14 pixels.
    EXPECT_GE(more->y, frame->y + frame->h + 10 + 14);
}

TEST(LayoutTest, ListsHeadingsQuotesAndRules) {
    // The body margin is 0, so the indents are measured from x = 0: 40 pixels per list level.
    const Layout l =
        lay("<body style='margin:0'><h2>Title</h2><ul><li>one</li><li>two<ul><li>inner</li></ul></ul>"
            "<ol start=3><li>three<li>four</ol><blockquote>quoted</blockquote><hr><p>a<br>b</p>"
            "<pre>x  y\n  z</pre><p><b>bold</b> <code>code</code></p></body>",
            400);
    const Drawn* title = textWith(l, "Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->font.sizePx, 24);
    const Drawn* one = textWith(l, "one");
    const Drawn* inner = textWith(l, "inner");
    ASSERT_TRUE(one && inner);
    EXPECT_EQ(one->x, 40);
    EXPECT_EQ(inner->x, 80) << "nested lists indent again";
    // The two outer items get discs inside the first 40-pixel indent. The one nested item gets a
    // circle between 40 and 80.
    int discs = 0, circles = 0;
    for (const auto& d : l.items) {
        if (d.kind == Drawn::Kind::Disc) {
            ++discs;
            EXPECT_LT(d.x + d.w, 40);
        }
        if (d.kind == Drawn::Kind::Circle) {
            ++circles;
            EXPECT_LT(d.x + d.w, 80);
            EXPECT_GT(d.x, 40);
        }
    }
    EXPECT_EQ(discs, 2);
    EXPECT_EQ(circles, 1);
    // The list starts at 3, so its markers read "3." and "4.", and each sits on its item's line,
    // left of the indent.
    const Drawn* three = textWith(l, "3.");
    const Drawn* four = textWith(l, "4.");
    ASSERT_TRUE(three && four) << "numbers from the list's start";
    EXPECT_EQ(three->y, textWith(l, "three")->y);
    EXPECT_LT(three->x + three->w, 40);
    EXPECT_EQ(textWith(l, "quoted")->x, 40);
    bool rule = false;
    for (const auto& d : l.items)
        if (d.kind == Drawn::Kind::Fill && d.w == 400 && d.h == 1) rule = true;
    EXPECT_TRUE(rule) << "<hr> spans the width";
    // No earlier run contains "a" or "b", so these searches find the two halves of the paragraph
    // split by <br>, not "bold" later on.
    const Drawn* a = textWith(l, "a");
    const Drawn* b = textWith(l, "b");
    ASSERT_TRUE(a && b);
    EXPECT_GT(b->y, a->y) << "<br>";
    EXPECT_EQ(b->x, a->x);
    const Drawn* pre = textWith(l, "x  y");
    ASSERT_NE(pre, nullptr) << "pre keeps its spaces";
    EXPECT_EQ(pre->font.family, "Courier New");
    EXPECT_NE(textWith(l, "  z"), nullptr) << "and its lines";
    EXPECT_TRUE(textWith(l, "bold")->font.bold);
    EXPECT_EQ(textWith(l, "code")->font.family, "Courier New");
}

TEST(LayoutTest, TablesPutCellsSideBySide) {
    const Layout l =
        lay("<body style='margin:0'><table><tr><th>Name</th><th>Size</th></tr>"
            "<tr><td>tuner</td><td>12 MB</td></tr></table><p>after</p></body>",
            400);
    const Drawn* name = textWith(l, "Name");
    const Drawn* size = textWith(l, "Size");
    const Drawn* tuner = textWith(l, "tuner");
    const Drawn* mb = textWith(l, "12 MB");
    ASSERT_TRUE(name && size && tuner && mb);
    EXPECT_EQ(name->y, size->y);
    EXPECT_GT(size->x, name->x + name->w);
    EXPECT_GT(tuner->y, name->y);
    EXPECT_EQ(tuner->y, mb->y);
    EXPECT_GT(mb->x, tuner->x + tuner->w) << "columns line up";
    // "12 MB" is left-aligned at its column's start, while the header above it is centred and so
    // starts at that x or later.
    EXPECT_LE(mb->x, size->x) << "a header is centred in its column";
    EXPECT_TRUE(name->font.bold);
    EXPECT_GT(textWith(l, "after")->y, mb->y + mb->h);
}

// Pages that stress the layout, each laid out at several widths: nothing
// lies outside the page's width, every word of the source is drawn once, in
// order, and scrolling to the end shows the last line.
struct StressPage {
    const char* name;
    std::string html;
    // Has no spaces, to match what withoutSpaces makes of the drawn runs.
    std::string words;  // every word the page shows, in reading order
};

std::vector<StressPage> stressPages() {
    std::vector<StressPage> pages;
    pages.push_back({"nested lists",
                     "<ul><li>a1<ul><li>b1<ol><li>c1<ul><li>d1<ul><li>e1 deep deep deep</li></ul></li></ul></li>"
                     "</ol></li><li>b2</li></ul></li><li>a2</li></ul>",
                     "a1b1c1d1e1deepdeepdeepb2a2"});
    // At 8 pixels a letter, 700 letters take 5600 pixels, far wider than any tested width, so the
    // word must be broken.
    const std::string longWord(700, 'w');
    pages.push_back({"a long unbroken word", "<p>before " + longWord + " after</p><h1>" + longWord + "</h1>",
                     "before" + longWord + "after" + longWord});
    std::string manyLines, manyWords;
    // Each line ends in <br>, so each must be drawn on a line of its own.
    for (int i = 1; i <= 2000; ++i) {
        manyLines += "line" + std::to_string(i) + " of the description<br>\n";
        manyWords += "line" + std::to_string(i) + "ofthedescription";
    }
    pages.push_back({"a 2,000-line description", programPage("<p>" + manyLines + "</p>"), ""});
    pages.back().words = "Tunerradio";  // checked on its own below: the template adds text around it
    pages.push_back({"right-to-left text",
                     "<p>\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D Quillory 2 "
                     "\xD7\x96\xD7\x94 \xD7\xA7\xD7\x98\xD7\x9C\xD7\x95\xD7\x92 "
                     "\xD7\xAA\xD7\x95\xD7\x9B\xD7\xA0\xD7\x95\xD7\xAA</p>"
                     "<ul><li>\xD7\x90\xD7\x97\xD7\x93</li><li>\xD7\xA9\xD7\xA0\xD7\x99\xD7\x99\xD7\x9D</li></ul>",
                     "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\xD7\xA2\xD7\x95\xD7\x9C\xD7\x9DQuillory2\xD7\x96\xD7\x94"
                     "\xD7\xA7\xD7\x98\xD7\x9C\xD7\x95\xD7\x92\xD7\xAA\xD7\x95\xD7\x9B\xD7\xA0\xD7\x95\xD7\xAA"
                     "\xD7\x90\xD7\x97\xD7\x93\xD7\xA9\xD7\xA0\xD7\x99\xD7\x99\xD7\x9D"});
    pages.push_back({"an empty body", "<html><body></body></html>", ""});
    return pages;
}

// Every item must lie within [0, width] horizontally and between 0 and the layout's height
// vertically.
void checkInside(const Layout& l, int width, const std::string& what) {
    for (const auto& d : l.items) {
        EXPECT_GE(d.x, 0) << what << ": " << d.text;
        EXPECT_LE(d.x + d.w, width) << what << ": " << d.text;
        EXPECT_GE(d.y, 0) << what;
        EXPECT_LE(d.y + d.h, l.height) << what << ": the page's height covers everything";
    }
}

TEST(LayoutTest, StressPagesStayInsideTheWidthAndLoseNoLine) {
    for (const auto& page : stressPages()) {
        // Each page is laid out at three widths, from narrow to wide.
        for (int width : {120, 320, 550}) {
            const std::string what = std::string(page.name) + " at " + std::to_string(width);
            const Layout l = lay(page.html, width);
            checkInside(l, width, what);
            std::string drawn;
            for (const Drawn* t : texts(l))
                if (t->text.find('.') == std::string::npos || t->text.size() > 3) drawn += withoutSpaces(t->text);
            if (std::string(page.name) == "a 2,000-line description") {
                // Every line is drawn on a line of its own, in order.
                int previousY = -1, found = 0;
                for (const Drawn* t : texts(l)) {
                    if (!t->text.starts_with("line")) continue;
                    // The expected number must be followed by a space or end the run, so "line1"
                    // is not matched by "line10 of the description".
                    if (t->text.starts_with("line" + std::to_string(found + 1) + " ") ||
                        t->text == "line" + std::to_string(found + 1)) {
                        EXPECT_GT(t->y, previousY) << what << ": " << t->text;
                        previousY = t->y;
                        ++found;
                    }
                }
                EXPECT_EQ(found, 2000) << what;
                EXPECT_NE(drawn.find("line2000ofthedescription"), std::string::npos) << what;
            } else if (std::string(page.name) == "an empty body") {
                EXPECT_TRUE(texts(l).empty());
                // An empty body draws no text, and its height may come only from the body's
                // margins.
                EXPECT_LE(l.height, 16) << "only the body's margins";
            } else {
                EXPECT_EQ(drawn, page.words) << what;
            }
            // Scrolled to its end, the view shows the page's last line whole.
            const int view = 200;
            // Scrolled to the limit, the view covers limit to limit + view, which must reach the
            // lowest item's bottom. A page no taller than the view must not scroll at all.
            const int limit = l.scrollLimit(view);
            int lastBottom = 0;
            for (const auto& d : l.items) lastBottom = std::max(lastBottom, d.y + d.h);
            EXPECT_LE(lastBottom, limit + view) << what;
            EXPECT_GE(limit, 0);
            if (l.height <= view) {
                EXPECT_EQ(limit, 0) << what;
            }
        }
    }
}

TEST(LayoutTest, ALongWordIsBrokenIntoLinesThatFill) {
    // 100 letters at 8 pixels in 160 pixels fit 20 letters a line, so 5 lines. The 20-pixel line
    // step matches a 16-pixel font: 16 * 5 / 4.
    const Layout l = lay("<body style='margin:0'><p>" + std::string(100, 'x') + "</p></body>", 160);
    const auto t = texts(l);
    ASSERT_EQ(t.size(), 5u) << "8 pixels a letter: 20 letters a line";
    for (size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(t[i]->text.size(), 20u);
        if (i > 0) {
            EXPECT_EQ(t[i]->y - t[i - 1]->y, 20) << "one line below the other";
        }
    }
}

TEST(LayoutTest, RightToLeftParagraphsStartAtTheRightAndKeepLatinRunsInOrder) {
    const Layout l =
        lay("<body style='margin:0'><p>\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D one two</p>"
            "<p>plain</p></body>",
            200);
    const Drawn* shalom = textWith(l, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D");
    const Drawn* one = textWith(l, "one");
    const Drawn* two = textWith(l, "two");
    ASSERT_TRUE(shalom && one && two);
    // With no margin, the paragraph's first word ends exactly at the 200-pixel right edge and is
    // marked right-to-left. The Latin words follow to its left, still in left-to-right order.
    EXPECT_EQ(shalom->x + shalom->w, 200) << "the first word at the right edge";
    EXPECT_TRUE(shalom->rightToLeft);
    EXPECT_LT(one->x, two->x) << "a Latin run reads left to right";
    EXPECT_LT(two->x, shalom->x);
    EXPECT_EQ(textWith(l, "plain")->x, 0) << "a left-to-right paragraph is not moved";
}

}  // namespace
