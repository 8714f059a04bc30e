// A styled text changed by random sequences of ordinary operations answers as
// one made with its final text (support/ResultStyledText.h).
#include <gtest/gtest.h>

#include "../widgets/WidgetTestSupport.h"
#include "kit/graphics/Font.h"
#include "support/ResultStyledText.h"

namespace kit::custom {
namespace {

using widgets::test::WidgetFixture;

struct StyledTextResult : WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        shell->setBounds(10, 10, 420, 320);
        shell->open();
        fonts = {graphics::Font::create(display.get(), "Tahoma", 14, KIT::NORMAL),
                 graphics::Font::create(display.get(), "Courier New", 8, KIT::BOLD)};
    }
    void TearDown() override {
        WidgetFixture::TearDown();
        for (const auto& f : fonts) f->dispose();
    }
    std::vector<Ref<graphics::Font>> fonts;
};

TEST_F(StyledTextResult, RandomSequencesAnswerAsAFreshWidget) {
    const auto check = result::styledTextCheck(shell.get(), fonts);
    for (const std::string& f : result::failures(check, result::seeds(1, 60))) ADD_FAILURE() << f;
}

}  // namespace
}  // namespace kit::custom
