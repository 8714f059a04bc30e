#include <gtest/gtest.h>

#include "kit/KIT.h"
#include "kit/custom/DefaultContent.h"
#include "kit/custom/StyledTextRenderer.h"
#include "kit/custom/TextChangeListener.h"
#include "kit/custom/TextChangingEvent.h"
#include "kit/graphics/Font.h"
#include "kit/widgets/Display.h"

namespace kit::custom {
namespace {

TEST(BulletText, NumbersAndLettersCountFromTheFirstMarkedLine) {
    Bullet number(make<StyleRange>(), Bullet::NUMBER);
    Bullet lower(make<StyleRange>(), Bullet::LETTER_LOWER);
    Bullet upper(make<StyleRange>(), Bullet::LETTER_UPPER | Bullet::TEXT);
    upper.text = ")";
    Bullet dot(make<StyleRange>());
    struct Case {
        const Bullet* bullet;
        int index;
        std::string text;
    } const cases[] = {
        {&number, 0, "0"}, {&number, 1, "1"}, {&lower, 0, "a"},
        {&lower, 26, "a"}, {&upper, 2, "C)"}, {&dot, 5, "\xE2\x80\xA2"},
    };
    for (const Case& k : cases) EXPECT_EQ(StyledTextRenderer::bulletText(*k.bullet, k.index), k.text);
}

// Passes the content's notices on to the renderer, as the widget does.
class Forward : public Object, public TextChangeListener {
public:
    explicit Forward(StyledTextRenderer* r) : renderer(r) {}
    void textChanging(TextChangingEvent* e) override { renderer->textChanging(e); }
    void textChanged(TextChangedEvent*) override {}
    void textSet(TextChangedEvent*) override {}
    StyledTextRenderer* renderer;
};

struct Renderer : ::testing::Test {
    void SetUp() override {
        display = widgets::Display::getDefault();
        renderer = make<StyledTextRenderer>(display.get());
        font = graphics::Font::create(display.get(), "Tahoma", 10, KIT::NORMAL);
        content->setText("short\nthe longest line of all\nmid line\nx");
        renderer->setContent(content);
        renderer->setFont(font, 4);
        forward = make<Forward>(renderer.get());
        content->addTextChangeListener(forward.get());
    }
    void TearDown() override {
        renderer->dispose();
        font->dispose();
    }
    Ref<widgets::Display> display;
    Ref<graphics::Font> font;
    Ref<DefaultContent> content = make<DefaultContent>();
    Ref<StyledTextRenderer> renderer;
    Ref<Forward> forward;
};

TEST_F(Renderer, LinesAreMeasuredOnDemandAndFollowEdits) {
    EXPECT_GT(renderer->getLineHeight(), 0);
    EXPECT_EQ(renderer->getWidth(), 0);  // nothing measured yet
    const int h = renderer->getLineHeightAt(1);
    EXPECT_GE(h, renderer->getLineHeight());
    renderer->calculate(0, 4);
    const int widest = renderer->getWidth();
    EXPECT_GT(widest, 0);
    // A line inserted above the widest one moves it; deleting it then finds the next widest.
    content->replaceTextRange(0, 0, "new\n");
    EXPECT_EQ(renderer->getLineCount(), 5);
    EXPECT_EQ(renderer->getWidth(), widest);
    const int start = content->getOffsetAtLine(2);
    content->replaceTextRange(start, content->getOffsetAtLine(3) - start, "");
    EXPECT_EQ(renderer->getLineCount(), 4);
    EXPECT_LT(renderer->getWidth(), widest);
    EXPECT_EQ(renderer->getHeight() % renderer->getLineHeight(), 0);
}

TEST_F(Renderer, LayoutsCarryTheStoredStylesAndAttributes) {
    auto bold = make<StyleRange>(7, 4, nullptr, nullptr, KIT::BOLD);
    renderer->setStyleRanges(std::nullopt, std::vector<Ref<StyleRange>>{bold});
    renderer->setLineAlignment(1, 1, KIT::RIGHT);
    renderer->setLineIndent(1, 1, 12);
    const Ref<graphics::TextLayout> layout = renderer->getTextLayoutWith(1, KIT::LEFT_TO_RIGHT, -1, 0);
    EXPECT_EQ(layout->getText(), "the longest line of all");
    EXPECT_EQ(layout->getAlignment(), KIT::RIGHT);
    EXPECT_EQ(layout->getIndent(), 12);
    EXPECT_EQ(layout->getRanges(), (std::vector<int>{1, 4}));  // offsets 7 .. 10 of the text are line offsets 1 .. 4
    const Ref<graphics::TextStyle> style = layout->getStyle(2);
    ASSERT_TRUE(style);
    EXPECT_EQ(style->font, renderer->getFont(KIT::BOLD));
    renderer->disposeTextLayout(layout);
}

// An edit from inside the widest line across its line break takes that
// line's width away: the renderer answers as one made with the text after it.
TEST_F(Renderer, AnEditAcrossTheWidestLinesBreakTakesItsWidthAway) {
    renderer->calculate(0, 4);
    const int widest = renderer->getWidth();
    ASSERT_EQ(renderer->getMaxWidthLineIndex(), 1);
    const int start = content->getOffsetAtLine(1) + 4;  // "the |longest line of all"
    content->replaceTextRange(start, content->getOffsetAtLine(2) + 1 - start, "");  // ... to "m|id line"
    ASSERT_EQ(content->getLine(1), "the id line");
    EXPECT_LT(renderer->getWidth(), widest);
    auto fresh = make<StyledTextRenderer>(display.get());
    auto freshContent = make<DefaultContent>();
    freshContent->setText(content->getTextRange(0, content->getCharCount()));
    fresh->setContent(freshContent);
    fresh->setFont(font, 4);
    renderer->calculate(0, renderer->getLineCount());
    fresh->calculate(0, fresh->getLineCount());
    EXPECT_EQ(renderer->getWidth(), fresh->getWidth());
    EXPECT_EQ(renderer->getMaxWidthLineIndex(), fresh->getMaxWidthLineIndex());
    EXPECT_EQ(renderer->getHeight(), fresh->getHeight());
    fresh->dispose();
}

// A copy (a print job's) has bullets of its own: what either renderer does
// to its bullets leaves the other's as they were.
TEST_F(Renderer, ACopyHasBulletsOfItsOwn) {
    auto bullet = make<Bullet>(make<StyleRange>(), Bullet::NUMBER | Bullet::TEXT);
    bullet->text = ")";
    renderer->setLineBullet(1, 2, bullet);
    auto copy = make<StyledTextRenderer>(display.get());
    renderer->copyInto(copy.get());
    const Ref<Bullet> copied = copy->getLineBullet(1, nullptr);
    ASSERT_TRUE(copied);
    EXPECT_NE(copied, bullet);
    EXPECT_NE(copied->style, bullet->style);
    EXPECT_TRUE(copied->style->opEquals(bullet->style.get()));
    EXPECT_EQ(copied->type, bullet->type);
    EXPECT_EQ(copied->text, ")");
    EXPECT_EQ(copied->linesIndices, (std::vector<int>{1, 2}));
    EXPECT_EQ(copy->getLineBullet(2, nullptr), copied);  // one copy per bullet, not per line
    // A print job takes the bullet off a line that a listener gives none.
    copy->setLineBullet(1, 1, nullptr);
    EXPECT_EQ(bullet->linesIndices, (std::vector<int>{1, 2}));
    EXPECT_EQ(renderer->getLineBullet(1, nullptr), bullet);
    // The widget's text changes while the job waits to print.
    content->replaceTextRange(0, content->getOffsetAtLine(2), "");
    EXPECT_EQ(copied->linesIndices, (std::vector<int>{2}));
    copy->dispose();
}

}  // namespace
}  // namespace kit::custom
