// Live widgets with content for the integer and listener tables
// (support/LimitCalls.h, support/ListenerCalls.h): a widget of a class made
// in an open shell, given a few items, lines or children, and what its
// "count" is (items, characters, children); and how its content is emptied.
// A layer above gives its own classes with a Content of its own, tried
// before the widgets layer's.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/KIT.h"
#include "kit/widgets/Button.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/CoolBar.h"
#include "kit/widgets/CoolItem.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Label.h"
#include "kit/widgets/Link.h"
#include "kit/widgets/List.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/MenuItem.h"
#include "kit/widgets/Shell.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableColumn.h"
#include "kit/widgets/TableItem.h"
#include "kit/widgets/Text.h"
#include "kit/widgets/ToolBar.h"
#include "kit/widgets/ToolItem.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeColumn.h"
#include "kit/widgets/TreeItem.h"
#include "support/LimitCalls.h"

namespace content {

using kit::KIT;
using kit::Ref;
using namespace kit::widgets;

// Three lines of text, the count of a text widget.
inline const std::string kText = "alpha beta\ngamma delta\nepsilon";

// A layer's content rules: `fill` gives a widget of one of its classes its
// content and answers the count (nothing: not a class of the layer), `empty`
// removes or shortens it (false: not a class of the layer).
struct Content {
    std::function<std::optional<int>(Widget*)> fill;
    std::function<bool(Widget*)> empty;
};

inline void fillTable(Table* t) {
    for (int c = 0; c < 2; ++c) TableColumn::create(t, KIT::NONE)->setWidth(60);
    for (int i = 0; i < 3; ++i) TableItem::create(t, KIT::NONE)->setText("row " + std::to_string(i));
}
inline void fillTree(Tree* t) {
    TreeColumn::create(t, KIT::NONE)->setWidth(80);
    for (int i = 0; i < 3; ++i) {
        Ref<TreeItem> item = TreeItem::create(t, KIT::NONE);
        item->setText("node " + std::to_string(i));
        for (int j = 0; j < 2; ++j) TreeItem::create(item.get(), KIT::NONE)->setText("leaf");
    }
}

// The widgets layer's classes: items fill their parent (the item is one of
// its rows), composites get three children.
inline const Content& widgetsContent() {
    static const Content c = {[](Widget* w) -> std::optional<int> {
                                  if (auto* t = dynamic_cast<Table*>(w)) return fillTable(t), 3;
                                  if (auto* t = dynamic_cast<Tree*>(w)) return fillTree(t), 3;
                                  if (auto* l = dynamic_cast<List*>(w)) {
                                      for (const char* s : {"one", "two", "three"}) l->add(s);
                                      return 3;
                                  }
                                  if (auto* t = dynamic_cast<Text*>(w))
                                      return t->setText(kText), static_cast<int>(kText.size());
                                  if (auto* l = dynamic_cast<Link*>(w))
                                      return l->setText("<a>one</a> two <a>three</a>"), 2;
                                  if (auto* l = dynamic_cast<Label*>(w)) return l->setText("abc"), 3;
                                  if (auto* b = dynamic_cast<Button*>(w)) return b->setText("abc"), 3;
                                  if (auto* t = dynamic_cast<ToolBar*>(w)) {
                                      for (int i = 0; i < 3; ++i) ToolItem::create(t, KIT::PUSH)->setText("tool");
                                      return 3;
                                  }
                                  if (auto* t = dynamic_cast<CoolBar*>(w)) {
                                      for (int i = 0; i < 3; ++i) CoolItem::create(t, KIT::NONE);
                                      return 3;
                                  }
                                  if (auto* m = dynamic_cast<Menu*>(w)) {
                                      for (int i = 0; i < 3; ++i) MenuItem::create(m, KIT::PUSH)->setText("item");
                                      return 3;
                                  }
                                  if (auto* composite = dynamic_cast<Composite*>(w)) {
                                      for (int i = 0; i < 3; ++i)
                                          Button::create(composite, KIT::PUSH)->setText("child");
                                      return 3;
                                  }
                                  return std::nullopt;
                              },
                              [](Widget* w) {
                                  if (auto* t = dynamic_cast<Table*>(w)) return t->removeAll(), true;
                                  if (auto* t = dynamic_cast<Tree*>(w)) return t->removeAll(), true;
                                  if (auto* l = dynamic_cast<List*>(w)) return l->removeAll(), true;
                                  if (auto* t = dynamic_cast<Text*>(w)) return t->setText("a"), true;
                                  if (auto* l = dynamic_cast<Link*>(w)) return l->setText(""), true;
                                  if (auto* l = dynamic_cast<Label*>(w)) return l->setText(""), true;
                                  if (auto* b = dynamic_cast<Button*>(w)) return b->setText(""), true;
                                  if (auto* i = dynamic_cast<TableItem*>(w)) return i->getParent()->removeAll(), true;
                                  if (auto* i = dynamic_cast<TreeItem*>(w)) return i->getParent()->removeAll(), true;
                                  if (auto* column = dynamic_cast<TableColumn*>(w))
                                      return column->getParent()->removeAll(), true;
                                  if (auto* column = dynamic_cast<TreeColumn*>(w))
                                      return column->getParent()->removeAll(), true;
                                  if (auto* m = dynamic_cast<Menu*>(w)) {
                                      for (const Ref<MenuItem>& i : m->getItems()) i->dispose();
                                      return true;
                                  }
                                  if (auto* m = dynamic_cast<MenuItem*>(w)) {
                                      for (const Ref<MenuItem>& i : m->getParent()->getItems()) i->dispose();
                                      return true;
                                  }
                                  if (auto* t = dynamic_cast<ToolBar*>(w)) {
                                      for (const Ref<ToolItem>& i : t->getItems()) i->dispose();
                                      return true;
                                  }
                                  if (auto* t = dynamic_cast<ToolItem*>(w)) {
                                      for (const Ref<ToolItem>& i : t->getParent()->getItems()) i->dispose();
                                      return true;
                                  }
                                  if (auto* composite = dynamic_cast<Composite*>(w)) {
                                      for (const Ref<Control>& child : composite->getChildren()) child->dispose();
                                      return true;
                                  }
                                  if (auto* i = dynamic_cast<Item*>(w)) return i->setText(""), true;
                                  return false;
                              }};
    return c;
}

// Fills `w` by the first layer that knows its class; its count (0 when none
// does: the widget has no content of its own).
inline int fill(Widget* w, const std::vector<const Content*>& layers) {
    for (const Content* c : layers)
        if (std::optional<int> n = c->fill(w)) return *n;
    return 0;
}
inline void empty(Widget* w, const std::vector<const Content*>& layers) {
    for (const Content* c : layers)
        if (c->empty(w)) return;
}

// Whether openShell's shell is shown behind every other window without
// being activated by the show: for a run beside other tests, whose pointer
// and clicks then reach their own windows. (Under Wine a desktop with no
// active window still activates the first window shown.) Set before the
// first openShell.
inline bool& shellBehind() {
    static bool behind = false;
    return behind;
}

// The open shell the integer tables make their widgets in.
inline Shell* openShell() {
    static Ref<Shell> s = [] {
        Ref<Shell> shell = Shell::create(Display::getDefault().get(), KIT::SHELL_TRIM);
        shell->setSize(420, 320);
        if (shellBehind()) {
            // Shown by the system without activation and lowest of all, so
            // another test's pointer and clicks reach its own windows: the
            // toolkit's show activates a process's first window whatever
            // it is asked. It then finds the shell shown and only notes it.
            SetWindowPos(shell->getHandle(), HWND_BOTTOM, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
            shell->setVisible(true);
        } else {
            shell->open();
        }
        return shell;
    }();
    return s.get();
}

// Gives every child the whole client area, after asking its preferred size
// as every real layout does (what a child has been given, a sash width or a
// margin, goes into that size). A child already there is not moved: moving a
// control makes the system measure and paint its frame again, which is most
// of what laying out a sample costs.
class FillAll : public Layout {
public:
    kit::graphics::Point computeSize(Composite*, int wHint, int hHint, bool) override {
        return {wHint == KIT::DEFAULT ? 400 : wHint, hHint == KIT::DEFAULT ? 300 : hHint};
    }
    void layout(Composite* composite, bool) override {
        const kit::graphics::Rectangle area = composite->getClientArea();
        for (const Ref<Control>& child : composite->getChildren()) {
            (void)child->computeSize(KIT::DEFAULT, KIT::DEFAULT, true);
            const kit::graphics::Rectangle now = child->getBounds();
            if (now.x != area.x || now.y != area.y || now.width != area.width || now.height != area.height)
                child->setBounds(area.x, area.y, area.width, area.height);
        }
    }
};

// The composites made for the current call, disposed after it.
inline std::vector<Ref<Control>>& holders() {
    static std::vector<Ref<Control>> h;
    return h;
}

// Lets the display deliver what the calls posted and paint what they
// invalidated, a bounded number of messages.
inline void settle() {
    Display* d = Display::getDefault().get();
    for (int i = 0; i < 200 && d->readAndDispatch(); ++i) {
    }
}

// Lays out the widget's shell and paints it.
inline void layOutAndPaint(Widget* w) {
    if (w->isDisposed()) return;
    Control* control = dynamic_cast<Control*>(w);
    if (!control) return settle();
    if (!control->isDisposed()) {
        if (auto* c = dynamic_cast<Composite*>(control)) c->layout();
        control->redraw();
        control->update();
    }
    settle();
}

}  // namespace content

namespace api_calls {

// A widget with content for the integer table, in a composite of its own in
// the open shell (disposed with it after the call); `make` makes it in the
// composite it is given.
inline int& lastCount() {
    static int n = 0;
    return n;
}
inline LimitSample widgetLimit(std::function<Ref<kit::widgets::Widget>(kit::widgets::Composite*)> make,
                               std::vector<const content::Content*> layers = {&content::widgetsContent()}) {
    LimitSample s;
    s.make = [make, layers](Fixture&) -> Ref<Object> {
        Ref<kit::widgets::Composite> holder = kit::widgets::Composite::create(content::openShell(), kit::KIT::NONE);
        holder->setBounds(0, 0, 400, 300);
        holder->setLayout(kit::make<content::FillAll>());
        content::holders().push_back(holder);
        Ref<kit::widgets::Widget> w = make(holder.get());
        lastCount() = content::fill(w.get(), layers);
        content::layOutAndPaint(holder.get());
        return w;
    };
    s.counted = [] { return lastCount(); };
    s.exercise = [](Object* o) {
        auto* w = dynamic_cast<kit::widgets::Widget*>(o);
        content::layOutAndPaint(w);
        if (auto* c = dynamic_cast<kit::widgets::Control*>(w); c && !c->isDisposed())
            if (kit::widgets::Composite* parent = c->getParent()) content::layOutAndPaint(parent);
    };
    s.alive = [](Object* o) {
        auto* w = dynamic_cast<kit::widgets::Widget*>(o);
        return w && !w->isDisposed();
    };
    s.dispose = [](Object* o) {
        for (const Ref<kit::widgets::Control>& holder : content::holders()) holder->dispose();
        content::holders().clear();
        if (auto* w = dynamic_cast<kit::widgets::Widget*>(o)) w->dispose();
    };
    return s;
}

}  // namespace api_calls
