#include <gtest/gtest.h>

#include <random>

#include "kit/KIT.h"
#include "kit/custom/Bullet.h"
#include "kit/custom/StyleRange.h"
#include "kit/custom/StyledTextRenderer.h"
#include "kit/graphics/Color.h"
#include "kit/widgets/Display.h"
#include "support/KitErrors.h"

namespace kit::custom {
namespace {

using graphics::Color;
using Spans = StyledTextRenderer::Spans;

struct StyleStore : ::testing::Test {
    void SetUp() override {
        display = widgets::Display::getDefault();
        red = Color::create(display.get(), 255, 0, 0);
        blue = Color::create(display.get(), 0, 0, 255);
    }
    Ref<StyleRange> style(int start, int length, Ref<Color> fg, int fontStyle = KIT::NORMAL) {
        return make<StyleRange>(start, length, fg, nullptr, fontStyle);
    }
    // "start+length:colour" per stored span, e.g. "0+3:r 3+2:b".
    std::string spans(int start = 0, int length = 1000) {
        std::string out;
        const std::vector<int> r = renderer->getRanges(start, length);
        const auto styles = renderer->getStyleRanges(start, length, Spans::separate);
        EXPECT_EQ(r.size(), 2 * styles.size());
        for (size_t i = 0; i < styles.size(); ++i) {
            if (!out.empty()) out += ' ';
            out += std::to_string(r[2 * i]) + "+" + std::to_string(r[2 * i + 1]) + ":" +
                   (styles[i]->foreground == red    ? "r"
                    : styles[i]->foreground == blue ? "b"
                                                    : "?") +
                   (styles[i]->fontStyle == KIT::BOLD ? "B" : "");
        }
        return out;
    }
    void set(std::vector<Ref<StyleRange>> styles) { renderer->setStyleRanges(std::nullopt, std::move(styles)); }

    Ref<widgets::Display> display;
    Ref<Color> red, blue;
    Ref<StyledTextRenderer> renderer = make<StyledTextRenderer>();
};

TEST_F(StyleStore, StyleRangeLooksAndText) {
    auto plain = make<StyleRange>();
    plain->start = 5;
    plain->length = 3;
    EXPECT_EQ(plain->toString(), "StyleRange {5, 3, fontStyle=normal}");
    plain->underlineColor = red;
    EXPECT_TRUE(plain->isUnstyled());  // a decoration colour alone does not show
    auto a = style(0, 4, red, KIT::BOLD);
    auto b = style(9, 2, red, KIT::BOLD);
    EXPECT_TRUE(a->similarTo(b.get()));
    EXPECT_FALSE(a->opEquals(b.get()));
    auto c = a->clone();
    EXPECT_TRUE(a->opEquals(c.get()));
    EXPECT_EQ(a->toHash(), c->toHash());
    EXPECT_FALSE(a->isUnstyled());
    EXPECT_FALSE(a->isVariableHeight());
    c->rise = 2;
    EXPECT_TRUE(c->isVariableHeight());
    EXPECT_EQ(c->toString().rfind("StyleRange {0, 4, fontStyle=bold, ", 0), 0u) << c->toString();
}

TEST_F(StyleStore, BulletIndices) {
    EXPECT_EQ(kit_test::errorCode([] { Bullet b(nullptr); }), KIT::ERROR_ARGUMENT_NULL);
    auto bullet = make<Bullet>(make<StyleRange>(), Bullet::NUMBER);
    bullet->linesIndices = {1, 6, 9};
    bullet->addIndices(5, 3);
    EXPECT_EQ(bullet->linesIndices, (std::vector<int>{1, 5, 6, 7, 9}));
    EXPECT_EQ(bullet->indexOf(7), 3);
    EXPECT_EQ(bullet->indexOf(8), -1);
    bullet->linesIndices = {1, 2, 3, 4};
    EXPECT_EQ(bullet->removeIndices(2, 1, 0, Bullet::Update::shift), (std::vector<int>{2, 3}));
    EXPECT_EQ(bullet->linesIndices, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(bullet->removeIndices(7, 1, 0, Bullet::Update::shift).empty());  // beyond the last line
}

TEST_F(StyleStore, SimilarNeighboursJoinAndNewSpansCutOldOnes) {
    set({style(0, 10, red, KIT::BOLD)});
    set({style(10, 5, red, KIT::BOLD)});
    EXPECT_EQ(spans(), "0+15:rB");
    set({style(3, 3, blue)});
    EXPECT_EQ(spans(), "0+3:rB 3+3:b 6+9:rB");
    set({style(2, 6, red, KIT::BOLD)});  // covers the blue span and joins both sides
    EXPECT_EQ(spans(), "0+15:rB");
    set({style(20, 0, blue)});  // empty spans are never stored
    EXPECT_EQ(renderer->getStyleCount(), 1);
    // Spans given separately from their styles.
    renderer->setStyleRanges(std::vector<int>{16, 2, 18, 2},
                             std::vector<Ref<StyleRange>>{style(0, 0, blue), style(0, 0, red)});
    EXPECT_EQ(spans(), "0+15:rB 16+2:b 18+2:r");
    renderer->setStyleRanges(std::nullopt, std::nullopt);
    EXPECT_EQ(renderer->getStyleCount(), 0);
}

TEST_F(StyleStore, EqualLooksShareOneObject) {
    auto first = style(0, 2, red);
    set({first, style(4, 2, blue), style(8, 2, red)});
    const auto styles = renderer->getStyleRanges(0, 100, Spans::separate);
    ASSERT_EQ(styles.size(), 3u);
    EXPECT_EQ(styles[2].get(), first.get());
    // Copies carry their spans, cut to the range asked for.
    const auto copies = renderer->getStyleRanges(1, 8, Spans::include);
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(copies[0]->start, 1);
    EXPECT_EQ(copies[0]->length, 1);
    EXPECT_EQ(copies[2]->start, 8);
    EXPECT_EQ(copies[2]->length, 1);
    EXPECT_NE(copies[2].get(), first.get());
    EXPECT_EQ(renderer->getRanges(1, 8), (std::vector<int>{1, 1, 4, 2, 8, 1}));
    EXPECT_TRUE(renderer->getRanges(2, 2).empty());
}

// Without their spans the stored styles come as they are, except at the ends
// of the range: a style whose span reaches past an end comes as a copy cut
// to it, and the stored one stays whole.
TEST_F(StyleStore, SeparateStylesAreCutAtTheEndsOfTheRange) {
    auto first = style(0, 10, red), second = style(10, 5, blue), third = style(15, 10, red, KIT::BOLD);
    set({first, second, third});
    auto styles = renderer->getStyleRanges(4, 16, Spans::separate);  // 4 .. 19
    ASSERT_EQ(styles.size(), 3u);
    EXPECT_NE(styles[0].get(), first.get());
    EXPECT_TRUE(styles[0]->similarTo(first.get()));
    EXPECT_EQ(styles[0]->start, 4);
    EXPECT_EQ(styles[0]->length, 6);
    EXPECT_EQ(styles[1].get(), second.get());
    EXPECT_NE(styles[2].get(), third.get());
    EXPECT_TRUE(styles[2]->similarTo(third.get()));
    EXPECT_EQ(styles[2]->start, 15);
    EXPECT_EQ(styles[2]->length, 5);
    EXPECT_EQ(first->start, 0);
    EXPECT_EQ(first->length, 10);
    EXPECT_EQ(third->length, 10);
    EXPECT_EQ(spans(), "0+10:r 10+5:b 15+10:rB");
    // A range inside one span: one copy, cut at both ends.
    styles = renderer->getStyleRanges(2, 3, Spans::separate);
    ASSERT_EQ(styles.size(), 1u);
    EXPECT_NE(styles[0].get(), first.get());
    EXPECT_EQ(styles[0]->start, 2);
    EXPECT_EQ(styles[0]->length, 3);
    // A span that lies inside the range: the stored object.
    styles = renderer->getStyleRanges(10, 5, Spans::separate);
    ASSERT_EQ(styles.size(), 1u);
    EXPECT_EQ(styles[0].get(), second.get());
}

TEST_F(StyleStore, SpansFollowTextChanges) {
    struct Case {
        int start, replace, insert;
        const char* after;
    };
    const Case cases[] = {
        {5, 0, 3, "0+5:r 8+5:r 20+5:b"},  // inserting inside a span splits it; the new text is unstyled
        {5, 2, 0, "0+8:r 15+5:b"},  // deleting inside a span shrinks it
        {8, 10, 0, "0+8:r 8+4:b"},  // partly covered spans keep their uncovered parts
        {0, 25, 1, ""},  // covered spans go
        {10, 0, 4, "0+10:r 21+5:b"},  // at a span's end: unchanged; later spans move
        {17, 0, 1, "0+10:r 18+5:b"},  // at a span's start: the span moves
    };
    for (const Case& k : cases) {
        renderer->setStyleRanges(std::nullopt, std::nullopt);
        set({style(0, 10, red), style(17, 5, blue)});
        renderer->updateRanges(k.start, k.replace, k.insert);
        EXPECT_EQ(spans(), k.after) << k.start << " " << k.replace << " " << k.insert;
    }
    // The tail of a split span keeps the span's style object.
    renderer->setStyleRanges(std::nullopt, std::nullopt);
    auto s = style(0, 10, red);
    set({s});
    renderer->updateRanges(4, 0, 2);
    EXPECT_EQ(renderer->getStyleRanges(0, 100, Spans::separate)[1].get(), s.get());
}

TEST_F(StyleStore, RandomOverlaysAgreeWithAPerCharacterModel) {
    std::mt19937 rng(7);
    std::vector<char> model(60, '.');
    for (int step = 0; step < 400; ++step) {
        const int start = static_cast<int>(rng() % 55);
        const int length = static_cast<int>(rng() % 6);
        const bool useRed = rng() % 2;
        set({style(start, length, useRed ? red : blue)});
        for (int i = start; i < start + length; ++i) model[static_cast<size_t>(i)] = useRed ? 'r' : 'b';
        std::vector<char> stored(60, '.');
        const std::vector<int> r = renderer->getRanges(0, 60);
        const auto styles = renderer->getStyleRanges(0, 60, Spans::separate);
        for (size_t p = 0; p < styles.size(); ++p) {
            if (p > 0) {
                ASSERT_LE(r[2 * p - 2] + r[2 * p - 1], r[2 * p]);  // sorted, no overlap
                if (r[2 * p - 2] + r[2 * p - 1] == r[2 * p]) {  // touching spans differ
                    ASSERT_FALSE(styles[p - 1]->similarTo(styles[p].get()));
                }
            }
            for (int i = r[2 * p]; i < r[2 * p] + r[2 * p + 1]; ++i)
                stored[static_cast<size_t>(i)] = styles[p]->foreground == red ? 'r' : 'b';
        }
        ASSERT_EQ(std::string(stored.begin(), stored.end()), std::string(model.begin(), model.end())) << step;
    }
}

TEST_F(StyleStore, LineAttributesAndBullets) {
    renderer->setLineBackground(2, 2, red);
    renderer->setLineAlignment(3, 1, KIT::CENTER);
    EXPECT_EQ(renderer->getLineBackground(2, nullptr), red);
    EXPECT_EQ(renderer->getLineAlignment(3, KIT::LEFT), KIT::CENTER);
    EXPECT_EQ(renderer->getLineAlignment(2, KIT::LEFT), KIT::LEFT);
    EXPECT_EQ(renderer->getLineIndent(4, 7), 7);  // the index after the last known line
    renderer->clearLineBackground(2, 2);
    EXPECT_EQ(renderer->getLineBackground(2, blue), blue);
    EXPECT_EQ(renderer->getLineAlignment(3, KIT::LEFT), KIT::CENTER);  // entry kept for its other flag
    renderer->setLineBackground(3, 1, red);
    renderer->clearLineStyle(3, 1);
    EXPECT_EQ(renderer->getLineAlignment(3, KIT::LEFT), KIT::LEFT);
    EXPECT_EQ(renderer->getLineBackground(3, nullptr), red);

    renderer->setLineBullet(0, 3, nullptr);  // no bullets: nothing to redraw
    EXPECT_TRUE(renderer->redrawLines.empty());
    auto bullet = make<Bullet>(make<StyleRange>());
    renderer->setLineBullet(1, 4, bullet);
    EXPECT_EQ(renderer->getLineBullet(2, nullptr), bullet);
    EXPECT_EQ(renderer->getLineBullet(0, nullptr), nullptr);
    renderer->setLineBullet(2, 1, nullptr);
    EXPECT_EQ(renderer->redrawLines, (std::vector<int>{3, 4}));
    EXPECT_EQ(bullet->linesIndices, (std::vector<int>{1, 3, 4}));
}

}  // namespace
}  // namespace kit::custom
