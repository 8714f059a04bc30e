// Every number parameter of the viewers at its limits: each public operation
// with a number parameter (LimitCalls.inc, generated from the headers) on a
// table or tree viewer showing three elements (the first with two children),
// or on a cell editor, once per parameter with each extreme, then laid out
// and painted. Each must end in an answer (support/LimitCalls.h).
#include <gtest/gtest.h>

#include "Elements.h"
#include "TextCellEditor.h"
#include "kitx/ui/viewers/LabelProvider.h"
#include "kitx/ui/viewers/TableViewer.h"
#include "kitx/ui/viewers/TableViewerRow.h"
#include "kitx/ui/viewers/TreeViewer.h"
#include "support/ContentCalls.h"
#include "support/DisposedWidgets.h"

namespace api_calls {
// Three elements, the first with two children.
class ThreeRows : public kitx::ui::viewers::ITreeContentProvider {
public:
    void dispose() override {}
    void inputChanged(kitx::ui::viewers::Viewer*, const Ref<Object>&, const Ref<Object>&) override {}
    std::vector<Ref<Object>> getElements(const Ref<Object>&) override { return top_; }
    std::vector<Ref<Object>> getChildren(const Ref<Object>& e) override {
        return e == top_[0] ? children_ : std::vector<Ref<Object>>{};
    }
    Ref<Object> getParent(const Ref<Object>& e) override {
        return std::find(children_.begin(), children_.end(), e) != children_.end() ? top_[0] : nullptr;
    }
    bool hasChildren(const Ref<Object>& e) override { return e == top_[0]; }

private:
    std::vector<Ref<Object>> top_ = {viewers_test::el("a"), viewers_test::el("b"), viewers_test::el("c")};
    std::vector<Ref<Object>> children_ = {viewers_test::el("a1"), viewers_test::el("a2")};
};

// The viewer in a composite of its own in the open shell.
template <class V>
Ref<V> shownIn(kit::widgets::Composite* parent) {
    Ref<V> v = V::create(parent, kit::KIT::MULTI | kit::KIT::FULL_SELECTION);
    v->setContentProvider(kit::make<ThreeRows>());
    v->setLabelProvider(kit::make<kitx::ui::viewers::LabelProvider>());
    v->setInput(viewers_test::el("input"));
    return v;
}

template <>
struct Live<kitx::ui::viewers::ViewerRow> {
    static kitx::ui::viewers::ViewerRow* get(Fixture& f) {
        auto v = f.keep(shownIn<kitx::ui::viewers::TableViewer>(sampleShell()));
        return kept(f, kit::make<kitx::ui::viewers::TableViewerRow>(v->getTable()->getItem(0).get()));
    }
};
}  // namespace api_calls

#include "LimitCalls.inc"

using namespace api_calls;
using namespace kitx::ui::viewers;
using kit::widgets::Composite;

kit::graphics::Device* api_calls::sampleDevice() { return sampleDisplay(); }

namespace {

// A holder composite in the open shell, filled by what `made` puts in it;
// laid out and painted after each call, disposed with what it holds.
LimitSample inHolder(std::function<Ref<Object>(Composite*)> made, int count,
                     std::function<kit::widgets::Control*(Object*)> control) {
    LimitSample s;
    s.make = [made](Fixture&) -> Ref<Object> {
        Ref<Composite> holder = Composite::create(content::openShell(), kit::KIT::NONE);
        holder->setBounds(0, 0, 400, 300);
        holder->setLayout(kit::make<content::FillAll>());
        content::holders().push_back(holder);
        Ref<Object> o = made(holder.get());
        content::layOutAndPaint(holder.get());
        return o;
    };
    s.count = count;
    s.exercise = [control](Object* o) {
        if (kit::widgets::Control* c = control(o); c && !c->isDisposed()) {
            content::layOutAndPaint(c);
            content::layOutAndPaint(c->getParent());
        }
    };
    s.dispose = [](Object*) {
        for (const Ref<kit::widgets::Control>& holder : content::holders()) holder->dispose();
        content::holders().clear();
    };
    s.alive = [control](Object* o) {
        kit::widgets::Control* c = control(o);
        return c && !c->isDisposed();
    };
    return s;
}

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
