// Texts, scrollable canvases and trees' columns changed by random sequences of
// ordinary operations answer as ones made with their final content
// (support/ResultControls.h).
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "kit/graphics/Font.h"
#include "support/ResultControls.h"

namespace kit::widgets {
namespace {

struct ControlResult : test::WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        shell->setBounds(10, 10, 420, 320);
        shell->open();
        fonts = {graphics::Font::create(display.get(), "Tahoma", 14, KIT::NORMAL),
                 graphics::Font::create(display.get(), "Courier New", 7, KIT::BOLD)};
    }
    void TearDown() override {
        WidgetFixture::TearDown();
        for (const auto& f : fonts) f->dispose();
    }
    template <class Subject>
    void expectSame(const result::Check<Subject>& check, int count, const std::vector<result::Pending>& pending = {}) {
        for (const std::string& f : result::failures(check, result::seeds(1, count), pending)) ADD_FAILURE() << f;
    }
    std::vector<Ref<graphics::Font>> fonts;
};

TEST_F(ControlResult, SingleLineTextsAnswerAsFreshOnes) {
    expectSame(result::textCheck(shell.get(), KIT::SINGLE | KIT::BORDER, fonts), 60);
}
TEST_F(ControlResult, WrappingTextsAnswerAsFreshOnes) {
    expectSame(result::textCheck(shell.get(), KIT::MULTI | KIT::WRAP | KIT::V_SCROLL | KIT::BORDER, fonts), 40);
}
// Sequences that left a wrapping text shown sideways from elsewhere than a
// fresh one with its caret: a line too wide to break ("\t" and ideographs),
// its caret taken past the right edge by tabs and then a font (31), or the
// view kept from an earlier caret further along (112).
TEST_F(ControlResult, WrappingTextsWithALineTooWideAreShownFromWhereFreshOnesAre) {
    const auto check = result::textCheck(shell.get(), KIT::MULTI | KIT::WRAP | KIT::V_SCROLL | KIT::BORDER, fonts);
    for (const uint32_t seed : {31u, 112u}) {
        const auto outcome = result::runSequence(check, seed);
        EXPECT_TRUE(outcome.same()) << outcome.describe();
    }
}
TEST_F(ControlResult, ScrollableCanvasesAnswerAsFreshOnes) { expectSame(result::scrollableCheck(shell.get()), 40); }
TEST_F(ControlResult, TreeColumnsAnswerAsFreshOnes) { expectSame(result::treeColumnCheck(shell.get(), fonts), 30); }

}  // namespace
}  // namespace kit::widgets
