// Every event each widget class sends, told to a listener that changes what
// is telling it: disposes the widget, its shell or another shell, empties the
// content, removes itself and another listener (or filter), throws, or sets
// the event's numbers to their limits. The classes and their events come from
// the headers and sources (ListenerCalls.inc, see support/ListenerCalls.h).
#include <gtest/gtest.h>

#include "kit/widgets/Label.h"
#include "kit/widgets/Link.h"
#include "kit/widgets/List.h"
#include "kit/widgets/ProgressBar.h"
#include "kit/widgets/Sash.h"
#include "kit/widgets/ScrollBar.h"
#include "kit/widgets/Text.h"
#include "support/DisposedWidgets.h"
#include "support/ListenerCalls.h"

#include "ListenerCalls.inc"

using namespace api_calls;
using namespace kit::widgets;
using kit::KIT;

kit::graphics::Device* api_calls::sampleDevice() { return sampleDisplay(); }

namespace {

template <class T>
std::function<Ref<Widget>(Composite*)> control(int style) {
    return [style](Composite* s) -> Ref<Widget> { return T::create(s, style); };
}
// An item of a parent with content: the sample is its item `index`.
template <class P, class I>
std::function<Ref<Widget>(Composite*)> itemOf(int style, std::vector<Ref<I>> (P::*items)(), size_t index = 1) {
    return [style, items, index](Composite* s) -> Ref<Widget> {
        Ref<P> parent = P::create(s, style);
        content::fill(parent.get(), {&content::widgetsContent()});
        return (parent.get()->*items)().at(index);
    };
}

const ListenerSamples& listenerSamples() {
    static const ListenerSamples samples = {
        {"kit::widgets::Button", control<Button>(KIT::PUSH)},
        {"kit::widgets::Canvas", control<Canvas>(KIT::NONE)},
        {"kit::widgets::Caret",
         [](Composite* s) -> Ref<Widget> {
             Ref<Canvas> c = Canvas::create(s, KIT::NONE);
             Ref<Caret> caret = Caret::create(c.get(), KIT::NONE);
             c->setCaret(caret.get());
             return caret;
         }},
        {"kit::widgets::Composite", control<Composite>(KIT::NONE)},
        {"kit::widgets::CoolBar", control<CoolBar>(KIT::NONE)},
        {"kit::widgets::CoolItem", itemOf<CoolBar, CoolItem>(KIT::NONE, &CoolBar::getItems)},
        {"kit::widgets::IME",
         [](Composite* s) -> Ref<Widget> { return IME::create(Canvas::create(s, KIT::NONE).get(), KIT::NONE); }},
        {"kit::widgets::Label", control<Label>(KIT::NONE)},
        {"kit::widgets::Link", control<Link>(KIT::NONE)},
        {"kit::widgets::List", control<List>(KIT::SINGLE | KIT::V_SCROLL)},
        {"kit::widgets::Menu", [](Composite* s) -> Ref<Widget> { return Menu::create(s->getShell(), KIT::POP_UP); }},
        {"kit::widgets::MenuItem",
         [](Composite* s) -> Ref<Widget> {
             Ref<Menu> bar = Menu::create(s->getShell(), KIT::BAR);
             s->getShell()->setMenuBar(bar.get());
             content::fill(bar.get(), {&content::widgetsContent()});
             return bar->getItems()[1];
         }},
        {"kit::widgets::ProgressBar", control<ProgressBar>(KIT::NONE)},
        {"kit::widgets::Sash", control<Sash>(KIT::NONE)},
        {"kit::widgets::ScrollBar",
         [](Composite* s) -> Ref<Widget> {
             return Ref<Widget>(Composite::create(s, KIT::H_SCROLL | KIT::V_SCROLL)->getHorizontalBar());
         }},
        {"kit::widgets::Shell",
         [](Composite* s) -> Ref<Widget> {
             Ref<Shell> shell = Shell::create(s->getShell(), KIT::SHELL_TRIM);
             shell->setSize(200, 150);
             shell->open();
             return shell;
         }},
        {"kit::widgets::Table", control<Table>(KIT::SINGLE | KIT::FULL_SELECTION | KIT::VIRTUAL)},
        {"kit::widgets::TableColumn", itemOf<Table, TableColumn>(KIT::SINGLE, &Table::getColumns)},
        {"kit::widgets::TableItem", itemOf<Table, TableItem>(KIT::SINGLE, &Table::getItems)},
        {"kit::widgets::Text", control<Text>(KIT::SINGLE)},
        {"kit::widgets::ToolBar", control<ToolBar>(KIT::NONE)},
        {"kit::widgets::ToolItem", itemOf<ToolBar, ToolItem>(KIT::NONE, &ToolBar::getItems)},
        {"kit::widgets::ToolTip",
         [](Composite* s) -> Ref<Widget> {
             Ref<ToolTip> t = ToolTip::create(s->getShell(), KIT::NONE);
             t->setMessage("message");
             return t;
         }},
        {"kit::widgets::Tray", [](Composite*) -> Ref<Widget> { return Tray::create(sampleDisplay(), KIT::NONE); }},
        {"kit::widgets::TrayItem",
         [](Composite*) -> Ref<Widget> { return TrayItem::create(sampleDisplay()->getSystemTray().get(), KIT::NONE); }},
        {"kit::widgets::Tree", control<Tree>(KIT::SINGLE | KIT::VIRTUAL)},
        {"kit::widgets::TreeColumn", itemOf<Tree, TreeColumn>(KIT::SINGLE, &Tree::getColumns, 0)},
        {"kit::widgets::TreeItem", itemOf<Tree, TreeItem>(KIT::SINGLE, &Tree::getItems)},
    };
    return samples;
}

const Triggers& allTriggers() {
    static const Triggers t = triggers::widgets();
    return t;
}

// PENDING: faults this table finds in files changed on other branches at
// the same time ("fixed on another branch": the entry goes once that branch
// has landed, and the test says so), and open ones with their reason.
const std::vector<supervised::Pending>& pendingListeners() {
    static const std::vector<supervised::Pending> p = {};
    return p;
}

TEST(WidgetsListeners, TheTableCoversEveryClassAndEvent) {
    EXPECT_EQ(lines(listenerProblems(listenerSubjects, listenerSamples(), allTriggers(), eventNames)), "");
}

TEST(WidgetsListeners, EveryEventSurvivesAListenerThatChangesItsSender) {
    supervised::expectClean("widgets-listeners", pendingListeners());
}

const bool registered = (
    supervised::runs()["widgets-listeners"] =
        [] {
            return listenerSteps(listenerSubjects, listenerSamples(), allTriggers(), queries,
                                 {&content::widgetsContent()}, eventNames, &setEventNumbers);
        },
    true);

}  // namespace

int main(int argc, char** argv) { return supervised::main(argc, argv); }
