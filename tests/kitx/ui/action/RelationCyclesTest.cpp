// Relations of the contribution managers that may not form a cycle, tried
// over every row of support/RelationRows.h this layer names: a chain of
// three menu managers (the lowest with an action) in a manager of each kind, each added or inserted into
// itself or a manager inside it, and each given itself or a manager inside
// it as its parent. Each is refused with error 5 before anything changes,
// and the managers still update after.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ActionTestSupport.h"
#include "kit/KIT.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/WidgetTestSupport.h"
#include "kitx/ui/action/CoolBarManager.h"
#include "kitx/ui/action/MenuManager.h"
#include "kitx/ui/action/StatusLineManager.h"
#include "kitx/ui/action/ToolBarManager.h"
#include "support/KitErrors.h"
#include "support/RelationTries.h"

namespace kitx::ui::action {
namespace {

using kit::KIT;
using kit::kithelper::make;

const std::vector<std::string>& tried() {
    static const std::vector<std::string> t = {
        "IContributionManager.add(const Ref<IContributionItem>&)",
        "ContributionManager.insert(int, const Ref<IContributionItem>&)",
        "IContributionItem.setParent(IContributionManager*)",
    };
    return t;
}

TEST(RelationCycles, EveryRowOfThisLayerIsTried) { EXPECT_EQ(api_calls::untriedRows({"kitx/ui/action"}, tried()), ""); }

// The managers that hold items, each made empty.
struct Holder {
    const char* name;
    std::function<Ref<ContributionManager>()> make;
};
const Holder holders[] = {
    {"a menu manager", [] { return Ref<ContributionManager>(make<MenuManager>(std::string("Holder"))); }},
    {"a tool bar manager", [] { return Ref<ContributionManager>(make<ToolBarManager>()); }},
    {"a status line manager", [] { return Ref<ContributionManager>(make<StatusLineManager>()); }},
};

struct RelationCyclesTest : kit::widgets::test::WidgetFixture {};

TEST_F(RelationCyclesTest, NoManagerHoldsItselfOrAManagerAboveIt) {
    using Put = std::function<void(ContributionManager*, const Ref<IContributionItem>&)>;
    const std::pair<const char*, Put> puts[] = {
        {"add", [](ContributionManager* m, const Ref<IContributionItem>& i) { m->add(i); }},
        {"insert at 0", [](ContributionManager* m, const Ref<IContributionItem>& i) { m->insert(0, i); }},
        {"setParent", [](ContributionManager* m,
                         const Ref<IContributionItem>& i) { i->setParent(dynamic_cast<IContributionManager*>(m)); }},
    };
    for (const Holder& holder : holders) {
        for (const auto& [how, put] : puts) {
            SCOPED_TRACE(std::string(holder.name) + ", " + how);
            Ref<ContributionManager> h = holder.make();
            auto top = make<MenuManager>(std::string("Top"), nullptr, std::string("top"));
            auto middle = make<MenuManager>(std::string("Middle"), nullptr, std::string("middle"));
            auto low = make<MenuManager>(std::string("Low"), nullptr, std::string("low"));
            h->add(top);
            top->add(middle);
            middle->add(low);
            low->add(test::action("Leaf"));
            const int held = h->getSize();  // with the holder's own markers
            for (MenuManager* into : {top.get(), middle.get(), low.get()}) {
                EXPECT_EQ(kit_test::errorCode([&] { put(into, top); }), KIT::ERROR_ARGUMENT_NOT_VALID)
                    << "the top into " << into->getMenuText().value_or("");
                ASSERT_EQ(top->getParent().get(), dynamic_cast<IContributionManager*>(h.get()))
                    << "the top's parent changed";
                ASSERT_EQ(middle->getParent().get(), top.get());
                ASSERT_EQ(low->getParent().get(), middle.get());
                EXPECT_EQ(h->getSize(), held);
                EXPECT_EQ(top->getSize(), 1);
                EXPECT_EQ(middle->getSize(), 1);
                EXPECT_EQ(low->getSize(), 1);
            }
            // The chain still ends: a change low down reaches the top, and
            // the menus are made from it.
            low->markDirty();
            EXPECT_TRUE(top->isDirty());
            if (auto* menus = dynamic_cast<MenuManager*>(h.get())) {
                auto bar = menus->createMenuBar(shell.get());
                menus->updateAll(true);
                EXPECT_EQ(bar->getItemCount(), 1);
                bar->dispose();
            }
            // Moving up to an ancestor is no cycle.
            put(h.get(), low);
            EXPECT_EQ(low->getParent().get(), dynamic_cast<IContributionManager*>(h.get()));
        }
    }
}

}  // namespace
}  // namespace kitx::ui::action
