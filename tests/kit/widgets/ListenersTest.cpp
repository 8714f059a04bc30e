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

// A container's children, side by side in equal columns: the container's
// own operations (a new size, a layout) send its children Resize and Move.
class Columns : public Layout {
public:
    kit::graphics::Point computeSize(Composite*, int wHint, int hHint, bool) override {
        return {wHint == KIT::DEFAULT ? 300 : wHint, hHint == KIT::DEFAULT ? 200 : hHint};
    }
    void layout(Composite* composite, bool) override {
        const kit::graphics::Rectangle area = composite->getClientArea();
        std::vector<Ref<Control>> shown;
        for (const Ref<Control>& child : composite->getChildren())
            if (child->getVisible()) shown.push_back(child);
        if (shown.empty()) return;
        const int width = area.width / static_cast<int>(shown.size());
        for (size_t i = 0; i < shown.size() && !composite->isDisposed(); ++i)
            if (!shown[i]->isDisposed())
                shown[i]->setBounds(area.x + static_cast<int>(i) * width, area.y, width, area.height);
    }
};

// The child's content is its container's list of children, which its
// listener changes by showing a hidden child and laying the container out
// again.
Composite* containerOf(Widget* w) {
    auto* c = dynamic_cast<Control*>(w);
    Composite* parent = c ? c->getParent() : nullptr;
    return parent && dynamic_cast<Columns*>(parent->getLayout().get()) ? parent : nullptr;
}
const content::Content& childContent() {
    static const content::Content c = {[](Widget* w) -> std::optional<int> {
                                           if (!containerOf(w)) return std::nullopt;
                                           return 1;
                                       },
                                       [](Widget* w) {
                                           Composite* container = containerOf(w);
                                           if (!container || container->isDisposed()) return false;
                                           const Ref<Composite> held(container);
                                           for (const Ref<Control>& child : container->getChildren())
                                               if (!child->getVisible()) child->setVisible(true);
                                           if (!container->isDisposed()) container->layout();
                                           return true;
                                       }};
    return c;
}
const std::vector<const content::Content*>& layers() {
    static const std::vector<const content::Content*> l = {&childContent(), &content::widgetsContent()};
    return l;
}

// Three children of a container and a fourth hidden: the sample is the second.
template <class C>
std::function<Ref<Widget>(Composite*)> childOf(std::function<Ref<C>(Composite*)> make) {
    return [make](Composite* s) -> Ref<Widget> {
        Ref<C> container = make(s);
        container->setLayout(kit::make<Columns>());
        std::vector<Ref<Button>> children;
        for (int i = 0; i < 4; ++i) children.push_back(Button::create(container.get(), KIT::PUSH));
        children[3]->setVisible(false);
        container->layout();
        return children[1];
    };
}

// The children of containers: their events are those the container's
// operations send them.
const std::vector<ListenerSubject>& subjects() {
    static const std::vector<ListenerSubject> all = [] {
        std::vector<ListenerSubject> s = listenerSubjects;
        for (const char* name : {"kit::widgets::Composite child", "kit::widgets::Shell child"})
            s.push_back(listenerSubject<Button>(name, {KIT::Move, KIT::Resize}));
        return s;
    }();
    return all;
}

const ListenerSamples& listenerSamples() {
    static const ListenerSamples samples = {
        {"kit::widgets::Composite child",
         childOf<Composite>([](Composite* s) { return Composite::create(s, KIT::NONE); })},
        {"kit::widgets::Shell child", childOf<Shell>([](Composite* s) {
             Ref<Shell> shell = Shell::create(s->getShell(), KIT::SHELL_TRIM);
             shell->setBounds(places::kWidgetShellX, places::kWidgetShellY, 240, 120);
             shell->open();
             return shell;
         })},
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
    static const Triggers all = [] {
        Triggers t = triggers::widgets();
        // The container grows, and lays its children out again.
        for (const char* child : {"Composite child", "Shell child"})
            t.byClass[{child, KIT::Resize}] = t.byClass[{child, KIT::Move}] = [](Scene& s) {
                Composite* container = containerOf(s.widget.get());
                if (!container || container->isDisposed()) return;
                const Ref<Composite> held(container);
                static int turn = 0;
                const int grow = (++turn % 2) ? 12 : -12;  // back and forth from run to run
                container->setSize(container->getSize().x + grow, container->getSize().y);
                if (!container->isDisposed()) container->layout();
            };
        return t;
    }();
    return all;
}

// PENDING: faults this table finds in files changed on other branches at
// the same time ("fixed on another branch": the entry goes once that branch
// has landed, and the test says so), and open ones with their reason.
const std::vector<supervised::Pending>& pendingListeners() {
    static const std::vector<supervised::Pending> p = {};
    return p;
}

TEST(WidgetsListeners, TheTableCoversEveryClassAndEvent) {
    EXPECT_EQ(lines(listenerProblems(subjects(), listenerSamples(), allTriggers(), eventNames)), "");
}

TEST(WidgetsListeners, EveryEventSurvivesAListenerThatChangesItsSender) {
    supervised::expectClean("widgets-listeners", pendingListeners());
}

const bool registered = (
    supervised::runs()["widgets-listeners"] =
        [] {
            return listenerSteps(subjects(), listenerSamples(), allTriggers(), queries, layers(), eventNames,
                                 &setEventNumbers);
        },
    true);

}  // namespace

int main(int argc, char** argv) { return supervised::main(argc, argv); }
