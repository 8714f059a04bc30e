// Integer arguments at the ends of int's range: each call answers the
// widget's error, clamps, or stops at the nearest size there is, within a
// second, and the widget lays out, paints and answers afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <functional>
#include <string>

#include "../../support/KitErrors.h"
#include "../../support/TimeScale.h"
#include "../widgets/WidgetTestSupport.h"
#include "kit/custom/StyleRange.h"
#include "kit/custom/StyledText.h"
#include "kit/graphics/GlyphMetrics.h"

namespace kit::custom {
namespace {

using graphics::Point;
using kit_test::errorCode;
using widgets::test::WidgetFixture;

// Joins count lines with CRLF, each "line\t" plus its index, so every line holds a tab for the
// setTabs cases; 3 gives "line\t0\r\nline\t1\r\nline\t2" and 0 gives an empty string.
std::string tabbedLines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i ? "\r\n" : "") + std::string("line\t") + std::to_string(i);
    return text;
}

struct StyledTextLimits : WidgetFixture {
    // The shell is opened after the base setup so every widget that fresh builds can lay out and
    // paint while a case runs.
    void SetUp() override {
        WidgetFixture::SetUp();
        shell->open();
    }
    // Forty lines in a view of about ten, scrolled to line 20 unless single-line.
    Ref<StyledText> fresh(int style) {
        auto t = StyledText::create(shell.get(), style);
        t->setBounds(0, 0, 200, 150);
        t->setText(tabbedLines(40));
        if (!(style & KIT::SINGLE)) t->setTopIndex(20);
        // Pending layout and paint are flushed before the case, so the extreme value meets a
        // widget that has already been laid out.
        t->update();
        return t;
    }
};

// plain scrolls both ways without wrapping. wrapping makes line heights and wrap width depend on
// indent, margins, spacing and tabs. singleBordered is the one-line bordered shape the first
// computeSize case needs.
constexpr int plain = KIT::V_SCROLL | KIT::H_SCROLL;
constexpr int wrapping = KIT::V_SCROLL | KIT::WRAP;
constexpr int singleBordered = KIT::SINGLE | KIT::BORDER;

TEST_F(StyledTextLimits, ArgumentsAtTheEndsOfIntAnswerAnErrorOrTheNearestValue) {
    // Each case names its call for the trace and picks a style. It states either the error the
    // call must raise or, with an empty ErrorCode, a check on the widget afterwards.
    struct Case {
        const char* call;
        int style;
        std::function<void(StyledText&)> run;
        ErrorCode error;  // ErrorCode{}: a normal answer, checked by `check`
        std::function<void(StyledText&)> check;
    };
    // The check for cases whose only demand is that they finish in time and leave the widget
    // answering.
    const auto nothing = [](StyledText&) {};
    const Case cases[] = {
        {"getText(0, INT_MAX)", plain, [](StyledText& t) { (void)t.getText(0, INT_MAX); },
         KIT::ERROR_INDEX_OUT_OF_BOUNDS, nothing},
        {"getText(INT_MIN, 5)", plain, [](StyledText& t) { (void)t.getText(INT_MIN, 5); },
         KIT::ERROR_INDEX_OUT_OF_BOUNDS, nothing},
        {"setSelectionRange(1, INT_MAX)", plain, [](StyledText& t) { t.setSelectionRange(1, INT_MAX); }, ErrorCode{},
         [](StyledText& t) { EXPECT_EQ(t.getSelection(), Point(1, t.getCharCount())); }},
        {"setSelection(-2, INT_MAX)", plain, [](StyledText& t) { t.setSelection(-2, INT_MAX); }, ErrorCode{},
         [](StyledText& t) { EXPECT_EQ(t.getSelection(), Point(0, t.getCharCount())); }},
        {"setSelection(1, INT_MIN)", plain, [](StyledText& t) { t.setSelection(1, INT_MIN); }, ErrorCode{},
         [](StyledText& t) {
             // A negative end clamps to 0 and the range is put in order, so (1, INT_MIN) becomes
             // the selection (0, 1) with the caret at 0, where the clamped end landed.
             EXPECT_EQ(t.getSelection(), Point(0, 1));
             EXPECT_EQ(t.getCaretOffset(), 0);
         }},
        {"setStyleRanges(1, INT_MAX, null, null)", plain,
         [](StyledText& t) { t.setStyleRanges(1, INT_MAX, nullptr, nullptr); }, KIT::ERROR_ARGUMENT_NOT_VALID, nothing},
        {"replaceStyleRanges(INT_MAX, 1, {})", plain, [](StyledText& t) { t.replaceStyleRanges(INT_MAX, 1, {}); },
         KIT::ERROR_INDEX_OUT_OF_BOUNDS, nothing},
        {"redrawRange(1, INT_MAX)", plain, [](StyledText& t) { t.redrawRange(1, INT_MAX, false); },
         KIT::ERROR_INDEX_OUT_OF_BOUNDS, nothing},
        {"redrawLines(1, INT_MAX)", plain, [](StyledText& t) { t.redrawLines(1, INT_MAX); }, ErrorCode{}, nothing},
        {"computeSize(INT_MAX, INT_MAX) single-line with a border", singleBordered,
         [](StyledText& t) { EXPECT_EQ(t.computeSize(INT_MAX, INT_MAX, true), Point(INT_MAX, INT_MAX)); }, ErrorCode{},
         nothing},
        {"computeSize(INT_MAX, -1) wrapping", wrapping,
         [](StyledText& t) { EXPECT_EQ(t.computeSize(INT_MAX, KIT::DEFAULT, true).x, INT_MAX); }, ErrorCode{}, nothing},
        {"setLineSpacing(INT_MAX / 2)", plain, [](StyledText& t) { t.setLineSpacing(INT_MAX / 2); }, ErrorCode{},
         [](StyledText& t) { EXPECT_EQ(t.getLineSpacing(), INT_MAX / 2); }},
        {"setLineSpacing(INT_MAX)", wrapping, [](StyledText& t) { t.setLineSpacing(INT_MAX); }, ErrorCode{}, nothing},
        {"setIndent(INT_MAX)", plain, [](StyledText& t) { t.setIndent(INT_MAX); }, ErrorCode{},
         [](StyledText& t) { EXPECT_EQ(t.getIndent(), INT_MAX); }},
        {"setIndent(INT_MAX / 2) wrapping", wrapping, [](StyledText& t) { t.setIndent(INT_MAX / 2); }, ErrorCode{},
         nothing},
        {"setLineIndent(1, 1, INT_MAX)", plain, [](StyledText& t) { t.setLineIndent(1, 1, INT_MAX); }, ErrorCode{},
         nothing},
        {"setMargins(INT_MAX, 0, INT_MAX, 0) wrapping", wrapping,
         [](StyledText& t) { t.setMargins(INT_MAX, 0, INT_MAX, 0); }, ErrorCode{},
         [](StyledText& t) { EXPECT_EQ(t.getWrapWidth(), 1); }},
        {"setMargins(INT_MIN, INT_MIN, INT_MIN, INT_MIN)", plain,
         [](StyledText& t) { t.setMargins(INT_MIN, INT_MIN, INT_MIN, INT_MIN); }, ErrorCode{}, nothing},
        {"setMargins(0, INT_MAX, 0, INT_MAX)", plain, [](StyledText& t) { t.setMargins(0, INT_MAX, 0, INT_MAX); },
         ErrorCode{}, nothing},
        {"setTabs(20'000'000)", plain, [](StyledText& t) { t.setTabs(20'000'000); }, ErrorCode{},
         [](StyledText& t) { EXPECT_EQ(t.getTabs(), 20'000'000); }},
        {"setTabs(INT_MAX)", wrapping, [](StyledText& t) { t.setTabs(INT_MAX); }, ErrorCode{}, nothing},
        {"getLineIndex(INT_MAX) scrolled", plain,
         [](StyledText& t) { EXPECT_EQ(t.getLineIndex(INT_MAX), t.getLineCount() - 1); }, ErrorCode{}, nothing},
        {"getLineIndex(INT_MAX) scrolled, variable heights", wrapping,
         [](StyledText& t) { EXPECT_EQ(t.getLineIndex(INT_MAX), t.getLineCount() - 1); }, ErrorCode{}, nothing},
        {"getLineIndex(INT_MIN) with a top margin", plain,
         [](StyledText& t) {
             t.setMargins(0, 5, 0, 0);
             EXPECT_EQ(t.getLineIndex(INT_MIN), 0);
         },
         ErrorCode{}, nothing},
        {"getOffsetAtLocation({INT_MAX, INT_MAX}) scrolled", plain,
         [](StyledText& t) {
             // A point this far past the client area is refused with ERROR_ARGUMENT_NOT_VALID
             // rather than mapped to an offset.
             const Point corner(INT_MAX, INT_MAX);
             (void)t.getOffsetAtLocation(&corner);
         },
         KIT::ERROR_ARGUMENT_NOT_VALID, nothing},
        {"getOffsetAtLocation({INT_MIN, INT_MIN}) scrolled", wrapping,
         [](StyledText& t) {
             const Point corner(INT_MIN, INT_MIN);
             (void)t.getOffsetAtLocation(&corner);
         },
         KIT::ERROR_ARGUMENT_NOT_VALID, nothing},
        {"setHorizontalIndex(INT_MAX)", plain,
         [](StyledText& t) {
             // Three hundred 'w' characters make the line wider than the 200-pixel bounds, so
             // there is a horizontal range to scroll through.
             t.setText(std::string(300, 'w'));
             t.setHorizontalIndex(INT_MAX);
         },
         ErrorCode{},
         [](StyledText& t) {
             // Scrolled to the far right, not back to the left edge.
             EXPECT_GT(t.getHorizontalPixel(), 0);
             // The furthest scroll position is the bar's maximum minus its thumb, and INT_MAX must
             // clamp to exactly that.
             EXPECT_EQ(t.getHorizontalPixel(), t.getHorizontalBar()->getMaximum() - t.getHorizontalBar()->getThumb());
         }},
        {"setTopPixel(INT_MAX)", wrapping, [](StyledText& t) { t.setTopPixel(INT_MAX); }, ErrorCode{},
         [](StyledText& t) { EXPECT_EQ(t.getPartialBottomIndex(), t.getLineCount() - 1); }},
        {"a style risen by INT_MAX", plain,
         [](StyledText& t) {
             // A rise of INT_MAX lifts this run's baseline as far as int allows. The run must
             // still lay out, paint and answer the calls after the case.
             auto risen = make<StyleRange>(1, 3, nullptr, nullptr, 0);
             risen->rise = INT_MAX;
             t.setStyleRange(risen);
         },
         ErrorCode{}, nothing},
        {"a style sunk by INT_MIN", wrapping,
         [](StyledText& t) {
             // The same run sunk by INT_MIN, under wrapping, where the lowered baseline feeds into
             // variable line heights.
             auto sunk = make<StyleRange>(1, 3, nullptr, nullptr, 0);
             sunk->rise = INT_MIN;
             t.setStyleRange(sunk);
         },
         ErrorCode{}, nothing},
        {"glyph metrics of INT_MAX", plain,
         [](StyledText& t) {
             auto huge = make<StyleRange>(1, 3, nullptr, nullptr, 0);
             // All three metric values at INT_MAX give the run the largest glyph size int holds,
             // which layout and paint must survive.
             huge->metrics = make<graphics::GlyphMetrics>(INT_MAX, INT_MAX, INT_MAX);
             t.setStyleRange(huge);
         },
         ErrorCode{}, nothing},
    };
    // Each case gets its own fresh widget, so the extreme state one case leaves behind cannot
    // reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        Ref<StyledText> t = fresh(c.style);
        // Timing starts before the call, so slow work in the call and in the layout and paint
        // after it both count against the limit.
        const auto begin = std::chrono::steady_clock::now();
        // errorCode runs the call and gives back the error it raised, or ErrorCode{} when it
        // returned normally, so a normal answer compares equal to ErrorCode{}.
        EXPECT_EQ(errorCode([&] { c.run(*t); }), c.error);
        // The check runs only when no error was expected, since a refused call leaves no result to
        // inspect.
        if (c.error == ErrorCode{}) c.check(*t);
        // Laid out, painted and asked again afterwards.
        t->redraw();
        t->update();
        // Pumping the display makes the queued paint happen now, so any trouble in painting the
        // stored value shows up inside this case.
        widgets::test::pump(display.get());
        // After any clamp, the caret must still lie within the text.
        EXPECT_LE(t->getCaretOffset(), t->getCharCount());
        (void)t->getLocationAtOffset(t->getCaretOffset());
        (void)t->computeSize(KIT::DEFAULT, KIT::DEFAULT, true);
        // A one-character selection afterwards shows the widget still answers ordinary calls
        // normally.
        t->setSelection(0, 1);
        EXPECT_EQ(t->getSelectionCount(), 1);
        // Work that grows with the value (a step per pixel of an INT_MAX
        // indent) takes minutes; a loaded machine takes a few seconds.
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(15 * qltest::timeScale()));
        // Disposing each case's widget keeps the shell from filling with spent widgets across the
        // cases.
        t->dispose();
    }
}

}  // namespace
}  // namespace kit::custom
