// The table and tree viewers and the cell editor in every state that changes
// what their operations compute: an input with no elements, three, and
// enough to scroll shown to the last; over a control made with each style
// bit their computations (or their control's) test; filtered to one
// element, to none, and sorted; a tree expanded to every level. The integer
// table's calls (LimitCalls.inc) run on each state, then a refresh, a
// reveal, a selection of everything, and a paint, its preferred size, keys,
// line and page steps and wheel notches on the viewer's control
// (support/SampleStates.h, SampleStateLayers.h). The states are dealt to two
// runs, each its own CTest entry.
#include <gtest/gtest.h>

#include <climits>

#include "ViewerSamples.h"
// The table, after the live arguments it asks for.
#include "LimitCalls.inc"
#include "SampleStateBits.inc"
#include "kitx/ui/viewers/StructuredSelection.h"
#include "kitx/ui/viewers/ViewerComparator.h"
#include "kitx/ui/viewers/ViewerFilter.h"
#include "support/SampleStateLayers.h"

using namespace api_calls;
using namespace kitx::ui::viewers;
using namespace sample_states;
using kit::KIT;
using kit::widgets::Composite;

kit::graphics::Device* api_calls::sampleDevice() { return sampleDisplay(); }

namespace {

constexpr int kParts = 2;

// A state of a viewer: the style of its control, the elements of its input,
// what is done once it shows them.
struct ViewerState {
    std::string name;
    int bits = 0;
    int elements = 3;
    std::function<void(StructuredViewer*)> prepare = nullptr;
    // Its own values at their extremes: only the ordinary operations run.
    bool extremes = false;
    // Its content or its count is the state (see Case::pristine).
    bool pristine = false;
};

struct ViewerRows {
    std::string className;
    std::function<Ref<StructuredViewer>(Composite*, int style, int elements)> make;
    int style;
    std::vector<ViewerState> states;
};

template <class V>
Ref<StructuredViewer> viewer(Composite* holder, int style, int elements) {
    return shownIn<V>(holder, style, kit::make<Rows>(elements));
}

// Keeps the elements whose name is `name`; an empty name keeps none.
class Keep : public ViewerFilter {
public:
    explicit Keep(std::string name) : name_(std::move(name)) {}
    bool select(Viewer*, const Object*, const Object* element) override {
        return !name_.empty() && element && element->toString() == name_;
    }

private:
    std::string name_;
};

// The elements in the opposite order.
class Reversed : public ViewerComparator {
public:
    int compare(Viewer* viewer, const Object* e1, const Object* e2) override {
        return -ViewerComparator::compare(viewer, e1, e2);
    }
};

std::vector<Ref<Object>> topElements(StructuredViewer* v) {
    auto* p = dynamic_cast<ITreeContentProvider*>(v->getContentProvider().get());
    return p ? p->getElements(v->getInput()) : std::vector<Ref<Object>>{};
}

void toEnd(StructuredViewer* v) {
    std::vector<Ref<Object>> all = topElements(v);
    if (all.empty()) return;
    v->setSelection(kit::make<StructuredSelection>(all.back()), Reveal::Yes);
    v->reveal(all.back());
}

std::vector<ViewerState> viewerStates(std::vector<ViewerState> own) {
    std::vector<ViewerState> s = {
        {"empty input", 0, 0, nullptr, false, true},
        {"filled"},
        {"at its end", 0, 20, toEnd},
        {"BORDER", KIT::BORDER},
        {"SINGLE", KIT::SINGLE},
        {"CHECK", KIT::CHECK},
        {"both bars", KIT::H_SCROLL | KIT::V_SCROLL},
        {"VIRTUAL", KIT::VIRTUAL, 3, nullptr, false, true},
        {"VIRTUAL, empty input", KIT::VIRTUAL, 0, nullptr, false, true},
        {"VIRTUAL, at its end", KIT::VIRTUAL, 20, toEnd, false, true},
        {"filtered to one", 0, 3, [](StructuredViewer* v) { v->addFilter(kit::make<Keep>("b")); }},
        {"filtered to none", 0, 3, [](StructuredViewer* v) { v->addFilter(kit::make<Keep>("")); }, false, true},
        {"sorted", 0, 3, [](StructuredViewer* v) { v->setComparator(kit::make<Reversed>()); }},
        {"VIRTUAL, filtered and sorted", KIT::VIRTUAL, 3,
         [](StructuredViewer* v) {
             v->addFilter(kit::make<Keep>("b"));
             v->setComparator(kit::make<Reversed>());
         },
         false, true},
    };
    s.insert(s.end(), own.begin(), own.end());
    return s;
}

const std::vector<ViewerRows>& rows() {
    static const std::vector<ViewerRows> r = {
        {"kitx::ui::viewers::TableViewer", viewer<TableViewer>, KIT::MULTI | KIT::FULL_SELECTION, viewerStates({})},
        {"kitx::ui::viewers::TreeViewer", viewer<TreeViewer>, KIT::MULTI | KIT::FULL_SELECTION,
         viewerStates(
             {{"expanded to every level", 0, 3, [](StructuredViewer* v) { dynamic_cast<TreeViewer*>(v)->expandAll(); }},
              {"auto expand level at INT_MAX", 0, 20,
               [](StructuredViewer* v) {
                   auto* t = dynamic_cast<TreeViewer*>(v);
                   t->setAutoExpandLevel(INT_MAX);
                   t->refresh();
                   toEnd(v);
               },
               true}})},
    };
    return r;
}

// The viewer's control, where a user works.
Object* controlOfViewer(Object* o) {
    if (auto* v = dynamic_cast<Viewer*>(o)) return v->getControl();
    if (auto* e = dynamic_cast<CellEditor*>(o)) return e->getControl();
    return nullptr;
}

// A step of the viewer on its live control.
Ordinary onViewer(std::string name, std::function<void(StructuredViewer*)> body) {
    return {std::move(name), [body](Object* o) -> std::string {
                auto* v = dynamic_cast<StructuredViewer*>(o);
                if (!v || !v->getControl() || v->getControl()->isDisposed()) return {};
                body(v);
                content::settle();
                return barsInRange(v->getControl());
            }};
}

const std::vector<Ordinary>& viewerOrdinary() {
    static const std::vector<Ordinary> ops = [] {
        std::vector<Ordinary> v = {
            onViewer("a refresh", [](StructuredViewer* s) { s->refresh(); }),
            onViewer("its last element revealed",
                     [](StructuredViewer* s) {
                         if (std::vector<Ref<Object>> all = topElements(s); !all.empty()) s->reveal(all.back());
                     }),
            onViewer("every element selected",
                     [](StructuredViewer* s) {
                         s->setSelection(kit::make<StructuredSelection>(topElements(s)), Reveal::Yes);
                     }),
        };
        for (const Ordinary& op : through(widgetOrdinary(), controlOfViewer)) v.push_back(op);
        return v;
    }();
    return ops;
}

const std::deque<Case>& cases() {
    static const std::deque<Case> c = [] {
        std::deque<Case> all;
        for (const ViewerRows& row : rows())
            for (const ViewerState& state : row.states) {
                auto make = row.make;
                const int style = row.style | state.bits, elements = state.elements;
                auto prepare = state.prepare;
                LimitSample sample = viewers_test::inHolder(
                    [make, style, elements, prepare](Composite* p) -> Ref<Object> {
                        Ref<StructuredViewer> v = make(p, style, elements);
                        if (prepare) offer([&] { prepare(v.get()); });
                        return v;
                    },
                    elements, [](Object* o) { return dynamic_cast<Viewer*>(o)->getControl(); });
                all.push_back({row.className + " [" + state.name + "]", row.className, std::move(sample),
                               &viewerOrdinary(), !state.extremes, state.pristine});
            }
        // The cell editor: a value, or none, in its field.
        for (const char* value : {"abc", ""}) {
            LimitSample sample = viewers_test::inHolder(
                [value](Composite* p) -> Ref<Object> {
                    auto e = kit::make<viewers_test::TextEditor>();
                    e->create(p);
                    e->setValue(viewers_test::el(value));
                    return e;
                },
                3, [](Object* o) { return dynamic_cast<CellEditor*>(o)->getControl(); });
            static const std::vector<Ordinary> editorOps = through(widgetOrdinary(), controlOfViewer);
            all.push_back({std::string("kitx::ui::viewers::CellEditor [") + (*value ? "a value" : "no value") + "]",
                           "kitx::ui::viewers::CellEditor", std::move(sample), &editorOps, true, !*value});
        }
        return all;
    }();
    return c;
}

// The rows as the coverage check reads them.
std::vector<Row> coverageRows() {
    std::vector<Row> r;
    for (const ViewerRows& row : rows()) {
        Row one{row.className, nullptr, row.style, {}};
        for (const ViewerState& s : row.states) one.states.push_back({s.name, s.bits});
        r.push_back(one);
    }
    r.push_back({"kitx::ui::viewers::CellEditor", nullptr, 0, {{"a value", 0}, {"no value", 0, false}}});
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
    for (int part = 0; part < kParts; ++part)
        supervised::runs()["states-" + std::to_string(part)] = [part] {
            return stateSteps(cases(), limitCalls, part, kParts);
        };
    return true;
}();

}  // namespace

TEST(ViewerStates, EveryClassHasAStateForEveryBitItsComputationsTest) {
    EXPECT_EQ(api_calls::lines(rowProblems(limitSubjects, coverageRows(), computationBits)), "");
}

// One test per run; CTest runs each alone.
class ViewerStatesRun : public testing::TestWithParam<int> {};
TEST_P(ViewerStatesRun, EveryCallAndOrdinaryOperationEndsInAnAnswer) {
    supervised::expectClean("states-" + std::to_string(GetParam()), pendingStates());
}
INSTANTIATE_TEST_SUITE_P(Part, ViewerStatesRun, testing::Range(0, kParts));

int main(int argc, char** argv) { return supervised::main(argc, argv); }
