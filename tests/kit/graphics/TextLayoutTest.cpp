// Text styles and text layout under Wine: the style list and offset
// encodings, multi-script itemizing with font fallback, line breaking,
// justification and visual order, hit testing and caret movement, drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <set>
#include <utility>

#include "GraphicsTestSupport.h"
#include "TestDevice.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/ImageData.h"
#include "kit/graphics/Pattern.h"
#include "kit/graphics/TextLayout.h"
#include "kit/graphics/Transform.h"
#include "kit/graphics/GlyphMetrics.h"
#include "kit/internal/gdip/Gdip.h"
#include "../../support/ImportSwap.h"

using namespace kit::graphics;
using kit::KIT;
using kit::make;
using kit::Ref;
using kit::internal::win32::OS;
using testing_support::ScreenDevice;

namespace {

// Latin, Hebrew, Arabic and CJK, each script once.
const std::string LATIN = "Hello ";
const std::string HEBREW = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";  // shalom
const std::string ARABIC = " \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 ";  // marhaba
const std::string CJK = "\xE4\xB8\xAD\xE6\x96\x87";  // two ideographs
const std::string MIXED = LATIN + HEBREW + ARABIC + CJK;

// Counts the pixels of `r` in `data` for which `pick` is true.
template <typename Pick>
int countPixels(ImageData& data, const kit::graphics::Rectangle& r, Pick pick) {
    int n = 0;
    for (int yy = r.y; yy < r.y + r.height; ++yy)
        for (int xx = r.x; xx < r.x + r.width; ++xx) n += pick(data.palette->getRGB(data.getPixel(xx, yy)));
    return n;
}

class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        OS::initialize();
        device = ScreenDevice::open();
        // Tahoma has neither Arabic nor CJK glyphs: both need a fallback.
        font = Font::create(device.get(), "Tahoma", 10, 0);
        layout = TextLayout::create(device.get());
        layout->setFont(font.get());
    }
    void TearDown() override {
        layout->dispose();
        font->dispose();
        device->dispose();
    }
    Ref<TextStyle> style() { return make<TextStyle>(); }
    // The code point starts of the layout's text.
    std::vector<int> offsets() {
        std::vector<int> out;
        const std::string& t = layout->getText();
        for (int o = 0; o < static_cast<int>(t.size());) {
            out.push_back(o);
            o = layout->getNextOffset(o, KIT::MOVEMENT_CHAR);
        }
        return out;
    }
    const TextLayout::StyleItem& runAt(int textOffset) {
        const int o = layout->translateOffset(textOffset);
        for (const auto& run : layout->getAllRuns())
            if (run->start <= o && o < run->start + run->length) return *run;
        return *layout->getAllRuns().back();
    }

    // "abcdefghij" drawn onto a white 200 x 40 image in black: offsets 0 to
    // `styledEnd` red and underlined, offsets 4 and 5 selected green on blue,
    // with the context's `alpha`. Returns the image's pixels.
    Ref<ImageData> drawUnderlinedWithSelection(int styledEnd, int alpha) {
        Ref<Image> image = Image::withSize(device.get(), 200, 40);
        Ref<GC> gc = GC::create(image.get());
        Ref<Color> white = Color::create(device.get(), 255, 255, 255);
        Ref<Color> black = Color::create(device.get(), 0, 0, 0);
        Ref<Color> red = Color::create(device.get(), 255, 0, 0);
        Ref<Color> green = Color::create(device.get(), 0, 255, 0);
        Ref<Color> blue = Color::create(device.get(), 0, 0, 255);
        gc->setBackground(white.get());
        gc->fillRectangle(0, 0, 200, 40);
        gc->setForeground(black.get());
        gc->setAlpha(alpha);
        layout->setText("abcdefghij");
        Ref<TextStyle> underlined = make<TextStyle>(nullptr, red, nullptr);
        underlined->underline = true;
        layout->setStyle(underlined.get(), 0, styledEnd);
        layout->drawWithSelection(gc.get(), 0, 0, 4, 5, green.get(), blue.get());
        gc->dispose();
        Ref<ImageData> data = image->getImageData();
        for (auto* c : {white.get(), black.get(), red.get(), green.get(), blue.get()}) c->dispose();
        image->dispose();
        return data;
    }

    Ref<ScreenDevice> device;
    Ref<Font> font;
    Ref<TextLayout> layout;
};

TEST_F(TextLayoutTest, StyleTextFormsAndEquality) {
    TextStyle plain;
    EXPECT_EQ(plain.toString(), "TextStyle {}");
    TextStyle under;
    under.underline = true;
    under.rise = 2;
    EXPECT_EQ(under.toString(), "TextStyle {underlined, rise=2}");

    Ref<Color> red1 = Color::create(device.get(), 255, 0, 0);
    Ref<Color> red2 = Color::create(device.get(), 255, 0, 0);
    TextStyle a(nullptr, red1, nullptr), b(nullptr, red2, nullptr);
    EXPECT_FALSE(a.opEquals(&b)) << "foregrounds compare by identity";
    TextStyle c, d;
    c.underlineColor = red1;
    d.underlineColor = red2;
    EXPECT_TRUE(c.opEquals(&d)) << "decoration colours compare by value";
    EXPECT_EQ(c.toHash(), d.toHash());
    // The decoration comparisons look only at their own decoration.
    EXPECT_TRUE(c.hasSameUnderline(&d));
    d.underline = true;
    EXPECT_FALSE(c.hasSameUnderline(&d));
    EXPECT_TRUE(c.hasSameStrikeout(&d));
    EXPECT_FALSE(c.hasSameStrikeout(nullptr));
    c.strikeoutColor = red1;
    EXPECT_FALSE(c.hasSameStrikeout(&d));
    c.borderStyle = KIT::BORDER_DOT;
    EXPECT_FALSE(c.hasSameBorder(&d));
    d.borderStyle = KIT::BORDER_DOT;
    d.borderColor = red2;
    EXPECT_FALSE(c.hasSameBorder(&d)) << "a border colour against none";
    c.borderColor = red1;
    EXPECT_TRUE(c.hasSameBorder(&d));

    TextStyle m;
    m.metrics = make<GlyphMetrics>(1, 2, 3);
    EXPECT_FALSE(m.opEquals(TextStyle::copyOf(&m).get()));
    EXPECT_TRUE(m.opEquals(&m));

    Ref<Color> gone = Color::create(device.get(), 1, 2, 3);
    gone->dispose();
    EXPECT_KIT_ERROR(TextStyle(nullptr, gone, nullptr), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_KIT_ERROR(TextStyle::copyOf(nullptr), KIT::ERROR_ARGUMENT_NOT_VALID);
}

TEST_F(TextLayoutTest, StyleListSplitsAndClamps) {
    Ref<TextStyle> a = style(), b = style();
    a->rise = 1;
    b->rise = 2;
    EXPECT_TRUE(layout->getStyles().empty());
    EXPECT_TRUE(layout->getRanges().empty());
    layout->setStyle(a.get(), 0, 3);
    EXPECT_TRUE(layout->getRanges().empty()) << "an empty text takes no style";
    layout->setText("0123456789");
    layout->setStyle(a.get(), 2, 5);
    layout->setStyle(b.get(), 3, 4);
    EXPECT_EQ(layout->getRanges(), (std::vector<int>{2, 2, 3, 4, 5, 5}));
    EXPECT_EQ(layout->getStyle(3).get(), b.get());
    EXPECT_EQ(layout->getStyle(5).get(), a.get());
    EXPECT_EQ(layout->getStyles().size(), 3u);

    layout->getLineCount();
    // Held, so that runs built again could not reuse the old ones' addresses.
    const std::vector<Ref<TextLayout::StyleItem>> before = layout->getAllRuns();
    ASSERT_FALSE(before.empty());
    layout->setStyle(b.get(), 3, 4);
    EXPECT_EQ(layout->getAllRuns(), before) << "the same style again keeps the runs";
    layout->setStyle(a.get(), 3, 4);
    EXPECT_TRUE(layout->getAllRuns().empty()) << "another style drops them";

    layout->setStyle(a.get(), -5, 20);
    EXPECT_EQ(layout->getRanges(), (std::vector<int>{0, 9}));
    EXPECT_KIT_ERROR(layout->getStyle(10), KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    EXPECT_KIT_ERROR(layout->setWidth(0), KIT::ERROR_ARGUMENT_NOT_VALID);
    layout->setWidth(40);
    layout->setWidth(-1);
    EXPECT_EQ(layout->getWidth(), -1);
    layout->setIndent(-3);
    EXPECT_EQ(layout->getIndent(), 0);
    layout->setAlignment(KIT::LEFT | KIT::RIGHT);
    EXPECT_EQ(layout->getAlignment(), KIT::LEFT);
}

// Every setter given the value it holds keeps the computed runs; a new
// value drops them, so the next query lays the text out again.
TEST_F(TextLayoutTest, SettersKeepTheRunsUnlessTheValueChanges) {
    Ref<Font> other = Font::create(device.get(), "Tahoma", 14, 0);
    struct Case {
        const char* name;
        std::function<void(bool)> set;  // false: the first value, true: another
    } cases[] = {
        {"alignment", [&](bool b) { layout->setAlignment(b ? KIT::RIGHT : KIT::CENTER); }},
        {"ascent", [&](bool b) { layout->setAscent(b ? 9 : 8); }},
        {"descent", [&](bool b) { layout->setDescent(b ? 9 : 8); }},
        {"font", [&](bool b) { layout->setFont(b ? other.get() : font.get()); }},
        {"indent", [&](bool b) { layout->setIndent(b ? 6 : 4); }},
        {"justify", [&](bool b) { layout->setJustify(!b); }},
        {"orientation", [&](bool b) { layout->setOrientation(b ? KIT::LEFT_TO_RIGHT : KIT::RIGHT_TO_LEFT); }},
        {"spacing", [&](bool b) { layout->setSpacing(b ? 3 : 2); }},
        {"tabs",
         [&](bool b) {
             layout->setTabs(b ? std::vector<int>{10, 30} : std::vector<int>{10, 20});
         }},
        {"width", [&](bool b) { layout->setWidth(b ? 60 : 50); }},
        {"segments",
         [&](bool b) {
             layout->setSegments(b ? std::vector<int>{0, 4} : std::vector<int>{0, 3});
         }},
        {"text", [&](bool b) { layout->setText(b ? "abc deg" : "abc def"); }},
    };
    layout->setText("abc def");
    for (const auto& c : cases) {
        c.set(false);
        layout->getLineCount();
        const std::vector<Ref<TextLayout::StyleItem>> before = layout->getAllRuns();
        ASSERT_FALSE(before.empty()) << c.name;
        c.set(false);
        EXPECT_EQ(layout->getAllRuns(), before) << c.name << ": the same value keeps the runs";
        c.set(true);
        EXPECT_TRUE(layout->getAllRuns().empty()) << c.name << ": another value drops them";
    }
    layout->getLineCount();
    layout->setIndent(-3);
    layout->setAlignment(0);
    layout->setOrientation(0);
    EXPECT_FALSE(layout->getAllRuns().empty()) << "ignored values change nothing";
    other->dispose();
}

TEST_F(TextLayoutTest, SegmentsAndOffsetMaps) {
    layout->setText("abcdef");
    layout->setSegments({0, 3});
    EXPECT_EQ(layout->getSegmentsText(),
              "\xE2\x80\x8E"
              "abc"
              "\xE2\x80\x8E"
              "def");
    EXPECT_EQ(layout->translateOffset(4), 10);
    EXPECT_EQ(layout->untranslateOffset(10), 4);
    layout->setSegments({0, 3, 6});
    EXPECT_EQ(layout->translateOffset(4), 10);  // the mark at 6 lies after offset 4
    EXPECT_EQ(layout->translateOffset(6), 15);
    layout->setSegments({0, 5});
    EXPECT_EQ(layout->translateOffset(3), 6);
    EXPECT_EQ(layout->untranslateOffset(6), 3);
    // The marks take no room: locations and hits are those of the plain text.
    Ref<TextLayout> plain = TextLayout::create(device.get());
    plain->setFont(font.get());
    plain->setText("abcdef");
    layout->setSegments({0, 3, 6});
    for (int o = 0; o < 6; ++o) {
        const Point at = layout->getLocation(o, false);
        EXPECT_EQ(at.x, plain->getLocation(o, false).x) << o;
        EXPECT_EQ(layout->getOffset(at.x + 1, 1, nullptr), o) << o;
        EXPECT_EQ(layout->getBoundsOfRange(o, o).x, at.x) << o;
    }
    plain->dispose();

    // Setters come in any order: segments set before a text with a
    // two-byte character land on the same characters as set after it.
    layout->setSegments({0, 2});
    layout->setText(
        "\xC3\xA9"
        "ab");  // e acute, a, b; segment 2 is the a
    Ref<TextLayout> textFirst = TextLayout::create(device.get());
    textFirst->setFont(font.get());
    textFirst->setText(
        "\xC3\xA9"
        "ab");
    textFirst->setSegments({0, 2});
    for (int o : {0, 2, 3, 4}) EXPECT_EQ(layout->getLocation(o, false).x, textFirst->getLocation(o, false).x) << o;
    EXPECT_GT(layout->getLocation(3, false).x, layout->getLocation(2, false).x) << "a has a width";
    textFirst->dispose();

    layout->setSegments({});
    layout->setText("\xC3\xA9x");  // e acute, x
    layout->getSegmentsText();
    EXPECT_EQ(layout->getNarrowToWide(), (std::vector<int>{0, 0, 1, 2}));
    EXPECT_EQ(layout->getWideToNarrow(), (std::vector<int>{0, 2, 3}));
}

TEST_F(TextLayoutTest, MixedScriptsSplitIntoRunsWithLevelsAndFallbackFonts) {
    layout->setText(MIXED);
    layout->getLineCount();
    const int hebrew = static_cast<int>(LATIN.size());
    const int arabic = hebrew + static_cast<int>(HEBREW.size()) + 1;
    const int cjk = static_cast<int>(MIXED.size() - CJK.size());
    EXPECT_EQ(layout->getLevel(0), 0);
    EXPECT_EQ(layout->getLevel(hebrew), 1);
    EXPECT_EQ(layout->getLevel(arabic), 1);
    EXPECT_EQ(layout->getLevel(cjk), 0);
    EXPECT_TRUE(runAt(hebrew).analysis.fRTL);
    EXPECT_TRUE(runAt(arabic).analysis.fRTL);
    std::set<int> scripts;
    for (int o : {0, hebrew, arabic, cjk}) scripts.insert(runAt(o).analysis.eScript);
    EXPECT_EQ(scripts.size(), 4u) << "Latin, Hebrew, Arabic and CJK each have a script";

    // CJK is not in Tahoma: the run is shaped with another font. Wine's font
    // linking may answer at the metafile stage or leave it to MLang; either
    // stage is accepted. Every run, whatever its font, shows real glyphs.
    EXPECT_NE(layout->getItemFont(runAt(cjk)), font->handle);
    for (int o : {0, hebrew, arabic, cjk}) {
        const auto& run = runAt(o);
        ASSERT_GT(run.glyphCount, 0) << "offset " << o;
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, layout->getItemFont(run));
        SCRIPT_CACHE cache = nullptr;
        SCRIPT_FONTPROPERTIES props{};
        props.cBytes = sizeof props;
        ScriptGetFontProperties(dc, &cache, &props);
        ScriptFreeCache(&cache);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        for (int g = 0; g < run.glyphCount; ++g)
            EXPECT_NE(run.glyphs[static_cast<size_t>(g)], props.wgDefault) << "offset " << o;
    }
}

int objectsMade = 0;
kit_test::ImportSwap* makeObjectSwap = nullptr;
HRESULT WINAPI countObjectsMade(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* out) {
    ++objectsMade;
    return reinterpret_cast<decltype(&CoCreateInstance)>(makeObjectSwap->original())(clsid, outer, context, iid, out);
}

// Making MLang's font link reads the registry: a layout whose runs its own
// fonts show never makes it, and one that asks makes it once.
TEST_F(TextLayoutTest, TheFontLinkIsMadeOnlyWhenAsked) {
    kit_test::ImportSwap swap("ole32.dll", "CoCreateInstance", reinterpret_cast<void*>(&countObjectsMade));
    ASSERT_TRUE(swap.found());
    makeObjectSwap = &swap;
    objectsMade = 0;
    Ref<TextLayout> latin = TextLayout::create(device.get());
    latin->setFont(font.get());
    latin->setText("The quick brown fox");
    EXPECT_GT(latin->getBounds().width, 0);
    EXPECT_EQ(objectsMade, 0);
    EXPECT_TRUE(latin->hasFontLink());
    EXPECT_TRUE(latin->hasFontLink());
    EXPECT_EQ(objectsMade, 1);
    latin->dispose();
    makeObjectSwap = nullptr;
}

TEST_F(TextLayoutTest, EmptyTextAndUncoveredCharactersStillMakeRuns) {
    layout->setText("");
    layout->getLineCount();
    ASSERT_EQ(layout->getAllRuns().size(), 1u) << "only the end run";
    EXPECT_EQ(layout->getAllRuns()[0]->length, 0);
    // Private-use characters: whatever font ends up shaping them, the run
    // has glyphs (the missing glyph at worst) and takes room.
    layout->setText("\xEE\x80\x80\xEE\x80\x81");
    layout->getLineCount();
    EXPECT_GT(runAt(0).glyphCount, 0);
    EXPECT_GT(runAt(0).width, 0);
}

TEST_F(TextLayoutTest, StyleChangeInsideAWordKeepsTheJoining) {
    struct Case {
        const char* text;
        int styledFrom;
        bool linked;
    } cases[] = {{"abcdef", 3, true}, {"abc def", 3, false}, {"abc1ef", 3, false}};
    for (const auto& c : cases) {
        layout->setText(c.text);
        Ref<TextStyle> s = style();
        s->rise = 1;
        layout->setStyle(s.get(), c.styledFrom, static_cast<int>(std::string(c.text).size()) - 1);
        layout->getLineCount();
        EXPECT_EQ(runAt(c.styledFrom - 1).analysis.fLinkAfter != 0, c.linked) << c.text;
        EXPECT_EQ(runAt(c.styledFrom).analysis.fLinkBefore != 0, c.linked) << c.text;
    }
}

TEST_F(TextLayoutTest, GlyphMetricsRiseAndTabs) {
    layout->setText("abcdef");
    Ref<TextStyle> fixed = style();
    fixed->metrics = make<GlyphMetrics>(20, 7, 10);
    layout->setStyle(fixed.get(), 0, 2);
    Ref<TextStyle> raised = style();
    raised->rise = 3;
    layout->setStyle(raised.get(), 3, 5);
    layout->getLineCount();
    EXPECT_EQ(runAt(0).width, 30);
    EXPECT_EQ(runAt(0).ascent, 20);
    EXPECT_EQ(runAt(0).descent, 7);
    TEXTMETRICW tm{};
    {
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font->handle);
        GetTextMetricsW(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
    }
    EXPECT_EQ(runAt(3).ascent, tm.tmAscent + 3);
    EXPECT_EQ(runAt(3).descent, tm.tmDescent - 3);

    layout->setText("a\tb\tc\td");
    layout->setTabs({100, 150});
    layout->getLineCount();
    const int aWidth = runAt(0).width;
    EXPECT_EQ(runAt(1).width, 100 - aWidth);
    EXPECT_EQ(layout->getLocation(4, false).x, 150);
    EXPECT_EQ(layout->getLocation(6, false).x, 200) << "stops go on every 50 pixels";
    layout->setTabs({0});
    layout->getLineCount();
    EXPECT_TRUE(runAt(1).tab);
}

// Settings and styles at the ends of int: lengths stop at MAX_EXTENT, every
// query answers, drawing anywhere draws what lies in the image, and nothing
// takes long.
TEST_F(TextLayoutTest, SettingsAndStylesAtTheEndsOfIntStopAtTheLayoutsExtent) {
    constexpr int M = TextLayout::MAX_EXTENT;
    struct Case {
        const char* what;
        std::function<void(TextLayout&)> set;
    };
    const auto styled = [](std::function<void(TextStyle&)> change) {
        return [change](TextLayout& l) {
            Ref<TextStyle> s = make<TextStyle>();
            change(*s);
            l.setStyle(s.get(), 1, 3);
        };
    };
    const Case cases[] = {
        {"indent INT_MAX", [](TextLayout& l) { l.setIndent(INT_MAX); }},
        {"indent INT_MAX, wrapped",
         [](TextLayout& l) {
             l.setIndent(INT_MAX);
             l.setWidth(50);
         }},
        {"spacing INT_MAX", [](TextLayout& l) { l.setSpacing(INT_MAX); }},
        {"spacing INT_MAX / 2", [](TextLayout& l) { l.setSpacing(INT_MAX / 2); }},
        {"ascent and descent INT_MAX",
         [](TextLayout& l) {
             l.setAscent(INT_MAX);
             l.setDescent(INT_MAX);
         }},
        {"width INT_MAX, right-aligned",
         [](TextLayout& l) {
             l.setWidth(INT_MAX);
             l.setAlignment(KIT::RIGHT);
         }},
        {"width INT_MAX, centred",
         [](TextLayout& l) {
             l.setWidth(INT_MAX);
             l.setAlignment(KIT::CENTER);
         }},
        {"a tab stop at INT_MAX", [](TextLayout& l) { l.setTabs({INT_MAX}); }},
        {"tab stops from INT_MIN to INT_MAX",
         [](TextLayout& l) {
             l.setTabs({INT_MIN, INT_MAX});
         }},
        {"one-pixel tab stops after a wide indent",
         [](TextLayout& l) {
             l.setTabs({1});
             l.setIndent(INT_MAX / 2);
         }},
        {"a rise of INT_MAX", styled([](TextStyle& s) { s.rise = INT_MAX; })},
        {"a rise of INT_MIN", styled([](TextStyle& s) { s.rise = INT_MIN; })},
        {"glyph metrics of INT_MAX",
         styled([](TextStyle& s) { s.metrics = make<GlyphMetrics>(INT_MAX, INT_MAX, INT_MAX); })},
        {"glyph metrics of INT_MIN",
         styled([](TextStyle& s) { s.metrics = make<GlyphMetrics>(INT_MIN, INT_MIN, INT_MIN); })},
    };
    Ref<Image> image = Image::withSize(device.get(), 60, 60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto begin = std::chrono::steady_clock::now();
        Ref<TextLayout> l = TextLayout::create(device.get());
        l->setFont(font.get());
        l->setText("a\tb\tc\nsecond line\nthird");
        c.set(*l);
        const kit::graphics::Rectangle bounds = l->getBounds();
        EXPECT_GE(bounds.height, 0);
        EXPECT_LE(bounds.height, M);
        for (int line = 0; line < l->getLineCount(); ++line) {
            const kit::graphics::Rectangle lineBounds = l->getLineBounds(line);
            EXPECT_GE(lineBounds.height, 0);
            EXPECT_LE(std::abs(lineBounds.x), M);
            EXPECT_LE(lineBounds.width, M);
        }
        const int length = static_cast<int>(l->getText().size());
        for (int offset : {0, 2, length}) EXPECT_LE(std::abs(l->getLocation(offset, true).x), M);
        std::vector<int> trailing(1);
        for (const int at : {INT_MIN, 0, INT_MAX}) (void)l->getOffset(at, at, &trailing);
        EXPECT_LE(l->getBoundsOfRange(0, length).width, 2 * M);
        (void)l->getLineMetrics(0);
        Ref<GC> gc = GC::create(image.get());
        for (const int at : {INT_MIN, 0, INT_MAX}) l->drawWithSelection(gc.get(), at, at, 0, 3, nullptr, nullptr);
        gc->dispose();
        l->dispose();
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));
    }
    image->dispose();
}

TEST_F(TextLayoutTest, LineBreaksWrappingAndJustification) {
    struct Case {
        const char* text;
        int lines;
    } cases[] = {{"", 1}, {"a\r\nb", 2}, {"a\rb", 2}, {"a\nb", 2}, {"a\n", 2}};
    for (const auto& c : cases) {
        layout->setText(c.text);
        EXPECT_EQ(layout->getLineCount(), c.lines) << c.text;
    }
    layout->setText("");
    EXPECT_EQ(layout->getLineOffsets(), (std::vector<int>{0, 0}));

    layout->setText("abc abc abc abc");
    const int alphaBeta = layout->getBoundsOfRange(0, 7).width;  // "abc abc " with its blank
    layout->setWidth(alphaBeta + 5);
    EXPECT_EQ(layout->getLineCount(), 2);
    EXPECT_EQ(layout->getLineOffsets(), (std::vector<int>{0, 8, 15})) << "the blank stays on the first line";
    EXPECT_EQ(layout->getLineIndex(15), 1);
    EXPECT_EQ(layout->getLineBounds(0).width, alphaBeta) << "a wrapped line's width has its blank";
    EXPECT_KIT_ERROR(layout->getLineIndex(-1), KIT::ERROR_INDEX_OUT_OF_BOUNDS);

    layout->setJustify(true);
    EXPECT_EQ(layout->getLineBounds(0).width, alphaBeta + 5) << "a wrapped line fills the width";
    EXPECT_LT(layout->getLineBounds(1).width, alphaBeta + 5) << "the last line keeps its width";
    layout->setIndent(10);
    const kit::graphics::Rectangle indented = layout->getLineBounds(0);
    EXPECT_EQ(indented.x, 10);
    EXPECT_EQ(indented.x + indented.width, alphaBeta + 5) << "an indented line is justified to the edge too";
    layout->setIndent(0);
    layout->setJustify(false);

    layout->setAlignment(KIT::CENTER);
    const kit::graphics::Rectangle last = layout->getLineBounds(1);
    EXPECT_EQ(last.x, (alphaBeta + 5 - last.width) / 2);
    layout->setWidth(-1);
    EXPECT_EQ(layout->getLineBounds(0).x, 0) << "without wrapping, alignment does nothing";

    // A word wider than the wrap width is cut, one character at least per line.
    layout->setAlignment(KIT::LEFT);
    layout->setText("wwwwwwwwww");
    layout->setWidth(1);
    EXPECT_EQ(layout->getLineCount(), 10);

    // CJK wraps between ideographs.
    layout->setText(CJK + CJK + CJK);
    layout->setWidth(-1);
    const int full = layout->getBounds().width;
    layout->setWidth(full / 2);
    EXPECT_GE(layout->getLineCount(), 2);
    for (int o : layout->getLineOffsets()) EXPECT_EQ(o % 3, 0) << "breaks fall between ideographs";
}

// An indent as wide as the wrap width fills a line before its first run.
// The break after a full line is looked for on that line only: the hard
// break ending the line before is not this line's to take.
TEST_F(TextLayoutTest, AnIndentFillingTheWidthBreaksOnlyItsOwnLine) {
    struct Case {
        const char* text;
        std::vector<int> offsets;
    } cases[] = {{"a\nb", {0, 1, 2, 3}}, {"a\r\nb", {0, 1, 3, 4}}, {"ab\ncd", {0, 1, 3, 4, 5}}};
    for (const auto& c : cases) {
        layout->setText(c.text);
        layout->setWidth(50);
        layout->setIndent(50);
        const int length = static_cast<int>(layout->getText().size());
        EXPECT_EQ(layout->getLineOffsets(), c.offsets) << c.text;
        const int lines = layout->getLineCount();
        ASSERT_EQ(lines + 1, static_cast<int>(c.offsets.size())) << c.text;
        int bottom = 0;
        for (int line = 0; line < lines; ++line) {
            const kit::graphics::Rectangle bounds = layout->getLineBounds(line);
            EXPECT_EQ(bounds.y, bottom) << c.text << " line " << line;
            EXPECT_GT(bounds.height, 0) << c.text << " line " << line;
            bottom = bounds.y + bounds.height;
        }
        EXPECT_EQ(layout->getBounds().height, bottom) << c.text;
        EXPECT_KIT_ERROR(layout->getLineBounds(lines), KIT::ERROR_INDEX_OUT_OF_BOUNDS);
        EXPECT_EQ(layout->getLocation(length, false).y, layout->getLineBounds(lines - 1).y) << c.text;
        EXPECT_EQ(layout->getLineIndex(length), lines - 1) << c.text;
    }
}

// A word wider than the width is cut where the line is full, wherever a
// style starts or ends in it: a run boundary at a line's end keeps the line
// within the width (the next run starts the next line) and leaves the lines
// where the unstyled word has them.
TEST_F(TextLayoutTest, AWordCutAtAStyleBoundaryStaysWithinTheWidth) {
    const std::string word(24, 'm');
    layout->setText(word);
    const int letter = layout->getLocation(1, false).x - layout->getLocation(0, false).x;
    ASSERT_GT(letter, 1);
    Ref<TextStyle> underlined = style();
    underlined->underline = true;
    for (const int width : {5 * letter + letter / 2, 5 * letter, 7 * letter - 1}) {
        layout->setText("");
        layout->setText(word);
        layout->setWidth(width);
        const std::vector<int> unstyled = layout->getLineOffsets();
        for (int boundary = 1; boundary < static_cast<int>(word.size()); ++boundary) {
            layout->setText("");
            layout->setText(word);
            layout->setStyle(underlined.get(), 0, boundary - 1);
            EXPECT_EQ(layout->getLineOffsets(), unstyled) << "width " << width << ", boundary " << boundary;
            for (int line = 0; line < layout->getLineCount(); ++line)
                EXPECT_LE(layout->getLineBounds(line).width, width)
                    << "width " << width << ", boundary " << boundary << ", line " << line;
        }
    }
}

// Segments at and past the text's ends (a segment list kept from a longer
// text), with a tab overflowing a narrow line after an indent: the runs are
// built without reading past the styles, and segments within the text leave
// lines that hold the whole text.
TEST_F(TextLayoutTest, SegmentsPastTheTextsEndKeepWithinTheStyles) {
    layout->setFont(nullptr);
    const std::string text = "f\tstne";
    const int end = static_cast<int>(text.size());
    for (const std::vector<int>& segments : std::vector<std::vector<int>>{{0, end + 1}, {0, end}, {end + 1}, {0}, {}})
        for (const int width : {31, 20, 1}) {
            SCOPED_TRACE("width " + std::to_string(width) + ", last segment " +
                         (segments.empty() ? std::string("none") : std::to_string(segments.back())));
            layout->setText("");
            layout->setText(text);
            layout->setSegments(segments);
            layout->setIndent(16);
            layout->setWidth(width);
            const int lines = layout->getLineCount();
            ASSERT_GE(lines, 1);
            EXPECT_GT(layout->getBounds().height, 0);
            EXPECT_EQ(layout->getLineOffsets().back(), end);
            EXPECT_EQ(layout->getLineIndex(end), lines - 1);
            EXPECT_EQ(layout->getLocation(end, false).y, layout->getLineBounds(lines - 1).y);
        }
}

// Segments the walk over the text does not meet in order (past its end, out
// of order, negative) and segment offsets inside a character of several
// bytes: the marks stand where the walk puts them (before whole characters;
// the first offset left when the text ends marks its end), and every answer
// agrees with those marks. Marks take no room, so left-to-right text is
// drawn where it is drawn without segments; every answer lies within the
// text; and the paragraph answers the same when it is laid out again.
TEST_F(TextLayoutTest, SegmentsTheWalkDoesNotMeetInOrderAgreeWithTheirMarks) {
    const std::string M = "\xE2\x80\x8E";  // a left-to-right mark
    const std::string eAcute = "\xC3\xA9", smile = "\xF0\x9F\x98\x80";  // two and four bytes
    struct Case {
        const char* what;
        std::string longer;  // set first with the segments when not empty, then shortened to text
        std::string text;
        std::vector<int> segments;
        std::string segmentsText;
    } cases[] = {
        {"the last past the end", "", "abc def", {0, 8}, M + "abc def" + M},
        {"a list that fitted a longer text", "abc defgh", "abc def", {0, 9}, M + "abc def" + M},
        {"past the end before another", "", "abc def", {0, 10, 3}, M + "abc def" + M},
        {"negative first", "", "abc def", {-1, 3}, "abc def" + M},
        {"negative between", "", "abc def", {0, -1, 3}, M + "abc def" + M},
        {"backwards", "", "abc def", {5, 2}, "abc d" + M + "ef" + M},
        {"repeated", "", "abc def", {0, 2, 2, 9, 9}, M + "ab" + M + M + "c def" + M},
        {"inside a two-byte character", "", "x" + eAcute + "y", {0, 2, 3}, M + "x" + M + eAcute + M + "y"},
        {"inside a four-byte character", "", "a" + smile + "b", {0, 3, 5}, M + "a" + M + smile + M + "b"},
    };
    const int movements[] = {KIT::MOVEMENT_CHAR, KIT::MOVEMENT_CLUSTER, KIT::MOVEMENT_WORD, KIT::MOVEMENT_WORD_START,
                             KIT::MOVEMENT_WORD_END};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ref<TextLayout> plain = TextLayout::create(device.get());
        plain->setFont(font.get());
        plain->setText(c.text);
        layout->setSegments({});
        layout->setText(c.longer.empty() ? c.text : c.longer);
        layout->setSegments(c.segments);
        if (!c.longer.empty()) {
            layout->getLineCount();
            layout->setText(c.text);
        }
        const int length = static_cast<int>(c.text.size());
        std::vector<int> starts;  // the code point starts, then the end
        for (int o = 0; o < length; o = plain->getNextOffset(o, KIT::MOVEMENT_CHAR)) starts.push_back(o);
        starts.push_back(length);
        // Every answer, in one list, to compare with the next layout.
        auto answers = [&] {
            std::vector<int> out = layout->getLineOffsets();
            EXPECT_EQ(out, (std::vector<int>{0, length}));
            const int right = plain->getBounds().width + 20;
            for (int x : {-5, right}) {
                out.push_back(layout->getOffset(x, 1, nullptr));
                EXPECT_EQ(out.back(), plain->getOffset(x, 1, nullptr)) << "x " << x;
            }
            for (int o : starts) {
                for (bool trailing : {false, true}) {
                    out.push_back(layout->getLocation(o, trailing).x);
                    EXPECT_EQ(out.back(), plain->getLocation(o, trailing).x) << "offset " << o << " " << trailing;
                }
                if (o < length) {
                    out.push_back(layout->getOffset(out.back() - 1, 1, nullptr));  // just before the trailing edge
                    EXPECT_EQ(out.back(), o) << "hit inside offset " << o;
                }
                for (int movement : movements) {
                    const int next = layout->getNextOffset(o, movement),
                              previous = layout->getPreviousOffset(o, movement);
                    out.push_back(next);
                    out.push_back(previous);
                    const bool nextOk = o == length ? next == length : next > o && next <= length;
                    const bool previousOk = o == 0 ? previous == 0 : previous < o && previous >= 0;
                    EXPECT_TRUE(nextOk && std::count(starts.begin(), starts.end(), next) == 1)
                        << "next of " << o << " by " << movement << ": " << next;
                    EXPECT_TRUE(previousOk && std::count(starts.begin(), starts.end(), previous) == 1)
                        << "previous of " << o << " by " << movement << ": " << previous;
                }
            }
            return out;
        };
        EXPECT_EQ(layout->getSegmentsText(), c.segmentsText);
        const std::vector<int> first = answers();
        // Laid out again after another setter, and after the same text set
        // from another one.
        layout->setJustify(true);
        layout->setJustify(false);
        EXPECT_EQ(layout->getSegmentsText(), c.segmentsText);
        EXPECT_EQ(answers(), first) << "laid out again";
        layout->setText("");
        layout->setText(c.text);
        EXPECT_EQ(layout->getSegmentsText(), c.segmentsText);
        EXPECT_EQ(answers(), first) << "the text set again";
        plain->dispose();
    }
    // The moves the plain text makes, where no mark stands between.
    layout->setText("abc def");
    layout->setSegments({0, 8});
    EXPECT_EQ(layout->getNextOffset(0, KIT::MOVEMENT_WORD), 4);
    layout->setSegments({0, 10, 3});
    EXPECT_EQ(layout->getPreviousOffset(7, KIT::MOVEMENT_WORD), 4);
}

// Every break and tab is a run of its own, also where the system itemizes it
// together with its neighbours (after right-to-left text, with blanks after
// it): the break still ends its line and the tab still goes to its stop.
TEST_F(TextLayoutTest, BreaksAndTabsAfterRightToLeftTextAreRunsOfTheirOwn) {
    const std::string shin = "\xD7\xA9\xD7\x9C";  // two Hebrew letters
    const std::string meem = "\xD9\x85\xD8\xB1";  // two Arabic letters
    struct Case {
        std::string text;
        std::vector<int> lineOffsets;
    } cases[] = {{shin + " \r a", {0, 6, 8}},
                 {shin + "\r a", {0, 5, 7}},
                 {shin + "(x)\n  a", {0, 8, 11}},
                 {meem + " \n b", {0, 6, 8}},
                 {shin + " \r\n a", {0, 7, 9}}};
    for (const Case& c : cases) {
        layout->setText(c.text);
        EXPECT_EQ(layout->getLineOffsets(), c.lineOffsets) << ::testing::PrintToString(c.text);
    }
    layout->setText(shin + " \t a");
    layout->setTabs({150});
    EXPECT_GE(layout->getLocation(7, false).x, 150) << "the a after the tab stands past the stop";
}

// Justification stretches a wrapped line to the wrap width; a line wider than
// the width (a character that does not fit alone) keeps its own width, so
// every character's edges stay inside its line.
TEST_F(TextLayoutTest, JustifyNeverSqueezesALineWiderThanTheWidth) {
    for (const std::string& text : {std::string("ab cd"), std::string("\xD7\xA9\xD7\x9C\xD7\x95 x")}) {
        layout->setText(text);
        layout->setWidth(3);
        layout->setJustify(true);
        for (int o : offsets()) {
            const kit::graphics::Rectangle line = layout->getLineBounds(layout->getLineIndex(o));
            for (bool trailing : {false, true}) {
                const int x = layout->getLocation(o, trailing).x;
                EXPECT_TRUE(x >= line.x && x <= line.x + line.width)
                    << ::testing::PrintToString(text) << " offset " << o << (trailing ? " trailing" : " leading")
                    << " x " << x << " line " << line.x << " + " << line.width;
            }
        }
    }
}

// A break with a width (a style's glyph metrics) that overflows the line
// ends it whole: its CR and LF stay together and it stays a hard break, so
// the next line starts after it with the indent.
// A style boundary inside a character of several bytes never cuts it: the
// character stays whole in one run, so no line starts inside it and every
// character's location lies on the line that holds it.
TEST_F(TextLayoutTest, AStyleBoundaryInsideACharacterKeepsTheCharacterWhole) {
    const std::string han = "\xE5\xAD\x97";  // three bytes
    layout->setText(han + han + han);
    Ref<TextStyle> wide = style();
    wide->metrics = make<GlyphMetrics>(10, 3, 30);
    layout->setStyle(wide.get(), 1, 4);  // from inside the first to inside the second
    layout->setWidth(3);  // a line for every character
    EXPECT_EQ(layout->getLineOffsets(), (std::vector<int>{0, 3, 6, 9}));
    for (int o : {0, 3, 6}) {
        const kit::graphics::Rectangle line = layout->getLineBounds(layout->getLineIndex(o));
        EXPECT_EQ(layout->getLocation(o, false).y, line.y) << "offset " << o;
    }
}

// Glyph metrics give every character their width, also where the font joins
// characters into fewer glyphs (the "fi" of "justified"): the run is as wide
// as its characters' locations reach, and a point on each character hits it.
TEST_F(TextLayoutTest, GlyphMetricsWidenARunByItsCharactersNotItsGlyphs) {
    layout->setText("justified!");
    Ref<TextStyle> fixed = style();
    fixed->metrics = make<GlyphMetrics>(2, 8, 6);
    layout->setStyle(fixed.get(), 0, 8);
    EXPECT_EQ(layout->getLocation(8, true).x - layout->getLocation(0, false).x, 9 * 6);
    EXPECT_EQ(layout->getLocation(9, false).x, layout->getLocation(8, true).x) << "the ! follows the last i";
    for (int o = 0; o <= 9; ++o) {
        const kit::graphics::Point lead = layout->getLocation(o, false);
        EXPECT_EQ(layout->getOffset(lead.x, lead.y, nullptr), o) << "offset " << o;
    }
}

TEST_F(TextLayoutTest, AnOverflowingBreakIsNeverCutBetweenCRAndLF) {
    layout->setText("ab\r\ncd");
    Ref<TextStyle> wide = style();
    wide->metrics = make<GlyphMetrics>(10, 3, 30);
    layout->setStyle(wide.get(), 0, 5);
    layout->setWidth(40);
    layout->setIndent(5);
    const std::vector<int> offsets = layout->getLineOffsets();
    EXPECT_EQ(std::count(offsets.begin(), offsets.end(), 3), 0) << "a line starts between CR and LF";
    ASSERT_EQ(std::count(offsets.begin(), offsets.end(), 4), 1) << "the line after the break starts at c";
    const int afterBreak = layout->getLineIndex(4);
    EXPECT_EQ(layout->getLineBounds(afterBreak).x, 5) << "the line after a hard break is indented";
}

// A segment's direction mark has no width and goes with the character after
// it: where nothing fits (a width narrower than a character, an indent wider
// than the width), the line still holds a character of the text, so no line
// but the last is empty.
TEST_F(TextLayoutTest, ASegmentsDirectionMarkNeverTakesALineOfItsOwn) {
    struct Styled {
        int start, end;
        bool metrics;  // glyph metrics 8, 8, 12
    };
    struct Case {
        std::string text;
        int width, indent;
        std::vector<int> segments;
        std::vector<Styled> styles;
    } cases[] = {
        {"abc", 6, 20, {0, 1}, {}},
        {"   \tx1y2 wrap\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97  \t",
         6,
         55,
         {0, 4, 5, 6, 16, 22, 25, 31, 32},
         {}},
        {"wrapa\r\t(\xC3\xA9t\xC3\xA9)Helloa", 6, 0, {0, 1, 2, 13, 16}, {{16, 19, false}, {11, 14, true}}},
        {"12345x1y2\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\r\n\t(\xC3\xA9t\xC3\xA9)"
         "justified\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97",
         7,
         28,
         {0, 19, 20, 24, 31, 45},
         {{2, 38, true}, {31, 37, false}}},
    };
    for (const auto& c : cases) {
        Ref<TextLayout> l = TextLayout::create(device.get());
        l->setFont(font.get());
        l->setText(c.text);
        l->setWidth(c.width);
        l->setIndent(c.indent);
        for (const auto& st : c.styles) {
            Ref<TextStyle> s = style();
            if (st.metrics) s->metrics = make<GlyphMetrics>(8, 8, 12);
            l->setStyle(s.get(), st.start, st.end);
        }
        l->setSegments(c.segments);
        const std::vector<int> offsets = l->getLineOffsets();
        ASSERT_GE(offsets.size(), 2u) << c.text;
        EXPECT_EQ(offsets.front(), 0) << c.text;
        EXPECT_EQ(offsets.back(), static_cast<int>(c.text.size())) << c.text;
        for (size_t k = 0; k + 2 < offsets.size(); ++k)
            EXPECT_LT(offsets[k], offsets[k + 1])
                << c.text << ": line " << k << " of " << testing::PrintToString(offsets);
        l->dispose();
    }
}

TEST_F(TextLayoutTest, RightToLeftOrderingPutsRunsRightToLeft) {
    layout->setText("abcdef");
    Ref<TextStyle> s = style();
    s->rise = 1;  // a style change splits the Latin text into two runs
    layout->setStyle(s.get(), 3, 5);
    EXPECT_LT(layout->getLocation(0, false).x, layout->getLocation(3, false).x);
    layout->setOrientation(KIT::RIGHT_TO_LEFT);
    EXPECT_GT(layout->getLocation(0, false).x, layout->getLocation(3, false).x);
    EXPECT_EQ(layout->getAllRuns().back()->length, 0);

    // In a left-to-right paragraph, the Hebrew word's first letter is right of its last.
    layout->setOrientation(KIT::LEFT_TO_RIGHT);
    layout->setText(LATIN + HEBREW);
    const int h = static_cast<int>(LATIN.size());
    const kit::graphics::Rectangle first = layout->getBoundsOfRange(h, h + 1);
    const kit::graphics::Rectangle last = layout->getBoundsOfRange(h + 6, h + 7);
    EXPECT_GT(first.x, last.x);
}

TEST_F(TextLayoutTest, OffsetsAndLocationsRoundTripForMixedText) {
    for (int orientation : {KIT::LEFT_TO_RIGHT, KIT::RIGHT_TO_LEFT}) {
        layout->setOrientation(orientation);
        layout->setText(MIXED);
        for (int o : offsets()) {
            const int next = layout->getNextOffset(o, KIT::MOVEMENT_CHAR);
            const kit::graphics::Rectangle box = layout->getBoundsOfRange(o, next - 1);
            ASSERT_GT(box.width, 0) << "offset " << o;
            std::vector<int> trailing{9};
            EXPECT_EQ(layout->getOffset(box.x + box.width / 2, box.y + 1, &trailing), o)
                << "offset " << o << " orientation " << orientation;
            EXPECT_TRUE(trailing[0] == 0 || trailing[0] == 1);
            const Point leading = layout->getLocation(o, false);
            const Point trail = layout->getLocation(o, true);
            EXPECT_EQ(std::min(leading.x, trail.x), box.x) << "offset " << o;
            EXPECT_EQ(std::max(leading.x, trail.x), box.x + box.width) << "offset " << o;
        }
    }
    layout->setOrientation(KIT::LEFT_TO_RIGHT);
    layout->setText("abc");
    const kit::graphics::Rectangle line = layout->getLineBounds(0);
    std::vector<int> trailing{0};
    EXPECT_EQ(layout->getOffset(-50, 0, &trailing), 0);
    EXPECT_EQ(layout->getOffset(line.width + 50, 0, &trailing), 2);
    EXPECT_EQ(trailing[0], 1);
    EXPECT_EQ(layout->getOffset(1, line.height + 100, nullptr), 0) << "below hits the last line";
    std::vector<int> empty;
    EXPECT_KIT_ERROR(layout->getOffset(0, 0, &empty), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_EQ(layout->getLocation(3, false).x, line.width);
    EXPECT_EQ(layout->getBoundsOfRange(3, 1).width, 0);
}

// A point on a line hits that line: an empty line (its break has no width,
// so no run lies under any x) answers its own break, not the next line; and
// a hit on a break writes the trailing flag like every other hit.
TEST_F(TextLayoutTest, PointsOnBreakLinesHitTheirOwnLine) {
    struct Case {
        const char* text;
        int line, offset;
    } cases[] = {{"a\n\nb", 1, 2}, {"\rwrap", 0, 0}, {"a\r\n\r\nb", 1, 3}};
    for (const Case& c : cases) {
        layout->setText(c.text);
        const kit::graphics::Rectangle line = layout->getLineBounds(c.line);
        for (int x : {line.x - 5, line.x, line.x + 40}) {
            std::vector<int> trailing{1};
            EXPECT_EQ(layout->getOffset(x, line.y + 1, &trailing), c.offset) << c.text << " at x " << x;
            EXPECT_EQ(trailing[0], 0) << c.text << " at x " << x;
        }
    }
    // A break run with glyph metrics has a width: a point on it hits the break.
    layout->setText("ab\rcd");
    Ref<TextStyle> wide = style();
    wide->metrics = make<GlyphMetrics>(10, 3, 30);
    layout->setStyle(wide.get(), 2, 2);
    const kit::graphics::Rectangle line = layout->getLineBounds(0);
    std::vector<int> trailing{1};
    EXPECT_EQ(layout->getOffset(line.x + line.width - 2, line.y + 1, &trailing), 2);
    EXPECT_EQ(trailing[0], 0) << "the trailing flag of a hit on a break";
}

TEST_F(TextLayoutTest, CaretMovesByCharClusterAndWord) {
    layout->setText("hello world");
    EXPECT_EQ(layout->getNextOffset(0, KIT::MOVEMENT_WORD), 6);
    EXPECT_EQ(layout->getNextOffset(0, KIT::MOVEMENT_WORD_END), 5);
    EXPECT_EQ(layout->getPreviousOffset(6, KIT::MOVEMENT_WORD_START), 0);
    EXPECT_EQ(layout->getNextOffset(11, KIT::MOVEMENT_WORD), 11);
    EXPECT_EQ(layout->getPreviousOffset(0, KIT::MOVEMENT_WORD), 0);
    EXPECT_KIT_ERROR(layout->getNextOffset(-1, KIT::MOVEMENT_CHAR), KIT::ERROR_INDEX_OUT_OF_BOUNDS);

    layout->setText(
        "a\xC3\xA9"
        "b");
    EXPECT_EQ(layout->getNextOffset(1, KIT::MOVEMENT_CHAR), 3);
    EXPECT_EQ(layout->getPreviousOffset(3, KIT::MOVEMENT_CHAR), 1);

    // e + combining acute is one cluster. (Wine's Thai breaking gives a stop
    // at every character, so complex clusters are not checked here.)
    struct Case {
        std::string text;
        int from, next;
    } cases[] = {{"xe\xCC\x81y", 1, 4}};
    for (const auto& c : cases) {
        layout->setText(c.text);
        EXPECT_EQ(layout->getNextOffset(c.from, KIT::MOVEMENT_CLUSTER), c.next) << c.text;
        EXPECT_EQ(layout->getPreviousOffset(c.next, KIT::MOVEMENT_CLUSTER), c.from) << c.text;
    }

    // A CR LF pair is one break: every move but the character move goes over
    // it whole, forward from its start and backward from its end.
    layout->setText("a\r\nb");
    for (int movement : {KIT::MOVEMENT_CLUSTER, KIT::MOVEMENT_WORD, KIT::MOVEMENT_WORD_START, KIT::MOVEMENT_WORD_END}) {
        EXPECT_EQ(layout->getNextOffset(1, movement), 3) << "movement " << movement;
        EXPECT_EQ(layout->getPreviousOffset(3, movement), 1) << "movement " << movement;
    }

    // At a segment boundary the direction mark stands on the boundary's own
    // offset: a move back from the boundary goes past it to the character before.
    layout->setText("abcdef");
    layout->setSegments({0, 3});
    EXPECT_EQ(layout->getPreviousOffset(3, KIT::MOVEMENT_CLUSTER), 2);
    EXPECT_EQ(layout->getNextOffset(2, KIT::MOVEMENT_CLUSTER), 3);
    EXPECT_EQ(layout->getNextOffset(3, KIT::MOVEMENT_CLUSTER), 4);
}

TEST_F(TextLayoutTest, DrawsStylesAndSelection) {
    Ref<ImageData> data = drawUnderlinedWithSelection(1, 255);

    const kit::graphics::Rectangle redBox = layout->getBoundsOfRange(0, 1);
    const kit::graphics::Rectangle selBox = layout->getBoundsOfRange(4, 5);
    auto count = [&](const kit::graphics::Rectangle& r, int rr, int gg, int bb) {
        return countPixels(*data, r, [&](RGB c) { return c.red == rr && c.green == gg && c.blue == bb; });
    };
    EXPECT_GT(count(redBox, 255, 0, 0), 0) << "styled foreground";
    EXPECT_GT(count(selBox, 0, 0, 255), selBox.width * selBox.height / 2) << "selection background";
    EXPECT_GT(count(selBox, 0, 255, 0), 0) << "selection foreground";
    const kit::graphics::Rectangle plain = layout->getBoundsOfRange(7, 8);
    EXPECT_EQ(count(plain, 0, 0, 255), 0);
    EXPECT_EQ(count(plain, 255, 0, 0), 0);
    // The underline: a full red row under the first two letters.
    const int baseline = layout->getLineMetrics(0)->getAscent();
    bool row = false;
    for (int yy = baseline; yy < redBox.height; ++yy)
        row = row || count(kit::graphics::Rectangle(redBox.x, yy, redBox.width, 1), 255, 0, 0) == redBox.width;
    EXPECT_TRUE(row);

    EXPECT_KIT_ERROR(layout->draw(nullptr, 0, 0), KIT::ERROR_ARGUMENT_NULL);
    EXPECT_EQ(TextLayout::computeSquigglePoints(0, 0, 8, 2), (std::vector<int>{0, 2, 2, 0, 4, 2, 6, 0, 8, 2}));
}

namespace {
// A pattern of one colour: GDI+ fills with it wherever the pattern is used.
class OneColourPattern : public kit::graphics::Pattern {
public:
    OneColourPattern(kit::graphics::Device* device, uint32_t argb) : Pattern(device) {
        handle = kit::internal::gdip::Gdip::CreateSolidFill(argb);
    }
};
}  // namespace

TEST_F(TextLayoutTest, DecorationsWithoutAColourOfTheirOwnTakeTheForegroundPattern) {
    Ref<Image> image = Image::withSize(device.get(), 200, 40);
    Ref<GC> gc = GC::create(image.get());
    Ref<Color> white = Color::create(device.get(), 255, 255, 255);
    Ref<Color> black = Color::create(device.get(), 0, 0, 0);
    gc->setBackground(white.get());
    gc->fillRectangle(0, 0, 200, 40);
    gc->setForeground(black.get());
    gc->setAdvanced(true);  // starts GDI+, which makes the pattern's brush
    Ref<OneColourPattern> green = make<OneColourPattern>(device.get(), 0xFF00FF00u);
    gc->setForegroundPattern(green.get());  // drawn through GDI+ from here on
    layout->setText("MMMM");
    Ref<TextStyle> underlined = make<TextStyle>();
    underlined->underline = true;
    underlined->strikeout = true;
    layout->setStyle(underlined.get(), 0, 4);
    layout->draw(gc.get(), 0, 0);
    gc->dispose();
    Ref<ImageData> data = image->getImageData();
    const auto box = layout->getBounds();
    EXPECT_EQ(countPixels(*data, box, [](RGB c) { return c.red < 64 && c.green < 64 && c.blue < 64; }), 0)
        << "nothing is drawn in the plain foreground colour";
    // The underline below the baseline: a whole row in the pattern's green.
    const int baseline = layout->getLineMetrics(0)->getAscent();
    bool row = false;
    for (int yy = baseline; yy < box.height; ++yy)
        row = row || countPixels(*data, kit::graphics::Rectangle(box.x, yy, box.width, 1),
                                 [](RGB c) { return c.green > 200 && c.red < 64 && c.blue < 64; }) == box.width;
    EXPECT_TRUE(row);
    green->dispose();
    for (auto* c : {white.get(), black.get()}) c->dispose();
    image->dispose();
}

TEST_F(TextLayoutTest, AlphaDrawsGlyphsHalfTransparent) {
    Ref<Image> image = Image::withSize(device.get(), 200, 40);
    Ref<GC> gc = GC::create(image.get());
    Ref<Color> white = Color::create(device.get(), 255, 255, 255);
    Ref<Color> red = Color::create(device.get(), 255, 0, 0);
    gc->setBackground(white.get());
    gc->fillRectangle(0, 0, 200, 40);
    gc->setForeground(red.get());
    gc->setAlpha(128);
    layout->setText("MMMM");
    layout->draw(gc.get(), 0, 0);
    gc->dispose();
    Ref<ImageData> data = image->getImageData();
    const auto box = layout->getBounds();
    EXPECT_EQ(countPixels(*data, box, [](RGB c) { return c.red == 255 && c.green == 0; }), 0)
        << "no glyph pixel is fully opaque";
    EXPECT_GT(countPixels(*data, box, [](RGB c) { return c.red > 200 && c.green > 100 && c.green < 160; }), 10)
        << "glyph pixels are red at half strength";
    for (auto* c : {white.get(), red.get()}) c->dispose();
    image->dispose();
}

TEST_F(TextLayoutTest, PartlySelectedUnderlineTakesTheSelectionColourWithAlpha) {
    // Alpha below 255: glyphs and decorations go through GDI+.
    Ref<ImageData> data = drawUnderlinedWithSelection(9, 254);
    const kit::graphics::Rectangle selBox = layout->getBoundsOfRange(4, 5);
    const kit::graphics::Rectangle plain = layout->getBoundsOfRange(7, 8);
    // The underline row: the one row below the baseline that is red under
    // the unselected letters.
    const int baseline = layout->getLineMetrics(0)->getAscent();
    int underlineY = -1;
    for (int yy = baseline; yy < plain.y + plain.height && underlineY < 0; ++yy)
        if (countPixels(*data, kit::graphics::Rectangle(plain.x, yy, plain.width, 1),
                        [](RGB c) { return c.red > 200 && c.green < 50; }) == plain.width)
            underlineY = yy;
    ASSERT_GE(underlineY, 0) << "underline under the unselected letters";
    const kit::graphics::Rectangle row(selBox.x + 1, underlineY, selBox.width - 2, 1);
    EXPECT_EQ(countPixels(*data, row, [](RGB c) { return c.red > 200 && c.green < 50; }), 0)
        << "no run-coloured underline under the selection";
    EXPECT_EQ(countPixels(*data, row, [](RGB c) { return c.green > 200 && c.red < 50; }), row.width)
        << "the underline under the selection is in the selection foreground";
}

TEST_F(TextLayoutTest, AdjacentRunsShareOneBorder) {
    Ref<Color> white = Color::create(device.get(), 255, 255, 255);
    Ref<Color> red = Color::create(device.get(), 255, 0, 0);
    Ref<Color> blue = Color::create(device.get(), 0, 0, 255);
    // Both runs red-bordered: one rectangle; then the second one blue: two.
    for (bool same : {true, false}) {
        Ref<Image> image = Image::withSize(device.get(), 200, 40);
        Ref<GC> gc = GC::create(image.get());
        gc->setBackground(white.get());
        gc->fillRectangle(0, 0, 200, 40);
        layout->setText("abcdef");
        Ref<TextStyle> a = style(), b = style();
        a->borderStyle = b->borderStyle = KIT::BORDER_SOLID;
        a->borderColor = red;
        b->borderColor = same ? red : blue;
        b->rise = 1;  // distinct styles, distinct runs
        layout->setStyle(a.get(), 0, 2);
        layout->setStyle(b.get(), 3, 5);
        layout->draw(gc.get(), 0, 0);
        gc->dispose();
        Ref<ImageData> data = image->getImageData();
        const int seam = layout->getLocation(3, false).x;
        const int mid = layout->getLineBounds(0).height / 2;
        const kit::graphics::Rectangle column(seam - 1, mid, 1, 1);
        const int redAtSeam = countPixels(*data, column, [](RGB c) { return c.red == 255 && c.blue == 0; });
        EXPECT_EQ(redAtSeam, same ? 0 : 1) << (same ? "one border around both" : "the first run's own edge");
        EXPECT_EQ(countPixels(*data, kit::graphics::Rectangle(0, mid, 1, 1),
                              [](RGB c) { return c.red == 255 && c.blue == 0; }),
                  1);
        image->dispose();
    }
    for (auto* c : {white.get(), red.get(), blue.get()}) c->dispose();
}

TEST_F(TextLayoutTest, EveryUnderlineStyleAndStrikeoutDraws) {
    Ref<Color> white = Color::create(device.get(), 255, 255, 255);
    Ref<Color> black = Color::create(device.get(), 0, 0, 0);
    Ref<Color> red = Color::create(device.get(), 255, 0, 0);
    const int styles[] = {
        KIT::UNDERLINE_SINGLE,  KIT::UNDERLINE_DOUBLE,   KIT::UNDERLINE_ERROR,     KIT::UNDERLINE_SQUIGGLE,
        KIT::UNDERLINE_IME_DOT, KIT::UNDERLINE_IME_DASH, KIT::UNDERLINE_IME_THICK, -1 /* strikeout */};
    for (bool advanced : {false, true}) {
        for (int underlineStyle : styles) {
            Ref<Image> image = Image::withSize(device.get(), 200, 40);
            Ref<GC> gc = GC::create(image.get());
            gc->setBackground(white.get());
            gc->fillRectangle(0, 0, 200, 40);
            gc->setForeground(black.get());
            if (advanced) gc->setAlpha(254);  // glyphs as GDI+ paths
            layout->setText("abcdef");
            Ref<TextStyle> s = style();
            if (underlineStyle == -1) {
                s->strikeout = true;
                s->strikeoutColor = red;
            } else {
                s->underline = true;
                s->underlineStyle = underlineStyle;
                s->underlineColor = red;
            }
            layout->setStyle(s.get(), 0, 5);
            layout->draw(gc.get(), 0, 0);
            gc->dispose();
            Ref<ImageData> data = image->getImageData();
            const auto box = layout->getLineBounds(0);
            const int reds = countPixels(*data, kit::graphics::Rectangle(0, 0, 200, 40),
                                         [](RGB c) { return c.red > 200 && c.green < 60 && c.blue < 60; });
            EXPECT_GT(reds, box.width / 3) << "style " << underlineStyle << (advanced ? " (GDI+)" : "");
            image->dispose();
        }
    }
    for (auto* c : {white.get(), black.get(), red.get()}) c->dispose();
}

namespace {

// A white image of 200 x 60 to draw a layout on, read back as image data.
class Paper {
public:
    explicit Paper(kit::graphics::Device* device) : image(Image::withSize(device, 200, 60)) {
        gc = GC::create(image.get());
        white = Color::create(device, 255, 255, 255);
        black = Color::create(device, 0, 0, 0);
        gc->setBackground(white.get());
        gc->fillRectangle(0, 0, 200, 60);
        gc->setForeground(black.get());
    }
    ~Paper() {
        if (!gc->isDisposed()) gc->dispose();
        white->dispose();
        black->dispose();
        image->dispose();
    }
    Paper(const Paper&) = delete;
    Paper& operator=(const Paper&) = delete;
    // The pixels drawn; the context is done with.
    Ref<ImageData> read() {
        gc->dispose();
        return image->getImageData();
    }

    Ref<Image> image;
    Ref<GC> gc;
    Ref<Color> white, black;
};

bool isWhite(RGB c) { return c.red == 255 && c.green == 255 && c.blue == 255; }

}  // namespace

// Runs of spaces have no outline: under alpha or a foreground pattern
// (glyphs filled as GDI+ paths) they still draw, and their decorations
// with them.
TEST_F(TextLayoutTest, WhitespaceRunsDrawUnderAlphaAndPatterns) {
    for (bool pattern : {false, true}) {
        SCOPED_TRACE(pattern ? "foreground pattern" : "alpha 128");
        for (const char* text : {"   ", "ab "}) {
            SCOPED_TRACE(text);
            Paper paper(device.get());
            Ref<OneColourPattern> green;
            if (pattern) {
                paper.gc->setAdvanced(true);
                green = make<OneColourPattern>(device.get(), 0xFF00FF00u);
                paper.gc->setForegroundPattern(green.get());
            } else {
                paper.gc->setAlpha(128);
            }
            layout->setText(text);
            Ref<TextStyle> underlined = style();
            underlined->underline = true;
            layout->setStyle(underlined.get(), 2, 2);  // the last space alone
            EXPECT_EQ(kit_test::errorCode([&] { layout->draw(paper.gc.get(), 0, 0); }), kit_test::ErrorCode{});
            Ref<ImageData> data = paper.read();
            if (green) green->dispose();
            // The underline runs under the space.
            const kit::graphics::Rectangle space = layout->getBoundsOfRange(2, 2);
            bool row = false;
            for (int yy = space.y; yy < space.y + space.height; ++yy)
                row = row || countPixels(*data, kit::graphics::Rectangle(space.x, yy, space.width, 1),
                                         [](RGB c) { return !isWhite(c); }) == space.width;
            EXPECT_TRUE(row) << "no underline under the space";
        }
    }
}

// Under GDI+ a border part of whose group is selected is drawn once in the
// run's colour outside the selection and once in the selection colour
// inside it: never one over the other, which alpha would show.
TEST_F(TextLayoutTest, PartlySelectedBorderUnderAlphaIsDrawnOnceInEachColour) {
    Paper paper(device.get());
    Ref<Color> red = Color::create(device.get(), 255, 0, 0);
    paper.gc->setAlpha(128);
    paper.gc->setAntialias(KIT::OFF);
    layout->setText("abcdefgh");
    Ref<TextStyle> bordered = style();
    bordered->borderStyle = KIT::BORDER_SOLID;
    layout->setStyle(bordered.get(), 0, 7);
    layout->drawWithSelection(paper.gc.get(), 0, 0, 2, 4, red.get(), paper.white.get());
    Ref<ImageData> data = paper.read();
    red->dispose();
    const kit::graphics::Rectangle selected = layout->getBoundsOfRange(2, 4);
    const kit::graphics::Rectangle plain = layout->getBoundsOfRange(6, 7);
    // The border's top: the first row that is drawn over the plain letters.
    int top = -1;
    for (int yy = 0; yy < 4 && top < 0; ++yy)
        if (countPixels(*data, kit::graphics::Rectangle(plain.x, yy, plain.width, 1),
                        [](RGB c) { return !isWhite(c); }) == plain.width)
            top = yy;
    ASSERT_GE(top, 0) << "a border over the unselected letters";
    const kit::graphics::Rectangle inside(selected.x + 2, top, selected.width - 4, 1);
    EXPECT_EQ(countPixels(*data, inside, [](RGB c) { return c.red > 200 && c.green > 100 && c.green < 160; }),
              inside.width)
        << "half-strength red, over white only, where the selection is";
    EXPECT_EQ(countPixels(*data, kit::graphics::Rectangle(plain.x, top, plain.width, 1),
                          [](RGB c) { return c.red > c.green + 20; }),
              0)
        << "no selection colour outside it";
}

// A border without a colour of its own is drawn like the glyphs: with the
// foreground pattern where there is one.
TEST_F(TextLayoutTest, BorderWithoutAColourTakesTheForegroundPattern) {
    Paper paper(device.get());
    paper.gc->setAdvanced(true);
    paper.gc->setAntialias(KIT::OFF);
    Ref<OneColourPattern> green = make<OneColourPattern>(device.get(), 0xFF00FF00u);
    paper.gc->setForegroundPattern(green.get());
    layout->setText("MMMM");
    Ref<TextStyle> bordered = style();
    bordered->borderStyle = KIT::BORDER_SOLID;
    layout->setStyle(bordered.get(), 0, 3);
    layout->draw(paper.gc.get(), 0, 0);
    Ref<ImageData> data = paper.read();
    green->dispose();
    const kit::graphics::Rectangle line = layout->getLineBounds(0);
    // The border's left edge: the first column drawn on (the pen lies on
    // half pixels).
    int edge = 0;
    while (edge < 3 && countPixels(*data, kit::graphics::Rectangle(edge, line.y, 1, line.height),
                                   [](RGB c) { return !isWhite(c); }) == 0)
        ++edge;
    const kit::graphics::Rectangle leftEdge(edge, line.y + 2, 1, line.height - 4);
    EXPECT_EQ(countPixels(*data, leftEdge, [](RGB c) { return c.green > 200 && c.red < 64 && c.blue < 64; }),
              leftEdge.height)
        << "the border's left edge in the pattern";
    EXPECT_EQ(countPixels(*data, line, [](RGB c) { return c.red < 64 && c.green < 64 && c.blue < 64; }), 0)
        << "nothing in the plain foreground colour";
}

// The strip a selection shows past a line's end: to the right edge with
// full selection, a third of the line's height after a selected hard break
// or on the last line with LAST_LINE_SELECTION, nothing with flags 0; and
// without a selection only on the last line.
TEST_F(TextLayoutTest, SelectionExtentsPastTheLineEnds) {
    Ref<Color> blue = Color::create(device.get(), 0, 0, 255);
    struct Case {
        const char* text;
        int start, end, flags;
        // Strips expected on lines 0 and 1: 0 none, 1 a third of the line's
        // height, 2 to the right edge.
        int line0, line1;
    } cases[] = {
        {"ab\ncd", 0, 2, KIT::FULL_SELECTION, 2, 0},
        {"ab\ncd", 0, 2, KIT::LAST_LINE_SELECTION, 1, 1},
        {"ab\ncd", 0, 2, 0, 0, 0},
        {"ab\ncd", 0, 1, KIT::FULL_SELECTION, 0, 0},  // the break not selected
        {"\nab", -1, -1, KIT::LAST_LINE_SELECTION, 0, 1},  // no selection: the last line only
        {"\nab", -1, -1, KIT::LAST_LINE_SELECTION | KIT::FULL_SELECTION, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "selection " << c.start << ".." << c.end << " flags " << std::hex
                                        << c.flags);
        Paper paper(device.get());
        layout->setText(c.text);
        layout->drawWithFlags(paper.gc.get(), 0, 0, c.start, c.end, paper.black.get(), blue.get(), c.flags);
        Ref<ImageData> data = paper.read();
        for (int line = 0; line < 2; ++line) {
            SCOPED_TRACE(testing::Message() << "line " << line);
            const kit::graphics::Rectangle bounds = layout->getLineBounds(line);
            const int end = bounds.x + bounds.width, mid = bounds.y + bounds.height / 2;
            const int strip = bounds.height / 3;
            auto blueAt = [&](int xx) {
                return data->palette->getRGB(data->getPixel(xx, mid)).blue == 255 &&
                       data->palette->getRGB(data->getPixel(xx, mid)).red == 0;
            };
            const int expected = line == 0 ? c.line0 : c.line1;
            EXPECT_EQ(blueAt(end), expected != 0);
            EXPECT_EQ(blueAt(end + strip - 1), expected != 0);
            EXPECT_EQ(blueAt(end + strip + 1), expected == 2);
            EXPECT_EQ(blueAt(199), expected == 2);
        }
    }
    blue->dispose();
}

namespace {

// The ink of an "L" drawn by `layout` at x 10 of a mirrored device context
// 80 pixels wide, after `prepare` set the context up, as the screen shows
// it: where it starts, and how many ink pixels its leftmost and its
// rightmost column hold.
struct Ink {
    int left = 0;
    int leftColumn = 0;
    int rightColumn = 0;
};

Ink mirroredL(kit::graphics::Device* device, TextLayout& layout, const std::function<void(GC&)>& prepare) {
    constexpr int W = 80, H = 60;
    HDC hdc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = Image::createDIB(W, H, 32, &bits);
    HGDIOBJ old = SelectObject(hdc, bitmap);
    auto* pixels = static_cast<uint32_t*>(bits);
    std::fill(pixels, pixels + W * H, 0xFFFFFFu);
    SetLayout(hdc, LAYOUT_RTL);
    auto data = make<GCData>();
    data->device = device;
    Ref<GC> gc = GC::createForDeviceContext(hdc, data);
    Ref<Color> black = Color::create(device, 0, 0, 0);
    gc->setForeground(black.get());
    prepare(*gc);
    layout.setText("L");
    layout.draw(gc.get(), 10, 5);
    gc->dispose();
    black->dispose();
    GdiFlush();
    auto ink = [&](int xx, int yy) { return (pixels[yy * W + xx] & 0xFF) < 128; };
    int left = W, right = -1;
    for (int yy = 0; yy < H; ++yy)
        for (int xx = 0; xx < W; ++xx)
            if (ink(xx, yy)) {
                left = std::min(left, xx);
                right = std::max(right, xx);
            }
    Ink found{left, 0, 0};
    if (right >= left) {
        for (int yy = 0; yy < H; ++yy) {
            found.leftColumn += ink(left, yy);
            found.rightColumn += ink(right, yy);
        }
    }
    SelectObject(hdc, old);
    DeleteObject(bitmap);
    DeleteDC(hdc);
    return found;
}

}  // namespace

// In a mirrored context the text sits mirrored (from the right) but each
// glyph reads normally: an "L" has its stem on the left, whichever way the
// glyphs are drawn.
TEST_F(TextLayoutTest, MirroredContextsDrawGlyphsThatReadNormally) {
    Ref<Font> big = Font::create(device.get(), "Tahoma", 30, 0);
    layout->setFont(big.get());
    Ref<Transform> moved = Transform::create(device.get(), 1, 0, 0, 1, 2, 0);
    const std::pair<const char*, std::function<void(GC&)>> ways[] = {
        {"GDI", [](GC&) {}},
        {"GDI over the advanced mode", [](GC& gc) { gc.setAdvanced(true); }},
        {"GDI+ paths under alpha", [](GC& gc) { gc.setAlpha(254); }},
        {"GDI+ paths under a transform", [&](GC& gc) { gc.setTransform(moved.get()); }},
    };
    for (const auto& [name, prepare] : ways) {
        SCOPED_TRACE(name);
        const Ink ink = mirroredL(device.get(), *layout, prepare);
        EXPECT_GE(ink.left, 40) << "the text placed from the right";
        EXPECT_GT(ink.leftColumn, 10) << "the stem on the left";
        EXPECT_LT(ink.rightColumn, ink.leftColumn / 2) << "the foot's end on the right";
    }
    moved->dispose();
    big->dispose();
}

// A squiggle is worked out only where it shows: a run far wider than the
// context gives the system as many points as the visible part needs.
int squigglePoints = 0;
kit_test::ImportSwap* polylineSwap = nullptr;
BOOL WINAPI countPolyline(HDC hdc, const POINT* points, int count) {
    squigglePoints += count;
    return reinterpret_cast<decltype(&Polyline)>(polylineSwap->original())(hdc, points, count);
}

TEST_F(TextLayoutTest, SquigglesAreWorkedOutOnlyWhereTheyShow) {
    EXPECT_TRUE(TextLayout::computeSquigglePoints(0, 0, INT_MAX, 1).empty()) << "4 x 2^30 + 2 points";
    EXPECT_TRUE(TextLayout::computeSquigglePoints(INT_MIN, 0, INT_MAX, 2).empty());
    EXPECT_EQ(TextLayout::computeSquigglePoints(INT_MAX - 7, 0, INT_MAX, 2),
              (std::vector<int>{INT_MAX - 7, 2, INT_MAX - 5, 0, INT_MAX - 3, 2, INT_MAX - 1, 0, INT_MAX, 2}))
        << "the last point stops at the end of int";
    EXPECT_EQ(TextLayout::computeSquigglePoints(0, INT_MIN, 4, INT_MAX),
              (std::vector<int>{0, INT_MAX, INT_MAX, INT_MIN, INT_MAX, INT_MAX}))
        << "a period past int";

    kit_test::ImportSwap swap("gdi32.dll", "Polyline", reinterpret_cast<void*>(&countPolyline));
    ASSERT_TRUE(swap.found());
    polylineSwap = &swap;
    squigglePoints = 0;
    Paper paper(device.get());
    layout->setText("ab");
    Ref<TextStyle> wide = style();
    wide->metrics = make<GlyphMetrics>(10, 4, 1 << 24);
    wide->underline = true;
    wide->underlineStyle = KIT::UNDERLINE_SQUIGGLE;
    layout->setStyle(wide.get(), 0, 0);
    layout->draw(paper.gc.get(), -(1 << 23), 0);  // the run's middle shows
    polylineSwap = nullptr;
    Ref<ImageData> data = paper.read();
    EXPECT_GT(squigglePoints, 0);
    EXPECT_LT(squigglePoints, 400) << "points for 200 pixels, not for the whole run";
    const int bottom = layout->getLineBounds(0).height;
    EXPECT_GT(countPixels(*data, kit::graphics::Rectangle(0, 0, 200, bottom), [](RGB c) { return !isWhite(c); }), 100)
        << "the squiggle shows across the image";
}

TEST_F(TextLayoutTest, DisposedLayoutRefusesEverything) {
    layout->dispose();
    EXPECT_EQ(layout->toString(), "TextLayout {*DISPOSED*}");
    EXPECT_KIT_ERROR(layout->setText("x"), KIT::ERROR_GRAPHIC_DISPOSED);
    EXPECT_KIT_ERROR(layout->getLineCount(), KIT::ERROR_GRAPHIC_DISPOSED);
}

}  // namespace
