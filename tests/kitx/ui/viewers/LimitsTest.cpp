// Every number parameter of the viewers at its limits: each public operation
// with a number parameter (LimitCalls.inc, generated from the headers) on a
// table or tree viewer showing three elements (the first with two children),
// or on a cell editor, once per parameter with each extreme, then laid out
// and painted. Each must end in an answer (support/LimitCalls.h).
#include <gtest/gtest.h>

#include "ViewerSamples.h"
// The table, after the live arguments it asks for.
#include "LimitCalls.inc"

using namespace api_calls;
using namespace kitx::ui::viewers;
using kit::widgets::Composite;

kit::graphics::Device* api_calls::sampleDevice() { return sampleDisplay(); }

namespace {

using viewers_test::inHolder;

template <class V>
LimitSample viewer() {
    return inHolder([](Composite* p) -> Ref<Object> { return shownIn<V>(p); }, 3,
                    [](Object* o) { return dynamic_cast<Viewer*>(o)->getControl(); });
}

LimitSample cellEditor() {
    return inHolder(
        [](Composite* p) -> Ref<Object> {
            auto e = kit::make<viewers_test::TextEditor>();
            e->create(p);
            e->setValue(viewers_test::el("abc"));
            return e;
        },
        3, [](Object* o) { return dynamic_cast<CellEditor*>(o)->getControl(); });
}

const LimitSamples& limitSamples() {
    static const LimitSamples s = {
        {"kitx::ui::viewers::CellEditor", cellEditor()},
        {"kitx::ui::viewers::TableViewer", viewer<TableViewer>()},
        {"kitx::ui::viewers::TreeViewer", viewer<TreeViewer>()},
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

QL_LIMIT_TESTS(ViewersLimits, "viewers")

int main(int argc, char** argv) { return supervised::main(argc, argv); }
