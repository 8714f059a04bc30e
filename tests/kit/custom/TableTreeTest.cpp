#include <gtest/gtest.h>

#include "../widgets/WidgetTestSupport.h"
#include "kit/custom/TableTree.h"
#include "kit/custom/TableTreeItem.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableItem.h"

namespace kit::custom {
namespace {

using widgets::test::Recorder;
using widgets::test::WidgetFixture;

struct TableTreeTest : WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        tree = TableTree::create(shell.get(), 0);
        tree->setBounds(0, 0, 300, 200);
        a = TableTreeItem::create(tree.get(), 0);
        b = TableTreeItem::createChild(a.get(), 0);
        c = TableTreeItem::createChild(a.get(), 0);
        d = TableTreeItem::createChild(b.get(), 0);
        a->setText("A");
        b->setText("B");
        c->setText("C");
        d->setText("D");
    }
    int row(TableTreeItem* item) { return tree->getTable()->indexOf(item->getTableItem()); }
    Ref<TableTree> tree;
    Ref<TableTreeItem> a, b, c, d;
};

TEST_F(TableTreeTest, RowsFollowExpansionDepthFirst) {
    EXPECT_EQ(tree->getTable()->getItemCount(), 1);
    a->setExpanded(true);
    EXPECT_EQ(row(b.get()), 1);
    EXPECT_EQ(row(c.get()), 2);
    b->setExpanded(true);
    EXPECT_EQ(row(d.get()), 2);
    EXPECT_EQ(row(c.get()), 3);
    a->setExpanded(false);
    EXPECT_EQ(tree->getTable()->getItemCount(), 1);
    a->setExpanded(true);
    EXPECT_EQ(row(d.get()), 2) << "B stayed expanded";
    EXPECT_EQ(tree->getTable()->getItem(3)->getText(), "C");
}

TEST_F(TableTreeTest, AClickOnALeafsBoxAreaSendsNothing) {
    a->setExpanded(true);
    auto recorder = make<Recorder>();
    tree->addListener(KIT::Collapse, recorder.get());
    tree->addListener(KIT::Expand, recorder.get());
    graphics::Rectangle box = c->getTableItem()->getImageBoundsAt(0);
    auto click = make<widgets::Event>();
    click->x = box.x + box.width / 2;
    click->y = box.y + box.height / 2;
    tree->getTable()->notifyListeners(KIT::MouseDown, click);
    EXPECT_TRUE(recorder->types.empty());
    box = a->getTableItem()->getImageBoundsAt(0);
    click = make<widgets::Event>();
    click->x = box.x + box.width / 2;
    click->y = box.y + box.height / 2;
    tree->getTable()->notifyListeners(KIT::MouseDown, click);
    EXPECT_EQ(recorder->types, std::vector<int>{KIT::Collapse});
    EXPECT_FALSE(a->getExpanded());
}

}  // namespace
}  // namespace kit::custom
