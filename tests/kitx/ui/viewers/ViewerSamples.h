// What the viewers' integer and sample state tests share: the live
// arguments their generated tables ask for (included before the table,
// LimitCalls.inc), viewers showing three elements, and samples held in a
// composite of their own.
#pragma once

#include "Elements.h"
#include "TextCellEditor.h"
#include "kitx/ui/viewers/LabelProvider.h"
#include "kitx/ui/viewers/TableViewer.h"
#include "kitx/ui/viewers/TableViewerRow.h"
#include "kitx/ui/viewers/TreeViewer.h"
#include "support/ContentCalls.h"
#include "support/DisposedWidgets.h"

namespace api_calls {
// `count` elements (three unless said), the first with two children.
class Rows : public kitx::ui::viewers::ITreeContentProvider {
public:
    explicit Rows(int count = 3) {
        for (int i = 0; i < count; ++i)
            top_.push_back(viewers_test::el(i < 3 ? std::string(1, "abc"[i]) : "e" + std::to_string(i)));
    }
    void dispose() override {}
    void inputChanged(kitx::ui::viewers::Viewer*, const Ref<Object>&, const Ref<Object>&) override {}
    std::vector<Ref<Object>> getElements(const Ref<Object>&) override { return top_; }
    std::vector<Ref<Object>> getChildren(const Ref<Object>& e) override {
        return !top_.empty() && e == top_[0] ? children_ : std::vector<Ref<Object>>{};
    }
    Ref<Object> getParent(const Ref<Object>& e) override {
        return std::find(children_.begin(), children_.end(), e) != children_.end() ? top_[0] : nullptr;
    }
    bool hasChildren(const Ref<Object>& e) override { return !top_.empty() && e == top_[0]; }

private:
    std::vector<Ref<Object>> top_;
    std::vector<Ref<Object>> children_ = {viewers_test::el("a1"), viewers_test::el("a2")};
};

// The viewer in a composite of its own in the open shell.
template <class V>
Ref<V> shownIn(kit::widgets::Composite* parent, int style = kit::KIT::MULTI | kit::KIT::FULL_SELECTION,
               Ref<kitx::ui::viewers::IContentProvider> provider = kit::make<Rows>()) {
    Ref<V> v = V::create(parent, style);
    v->setContentProvider(provider);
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

namespace viewers_test {

using api_calls::Fixture;
using api_calls::LimitSample;
using kit::widgets::Composite;

// A holder composite in the open shell, filled by what `made` puts in it;
// laid out and painted after each call, disposed with what it holds.
inline LimitSample inHolder(std::function<Ref<Object>(Composite*)> made, int count,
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

}  // namespace viewers_test
