// A viewer whose input is a widget of its own lineage: its own control, the
// control's parent, a child of the control. The content provider shows the
// widget tree, so the viewer lists its own control among its elements; no
// input may make the viewer walk for ever, and the viewer refreshes,
// selects and reveals as with any other input. Every viewer class of the
// layer is tried.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/widgets/Composite.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/WidgetTestSupport.h"
#include "kitx/ui/viewers/IContentProvider.h"
#include "kitx/ui/viewers/StructuredSelection.h"
#include "kitx/ui/viewers/TableViewer.h"
#include "kitx/ui/viewers/TreeViewer.h"

#include "LifetimeClasses.inc"

namespace viewers_test {
namespace {

using kit::KIT;
using kit::Ref;
using kit::kithelper::Object;
using kit::widgets::Composite;
using kit::widgets::Control;
using kit::widgets::test::pump;
using namespace kitx::ui::viewers;

// The widget tree: a composite's elements are its children.
class WidgetTree : public ITreeContentProvider {
public:
    void dispose() override {}
    void inputChanged(Viewer*, const Ref<Object>&, const Ref<Object>&) override {}
    std::vector<Ref<Object>> getElements(const Ref<Object>& input) override { return getChildren(input); }
    std::vector<Ref<Object>> getChildren(const Ref<Object>& parent) override {
        std::vector<Ref<Object>> out;
        if (auto c = kit::kithelper::cast<Composite>(parent); c && !c->isDisposed())
            for (const Ref<Control>& child : c->getChildren()) out.push_back(child);
        return out;
    }
    Ref<Object> getParent(const Ref<Object>& e) override {
        auto c = kit::kithelper::cast<Control>(e);
        return c && !c->isDisposed() ? Ref<Object>(c->getParent()) : nullptr;
    }
    bool hasChildren(const Ref<Object>& e) override { return !getChildren(e).empty(); }
};

enum class Input { Itself, Parent, Child };

struct Case {
    const char* name;
    bool tree;
    Input input;
};

struct WidgetInputTest : kit::widgets::test::WidgetFixture, ::testing::WithParamInterface<Case> {
    void SetUp() override {
        WidgetFixture::SetUp();
        shell->open();
        pump(display.get());
    }
};

// The items of the viewer's control: top-level ones and, in a tree, all
// expanded ones.
int itemCount(Control* control) {
    if (auto* table = dynamic_cast<kit::widgets::Table*>(control)) return table->getItemCount();
    int n = 0;
    std::vector<Ref<kit::widgets::TreeItem>> items = static_cast<kit::widgets::Tree*>(control)->getItems();
    while (!items.empty()) {
        Ref<kit::widgets::TreeItem> item = items.back();
        items.pop_back();
        ++n;
        if (item->getExpanded())
            for (const Ref<kit::widgets::TreeItem>& child : item->getItems()) items.push_back(child);
    }
    return n;
}

TEST_P(WidgetInputTest, AViewerShowingItsOwnLineageNeverWalksForEverAndRefreshes) {
    const Case c = GetParam();
    Ref<Composite> frame = Composite::create(shell.get(), KIT::NONE);
    frame->setBounds(0, 0, 380, 260);
    Ref<StructuredViewer> viewer;
    if (c.tree)
        viewer = TreeViewer::create(frame.get(), KIT::MULTI);
    else
        viewer = TableViewer::create(frame.get(), KIT::MULTI);
    Control* control = viewer->getControl();
    control->setBounds(0, 0, 300, 200);
    auto* asComposite = dynamic_cast<Composite*>(control);
    ASSERT_NE(asComposite, nullptr);
    // A child of the control: the viewer's items are not its children.
    Ref<Composite> child = Composite::create(asComposite, KIT::NONE);
    Composite::create(child.get(), KIT::NONE);
    viewer->setContentProvider(kit::make<WidgetTree>());
    const Ref<Object> input = c.input == Input::Itself   ? Ref<Object>(control)
                              : c.input == Input::Parent ? Ref<Object>(frame)
                                                         : Ref<Object>(child);
    viewer->setInput(input);
    if (auto* tree = dynamic_cast<TreeViewer*>(viewer.get())) tree->expandAll();
    pump(display.get());
    const int shown = itemCount(control);
    EXPECT_GT(shown, 0) << c.name;

    // The element that is the control itself (or its frame's first child)
    // is selected and revealed like any element.
    const std::vector<Ref<Object>> elements = WidgetTree().getElements(input);
    ASSERT_FALSE(elements.empty());
    viewer->setSelection(kit::make<StructuredSelection>(elements.front()), Reveal::Yes);
    auto selection = kit::kithelper::cast<IStructuredSelection>(viewer->getSelection());
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->size(), 1) << c.name;

    // A new child of the input shows after a refresh, and one disposed goes.
    Ref<Composite> added = Composite::create(kit::kithelper::cast<Composite>(input).get(), KIT::NONE);
    viewer->refresh();
    if (auto* tree = dynamic_cast<TreeViewer*>(viewer.get())) tree->expandAll();
    pump(display.get());
    EXPECT_GT(itemCount(control), shown) << c.name;
    added->dispose();
    viewer->refresh();
    if (auto* tree = dynamic_cast<TreeViewer*>(viewer.get())) tree->expandAll();
    pump(display.get());
    EXPECT_EQ(itemCount(control), shown) << c.name;

    // The viewer still paints and takes another input.
    control->redraw();
    control->update();
    viewer->setInput(nullptr);
    EXPECT_EQ(itemCount(control), 0) << c.name;
}

std::string caseName(const ::testing::TestParamInfo<Case>& param) {
    const Case& c = param.param;
    return std::string(c.tree ? "Tree" : "Table") + (c.input == Input::Itself   ? "Itself"
                                                     : c.input == Input::Parent ? "Parent"
                                                                                : "Child");
}

// Every viewer class the layer can make (generated from the headers) is
// tried: a new viewer class needs its cases above.
TEST(WidgetInputs, EveryViewerClassOfTheLayerIsTried) {
    const std::vector<std::string> tried = {"kitx::ui::viewers::TableViewer", "kitx::ui::viewers::TreeViewer"};
    EXPECT_EQ(lifetime_classes::viewers, tried);
}

INSTANTIATE_TEST_SUITE_P(Inputs, WidgetInputTest,
                         ::testing::Values(Case{"a tree viewer given its own tree", true, Input::Itself},
                                           Case{"a tree viewer given its tree's parent", true, Input::Parent},
                                           Case{"a tree viewer given a child of its tree", true, Input::Child},
                                           Case{"a table viewer given its own table", false, Input::Itself},
                                           Case{"a table viewer given its table's parent", false, Input::Parent},
                                           Case{"a table viewer given a child of its table", false, Input::Child}),
                         caseName);

}  // namespace
}  // namespace viewers_test
