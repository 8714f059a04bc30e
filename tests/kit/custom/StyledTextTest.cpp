/*
 * Tests the StyledText widget through its public API: checks on content and ranges, the order of
 * Verify and Modify events, conversion of line delimiters, how selection and caret follow edits,
 * style ranges that are stored or supplied by line listeners, bullets, input method requests, bidi
 * caret images, line heights raised by fallback fonts, disposal, and listeners that change the
 * text while it paints. The fixture creates each widget at 300 by 100 in the shared shell. It
 * paints by sending a Paint event that carries a GC on an offscreen image, then counts the pixels
 * of a given colour in the result. Small listener classes record what the widget asks of them or
 * change the widget when asked.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "../widgets/WidgetTestSupport.h"
#include "kit/custom/Bullet.h"
#include "kit/custom/StyledText.h"
#include "kit/custom/StyledTextListeners.h"
#include "kit/custom/StyledTextTypedEvents.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/ImageData.h"
#include "kit/graphics/TextLayout.h"
#include "kit/internal/BidiUtil.h"
#include "kit/widgets/Caret.h"
#include "kit/widgets/IME.h"

namespace kit::custom {
namespace {

using graphics::RGB;
using kit_test::errorCode;
using widgets::test::Recorder;
using widgets::test::WidgetFixture;

// A line style listener that supplies nothing; registering it is enough to make the stored styles
// stop counting, as the range-reading test shows at its end.
class LineStyleListenerStub : public Object, public LineStyleListener {
public:
    void lineGetStyle(LineStyleEvent*) override {}
};

struct StyledTextTest : WidgetFixture {
    // Gives every widget the same 300 by 100 bounds so painted pixel counts and hit tests have a
    // fixed area; style 0 leaves the widget to its own style fix-up.
    Ref<StyledText> text(int style = 0) {
        auto t = StyledText::create(shell.get(), style);
        t->setBounds(0, 0, 300, 100);
        return t;
    }
    // Paints the widget into an image of its size through its Paint listener.
    Ref<graphics::ImageData> paint(StyledText* t) {
        // The image is sized to the client area, and the event carries the GC and that size to the
        // Paint listeners; once they return the GC is disposed and the pixels are read back.
        const graphics::Rectangle area = t->getClientArea();
        auto target = graphics::Image::withSize(display.get(), area.width, area.height);
        auto gc = graphics::GC::create(target.get());
        auto event = make<widgets::Event>();
        event->gc = gc;
        event->width = area.width;
        event->height = area.height;
        t->notifyListeners(KIT::Paint, event);
        gc->dispose();
        return target->getImageData();
    }
    // Maps each pixel through the palette before comparing, so the count works for indexed and
    // direct images alike; each match adds one to the count.
    static int count(const graphics::ImageData& data, const RGB& rgb) {
        int n = 0;
        for (int y = 0; y < data.height; ++y)
            for (int x = 0; x < data.width; ++x) n += data.palette->getRGB(data.getPixel(x, y)) == rgb;
        return n;
    }
};

TEST_F(StyledTextTest, StylesAfterFixUp) {
    auto t = text();
    EXPECT_EQ(t->getStyle() & (KIT::MULTI | 0x20140000), KIT::MULTI | 0x20140000);
    EXPECT_TRUE(t->getEditable());
    EXPECT_EQ(t->getCharCount(), 0);
    EXPECT_EQ(t->getLine(0), "");
    EXPECT_EQ(errorCode([&] { (void)t->getLine(1); }), KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    // getText takes an inclusive end, as getText(4, 4) returning "o" shows, so even 0..0 asks for
    // a character the empty text lacks; 3..2 fails because the end lies before the start.
    EXPECT_EQ(errorCode([&] { (void)t->getText(0, 0); }), KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    t->setText("hello");
    EXPECT_EQ(errorCode([&] { (void)t->getText(3, 2); }), KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    EXPECT_EQ(t->getText(4, 4), "o");
    const int single = StyledText::checkStyle(KIT::SINGLE | KIT::WRAP | KIT::H_SCROLL | KIT::V_SCROLL);
    EXPECT_EQ(single & (KIT::WRAP | KIT::H_SCROLL | KIT::V_SCROLL | KIT::MULTI), 0);
    EXPECT_FALSE(text(KIT::READ_ONLY)->getEditable());
    EXPECT_EQ(errorCode([&] { t->setContent(nullptr); }), KIT::ERROR_ARGUMENT_NULL);
}

// Records the last ExtendedModify event as "start+length 'replaced text'".
class Extended : public Object, public ExtendedModifyListener {
public:
    void modifyText(ExtendedModifyEvent* e) override {
        seen = std::to_string(e->start) + "+" + std::to_string(e->length) + " '" + e->replacedText + "'";
    }
    std::string seen;
};

// Each accepted change sends Verify and then Modify, and ExtendedModify reports the new text's
// span along with the text it replaced.
TEST_F(StyledTextTest, ChangesAreVerifiedThenAnnounced) {
    auto t = text();
    auto recorder = make<Recorder>();
    auto extended = make<Extended>();
    t->addListener(KIT::Verify, recorder.get());
    t->addListener(KIT::Modify, recorder.get());
    t->addExtendedModifyListener(extended.get());
    t->setText("hello world");
    // Replacing "hello" (0, 5) with "goodbye" gives start 0 and length 7, the length of the new
    // text, with 'hello' as the replaced text.
    t->replaceTextRange(0, 5, "goodbye");
    EXPECT_EQ(t->getText(), "goodbye world");
    EXPECT_EQ(recorder->types, (std::vector<EventType>{KIT::Verify, KIT::Modify, KIT::Verify, KIT::Modify}));
    EXPECT_EQ(extended->seen, "0+7 'hello'");
    // A vetoed change leaves everything as it was and announces nothing.
    recorder->action = [](widgets::Event* e) {
        if (e->type == KIT::Verify) e->doit = false;
    };
    t->setText("other");
    t->append("!");
    EXPECT_EQ(t->getText(), "goodbye world");
    // Both Modify events come from the two changes made before the veto.
    EXPECT_EQ(recorder->count(KIT::Modify), 2);
    // 10 + 5 = 15 passes the 13 characters of "goodbye world".
    EXPECT_EQ(errorCode([&] { t->replaceTextRange(10, 5, "x"); }), KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    EXPECT_EQ(t->getText(8, 12), "world");
    // Inserting replaces the selection.
    recorder->action = nullptr;
    // Selects "goodbye" so that insert replaces it.
    t->setSelection(0, 7);
    t->insert("hello");
    EXPECT_EQ(t->getText(), "hello world");
}

// Pasted text is converted to the content's line delimiter; a single-line widget keeps only the
// first line.
TEST_F(StyledTextTest, LineDelimitersOfPastedText) {
    auto multi = text();
    auto single = text(KIT::SINGLE);
    // CR, LF and CRLF each become CRLF in a multi-line widget.
    EXPECT_EQ(multi->toContentLineDelimiters("a\rb\nc\r\nd"), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(single->toContentLineDelimiters("a\rb\nc\r\nd"), "a");
    // An empty first line leaves the rest to a single-line widget.
    EXPECT_EQ(single->toContentLineDelimiters("\nb\nc"), "b\nc");
    EXPECT_EQ(multi->toContentLineDelimiters("plain"), "plain");
    multi->setText("one\ntwo\r\nthree");
    EXPECT_EQ(multi->getLineCount(), 3);
    EXPECT_EQ(multi->getLine(2), "three");
    EXPECT_EQ(multi->getOffsetAtLine(1), 4);
}

// The caret sits at the second offset given; selections are stored normalized; edits shift or
// collapse them.
TEST_F(StyledTextTest, SelectionAnchorsCaretAndEdits) {
    auto t = text();
    auto recorder = make<Recorder>();
    t->addListener(KIT::Selection, recorder.get());
    t->setCaretOffset(3);  // empty text: nothing moves
    EXPECT_EQ(t->getCaretOffset(), 0);
    t->setText("abcdefgh\r\nij");
    // A forward selection puts the caret at its end, 5.
    t->setSelection(2, 5);
    EXPECT_EQ(t->getSelection(), graphics::Point(2, 5));
    EXPECT_EQ(t->getCaretOffset(), 5);
    EXPECT_EQ(t->getSelectionText(), "cde");
    // Reversed offsets give the same selection, but the caret goes to the second argument, 2.
    t->setSelection(5, 2);
    EXPECT_EQ(t->getSelection(), graphics::Point(2, 5));
    EXPECT_EQ(t->getCaretOffset(), 2);
    // A negative length selects backwards from 5: start 2, length 3, caret at 2.
    t->setSelectionRange(5, -3);
    EXPECT_EQ(t->getSelectionRange(), graphics::Point(2, 3));
    EXPECT_EQ(t->getCaretOffset(), 2);
    // In "abcdefgh\r\nij" the CR is at 8 and the LF at 9, so offset 9 splits the delimiter and is
    // rejected for selections and the caret alike.
    EXPECT_EQ(errorCode([&] { t->setSelectionRange(9, 1); }), KIT::ERROR_ARGUMENT_NOT_VALID);  // between CR and LF
    EXPECT_EQ(errorCode([&] { t->setCaretOffset(9); }), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_EQ(errorCode([&] { t->setSelection(nullptr); }), KIT::ERROR_ARGUMENT_NULL);
    // A change before the selection shifts it; one overlapping it collapses it behind the new text.
    t->replaceTextRange(0, 1, "XYZ");
    EXPECT_EQ(t->getSelection(), graphics::Point(4, 7));
    // Replacing 5..9 overlaps (4, 7), so the selection collapses to 5 + 1 = 6, just after the
    // inserted "-".
    t->replaceTextRange(5, 4, "-");
    EXPECT_EQ(t->getSelection(), graphics::Point(6, 6));
    EXPECT_EQ(t->getCaretOffset(), 6);
    // An offset past the text is clamped to the character count rather than rejected.
    t->setCaretOffset(1000);
    EXPECT_EQ(t->getCaretOffset(), t->getCharCount());
    // The Selection event count is noted so the next step can show that selectAll adds none.
    const size_t events = recorder->types.size();
    t->selectAll();
    EXPECT_EQ(t->getSelectionCount(), t->getCharCount());
    EXPECT_EQ(recorder->types.size(), events);  // program selections send no Selection event
    // With everything selected, the painted image must show the system selection colour over more
    // than 20 pixels.
    auto image = paint(t.get());
    const Ref<graphics::Color> highlight = display->getSystemColor(KIT::COLOR_LIST_SELECTION);
    EXPECT_GT(count(*image, highlight->getRGB()), 20);
}

// The About dialog's link: read-only text, one blue range over all of it.
TEST_F(StyledTextTest, ALinkStyleOverTheWholeTextPaintsBlue) {
    // A read-only widget on a white background, so that blue pixels can only come from the style.
    auto t = text(KIT::READ_ONLY);
    auto white = graphics::Color::create(display.get(), 255, 255, 255);
    auto blue = graphics::Color::create(display.get(), 0, 0, 255);
    t->setBackground(white.get());
    t->setText("https://example.com/quillory");
    // Before the style is set, no pure blue is painted.
    EXPECT_EQ(count(*paint(t.get()), RGB(0, 0, 255)), 0);
    // The arguments are start, length, foreground and background; the background is the widget's
    // own, so only the text turns blue.
    auto link = make<StyleRange>(0, t->getCharCount(), blue, t->getBackground());
    t->setStyleRange(link);
    const auto styles = t->getStyleRanges();
    ASSERT_EQ(styles.size(), 1u);
    EXPECT_EQ(styles[0]->length, t->getCharCount());
    EXPECT_EQ(t->getStyleRangeAtOffset(1)->foreground, blue);
    EXPECT_GT(count(*paint(t.get()), RGB(0, 0, 255)), 20);
    // The preferred size with default hints must have room for the text in both directions.
    const graphics::Point size = t->computeSize(KIT::DEFAULT, KIT::DEFAULT, false);
    EXPECT_GT(size.x, 64);
    EXPECT_GT(size.y, 5);
    // Editing before the link moves it along with its text.
    t->replaceTextRange(0, 0, "see ");
    ASSERT_EQ(t->getStyleRanges().size(), 1u);
    // Inserting the 4 characters of "see " at 0 moves the style from 0 to 4.
    EXPECT_EQ(t->getStyleRanges()[0]->start, 4);
    // A null style range clears every stored style.
    t->setStyleRange(nullptr);
    EXPECT_TRUE(t->getStyleRanges().empty());
}

// Invalid style arrays are rejected whole, leaving the old styles; valid replacements touch only
// their span.
TEST_F(StyledTextTest, StyleArraysAreCheckedWholeAndReplaceOnlyTheirSpan) {
    auto t = text();
    auto red = graphics::Color::create(display.get(), 255, 0, 0);
    auto blue = graphics::Color::create(display.get(), 0, 0, 255);
    t->setText("0123456789abcdef");
    // Red over 0..4 and 8..12 of the 16 characters; getRanges returns flat start and length pairs.
    t->setStyleRanges({make<StyleRange>(0, 4, red, nullptr), make<StyleRange>(8, 4, red, nullptr)});
    const auto unchanged = [&] { return t->getRanges(0, t->getCharCount()) == std::vector<int>{0, 4, 8, 4}; };
    // ranges holds flat start and length pairs; styles is how many StyleRange objects go with
    // them.
    struct Case {
        const char* what;
        std::vector<int> ranges;
        int styles;
    } const invalid[] = {
        {"overlapping spans", {0, 5, 4, 2}, 2}, {"spans out of order", {6, 2, 0, 2}, 2},
        {"a span past the text", {10, 7}, 1},   {"a negative length", {2, -1}, 1},
        {"one pair for two styles", {0, 2}, 2},
    };
    // Each case must fail with ERROR_ARGUMENT_NOT_VALID and keep the two red spans; for example
    // {10, 7} ends at 17, past 16 characters, and {0, 2} is one pair for two styles.
    for (const Case& c : invalid) {
        std::vector<Ref<StyleRange>> styles;
        for (int i = 0; i < c.styles; ++i) styles.push_back(make<StyleRange>(0, 0, blue, nullptr));
        EXPECT_EQ(errorCode([&] { t->setStyleRanges(c.ranges, styles); }), KIT::ERROR_ARGUMENT_NOT_VALID) << c.what;
        EXPECT_TRUE(unchanged()) << c.what;
    }
    // 10 + 7 = 17 passes the 16 characters, so reading fails the same way as setting.
    EXPECT_EQ(errorCode([&] { (void)t->getRanges(10, 7); }), KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    EXPECT_EQ(errorCode([&] { (void)t->getStyleRanges(-1, 2, StyledTextRenderer::Spans::include); }),
              KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    // Replacing inside 2 .. 10 keeps what lies outside it.
    t->replaceStyleRanges(2, 8, {make<StyleRange>(5, 2, blue, nullptr)});
    EXPECT_EQ(t->getRanges(0, t->getCharCount()), (std::vector<int>{0, 2, 5, 2, 10, 2}));
    EXPECT_EQ(t->getStyleRangeAtOffset(5)->foreground, blue);
    // The character count has no character at it, so no style can be asked for there.
    EXPECT_EQ(errorCode([&] { (void)t->getStyleRangeAtOffset(t->getCharCount()); }), KIT::ERROR_ARGUMENT_NOT_VALID);
    // Without styles the span is only cleared.
    t->setStyleRanges(0, 6, nullptr, nullptr);
    EXPECT_EQ(t->getRanges(0, t->getCharCount()), (std::vector<int>{6, 1, 10, 2}));
    // Reading 9..12 with spans returns the red 10..12 whole, at its own start.
    const auto styles = t->getStyleRanges(9, 3, StyledTextRenderer::Spans::include);
    ASSERT_EQ(styles.size(), 1u);
    EXPECT_EQ(styles[0]->start, 10);
    EXPECT_EQ(styles[0]->foreground, red);
}

// Styles can be read over the whole text or a range, with their spans filled in or left out.
TEST_F(StyledTextTest, StylesAreReadOverTheTextOrARangeWithOrWithoutTheirSpans) {
    auto t = text();
    auto red = graphics::Color::create(display.get(), 255, 0, 0);
    auto blue = graphics::Color::create(display.get(), 0, 0, 255);
    t->setText("0123456789");
    t->setStyleRanges({make<StyleRange>(0, 4, red, nullptr), make<StyleRange>(6, 2, blue, nullptr)});
    // Without arguments getRanges covers the whole text.
    EXPECT_EQ(t->getRanges(), (std::vector<int>{0, 4, 6, 2}));
    // what names the case in failure messages; read fetches the styles; spans is empty when the
    // spans are not filled in.
    struct Read {
        const char* what;
        std::function<std::vector<Ref<StyleRange>>()> read;
        std::vector<int> spans;  // start and length of each style, when filled in
    };
    const Read reads[] = {
        {"the whole text with spans",
         [&] { return t->getStyleRanges(StyledTextRenderer::Spans::include); },
         {0, 4, 6, 2}},
        {"a range, cut to it", [&] { return t->getStyleRanges(2, 5); }, {2, 2, 6, 1}},
        {"the whole text without spans", [&] { return t->getStyleRanges(StyledTextRenderer::Spans::separate); }, {}},
    };
    for (const Read& r : reads) {
        const std::vector<Ref<StyleRange>> styles = r.read();
        ASSERT_EQ(styles.size(), 2u) << r.what;
        EXPECT_EQ(styles[0]->foreground, red) << r.what;
        EXPECT_EQ(styles[1]->foreground, blue) << r.what;
        // Walks the expected spans in pairs, one pair per style.
        for (size_t i = 0; i < r.spans.size() / 2; ++i) {
            EXPECT_EQ(styles[i]->start, r.spans[2 * i]) << r.what;
            EXPECT_EQ(styles[i]->length, r.spans[2 * i + 1]) << r.what;
        }
    }
    // 2 + 9 = 11 passes the 10 characters.
    EXPECT_EQ(errorCode([&] { (void)t->getStyleRanges(2, 9); }), KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    // A length of INT_MAX must also be rejected, even though 1 plus INT_MAX does not fit in an
    // int.
    EXPECT_EQ(errorCode([&] { (void)t->getStyleRanges(1, INT_MAX); }), KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    // While a listener styles the lines, the stored styles do not count.
    auto listener = make<LineStyleListenerStub>();
    t->addLineStyleListener(listener.get());
    EXPECT_TRUE(t->getRanges().empty());
    EXPECT_TRUE(t->getStyleRanges(StyledTextRenderer::Spans::separate).empty());
    EXPECT_TRUE(t->getStyleRanges(0, 3).empty());
}

class LineStyles : public Object, public LineStyleListener, public LineBackgroundListener, public MovementListener {
public:
    void lineGetStyle(LineStyleEvent* e) override {
        ++asked;
        if (e->lineOffset == 0) e->styles = {make<StyleRange>(0, 3, blue, nullptr)};
    }
    void lineGetBackground(LineBackgroundEvent* e) override {
        if (e->lineOffset > 0) e->lineBackground = yellow;
    }
    void getNextOffset(MovementEvent* e) override { e->newOffset = e->offset + 1; }  // words of one character
    // Clamped at 0, so moving back from the start stays there.
    void getPreviousOffset(MovementEvent* e) override { e->newOffset = std::max(0, e->offset - 1); }
    Ref<graphics::Color> blue;
    Ref<graphics::Color> yellow;
    int asked = 0;
};

// While line listeners are registered they override the stored styles and indents; word moves go
// through the movement listener, and its answers are checked.
TEST_F(StyledTextTest, ListenersSupplyLineStylesBackgroundsAndWordBoundaries) {
    auto t = text();
    auto listener = make<LineStyles>();
    listener->blue = graphics::Color::create(display.get(), 0, 0, 255);
    listener->yellow = graphics::Color::create(display.get(), 255, 255, 0);
    t->setText("abc def\r\nsecond");
    t->setStyleRange(make<StyleRange>(4, 3, listener->yellow, nullptr));
    t->setLineIndent(0, 1, 20);
    t->addLineStyleListener(listener.get());
    EXPECT_TRUE(t->getStyleRanges().empty());  // the stored styles went
    EXPECT_EQ(t->getLineIndent(0), 0);
    t->setStyleRange(make<StyleRange>(0, 2, listener->yellow, nullptr));  // ignored while the listener styles
    EXPECT_TRUE(t->getStyleRanges().empty());
    // Neither the old stored yellow style nor the new one is drawn, while the listener's blue is.
    EXPECT_EQ(count(*paint(t.get()), RGB(255, 255, 0)), 0);
    EXPECT_GT(count(*paint(t.get()), RGB(0, 0, 255)), 10);
    EXPECT_GT(listener->asked, 0);
    t->addLineBackgroundListener(listener.get());
    EXPECT_GT(count(*paint(t.get()), RGB(255, 255, 0)), 20 * t->getLineHeight());
    // Word moves ask the movement listeners, whose answers are checked.
    t->addWordMovementListener(listener.get());
    t->setCaretOffset(0);
    t->invokeAction(StyledText::Action::WORD_NEXT);
    EXPECT_EQ(t->getCaretOffset(), 1);
    // Offset 7 is the CR after "abc def"; the listener answers 8, which splits CR from LF, and the
    // widget rejects it.
    t->setCaretOffset(7);
    EXPECT_EQ(errorCode([&] { t->invokeAction(StyledText::Action::WORD_NEXT); }),
              KIT::ERROR_ARGUMENT_NOT_VALID);  // into the delimiter
    t->removeWordMovementListener(listener.get());
    t->removeLineStyleListener(listener.get());
    t->removeLineBackgroundListener(listener.get());
    EXPECT_EQ(errorCode([&] { t->addLineStyleListener(nullptr); }), KIT::ERROR_ARGUMENT_NULL);
}

// Gives every line a bullet numbered by the line's offset.
class ListenerBullets : public Object, public LineStyleListener {
public:
    // Hands every line the same DOT bullet, indexed by the line's start offset, and counts each
    // request.
    void lineGetStyle(LineStyleEvent* e) override {
        ++asked;
        e->bullet = bullet;
        e->bulletIndex = e->lineOffset;
    }
    Ref<Bullet> bullet;
    int asked = 0;
};

// The bullets a listener gives are kept with the cached lines: drawing the
// lines again takes them from there without asking again, and the stored
// bullets give way to them for good.
TEST_F(StyledTextTest, ListenerBulletsAreKeptWithTheCachedLines) {
    // A listener's bullets are cached with the line; after it goes, the stored bullets are gone
    // too, but new ones can be set.
    auto t = text();
    t->setText("one\r\ntwo\r\nthree");
    // Arguments are first line, line count and bullet: all three lines get the stored NUMBER
    // bullet.
    auto stored = make<Bullet>(make<StyleRange>(), Bullet::NUMBER);
    t->setLineBullet(0, 3, stored);
    EXPECT_EQ(t->getLineBullet(1), stored);
    auto listener = make<ListenerBullets>();
    listener->bullet = make<Bullet>(make<StyleRange>(), Bullet::DOT);
    t->addLineStyleListener(listener.get());
    // The first paint has to ask the listener for each visible line.
    paint(t.get());
    const int asked = listener->asked;
    EXPECT_GT(asked, 0);
    paint(t.get());
    EXPECT_EQ(listener->asked, asked) << "the lines are drawn again from the cache";
    t->removeLineStyleListener(listener.get());
    // Painted once more after the listener is removed, so the check below sees the state after a
    // paint without it.
    paint(t.get());
    EXPECT_EQ(t->getLineBullet(1), nullptr) << "the stored bullets gave way to the listener's";
    t->setLineBullet(1, 1, stored);
    EXPECT_EQ(t->getLineBullet(1), stored);
}

// The widget answers the input method's queries through ImeComposition events, and composed text
// skips Verify and Modify.
TEST_F(StyledTextTest, InputMethodRequestsAreAnsweredAndCompositionsSkipTheEditEvents) {
    auto t = text(KIT::READ_ONLY);
    t->setText("hello world");
    widgets::IME* ime = t->getIME();
    ASSERT_NE(ime, nullptr);
    // Builds an ImeComposition event whose detail picks the request, lets fill set its inputs,
    // sends it to the IME's listeners and returns it so the answers written into it can be read.
    const auto ask = [&](int detail, const std::function<void(widgets::Event*)>& fill) {
        auto event = make<widgets::Event>();
        event->detail = detail;
        fill(event.get());
        ime->notifyListeners(KIT::ImeComposition, event);
        return event;
    };
    t->setSelection(6, 11);
    // The selection query answers with the selection's start, end and text.
    const auto selection = ask(KIT::COMPOSITION_SELECTION, [](widgets::Event*) {});
    EXPECT_EQ(selection->start, 6);
    EXPECT_EQ(selection->end, 11);
    EXPECT_EQ(selection->text, "world");
    // One pixel right of the left edge of offset 1, so the hit lands on the second character.
    const int x = t->getLocationAtOffset(1).x + 1;
    // y = 2 is inside the first and only line.
    const auto onText = ask(KIT::COMPOSITION_OFFSET, [&](widgets::Event* e) {
        e->x = x;
        e->y = 2;
    });
    EXPECT_EQ(onText->index, 1);
    // y = 90 lies below the single line but still inside the 100-pixel widget.
    const auto below = ask(KIT::COMPOSITION_OFFSET, [&](widgets::Event* e) {
        e->x = x;
        e->y = 90;
    });
    EXPECT_EQ(below->index, -1);  // outside the text
    // Composed text goes into the content without Verify or Modify, even when read-only.
    auto recorder = make<Recorder>();
    t->addListener(KIT::Verify, recorder.get());
    t->addListener(KIT::Modify, recorder.get());
    // Start and end both at 5 insert after "hello" without replacing anything.
    ask(KIT::COMPOSITION_CHANGED, [](widgets::Event* e) {
        e->start = 5;
        e->end = 5;
        e->text = "\xE3\x81\x8B";  // hiragana ka
    });
    EXPECT_EQ(t->getText(), "hello\xE3\x81\x8B world");
    EXPECT_TRUE(recorder->types.empty());
}

// Stands for a machine with a right-to-left keyboard (the test machine has none) while it lives.
struct BidiKeyboard {
    // The constructor forces the bidi platform on or off, and the destructor hands the choice back
    // to the real platform so later tests are not affected.
    explicit BidiKeyboard(bool bidi) { internal::BidiUtil::overrideBidiPlatform(bidi); }
    ~BidiKeyboard() { internal::BidiUtil::overrideBidiPlatform(std::nullopt); }
};

// The white columns of a caret image, row by row ("x.." is white at x = 0).
std::vector<std::string> caretRows(graphics::Image* image, int rows) {
    // Reads only the first rows rows; each row's string is as wide as the image.
    const Ref<graphics::ImageData> data = image->getImageData();
    std::vector<std::string> result;
    for (int y = 0; y < rows; ++y) {
        std::string row;
        for (int x = 0; x < data->width; ++x)
            row += data->palette->getRGB(data->getPixel(x, y)) == RGB(255, 255, 255) ? 'x' : '.';
        result.push_back(row);
    }
    return result;
}

// With a bidi keyboard the caret becomes a small flag image pointing the way the text runs;
// without one it has no image.
TEST_F(StyledTextTest, CaretShowsTheDirectionOfTheTextWithABidiKeyboard) {
    {
        const BidiKeyboard none(false);
        auto plain = text();
        plain->setText("abc");
        EXPECT_EQ(plain->getLocationAtOffset(0).x, 0);
        EXPECT_EQ(plain->getCaret()->getImage(), nullptr);
    }
    const BidiKeyboard bidi(true);
    auto t = text();
    t->setText("abc \xD7\x90\xD7\x91\xD7\x92");  // "abc " then three Hebrew letters
    EXPECT_EQ(t->getLocationAtOffset(0).x, 2);  // margins leave room for the flag
    // The caret is 3 pixels wide, matching the three columns checked in the flag image.
    EXPECT_EQ(t->getCaretWidth(), 3);
    // LINE_START places the caret in the left-to-right "abc".
    t->invokeAction(StyledText::Action::LINE_START);
    Ref<graphics::Image> left = t->getCaret()->getImage();
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->getBounds().height, t->getLineHeight());
    EXPECT_EQ(caretRows(left.get(), 3), (std::vector<std::string>{"xxx", "xx.", "x.."}));
    // Inside the Hebrew word the caret flags the other way.
    t->invokeAction(StyledText::Action::LINE_END);
    Ref<graphics::Image> right = t->getCaret()->getImage();
    ASSERT_NE(right, nullptr);
    // The right-to-left flag is a separate image from the left-to-right one.
    EXPECT_NE(right, left);
    EXPECT_EQ(caretRows(right.get(), 3), (std::vector<std::string>{"xxx", ".xx", "..x"}));
    // A program move keeps the direction until an action or a click asks again.
    t->setCaretOffset(1);
    EXPECT_EQ(t->getCaret()->getImage(), right);
    // The input language changed to the active (left-to-right) keyboard: the caret follows it.
    SendMessageW(t->getHandle(), WM_INPUTLANGCHANGE, 0, reinterpret_cast<LPARAM>(GetKeyboardLayout(0)));
    EXPECT_EQ(t->getCaret()->getImage(), left);
    // A new font makes new images of the new line height.
    auto font = graphics::Font::create(display.get(), "Tahoma", 20, 0);
    t->setFont(font.get());
    Ref<graphics::Image> tall = t->getCaret()->getImage();
    ASSERT_NE(tall, nullptr);
    // The old image is disposed when it is replaced.
    EXPECT_TRUE(left->isDisposed());
    EXPECT_EQ(tall->getBounds().height, t->getLineHeight());
    // Disposing the widget also disposes the caret image it holds.
    t->dispose();
    EXPECT_TRUE(tall->isDisposed());
    font->dispose();
}

// After a deletion the caret's direction comes from the text on both sides of the deleted
// character.
TEST_F(StyledTextTest, ADeletionAlignsTheCaretByTheDirectionOfTheTextAroundIt) {
    const BidiKeyboard bidi(true);
    auto t = text();
    // Offsets 0 to 3 hold "abc " and the Hebrew letters start at 4.
    t->setText("abc \xD7\x90\xD7\x91\xD7\x92\xD7\x93");  // "abc " then four Hebrew letters
    t->invokeAction(StyledText::Action::LINE_START);
    Ref<graphics::Image> leftToRight = t->getCaret()->getImage();
    // Caret between the blank and the first Hebrew letter.
    t->setCaretOffset(4);
    // The first deletion sets the caret afresh; the second leaves it where
    // it is, so the caret keeps the alignment the deletion gave it: both
    // ends of the deleted letter are right to left, so the caret belongs to
    // the Hebrew after it, not to the blank before it.
    t->invokeAction(StyledText::Action::DELETE_NEXT);
    t->invokeAction(StyledText::Action::DELETE_NEXT);
    // Two letters are gone, and the caret stays at 4 in front of the rest.
    EXPECT_EQ(t->getText(), "abc \xD7\x92\xD7\x93");
    EXPECT_EQ(t->getCaretOffset(), 4);
    ASSERT_NE(t->getCaret()->getImage(), nullptr);
    EXPECT_EQ(caretRows(t->getCaret()->getImage().get(), 3), (std::vector<std::string>{"xxx", ".xx", "..x"}));
    EXPECT_NE(t->getCaret()->getImage(), leftToRight);
}

// Text that a taller fallback font draws raises the line height of every line, not only its own.
TEST_F(StyledTextTest, ALineInATallerFallbackFontRaisesEveryLine) {
    auto t = text();
    const std::string hebrew = "\xD7\x90\xD7\x91";  // the widget's font has no Hebrew: a fallback font draws it
    const int fontHeight = t->getLineHeight();
    // The line's height: the fallback's ascent and descent where they pass the font's.
    auto layout = graphics::TextLayout::create(display.get());
    layout->setFont(t->getFont().get());
    layout->setAscent(t->getBaseline());
    layout->setDescent(fontHeight - t->getBaseline());
    layout->setText(hebrew);
    const int fallbackHeight = layout->getBounds().height;
    layout->dispose();
    // Stops the test early if the fallback font here is not taller, since nothing below could then
    // be shown.
    ASSERT_GT(fallbackHeight, fontHeight) << "the test prefix's fallback font for Hebrew is higher than the widget's";
    t->setText("abc\r\n" + hebrew + "\r\nxyz");
    // Painting lays out the lines and so finds the taller one.
    paint(t.get());
    EXPECT_EQ(t->getLineHeight(), fallbackHeight);
    EXPECT_EQ(t->getLocationAtOffset(t->getOffsetAtLine(2)).y, 2 * fallbackHeight);  // lines no longer overlap
    t->setCaretOffset(t->getOffsetAtLine(2));
    // The caret on a line takes the raised height too.
    EXPECT_EQ(t->getCaret()->getSize().y, fallbackHeight);
}

// Dispose listeners run while the text can still be read.
TEST_F(StyledTextTest, DisposeListenersStillReadTheText) {
    auto t = text();
    t->setText("last words");
    std::string seen;
    // The listener copies the text into seen, which is captured by reference.
    auto listener = widgets::Listener::dgListener([&](widgets::Event*) { seen = t->getText(); });
    t->addListener(KIT::Dispose, listener.get());
    t->dispose();
    EXPECT_EQ(seen, "last words");
    EXPECT_TRUE(t->isDisposed());
}

// Line listeners that change the line they are asked about, once, while it
// paints: the paint goes on with the line as it was asked for, and the next
// paint shows the line as it is now.
class LineChanger : public Object, public LineBackgroundListener, public LineStyleListener {
public:
    void lineGetBackground(LineBackgroundEvent* e) override { change(e->lineOffset); }
    void lineGetStyle(LineStyleEvent* e) override { change(e->lineOffset); }
    std::function<void(int lineOffset)> how;

private:
    void change(int lineOffset) {
        if (changed || lineOffset != 0) return;
        changed = true;
        how(lineOffset);
    }
    bool changed = false;
};

// Each case adds a listener that changes the widget in the middle of a paint; the paint must not
// fail, and later paints and measurements must match those of a fresh widget built with the
// resulting text and styles.
TEST_F(StyledTextTest, ALineListenerMayChangeTheLineThatPaints) {
    struct Case {
        const char* name;
        bool background;  // else a style listener
        std::function<void(StyledText*)> change;
        std::string after;
    };
    const Case cases[] = {
        {"a background listener types over its line", true, [](StyledText* t) { t->replaceTextRange(0, 1, "W"); },
         "Wbc def\r\nsecond"},
        {"a background listener joins its line with the next", true,
         [](StyledText* t) { t->replaceTextRange(2, 7, ""); }, "absecond"},
        {"a background listener replaces the whole text", true, [](StyledText* t) { t->setText("new"); }, "new"},
        {"a background listener styles its line", true,
         [](StyledText* t) {
             t->setStyleRange(make<StyleRange>(0, 3, nullptr, nullptr, KIT::BOLD));
             t->setCaretOffset(1);
         },
         "abc def\r\nsecond"},
        {"a style listener types over its line", false, [](StyledText* t) { t->replaceTextRange(0, 1, "W"); },
         "Wbc def\r\nsecond"},
        {"a style listener replaces the whole text", false, [](StyledText* t) { t->setText("new"); }, "new"},
    };
    // Each case gets its own widget and listener, so the listener's single change is fresh every
    // time.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto t = text();
        t->setText("abc def\r\nsecond");
        auto listener = make<LineChanger>();
        StyledText* changed = t.get();
        // The lambda captures the case and the widget pointer by reference; both outlive the paint
        // inside this loop pass.
        listener->how = [&](int) { k.change(changed); };
        if (k.background)
            t->addLineBackgroundListener(listener.get());
        else
            t->addLineStyleListener(listener.get());
        // A failing paint is recorded instead of ending the loop, so the remaining cases still
        // run.
        try {
            paint(t.get());
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the paint failed: " << e.what();
        }
        EXPECT_EQ(t->getText(), k.after);
        // The widget measures and paints the text as it is now, as one made with it does.
        t->removeLineBackgroundListener(listener.get());
        t->removeLineStyleListener(listener.get());
        EXPECT_NO_THROW(paint(t.get()));
        // A widget made directly with the final text and styles is the reference for every offset,
        // up to and including the character count.
        auto fresh = text();
        fresh->setText(t->getText());
        fresh->setStyleRanges(t->getStyleRanges());
        for (int offset = 0; offset <= t->getCharCount(); ++offset)
            EXPECT_EQ(t->getLocationAtOffset(offset), fresh->getLocationAtOffset(offset)) << offset;
        // The same number of black text pixels shows that both widgets paint the same glyphs.
        EXPECT_EQ(count(*paint(t.get()), RGB(0, 0, 0)), count(*paint(fresh.get()), RGB(0, 0, 0)));
        fresh->dispose();
        t->dispose();
    }
}

}  // namespace
}  // namespace kit::custom
