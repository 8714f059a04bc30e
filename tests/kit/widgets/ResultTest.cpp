// Lists, tables and trees changed by random sequences of ordinary operations
// answer as ones made with their final content (support/ResultWidgets.h).
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "kit/graphics/Font.h"
#include "support/ResultWidgets.h"

namespace kit::widgets {
namespace {

// Each test opens a 420 by 320 shell and makes two fonts for the checks; TearDown disposes the
// fonts after the base fixture's teardown.
struct WidgetResult : test::WidgetFixture {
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

// Lists, tables and trees each run over 60 seeds with no pending entries.
TEST_F(WidgetResult, ListsAnswerAsFreshOnes) { expectSame(result::listCheck(shell.get(), fonts), 60); }
TEST_F(WidgetResult, TablesAnswerAsFreshOnes) { expectSame(result::tableCheck(shell.get(), fonts), 60); }
TEST_F(WidgetResult, TreesAnswerAsFreshOnes) { expectSame(result::treeCheck(shell.get(), fonts), 60); }

}  // namespace
}  // namespace kit::widgets
