// Listeners that act on what surrounds their widget while a container does
// its own work. Each row names a container class, the work it does (a layout,
// a scroll, focus fixing, a label update) and the event that work sends to a
// widget it holds; for each row and each act below, a listener on that widget
// makes the act the first time it is told, and the work runs. After it nothing
// stopped or hung (the steps run in one child process under a watchdog, see
// support/SupervisedCalls.h), the work sent its event (a row cannot pass by
// testing nothing), every object of the sample still there answers (a
// disposed one with its disposed error) and the container, where it is left,
// lays out, paints and does its work once more.
//
// A layer's list of its containers is generated from the headers
// (RelationContainers.inc beside its test, tools/api-calls/generate.py): each
// needs a row or a reason (coverageProblems).
#pragma once

#include <windows.h>

#include <climits>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kit/KIT.h"
#include "kit/events/Event.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Listener.h"
#include "kit/widgets/ScrollBar.h"
#include "kit/widgets/Shell.h"
#include "support/ContentCalls.h"
#include "support/KitErrors.h"
#include "support/ListenerCalls.h"
#include "support/SupervisedCalls.h"

namespace relation_listeners {

using kit::KIT;
using kit::Ref;
using kit::WeakRef;
using namespace kit::widgets;

// What the listener does the first time it is told: the first six act on the
// widget's relations, the rest are the plain listener table's changes that
// a container's own work must survive too.
enum class Act {
    Grow,  // grows the widget's own content (items, columns, children)
    AddToParent,
    EmptyParent,
    DisposeParent,
    DisposeAncestor,  // the parent's parent
    Again,  // runs the container's work (or the row's nested operation) again
    Throw,
    DisposeWidget,
    HighNumbers,  // the event's numbers at INT_MAX
    LowNumbers,  // ... and INT_MIN
};
inline const std::vector<std::pair<Act, const char*>>& acts() {
    static const std::vector<std::pair<Act, const char*>> a = {
        {Act::Grow, "grows its widget's content"},
        {Act::AddToParent, "adds to the parent"},
        {Act::EmptyParent, "empties the parent"},
        {Act::DisposeParent, "disposes the parent"},
        {Act::DisposeAncestor, "disposes an ancestor"},
        {Act::Again, "runs the work again"},
        {Act::Throw, "throws"},
        {Act::DisposeWidget, "disposes its widget"},
        {Act::HighNumbers, "sets the event's numbers to INT_MAX"},
        {Act::LowNumbers, "sets the event's numbers to INT_MIN"},
    };
    return a;
}

class ListenerThrew : public kit::kithelper::Exception {
public:
    ListenerThrew() : Exception("the listener failed") {}
};

class FunctionListener : public kit::kithelper::Object, public Listener {
public:
    explicit FunctionListener(std::function<void(kit::events::Event*)> f) : f_(std::move(f)) {}
    void handleEvent(kit::events::Event* e) override { f_(e); }

private:
    std::function<void(kit::events::Event*)> f_;
};

// One step's objects, held weakly: a listener that disposes one of them frees
// it as a program that keeps no reference does, so work that still reads it
// reads freed memory.
struct Sample {
    WeakRef<Widget> container;  // does the work
    WeakRef<Widget> widget;  // the listener's
    WeakRef<Widget> parent, ancestor;  // the widget's (set from the widget when left empty)
    Ref<kit::kithelper::Object> model;  // what a viewer row shows, and the viewer
    Ref<kit::kithelper::Object> viewer;
    Ref<kit::kithelper::Object> teller;  // what tells the listener, when it is no widget (a label provider)
    std::function<void()> released;  // lets go of what the row's make held (a viewer's label provider)
};

struct Row {
    std::string container;  // the class, as in the generated list
    std::string name;  // the work and where the listener is
    kit::EventType event = kit::EventType::None;
    std::function<Sample(Composite* stage)> make;
    std::function<void(Sample&)> work;
    // Optional: how the listener is told (default: a listener of `event` on
    // the widget), what growing the widget's content is (default: its layer's
    // fill), the operation run again (default: the work), and what else the
    // container must answer after it has worked once more (what went wrong,
    // in words).
    std::function<void(Sample&, std::function<void(kit::events::Event*)>)> listen = {};
    std::function<void(Sample&)> grow = {};
    std::function<void(Sample&)> again = {};
    std::function<std::string(Sample&)> usable = {};
    // Optional: what the first work must have left, checked at once (what
    // went wrong, in words).
    std::function<std::string(Sample&)> left = {};
    bool numbers = true;  // whether the listener is given an event with numbers
};

// The sample of a container and the widget the listener is on.
inline Sample sampleOf(const Ref<Widget>& container, const Ref<Widget>& widget) {
    Sample s;
    s.container = WeakRef<Widget>(container);
    s.widget = WeakRef<Widget>(widget);
    return s;
}

// A row of a container, its work and the event the listener takes.
inline Row row(std::string container, std::string name, kit::EventType event = kit::EventType::None) {
    Row r;
    r.container = std::move(container);
    r.name = std::move(name);
    r.event = event;
    return r;
}

inline Widget* parentOf(Widget* w) {
    if (!w || w->isDisposed()) return nullptr;
    if (auto* c = dynamic_cast<Control*>(w)) return c->getParent();
    if (auto* i = dynamic_cast<ToolItem*>(w)) return i->getParent();
    if (auto* i = dynamic_cast<TableItem*>(w)) return i->getParent();
    if (auto* i = dynamic_cast<TreeItem*>(w)) return i->getParent();
    if (auto* i = dynamic_cast<TableColumn*>(w)) return i->getParent();
    if (auto* i = dynamic_cast<TreeColumn*>(w)) return i->getParent();
    if (auto* i = dynamic_cast<CoolItem*>(w)) return i->getParent();
    if (auto* b = dynamic_cast<ScrollBar*>(w)) return b->getParent();
    return nullptr;
}

// The shell the steps make their stages in, kept from step to step.
inline Shell* stageShell() {
    static Ref<Shell> shell;
    if (!shell || shell->isDisposed()) {
        shell = Shell::create(Display::getDefault().get(), KIT::SHELL_TRIM);
        shell->setBounds(20, 20, 520, 460);
        shell->setLayout(kit::make<content::FillAll>());
        SetWindowPos(shell->getHandle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        shell->open();
    }
    return shell.get();
}

// Runs `f`: what it raised, in words, but for the toolkit's own errors and
// the listener's failure (answers).
inline std::string verdict(const std::function<void()>& f) {
    try {
        f();
        return {};
    } catch (const kit::kithelper::Exception&) {
        return {};
    } catch (const std::exception& e) {
        return std::string("raised ") + e.what();
    }
}

// A widget left by the step answers: a disposed one its disposed error, a
// live one the layer's queries (`answers`: what went wrong, in words).
inline std::string leftAnswers(const char* role, const WeakRef<Widget>& weak,
                               const std::function<std::string(Widget*)>& answers) {
    Ref<Widget> w = weak.lock();
    if (!w) return {};
    if (w->isDisposed()) {
        const kit::ErrorCode code = kit_test::errorCode([&] { (void)w->getStyle(); });
        return code == KIT::ERROR_WIDGET_DISPOSED ? ""
                                                  : std::string("the disposed ") + role + " did not answer its error";
    }
    std::string what;
    const std::string raised = verdict([&] { what = answers(w.get()); });
    if (!raised.empty()) return std::string("the ") + role + " " + raised;
    return what.empty() ? "" : std::string("the ") + role + ": " + what;
}

// The widgets layer's content rules (support/ContentCalls.h).
inline const std::vector<const content::Content*>& widgetLayers() {
    static const std::vector<const content::Content*> l = {&content::widgetsContent()};
    return l;
}

// A widget left answers every query of a layer's listener table
// (support/ListenerCalls.h) that applies to its class.
inline std::function<std::string(Widget*)> queriesAnswer(const std::vector<api_calls::Query>& queries) {
    return [&queries](Widget* w) -> std::string {
        for (const api_calls::Query& q : queries) {
            if (!q.applies(w)) continue;
            const std::string v = api_calls::limitVerdict([&] { q.thunk(q.body, w); });
            if (!v.empty()) return q.key + " " + v;
        }
        return {};
    };
}

// A container's children, side by side: the container's new size sends
// each its Resize.
class Columns : public Layout {
public:
    kit::graphics::Point computeSize(Composite*, int wHint, int hHint, bool) override {
        return {wHint == KIT::DEFAULT ? 300 : wHint, hHint == KIT::DEFAULT ? 200 : hHint};
    }
    void layout(Composite* composite, bool) override {
        const kit::graphics::Rectangle area = composite->getClientArea();
        const std::vector<Ref<Control>> children = composite->getChildren();
        if (children.empty()) return;
        const int width = area.width / static_cast<int>(children.size());
        for (size_t i = 0; i < children.size() && !composite->isDisposed(); ++i)
            if (!children[i]->isDisposed())
                children[i]->setBounds(area.x + static_cast<int>(i) * width, area.y, width, area.height);
    }
};

// The container grows and shrinks from step to step, and lays its children out.
inline void resizeAndLayOut(Sample& s) {
    Ref<Widget> w = s.container.lock();
    auto* c = dynamic_cast<Composite*>(w.get());
    if (!c || c->isDisposed()) return;
    static int turn = 0;
    const int grow = (++turn % 2) ? 14 : -14;
    c->setSize(c->getSize().x + grow, c->getSize().y + grow);
    if (!c->isDisposed()) c->layoutAll(true, true);
}

// Three composite children of a container made by `make`, laid out side by
// side; the listener's is the second.
inline Row childrenLaidOut(const char* container, std::function<Ref<Composite>(Composite*)> make) {
    Row r = row(container, "a child's Resize while the container is sized and laid out", KIT::Resize);
    r.make = [make](Composite* stage) {
        Ref<Composite> c = make(stage);
        c->setLayout(kit::make<Columns>());
        std::vector<Ref<Composite>> children;
        for (int i = 0; i < 3; ++i) children.push_back(Composite::create(c.get(), KIT::NONE));
        c->layout();
        return sampleOf(c, children[1]);
    };
    r.work = resizeAndLayOut;
    return r;
}

template <class C>
std::function<Ref<Composite>(Composite*)> plain(int style = KIT::NONE) {
    return [style](Composite* stage) -> Ref<Composite> { return C::create(stage, style); };
}

// One step: what went wrong, in words (empty: nothing).
inline std::string runStep(const Row& row, Act act, const std::vector<const content::Content*>& layers,
                           const std::function<std::string(Widget*)>& answers,
                           void (*setNumbers)(kit::events::Event&, int)) {
    Shell* shell = stageShell();
    Sample s;
    WeakRef<Composite> stage;
    {
        Ref<Composite> made = Composite::create(shell, KIT::NONE);
        made->setLayout(kit::make<content::FillAll>());
        shell->layout();
        stage = WeakRef<Composite>(made);
        s = row.make(made.get());
        made->layout();
    }
    if (Ref<Widget> w = s.widget.lock(); w && !s.parent) s.parent = WeakRef<Widget>(parentOf(w.get()));
    if (Ref<Widget> p = s.parent.lock(); p && !s.ancestor) s.ancestor = WeakRef<Widget>(parentOf(p.get()));
    content::settle();
    int told = 0;
    auto hook = [&](kit::events::Event* e) {
        if (++told > 1) return;
        Ref<Widget> w = s.widget.lock(), parent = s.parent.lock(), ancestor = s.ancestor.lock();
        switch (act) {
        case Act::Grow:
            if (row.grow)
                row.grow(s);
            else if (w && !w->isDisposed())
                content::fill(w.get(), layers);
            break;
        case Act::AddToParent:
            if (parent && !parent->isDisposed()) content::fill(parent.get(), layers);
            break;
        case Act::EmptyParent:
            if (parent && !parent->isDisposed()) content::empty(parent.get(), layers);
            break;
        case Act::DisposeParent:
            if (parent) parent->dispose();
            break;
        case Act::DisposeAncestor:
            if (ancestor) ancestor->dispose();
            break;
        case Act::Again: (row.again ? row.again : row.work)(s); break;
        case Act::Throw: throw ListenerThrew();
        case Act::DisposeWidget:
            if (w) w->dispose();
            break;
        case Act::HighNumbers:
            if (e) setNumbers(*e, INT_MAX);
            break;
        case Act::LowNumbers:
            if (e) setNumbers(*e, INT_MIN);
            break;
        }
    };
    Ref<FunctionListener> listener;
    if (row.listen) {
        row.listen(s, hook);
    } else if (Ref<Widget> w = s.widget.lock()) {
        listener = kit::make<FunctionListener>(hook);
        w->addListener(row.event, listener.get());
    }
    std::string what = verdict([&] {
        try {
            row.work(s);
        } catch (const ListenerThrew&) {
            // The listener's own failure reached the work's caller: an answer.
        }
    });
    if (!what.empty()) what = "the work " + what;
    if (what.empty() && told == 0) what = "the work did not tell the listener";
    if (what.empty() && row.left) {
        const std::string raised = verdict([&] { what = row.left(s); });
        if (!raised.empty()) what = "then " + raised;
    }
    for (auto [role, weak] : {std::pair<const char*, const WeakRef<Widget>*>{"widget", &s.widget},
                              {"container", &s.container},
                              {"parent", &s.parent},
                              {"ancestor", &s.ancestor}}) {
        if (!what.empty()) break;
        what = leftAnswers(role, *weak, answers);
    }
    // The container, where it is left, lays out, paints and works once more.
    if (Ref<Widget> c = s.container.lock(); what.empty() && c && !c->isDisposed()) {
        const std::string raised = verdict([&] {
            if (auto* composite = dynamic_cast<Composite*>(c.get())) composite->layoutAll(true, true);
            if (auto* control = dynamic_cast<Control*>(c.get()); control && !control->isDisposed()) {
                control->redraw();
                control->update();
            }
            content::settle();
            if (!c->isDisposed()) row.work(s);
            content::settle();
            if (!c->isDisposed() && row.usable) what = row.usable(s);
        });
        if (!raised.empty())
            what = "then " + raised;
        else if (!what.empty())
            what = "then " + what;
    }
    verdict([&] {
        if (Ref<Composite> st = stage.lock(); st && !st->isDisposed()) st->dispose();
        if (s.released) s.released();
        content::settle();
    });
    return what;
}

// The steps of a layer's rows: every row and act.
inline supervised::Steps steps(const std::vector<Row>& rows, std::vector<const content::Content*> layers,
                               std::function<std::string(Widget*)> answers,
                               void (*setNumbers)(kit::events::Event&, int)) {
    supervised::Steps out;
    for (const Row& row : rows)
        for (const auto& [act, actName] : acts()) {
            if (!row.numbers && (act == Act::HighNumbers || act == Act::LowNumbers)) continue;
            const std::string group = row.container + ": " + row.name;
            out.push_back(
                {group + ", a listener that " + actName,
                 [&row, act, layers, answers, setNumbers] { return runStep(row, act, layers, answers, setNumbers); },
                 group});
        }
    return out;
}

// Every container of the generated list has a row or a reason, and every
// row names a container of the list.
inline std::vector<std::string> coverageProblems(const std::vector<std::string>& containers,
                                                 const std::vector<Row>& rows,
                                                 const std::map<std::string, std::string>& none) {
    std::vector<std::string> problems;
    std::map<std::string, int> byClass;
    for (const Row& r : rows) ++byClass[r.container];
    for (const std::string& c : containers)
        if (!byClass.count(c) && !none.count(c)) problems.push_back("no row of " + c);
    for (const auto& [c, n] : byClass)
        if (std::find(containers.begin(), containers.end(), c) == containers.end())
            problems.push_back("rows of " + c + ", which the generated list does not name");
    return problems;
}

}  // namespace relation_listeners
