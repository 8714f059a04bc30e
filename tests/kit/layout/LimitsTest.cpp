// Every number of the layouts and their data at its limits: each public
// operation with a number parameter and each public number field (the table
// is generated from the headers, LimitCalls.inc), set on a layout of three
// children with data, then laid out and measured. Each must end in an answer
// (support/LimitCalls.h); the run is window-free, so it runs natively under
// the sanitizers too.
#include <gtest/gtest.h>

#include "FakeHost.h"
#include "kit/custom/StackLayout.h"
#include "kit/layout/FillData.h"
#include "kit/layout/FillLayout.h"
#include "kit/layout/FormAttachment.h"
#include "kit/layout/FormData.h"
#include "kit/layout/FormLayout.h"
#include "kit/layout/GridData.h"
#include "kit/layout/GridLayout.h"
#include "support/LimitCalls.h"

namespace {

using api_calls::Object;
using api_calls::Ref;
using kit::layout::test::FakeChild;
using kit::layout::test::FakeHost;

// The composite a call lays out: three children of different sizes in a
// client area, made anew for every call.
struct Scene {
    std::unique_ptr<FakeHost> host;
    Ref<kit::widgets::Layout> layout;
};
Scene& scene() {
    static Scene s;
    return s;
}

FakeHost& newHost() {
    scene().host = std::make_unique<FakeHost>(300, 200);
    scene().host->add(40, 20);
    scene().host->add(70, 30);
    scene().host->add(10, 50);
    return *scene().host;
}

// The layout laid out and measured on the scene, as a composite does.
void exercise(kit::widgets::Layout* layout) {
    auto* hosted = dynamic_cast<kit::layout::HostedLayout*>(layout);
    if (!hosted || !scene().host) return;
    hosted->layout(*scene().host, true);
    (void)hosted->computeSize(*scene().host, kit::KIT::DEFAULT, kit::KIT::DEFAULT, true);
    (void)hosted->computeSize(*scene().host, 100, kit::KIT::DEFAULT, false);
}

template <class L>
api_calls::LimitSample layoutSample() {
    api_calls::LimitSample s;
    s.make = [](api_calls::Fixture&) -> Ref<Object> {
        newHost();
        scene().layout = kit::make<L>();
        return scene().layout;
    };
    s.count = 3;
    s.exercise = [](Object* o) { exercise(dynamic_cast<kit::widgets::Layout*>(o)); };
    return s;
}

// Layout data on every child, under the layout it belongs to; the sample is
// the first child's data (`data` makes one).
template <class L, class D>
api_calls::LimitSample dataSample(Ref<Object> (*data)(FakeHost&, size_t)) {
    api_calls::LimitSample s;
    s.make = [data](api_calls::Fixture&) -> Ref<Object> {
        FakeHost& host = newHost();
        scene().layout = kit::make<L>();
        for (size_t i = 0; i < host.owned.size(); ++i) host.child(i).data = data(host, i);
        return host.child(0).data;
    };
    s.count = 3;
    s.exercise = [](Object*) { exercise(scene().layout.get()); };
    return s;
}

Ref<Object> fillData(FakeHost&, size_t) { return kit::make<kit::layout::FillData>(); }
Ref<Object> gridData(FakeHost&, size_t) { return kit::make<kit::layout::GridData>(kit::layout::GridData::FILL_BOTH); }
// Each child attached to the form's sides and to the child before it.
Ref<Object> formData(FakeHost& host, size_t i) {
    auto d = kit::make<kit::layout::FormData>(30, 20);
    d->left = kit::make<kit::layout::FormAttachment>(0, 5);
    d->right = kit::make<kit::layout::FormAttachment>(100, -5);
    d->top = i == 0 ? kit::make<kit::layout::FormAttachment>(0, 5)
                    : kit::make<kit::layout::FormAttachment>(Ref<Object>(&host.child(i - 1)), 5);
    d->bottom = kit::make<kit::layout::FormAttachment>(50, 100, 0);
    return d;
}
// The sample is the first child's left attachment.
api_calls::LimitSample attachmentSample() {
    api_calls::LimitSample s = dataSample<kit::layout::FormLayout, kit::layout::FormData>(&formData);
    auto makeData = s.make;
    s.make = [makeData](api_calls::Fixture& f) -> Ref<Object> {
        return dynamic_cast<kit::layout::FormData&>(*makeData(f)).left;
    };
    return s;
}

}  // namespace

namespace api_calls {
template <>
struct Live<kit::layout::LayoutHost> {
    static kit::layout::LayoutHost* get(Fixture&) { return scene().host.get(); }
};
template <>
struct Live<kit::layout::LayoutChild> {
    static kit::layout::LayoutChild* get(Fixture&) { return &scene().host->child(1); }
};
}  // namespace api_calls

#include "LimitCalls.inc"

namespace {

using namespace api_calls;

const LimitSamples& limitSamples() {
    static const LimitSamples s = {
        {"kit::custom::StackLayout", layoutSample<kit::custom::StackLayout>()},
        {"kit::layout::FillLayout", layoutSample<kit::layout::FillLayout>()},
        {"kit::layout::FormLayout", layoutSample<kit::layout::FormLayout>()},
        {"kit::layout::GridLayout", layoutSample<kit::layout::GridLayout>()},
        {"kit::layout::FillData", dataSample<kit::layout::FillLayout, kit::layout::FillData>(&fillData)},
        {"kit::layout::GridData", dataSample<kit::layout::GridLayout, kit::layout::GridData>(&gridData)},
        {"kit::layout::FormData", dataSample<kit::layout::FormLayout, kit::layout::FormData>(&formData)},
        {"kit::layout::FormAttachment", attachmentSample()},
    };
    return s;
}

// Besides the table: the children's own preferred sizes at the limits, under
// every layout (a composite's children report what they like).
const std::vector<LimitCall>& allLimitCalls() {
    static const std::vector<LimitCall> all = [] {
        std::vector<LimitCall> v = limitCalls;
        v.push_back(limitField<kit::widgets::Layout>(
            "Layout.children's preferred size", Number::Int, [](Fixture&, kit::widgets::Layout&, const Extreme& e) {
                for (FakeChild* c : {&scene().host->child(0), &scene().host->child(1), &scene().host->child(2)})
                    c->preferred = [w = e.i](int, int) { return kit::graphics::Point(w, w); };
            }));
        return v;
    }();
    return all;
}

// PENDING: faults this table finds in files changed on other branches at
// the same time ("fixed on another branch": the entry goes once that branch
// has landed, and the test says so).
const std::vector<supervised::Pending>& pendingLimits() {
    static const std::vector<supervised::Pending> p = {};
    return p;
}

TEST(LayoutLimits, TheTableCoversEveryClass) { EXPECT_EQ(lines(limitProblems(limitSubjects, limitSamples())), ""); }

TEST(LayoutLimits, EveryNumberAtItsLimitsEndsInAnAnswer) { supervised::expectClean("layouts", pendingLimits()); }

const bool registered = (
    supervised::runs()["layouts"] = [] { return limitSteps(allLimitCalls(), limitSamples()); }, true);

}  // namespace

int main(int argc, char** argv) { return supervised::main(argc, argv); }
