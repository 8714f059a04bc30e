/*
 * Tests a TreeEditor that places a canvas over one cell of a two-column tree inside the fixture's
 * shell. The fixture adds 40 rows so the tree can scroll and gives row 2 a child so it can expand.
 * It creates the editor with grabHorizontal set and disposes it in TearDown before the base
 * fixture tears down. The tests check that the field matches its cell after columns are resized or
 * moved and after scrolling, stays hidden during an expand until messages are pumped, is left
 * alone for a missing column or a disposed editor, and that an editor released without dispose
 * removes its listeners.
 */
#include <gtest/gtest.h>

#include "../widgets/WidgetTestSupport.h"
#include "kit/custom/TreeEditor.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Canvas.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeColumn.h"
#include "kit/widgets/TreeItem.h"

namespace kit::custom {
namespace {

using graphics::Rectangle;
using widgets::test::pump;
using widgets::test::WidgetFixture;

struct TreeEditorTest : WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        tree = widgets::Tree::create(shell.get(), KIT::BORDER);
        tree->setBounds(0, 0, 300, 150);
        first = widgets::TreeColumn::create(tree.get(), 0);
        first->setWidth(100);
        second = widgets::TreeColumn::create(tree.get(), 0);
        second->setWidth(120);
        for (int i = 0; i < 40; ++i) {
            items.push_back(widgets::TreeItem::create(tree.get(), 0));
            items.back()->setTextAt(0, "row " + std::to_string(i));
        }
        // Row 2 has the only child, so expanding it is what moves the rows below it.
        widgets::TreeItem::create(items[2].get(), 0);
        field = widgets::Canvas::create(tree.get(), 0);
        editor = TreeEditor::create(tree.get());
        // With grabHorizontal set, the field takes the cell's full width, which lets tests compare
        // whole rectangles with getBoundsAt.
        editor->grabHorizontal = true;
    }
    void TearDown() override {
        editor->dispose();
        WidgetFixture::TearDown();
    }
    // The bounds the editor should give the field: the item's bounds at that column.
    Rectangle cell(int row, int column) { return items[row]->getBoundsAt(column); }

    Ref<widgets::Tree> tree;
    Ref<widgets::TreeColumn> first, second;
    std::vector<Ref<widgets::TreeItem>> items;
    Ref<widgets::Canvas> field;
    Ref<TreeEditor> editor;
};

TEST_F(TreeEditorTest, TheEditorCoversItsCell) {
    editor->setColumn(1);
    editor->setEditor(field.get(), items[3].get());
    EXPECT_EQ(field->getBounds(), cell(3, 1));
    EXPECT_TRUE(field->getVisible());
}

TEST_F(TreeEditorTest, TheEditorFollowsItsCellWhenAColumnChangesOrTheTreeScrolls) {
    editor->setColumn(1);
    editor->setEditor(field.get(), items[3].get());
    second->setWidth(80);
    // The check follows a pump, so the messages queued by the width change run before it.
    pump(display.get());
    EXPECT_EQ(field->getBounds().width, 80) << "the edited column resized";
    first->setWidth(140);
    pump(display.get());
    EXPECT_EQ(field->getBounds(), cell(3, 1)) << "the edited column moved";
    int before = field->getBounds().y;
    // SendMessageW returns only after the scroll is handled, so the field must already have moved
    // up with row 3 when checked, without a pump.
    SendMessageW(tree->scrolledHandle(), WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_LT(field->getBounds().y, before);
    EXPECT_EQ(field->getBounds(), cell(3, 1)) << "scrolled with the rows";
}

TEST_F(TreeEditorTest, ExpandingHidesTheEditorUntilTheRowsHaveMoved) {
    editor->setEditor(field.get(), items[5].get());
    ASSERT_TRUE(field->getVisible());
    items[2]->setExpanded(true);
    // The Expand event is sent by hand; the field hides at once and reappears at row 5's new
    // position only after pending messages are pumped.
    tree->notifyListeners(KIT::Expand, make<widgets::Event>());
    EXPECT_FALSE(field->getVisible());
    pump(display.get());
    EXPECT_TRUE(field->getVisible());
    EXPECT_EQ(field->getBounds().y, cell(5, 0).y);
}

TEST_F(TreeEditorTest, AColumnThatDoesNotExistLeavesTheEditorAlone) {
    editor->setEditor(field.get(), items[3].get());
    field->setBounds(1, 1, 1, 1);
    // The tree has just two columns, so column 7 is refused and getColumn reports -1; layout then
    // leaves the field's manual bounds alone and computeBounds is empty.
    editor->setColumn(7);
    EXPECT_EQ(editor->getColumn(), -1);
    editor->layout();
    EXPECT_EQ(field->getBounds(), Rectangle(1, 1, 1, 1));
    EXPECT_EQ(editor->computeBounds(), Rectangle(0, 0, 0, 0));
}

TEST_F(TreeEditorTest, ADisposedEditorPlacesNothing) {
    // After dispose, setColumn, setEditor and resize change nothing, and the field keeps the
    // bounds set by hand.
    editor->dispose();
    field->setBounds(1, 1, 1, 1);
    editor->setColumn(1);
    editor->setEditor(field.get(), items[3].get());
    editor->resize();
    EXPECT_EQ(editor->computeBounds(), Rectangle(0, 0, 0, 0));
    EXPECT_EQ(field->getBounds(), Rectangle(1, 1, 1, 1));
}

// An editor dropped without dispose takes its listeners off the tree and
// the edited column.
TEST_F(TreeEditorTest, AnEditorObjectThatIsGoneTakesItsListenersWithIt) {
    // Baseline counts to compare against after the loop.
    const size_t onTree = tree->getListeners(KIT::Expand).size();
    const size_t onColumn = second->getListeners(KIT::Move).size();
    // Each editor's last reference goes at the end of its loop pass, without dispose; after 20
    // passes, the Expand listeners on the tree and the Move listeners on the column must be back
    // to their baselines.
    for (int i = 0; i < 20; ++i) {
        auto dropped = TreeEditor::create(tree.get());
        dropped->setColumn(1);
        dropped->setEditor(field.get(), items[3].get());
    }
    EXPECT_EQ(tree->getListeners(KIT::Expand).size(), onTree);
    EXPECT_EQ(second->getListeners(KIT::Move).size(), onColumn);
}

}  // namespace
}  // namespace kit::custom
