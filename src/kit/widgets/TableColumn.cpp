/*
 * Implements one table column on top of the native list-view column at the same index. Each setter
 * checks the widget, finds its index in the parent table, then reads, edits and writes back the
 * native column record with LVM_GETCOLUMNW and LVM_SETCOLUMNW, so fields it does not touch
 * survive. Width and position are read from the list when asked for. Header images go through the
 * list on common controls 6 and straight into the header item on older versions. The table calls
 * setSortDirection when its sort column or direction changes. pack measures the cells through
 * MeasureItem events or the list's autosize, widens the column to fit the header, then reports
 * Resize and Move.
 */
#include "kit/widgets/TableColumn.h"

#include <algorithm>

#include "kit/KIT.h"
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
#include "kit/widgets/TableItem.h"
#include "kit/kithelper/Saturating.h"
#include "kit/kithelper/Scopes.h"

namespace kit::widgets {

using kit::internal::win32::OS;
using kit::internal::win32::Selection;
using kit::internal::win32::WindowDC;
using kithelper::FlagScope;
using kithelper::saturatingSub;

namespace {
// Mask of the three horizontal alignment bits: setAlignment keeps only these bits from its
// argument and replaces exactly these bits in style.
constexpr int ALIGNMENTS = KIT::LEFT | KIT::CENTER | KIT::RIGHT;
// Room the header gives around its text, and more when themed.
constexpr int HEADER_TEXT_MARGIN = 12;
// Added by pack only when controls are themed, on top of HEADER_TEXT_MARGIN.
constexpr int THEMED_EXTRA = 3;
// Room pack allows on common controls 6 for the arrow the header draws in a sorted column, in
// place of the width of a sort bitmap.
constexpr int SORT_ARROW_WIDTH = 10;
}  // namespace

// parent is non-owning and is cleared by releaseHandle; from then on index() yields -1, and every
// method that looks up the index does nothing.
TableColumn::TableColumn(Table* table, int bits) : HeaderColumn(table, bits), parent(table) {}
TableColumn::~TableColumn() = default;

Ref<TableColumn> TableColumn::create(Table* parent, int style) {
    return createIn(
        parent, std::nullopt, [&] { return new TableColumn(parent, style); }, &Table::createColumn);
}

// Table::createColumn rejects an index outside 0..columnCount with ERROR_INDEX_OUT_OF_BOUNDS
// before any native or item state changes.
Ref<TableColumn> TableColumn::create(Table* parent, int style, int index) {
    return createIn(
        parent, index, [&] { return new TableColumn(parent, style); }, &Table::createColumn);
}

// Found by a linear search of the table's columns; -1 once parent is cleared or when the table no
// longer lists this column.
int TableColumn::index() const { return parent ? parent->indexOfColumn(const_cast<TableColumn*>(this)) : -1; }

void TableColumn::setAlignment(int alignment) {
    checkWidget();
    alignment &= ALIGNMENTS;
    // Alignment bits that are not set leave everything unchanged. If several are given, style
    // keeps them all, but in the native format each later check overwrites the one before, so
    // RIGHT beats CENTER beats LEFT: LEFT|RIGHT gives LVCFMT_RIGHT.
    if (alignment == 0) return;
    const int at = index();
    // The first column keeps its alignment: the list cannot change it.
    if (at <= 0) return;
    style = (style & ~ALIGNMENTS) | alignment;
    LVCOLUMNW lvColumn{};
    lvColumn.mask = LVCF_FMT;
    // Only the format is fetched and sent back, so the column's text, width and image stay as they
    // are.
    parent->send(LVM_GETCOLUMNW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&lvColumn));
    lvColumn.fmt &= ~LVCFMT_JUSTIFYMASK;
    if (style & KIT::LEFT) lvColumn.fmt = (lvColumn.fmt & ~LVCFMT_JUSTIFYMASK) | LVCFMT_LEFT;
    if (style & KIT::CENTER) lvColumn.fmt = (lvColumn.fmt & ~LVCFMT_JUSTIFYMASK) | LVCFMT_CENTER;
    if (style & KIT::RIGHT) lvColumn.fmt = (lvColumn.fmt & ~LVCFMT_JUSTIFYMASK) | LVCFMT_RIGHT;
    parent->send(LVM_SETCOLUMNW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&lvColumn));
    parent->forceResize();
    // Only the column's vertical strip of the client area is invalidated, so its cells repaint
    // with the new alignment; if the header rectangle cannot be had, nothing is repainted.
    RECT header{}, client{};
    if (parent->headerRect(at, &header)) {
        GetClientRect(parent->handle, &client);
        client.left = header.left;
        client.right = header.right;
        InvalidateRect(parent->handle, &client, TRUE);
    }
}

void TableColumn::setMoveable(bool value) {
    HeaderColumn::setMoveable(value);
    // The list's header drag-and-drop style is on while any column is moveable, so the table
    // recomputes it from all of its columns.
    parent->updateMoveable();
}

void TableColumn::setToolTipText(std::string_view value) {
    HeaderColumn::setToolTipText(value);
    // The header tool-tip window is made when the first column gets tool-tip text, and
    // updateHeaderToolTips then gives every column a tool. After that, a new text is only stored,
    // because Table::toolTipText reads it when the tip asks.
    if (!parent->headerToolTipHandle) {
        parent->createHeaderToolTips();
        parent->updateHeaderToolTips();
    }
}

Table* TableColumn::getParent() const {
    checkWidget();
    return parent;
}

int TableColumn::getWidth() {
    checkWidget();
    const int at = index();
    // A column without a table reports width 0.
    return at == -1 ? 0 : static_cast<int>(parent->send(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(at)));
}

void TableColumn::setWidth(int width) {
    checkWidget();
    // Negative widths are ignored, and so is a column without a table.
    if (width < 0) return;
    const int at = index();
    if (at == -1) return;
    // The header's notification sends Resize and Move.
    parent->setNativeColumnWidth(at, width);
}

void TableColumn::setText(std::string_view value) {
    checkWidget();
    if (value == text) return;
    const int at = index();
    if (at == -1) return;
    Item::setText(value);
    // Only the native copy passes through fixMnemonicSpaces. The wide string must outlive the
    // LVM_SETCOLUMNW send, because pszText points into it.
    std::wstring wide = OS::toWidez(fixMnemonicSpaces(value, true));
    LVCOLUMNW lvColumn{};
    lvColumn.mask = LVCF_FMT;
    // The format is fetched first and sent back with the text, so the header keeps its alignment
    // and image flags.
    parent->send(LVM_GETCOLUMNW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&lvColumn));
    lvColumn.mask |= LVCF_TEXT;
    lvColumn.pszText = wide.data();
    if (!parent->send(LVM_SETCOLUMNW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&lvColumn))) {
        error(KIT::ERROR_CANNOT_SET_TEXT);
    }
}

void TableColumn::setImage(Ref<graphics::Image> value) {
    checkWidget();
    // Only a disposed image is rejected; a null Ref clears the header image.
    if (value && value->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    Item::setImage(value);
    // The sort column without a direction leaves its header item alone.
    if (parent->sortColumn != this || parent->sortDirection != 0)
        applyHeaderImage(value.get(), /*asSortBitmap=*/false, /*onRight=*/false);
}

// With asSortBitmap the image stands for the older header's sort indicator, so it gets I_IMAGENONE
// instead of a header image-list index. onRight puts the image after the text.
void TableColumn::applyHeaderImage(graphics::Image* headerImage, bool asSortBitmap, bool onRight) {
    headerImage = live(headerImage);  // a disposed image shows as none
    const int at = index();
    if (at == -1) return;
    if (OS::COMCTL32_MAJOR < 6) {
        // Older lists pass no column image on to their header: it is written there.
        if (!parent->headerHandle) return;
        const int imageIndex = headerImage && !asSortBitmap ? parent->imageIndexHeader(headerImage) : I_IMAGENONE;
        applyHeaderItemImage(parent->headerHandle, at, headerImage, asSortBitmap, onRight, imageIndex);
        return;
    }
    LVCOLUMNW lvColumn{};
    // On version 6 the list's column record carries the image: LVCFMT_IMAGE plus an index into the
    // table's header image list, which imageIndexHeader creates on first use.
    lvColumn.mask = LVCF_FMT | LVCF_IMAGE;
    parent->send(LVM_GETCOLUMNW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&lvColumn));
    if (headerImage) {
        lvColumn.fmt |= LVCFMT_IMAGE;
        lvColumn.iImage = parent->imageIndexHeader(headerImage);
        if (onRight) lvColumn.fmt |= LVCFMT_BITMAP_ON_RIGHT;
    } else {
        // Clearing removes LVCF_IMAGE from the mask so that iImage is not written, and drops both
        // image format flags; the alignment bits stay.
        lvColumn.mask &= ~LVCF_IMAGE;
        lvColumn.fmt &= ~(LVCFMT_IMAGE | LVCFMT_BITMAP_ON_RIGHT);
    }
    parent->send(LVM_SETCOLUMNW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&lvColumn));
}

// The table calls this with 0 to restore the column's own image, or with UP or DOWN to show the
// indicator. On older common controls any other value changes nothing.
void TableColumn::setSortDirection(int direction) {
    if (OS::COMCTL32_MAJOR < 6) {
        // Older headers draw no arrow: a bitmap on the right stands for it.
        if (direction == KIT::UP || direction == KIT::DOWN) {
            applyHeaderImage(display->getSortImage(direction).get(), /*asSortBitmap=*/true, /*onRight=*/true);
        } else if (direction == 0) {
            applyHeaderImage(image.get(), /*asSortBitmap=*/false, /*onRight=*/false);
        }
        return;
    }
    const int at = index();
    if (at == -1 || !parent->headerHandle) return;
    // applySortFormat gets the column's own header image index only when the direction is 0 and
    // the image is live, so that image shows again once the arrow is gone; otherwise it gets
    // I_IMAGENONE.
    applySortFormat(parent->headerHandle, at, direction,
                    direction == 0 && live(image) ? parent->imageIndexHeader(image.get()) : I_IMAGENONE);
    parent->forceResize();
    HWND list = parent->handle;
    auto invalidateColumn = [&](int column) {
        RECT header{}, client{};
        if (column < 0 || !parent->headerRect(column, &header)) return;
        GetClientRect(list, &client);
        client.left = header.left;
        client.right = header.right;
        InvalidateRect(list, &client, TRUE);
    };
    if (!parent->transparentBackground()) {
        // The sorted column is shaded by the list itself.
        const int oldSelected = static_cast<int>(parent->send(LVM_GETSELECTEDCOLUMN));
        // Direction 0 clears the list's selected column with -1. The strip of the previously
        // selected column is invalidated so its shading goes away; invalidateColumn ignores -1.
        parent->send(LVM_SETSELECTEDCOLUMN, static_cast<WPARAM>(direction != 0 ? at : -1));
        invalidateColumn(oldSelected);
    }
    invalidateColumn(at);
}

void TableColumn::pack() {
    checkWidget();
    const int at = index();
    if (at == -1) return;
    Table* table = parent;
    const auto alive = keepAlive(this);  // MeasureItem and Resize listeners may dispose the column
    const auto tableAlive = keepAlive(table);  // the same listeners may dispose the table
    // Kept for comparison at the end: Resize and Move are sent only when the width actually
    // changed.
    const int oldWidth = static_cast<int>(table->send(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(at)));
    // The text itself, ampersands and all (as the tree's columns measure
    // theirs): never narrower than what the header shows of it.
    const std::wstring measured = OS::toWidez(text);
    int headerWidth =
        static_cast<int>(table->send(LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(measured.c_str()))) +
        HEADER_TEXT_MARGIN;
    if (controls::isThemed()) headerWidth += THEMED_EXTRA;
    // The sort column counts as having a header image whatever its direction.
    const bool sorted = table->sortColumn == this && table->sortDirection != 0;
    const Ref<graphics::Image> shown = live(image);  // a disposed image shows as none
    const bool headerImage = shown || table->sortColumn == this;
    // The extra room depends on the state. On version 6 a sorted column adds 10 for the arrow; on
    // older versions it adds the sort bitmap's width; an unsorted column adds its image's width. A
    // sort column with direction 0 and no image adds nothing here but still gets the margins.
    if (headerImage) {
        if (sorted && OS::COMCTL32_MAJOR >= 6) {
            headerWidth += SORT_ARROW_WIDTH;
        } else if (sorted) {
            headerWidth += display->getSortImage(table->sortDirection)->getBounds().width;
        } else if (shown) {
            headerWidth += shown->getBounds().width;
        }
        // The margin is the header's bitmap margin from common controls 5.80 on when a header
        // exists, else three edge widths, and it is counted four times. Example: margin 3 with a
        // 16-pixel image adds 16 + 12 = 28.
        const int margin = OS::COMCTL32_VERSION >= OS::makeVersion(5, 80) && table->headerHandle
                               ? static_cast<int>(SendMessageW(table->headerHandle, HDM_GETBITMAPMARGIN, 0, 0))
                               : 3 * GetSystemMetrics(SM_CXEDGE);
        headerWidth += 4 * margin;
    }
    int columnWidth = 0;
    {
        // Width changes made here do not fire Resize from the header notifications; pack sends a
        // single Resize itself at the end.
        FlagScope quiet(table->ignoreColumnResize);
        // Cells are measured by events in column 0 when firstColumnImage is false, or in any
        // column when MeasureItem is hooked; all other cases use the list's autosize.
        if ((at == 0 && !table->firstColumnImage) || table->hooksMeasureItem()) {
            // The table measures the cells itself.
            RECT header{};
            (void)table->headerRect(at, &header);
            WindowDC dc(table->handle);
            Selection listFont(dc.get(), reinterpret_cast<HFONT>(table->send(WM_GETFONT)));
            const int slots = table->slotCount();
            for (int row = 0; row < slots; ++row) {
                TableItem* item = table->itemAt(row);
                // Slots whose item has not been made are skipped.
                if (!item) continue;
                Selection measuredFont(dc.get(), table->cellFont(item, at));
                Ref<Event> event = table->sendMeasureItemEvent(item, row, at, dc.get());
                // The FlagScope still restores ignoreColumnResize on this early return.
                if (isDisposed() || table->isDisposed()) return;
                // The listener's numbers may be anything: summed without wrapping.
                if (event) columnWidth = std::max(columnWidth, saturatingSub(measuredRect(*event).right, header.left));
            }
            // This is set even when no row gave a width, so a column without made items drops to 0
            // until the header check below widens it.
            table->setNativeColumnWidth(at, columnWidth);
        } else {
            table->send(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(at), LVSCW_AUTOSIZE);
            columnWidth = static_cast<int>(table->send(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(at)));
            if (at == 0) {
                // Column 0 also gets 2 pixels when there is no item image list, and the state icon
                // width for CHECK tables. Only the else-if at the end applies these, because
                // autosize has already set the width.
                if (!table->itemImageList) columnWidth += 2;
                int cx = 0, cy = 0;
                auto states = reinterpret_cast<HIMAGELIST>(table->send(LVM_GETIMAGELIST, LVSIL_STATE));
                if ((table->style & KIT::CHECK) && states && ImageList_GetIconSize(states, &cx, &cy)) columnWidth += cx;
            }
        }
        if (headerWidth > columnWidth) {
            if (headerImage) {
                // With a header image the computed header width is applied as it is; otherwise the
                // list sizes the column to its header.
                table->setNativeColumnWidth(at, headerWidth);
            } else if (at == table->columnCount - 1) {
                // The list widens its last column to the client's edge: with
                // no client the header's own width is what remains.
                RECT bounds{};
                // The window's size is saved, its width set to 0 without moving or redrawing, the
                // column autosized to its header, and the old size restored.
                GetWindowRect(table->handle, &bounds);
                // Pending paint is flushed before the window is shrunk with SWP_NOREDRAW.
                UpdateWindow(table->handle);
                constexpr UINT unseen = SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE;
                setWindowPos(table->handle, nullptr, 0, 0, 0, bounds.bottom - bounds.top, unseen);
                table->send(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(at), LVSCW_AUTOSIZE_USEHEADER);
                setWindowPos(table->handle, nullptr, 0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            } else {
                table->send(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(at), LVSCW_AUTOSIZE_USEHEADER);
            }
        } else if (at == 0) {
            // The cells need at least the header's width. The event path has already set the
            // width; in the autosize path, this applies the +2 and check-box width added above.
            table->setNativeColumnWidth(0, columnWidth);
        }
    }
    const int newWidth = static_cast<int>(table->send(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(at)));
    if (newWidth == oldWidth) return;
    // The tool follows the new width, and Resize goes out. If column and table survive, every
    // column shown after this one gets Move, because its left edge has shifted.
    updateToolTip(at);
    sendEventType(KIT::Resize);
    if (isDisposed() || table->isDisposed()) return;
    std::vector<int> order = table->getColumnOrder();
    const auto position = std::find(order.begin(), order.end(), at);
    if (position != order.end()) table->moveColumnsAfter(order, static_cast<size_t>(position - order.begin()) + 1);
}

void TableColumn::updateToolTip(int at) {
    // Nothing happens without a tip window, or before this column has been given a tool.
    if (!parent || !parent->headerToolTipHandle || !hasToolTip) return;
    moveHeaderTool(parent->headerToolTipHandle, parent->headerHandle, toolTipId, at);
}

void TableColumn::destroyWidget() {
    // The table removes the native column and this column's slot first; releaseHandle then clears
    // parent, so later index() calls return -1.
    parent->destroyColumn(this);
    releaseHandle();
}

void TableColumn::releaseHandle() {
    Item::releaseHandle();
    parent = nullptr;
}

void TableColumn::releaseParent() {
    Item::releaseParent();
    // If the table still has this column as its sort column, that pointer is cleared, so
    // setSortColumn and setSortDirection no longer call into it.
    if (parent && parent->sortColumn == this) parent->sortColumn = nullptr;
}

}  // namespace kit::widgets
