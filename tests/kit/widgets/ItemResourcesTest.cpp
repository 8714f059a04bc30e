// What tables and trees show of the resources their items and columns hold:
// an image disposed after it was set, the transparency a background image
// asks for across redraw switched off and on, a column's header image on the
// sort column, widths past what the list view keeps, the header's text and
// alignment, and the check boxes of a tree that changes its font.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "kit/KIT.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/FontData.h"
#include "kit/graphics/Image.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableColumn.h"
#include "kit/widgets/TableItem.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeColumn.h"
#include "kit/widgets/TreeItem.h"
#include "WidgetTestSupport.h"
#include "support/SystemObjects.h"

namespace kit::widgets::test {
namespace {

using kit_test::ErrorCode;
namespace objects = qltest::system_objects;

struct ItemResourcesTest : WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        shell->open();
        pump(display.get());
    }
    // Paints the control again; the toolkit error a paint raised, if any.
    ErrorCode repaint(Control* control) {
        return kit_test::errorCode([&] {
            InvalidateRect(control->getHandle(), nullptr, TRUE);
            UpdateWindow(control->getHandle());
            pump(display.get());
        });
    }
    Ref<graphics::Image> picture() { return graphics::Image::withSize(display.get(), 16, 16); }
    static LRESULT send(Control* control, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendMessageW(control->getHandle(), msg, wParam, lParam);
    }
    // The list view's format bits of column `index`.
    static int columnFormat(Table* table, int index) {
        LVCOLUMNW column{};
        column.mask = LVCF_FMT;
        send(table, LVM_GETCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
        return column.fmt;
    }
    static std::wstring headerText(Table* table, int index) {
        wchar_t buffer[64]{};
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT;
        column.pszText = buffer;
        column.cchTextMax = static_cast<int>(std::size(buffer));
        send(table, LVM_GETCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
        return buffer;
    }
    // The header item's format bits of a tree's column `index`.
    static int headerFormat(HWND header, int index) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        return item.fmt;
    }
};

TEST_F(ItemResourcesTest, AnItemImageDisposedAfterItWasSetShowsNoImage) {
    auto table = Table::create(shell.get(), 0);
    table->setBounds(0, 0, 300, 120);
    TableColumn::create(table.get(), 0)->setWidth(100);
    TableColumn::create(table.get(), 0)->setWidth(100);
    auto row = TableItem::create(table.get(), 0);
    auto tree = Tree::create(shell.get(), 0);
    tree->setBounds(0, 130, 300, 120);
    TreeColumn::create(tree.get(), 0)->setWidth(100);
    TreeColumn::create(tree.get(), 0)->setWidth(100);
    auto node = TreeItem::create(tree.get(), 0);
    struct Case {
        const char* what;
        Control* control;
        std::function<void(Ref<graphics::Image>)> set;
    };
    const Case cases[] = {
        {"table, first column", table.get(), [&](Ref<graphics::Image> i) { row->setImage(i); }},
        {"table, second column", table.get(), [&](Ref<graphics::Image> i) { row->setImageAt(1, i); }},
        {"tree, first column", tree.get(), [&](Ref<graphics::Image> i) { node->setImage(i); }},
        {"tree, second column", tree.get(), [&](Ref<graphics::Image> i) { node->setImageAt(1, i); }},
    };
    for (const Case& c : cases) {
        Ref<graphics::Image> image = picture();
        c.set(image);
        ASSERT_EQ(repaint(c.control), ErrorCode{}) << c.what;
        image->dispose();
        EXPECT_EQ(repaint(c.control), ErrorCode{}) << c.what << ": every paint after the dispose";
        EXPECT_EQ(repaint(c.control), ErrorCode{}) << c.what;
        c.set(nullptr);
    }
    // The list asks the table for the row's image: a disposed one is none.
    Ref<graphics::Image> image = picture();
    row->setImage(image);
    image->dispose();
    LVITEMW asked{};
    asked.mask = LVIF_IMAGE;
    ErrorCode raised =
        kit_test::errorCode([&] { send(table.get(), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&asked)); });
    EXPECT_EQ(raised, ErrorCode{});
    EXPECT_EQ(asked.iImage, I_IMAGENONE);
}

// Switching redraw off makes a transparent table opaque for the while;
// switching it on again gives the transparency back, whatever made it so.
TEST_F(ItemResourcesTest, RedrawOffAndOnKeepsABackgroundImageShowingThrough) {
    auto table = Table::create(shell.get(), 0);
    table->setBounds(0, 0, 300, 200);
    table->setHeaderVisible(true);
    auto column = TableColumn::create(table.get(), 0);
    column->setWidth(100);
    TableItem::create(table.get(), 0)->setText("row");
    Ref<graphics::Image> background = picture();
    table->setBackgroundImage(background.get());
    ASSERT_EQ(send(table.get(), LVM_GETBKCOLOR), static_cast<LRESULT>(CLR_NONE));
    table->setRedraw(false);
    EXPECT_EQ(send(table.get(), LVM_GETBKCOLOR), 0xFFFFFF) << "opaque while drawing is off";
    table->setRedraw(true);
    EXPECT_EQ(send(table.get(), LVM_GETBKCOLOR), static_cast<LRESULT>(CLR_NONE)) << "transparent again";
    table->setSortColumn(column.get());
    table->setSortDirection(KIT::UP);
    EXPECT_EQ(send(table.get(), LVM_GETSELECTEDCOLUMN), -1) << "the sorted column is not shaded over the image";

    // The image taken away while drawing is off: the table's own colour then.
    auto red = graphics::Color::create(display.get(), 255, 0, 0);
    table->setBackground(red.get());
    table->setRedraw(false);
    table->setBackgroundImage(nullptr);
    table->setRedraw(true);
    EXPECT_EQ(send(table.get(), LVM_GETBKCOLOR), 0x0000FF);
    EXPECT_EQ(send(table.get(), LVM_GETSELECTEDCOLUMN), 0) << "an opaque list shades its sorted column";
    background->dispose();
}

// A sort column with no direction leaves its header as it is; any other
// column, and the sort column with a direction, shows the image it is given.
TEST_F(ItemResourcesTest, AColumnImageOnTheSortColumnFollowsTheDirection) {
    auto table = Table::create(shell.get(), 0);
    table->setHeaderVisible(true);
    auto plain = TableColumn::create(table.get(), 0);
    auto sorted = TableColumn::create(table.get(), 0);
    auto tree = Tree::create(shell.get(), 0);
    tree->setHeaderVisible(true);
    auto treePlain = TreeColumn::create(tree.get(), 0);
    auto treeSorted = TreeColumn::create(tree.get(), 0);
    // The tree and its header share a frame window.
    HWND treeHeader = FindWindowExW(GetParent(tree->getHandle()), nullptr, WC_HEADERW, nullptr);
    ASSERT_NE(treeHeader, nullptr);
    Ref<graphics::Image> image = picture();

    table->setSortColumn(sorted.get());
    table->setSortDirection(0);
    tree->setSortColumn(treeSorted.get());
    tree->setSortDirection(0);
    plain->setImage(image);
    sorted->setImage(image);
    treePlain->setImage(image);
    treeSorted->setImage(image);
    EXPECT_NE(columnFormat(table.get(), 0) & LVCFMT_IMAGE, 0) << "not the sort column";
    EXPECT_EQ(columnFormat(table.get(), 1) & LVCFMT_IMAGE, 0) << "the sort column without a direction";
    EXPECT_NE(headerFormat(treeHeader, 0) & HDF_IMAGE, 0) << "not the sort column";
    EXPECT_EQ(headerFormat(treeHeader, 1) & HDF_IMAGE, 0) << "the sort column without a direction";

    sorted->setImage(nullptr);
    treeSorted->setImage(nullptr);
    table->setSortDirection(KIT::UP);
    tree->setSortDirection(KIT::UP);
    sorted->setImage(image);
    treeSorted->setImage(image);
    EXPECT_NE(columnFormat(table.get(), 1) & LVCFMT_IMAGE, 0) << "the sort column with a direction";
    EXPECT_NE(headerFormat(treeHeader, 1) & HDF_IMAGE, 0) << "the sort column with a direction";
    image->dispose();
}

// The list view keeps a column's width in 16 bits: a larger width is held to
// the largest it keeps, never wrapped round to a small one.
TEST_F(ItemResourcesTest, AWidthPastWhatTheListKeepsIsHeldToItsLargest) {
    auto table = Table::create(shell.get(), 0);
    table->setBounds(0, 0, 300, 200);
    auto first = TableColumn::create(table.get(), 0);
    auto column = TableColumn::create(table.get(), 0);
    TableItem::create(table.get(), 0)->setText("row");
    first->setWidth(SHRT_MAX);
    const int largest = first->getWidth();
    ASSERT_EQ(largest, SHRT_MAX);
    for (int width : {70'000, 100'000, INT_MAX}) {
        column->setWidth(width);
        EXPECT_EQ(column->getWidth(), largest) << "setWidth " << width;
    }
    int measured = 0;
    auto measure = make<Recorder>();
    measure->action = [&](Event* e) { e->width = measured; };
    table->addListener(KIT::MeasureItem, measure.get());
    for (int width : {70'000, 100'000, INT_MAX}) {
        column->setWidth(10);
        measured = width;
        column->pack();
        EXPECT_EQ(column->getWidth(), largest) << "measured " << width;
    }
}

TEST_F(ItemResourcesTest, TheHeaderShowsTheTextWithoutMnemonicsAndTheAlignmentGiven) {
    auto table = Table::create(shell.get(), 0);
    auto first = TableColumn::create(table.get(), 0);
    auto column = TableColumn::create(table.get(), 0);
    const struct {
        const char* text;
        const wchar_t* shown;
    } texts[] = {{"&Name", L"Name"}, {"Fish && Chips", L"Fish   Chips"}, {"a&&&b", L"a b"}, {"end&", L"end"}};
    for (const auto& t : texts) {
        column->setText(t.text);
        EXPECT_EQ(headerText(table.get(), 1), t.shown) << t.text;
        EXPECT_EQ(column->getText(), t.text) << "the column keeps its text";
    }

    const struct {
        int alignment;
        int expected;  // getAlignment afterwards
        int format;  // the list's justification bits
    } alignments[] = {
        {KIT::RIGHT, KIT::RIGHT, LVCFMT_RIGHT},
        {KIT::CENTER, KIT::CENTER, LVCFMT_CENTER},
        {0, KIT::CENTER, LVCFMT_CENTER},  // no alignment bit: nothing changes
        {KIT::BORDER, KIT::CENTER, LVCFMT_CENTER},  // only other bits: nothing changes
        {KIT::LEFT, KIT::LEFT, LVCFMT_LEFT},
        {KIT::RIGHT | KIT::CENTER, KIT::CENTER, LVCFMT_RIGHT},  // both kept; the list takes the last tested
    };
    for (const auto& a : alignments) {
        column->setAlignment(a.alignment);
        EXPECT_EQ(column->getAlignment(), a.expected) << a.alignment;
        EXPECT_EQ(columnFormat(table.get(), 1) & LVCFMT_JUSTIFYMASK, a.format) << a.alignment;
    }
    // The first column keeps its alignment, bits and all.
    const int style = first->getStyle();
    first->setAlignment(KIT::RIGHT);
    EXPECT_EQ(first->getStyle(), style);
    EXPECT_EQ(first->getAlignment(), KIT::LEFT);
    EXPECT_EQ(columnFormat(table.get(), 0) & LVCFMT_JUSTIFYMASK, LVCFMT_LEFT);
}

// The check boxes are drawn at the item height: a new font brings a new
// list of them at the new height, and the old list goes.
TEST_F(ItemResourcesTest, ACheckTreeDrawsItsBoxesAgainForANewFont) {
    static objects::Counting counting;
    auto tree = Tree::create(shell.get(), KIT::CHECK);
    TreeItem::create(tree.get(), 0)->setText("row");
    const auto states = [&] { return reinterpret_cast<HIMAGELIST>(send(tree.get(), TVM_GETIMAGELIST, TVSIL_STATE)); };
    const auto boxSize = [&] {
        int width = 0, height = 0;
        ImageList_GetIconSize(states(), &width, &height);
        return std::pair{width, height};
    };
    ASSERT_NE(states(), nullptr);
    const int before = static_cast<int>(send(tree.get(), TVM_GETITEMHEIGHT));
    EXPECT_EQ(boxSize(), std::pair(before, before));
    const long long lists = objects::Counting::count(objects::ImageList);
    auto big = graphics::Font::create(display.get(), "Tahoma", 30, KIT::NORMAL);
    HIMAGELIST old = states();
    tree->setFont(big.get());
    const int after = static_cast<int>(send(tree.get(), TVM_GETITEMHEIGHT));
    ASSERT_GT(after, before);
    EXPECT_NE(states(), old);
    EXPECT_EQ(boxSize(), std::pair(after, after)) << "one cell a row high and as wide";
    EXPECT_EQ(ImageList_GetImageCount(states()), 5) << "no box, then the four boxes";
    EXPECT_EQ(objects::Counting::count(objects::ImageList), lists) << "the old list is destroyed";
    tree->setFont(nullptr);
    EXPECT_EQ(boxSize(), std::pair(before, before));
    EXPECT_EQ(objects::Counting::count(objects::ImageList), lists);
    tree->dispose();
    big->dispose();
}

}  // namespace
}  // namespace kit::widgets::test
