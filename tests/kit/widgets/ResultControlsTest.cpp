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

// Sequences whose widgets differ from fresh ones, found by this check and not
// yet looked into past what the reason says; each must still differ, so the
// lists only shrink as they are fixed.
constexpr const char* kTabsThenFont =
    "offsets of points of a wrapping text given tabs, then a font, differ from a text made with both";

const std::vector<result::Pending> kWrapPending = {
    {31, kTabsThenFont},
};

TEST_F(ControlResult, SingleLineTextsAnswerAsFreshOnes) {
    expectSame(result::textCheck(shell.get(), KIT::SINGLE | KIT::BORDER, fonts), 60);
}
TEST_F(ControlResult, WrappingTextsAnswerAsFreshOnes) {
    expectSame(result::textCheck(shell.get(), KIT::MULTI | KIT::WRAP | KIT::V_SCROLL | KIT::BORDER, fonts), 40,
               kWrapPending);
}
TEST_F(ControlResult, ScrollableCanvasesAnswerAsFreshOnes) { expectSame(result::scrollableCheck(shell.get()), 40); }
TEST_F(ControlResult, TreeColumnsAnswerAsFreshOnes) { expectSame(result::treeColumnCheck(shell.get(), fonts), 30); }

}  // namespace
}  // namespace kit::widgets
