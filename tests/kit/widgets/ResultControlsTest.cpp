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
constexpr const char* kEditBar = "a wrapping text's vertical bar range and page after edits and resizes";
constexpr const char* kEditWrap = "a wrapping text's line count and caret line after edits or a font";
constexpr const char* kColumnsClient = "client area and preferred size of a tree after columns are changed";
constexpr const char* kColumnsHeader = "header height of a tree after a font change differs from a tree made with it";

const std::vector<result::Pending> kWrapPending = {
    {6, kEditBar}, {15, kEditBar}, {26, kEditWrap}, {31, kEditWrap}, {39, kEditBar},
};
const std::vector<result::Pending> kColumnsPending = {
    {8, kColumnsClient},  {9, kColumnsHeader},  {16, kColumnsClient},
    {19, kColumnsHeader}, {20, kColumnsClient}, {29, kColumnsClient},
};

TEST_F(ControlResult, SingleLineTextsAnswerAsFreshOnes) {
    expectSame(result::textCheck(shell.get(), KIT::SINGLE | KIT::BORDER, fonts), 60);
}
TEST_F(ControlResult, WrappingTextsAnswerAsFreshOnes) {
    expectSame(result::textCheck(shell.get(), KIT::MULTI | KIT::WRAP | KIT::V_SCROLL | KIT::BORDER, fonts), 40,
               kWrapPending);
}
TEST_F(ControlResult, ScrollableCanvasesAnswerAsFreshOnes) { expectSame(result::scrollableCheck(shell.get()), 40); }
TEST_F(ControlResult, TreeColumnsAnswerAsFreshOnes) {
    expectSame(result::treeColumnCheck(shell.get(), fonts), 30, kColumnsPending);
}

}  // namespace
}  // namespace kit::widgets
