/*
 * Checks RTFWriter output against a stub RTFSource whose colours, font and line attributes are
 * public fields that each test sets. The fixture creates black and white colours and a Tahoma font
 * on the default display. body() writes one line through a fresh writer, closes it twice, and
 * keeps only the text between the font group's opening and the final "\n}", so assertions compare
 * just the line's markup. The tests cover the header, escaping, style runs and alignment, line
 * backgrounds, and spans or ranges that reach past their text.
 */
#include <gtest/gtest.h>

#include <climits>

#include "kit/KIT.h"
#include "kit/custom/RTFWriter.h"
#include "kit/custom/StyleRange.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Font.h"
#include "kit/widgets/Display.h"
#include "support/KitErrors.h"

namespace kit::custom {
namespace {

using graphics::Color;
using graphics::Font;
using kit_test::errorCode;

// Each getter returns its field, and getLineAttributes ignores its text and offset, so every line
// a writer asks about gets the same Line.
class Source : public RTFSource {
public:
    Ref<Color> getForeground() const override { return foreground; }
    Ref<Color> getBackground() const override { return background; }
    Ref<Font> getFont() const override { return font; }
    Line getLineAttributes(const std::string&, int) const override { return line; }

    Ref<Color> foreground, background;
    Ref<Font> font;
    Line line;
};

struct RTF : ::testing::Test {
    void SetUp() override {
        display = widgets::Display::getDefault();
        source.foreground = Color::create(display.get(), 0, 0, 0);
        source.background = Color::create(display.get(), 255, 255, 255);
        source.font = Font::create(display.get(), "Tahoma", 10, KIT::NORMAL);
    }
    // The writer's range starts at start and, when length is negative, covers the whole line; the
    // line is written at offset 0, and the helper fails if the font-group opener or the closing
    // "\n}" is missing.
    std::string body(const std::string& line, int start = 0, int length = -1) {
        RTFWriter w(source, start, length < 0 ? static_cast<int>(line.size()) : length);
        w.writeLine(line, 0);
        w.close();
        w.close();  // a second close writes nothing more
        const std::string all = w.toString();
        const std::string head = "{\\f0\\fs20 ";
        const size_t at = all.find(head);
        EXPECT_NE(at, std::string::npos) << all;
        EXPECT_EQ(all.substr(all.size() - 2), "\n}");
        return all.substr(at + head.size(), all.size() - at - head.size() - 2);
    }
    Ref<widgets::Display> display;
    Source source;
};

TEST_F(RTF, HeaderAndEscapes) {
    RTFWriter w(source, 0, 1);
    w.close();
    // Even with nothing written, close emits the full header: the colour table holds the source's
    // foreground and background at indexes 0 and 1, followed by an empty body.
    EXPECT_EQ(w.toString(),
              "{\\rtf1\\ansi\\uc0\\deff0{\\fonttbl{\\f0\\fnil Tahoma;}}\n"
              "{\\colortbl\\red0\\green0\\blue0;\\red255\\green255\\blue255;}\n{\\f0\\fs20 \n}");
    // Braces and backslashes in text are each escaped with a backslash.
    EXPECT_EQ(body("a{b}\\c"), "\\fi0 a\\{b\\}\\\\c");
    EXPECT_EQ(body("\xE2\x82\xAC"), "\\fi0 \\u8364 ");
    EXPECT_EQ(body("\xEF\xBC\x81"), "\\fi0 \\u-255 ");
    EXPECT_EQ(body("\xC3\xA9"), "\\fi0 \\u233 ");  // not the raw UTF-8 bytes
    EXPECT_EQ(body("\xF0\x9F\x98\x80"), "\\fi0 \\u-10179 \\u-8704 ");  // a surrogate pair
}

TEST_F(RTF, RunsAndParagraphs) {
    auto plain = make<StyleRange>(1, 2, source.foreground, source.background);
    auto bold = make<StyleRange>(4, 2, Color::create(display.get(), 255, 0, 0), nullptr, KIT::BOLD);
    source.line.styles = {plain, bold};
    source.line.alignment = KIT::CENTER;
    // The plain run still gets its own group with \cf0; the red of the bold run becomes colour 2,
    // and \b0 turns bold off inside that run's group.
    EXPECT_EQ(body("abcdefg"), "\\fi0\\qc a{\\cf0 bc}d{\\cf2\\b ef\\b0}g");
    // A range starting inside the line and ending before its end cuts both runs.
    EXPECT_EQ(body("abcdefg", 2, 3), "\\fi0\\qc {\\cf0 c}d{\\cf2\\b e\\b0}");
    source.line.styles = {};
    source.line.background = Color::create(display.get(), 0, 255, 0);
    // In each new writer the line background is the third colour table entry, hence \highlight2.
    EXPECT_EQ(body("ab"), "\\fi0\\qc {\\highlight2 ab}");
}

TEST_F(RTF, SpansAndEscapedRangesReachingPastTheirText) {
    // A run from a style callback may name any span: one reaching past the
    // ends of int is cut at the line like any other.
    source.line.styles = {make<StyleRange>(2, INT_MAX, source.foreground, source.background)};
    EXPECT_EQ(body("abcdefg"), "\\fi0 ab{\\cf0 cdefg}");
    // This run ends at INT_MIN + INT_MAX = -1, before the line at offset 3, so no run group
    // appears.
    source.line.styles = {make<StyleRange>(INT_MIN, INT_MAX, source.foreground, source.background)};
    RTFWriter late(source, 3, 4);
    late.writeLine("abcdefg", 3);
    // Read before close, toString holds only the body, with no header.
    EXPECT_EQ(late.toString(), "\\fi0 abcd");
    source.line.styles = {make<StyleRange>(0, 1, source.foreground, source.background)};
    source.line.ranges = {INT_MAX, INT_MAX};
    EXPECT_EQ(body("abcdefg"), "\\fi0 abcdefg");

    // The two offsets are clamped to the string: end 10 on "a{" keeps both characters, start -3
    // with end 1 on "bc" keeps only "b", and end 99 keeps all three bytes.
    RTFWriter w(source, 0, 1);
    w.writeEscaped("a{", 0, 10);
    w.writeEscaped("bc", -3, 1);
    w.writeEscaped("\xE2\x82\xAC", 0, 99);
    EXPECT_EQ(w.toString(), "a\\{b\\u8364 ");
}

}  // namespace
}  // namespace kit::custom
