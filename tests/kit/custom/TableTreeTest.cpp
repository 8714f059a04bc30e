/*
 * Tests of the table tree, a tree drawn as the rows of an inner table. The fixture builds root A
 * with children B and C and grandchild D under B, all collapsed, and row gives a node's index in
 * that table. Most cases drive the tree through its table, sending MouseDown, KeyDown, Selection
 * and DefaultSelection events to the table directly. They then check the rows in depth-first
 * order, the expand images, the order of the Expand, Collapse and Selection events, the typed
 * listeners, and what the tree ignores or refuses.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../widgets/WidgetTestSupport.h"
#include "kit/custom/TableTree.h"
#include "kit/custom/TableTreeItem.h"
#include "kit/events/SelectionListener.h"
#include "kit/events/TreeListener.h"
#include "kit/graphics/Image.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableColumn.h"
#include "kit/widgets/TableItem.h"
#include "support/KitErrors.h"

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
    // While A is collapsed, only A has a row.
    EXPECT_EQ(tree->getTable()->getItemCount(), 1);
    a->setExpanded(true);
    EXPECT_EQ(row(b.get()), 1);
    EXPECT_EQ(row(c.get()), 2);
    b->setExpanded(true);
    // D comes before C: a node's children take the rows right after it, ahead of its later
    // siblings.
    EXPECT_EQ(row(d.get()), 2);
    EXPECT_EQ(row(c.get()), 3);
    a->setExpanded(false);
    EXPECT_EQ(tree->getTable()->getItemCount(), 1);
    a->setExpanded(true);
    EXPECT_EQ(row(d.get()), 2) << "B stayed expanded";
    EXPECT_EQ(tree->getTable()->getItem(3)->getText(), "C");
}

TEST_F(TableTreeTest, AClickOnTheBoxAreaTogglesTheNodeAndALeafIsReportedCollapsed) {
    a->setExpanded(true);
    auto recorder = make<Recorder>();
    tree->addListener(KIT::Collapse, recorder.get());
    tree->addListener(KIT::Expand, recorder.get());
    // A mouse-down at the centre of the row's column 0 image, the expand box.
    const auto clickBox = [&](TableTreeItem* item) {
        const graphics::Rectangle box = item->getTableItem()->getImageBoundsAt(0);
        auto click = make<widgets::Event>();
        click->x = box.x + box.width / 2;
        click->y = box.y + box.height / 2;
        tree->getTable()->notifyListeners(KIT::MouseDown, click);
    };
    // C has no children, yet a click on its box reports Collapse and leaves it collapsed.
    clickBox(c.get());
    EXPECT_EQ(recorder->types, std::vector<EventType>{KIT::Collapse});
    EXPECT_EQ(c->getItemCount(), 0);
    EXPECT_FALSE(c->getExpanded());
    recorder->types.clear();
    // A was expanded, so the same click collapses it.
    clickBox(a.get());
    EXPECT_EQ(recorder->types, std::vector<EventType>{KIT::Collapse});
    EXPECT_FALSE(a->getExpanded());
}

// The tree's events as "type:text" of their items.
struct ItemEvents : Object, widgets::Listener {
    void handleEvent(widgets::Event* e) override {
        // Any event that is neither Expand nor Collapse is named Selection; an event without a
        // tree item shows as "-".
        const char* name = e->type == KIT::Expand ? "Expand" : e->type == KIT::Collapse ? "Collapse" : "Selection";
        auto* item = dynamic_cast<TableTreeItem*>(e->item.get());
        seen.push_back(std::string(name) + ":" + (item ? item->getText() : "-"));
    }
    std::vector<std::string> seen;
};

TEST_F(TableTreeTest, KeysExpandCollapseAndWalkTheTree) {
    auto events = make<ItemEvents>();
    for (EventType type : {KIT::Expand, KIT::Collapse, KIT::Selection}) tree->addListener(type, events.get());
    const auto key = [&](int keyCode, char16_t character = 0) {
        auto e = make<widgets::Event>();
        e->keyCode = keyCode;
        e->character = character;
        tree->getTable()->notifyListeners(KIT::KeyDown, e);
    };
    tree->setSelection({a.get()});
    key(KIT::ARROW_RIGHT);  // collapsed with children: expands
    key(KIT::ARROW_RIGHT);  // expanded: selects the first child
    EXPECT_EQ(tree->getSelection().at(0), b);
    key(KIT::ARROW_LEFT);  // collapsed first child: selects the parent
    EXPECT_EQ(tree->getSelection().at(0), a);
    tree->setSelection({c.get()});
    // C is not the first child, so the left arrow neither moves the selection nor sends an event.
    key(KIT::ARROW_LEFT);  // a later child: nothing
    EXPECT_EQ(tree->getSelection().at(0), c);
    EXPECT_EQ(events->seen, (std::vector<std::string>{"Expand:A", "Selection:A", "Selection:B"}));
    events->seen.clear();
    tree->setSelection({a.get()});
    // '-' collapses the selected A, leaving its row alone in the table.
    key(0, u'-');
    EXPECT_EQ(tree->getTable()->getItemCount(), 1);
    key(0, u'*');  // the whole subtree, parent first
    EXPECT_EQ(events->seen, (std::vector<std::string>{"Collapse:A", "Expand:A", "Expand:B"}));
    // After '*' the rows are A, B, D and C.
    EXPECT_EQ(tree->getTable()->getItemCount(), 4);
}

// The typed events the tree sends, by kind.
struct TypedEvents : Object, events::SelectionListener, events::TreeListener {
    void widgetSelected(events::SelectionEvent*) override { seen.push_back("selected"); }
    void widgetDefaultSelected(events::SelectionEvent*) override { seen.push_back("default"); }
    void treeExpanded(events::TreeEvent*) override { seen.push_back("expanded"); }
    void treeCollapsed(events::TreeEvent*) override { seen.push_back("collapsed"); }
    std::vector<std::string> seen;
};

TEST_F(TableTreeTest, TypedListenersHearSelectionsAndExpansions) {
    auto typed = make<TypedEvents>();
    tree->addSelectionListener(typed.get());
    tree->addTreeListener(typed.get());
    // Heard as treeExpanded; the two table events on C's row then come as widgetSelected and
    // widgetDefaultSelected, and the click on A's box as treeCollapsed.
    tree->showItem(c.get());  // expands A
    for (EventType type : {KIT::Selection, KIT::DefaultSelection}) {
        auto e = make<widgets::Event>();
        e->item = Ref<widgets::Widget>(c->getTableItem());
        tree->getTable()->notifyListeners(type, e);
    }
    auto click = make<widgets::Event>();
    const graphics::Rectangle box = a->getTableItem()->getImageBoundsAt(0);
    click->x = box.x + box.width / 2;
    click->y = box.y + box.height / 2;
    tree->getTable()->notifyListeners(KIT::MouseDown, click);
    EXPECT_EQ(typed->seen, (std::vector<std::string>{"expanded", "selected", "default", "collapsed"}));
    tree->removeSelectionListener(typed.get());
    tree->removeTreeListener(typed.get());
    // Removed listeners hear nothing, so showing C again leaves the count at four.
    tree->showItem(c.get());
    EXPECT_EQ(typed->seen.size(), 4u);
    EXPECT_EQ(kit_test::errorCode([&] { tree->addTreeListener(nullptr); }), KIT::ERROR_ARGUMENT_NULL);
}

TEST_F(TableTreeTest, SelectingAHiddenNodeExpandsItsAncestorsFromTheRoot) {
    auto events = make<ItemEvents>();
    tree->addListener(KIT::Expand, events.get());
    // D gets a child so that it can expand as well.
    auto e = TableTreeItem::createChild(d.get(), 0);
    e->setText("E");
    tree->setSelection({d.get()});
    // D's ancestors A and B are collapsed; selecting D expands them from the root down, then D
    // itself, because it has a child.
    EXPECT_EQ(events->seen, (std::vector<std::string>{"Expand:A", "Expand:B", "Expand:D"}));
    EXPECT_EQ(tree->getSelection().at(0), d);
    // The rows are now A, B, D, E and C, so E, D's first child, is row 3.
    EXPECT_EQ(row(e.get()), 3);
}

TEST_F(TableTreeTest, ColumnsChecksAndImagesOutsideTheirRangeAreIgnored) {
    a->setExpanded(true);
    c->setTextAt(1, "no column 1");  // a table without columns has only column 0
    EXPECT_EQ(c->getTextAt(1), "");
    auto image = graphics::Image::withSize(display.get(), 4, 4);
    c->setImage(image);
    // Images are ignored as well: after setImage the node reports none.
    EXPECT_EQ(c->getImage(), nullptr);
    c->setChecked(true);  // no check boxes
    EXPECT_FALSE(c->getChecked());
    // Root rows: at the end the table's count, in the middle the row of the next root.
    auto last = TableTreeItem::create(tree.get(), 0);
    EXPECT_EQ(tree->getTable()->indexOf(last->getTableItem()), 3);  // after A, B and C
    auto first = TableTreeItem::create(tree.get(), 0, 0);
    // Index 0 puts the new root before A, so A's row moves from 0 to 1.
    EXPECT_EQ(tree->getTable()->indexOf(first->getTableItem()), 0);
    EXPECT_EQ(row(a.get()), 1);
    // The expand images are square and as high as a row without images (a
    // table measures no row height before it has rows).
    auto plain = TableTree::create(shell.get(), 0);
    plain->setBounds(0, 0, 300, 200);
    TableTreeItem::create(plain.get(), 0);
    // The row height of a table holding one plain row; the plus image must be a square with that
    // side.
    const int h = plain->getTable()->getItemHeight();
    EXPECT_GT(h, 1);
    EXPECT_EQ(tree->getPlusImage()->getBounds(), graphics::Rectangle(0, 0, h, h));
    image->dispose();
}

// Columns added while a node is hidden widen its texts when its row is made.
TEST_F(TableTreeTest, ARowMadeAfterColumnsWereAddedKeepsItsTexts) {
    // Both columns exist before B and C get their rows, which appear only when A expands.
    widgets::TableColumn::create(tree->getTable(), 0);
    widgets::TableColumn::create(tree->getTable(), 0);
    a->setExpanded(true);
    EXPECT_EQ(b->getTextAt(0), "B");
    EXPECT_EQ(b->getTableItem()->getText(), "B");
    EXPECT_EQ(c->getTableItem()->getText(), "C");
    b->setTextAt(1, "B1");
    // Text set after the row was made reaches column 1 of the row directly.
    EXPECT_EQ(b->getTableItem()->getTextAt(1), "B1");
}

// The tree answers through its table, which goes with the tree.
TEST_F(TableTreeTest, ADisposedTreeRaisesInsteadOfAskingItsTable) {
    tree->dispose();
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"computeSize", [&] { tree->computeSize(KIT::DEFAULT, KIT::DEFAULT, true); }},
        {"computeTrim", [&] { tree->computeTrim(0, 0, 10, 10); }},
        {"getClientArea", [&] { tree->getClientArea(); }},
        {"getBackground", [&] { tree->getBackground(); }},
        {"getForeground", [&] { tree->getForeground(); }},
        {"getFont", [&] { tree->getFont(); }},
        {"addItem", [&] { tree->addItem(a.get(), 0); }},
        {"getPlusImage", [&] { tree->getPlusImage(); }},
        {"getMinusImage", [&] { tree->getMinusImage(); }},
    };
    // Each name is attached to its failure, so a call that does not raise can be told apart from
    // the others.
    for (const auto& [name, call] : calls) EXPECT_EQ(kit_test::errorCode(call), KIT::ERROR_WIDGET_DISPOSED) << name;
}

TEST_F(TableTreeTest, ANullRootItemIsRefused) {
    // Refused, and A remains the only root.
    EXPECT_EQ(kit_test::errorCode([&] { tree->addItem(nullptr, 0); }), KIT::ERROR_ARGUMENT_NULL);
    EXPECT_EQ(tree->getItemCount(), 1);
}

}  // namespace
}  // namespace kit::custom
