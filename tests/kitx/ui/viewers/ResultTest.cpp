// Table and tree viewers changed by random sequences of ordinary operations
// answer as ones given their final model, filters and sorter directly
// (support/ResultViewers.h).
#include <gtest/gtest.h>

#include "kit/widgets/WidgetTestSupport.h"
#include "support/ResultViewers.h"

namespace kitx::ui::viewers {
namespace {

struct ViewerResult : kit::widgets::test::WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        shell->setBounds(10, 10, 420, 320);
        shell->open();
    }
    template <class Subject>
    void expectSame(const result::Check<Subject>& check, int count, const std::vector<result::Pending>& pending = {}) {
        for (const std::string& f : result::failures(check, result::seeds(1, count), pending)) ADD_FAILURE() << f;
    }
};

TEST_F(ViewerResult, TableViewersAnswerAsFreshOnes) { expectSame(result::tableViewerCheck(shell.get()), 60); }
TEST_F(ViewerResult, TreeViewersAnswerAsFreshOnes) { expectSame(result::treeViewerCheck(shell.get()), 60); }

}  // namespace
}  // namespace kitx::ui::viewers
