// Every number parameter of the contribution managers and items, the
// actions, the status line and the progress indicator at its limits: each
// public operation with a number parameter (LimitCalls.inc, generated from
// the headers) on a live object, once per parameter with each extreme; a
// manager is then updated and its control laid out and painted. Each must end
// in an answer (support/LimitCalls.h).
#include <gtest/gtest.h>

#include "ActionTestSupport.h"
#include "kitx/ui/action/ActionContributionItem.h"
#include "kitx/ui/action/MenuManager.h"
#include "kitx/ui/action/Separator.h"
#include "kitx/ui/action/ToolBarManager.h"
#include "support/ContentCalls.h"
#include "support/DisposedFramework.h"

namespace api_calls {
template <>
struct Live<kitx::ui::action::IContributionItem> {
    static kitx::ui::action::IContributionItem* get(Fixture& f) {
        return kept(f, kit::make<kitx::ui::action::ActionContributionItem>(
                           Ref<kitx::ui::action::IAction>(kitx::ui::action::test::action("entry"))));
    }
};
template <>
struct Live<kit::widgets::CoolBar> {
    static kit::widgets::CoolBar* get(Fixture& f) { return kept(f, widgets_made::coolBar()); }
};
}  // namespace api_calls

#include "LimitCalls.inc"

using namespace api_calls;
using namespace kitx::ui::action;
using kit::widgets::Composite;

kit::graphics::Device* api_calls::sampleDevice() { return sampleDisplay(); }

namespace {

// An object with no widgets of its own.
template <class T>
LimitSample plain(Ref<T> (*made)(), int count = 1) {
    LimitSample s;
    s.make = [made](Fixture&) -> Ref<Object> { return made(); };
    s.count = count;
    return s;
}

// A manager with three entries and its control in the open shell: updated,
// laid out and painted after each call.
template <class M>
LimitSample manager(Ref<M> (*made)(Composite*), kit::widgets::Control* (*control)(M&)) {
    LimitSample s;
    s.make = [made](Fixture&) -> Ref<Object> {
        Ref<Composite> holder = Composite::create(content::openShell(), kit::KIT::NONE);
        holder->setBounds(0, 0, 400, 300);
        content::holders().push_back(holder);
        return made(holder.get());
    };
    s.count = 3;
    s.exercise = [control](Object* o) {
        auto& m = dynamic_cast<M&>(*o);
        m.update(true);
        if (kit::widgets::Control* c = control(m); c && !c->isDisposed()) content::layOutAndPaint(c);
    };
    s.dispose = [](Object* o) {
        dynamic_cast<M*>(o)->dispose();
        for (const Ref<kit::widgets::Control>& holder : content::holders()) holder->dispose();
        content::holders().clear();
    };
    return s;
}
template <class M>
Ref<M> filled() {
    Ref<M> m = kit::make<M>();
    for (const char* text : {"one", "two", "three"}) m->add(Ref<IAction>(test::action(text)));
    return m;
}

// A control of the framework in the open shell.
template <class C>
LimitSample control(Ref<C> (*made)(Composite*)) {
    return widgetLimit([made](Composite* p) -> Ref<kit::widgets::Widget> { return made(p); });
}

const LimitSamples& limitSamples() {
    static const LimitSamples s = {
        {"kitx::ui::action::AbstractGroupMarker",
         plain<AbstractGroupMarker>([] { return kit::make<AbstractGroupMarker>(std::string("group")); })},
        {"kitx::ui::action::Action", plain<Action>([] { return kit::make<Action>(std::string("act")); })},
        {"kitx::ui::action::ActionContributionItem", plain<ActionContributionItem>([] {
             return kit::make<ActionContributionItem>(Ref<IAction>(test::action("item")));
         })},
        {"kitx::ui::action::ContributionItem",
         plain<ContributionItem>([] { return kit::make<ContributionItem>(std::string("item")); })},
        {"kitx::ui::action::CoolBarManager",
         manager<CoolBarManager>(
             [](Composite* p) {
                 Ref<CoolBarManager> m = kit::make<CoolBarManager>();
                 for (int i = 0; i < 3; ++i) m->add(Ref<IToolBarManager>(filled<ToolBarManager>()));
                 m->createControl(p);
                 return m;
             },
             [](CoolBarManager& m) -> kit::widgets::Control* { return m.getControl().get(); })},
        {"kitx::ui::action::GroupMarker",
         plain<GroupMarker>([] { return kit::make<GroupMarker>(std::string("group")); })},
        {"kitx::ui::action::MenuManager", manager<MenuManager>(
                                              [](Composite* p) {
                                                  Ref<MenuManager> m = filled<MenuManager>();
                                                  m->createContextMenu(p);
                                                  return m;
                                              },
                                              [](MenuManager&) -> kit::widgets::Control* { return nullptr; })},
        {"kitx::ui::action::ProgressIndicator",
         control<ProgressIndicator>([](Composite* p) { return ProgressIndicator::create(p); })},
        {"kitx::ui::action::Separator", plain<Separator>([] { return kit::make<Separator>(); })},
        {"kitx::ui::action::StatusLine",
         control<StatusLine>([](Composite* p) { return StatusLine::create(p, kit::KIT::NONE); })},
        {"kitx::ui::action::StatusLineManager",
         manager<StatusLineManager>(
             [](Composite* p) {
                 Ref<StatusLineManager> m = filled<StatusLineManager>();
                 m->createControl(p);
                 return m;
             },
             [](StatusLineManager& m) -> kit::widgets::Control* { return m.getControl().get(); })},
        {"kitx::ui::action::SubContributionItem", plain<SubContributionItem>([] {
             return kit::make<SubContributionItem>(Ref<IContributionItem>(kit::make<Separator>()));
         })},
        {"kitx::ui::action::ToolBarContributionItem", plain<ToolBarContributionItem>([] {
             return kit::make<ToolBarContributionItem>(Ref<IToolBarManager>(filled<ToolBarManager>()));
         })},
        {"kitx::ui::action::ToolBarManager",
         manager<ToolBarManager>(
             [](Composite* p) {
                 Ref<ToolBarManager> m = filled<ToolBarManager>();
                 m->createControl(p);
                 return m;
             },
             [](ToolBarManager& m) -> kit::widgets::Control* { return m.getControl().get(); })},
    };
    return s;
}

// PENDING: faults this table finds in files changed on other branches at
// the same time, with the reason.
const std::vector<supervised::Pending>& pendingLimits() {
    static const std::vector<supervised::Pending> p = {};
    return p;
}

}  // namespace

QL_LIMIT_TESTS(ContributionLimits, "contributions")

int main(int argc, char** argv) { return supervised::main(argc, argv); }
