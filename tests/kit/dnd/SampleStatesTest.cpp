// Drag sources and drop targets over controls in the states that change
// what a drag computes (the row under the pointer, the feedback's scroll and
// expand): a canvas; a table and a tree empty, filled, and scrolled to their
// last row; a table with check boxes, several selected rows and full-row
// selection, and a virtual one; a text of lines. The clipboard empty and
// holding text. The integer table's calls (LimitCalls.inc: the numbers the
// listeners set in a drag's events) run on each, then a drag from the
// control, a drop on it, and a drag held over its bottom edge (where the
// feedback scrolls) with a paint and wheel notches (support/SampleStates.h).
// One run, one CTest entry.
#include <gtest/gtest.h>

#include <algorithm>

#include "DndSamples.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/Text.h"
#include "kit/widgets/Tree.h"
#include "support/DisposedWidgets.h"
#include "support/SampleStateLayers.h"

#include "LimitCalls.inc"
#include "SampleStateBits.inc"

using namespace api_calls;
using namespace kit::dnd;
using namespace sample_states;
using namespace dnd_samples;
using kit::widgets::Control;

kit::graphics::Device* api_calls::sampleDevice() { return sampleDisplay(); }

namespace {

// A control in a state: how it is made in its holder.
struct Over {
    std::string name;
    std::function<Ref<Control>(Composite*)> make;
    bool filled = true;
    // A drag source is tried on it too: where the row a drag starts from
    // is found differently (the integer table has one on a canvas).
    bool source = false;
};

void tableToEnd(kit::widgets::Table* t) {
    for (int i = 0; i < 20; ++i) kit::widgets::TableItem::create(t, KIT::NONE)->setText("more");
    t->setSelectionIndex(t->getItemCount() - 1);
    t->showSelection();
}
void treeToEnd(kit::widgets::Tree* t) {
    for (int i = 0; i < 20; ++i) kit::widgets::TreeItem::create(t, KIT::NONE)->setText("more");
    t->showItem(t->getItems().back().get());
}

template <class C>
std::function<Ref<Control>(Composite*)> made(int style, std::function<void(C*)> then = nullptr) {
    return [style, then](Composite* p) -> Ref<Control> {
        Ref<C> c = C::create(p, style);
        if (then) {
            content::fill(c.get(), {&content::widgetsContent()});
            then(c.get());
        }
        return c;
    };
}

const std::vector<Over>& controls() {
    using kit::widgets::Table;
    using kit::widgets::Tree;
    static const std::vector<Over> o = {
        {"a canvas", made<Canvas>(KIT::NONE)},
        {"an empty table", made<Table>(KIT::BORDER), false, true},
        {"a table", made<Table>(KIT::BORDER)},
        {"a table at its end", made<Table>(KIT::BORDER | KIT::V_SCROLL, tableToEnd), true, true},
        {"a RIGHT_TO_LEFT table at its end", made<Table>(KIT::BORDER | KIT::V_SCROLL | KIT::RIGHT_TO_LEFT, tableToEnd),
         true, true},
        {"a table with CHECK, MULTI, FULL_SELECTION", made<Table>(KIT::CHECK | KIT::MULTI | KIT::FULL_SELECTION)},
        {"a VIRTUAL table", made<Table>(KIT::VIRTUAL | KIT::BORDER)},
        {"an empty tree", made<Tree>(KIT::BORDER), false},
        {"a tree", made<Tree>(KIT::BORDER)},
        {"a tree at its end", made<Tree>(KIT::BORDER | KIT::V_SCROLL, treeToEnd), true, true},
        {"a text of lines", made<kit::widgets::Text>(KIT::MULTI | KIT::V_SCROLL | KIT::H_SCROLL)},
    };
    return o;
}

// A drag from another program held over the control's bottom edge, where
// the feedback scrolls and expands, for several moves, then dropped.
void heldOverEdge(DropTarget& target) {
    auto* peer = new dnd_test::PeerData;
    peer->blocks[CF_UNICODETEXT] = {'x', 0, 0, 0};
    Control* c = target.getControl();
    RECT r{};
    GetClientRect(c->getHandle(), &r);
    POINT at{r.left + 5, r.bottom - 2};
    ClientToScreen(c->getHandle(), &at);
    IDropTarget* ole = target.dropTarget();
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ole->DragEnter(peer->comPtr(), MK_LBUTTON, POINTL{at.x, at.y}, &effect);
    for (int i = 0; i < 4 && !target.isDisposed(); ++i) {
        effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        ole->DragOver(MK_LBUTTON, POINTL{at.x, at.y}, &effect);
        Sleep(60);  // the feedback scrolls after a pause
    }
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    if (!target.isDisposed()) ole->Drop(peer->comPtr(), 0, POINTL{at.x, at.y}, &effect);
    peer->Release();
}

Object* controlOfDnd(Object* o) {
    if (auto* s = dynamic_cast<DragSource*>(o)) return s->isDisposed() ? nullptr : s->getControl();
    if (auto* t = dynamic_cast<DropTarget*>(o)) return t->isDisposed() ? nullptr : t->getControl();
    return nullptr;
}

template <class T>
Ordinary onDnd(std::string name, void (*body)(T&)) {
    return {std::move(name), [body](Object* o) -> std::string {
                auto* d = dynamic_cast<T*>(o);
                if (!d || d->isDisposed()) return {};
                body(*d);
                content::settle();
                Control* c = d->isDisposed() ? nullptr : d->getControl();
                return c && !c->isDisposed() ? barsInRange(c) : std::string();
            }};
}

const std::vector<Ordinary>& dndOrdinary() {
    static const std::vector<Ordinary> ops = [] {
        std::vector<Ordinary> v = {onDnd<DragSource>("a drag from it", drag), onDnd<DropTarget>("a drop on it", dropOn),
                                   onDnd<DropTarget>("a drag held over its bottom edge", heldOverEdge)};
        for (const Ordinary& op : through(widgetOrdinary(), controlOfDnd))
            if (op.name == "a paint" || op.name.find("wheel notch") != std::string::npos) v.push_back(op);
        return v;
    }();
    return ops;
}

const std::vector<Ordinary>& noOrdinary() {
    static const std::vector<Ordinary> none;
    return none;
}

LimitSample clipboard(bool holdingText) {
    LimitSample s;
    s.make = [holdingText](Fixture&) -> Ref<Object> {
        auto c = kit::make<Clipboard>(Ref<kit::widgets::Display>(sampleDisplay()));
        if (holdingText)
            c->setContents({kit::make<kit::kithelper::ArrayWrapperT<char>>("held")}, {TextTransfer::getInstance()});
        else
            c->clearContents();
        return c;
    };
    s.count = DND::SystemClipboard;
    s.dispose = [](Object* o) { dynamic_cast<Clipboard*>(o)->dispose(); };
    s.alive = [](Object* o) { return !dynamic_cast<Clipboard*>(o)->isDisposed(); };
    return s;
}

const std::deque<Case>& cases() {
    static const std::deque<Case> c = [] {
        std::deque<Case> all;
        for (const Over& over : controls()) {
            const std::vector<const content::Content*> layers =
                over.filled ? std::vector<const content::Content*>{&content::widgetsContent()}
                            : std::vector<const content::Content*>{};
            if (over.source)
                all.push_back({"kit::dnd::DragSource [on " + over.name + "]", "kit::dnd::DragSource",
                               onControl<DragSource>(&drag, over.make, layers), &dndOrdinary(), true, !over.filled});
            all.push_back({"kit::dnd::DropTarget [on " + over.name + "]", "kit::dnd::DropTarget",
                           onControl<DropTarget>(&dropOn, over.make, layers), &dndOrdinary(), true, !over.filled});
        }
        all.push_back({"kit::dnd::Clipboard [empty]", "kit::dnd::Clipboard", clipboard(false), &noOrdinary()});
        all.push_back({"kit::dnd::Clipboard [holding text]", "kit::dnd::Clipboard", clipboard(true), &noOrdinary()});
        return all;
    }();
    return c;
}

// The rows as the coverage check reads them, one a class: the states are
// the control's, and the classes have no style bits of their own but the
// direction of the control they are on.
std::vector<Row> coverageRows() {
    std::vector<Row> r;
    for (const Case& c : cases()) {
        auto row = std::find_if(r.begin(), r.end(), [&](const Row& one) { return one.className == c.className; });
        if (row == r.end()) row = r.insert(r.end(), Row{c.className, nullptr, 0, {}});
        row->states.push_back({c.name, c.name.find("RIGHT_TO_LEFT") != std::string::npos ? KIT::RIGHT_TO_LEFT : 0});
    }
    return r;
}

// PENDING: faults this table finds in files changed on other branches at
// the same time ("fixed on another branch": the entry goes once that branch
// has landed, and the test says so), and open ones with their reason.
const std::vector<supervised::Pending>& pendingStates() {
    static const std::vector<supervised::Pending> p = {};
    return p;
}

const bool registered = [] {
    supervised::runs()["states"] = [] { return stateSteps(cases(), limitCalls, 0, 1); };
    return true;
}();

}  // namespace

TEST(DndStates, EveryClassHasAStateForEveryBitItsComputationsTest) {
    EXPECT_EQ(lines(rowProblems(limitSubjects, coverageRows(), computationBits)), "");
}

TEST(DndStates, EveryCallAndOrdinaryOperationEndsInAnAnswer) { supervised::expectClean("states", pendingStates()); }

int main(int argc, char** argv) { return supervised::main(argc, argv); }
