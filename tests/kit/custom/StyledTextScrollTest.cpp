#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "../../support/ImportSwap.h"
#include "../../support/KitErrors.h"
#include "../widgets/WidgetTestSupport.h"
#include "kit/custom/Bullet.h"
#include "kit/custom/StyledText.h"
#include "kit/custom/StyledTextDropTargetEffect.h"
#include "kit/custom/StyledTextEvent.h"
#include "kit/dnd/DND.h"
#include "kit/dnd/DNDEvent.h"
#include "kit/dnd/DropTargetEvent.h"
#include "kit/custom/StyledTextRenderer.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/GlyphMetrics.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/ImageData.h"
#include "kit/internal/win32/Handles.h"
#include "kit/widgets/ScrollBar.h"

namespace kit::custom {
namespace {

using graphics::Point;
using graphics::Rectangle;
using kit_test::errorCode;
using widgets::test::WidgetFixture;

std::string numberedLines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i ? "\r\n" : "") + std::string("line ") + std::to_string(i);
    return text;
}

// A widget whose client area is exactly ten lines high.
struct StyledTextScroll : WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        shell->open();
        text = StyledText::create(shell.get(), KIT::V_SCROLL | KIT::H_SCROLL);
        lineHeight = text->getLineHeight();
        ASSERT_GT(lineHeight, 0);
        const Rectangle trim = text->computeTrim(0, 0, 200, 10 * lineHeight);
        text->setBounds(0, 0, trim.width, trim.height);
        ASSERT_EQ(text->getClientArea().height, 10 * lineHeight);
        widgets::test::pump(display.get());
    }
    HWND hwnd() const { return reinterpret_cast<HWND>(text->getHandle()); }
    // The part of the client area waiting to be painted, after everything before was painted.
    RECT damage(const std::function<void()>& change) {
        text->update();
        change();
        RECT rect{};
        GetUpdateRect(hwnd(), &rect, FALSE);
        return rect;
    }
    Ref<StyledText> text;
    int lineHeight = 0;
};

TEST_F(StyledTextScroll, TopIndexAndPixelAreClampedToWholePages) {
    text->setText(numberedLines(100));
    text->setTopIndex(95);  // only ten lines fit: the last page starts at 90
    EXPECT_EQ(text->getTopIndex(), 90);
    EXPECT_EQ(text->getLinePixel(90), 0);
    EXPECT_EQ(text->getBottomIndex(), 99);
    EXPECT_EQ(text->getTopPixel(), 90 * lineHeight);
    EXPECT_EQ(text->getVerticalBar()->getSelection(), 90 * lineHeight);
    struct Case {
        int y;
        int line;
    };
    for (const Case c : {Case{0, 90}, Case{lineHeight - 1, 90}, Case{lineHeight, 91}, Case{-1, 89}, Case{100000, 99}})
        EXPECT_EQ(text->getLineIndex(c.y), c.line) << "y " << c.y;
    text->setTopPixel(-5);
    EXPECT_EQ(text->getTopPixel(), 0);
    EXPECT_EQ(text->getTopIndex(), 0);
    text->setTopPixel(1000000);  // stops with the last line at the bottom
    EXPECT_EQ(text->getTopPixel(), 90 * lineHeight);
    // Half a line down: line 0 is still partly visible, line 10 partly too.
    text->setTopPixel(lineHeight / 2);
    EXPECT_EQ(text->getPartialTopIndex(), 0);
    EXPECT_EQ(text->getTopIndex(), 1);
    EXPECT_EQ(text->getPartialBottomIndex(), 10);
    EXPECT_EQ(text->getLinePixel(1), lineHeight - lineHeight / 2);
    // With a top margin the top line starts below it, and is still the top line.
    text->setMargins(0, 4, 0, 0);
    text->setTopIndex(20);
    EXPECT_EQ(text->getTopIndex(), 20);
    EXPECT_EQ(text->getLinePixel(20), 4);
}

TEST_F(StyledTextScroll, ScrollBarMessagesScrollTheText) {
    text->setText(numberedLines(30));
    SendMessageW(hwnd(), WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    widgets::test::pump(display.get());
    EXPECT_EQ(text->getTopIndex(), 1);
    SendMessageW(hwnd(), WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
    widgets::test::pump(display.get());
    EXPECT_EQ(text->getTopIndex(), 11);
    const Point topLeft(0, 0);
    EXPECT_EQ(text->getOffsetAtLocation(&topLeft), text->getOffsetAtLine(11));
    // A short text disables the bar: it fits.
    text->setText("short");
    EXPECT_EQ(text->getVerticalBar()->getMaximum(), 1);
    EXPECT_EQ(text->getTopIndex(), 0);
}

TEST_F(StyledTextScroll, LocationsAndOffsetsCheckTheirArguments) {
    text->setText("abc\r\ndef");
    const Point start = text->getLocationAtOffset(4);  // after the last character of line 0
    EXPECT_EQ(start.y, 0);
    EXPECT_GT(start.x, 0);
    EXPECT_EQ(text->getLocationAtOffset(5), Point(0, lineHeight));
    EXPECT_EQ(errorCode([&] { (void)text->getLocationAtOffset(9); }), KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    EXPECT_EQ(errorCode([&] { (void)text->getOffsetAtLocation(nullptr); }), KIT::ERROR_ARGUMENT_NULL);
    const Point right(150, 1);
    EXPECT_EQ(errorCode([&] { (void)text->getOffsetAtLocation(&right); }),
              KIT::ERROR_ARGUMENT_NOT_VALID);  // right of the line's text
    const Point onB(text->getLocationAtOffset(1).x + 1, 1);
    EXPECT_EQ(text->getOffsetAtLocation(&onB), 1);
    const Rectangle bounds = text->getTextBounds(0, 7);
    EXPECT_EQ(bounds.y, 0);
    EXPECT_EQ(bounds.height, 2 * lineHeight);
    EXPECT_EQ(errorCode([&] { (void)text->getTextBounds(0, 8); }), KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    EXPECT_EQ(errorCode([&] { (void)text->getTextBounds(3, 2); }), KIT::ERROR_INDEX_OUT_OF_BOUNDS);
}

TEST_F(StyledTextScroll, TypingPastTheRightEdgeScrollsAQuarterAndDeletingClaimsTheSpace) {
    const std::string longLine(80, 'w');
    text->setText(longLine);
    const int visibleWidth = text->getClientArea().width;
    ASSERT_GT(text->getLocationAtOffset(80).x, visibleWidth);
    text->setCaretOffset(80);
    text->setSelection(80, 80);  // shows the caret
    const int scrolled = text->getHorizontalPixel();
    EXPECT_GT(scrolled, 0);
    const Point caret = text->getLocationAtOffset(80);
    EXPECT_GE(caret.x, 0);
    EXPECT_LE(caret.x, visibleWidth);
    // Removing the long text leaves no empty space at the right.
    text->replaceTextRange(2, 78, "");
    EXPECT_EQ(text->getHorizontalPixel(), 0);
}

TEST_F(StyledTextScroll, VariableHeightsScrollUntilTheLastLineMeetsTheBottomMargin) {
    text->setText(numberedLines(30));
    text->setLineSpacing(2);  // variable heights
    const int h = text->getLinePixel(1) - text->getLinePixel(0);
    const int client = text->getClientArea().height;
    for (const int top : {10, 0}) {
        for (const int bottom : {0, 6}) {
            text->setMargins(0, top, 0, bottom);
            text->setTopPixel(1000000);
            EXPECT_EQ(text->getLinePixel(29) + h, client - bottom) << "margins " << top << ", " << bottom;
            text->setTopPixel(0);
        }
    }
}

// Growing a view scrolled to the end brings lines back from above until the
// last one ends at the bottom margin, not at the client area's bottom.
TEST_F(StyledTextScroll, GrowingTheViewBringsTheLastLineDownToTheBottomMargin) {
    text->setText(numberedLines(30));
    text->setLineSpacing(2);  // variable heights
    const int h = text->getLinePixel(1) - text->getLinePixel(0);
    for (const int bottom : {0, 6}) {
        SCOPED_TRACE(bottom);
        text->setMargins(0, 0, 0, bottom);
        text->setTopPixel(1000000);
        const graphics::Point size = text->getSize();
        text->setSize(size.x, size.y + 3 * h);
        EXPECT_EQ(text->getLinePixel(29) + h, text->getClientArea().height - bottom);
        text->setSize(size.x, size.y);
        text->setTopPixel(0);
    }
}

// The text's width counts the margins, so it is compared with the whole
// client area: a line that fits between the margins needs no bar.
TEST_F(StyledTextScroll, TheHorizontalBarComesOnOnlyForALineWiderThanTheTextArea) {
    text->setMargins(10, 0, 10, 0);
    const int client = text->getClientArea().width;
    widgets::ScrollBar* bar = text->getHorizontalBar();
    std::string line = "x";
    const auto textWidth = [&] { return text->getTextBounds(0, static_cast<int>(line.size()) - 1).width; };
    text->setText(line);
    while (textWidth() + 20 <= client - 20) {
        line += 'x';
        text->setText(line);
    }
    ASSERT_LE(textWidth() + 20, client) << "a line that fits between the margins";
    EXPECT_EQ(bar->getMaximum(), 1) << "fits: no bar";
    while (textWidth() + 20 <= client) {
        line += 'x';
        text->setText(line);
    }
    EXPECT_EQ(bar->getMaximum(), textWidth() + 20);
    EXPECT_EQ(bar->getThumb(), client - 20) << "a page is the text area";
}

// Deleting from inside the widest line across its line break (select, then
// Delete) leaves the widget as one made with the text that is left.
TEST_F(StyledTextScroll, ADeletionAcrossTheWidestLinesBreakLeavesTheWidthOfWhatIsLeft) {
    const std::string longLine = "ab" + std::string(200, 'w');
    text->setText("short\r\n" + longLine + "\r\nnext");
    widgets::ScrollBar* bar = text->getHorizontalBar();
    ASSERT_GT(bar->getMaximum(), text->getClientArea().width);
    text->setSelection(text->getOffsetAtLine(1) + 2, text->getOffsetAtLine(2) + 1);
    text->invokeAction(StyledText::Action::DELETE_NEXT);
    ASSERT_EQ(text->getText(), "short\r\nabext");
    auto fresh = StyledText::create(shell.get(), KIT::V_SCROLL | KIT::H_SCROLL);
    const Rectangle bounds = text->getBounds();
    fresh->setBounds(bounds.x, bounds.y, bounds.width, bounds.height);
    fresh->setText(text->getText());
    widgets::test::pump(display.get());
    const std::pair<const char*, std::function<int(StyledText*)>> queries[] = {
        {"bar maximum", [](StyledText* t) { return t->getHorizontalBar()->getMaximum(); }},
        {"bar shown", [](StyledText* t) { return int{t->getHorizontalBar()->getVisible()}; }},
        {"preferred width", [](StyledText* t) { return t->computeSize(KIT::DEFAULT, KIT::DEFAULT, true).x; }},
        {"farthest scroll",
         [](StyledText* t) {
             t->setHorizontalPixel(1000000);
             return t->getHorizontalPixel();
         }},
    };
    for (const auto& [name, query] : queries) EXPECT_EQ(query(text.get()), query(fresh.get())) << name;
    fresh->dispose();
}

TEST_F(StyledTextScroll, WordWrapMakesLinesVariableAndRewrapsOnResize) {
    auto single = StyledText::create(shell.get(), KIT::SINGLE);
    single->setWordWrap(true);
    EXPECT_FALSE(single->getWordWrap());
    const std::string words = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda";
    text->setText(words + "\r\nsecond");
    EXPECT_TRUE(text->isFixedLineHeight());
    text->setWordWrap(true);
    EXPECT_FALSE(text->isFixedLineHeight());
    EXPECT_EQ(text->getWrapWidth(), text->getClientArea().width);
    const int wrappedRows = text->getLinePixel(1) / lineHeight;
    EXPECT_GE(wrappedRows, 2);
    EXPECT_EQ(text->getLineIndex(text->getLinePixel(1) - 1), 0);
    // Wider: fewer rows for the first line.
    text->setSize(text->getSize().x * 3, text->getSize().y);
    EXPECT_LT(text->getLinePixel(1) / lineHeight, wrappedRows);
    // Sizing with a width hint wraps at it.
    const Point size = text->computeSize(100, KIT::DEFAULT, false);
    const Rectangle trim = text->computeTrim(0, 0, 0, 0);
    EXPECT_GT(size.y - trim.height, 3 * lineHeight);
    EXPECT_EQ(size.x - trim.width, 100 + text->getCaretWidth());
}

TEST_F(StyledTextScroll, ATypedCharacterRepaintsOnlyItsLine) {
    text->setText(numberedLines(8));
    text->setCaretOffset(2);
    const RECT sameLine = damage([&] { text->replaceTextRange(2, 0, "x"); });
    EXPECT_LT(sameLine.top, sameLine.bottom);
    EXPECT_LE(sameLine.bottom, lineHeight);
    // A new line moves the pixels of the lines below it: only the two lines it touches are drawn.
    const RECT newLine = damage([&] { text->replaceTextRange(2, 0, "\r\n"); });
    EXPECT_EQ(newLine.top, 0);
    EXPECT_EQ(newLine.bottom, 2 * lineHeight);
    // A new selection draws the old and the new one, not the rest of the line.
    const int line5 = text->getOffsetAtLine(5);
    text->setSelection(line5, line5 + 2);
    const RECT grown = damage([&] { text->setSelectionRange(line5, 3); });
    EXPECT_GE(grown.top, 5 * lineHeight);
    EXPECT_LE(grown.bottom, 6 * lineHeight);
    EXPECT_LE(grown.right, text->getLocationAtOffset(line5 + 4).x);
    // A style on one line draws that line only.
    const int line3 = text->getOffsetAtLine(3);
    const RECT styled = damage([&] { text->setStyleRange(make<StyleRange>(line3, 2, nullptr, nullptr, KIT::BOLD)); });
    EXPECT_EQ(styled.top, 3 * lineHeight);
    EXPECT_EQ(styled.bottom, 4 * lineHeight);
}

// Counts the embedded objects painted per line and paints each as a small block.
class ObjectPainter : public Object, public widgets::Listener {
public:
    explicit ObjectPainter(int lineHeight) : lineHeight_(lineHeight) {}
    void handleEvent(widgets::Event* e) override {
        auto* event = static_cast<StyledTextEvent*>(e);
        if (event->y >= lineHeight_) ++belowFirstLine;
        event->gc->fillRectangle(event->x, event->y, 6, 4);
    }
    int belowFirstLine = 0;

private:
    int lineHeight_;
};

// The client area's pixels as the screen shows them.
std::vector<uint8_t> pixelsOf(StyledText* text) {
    const Rectangle area = text->getClientArea();
    auto image = graphics::Image::withSize(text->getDisplay(), area.width, area.height);
    auto gc = graphics::GC::create(text);
    gc->copyAreaToImage(image.get(), 0, 0);
    gc->dispose();
    std::vector<uint8_t> pixels = image->getImageData()->data;
    image->dispose();
    return pixels;
}

TEST_F(StyledTextScroll, TypingPastTheRightEdgeDrawsOnlyTheLinesReachingTheExposedStrip) {
    // The first line is the longest, so each character typed at its end scrolls by that character.
    text->setText(std::string(60, 'w') + "\r\n" + numberedLines(12));
    auto object = make<StyleRange>();
    object->metrics = make<graphics::GlyphMetrics>(0, 0, 8);
    for (int line = 0; line < 10; ++line) {
        auto style = object->clone();
        style->start = text->getOffsetAtLine(line) + 1;
        style->length = 1;
        text->setStyleRange(style);
    }
    // A line background still reaches the exposed strip and must be filled there.
    text->setLineBackground(3, 1, graphics::Color::create(display.get(), 200, 230, 255));
    auto painter = make<ObjectPainter>(lineHeight);
    text->addListener(StyledTextEvent::PaintObject, painter.get());
    text->setFocus();
    text->setCaretOffset(60);
    text->showSelection();
    text->update();
    widgets::test::pump(display.get());
    for (int key = 0; key < 3; ++key) {
        SCOPED_TRACE(key);
        const int before = text->getHorizontalPixel();
        painter->belowFirstLine = 0;
        SendMessageW(hwnd(), WM_CHAR, L'w', 1);
        text->update();
        EXPECT_GT(text->getHorizontalPixel(), before);
        EXPECT_LT(text->getHorizontalPixel() - before, text->getClientArea().width / 4) << "one character";
        // The other lines end far left of the strip: none of them is drawn again.
        EXPECT_EQ(painter->belowFirstLine, 0);
        // What the scroll left on screen is what a full repaint draws.
        const std::vector<uint8_t> scrolled = pixelsOf(text.get());
        text->redraw();
        text->update();
        EXPECT_TRUE(scrolled == pixelsOf(text.get()));
    }
    // Back at the left edge every line's object shows again.
    painter->belowFirstLine = 0;
    text->setHorizontalPixel(0);
    text->update();
    EXPECT_EQ(painter->belowFirstLine, 9);
}

// SetScrollInfo calls that ask the system to draw a bar.
int barDraws = 0;
kit_test::ImportSwap* scrollInfoSwap = nullptr;
int WINAPI countBarDraws(HWND hwnd, int type, LPCSCROLLINFO info, BOOL redraw) {
    if (redraw) ++barDraws;
    return reinterpret_cast<decltype(&SetScrollInfo)>(scrollInfoSwap->original())(hwnd, type, info, redraw);
}

// The pixels of the horizontal bar as the window shows them.
std::vector<uint32_t> horizontalBarPixels(HWND hwnd) {
    SCROLLBARINFO info{};
    info.cbSize = sizeof info;
    RECT window{};
    if (!GetScrollBarInfo(hwnd, OBJID_HSCROLL, &info) || !GetWindowRect(hwnd, &window)) return {};
    RECT bar = info.rcScrollBar;
    OffsetRect(&bar, -window.left, -window.top);
    return widgets::test::windowPixels(hwnd, bar);
}

// The thumb of the horizontal bar as the system places it.
std::pair<LONG, LONG> horizontalThumb(HWND hwnd) {
    SCROLLBARINFO info{};
    info.cbSize = sizeof info;
    if (!GetScrollBarInfo(hwnd, OBJID_HSCROLL, &info)) return {-1, -1};
    return {info.xyThumbTop, info.xyThumbBottom};
}

// Drawing a bar is a synchronous trip to the display: a key that widens the
// text and scrolls to the caret sets range and position but draws the bar
// once, as it stands at the end, and only when its thumb moved; a key that
// changes neither draws none.
TEST_F(StyledTextScroll, ATypedKeyDrawsTheHorizontalBarAtMostOnce) {
    // In the first text the first line is the longest, so each character
    // typed at its end widens the text and scrolls by that character; line 5
    // stays short. In the second the last line is far longer than the view:
    // its thumb is as small as a thumb gets and stays at the end of the bar.
    const std::string longestFirst = std::string(60, 'w') + "\r\n" + numberedLines(12);
    const std::string farLongerLast = numberedLines(12) + "\r\n" + std::string(4000, 'w');
    text->setFocus();
    widgets::ScrollBar* bar = text->getHorizontalBar();
    ASSERT_NE(bar, nullptr);
    struct Case {
        const char* name;
        const std::string& text;
        int line;
        bool atLineEnd;  // else two characters into the line
        bool widensAndScrolls;
        bool thumbStays;
    };
    const Case cases[] = {
        {"at the end of the longest line", longestFirst, 0, true, true, false},
        {"inside a short line", longestFirst, 5, false, false, true},
        {"at the end of a line far longer than the view", farLongerLast, 12, true, true, true},
    };
    kit_test::ImportSwap swap("user32.dll", "SetScrollInfo", reinterpret_cast<void*>(&countBarDraws));
    ASSERT_TRUE(swap.found());
    scrollInfoSwap = &swap;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (text->getText() != c.text) text->setText(c.text);
        const int lineStart = text->getOffsetAtLine(c.line);
        text->setCaretOffset(lineStart + (c.atLineEnd ? static_cast<int>(text->getLine(c.line).size()) : 2));
        text->showSelection();
        text->update();
        widgets::test::pump(display.get());
        for (int key = 0; key < 3; ++key) {
            SCOPED_TRACE(key);
            const int pixel = text->getHorizontalPixel();
            const int maximum = bar->getMaximum();
            const auto thumb = horizontalThumb(hwnd());
            barDraws = 0;
            SendMessageW(hwnd(), WM_CHAR, L'w', 1);
            EXPECT_EQ(text->getHorizontalPixel() > pixel, c.widensAndScrolls);
            EXPECT_EQ(bar->getMaximum() > maximum, c.widensAndScrolls);
            EXPECT_EQ(bar->getSelection(), text->getHorizontalPixel());
            const bool thumbMoved = horizontalThumb(hwnd()) != thumb;
            if (c.thumbStays) {
                EXPECT_FALSE(thumbMoved);
            }
            EXPECT_EQ(barDraws, thumbMoved ? 1 : 0);
            // The bar shows what a redraw of the whole frame draws.
            text->update();
            const std::vector<uint32_t> shown = horizontalBarPixels(hwnd());
            ASSERT_FALSE(shown.empty());
            RedrawWindow(hwnd(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
            EXPECT_TRUE(shown == horizontalBarPixels(hwnd()));
        }
    }
    scrollInfoSwap = nullptr;
}

TEST_F(StyledTextScroll, LineAttributesAreCheckedAndMoveTheText) {
    text->setText("one\r\ntwo\r\nthree");
    EXPECT_EQ(errorCode([&] { text->setLineAlignment(2, 2, KIT::CENTER); }), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_EQ(errorCode([&] { text->setLineIndent(-1, 1, 4); }), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_EQ(errorCode([&] { (void)text->getLineAlignment(4); }), KIT::ERROR_ARGUMENT_NOT_VALID);
    // The line count itself answers the widget's default instead of reading past the lines.
    EXPECT_EQ(text->getLineAlignment(3), KIT::LEFT);
    EXPECT_EQ(text->getLineIndent(3), 0);
    EXPECT_EQ(text->getLineBullet(3), nullptr);
    EXPECT_EQ(text->getLineBackground(3), nullptr);
    text->setLineIndent(1, 1, 30);
    EXPECT_EQ(text->getLineIndent(1), 30);
    EXPECT_EQ(text->getLocationAtOffset(5).x, 30);
    auto bulletStyle = make<StyleRange>();
    bulletStyle->metrics = make<graphics::GlyphMetrics>(0, 0, 40);
    text->setLineBullet(0, 3, make<Bullet>(bulletStyle, Bullet::NUMBER));
    EXPECT_EQ(text->getLocationAtOffset(0).x, 40);
    EXPECT_EQ(text->getLocationAtOffset(5).x, 70);  // indent and bullet add up
    EXPECT_NE(text->getLineBullet(2), nullptr);
    auto red = graphics::Color::create(display.get(), 255, 0, 0);
    text->setLineBackground(2, 1, red);
    EXPECT_EQ(text->getLineBackground(2), red);
    text->setLineBackground(2, 1, nullptr);
    EXPECT_EQ(text->getLineBackground(2), nullptr);
}

TEST_F(StyledTextScroll, TheLayoutCacheFollowsTheTopLineAndKeepsMeasuredLayouts) {
    text->setText(numberedLines(400));
    // A renderer of its own over the widget's content and view.
    auto renderer = make<StyledTextRenderer>(display.get(), text.get());
    renderer->setContent(text->getContent());
    renderer->setFont(text->getFont(), 4);
    renderer->calculate(0, 1);
    const Ref<graphics::TextLayout> first = renderer->getTextLayout(0);
    renderer->disposeTextLayout(first);  // cached: kept, not disposed
    EXPECT_FALSE(first->isDisposed());
    EXPECT_EQ(renderer->getTextLayout(0), first);
    // Beyond the cache every request makes a layout of its own.
    const Ref<graphics::TextLayout> outside = renderer->getTextLayout(300);
    EXPECT_NE(renderer->getTextLayout(300), outside);
    renderer->disposeTextLayout(outside);
    EXPECT_TRUE(outside->isDisposed());
    // The cache starts one line above the top line: line 0 leaves it, line 149 is in.
    text->setTopIndex(150);
    renderer->calculate(149, 1);
    const Ref<graphics::TextLayout> above = renderer->getTextLayout(149);
    EXPECT_EQ(renderer->getTextLayout(149), above);
    EXPECT_TRUE(first->isDisposed());
    // A line marked unmeasured gets a fresh layout.
    renderer->reset(149, 1);
    EXPECT_NE(renderer->getTextLayout(149), above);
    EXPECT_EQ(renderer->getHeight(), 400 * lineHeight);  // fixed heights: no margins
    renderer->dispose();
}

TEST_F(StyledTextScroll, ALentLineLayoutIsGivenBackOnEveryWayOutOfItsScope) {
    text->setText(numberedLines(400));
    auto renderer = make<StyledTextRenderer>(display.get(), text.get());
    renderer->setContent(text->getContent());
    renderer->setFont(text->getFont(), 4);
    renderer->calculate(0, 1);
    Ref<graphics::TextLayout> cached, outside;
    try {
        const LineLayout inCache(*renderer, 0);
        const LineLayout beyondCache(*renderer, 300);
        cached = Ref<graphics::TextLayout>(inCache.get());
        outside = Ref<graphics::TextLayout>(beyondCache.get());
        throw std::runtime_error("leaves early");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(cached->isDisposed()) << "a cached layout is kept";
    EXPECT_TRUE(outside->isDisposed()) << "a layout beyond the cache is disposed";
    renderer->dispose();
}

TEST_F(StyledTextScroll, VariableHeightsAreMeasuredInTheBackgroundForTheScrollBar) {
    text->setText(numberedLines(300));
    text->setMargins(0, 5, 0, 7);
    text->setWordWrap(true);
    // Background measuring ends with the bar's maximum at the measured height plus the margins.
    const int expected = 300 * lineHeight + 12;
    const auto end = GetTickCount64() + 5000;
    while (text->getVerticalBar()->getMaximum() != expected && GetTickCount64() < end) {
        widgets::test::pump(display.get());
        Sleep(5);
    }
    EXPECT_EQ(text->getVerticalBar()->getMaximum(), expected);
    text->setTopIndex(100);
    EXPECT_EQ(text->getTopIndex(), 100);
    EXPECT_EQ(text->getLinePixel(100), 5);  // the top margin stays
    EXPECT_EQ(text->getTopPixel(), 100 * lineHeight);
}

// A drag that leaves the text downwards, comes back and leaves again before
// a step has run keeps one scrolling step going, not one per departure.
TEST_F(StyledTextScroll, AutomaticScrollingTakenUpAgainRunsOnce) {
    text->setText(numberedLines(500));
    auto mouse = [&](EventType type, int x, int y) {
        auto e = make<widgets::Event>();
        e->button = 1;
        e->count = 1;
        e->x = x;
        e->y = y;
        text->notifyListeners(type, e);
    };
    const int below = text->getClientArea().height + lineHeight;
    auto pendingTimers = [&] {
        const std::vector<int>& ids = display->timerIds();
        return std::count_if(ids.begin(), ids.end(), [](int id) { return id != 0; });
    };
    mouse(KIT::MouseDown, 5, 5);
    const auto timers = pendingTimers();
    mouse(KIT::MouseMove, 5, below);
    mouse(KIT::MouseMove, 5, 5);
    mouse(KIT::MouseMove, 5, below);
    // Two steps have run once the view has moved two lines: by then the step
    // started first has run too.
    const int top = text->getTopPixel();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (text->getTopPixel() < top + 2 * lineHeight && std::chrono::steady_clock::now() < deadline) {
        if (!display->readAndDispatch()) Sleep(5);
    }
    ASSERT_GE(text->getTopPixel(), top + 2 * lineHeight);
    EXPECT_EQ(pendingTimers(), timers + 1);
    mouse(KIT::MouseUp, 5, below);
}

TEST_F(StyledTextScroll, AWidgetWithoutRoomStillAnswersAndMoves) {
    for (const int style : {KIT::V_SCROLL | KIT::H_SCROLL, KIT::V_SCROLL | KIT::WRAP}) {
        auto empty = StyledText::create(shell.get(), style);
        empty->setBounds(0, 0, 0, 0);
        empty->setText(numberedLines(30));
        SCOPED_TRACE(style);
        EXPECT_EQ(empty->getWrapWidth(), (style & KIT::WRAP) ? 1 : -1);
        EXPECT_GE(empty->getFullyVisibleLineCount(), 0);
        EXPECT_GE(empty->getPartialBottomIndex(), 0);
        empty->setTopIndex(5);
        empty->setTopPixel(3 * lineHeight);
        empty->setHorizontalPixel(50);
        for (const int action :
             {StyledText::Action::PAGE_DOWN, StyledText::Action::LINE_DOWN, StyledText::Action::PAGE_UP,
              StyledText::Action::WINDOW_END, StyledText::Action::SELECT_PAGE_DOWN, StyledText::Action::LINE_END})
            empty->invokeAction(action);
        EXPECT_GE(empty->getTopIndex(), 0);
        EXPECT_LT(empty->getTopIndex(), 30);
        EXPECT_GE(empty->getCaretOffset(), 0);
        EXPECT_GT(empty->computeSize(0, KIT::DEFAULT, false).y, 0);
        empty->dispose();
    }
}

TEST_F(StyledTextScroll, TheDropEffectShowsACaretAndScrollsWhenThePointerRests) {
    text->setText(numberedLines(40));
    auto* effect = dynamic_cast<StyledTextDropTargetEffect*>(text->getKeyedData("DEFAULT_DROP_TARGET_EFFECT").get());
    ASSERT_NE(effect, nullptr);
    text->setTopIndex(5);
    // Events carry display coordinates.
    const auto over = [&](int x, int y, int feedback) {
        auto record = make<dnd::DNDEvent>();
        record->widget = text.get();
        const Point local(x, y);
        const Point onScreen = text->toDisplayPoint(&local);
        record->x = onScreen.x;
        record->y = onScreen.y;
        record->feedback = feedback;
        dnd::DropTargetEvent event(record.get());
        effect->dragOver(&event);
    };
    auto enter = make<dnd::DNDEvent>();
    enter->widget = text.get();
    dnd::DropTargetEvent entered(enter.get());
    effect->dragEnter(&entered);
    const int onLine7 = 2 * lineHeight + 1;
    over(0, onLine7, dnd::DND::FeedbackSelect);
    EXPECT_EQ(effect->getCurrentOffset(), text->getOffsetAtLine(7));
    // The right half of a character puts the caret after it.
    const int afterFirst = text->getLocationAtOffset(text->getOffsetAtLine(7) + 1).x;
    over(afterFirst - 1, onLine7, dnd::DND::FeedbackSelect);
    EXPECT_EQ(effect->getCurrentOffset(), text->getOffsetAtLine(7) + 1);
    // Resting near the top edge for 100 ms scrolls up by a line.
    over(5, 2, dnd::DND::FeedbackScroll);
    EXPECT_EQ(text->getTopIndex(), 5);
    Sleep(150);
    over(8, 3, dnd::DND::FeedbackScroll);
    EXPECT_EQ(text->getTopIndex(), 4);
    // Dropping moves the caret to the drop position.
    dnd::DropTargetEvent accepted(enter.get());
    effect->dropAccept(&accepted);
    EXPECT_EQ(text->getCaretOffset(), text->getOffsetAtLine(7) + 1);
    EXPECT_EQ(effect->getCurrentOffset(), -1);
    effect->dragLeave(&entered);
    // Resting over an empty text starts no wait: once there is text again,
    // the pointer must rest there afresh before it scrolls.
    text->setText("");
    effect->dragEnter(&entered);
    over(5, 2, dnd::DND::FeedbackScroll);
    Sleep(150);
    text->setText(numberedLines(40));
    text->setTopIndex(5);
    over(5, 2, dnd::DND::FeedbackScroll);
    EXPECT_EQ(text->getTopIndex(), 5);
    effect->dragLeave(&entered);
    // The right half of a character of several bytes puts the caret after
    // the whole character, never between its bytes.
    text->setText("\xE4\xB8\xAD\xE4\xB8\xAD");
    text->setTopIndex(0);
    effect->dragEnter(&entered);
    const Rectangle wide = text->getTextBounds(0, 2);
    over(wide.x + wide.width - wide.width / 4, wide.y + 1, dnd::DND::FeedbackSelect);
    EXPECT_EQ(effect->getCurrentOffset(), 3);
    effect->dragLeave(&entered);
}

// Black pixels the screen shows inside `rect` of the widget.
int blackPixelsIn(StyledText* text, const Rectangle& rect) {
    const Rectangle area = text->getClientArea();
    auto image = graphics::Image::withSize(text->getDisplay(), area.width, area.height);
    auto gc = graphics::GC::create(text);
    gc->copyAreaToImage(image.get(), 0, 0);
    gc->dispose();
    const Ref<graphics::ImageData> data = image->getImageData();
    image->dispose();
    int black = 0;
    for (int y = std::max(0, rect.y); y < std::min(area.height, rect.y + rect.height); ++y)
        for (int x = std::max(0, rect.x); x < std::min(area.width, rect.x + rect.width); ++x)
            black += data->palette->getRGB(data->getPixel(x, y)) == graphics::RGB(0, 0, 0);
    return black;
}

TEST_F(StyledTextScroll, LeavingErasesTheDropCaretAndAShrunkTextKeepsTheEffectWorking) {
    text->setText(numberedLines(40));
    auto* effect = dynamic_cast<StyledTextDropTargetEffect*>(text->getKeyedData("DEFAULT_DROP_TARGET_EFFECT").get());
    ASSERT_NE(effect, nullptr);
    const auto listening = [&] {
        const std::vector<widgets::Listener*> paint = text->getListeners(KIT::Paint);
        return std::find(paint.begin(), paint.end(), effect) != paint.end();
    };
    auto record = make<dnd::DNDEvent>();
    record->widget = text.get();
    dnd::DropTargetEvent event(record.get());
    // Events carry display coordinates, taken when the event is made.
    const auto over = [&](int x, int y) {
        auto moved = make<dnd::DNDEvent>();
        moved->widget = text.get();
        const Point local(x, y);
        const Point onScreen = text->toDisplayPoint(&local);
        moved->x = onScreen.x;
        moved->y = onScreen.y;
        moved->feedback = dnd::DND::FeedbackSelect;
        dnd::DropTargetEvent overEvent(moved.get());
        effect->dragOver(&overEvent);
    };
    // Right of line 7's text the caret stands on the background alone.
    effect->dragEnter(&event);
    EXPECT_TRUE(listening());
    over(180, 7 * lineHeight + 1);
    const int lineEnd = text->getOffsetAtLine(7) + static_cast<int>(text->getLine(7).size());
    ASSERT_EQ(effect->getCurrentOffset(), lineEnd);
    const Point at = text->getLocationAtOffset(lineEnd);
    const Rectangle caret(at.x, at.y, StyledTextDropTargetEffect::CARET_WIDTH, lineHeight);
    text->update();
    EXPECT_EQ(blackPixelsIn(text.get(), caret), caret.width * caret.height);
    effect->dragLeave(&event);
    EXPECT_FALSE(listening());
    text->update();
    EXPECT_EQ(blackPixelsIn(text.get(), caret), 0) << "leaving erases the caret";
    text->redraw();
    text->update();
    EXPECT_EQ(blackPixelsIn(text.get(), caret), 0) << "and paints it no more";

    // The text shrinks under a drop caret: leaving, painting and moving on
    // go on without the offset that is gone.
    effect->dragEnter(&event);
    over(180, 7 * lineHeight + 1);
    text->setText("ab");
    EXPECT_EQ(errorCode([&] { text->update(); }), ErrorCode{});
    EXPECT_EQ(errorCode([&] { effect->dragLeave(&event); }), ErrorCode{});
    EXPECT_FALSE(listening());
    effect->dragEnter(&event);
    over(180, 7 * lineHeight + 1);
    text->setText("ab");
    EXPECT_EQ(errorCode([&] { over(1, 1); }), ErrorCode{});
    EXPECT_EQ(effect->getCurrentOffset(), 0);
    text->setText("");
    EXPECT_EQ(errorCode([&] { effect->dropAccept(&event); }), ErrorCode{});
    EXPECT_EQ(text->getCaretOffset(), 0);
    effect->dragLeave(&event);
    text->redraw();
    EXPECT_EQ(errorCode([&] { text->update(); }), ErrorCode{});
}

}  // namespace
}  // namespace kit::custom
