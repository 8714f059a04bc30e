/*
 * Tests of the table editor, which places a control over one cell of a table and keeps it there.
 * The fixture gives a bordered table, a canvas child that serves as the control, and an editor
 * with grabHorizontal set; fill adds columns and ten rows. The cases check the control against the
 * cell's bounds, again after the column to its left grows, the empty rectangle without item or
 * column, which column numbers are kept, that a disposed editor leaves the control alone, and that
 * editors dropped without dispose leave no listeners behind.
 */
#include <gtest/gtest.h>

#include "../widgets/WidgetTestSupport.h"
#include "kit/custom/TableEditor.h"
#include "kit/widgets/Canvas.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableColumn.h"
#include "kit/widgets/TableItem.h"

namespace kit::custom {
namespace {

using graphics::Rectangle;
using widgets::test::pump;
using widgets::test::WidgetFixture;

struct TableEditorTest : WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        table = widgets::Table::create(shell.get(), KIT::BORDER);
        table->setBounds(0, 0, 300, 150);
        field = widgets::Canvas::create(table.get(), 0);
        editor = TableEditor::create(table.get());
        // The first case expects the control to take the cell's full bounds, width included, with
        // this set.
        editor->grabHorizontal = true;
    }
    void TearDown() override {
        // The editor goes first, so its listeners come off the table before the base tear-down
        // runs.
        editor->dispose();
        WidgetFixture::TearDown();
    }
    void fill(int columns) {
        // Column i is 100 + 20 * i pixels wide, so with two columns column 0 is 100 and column 1
        // is 120.
        for (int i = 0; i < columns; ++i) widgets::TableColumn::create(table.get(), 0)->setWidth(100 + 20 * i);
        for (int i = 0; i < 10; ++i) items.push_back(widgets::TableItem::create(table.get(), 0));
    }
    Ref<widgets::Table> table;
    Ref<widgets::Canvas> field;
    Ref<TableEditor> editor;
    std::vector<Ref<widgets::TableItem>> items;
};

TEST_F(TableEditorTest, TheEditorCoversItsCellAndFollowsItsColumn) {
    fill(2);
    editor->setEditor(field.get(), items[3].get(), 1);
    EXPECT_EQ(field->getBounds(), items[3]->getBoundsAt(1));
    // Column 0 grows from 100 to 150, which moves column 1 right by 50; after the pump the control
    // must have moved with it.
    table->getColumn(0)->setWidth(150);
    pump(display.get());
    EXPECT_EQ(field->getBounds(), items[3]->getBoundsAt(1)) << "the edited column moved";
}

TEST_F(TableEditorTest, WithoutItemOrColumnTheRectangleIsEmpty) {
    fill(2);
    EXPECT_EQ(editor->computeBounds(), Rectangle(0, 0, 0, 0));
    editor->setItem(items[1].get());
    // Two columns exist, so 5 is out of range: the column reads -1 and the rectangle stays empty.
    editor->setColumn(5);
    EXPECT_EQ(editor->getColumn(), -1);
    EXPECT_EQ(editor->computeBounds(), Rectangle(0, 0, 0, 0));
}

TEST_F(TableEditorTest, ATableWithoutColumnsAcceptsOnlyColumnZero) {
    fill(0);
    editor->setColumn(3);
    EXPECT_EQ(editor->getColumn(), -1);
    editor->setColumn(0);
    EXPECT_EQ(editor->getColumn(), 0);
}

TEST_F(TableEditorTest, ADisposedEditorPlacesNothing) {
    fill(2);
    editor->dispose();
    field->setBounds(1, 1, 1, 1);
    editor->setColumn(1);
    editor->setItem(items[1].get());
    editor->setEditor(field.get(), items[2].get(), 0);
    editor->resize();
    EXPECT_EQ(editor->computeBounds(), Rectangle(0, 0, 0, 0));
    EXPECT_EQ(field->getBounds(), Rectangle(1, 1, 1, 1));
}

// An editor dropped without dispose takes its listeners off the table and
// the edited column.
TEST_F(TableEditorTest, AnEditorObjectThatIsGoneTakesItsListenersWithIt) {
    fill(2);
    const size_t onTable = table->getListeners(KIT::MouseDown).size();
    const size_t onColumn = table->getColumn(1)->getListeners(KIT::Resize).size();
    // Each of the twenty temporaries listens on the table and on column 1 while it lives;
    // afterwards both counts must be back where they started.
    for (int i = 0; i < 20; ++i) TableEditor::create(table.get())->setEditor(field.get(), items[1].get(), 1);
    EXPECT_EQ(table->getListeners(KIT::MouseDown).size(), onTable);
    EXPECT_EQ(table->getColumn(1)->getListeners(KIT::Resize).size(), onColumn);
}

}  // namespace
}  // namespace kit::custom
