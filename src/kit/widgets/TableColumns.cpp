// Table: columns and the per-item data that moves with them, the column
// order, the header's visibility and notifications, the sort indicator, the
// scroll width of a table without columns, and the tool tips of header and
// cells.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "kit/KIT.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/GCData.h"
#include "kit/graphics/Image.h"
#include "kit/widgets/ImageList.h"
#include "kit/internal/win32/Handles.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/HeldResources.h"
#include "kit/widgets/HeaderToolTips.h"
#include "kit/widgets/NativeControls.h"
#include "kit/widgets/OwnerDraw.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableColumn.h"
#include "kit/widgets/TableItem.h"
#include "kit/kithelper/Saturating.h"
#include "kit/kithelper/Scopes.h"

namespace kit::widgets {

using kit::internal::win32::OS;
using kithelper::FlagScope;

namespace {
// Room the header text needs besides its glyphs.
constexpr int HEADER_TEXT_MARGIN = 12;
}  // namespace

// ---- Columns -------------------------------------------------------------------------------------

void Table::createColumn(TableColumn* column, int index) {
    // Valid places are 0..columnCount inclusive; columnCount appends.
    if (index < 0 || index > columnCount) error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    const int selected = static_cast<int>(send(LVM_GETSELECTEDCOLUMN));
    // The list's selected (shaded) column moves up with the columns after the insertion point.
    // With no selection (-1) the comparison fails, so nothing changes.
    if (selected >= index) send(LVM_SETSELECTEDCOLUMN, static_cast<WPARAM>(selected + 1));
    // Spare slots past columnCount hold null; when all slots are used, four more are added, so 4
    // slots become 8.
    if (static_cast<size_t>(columnCount) == columns.size()) columns.resize(columns.size() + 4);
    const int oldCount = columnCount;
    // Every made item inserts its per-column data before the columns shift, and is told the old
    // count.
    for (const Ref<TableItem>& item : madeItems(0, slotCount())) item->insertColumn(index, oldCount);
    // Slots index..oldCount-1 move up by one. Example: inserting at 1 with 3 columns moves slots 1
    // and 2 to 2 and 3, which frees slot 1.
    std::move_backward(columns.begin() + index, columns.begin() + oldCount, columns.begin() + oldCount + 1);
    columns[static_cast<size_t>(index)] = Ref<TableColumn>(column);
    ++columnCount;
    {
        FlagScope quiet(ignoreColumnResize);
        if (index > 0) {
            LVCOLUMNW lvColumn{};
            lvColumn.mask = LVCF_FMT | LVCF_WIDTH;
            // The new native column goes in at the same index with zero width, from the
            // value-initialised record. Its format comes from style, with RIGHT beating CENTER and
            // anything else left-aligned.
            lvColumn.fmt = (column->style & KIT::RIGHT)    ? LVCFMT_RIGHT
                           : (column->style & KIT::CENTER) ? LVCFMT_CENTER
                                                           : LVCFMT_LEFT;
            send(LVM_INSERTCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&lvColumn));
        } else if (columnCount == 1) {
            // The native column 0 that always exists is taken over.
            send(LVM_SETCOLUMNWIDTH, 0, 0);
        } else {
            // Native column 0 cannot move: its contents move to a new column 1.
            LVCOLUMNW inserted{};
            inserted.mask = LVCF_WIDTH;
            // A zero-width native column 1 is inserted and its width read back. Column 0's format,
            // width, text and image are copied into it. Column 0 is then rewritten with the
            // read-back width, empty text, no image and the image flag, and a second send replaces
            // its format with plain left.
            send(LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&inserted));
            LVCOLUMNW readBack{};
            readBack.mask = LVCF_WIDTH;
            send(LVM_GETCOLUMNW, 1, reinterpret_cast<LPARAM>(&readBack));
            copyNativeColumn(0, 1, false);
            LVCOLUMNW fresh{};
            fresh.mask = LVCF_FMT | LVCF_WIDTH | LVCF_IMAGE | LVCF_TEXT;
            fresh.fmt = LVCFMT_IMAGE;
            fresh.cx = readBack.cx;
            fresh.iImage = I_IMAGENONE;
            wchar_t empty[1] = {0};
            fresh.pszText = empty;
            send(LVM_SETCOLUMNW, 0, reinterpret_cast<LPARAM>(&fresh));
            fresh.mask = LVCF_FMT;
            fresh.fmt = LVCFMT_LEFT;
            send(LVM_SETCOLUMNW, 0, reinterpret_cast<LPARAM>(&fresh));
        }
        // Once a different column becomes column 0, every row's text and image are set back to
        // callbacks so the list asks for the new values. This is skipped for VIRTUAL tables.
        if (index == 0 && !(style & KIT::VIRTUAL)) resetTextCallbacks();
    }
    // The tool is added only when the tip window already exists; otherwise createHeaderToolTips
    // and updateHeaderToolTips add it later.
    if (headerToolTipHandle) addHeaderToolTip(column, index);
}

void Table::copyNativeColumn(int from, int to, bool leftAligned) {
    // Header texts longer than this are cut; the list itself keeps no more.
    std::wstring textBuffer(1024, L'\0');
    LVCOLUMNW lvColumn{};
    lvColumn.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_IMAGE;
    lvColumn.pszText = textBuffer.data();
    lvColumn.cchTextMax = static_cast<int>(textBuffer.size());
    // Format, width, text and image are copied. leftAligned clears the justify bits, which leaves
    // LVCFMT_LEFT since that flag is zero.
    send(LVM_GETCOLUMNW, static_cast<WPARAM>(from), reinterpret_cast<LPARAM>(&lvColumn));
    if (leftAligned) lvColumn.fmt &= ~LVCFMT_JUSTIFYMASK;
    send(LVM_SETCOLUMNW, static_cast<WPARAM>(to), reinterpret_cast<LPARAM>(&lvColumn));
}

// iSubItem stays 0 from the value-initialised record, so only the first column's text and image of
// each native row become callbacks, one LVM_SETITEMW per row.
void Table::resetTextCallbacks() {
    const int count = nativeCount();
    LVITEMW lvItem{};
    lvItem.mask = LVIF_TEXT | LVIF_IMAGE;
    lvItem.pszText = LPSTR_TEXTCALLBACKW;
    lvItem.iImage = I_IMAGECALLBACK;
    for (int row = 0; row < count; ++row) {
        lvItem.iItem = row;
        send(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&lvItem));
    }
}

void Table::destroyColumn(TableColumn* column) {
    int index = 0;
    while (index < columnCount && columns[static_cast<size_t>(index)].get() != column) ++index;
    // A column this table does not list returns with nothing changed.
    if (index == columnCount) return;
    const int selected = static_cast<int>(send(LVM_GETSELECTEDCOLUMN));
    // Removing the selected column leaves no selection; a selection after it moves down by one.
    if (selected == index) {
        send(LVM_SETSELECTEDCOLUMN, static_cast<WPARAM>(-1));
    } else if (selected > index) {
        send(LVM_SETSELECTEDCOLUMN, static_cast<WPARAM>(selected - 1));
    }
    std::vector<int> oldOrder(static_cast<size_t>(columnCount));
    // The display order is read before deleting, along with the removed column's position in it,
    // to find the columns shown after it.
    send(LVM_GETCOLUMNORDERARRAY, static_cast<WPARAM>(columnCount), reinterpret_cast<LPARAM>(oldOrder.data()));
    const size_t orderIndex =
        static_cast<size_t>(std::find(oldOrder.begin(), oldOrder.end(), index) - oldOrder.begin());
    {
        FlagScope quiet(ignoreColumnResize);
        int native = index;
        // Native column 0 is never deleted. When it is the only column, it is cleared to
        // left-aligned, empty text and no image, and on version 6 its header format is zeroed as
        // well.
        if (index == 0 && columnCount == 1) {
            LVCOLUMNW reset{};
            reset.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_IMAGE;
            wchar_t empty[1] = {0};
            reset.pszText = empty;
            reset.fmt = LVCFMT_LEFT;
            reset.iImage = I_IMAGENONE;
            send(LVM_SETCOLUMNW, 0, reinterpret_cast<LPARAM>(&reset));
            if (OS::COMCTL32_MAJOR >= 6 && headerHandle) {
                HDITEMW hdItem{};
                hdItem.mask = HDI_FORMAT;
                SendMessageW(headerHandle, HDM_SETITEMW, 0, reinterpret_cast<LPARAM>(&hdItem));
            }
        } else if (index == 0) {
            // Column 1's record moves into native column 0, left-aligned, and native column 1 is
            // the one deleted.
            copyNativeColumn(1, 0, true);
            native = 1;
        }
        if (index == 0 && !(style & KIT::VIRTUAL)) resetTextCallbacks();
        // Nothing is deleted when only one column was left; a failed delete raises
        // ERROR_ITEM_NOT_REMOVED.
        if (columnCount > 1 && !send(LVM_DELETECOLUMN, static_cast<WPARAM>(native))) {
            error(KIT::ERROR_ITEM_NOT_REMOVED);
        }
        // The slots after the removed column shift down one, the freed last slot becomes null, and
        // the items drop their data for that column using the new count.
        std::move(columns.begin() + index + 1, columns.begin() + columnCount, columns.begin() + index);
        columns[static_cast<size_t>(--columnCount)] = nullptr;
        for (const Ref<TableItem>& item : madeItems(0, slotCount())) item->removeColumn(index, columnCount);
        // With no columns left, column 0's width comes from all items, forced even while drawing
        // is off or the window is hidden.
        if (columnCount == 0) (void)setScrollWidth(nullptr, true);
        updateMoveable();
    }
    if (headerToolTipHandle && column->hasToolTip) {
        // The tool goes with its column.
        removeHeaderTool(headerToolTipHandle, headerHandle, column->toolTipId);
        column->hasToolTip = false;
    }
    // With no columns left there is no order to set and no Move to send.
    if (columnCount == 0) return;
    std::vector<int> order;
    for (int position : oldOrder) {
        // Indices after the removed one drop by one. Example: order [2,0,1] with column 0 removed
        // becomes [1,0].
        if (position != index) order.push_back(position > index ? position - 1 : position);
    }
    // The order is given again even when the header kept it: the list view
    // moves the columns after a deleted one by their index, not by where
    // they are shown, and measures them all again from the header only
    // when it is given an order (Wine's list view; a column shown after the
    // deleted one but numbered before it would keep the deleted one's width
    // in front of its cells).
    send(LVM_SETCOLUMNORDERARRAY, static_cast<WPARAM>(columnCount), reinterpret_cast<LPARAM>(order.data()));
    {
        // Its rows' width, measured at the deletion, is measured again only
        // when a column's width changes: the last one shown is widened and
        // given its width back.
        FlagScope quiet(ignoreColumnResize);
        const WPARAM last = static_cast<WPARAM>(order.back());
        const int width = static_cast<int>(send(LVM_GETCOLUMNWIDTH, last));
        // The first set always differs from the current width. Example: 80 becomes 81 and then 80
        // again; at MAX_COLUMN_WIDTH it becomes one less instead.
        setNativeColumnWidth(static_cast<int>(last), width < MAX_COLUMN_WIDTH ? width + 1 : width - 1);
        setNativeColumnWidth(static_cast<int>(last), width);
    }
    InvalidateRect(handle, nullptr, TRUE);
    // In the new order, the columns shown after the removed one now start at its old position, so
    // that position is passed as it is.
    moveColumnsAfter(order, orderIndex);
}

// All tools are moved and the columns collected as Refs before any Move is sent. Listeners then
// see current tool positions, and the Refs keep the columns alive; disposed ones get no event.
void Table::moveColumnsAfter(const std::vector<int>& order, size_t position) {
    std::vector<Ref<TableColumn>> moved;
    for (size_t i = position; i < order.size(); ++i) {
        const int index = order[i];
        // Entries outside 0..columnCount-1 are skipped.
        if (index < 0 || index >= columnCount) continue;
        columns[static_cast<size_t>(index)]->updateToolTip(index);
        moved.push_back(columns[static_cast<size_t>(index)]);
    }
    for (const Ref<TableColumn>& column : moved) {
        if (!column->isDisposed()) column->sendEventType(KIT::Move);
    }
}

Ref<TableColumn> Table::getColumn(int index) {
    checkWidget();
    if (index < 0 || index >= columnCount) error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    return columns[static_cast<size_t>(index)];
}

int Table::getColumnCount() {
    checkWidget();
    return columnCount;
}

std::vector<Ref<TableColumn>> Table::getColumns() {
    checkWidget();
    // Only the used slots are copied, never the spare null ones.
    return std::vector<Ref<TableColumn>>(columns.begin(), columns.begin() + columnCount);
}

int Table::indexOfColumn(TableColumn* column) {
    checkWidget();
    // Null raises ERROR_ARGUMENT_NULL; a column of another table yields -1.
    if (!column) error(KIT::ERROR_ARGUMENT_NULL);
    for (int i = 0; i < columnCount; ++i) {
        if (columns[static_cast<size_t>(i)].get() == column) return i;
    }
    return -1;
}

std::vector<int> Table::getColumnOrder() {
    checkWidget();
    std::vector<int> order(static_cast<size_t>(columnCount));
    // With no columns the result is empty and the list is not asked.
    if (columnCount != 0) {
        send(LVM_GETCOLUMNORDERARRAY, static_cast<WPARAM>(columnCount), reinterpret_cast<LPARAM>(order.data()));
    }
    return order;
}

void Table::setColumnOrder(const std::vector<int>& order) {
    checkWidget();
    if (columnCount == 0) {
        if (!order.empty()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
        return;
    }
    // The order must name every column once: a wrong length or a duplicate raises
    // ERROR_ARGUMENT_NOT_VALID, and an out-of-range index raises ERROR_INDEX_OUT_OF_BOUNDS. An
    // order equal to the current one returns without any native call.
    if (order.size() != static_cast<size_t>(columnCount)) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    std::vector<int> oldOrder = getColumnOrder();
    std::vector<bool> seen(static_cast<size_t>(columnCount), false);
    bool reorder = false;
    for (size_t i = 0; i < order.size(); ++i) {
        const int index = order[i];
        if (index < 0 || index >= columnCount) error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
        if (seen[static_cast<size_t>(index)]) error(KIT::ERROR_ARGUMENT_NOT_VALID);
        seen[static_cast<size_t>(index)] = true;
        reorder |= index != oldOrder[i];
    }
    if (!reorder) return;
    // Each column with its place before the change: Move listeners may add,
    // remove or dispose columns, which renumbers the ones after.
    std::vector<std::pair<Ref<TableColumn>, LONG>> before;
    for (int i = 0; i < columnCount; ++i) {
        RECT rect{};
        (void)headerRect(i, &rect);
        before.emplace_back(columns[static_cast<size_t>(i)], rect.left);
    }
    send(LVM_SETCOLUMNORDERARRAY, static_cast<WPARAM>(columnCount), reinterpret_cast<LPARAM>(order.data()));
    InvalidateRect(handle, nullptr, TRUE);
    // Only columns whose header left edge moved get their tool moved and a Move. Example: widths
    // 50, 60, 70 going from [0,1,2] to [1,0,2] move column 0 from 0 to 60 and column 1 from 60 to
    // 0, while column 2 stays at 110, so two Moves go out.
    for (const auto& [column, oldLeft] : before) {
        if (column->isDisposed() || isDisposed()) continue;
        const int index = indexOfColumn(column.get());
        RECT rect{};
        if (index < 0 || !headerRect(index, &rect) || rect.left == oldLeft) continue;
        column->updateToolTip(index);
        column->sendEventType(KIT::Move);
    }
}

void Table::updateMoveable() {
    bool any = false;
    for (int i = 0; i < columnCount; ++i) any |= columns[static_cast<size_t>(i)]->moveable;
    // With no columns, or none moveable, the header's drag-and-drop style is turned off.
    send(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_HEADERDRAGDROP, any ? LVS_EX_HEADERDRAGDROP : 0);
}

bool Table::getHeaderVisible() {
    checkWidget();
    // Read from the LVS_NOCOLUMNHEADER window style bit.
    return !(GetWindowLongPtrW(handle, GWL_STYLE) & LVS_NOCOLUMNHEADER);
}

void Table::setHeaderVisible(bool show) {
    checkWidget();
    LONG_PTR bits = GetWindowLongPtrW(handle, GWL_STYLE);
    bits = show ? (bits & ~LVS_NOCOLUMNHEADER) : (bits | LVS_NOCOLUMNHEADER);
    // The old top row is read before the style change, because the change can scroll the list.
    const int oldTop = getTopIndex();
    SetWindowLongPtrW(handle, GWL_STYLE, bits);
    // The style change scrolls the list: keep the top row.
    bool redrawOff = false;
    if (getTopIndex() != 0) {
        setRedraw(false);
        redrawOff = true;
        setTopIndex(0);
    }
    // When the header is shown again in a table with grid lines, the row height is recomputed
    // before the top row is restored.
    if (show && (send(LVM_GETEXTENDEDLISTVIEWSTYLE) & LVS_EX_GRIDLINES)) fixItemHeight(false);
    setTopIndex(oldTop);
    if (redrawOff) setRedraw(true);
    // The header tools follow the header's new state.
    updateHeaderToolTips();
}

int Table::getHeaderHeight() {
    checkWidget();
    // 0 when the table has no header window.
    if (!headerHandle) return 0;
    RECT rect{};
    GetWindowRect(headerHandle, &rect);
    return rect.bottom - rect.top;
}

Ref<TableColumn> Table::getSortColumn() {
    checkWidget();
    return Ref<TableColumn>(sortColumn);
}

int Table::getSortDirection() {
    checkWidget();
    return sortDirection;
}

void Table::setSortColumn(TableColumn* column) {
    checkWidget();
    // A column of another table would be changed through this one, and
    // outlived by it.
    if (column && (column->isDisposed() || column->parent != this)) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // The old column's indicator is cleared first, and only then does the new column get the
    // current direction. Passing the same column again clears it and sets it again; with direction
    // 0 the new column gets no call.
    if (sortColumn && !sortColumn->isDisposed()) sortColumn->setSortDirection(0);
    sortColumn = column;
    if (sortColumn && sortDirection != 0) sortColumn->setSortDirection(sortDirection);
}

void Table::setSortDirection(int direction) {
    checkWidget();
    // Only 0 or a value with an UP or DOWN bit is accepted; any other value is ignored without
    // changing the stored direction.
    if ((direction & (KIT::UP | KIT::DOWN)) == 0 && direction != 0) return;
    sortDirection = direction;
    if (sortColumn && !sortColumn->isDisposed()) sortColumn->setSortDirection(direction);
}

void Table::sort() { checkWidget(); }

int Table::getSortColumnPixel() {
    // A disabled table shades from the button face colour instead of its background.
    const int base = IsWindowEnabled(handle) ? getBackgroundPixel() : static_cast<int>(GetSysColor(COLOR_BTNFACE));
    return sortColumnShade(base);
}

int Table::imageIndexHeader(graphics::Image* image) {
    // A null or disposed image has no index.
    if (!live(image)) return I_IMAGENONE;
    if (!headerImageList) {
        graphics::Rectangle bounds = image->getBounds();
        // The image list is made on first use, sized by that first image and flagged for
        // right-to-left tables, then handed to the header.
        headerImageList = display->getImageList(style & KIT::RIGHT_TO_LEFT, bounds.width, bounds.height);
        if (headerHandle) {
            SendMessageW(headerHandle, HDM_SETIMAGELIST, HDSIL_NORMAL,
                         reinterpret_cast<LPARAM>(headerImageList->getHandle()));
        }
    }
    int index = headerImageList->indexOf(image);
    // An image already in the list reuses its index.
    if (index == -1) index = headerImageList->add(image);
    return index;
}

void Table::showColumn(TableColumn* column) {
    checkWidget();
    if (!column) error(KIT::ERROR_ARGUMENT_NULL);
    if (column->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // A column of another table is ignored without an error.
    if (column->parent != this) return;
    const int index = indexOfColumn(column);
    if (index < 0 || index >= columnCount) return;
    RECT extent{};
    if (index > 0) {
        // Columns after 0 take their extent from sub-item rectangles of row -1; if that fails,
        // nothing scrolls.
        if (!subItemRect(-1, index, LVIR_BOUNDS, &extent)) return;
    } else {
        // Sub-item 0's rectangle is the whole row: column 0 ends where 1
        // starts. The only column starts where the list is scrolled to.
        const int width = static_cast<int>(send(LVM_GETCOLUMNWIDTH, 0));
        RECT next{};
        if (columnCount > 1 && subItemRect(-1, 1, LVIR_BOUNDS, &next)) {
            extent.right = next.left;
            extent.left = extent.right - width;
        } else {
            SCROLLINFO scrolled{};
            scrolled.cbSize = sizeof(scrolled);
            scrolled.fMask = SIF_POS;
            if (!GetScrollInfo(handle, SB_HORZ, &scrolled)) scrolled.nPos = 0;
            // Example: scrolled to 40 with width 100, column 0 spans -40..60.
            extent.left = -scrolled.nPos;
            extent.right = extent.left + width;
        }
    }
    const bool gridLines = (send(LVM_GETEXTENDEDLISTVIEWSTYLE) & LVS_EX_GRIDLINES) != 0;
    SCROLLINFO before{};
    before.cbSize = sizeof(before);
    before.fMask = SIF_POS;
    if (gridLines) GetScrollInfo(handle, SB_HORZ, &before);
    RECT client{};
    GetClientRect(handle, &client);
    {
        // Custom draw is suppressed while the list scrolls.
        FlagScope quiet(suppressCustomDraw);
        if (extent.left < client.left) {
            send(LVM_SCROLL, static_cast<WPARAM>(extent.left - client.left), 0);
        } else {
            // A column wider than the client only needs its left part visible. Example: client
            // 0..300 and extent 250..450 give width 200, so the list scrolls 150.
            const int width = std::min(extent.right - extent.left, client.right - client.left);
            if (extent.left + width > client.right) {
                send(LVM_SCROLL, static_cast<WPARAM>(extent.left + width - client.right), 0);
            }
        }
    }
    if (gridLines) {
        // Scrolled right to left, the list leaves the grid lines of the
        // strip it uncovered at the left edge behind: that strip is repainted.
        SCROLLINFO after{};
        after.cbSize = sizeof(after);
        after.fMask = SIF_POS;
        GetScrollInfo(handle, SB_HORZ, &after);
        if (after.nPos < before.nPos) {
            // The strip spans the scrolled distance plus one pixel from the left edge.
            RECT strip{client.left, client.top, client.left + before.nPos - after.nPos + 1, client.bottom};
            InvalidateRect(handle, &strip, TRUE);
        }
    }
}

// ---- Scroll width --------------------------------------------------------------------------------

bool Table::setScrollWidth(TableItem* item, bool force) {
    // While the list requests data for an item, only that item may be measured; any other call is
    // put off by setting fixScrollWidth and returns false.
    if (dataRequestItem) {
        if (item != dataRequestItem) fixScrollWidth = true;
        return false;
    }
    // Unless forced, measuring waits until drawing is on and the window is visible, and
    // fixScrollWidth records that it is owed.
    if (!force && (drawCount != 0 || !windowVisible())) {
        fixScrollWidth = true;
        return false;
    }
    fixScrollWidth = false;
    // Only tables without columns widen column 0 here; the pending flag is cleared either way.
    if (columnCount != 0) return false;
    int width = 0, indent = 0;
    auto measure = [&](TableItem* measured) {
        // Indents count even for items with empty text.
        indent = std::max(indent, measured->imageIndent);
        if (measured->text.empty()) return;
        HFONT itemFont = measured->getFontHandle(0);
        // Without an item font the list measures in its own font; with one, DrawTextW measures in
        // a window DC with that font selected.
        if (!itemFont) {
            width =
                std::max(width, static_cast<int>(send(LVM_GETSTRINGWIDTHW, 0,
                                                      reinterpret_cast<LPARAM>(OS::toWidez(measured->text).c_str()))));
            return;
        }
        internal::win32::WindowDC dc(handle);
        internal::win32::Selection selected(dc.get(), itemFont);
        RECT rect{};
        std::wstring wide = OS::toWide(measured->text);
        DrawTextW(dc.get(), wide.c_str(), static_cast<int>(wide.size()), &rect,
                  DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        width = std::max(width, static_cast<int>(rect.right - rect.left));
    };
    if (item) {
        measure(item);
    } else {
        for (const Ref<TableItem>& each : madeItems(0, slotCount())) measure(each.get());
    }
    // When nothing was measured, the width of one space is used.
    if (width == 0) width = static_cast<int>(send(LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(L" ")));
    // Summed wide: an indent may be as large as int goes; the column stops there.
    int64_t total = width;
    int cx = 0, cy = 0;
    if (auto states = reinterpret_cast<HIMAGELIST>(send(LVM_GETIMAGELIST, LVSIL_STATE));
        states && ImageList_GetIconSize(states, &cx, &cy)) {
        total += cx + 4;  // the check box and its gap
    }
    if (auto small = reinterpret_cast<HIMAGELIST>(send(LVM_GETIMAGELIST, LVSIL_SMALL));
        small && ImageList_GetIconSize(small, &cx, &cy)) {
        // Example: text 100, state icons 16 wide adding 20, small icons 16 at indent 0 adding 16,
        // and 10 from Windows 6.0 on give 146.
        total += (int64_t{indent} + 1) * cx;
    } else {
        total += 1;
    }
    // The label's margins as the control draws them.
    total += OS::WIN32_VERSION >= OS::makeVersion(6, 0) ? 10 : 8;
    // Held to what the list keeps, or a column already at its widest would
    // be widened (and the list repainted) at every row it is asked for.
    width = static_cast<int>(std::min<int64_t>(total, MAX_COLUMN_WIDTH));
    // The column is never narrowed here; false means nothing changed.
    if (send(LVM_GETCOLUMNWIDTH, 0) >= width) return false;
    // Redraw is switched off around the change only when nothing else has it off and the window is
    // visible, and then a full redraw follows.
    const bool bracket = drawCount == 0 && windowVisible();
    if (bracket) DefWindowProcW(handle, WM_SETREDRAW, 0, 0);
    setNativeColumnWidth(0, width);
    if (bracket) {
        DefWindowProcW(handle, WM_SETREDRAW, 1, 0);
        RedrawWindow(handle, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
    }
    return true;
}

// ---- Header notifications ------------------------------------------------------------------------

Result Table::wmNotifyHeader(NMHDR* hdr, WPARAM, LPARAM lParam) {
    auto* info = reinterpret_cast<NMHEADERW*>(lParam);
    auto columnAt = [&](int index) -> TableColumn* {
        return index >= 0 && index < columnCount ? columns[static_cast<size_t>(index)].get() : nullptr;
    };
    switch (hdr->code) {
    case HDN_BEGINTRACKW:
    case HDN_BEGINTRACKA:
    case HDN_DIVIDERDBLCLICKW:
    case HDN_DIVIDERDBLCLICKA: {
        // A table without columns cannot be resized by the user.
        if (columnCount == 0) return OS::ONE;
        TableColumn* column = columnAt(info->iItem);
        // Returning ONE makes the header refuse the track or double-click for a column that is not
        // resizable.
        if (column && !column->resizable) return OS::ONE;
        // Set while tracking, so a drag started now is refused; NM_RELEASEDCAPTURE clears it.
        ignoreColumnMove = true;
        if (hdr->code == HDN_DIVIDERDBLCLICKW || hdr->code == HDN_DIVIDERDBLCLICKA) {
            // A divider double-click on a column the table measures itself is handled by pack, and
            // the list's own autosize is suppressed.
            if (column && ((info->iItem == 0 && !firstColumnImage) || hooksMeasureItem())) {
                column->pack();
                return OS::ONE;
            }
        }
        return std::nullopt;
    }
    case HDN_ITEMCHANGEDW:
    case HDN_ITEMCHANGEDA: {
        const int width0 = static_cast<int>(send(LVM_GETCOLUMNWIDTH, 0));
        // When column 0 first gets a width above 0 with grid lines on, its strip is repainted.
        if (lastWidth == 0 && width0 > 0 && (send(LVM_GETEXTENDEDLISTVIEWSTYLE) & LVS_EX_GRIDLINES)) {
            RECT rect{};
            GetClientRect(handle, &rect);
            rect.right = rect.left + width0;
            InvalidateRect(handle, &rect, TRUE);
        }
        lastWidth = width0;
        // Widths set by pack, createColumn or destroyColumn send no events, but lastWidth is still
        // updated.
        if (ignoreColumnResize) return std::nullopt;
        TableColumn* column = columnAt(info->iItem);
        // Only width changes produce Resize.
        if (!info->pitem || !(info->pitem->mask & HDI_WIDTH) || !column) return std::nullopt;
        const auto alive = keepAlive(this);  // the columns' Resize and Move listeners may dispose the table
        column->updateToolTip(info->iItem);
        column->sendEventType(KIT::Resize);
        if (isDisposed()) return OS::ZERO;
        std::vector<int> order = getColumnOrder();
        const auto at = std::find(order.begin(), order.end(), info->iItem);
        // Columns shown after the resized one have moved, so they get Move too.
        if (at != order.end()) moveColumnsAfter(order, static_cast<size_t>(at - order.begin()) + 1);
        return std::nullopt;
    }
    case HDN_ITEMDBLCLICKW:
    case HDN_ITEMDBLCLICKA:
        if (TableColumn* column = columnAt(info->iItem)) column->postEvent(KIT::DefaultSelection);
        return std::nullopt;
    case HDN_BEGINDRAG: {
        // ONE refuses the drag: after a track began, or for a column that is not moveable.
        if (ignoreColumnMove) return OS::ONE;
        if (!(send(LVM_GETEXTENDEDLISTVIEWSTYLE) & LVS_EX_HEADERDRAGDROP)) return std::nullopt;
        if (columnCount == 0) return OS::ONE;
        TableColumn* column = columnAt(info->iItem);
        if (info->iItem != -1 && column && !column->moveable) {
            ignoreColumnMove = true;
            return OS::ONE;
        }
        return std::nullopt;
    }
    case HDN_ENDDRAG: {
        if (!(send(LVM_GETEXTENDEDLISTVIEWSTYLE) & LVS_EX_HEADERDRAGDROP) || info->iItem == -1 || !info->pitem ||
            !(info->pitem->mask & HDI_ORDER) || info->pitem->iOrder == -1 || columnCount == 0) {
            return std::nullopt;
        }
        std::vector<int> order = getColumnOrder();
        const auto found = std::find(order.begin(), order.end(), info->iItem);
        // Move is posted to every column between the old and new display positions, both ends
        // included. Example: dragging from 0 to 2 posts Move to the columns at positions 0, 1 and
        // 2.
        const int from = found == order.end() ? 0 : static_cast<int>(found - order.begin());
        const int to = info->pitem->iOrder;
        if (from == to) return std::nullopt;
        // Cleared so that the capture release after the drop moves every tool.
        ignoreColumnMove = false;
        for (int position = std::min(from, to);
             position <= std::max(from, to) && position < static_cast<int>(order.size()); ++position) {
            TableColumn* column = columnAt(order[static_cast<size_t>(position)]);
            if (column && !column->isDisposed()) column->postEvent(KIT::Move);
        }
        return std::nullopt;
    }
    case NM_RELEASEDCAPTURE:
        // Tools are moved after a drop, but not after a resize track or a refused drag, both of
        // which set the flag.
        if (!ignoreColumnMove) {
            for (int i = 0; i < columnCount; ++i) columns[static_cast<size_t>(i)]->updateToolTip(i);
        }
        ignoreColumnMove = false;
        return std::nullopt;
    default: return std::nullopt;
    }
}

// ---- Tool tips -----------------------------------------------------------------------------------

void Table::createHeaderToolTips() {
    // There is only ever one header tip window.
    if (!headerToolTipHandle) headerToolTipHandle = createHeaderToolTipWindow(this);
}

void Table::addHeaderToolTip(TableColumn* column, int index) {
    // An id of 0 means no tool was added, and the column keeps hasToolTip false.
    if (const int id = addHeaderTool(this, headerToolTipHandle, headerHandle, index)) {
        column->toolTipId = id;
        column->hasToolTip = true;
    }
}

void Table::updateHeaderToolTips() {
    if (!headerToolTipHandle) return;
    // Each column has one tool: added once, moved afterwards.
    for (int i = 0; i < columnCount; ++i) {
        TableColumn* column = columns[static_cast<size_t>(i)].get();
        if (column->hasToolTip) {
            column->updateToolTip(i);
        } else {
            addHeaderToolTip(column, i);
        }
    }
}

bool Table::toolTipText(UINT flags, HWND hwndFrom, UINT_PTR idFrom, std::string* text) {
    HWND itemTips = reinterpret_cast<HWND>(send(LVM_GETTOOLTIPS));
    // When the table has its own tool-tip text, the list's item tips get empty text.
    if (itemTips && hwndFrom == itemTips && !Control::toolTipText.empty()) {
        text->clear();
        return true;
    }
    if (headerToolTipHandle && hwndFrom == headerToolTipHandle) {
        for (int i = 0; i < columnCount; ++i) {
            TableColumn* column = columns[static_cast<size_t>(i)].get();
            // A header tip finds its column by tool id; an unknown id yields false.
            if (column->hasToolTip && static_cast<UINT_PTR>(column->toolTipId) == idFrom) {
                *text = column->toolTipText;
                return true;
            }
        }
        return false;
    }
    return Composite::toolTipText(flags, hwndFrom, idFrom, text);
}

bool Table::cellAtMessagePos(int* row, int* column) {
    const DWORD pos = GetMessagePos();
    LVHITTESTINFO info{};
    // Uses the position of the last message, converted to client coordinates.
    info.pt = {OS::getSignedLowWord(pos), OS::getSignedHighWord(pos)};
    ScreenToClient(handle, &info.pt);
    send(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&info));
    if (info.iItem < 0 || info.iItem >= nativeCount()) return false;
    *row = info.iItem;
    *column = std::max(0, info.iSubItem);
    return true;
}

Result Table::wmNotifyToolTip(NMHDR* hdr, WPARAM wParam, LPARAM lParam) {
    switch (hdr->code) {
    case NM_CUSTOMDRAW:
        // Tips are custom-drawn only when the table has no tip text of its own and MeasureItem is
        // hooked.
        if (!Control::toolTipText.empty() || !hooksMeasureItem()) return std::nullopt;
        return wmNotifyToolTipCustomDraw(reinterpret_cast<NMTTCUSTOMDRAW*>(lParam));
    case TTN_GETDISPINFOA:
    case TTN_GETDISPINFOW:
    case TTN_SHOW: {
        // When Composite handles the notification, its result is returned.
        if (Result r = Composite::wmNotify(wParam, lParam)) return r;
        const bool dispInfo = hdr->code != TTN_SHOW;
        LRESULT code;
        {
            // During the list's own handling, tipRequested is true for a text request and stays as
            // it was for TTN_SHOW.
            FlagScope tip(tipRequested, dispInfo ? true : tipRequested);
            code = callWindowProc(handle, WM_NOTIFY, wParam, lParam);
        }
        if (!Control::toolTipText.empty() || !hooksMeasureItem() || isDisposed()) return controls::resultOf(code);
        int row = 0, column = 0;
        if (!cellAtMessagePos(&row, &column)) return controls::resultOf(code);
        TableItem* item = getItemForIndex(row);
        if (!item) return controls::resultOf(code);
        const auto itemAlive = keepAlive(item);  // MeasureItem listeners may dispose the item
        const auto alive = keepAlive(this);  // MeasureItem listeners may dispose the table
        internal::win32::WindowDC dc(handle);
        HFONT listFont = reinterpret_cast<HFONT>(send(WM_GETFONT));
        internal::win32::Selection baseFont(dc.get(), listFont);
        internal::win32::Selection itemFont(dc.get(), cellFont(item, column));
        // The cell is measured with the cell's font selected over the list font.
        Ref<Event> event = sendMeasureItemEvent(item, row, column, dc.get());
        if (isDisposed() || item->isDisposed()) return controls::resultOf(code);
        RECT measured = measuredRect(*event);
        if (!dispInfo) {
            // On TTN_SHOW the tip window is placed over the measured cell in screen coordinates.
            RECT shown = toolTipRect(hdr->hwndFrom, measured);
            MapWindowPoints(handle, nullptr, reinterpret_cast<POINT*>(&shown), 2);
            setWindowPos(hdr->hwndFrom, nullptr, shown.left, shown.top, shown.right - shown.left,
                         shown.bottom - shown.top, SWP_NOZORDER | SWP_NOACTIVATE);
            return controls::resultOf(code);
        }
        // The list's own tip text is dropped: the record points at its own
        // (emptied) buffer, never a 0 written through the caller's pointer.
        RECT cell = item->computeBounds(row, column, TableItem::Part::Both, TableItem::Extent::Full,
                                        TableItem::Extent::Full, dc.get());
        // A cell measured wider than it shows gets a tip (painted by custom draw).
        const bool tip = measured.right > cell.right;
        if (hdr->code == TTN_GETDISPINFOW) {
            auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
            info->szText[0] = tip ? L' ' : 0;
            info->szText[1] = 0;
            info->lpszText = info->szText;
        } else {
            auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
            info->szText[0] = tip ? ' ' : 0;
            info->szText[1] = 0;
            info->lpszText = info->szText;
        }
        return controls::resultOf(code);
    }
    default: return std::nullopt;
    }
}

RECT Table::toolTipInset(const RECT& cell) const {
    RECT rect = cell;
    // The tip's border is one pixel around its text from Windows 6.0 on.
    if (OS::WIN32_VERSION >= OS::makeVersion(6, 0)) InflateRect(&rect, 1, 1);
    return rect;
}

RECT Table::toolTipRect(HWND tips, const RECT& cell) const {
    if (OS::WIN32_VERSION >= OS::makeVersion(6, 0)) return toolTipInset(cell);
    // Before 6.0 the tip's client area must cover the cell: grow it by the tip's frame.
    RECT rect = cell;
    // The cell is grown by the frame that the tip's own styles imply.
    AdjustWindowRectEx(&rect, static_cast<DWORD>(GetWindowLongPtrW(tips, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(tips, GWL_EXSTYLE)));
    return rect;
}

Result Table::wmNotifyToolTipCustomDraw(NMTTCUSTOMDRAW* nmcd) {
    switch (nmcd->nmcd.dwDrawStage) {
    // Before painting, the tip asks for a post-paint notification and takes a new font; the cell
    // is drawn over the tip only in post-paint.
    case CDDS_PREPAINT: return controls::resultOf(CDRF_NOTIFYPOSTPAINT | CDRF_NEWFONT);
    case CDDS_POSTPAINT: break;
    default: return std::nullopt;
    }
    int row = 0, column = 0;
    if (!cellAtMessagePos(&row, &column)) return std::nullopt;
    TableItem* item = getItemForIndex(row);
    if (!item) return std::nullopt;
    const auto itemAlive = keepAlive(item);  // the tip's EraseItem and PaintItem listeners may dispose the item
    const auto alive = keepAlive(this);  // the tip's EraseItem and PaintItem listeners may dispose the table
    internal::win32::WindowDC listDC(handle);
    internal::win32::Selection listFont(listDC.get(), cellFont(item, column));
    const RECT cell = item->computeBounds(row, column, TableItem::Part::Both, TableItem::Extent::Content,
                                          TableItem::Extent::Content, listDC.get());
    // The tip shows the cell where it lies in the list, moved into the tip.
    const RECT inset = toolTipInset(cell);
    HDC tipDC = nmcd->nmcd.hdc;
    bool drawForeground = true;
    if (hooks(KIT::EraseItem)) {
        Ref<Event> event = sendToolTipEraseItemEvent(item, nmcd, column, cell);
        if (!event) return std::nullopt;
        // A null EraseItem event ends the drawing; otherwise the foreground is drawn only when
        // doit holds and DETAIL_FOREGROUND is still set.
        drawForeground = event->doit && (event->detail & DETAIL_FOREGROUND);
    }
    if (drawForeground) {
        internal::win32::SavedDC saved(tipDC);
        // The origin shift maps list coordinates onto the tip, so the cell is drawn with its list
        // coordinates.
        SetWindowOrgEx(tipDC, inset.left, inset.top, nullptr);
        const int grid = (send(LVM_GETEXTENDEDLISTVIEWSTYLE) & LVS_EX_GRIDLINES) ? 1 : 0;
        // With grid lines, columns after 0 start one pixel further left.
        int x = cell.left - (column != 0 ? grid : 0);
        Ref<graphics::Image> cellImage = item->getImageAt(column);
        if (cellImage) {
            const RECT imageRect = item->computeBounds(row, column, TableItem::Part::Image, TableItem::Extent::Content,
                                                       TableItem::Extent::Content, listDC.get());
            graphics::Rectangle bounds = cellImage->getBounds();
            // The item image list's size wins over the image's own bounds.
            graphics::Point size =
                itemImageList ? itemImageList->getImageSize() : graphics::Point(bounds.width, bounds.height);
            int top = imageRect.top;
            if (OS::WIN32_VERSION >= OS::makeVersion(6, 0)) {
                // Example: a 20-pixel image row with a 16-pixel image moves it down 2.
                top += std::max<int>(0, (imageRect.bottom - imageRect.top - size.y) / 2);
            }
            auto gcData = make<graphics::GCData>();
            gcData->device = display;
            Ref<graphics::GC> gc = graphics::GC::createForDeviceContext(tipDC, gcData);
            gc->drawImageScaled(cellImage.get(), 0, 0, bounds.width, bounds.height, x, top, size.x, size.y);
            gc->dispose();
            // The gap the list leaves after an image.
            x += size.x + (column == 0 ? 2 : 8);
        } else {
            // Without an image, the text starts 6 pixels in.
            x += 6;
        }
        const std::string cellText = item->getTextAt(column);
        if (!cellText.empty()) {
            UINT format = DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
            // Column 0's text is always drawn left-aligned.
            if (column > 0 && column < columnCount) {
                const int alignment = columns[static_cast<size_t>(column)]->style;
                if (alignment & KIT::CENTER) format |= DT_CENTER;
                if (alignment & KIT::RIGHT) format |= DT_RIGHT;
            }
            RECT textRect{x, cell.top, cell.right, cell.bottom};
            internal::win32::Selection tipFont(tipDC, cellFont(item, column));
            std::wstring wide = OS::toWide(cellText);
            DrawTextW(tipDC, wide.c_str(), static_cast<int>(wide.size()), &textRect, format);
        }
    }
    // PaintItem follows only when both table and item survived the drawing above.
    if (hooks(KIT::PaintItem) && !isDisposed() && !item->isDisposed()) {
        (void)sendToolTipPaintItemEvent(item, nmcd, column, cell);
    }
    return std::nullopt;
}

Ref<Event> Table::sendToolTipItemEvent(EventType type, TableItem* item, NMTTCUSTOMDRAW* nmcd, int column,
                                       const RECT& cell) {
    HDC tipDC = nmcd->nmcd.hdc;
    // The DC is restored after the event, which undoes the origin shift.
    internal::win32::SavedDC saved(tipDC);
    // The tip shows the cell where it lies in the list, moved into the tip.
    const RECT inset = toolTipInset(cell);
    SetWindowOrgEx(tipDC, inset.left, inset.top, nullptr);
    const graphics::OptionalPixel textPixel(static_cast<int>(GetTextColor(tipDC)));
    const graphics::OptionalPixel fillPixel(static_cast<int>(GetBkColor(tipDC)));
    // A tip's cell is never selected, focused or hot; its GC reaches the
    // whole tip, which shows the cell as wide as it was measured.
    CellPaint paint{DETAIL_FOREGROUND, textPixel, fillPixel, std::nullopt, textPixel};
    return sendDrawEvent(type, item, column, tipDC, cell, &paint);
}

Ref<Event> Table::sendToolTipEraseItemEvent(TableItem* item, NMTTCUSTOMDRAW* nmcd, int column, const RECT& cell) {
    return sendToolTipItemEvent(KIT::EraseItem, item, nmcd, column, cell);
}

Ref<Event> Table::sendToolTipPaintItemEvent(TableItem* item, NMTTCUSTOMDRAW* nmcd, int column, const RECT& cell) {
    return sendToolTipItemEvent(KIT::PaintItem, item, nmcd, column, cell);
}

}  // namespace kit::widgets
