// Listeners that grow their widget, add to, empty or dispose its parent or
// an ancestor, or run the work again, told while a custom container lays
// out its children: a sash form sized, given new weights or a maximized
// control, and the other containers sized and laid out
// (support/RelationListeners.h). The containers come from the headers
// (RelationContainers.inc).
#include <gtest/gtest.h>

#include "kit/custom/CLabel.h"
#include "kit/custom/SashForm.h"
#include "kit/custom/StyledText.h"
#include "kit/custom/TableTree.h"
#include "kit/zentavo/LinkText.h"
#include "support/DisposedWidgets.h"
#include "support/RelationListeners.h"

#include "RelationWorkRows.h"

#include "ListenerCalls.inc"
#include "RelationContainers.inc"

using namespace relation_listeners;
using kit::KIT;
using kit::custom::SashForm;

kit::graphics::Device* api_calls::sampleDevice() { return api_calls::sampleDisplay(); }

namespace {

Ref<SashForm> sashForm(Sample& s) { return kit::kithelper::cast<SashForm>(s.container.lock()); }

// Three composites in a sash form, which lays them out itself: the
// listener's is the second's Resize.
Row sashFormRow(const char* name, std::function<void(SashForm*)> work) {
    Row r = row("kit::custom::SashForm", std::string("a child's Resize while the sash form ") + name, KIT::Resize);
    r.make = [](Composite* stage) {
        Ref<SashForm> form = SashForm::create(stage, KIT::HORIZONTAL);
        std::vector<Ref<Composite>> children;
        for (int i = 0; i < 3; ++i) children.push_back(Composite::create(form.get(), KIT::NONE));
        form->setWeights({1, 2, 1});
        stage->layout();
        return sampleOf(form, children[1]);
    };
    r.work = [work](Sample& s) {
        if (Ref<SashForm> form = sashForm(s); form && !form->isDisposed()) work(form.get());
    };
    return r;
}

const std::vector<Row>& rows() {
    static const std::vector<Row> all = [] {
        std::vector<Row> r;
        r.push_back(sashFormRow("is sized", [](SashForm* form) {
            Sample s;
            s.container = WeakRef<Widget>(form);
            resizeAndLayOut(s);
        }));
        r.push_back(sashFormRow("takes new weights", [](SashForm* form) {
            static int turn = 0;
            std::vector<int> weights = form->getWeights();
            ++turn;
            for (size_t i = 0; i < weights.size(); ++i) weights[i] = 1 + static_cast<int>(i + turn) % 3;
            form->setWeights(weights);
        }));
        r.push_back(sashFormRow("maximizes a child and restores", [](SashForm* form) {
            const std::vector<Ref<Control>> children = form->getChildren();
            if (children.empty()) return;
            form->setMaximizedControl(children.front().get());
            if (!form->isDisposed()) form->setMaximizedControl(nullptr);
        }));
        r.push_back(childrenLaidOut("kit::custom::CLabel", plain<kit::custom::CLabel>()));
        r.push_back(childrenLaidOut("kit::custom::StyledText", plain<kit::custom::StyledText>(KIT::MULTI)));
        r.push_back(childrenLaidOut("kit::custom::TableTree", plain<kit::custom::TableTree>()));
        r.push_back(childrenLaidOut("kit::zentavo::LinkText", [](Composite* stage) -> Ref<Composite> {
            return kit::zentavo::LinkText::create(stage, KIT::NONE, "https://example.org/");
        }));
        for (Row& work : customWorkRows()) r.push_back(std::move(work));
        return r;
    }();
    return all;
}

const std::vector<supervised::Pending>& pending() {
    static const std::vector<supervised::Pending> p = {};
    return p;
}

TEST(CustomRelationListeners, EveryContainerHasARow) {
    EXPECT_EQ(supervised::lines(coverageProblems(containers, rows(), {})), "");
}

TEST(CustomRelationListeners, ContainersSurviveListenersThatActOnTheirRelations) {
    supervised::expectClean("custom-relation-listeners", pending());
}

const bool registered = (
    supervised::runs()["custom-relation-listeners"] =
        [] { return steps(rows(), widgetLayers(), queriesAnswer(api_calls::queries), &api_calls::setEventNumbers); },
    true);

}  // namespace

int main(int argc, char** argv) { return supervised::main(argc, argv); }
