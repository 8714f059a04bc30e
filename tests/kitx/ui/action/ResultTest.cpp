// Menu and tool bar managers changed by random sequences of ordinary
// operations show what managers made with their final items show
// (support/ResultContributions.h).
#include <gtest/gtest.h>

#include "kit/widgets/WidgetTestSupport.h"
#include "support/ResultContributions.h"

namespace kitx::ui::action {
namespace {

struct ContributionResult : kit::widgets::test::WidgetFixture {};

TEST_F(ContributionResult, MenuManagersAnswerAsFreshOnes) {
    const auto check = result::contributionCheck(shell.get(), false);
    for (const std::string& f : result::failures(check, result::seeds(1, 100))) ADD_FAILURE() << f;
}

TEST_F(ContributionResult, ToolBarManagersAnswerAsFreshOnes) {
    shell->open();
    const auto check = result::contributionCheck(shell.get(), true);
    for (const std::string& f : result::failures(check, result::seeds(1, 100))) ADD_FAILURE() << f;
}

}  // namespace
}  // namespace kitx::ui::action
