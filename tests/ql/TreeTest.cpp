#include <gtest/gtest.h>

#include "ql/extends/TreeViewerSoftsContentProvider.h"
#include "ql/utils.h"

using namespace ql::extends;
using kit::kithelper::make;
using kit::kithelper::Object;
using kit::kithelper::Ref;

namespace {

struct FakeViewer : ILazyTreeViewer {
    void replace(const Ref<Object>& parent, int index, const Ref<Object>& c) override {
        calls.push_back("replace " + parent->toString() + "#" + std::to_string(index) + "=" + c->toString());
    }
    void setChildCount(const Ref<Object>& e, int n) override {
        calls.push_back("count " + e->toString() + "=" + std::to_string(n));
    }
    std::vector<std::string> calls;
};

// Nodes filled by hand (no catalog is open here).
Ref<GuiNode> tree() {
    auto root = make<GuiNode>("", nullptr);
    auto a = make<GuiNode>("A", root.get());
    auto b = make<GuiNode>("B", a.get());
    b->appendChild(make<GuiNode>("C", b.get()));
    a->appendChild(b);
    root->appendChild(a);
    return root;
}

struct FakeSelection : ql::utils::ISelectionSource {
    Ref<Object> getSelectedItem() override { return item; }
    std::optional<std::vector<Ref<Object>>> getFirstSelectedPath() override { return path; }
    Ref<Object> item;
    std::optional<std::vector<Ref<Object>>> path;
};

}  // namespace

TEST(GuiNode, Paths) {
    auto root = tree();
    auto a = root->getChildren()[0];
    auto b = a->getChildren()[0];
    auto c = b->getChildren()[0];
    EXPECT_EQ(root->getPath(), "");
    EXPECT_EQ(a->getPath(), "A");
    EXPECT_EQ(b->getPath(), "A | B");
    EXPECT_EQ(c->getPath(), "A | B | C");
    EXPECT_EQ(c->toString(), "C");
    EXPECT_EQ(c->getParent().get(), b.get());
    EXPECT_EQ(a->findChild("B").get(), b.get());
    EXPECT_FALSE(a->findChild("Z"));
    EXPECT_EQ(c->getChildCount(), 0);  // no catalog: stays empty
}

TEST(ContentProvider, HandsOutRowsAndCounts) {
    FakeViewer viewer;
    TreeViewerSoftsContentProvider provider(&viewer);
    auto root = tree();
    provider.inputChanged(&viewer, nullptr, root);
    EXPECT_EQ(TreeViewerSoftsContentProvider::root().get(), root.get());
    provider.inputChanged(&viewer, root, make<Object>());  // not a node: root unchanged
    EXPECT_EQ(TreeViewerSoftsContentProvider::root().get(), root.get());

    auto a = root->getChildren()[0];
    provider.updateElement(a, 0);
    EXPECT_EQ(viewer.calls, (std::vector<std::string>{"replace A#0=B", "count B=1"}));
    viewer.calls.clear();
    provider.updateElement(a, 1);   // beyond the children
    provider.updateElement(a, -1);
    provider.updateElement(make<Object>(), 0);
    EXPECT_TRUE(viewer.calls.empty());
    provider.updateChildCount(make<Object>(), 7);
    EXPECT_EQ(viewer.calls.back().substr(viewer.calls.back().size() - 2), "=0");
    EXPECT_EQ(provider.getParent(a).get(), root.get());
    EXPECT_FALSE(provider.getParent(make<Object>()));
    TreeViewerSoftsContentProvider::root() = nullptr;
}

TEST(Selection, FunctionsReadTheInstalledSource) {
    EXPECT_FALSE(ql::utils::getSelectedNode());  // no tree installed
    FakeSelection sel;
    ql::utils::setSelectionSource(&sel);
    auto root = tree();
    auto a = root->getChildren()[0];
    auto c = a->getChildren()[0]->getChildren()[0];
    EXPECT_FALSE(ql::utils::getSelectedElement());
    sel.path = std::vector<Ref<Object>>{a};
    EXPECT_EQ(ql::utils::getSelectedNode().get(), a.get());
    EXPECT_FALSE(ql::utils::getSelectedProgram());  // a category
    sel.path = std::vector<Ref<Object>>{a, a->getChildren()[0], c};
    EXPECT_EQ(ql::utils::getSelectedProgram().get(), c.get());
    sel.path = std::vector<Ref<Object>>{make<Object>()};
    EXPECT_FALSE(ql::utils::getSelectedNode());  // not a node
    EXPECT_TRUE(ql::utils::getSelectedElement());
    sel.item = a;
    EXPECT_EQ(ql::utils::getSelectedItem().get(), a.get());
    ql::utils::setSelectionSource(nullptr);
}

TEST(Log, InfoAndError) {
    std::vector<std::string> status;
    ql::utils::setStatusLine([&](const std::string& t) { status.push_back(t); });
    testing::internal::CaptureStdout();
    EXPECT_TRUE(ql::utils::info("loaded {}"));
    EXPECT_FALSE(ql::utils::error("broken"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "info: loaded {}\nerror: broken\n");
    EXPECT_EQ(status, std::vector<std::string>{"error: broken"});
    ql::utils::setStatusLine(nullptr);
    testing::internal::CaptureStdout();
    ql::utils::error("no status line");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "error: no status line\n");
}
