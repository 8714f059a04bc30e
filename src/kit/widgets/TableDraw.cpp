// Table: appearance and painting. Custom draw gives cells their fonts and
// colours, draws the selection where the native drawing cannot (a transparent
// background with full-row selection) and sends the owner-draw events
// (MeasureItem, EraseItem, PaintItem); then the row height, image lists,
// check boxes, colours and the paint messages.
#include <algorithm>

#include "kit/KIT.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/GCData.h"
#include "kit/graphics/Image.h"
#include "kit/widgets/ImageList.h"
#include "kit/internal/win32/Handles.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/Invariant.h"
#include "kit/widgets/CheckboxImages.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/HeldResources.h"
#include "kit/widgets/OwnerDraw.h"
#include "kit/widgets/NativeControls.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableColumn.h"
#include "kit/widgets/TableItem.h"
#include "kit/kithelper/Scopes.h"

namespace kit::widgets {

using kit::internal::win32::MemoryDC;
using kit::internal::win32::OS;
using kit::internal::win32::PaintDC;
using kit::internal::win32::SavedDC;
using kit::internal::win32::Selection;
using kit::internal::win32::UniqueBitmap;
using kit::internal::win32::UniqueImageList;
using kit::internal::win32::WindowDC;
using kithelper::FlagScope;

namespace {
bool isEmpty(const RECT& rect) { return rect.left == rect.right; }
}  // namespace

// ---- Custom draw ---------------------------------------------------------------------------------

void Table::setCustomDraw(bool on) {
    if (customDraw == on) return;
    // Turned on while a row is being filled: the rows painted so far need it too.
    if (on && dataRequestItem) InvalidateRect(handle, nullptr, TRUE);
    customDraw = on;
}

bool Table::transparent() const {
    return windowVisible() && !explorerTheme && (style & KIT::FULL_SELECTION) &&
           send(LVM_GETBKCOLOR) == static_cast<LRESULT>(CLR_NONE);
}

Result Table::customDrawList(NMLVCUSTOMDRAW* nmcd) {
    switch (nmcd->nmcd.dwDrawStage) {
    case CDDS_PREPAINT: {
        if (suppressCustomDraw) return controls::resultOf(CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT);
        // Over a transparent background the table draws the full-row
        // selection itself: the list's own is off while it paints.
        if (paintNesting++ == 0 && transparent() && fullRowSelect()) setFullRowSelectSilently(false);
        if (windowVisible()) {
            HDC hdc = nmcd->nmcd.hdc;
            const RECT& rc = nmcd->nmcd.rc;
            Control* control = findBackgroundControl();
            if (explorerTheme && columnCount == 0) {
                if (IsWindowEnabled(handle) || findImageControl()) {
                    drawBackgroundRect(hdc, rc);
                } else {
                    fillBackground(hdc, static_cast<int>(GetSysColor(COLOR_BTNFACE)), rc);
                }
            } else if (control && control->getBackgroundImage()) {
                fillImageBackground(hdc, control, rc);
            } else if (send(LVM_GETBKCOLOR) == static_cast<LRESULT>(CLR_NONE) && IsWindowEnabled(handle)) {
                fillBackground(hdc, (control ? control : this)->getBackgroundPixel(), rc);
                shadeSortColumn(hdc, rc);
            }
        }
        return controls::resultOf(CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT);
    }
    case CDDS_ITEMPREPAINT:
        if (!suppressCustomDraw && IsWindowEnabled(handle) && transparent() && !fullRowSelect() &&
            (nmcd->nmcd.uItemState & CDIS_FOCUS)) {
            // The table draws this focus, across the row, after the row.
            nmcd->nmcd.uItemState &= ~CDIS_FOCUS;
        }
        if (!suppressCustomDraw && explorerTheme) {
            hotIndex = (nmcd->nmcd.uItemState & CDIS_HOT) ? static_cast<int>(nmcd->nmcd.dwItemSpec) : -1;
            if (hooks(KIT::EraseItem) && !isEmpty(nmcd->nmcd.rc)) {
                // The explorer look's row selection stays off the row: EraseItem decides per cell.
                SaveDC(nmcd->nmcd.hdc);
                kit::internal::win32::UniqueRegion nothing(CreateRectRgn(0, 0, 0, 0));
                SelectClipRgn(nmcd->nmcd.hdc, nothing.get());
                rowClipSaved = true;
            }
        }
        return controls::resultOf(CDRF_NOTIFYSUBITEMDRAW | CDRF_NOTIFYPOSTPAINT);
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: return subItemPrePaint(nmcd);
    case CDDS_ITEMPOSTPAINT | CDDS_SUBITEM: return subItemPostPaint(nmcd);
    case CDDS_ITEMPOSTPAINT:
        restoreRowClip(nmcd->nmcd.hdc);
        if (explorerTheme && !suppressCustomDraw) hotIndex = -1;
        if (!suppressCustomDraw) drawTransparentFocus(nmcd);
        cellPaint.reset();  // the row's cells are done
        return std::nullopt;
    case CDDS_POSTPAINT:
        if (suppressCustomDraw || paintNesting == 0) return std::nullopt;
        if (--paintNesting == 0 && transparent() && !fullRowSelect()) setFullRowSelectSilently(true);
        return std::nullopt;
    default: return std::nullopt;
    }
}

bool Table::fullRowSelect() const { return (send(LVM_GETEXTENDEDLISTVIEWSTYLE) & LVS_EX_FULLROWSELECT) != 0; }

void Table::setFullRowSelectSilently(bool on) {
    // The style change must not repaint: what was to be painted stays so.
    HWND tips = reinterpret_cast<HWND>(send(LVM_SETTOOLTIPS, 0, 0));
    kit::internal::win32::UniqueRegion update(CreateRectRgn(0, 0, 0, 0));
    const int kind = GetUpdateRgn(handle, update.get(), TRUE);
    send(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, on ? LVS_EX_FULLROWSELECT : 0);
    ValidateRect(handle, nullptr);
    if (kind != NULLREGION) InvalidateRgn(handle, update.get(), TRUE);
    send(LVM_SETTOOLTIPS, reinterpret_cast<WPARAM>(tips), 0);
}

void Table::drawTransparentFocus(NMLVCUSTOMDRAW* nmcd) {
    // Not where the last cell's EraseItem listener took the focus over.
    const bool focusErased = cellPaint && cellPaint->erased.focus;
    if (focusErased || isEmpty(nmcd->nmcd.rc) || !IsWindowEnabled(handle) || !transparent() || fullRowSelect()) {
        return;
    }
    const int row = static_cast<int>(nmcd->nmcd.dwItemSpec);
    if (nextRow(-1, LVNI_FOCUSED) != row || GetFocus() != handle || (send(WM_QUERYUISTATE) & UISF_HIDEFOCUS)) return;
    RECT rect{};
    if (!itemRect(row, LVIR_BOUNDS, &rect)) return;
    // The focus starts at the content of the column shown first.
    const int first = headerHandle ? static_cast<int>(SendMessageW(headerHandle, HDM_ORDERTOINDEX, 0, 0)) : 0;
    RECT start{};
    if (first == 0 ? itemRect(row, LVIR_LABEL, &start) : subItemRect(row, first, LVIR_ICON, &start)) {
        rect.left = start.left;
    }
    DrawFocusRect(nmcd->nmcd.hdc, &rect);
}

int Table::drawDetail(int row, int column, NMLVCUSTOMDRAW* nmcd, bool* selected) {
    LVITEMW lvItem{};
    lvItem.mask = LVIF_STATE;
    lvItem.stateMask = LVIS_SELECTED;
    lvItem.iItem = row;
    *selected = send(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lvItem)) && (lvItem.state & LVIS_SELECTED);
    const bool wholeRow = column == 0 || (style & KIT::FULL_SELECTION);
    int detail = DETAIL_FOREGROUND;
    const bool focused = GetFocus() == handle;
    const LRESULT uiState = send(WM_QUERYUISTATE);
    if (wholeRow && nextRow(-1, LVNI_FOCUSED) == row && focused && !(uiState & UISF_HIDEFOCUS)) {
        detail |= DETAIL_FOCUSED;
    }
    if (wholeRow && hotIndex == row) detail |= DETAIL_HOT;
    if (IsWindowEnabled(handle) && *selected && wholeRow &&
        (focused || display->getHighContrast() || !(style & KIT::HIDE_SELECTION))) {
        detail |= DETAIL_SELECTED;
    }
    (void)nmcd;
    return detail;
}

void Table::restoreRowClip(HDC hdc) {
    // Restored once: the row's later cells find no state of ours to restore.
    if (!rowClipSaved) return;
    rowClipSaved = false;
    RestoreDC(hdc, -1);
}

void Table::shadeSortColumn(HDC hdc, const RECT& rc) {
    // Over what shows through, the sorted column is shaded by the table, not by the list.
    if (OS::COMCTL32_MAJOR < 6 || !OS::IsAppThemed || !OS::IsAppThemed() || !sortColumn || sortDirection == 0) return;
    const int index = indexOfColumn(sortColumn);
    if (index == -1 || !headerHandle) return;
    forceResize();
    RECT header{}, client{};
    if (!SendMessageW(headerHandle, HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&header))) {
        return;
    }
    MapWindowPoints(headerHandle, handle, reinterpret_cast<POINT*>(&header), 2);
    GetClientRect(handle, &client);
    client.left = header.left;
    client.right = header.right;
    RECT shaded{};
    if (IntersectRect(&shaded, &client, &rc)) fillBackground(hdc, getSortColumnPixel(), shaded);
}

void Table::setSelectedColumnQuietly(int index) {
    if (OS::WIN32_VERSION < OS::makeVersion(6, 0)) {
        send(LVM_SETSELECTEDCOLUMN, static_cast<WPARAM>(index));
        return;
    }
    // Newer lists repaint on the change: what was to be painted stays so, nothing more.
    kit::internal::win32::UniqueRegion update(CreateRectRgn(0, 0, 0, 0));
    const int kind = GetUpdateRgn(handle, update.get(), TRUE);
    send(LVM_SETSELECTEDCOLUMN, static_cast<WPARAM>(index));
    ValidateRect(handle, nullptr);
    if (kind != NULLREGION) InvalidateRgn(handle, update.get(), TRUE);
}

void Table::drawThemedCell(NMLVCUSTOMDRAW* nmcd, const RECT& cell, bool selected, bool hot) {
    // The explorer look of a list item ("LISTVIEW" theme class).
    constexpr int LVP_LISTITEM = 1;
    constexpr int LISS_HOT = 2;
    constexpr int LISS_SELECTED = 3;
    constexpr int LISS_SELECTEDNOTFOCUS = 5;
    RECT background = nmcd->nmcd.rc, clip = nmcd->nmcd.rc;
    if (style & KIT::FULL_SELECTION) {
        // One band across the row, up to the right edge of the last column shown.
        background.left = 0;
        if (headerHandle && columnCount != 0) {
            const auto last = static_cast<int>(SendMessageW(headerHandle, HDM_ORDERTOINDEX, columnCount - 1, 0));
            RECT header{};
            const auto at = reinterpret_cast<LPARAM>(&header);
            if (SendMessageW(headerHandle, HDM_GETITEMRECT, static_cast<WPARAM>(last), at)) {
                MapWindowPoints(headerHandle, handle, reinterpret_cast<POINT*>(&header), 2);
                background.right = header.right;
            }
        }
        clip.left = cell.left;
    } else {
        background.right += 2;
    }
    clip.right += 2;
    int state = selected ? LISS_SELECTED : LISS_HOT;
    if (selected && GetFocus() != handle && !hot) state = LISS_SELECTEDNOTFOCUS;
    drawThemedItem(handle, L"LISTVIEW", LVP_LISTITEM, state, nmcd->nmcd.hdc, background, clip);
}

Result Table::subItemPrePaint(NMLVCUSTOMDRAW* nmcd) {
    if (explorerTheme && !suppressCustomDraw && !isEmpty(nmcd->nmcd.rc)) restoreRowClip(nmcd->nmcd.hdc);
    const int row = static_cast<int>(nmcd->nmcd.dwItemSpec);
    const int column = nmcd->iSubItem;
    TableItem* item = getItemForIndex(row);
    if (!item) return std::nullopt;
    const auto itemAlive = keepAlive(item);  // MeasureItem and EraseItem listeners may dispose the item
    const auto alive = keepAlive(this);  // MeasureItem and EraseItem listeners may dispose the table
    HDC hdc = nmcd->nmcd.hdc;
    HFONT ownFont = item->getFontHandle(column);
    if (ownFont) SelectObject(hdc, ownFont);
    if (suppressCustomDraw || isEmpty(nmcd->nmcd.rc))
        return controls::resultOf(ownFont ? CDRF_NEWFONT : CDRF_DODEFAULT);
    LRESULT code = 0;
    // The cell's record. The table holds it fresh from here, which is what
    // the row's post-paint finds after a listener that ends the cell early;
    // it is filled apart from the table, so a paint nested in a listener
    // cannot change it, and handed over once the listeners are done.
    cellPaint.emplace();
    CellPaintState paint;
    PaintedCell cell = paintedCell(item, row, column);
    if (windowVisible()) {
        Ref<Event> measured;
        if (hooksMeasureItem()) {
            measured = sendMeasureItemEvent(item, row, column, hdc);
            if (!measured) return std::nullopt;
        }
        if (hooks(KIT::EraseItem)) {
            if (!sendEraseItemEvent(nmcd, cell, measured.get(), paint)) return std::nullopt;
            code |= CDRF_NOTIFYPOSTPAINT;
        }
        if (paint.erased.foreground || hooks(KIT::PaintItem) || paint.focusRect) code |= CDRF_NOTIFYPOSTPAINT;
    }
    cellPaint = paint;
    if (paint.selectionForegroundPixel.has()) cell.foreground = paint.selectionForegroundPixel;
    if (cell.enabled && windowVisible() && !paint.erased.selection && (style & KIT::FULL_SELECTION) && transparent() &&
        !(send(LVM_GETEXTENDEDLISTVIEWSTYLE) & LVS_EX_FULLROWSELECT)) {
        fillSelectionBand(nmcd, &cell);
    }
    if (!paint.erased.foreground && handOverCellColours(nmcd, cell, ownFont)) code |= CDRF_NEWFONT;
    if (cell.enabled && cell.background.has() && send(LVM_GETSELECTEDCOLUMN) == column) {
        // The list's shade of the selected column would cover the cell's own background.
        setSelectedColumnQuietly(-1);
        code |= CDRF_NOTIFYPOSTPAINT;
    }
    if (!cell.enabled) {
        nmcd->clrText = GetSysColor(COLOR_GRAYTEXT);
        nmcd->clrTextBk = findImageControl() ? CLR_NONE : GetSysColor(COLOR_BTNFACE);
        nmcd->nmcd.uItemState &= ~CDIS_SELECTED;
        code |= CDRF_NEWFONT;
    }
    return controls::resultOf(code);
}

Table::PaintedCell Table::paintedCell(TableItem* item, int row, int column) const {
    return PaintedCell{item,
                       row,
                       column,
                       IsWindowEnabled(handle) != 0,
                       item->cells.cellForeground(column),
                       item->cells.cellBackground(column)};
}

bool Table::sendEraseItemEvent(NMLVCUSTOMDRAW* nmcd, const PaintedCell& at, const Event* measured,
                               CellPaintState& paint) {
    HDC hdc = nmcd->nmcd.hdc;
    TableItem* item = at.item;
    const int row = at.row, column = at.column;
    const graphics::OptionalPixel clrText = at.foreground, clrTextBk = at.background;
    const bool enabled = at.enabled;
    bool selected = false;
    const int detail0 = drawDetail(row, column, nmcd, &selected);
    int detail = detail0;
    if (clrTextBk.has()) detail |= DETAIL_BACKGROUND;
    int textPixel = clrText.has() ? clrText.value() : static_cast<int>(GetTextColor(hdc));
    int fillPixel = clrTextBk.has() ? clrTextBk.value() : static_cast<int>(GetBkColor(hdc));
    graphics::OptionalPixel selectionBk;
    if (detail & DETAIL_SELECTED) {
        const bool strong = GetFocus() == handle || display->getHighContrast();
        textPixel = strong ? static_cast<int>(GetSysColor(COLOR_HIGHLIGHTTEXT)) : static_cast<int>(GetTextColor(hdc));
        // The explorer look keeps the cell's own text colour over its selection.
        if (explorerTheme) textPixel = clrText.has() ? clrText.value() : getForegroundPixel();
        fillPixel = static_cast<int>(GetSysColor(strong ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
        selectionBk = graphics::OptionalPixel(fillPixel);
    } else if (!enabled) {
        textPixel = static_cast<int>(GetSysColor(COLOR_GRAYTEXT));
        fillPixel = static_cast<int>(GetSysColor(COLOR_BTNFACE));
        // A disabled selection still shows, in the face colour.
        if (selected) selectionBk = graphics::OptionalPixel(fillPixel);
    }
    RECT cell =
        item->computeBounds(row, column, TableItem::Part::Both, TableItem::Extent::Full, TableItem::Extent::Full, hdc);
    CellPaint colours{detail, graphics::OptionalPixel(textPixel), graphics::OptionalPixel(fillPixel), cell,
                      graphics::OptionalPixel(textPixel)};
    Ref<Event> event = sendDrawEvent(KIT::EraseItem, item, column, hdc, cell, &colours);
    if (!event) return false;
    paint.erased = readErasedParts(*event);
    ErasedParts& erased = paint.erased;
    if ((detail & DETAIL_SELECTED) && erased.selection) {
        erased.hot = true;
        // The cell draws unselected, with the listener's colour.
        if (column == 0 || (style & KIT::FULL_SELECTION)) paint.selectionForegroundPixel = colours.foregroundAfter;
        nmcd->nmcd.uItemState &= ~CDIS_SELECTED;
    } else if (!(detail & DETAIL_SELECTED) && !erased.selection) {
        // The listener asked for the selected look.
        nmcd->nmcd.uItemState |= CDIS_SELECTED;
    }
    if (erased.foreground && erased.hot && !erased.background && clrTextBk.has()) {
        fillBackground(hdc, clrTextBk.value(),
                       item->computeBounds(row, column, TableItem::Part::Text, TableItem::Extent::Full,
                                           TableItem::Extent::Content, hdc));
    }
    // Without full selection the column shown first selects and focuses its
    // text only, as the list does; any other column its whole width.
    const int firstShown = headerHandle ? static_cast<int>(SendMessageW(headerHandle, HDM_ORDERTOINDEX, 0, 0)) : 0;
    const TableItem::Extent textExtent =
        (style & KIT::FULL_SELECTION) || column != firstShown ? TableItem::Extent::Full : TableItem::Extent::Content;
    if (explorerTheme && (!erased.hot || (!erased.selection && selectionBk.has()))) {
        drawThemedCell(nmcd, cell, (detail & DETAIL_SELECTED) != 0, (detail & DETAIL_HOT) != 0);
    } else if (!explorerTheme && !erased.selection && selectionBk.has()) {
        RECT text =
            item->computeBounds(row, column, TableItem::Part::Text, textExtent, TableItem::Extent::Content, hdc);
        if (measured && !(style & KIT::FULL_SELECTION)) {
            text.right = std::min<LONG>(cell.right, measuredRect(*measured).right);
        }
        fillBackground(hdc, selectionBk.value(), text);
    }
    if (!erased.focus && (detail0 & DETAIL_FOCUSED) && !(style & KIT::FULL_SELECTION)) {
        // The table draws the focus around the measured text at the post-paint.
        RECT focus =
            item->computeBounds(row, column, TableItem::Part::Text, textExtent, TableItem::Extent::Content, hdc);
        if (measured) focus.right = std::min<LONG>(cell.right, measuredRect(*measured).right);
        paint.focusRect = focus;
        nmcd->nmcd.uItemState &= ~CDIS_FOCUS;
    }
    if ((detail0 & DETAIL_FOCUSED) && erased.focus) nmcd->nmcd.uItemState &= ~CDIS_FOCUS;
    if (erased.foreground) {
        // The list's own drawing of the cell is clipped away until the post-paint.
        SaveDC(hdc);
        SelectClipRgn(hdc, nullptr);
        RECT clip = item->computeBounds(row, column, TableItem::Part::Both, TableItem::Extent::Full,
                                        TableItem::Extent::Content, hdc);
        ExcludeClipRect(hdc, clip.left, clip.top, clip.right, clip.bottom);
    }
    return true;
}

void Table::fillSelectionBand(NMLVCUSTOMDRAW* nmcd, PaintedCell* at) {
    HDC hdc = nmcd->nmcd.hdc;
    TableItem* item = at->item;
    const int row = at->row, column = at->column;
    graphics::OptionalPixel& clrText = at->foreground;
    graphics::OptionalPixel& clrTextBk = at->background;
    bool selected = false;
    (void)drawDetail(row, column, nmcd, &selected);
    if (selected) {
        graphics::OptionalPixel selection;
        if (GetFocus() == handle || display->getHighContrast()) {
            selection = graphics::OptionalPixel(static_cast<int>(GetSysColor(COLOR_HIGHLIGHT)));
            if (column != 0) clrText = graphics::OptionalPixel(static_cast<int>(GetSysColor(COLOR_HIGHLIGHTTEXT)));
        } else if (!(style & KIT::HIDE_SELECTION)) {
            selection = graphics::OptionalPixel(static_cast<int>(GetSysColor(COLOR_BTNFACE)));
        }
        if (selection.has()) {
            if (column != 0) clrTextBk = selection;
            fillBackground(hdc, selection.value(),
                           item->computeBounds(row, column, column != 0 ? TableItem::Part::Both : TableItem::Part::Text,
                                               TableItem::Extent::Full, TableItem::Extent::Content, hdc));
        }
    }
}

bool Table::handOverCellColours(NMLVCUSTOMDRAW* nmcd, const PaintedCell& at, HFONT ownFont) {
    HDC hdc = nmcd->nmcd.hdc;
    TableItem* item = at.item;
    const graphics::OptionalPixel clrText = at.foreground, clrTextBk = at.background;
    const bool enabled = at.enabled;
    const bool plain = !ownFont && !clrText.has() && !clrTextBk.has() && !item->cells.hasColumnColoursOrFonts() &&
                       (!headerHandle || SendMessageW(headerHandle, HDM_GETITEMCOUNT, 0, 0) == 1);
    if (!plain) {
        if (!ownFont) SelectObject(hdc, reinterpret_cast<HFONT>(send(WM_GETFONT)));
        if (enabled) {
            // Only cell pre-paint hands colours over, once the cell's record is made.
            QL_INVARIANT(cellPaint.has_value());
            nmcd->clrText = static_cast<COLORREF>(clrText.has() ? clrText.value() : getForegroundPixel());
            if (cellPaint->selectionForegroundPixel.has()) {
                nmcd->clrTextBk = CLR_NONE;
            } else if (clrTextBk.has()) {
                nmcd->clrTextBk = static_cast<COLORREF>(clrTextBk.value());
            } else {
                Control* control = findBackgroundControl();
                if (!control) control = this;
                nmcd->clrTextBk =
                    !control->getBackgroundImage() && send(LVM_GETBKCOLOR) != static_cast<LRESULT>(CLR_NONE)
                        ? static_cast<COLORREF>(control->getBackgroundPixel())
                        : CLR_NONE;
            }
        }
        return true;
    }
    return false;
}

Result Table::subItemPostPaint(NMLVCUSTOMDRAW* nmcd) {
    if (suppressCustomDraw) return std::nullopt;
    if (isEmpty(nmcd->nmcd.rc)) return controls::resultOf(CDRF_DODEFAULT);
    HDC hdc = nmcd->nmcd.hdc;
    // As the cell's pre-paint left it (a paint nested in a listener may have ended it).
    const CellPaintState paint = cellPaint.value_or(CellPaintState{});
    if (paint.erased.foreground) RestoreDC(hdc, -1);
    if (!windowVisible()) return std::nullopt;
    const int row = static_cast<int>(nmcd->nmcd.dwItemSpec);
    if (send(LVM_GETBKCOLOR) != static_cast<LRESULT>(CLR_NONE) && send(LVM_GETSELECTEDCOLUMN) == -1) {
        if (const std::optional<int> sorted = sortColumnIndex()) setSelectedColumnQuietly(*sorted);
    }
    if (hooks(KIT::PaintItem)) {
        TableItem* item = getItemForIndex(row);
        if (!item || !sendPaintItemEvent(item, nmcd, paint)) return std::nullopt;
    }
    // Read again: a PaintItem listener that drew the focus itself ended it.
    if (cellPaint && !cellPaint->erased.focus && cellPaint->focusRect) {
        SetTextColor(hdc, 0);
        SetBkColor(hdc, 0xFFFFFF);
        DrawFocusRect(hdc, &*cellPaint->focusRect);
        cellPaint->focusRect.reset();
    }
    return std::nullopt;
}

bool Table::sendPaintItemEvent(TableItem* item, NMLVCUSTOMDRAW* nmcd, const CellPaintState& paint) {
    HDC hdc = nmcd->nmcd.hdc;
    const int row = static_cast<int>(nmcd->nmcd.dwItemSpec);
    const int column = nmcd->iSubItem;
    bool selected = false;
    int detail = drawDetail(row, column, nmcd, &selected);
    // The cell's own colours first, then the row's.
    const graphics::OptionalPixel clrText = item->cells.cellForeground(column);
    const graphics::OptionalPixel clrTextBk = item->cells.cellBackground(column);
    if (clrTextBk.has()) detail |= DETAIL_BACKGROUND;
    int textPixel = clrText.has() ? clrText.value() : getForegroundPixel();
    if (detail & DETAIL_SELECTED) {
        textPixel = paint.selectionForegroundPixel.has() ? paint.selectionForegroundPixel.value()
                                                         : static_cast<int>(GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
    if (explorerTheme && !paint.selectionForegroundPixel.has()) {
        textPixel = clrText.has() ? clrText.value() : getForegroundPixel();
    }
    const int fillPixel = clrTextBk.has() ? clrTextBk.value() : getBackgroundPixel();
    RECT cell = item->computeBounds(row, column, TableItem::Part::Both, TableItem::Extent::Content,
                                    TableItem::Extent::Content, hdc);
    RECT clip =
        item->computeBounds(row, column, TableItem::Part::Both, TableItem::Extent::Full, TableItem::Extent::Full, hdc);
    const auto alive = keepAlive(this);  // PaintItem listeners may dispose the table
    CellPaint colours{detail, graphics::OptionalPixel(textPixel), graphics::OptionalPixel(fillPixel), clip,
                      graphics::OptionalPixel(textPixel)};
    return sendDrawEvent(KIT::PaintItem, item, column, hdc, cell, &colours) != nullptr;
}

Ref<Event> Table::sendMeasureItemEvent(TableItem* item, int row, int column, HDC hdc) {
    CellEvent cell;
    cell.type = KIT::MeasureItem;
    cell.item = item;
    cell.column = column;
    cell.bounds = item->computeBounds(row, column, TableItem::Part::Both, TableItem::Extent::Content,
                                      TableItem::Extent::Content, hdc);
    auto gcData = make<graphics::GCData>();
    gcData->device = display;
    gcData->font = item->getFontAt(column);
    const int walked = nativeCount();
    Ref<Event> event = sendCellEvent(this, cell, hdc, gcData);
    holdCountForCall(walked);
    if (!event) return nullptr;
    // The listener's numbers may be anything: the right edge is summed wide.
    const long long right = static_cast<long long>(event->x) + event->width;
    if (columnCount == 0 && right > send(LVM_GETCOLUMNWIDTH, 0)) {
        setNativeColumnWidth(0, right);
    }
    if (event->height > getItemHeight()) setItemHeight(event->height);
    return event;
}

Ref<Event> Table::sendDrawEvent(EventType type, TableItem* item, int column, HDC hdc, const RECT& bounds,
                                CellPaint* paint) {
    CellEvent cell;
    cell.type = type;
    cell.item = item;
    cell.column = column;
    cell.bounds = bounds;
    cell.clip = paint->clip ? &*paint->clip : nullptr;
    cell.detail = paint->detail;
    auto gcData = make<graphics::GCData>();
    gcData->device = display;
    gcData->foreground = paint->foreground;
    gcData->background = paint->background;
    gcData->font = item->getFontAt(column);
    gcData->uiState = static_cast<int>(send(WM_QUERYUISTATE));
    const int walked = nativeCount();
    Ref<Event> event = sendCellEvent(this, cell, hdc, gcData);
    holdCountForCall(walked);
    // Always a colour: the context fills in its own where it was lent none.
    QL_INVARIANT(gcData->foreground.has());
    paint->foregroundAfter = gcData->foreground;
    // A listener that drew the focus itself: the table draws none.
    if (event && gcData->focusDrawn && cellPaint) cellPaint->focusRect.reset();
    return event;
}

HFONT Table::cellFont(TableItem* item, int column) const {
    HFONT own = item->getFontHandle(column);
    return own ? own : reinterpret_cast<HFONT>(send(WM_GETFONT));
}

bool Table::hitTestMeasured(int row, int x, int y) {
    if (nativeCount() == 0 || !hooksMeasureItem() || row < 0 || row >= nativeCount()) return false;
    TableItem* item = getItemForIndex(row);
    if (!item) return false;
    Ref<Event> event;
    {
        WindowDC dc(handle);
        Selection listFont(dc.get(), reinterpret_cast<HFONT>(send(WM_GETFONT)));
        Selection itemFont(dc.get(), cellFont(item, 0));
        event = sendMeasureItemEvent(item, row, 0, dc.get());
    }
    if (!event) return false;
    return event->getBounds().contains(x, y);
}

// ---- Mouse down ----------------------------------------------------------------------------------

Table::MouseDown Table::sendMouseDownEvent(EventType type, int button, UINT msg, WPARAM wParam, LPARAM lParam) {
    const auto alive = keepAlive(this);  // mouse listeners and what the native click sends may dispose the table
    auto takeCapture = [&] {
        if (!display->captureChanged && !isDisposed() && GetCapture() != handle) SetCapture(handle);
    };
    display->captureChanged = false;
    if (!sendMouseEvent(type, button, handle, static_cast<int>(msg), wParam, lParam)) {
        takeCapture();
        return {OS::ZERO, false};
    }
    if (isDisposed()) return {OS::ZERO, false};
    LVHITTESTINFO info{};
    info.pt = {OS::getSignedLowWord(lParam), OS::getSignedHighWord(lParam)};
    send(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
    if (!(style & KIT::FULL_SELECTION) && hooksMeasureItem()) {
        send(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&info));
        if (info.iItem == -1 && nativeCount() != 0) {
            RECT icon{};
            if (itemRect(0, LVIR_ICON, &icon)) {
                info.pt.x = icon.left;
                send(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&info));
                info.flags &= ~(LVHT_ONITEMICON | LVHT_ONITEMLABEL);
            }
        }
        if (info.iItem != -1 && info.iSubItem != 0) info.iItem = -1;
    }
    SetFocus(handle);
    if (isDisposed()) return {OS::ZERO, false};
    if (((style & KIT::SINGLE) || hooks(KIT::MouseDown) || hooks(KIT::MouseUp)) && info.iItem == -1) {
        // A press on no row never reaches the list.
        takeCapture();
        return {OS::ZERO, false};
    }
    const bool forceSelect =
        send(LVM_GETSELECTEDCOUNT) == 1 && info.iItem != -1 && nextRow(-1, LVNI_SELECTED) == info.iItem;
    const bool onLabel = (info.flags & (LVHT_ONITEMICON | LVHT_ONITEMLABEL)) != 0;
    bool tempFullRow = info.iItem != -1 && !(style & KIT::FULL_SELECTION) && hooksMeasureItem() && !onLabel &&
                       hitTestMeasured(info.iItem, OS::getSignedLowWord(lParam), OS::getSignedHighWord(lParam));
    if (isDisposed()) return {OS::ZERO, false};
    if (tempFullRow) {
        // One press selects the measured row as if it were full-row.
        UpdateWindow(handle);
        DefWindowProcW(handle, WM_SETREDRAW, 0, 0);
        send(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
        tempFullRowSelect = true;
    }
    // Without a drag wanted here the list's own drag loop is cancelled at
    // the first move (the display's message filter), so the press ends at once.
    const bool dragDetect =
        ((state & DRAG_DETECT_ON) && hooks(KIT::DragDetect)) || info.iItem == -1 || !onLabel || tempFullRow;
    dragBegun = false;
    display->dragCancelled = false;
    if (!dragDetect) display->runDragDrop = false;
    LRESULT code;
    {
        kithelper::OnExit allowDrag([&] {
            if (!dragDetect) display->runDragDrop = true;
        });
        code = callListViewProc(handle, msg, wParam, lParam, forceSelect);
    }
    if (isDisposed()) return {controls::resultOf(code), false};
    if (tempFullRow) {
        // Ended already when the press changed a row (endTempFullRowSelect).
        endTempFullRowSelect();
        InvalidateRect(handle, nullptr, TRUE);
    }
    if (dragBegun || display->dragCancelled) {
        takeCapture();
    } else if (onLabel || ((style & KIT::MULTI) && !(info.flags & LVHT_ONITEMSTATEICON))) {
        sendMouseEvent(KIT::MouseUp, button, handle, static_cast<int>(msg), wParam, lParam);
    }
    return {controls::resultOf(code), true};
}

// ---- Row height, lines and images ----------------------------------------------------------------

Table::TopIndexGuard::TopIndexGuard(Table* table, bool active) : table(table) {
    if (!active) return;
    topIndex = table->getTopIndex();
    if (topIndex == 0) return;
    table->setRedraw(false);
    table->setTopIndex(0);
}

Table::TopIndexGuard::~TopIndexGuard() {
    if (topIndex == 0 || table->isDisposed()) return;
    table->setTopIndex(topIndex);
    table->setRedraw(true);
}

int Table::getItemHeight() {
    checkWidget();
    return nativeRowHeight();
}

void Table::setItemHeight(int height) {
    checkWidget();
    if (height < -1) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    itemHeight = height;
    applyItemHeight(true);
    (void)setScrollWidth(nullptr, true);
}

void Table::applyItemHeight(bool fixScroll) {
    TopIndexGuard keepTop(this, fixScroll);
    if (itemHeight == -1) {
        send(WM_SETFONT, static_cast<WPARAM>(send(WM_GETFONT)), 0);
        return;
    }
    // The control asks its parent for the row height (WM_MEASUREITEM)
    // when an owner-drawn list changes size.
    forceResize();
    RECT rect{};
    GetWindowRect(handle, &rect);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    const LONG_PTR bits = GetWindowLongPtrW(handle, GWL_STYLE);
    SetWindowLongPtrW(handle, GWL_STYLE, bits | LVS_OWNERDRAWFIXED);
    {
        FlagScope quiet(suppressResize);
        const UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE;
        setWindowPos(handle, nullptr, 0, 0, width, height + 1, flags);
        setWindowPos(handle, nullptr, 0, 0, width, height, flags);
    }
    SetWindowLongPtrW(handle, GWL_STYLE, bits);
}

void Table::fixItemHeight(bool fixScroll) {
    // Before 5.80 the list draws its grid lines over rows lower than the
    // header: a small image list as tall as the header (less the line)
    // makes the rows that tall, and they stay so once the list is removed.
    if (itemHeight != -1 || OS::COMCTL32_VERSION >= OS::makeVersion(5, 80)) return;
    if (!(send(LVM_GETEXTENDEDLISTVIEWSTYLE) & LVS_EX_GRIDLINES)) return;
    if (GetWindowLongPtrW(handle, GWL_STYLE) & LVS_NOCOLUMNHEADER) return;
    if (send(LVM_GETIMAGELIST, LVSIL_SMALL)) return;
    TopIndexGuard keepTop(this, fixScroll);
    RECT header{};
    if (headerHandle) GetWindowRect(headerHandle, &header);
    const int height = std::max(1, static_cast<int>(header.bottom - header.top) - 1);
    UniqueImageList temporary(ImageList_Create(1, height, 0, 0, 0));
    send(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(temporary.get()));
    fixCheckboxImageList(false);
    send(LVM_SETIMAGELIST, LVSIL_SMALL, 0);
    if (headerImageList && headerHandle) {
        SendMessageW(headerHandle, HDM_SETIMAGELIST, HDSIL_NORMAL,
                     reinterpret_cast<LPARAM>(headerImageList->getHandle()));
    }
}

bool Table::getLinesVisible() {
    checkWidget();
    return (send(LVM_GETEXTENDEDLISTVIEWSTYLE) & LVS_EX_GRIDLINES) != 0;
}

void Table::setLinesVisible(bool show) {
    checkWidget();
    send(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES, show ? LVS_EX_GRIDLINES : 0);
    if (show && !(GetWindowLongPtrW(handle, GWL_STYLE) & LVS_NOCOLUMNHEADER)) fixItemHeight(true);
}

int Table::getGridLineWidth() {
    checkWidget();
    return 1;
}

void Table::setSubImagesVisible(bool visible) {
    const bool shown = (send(LVM_GETEXTENDEDLISTVIEWSTYLE) & LVS_EX_SUBITEMIMAGES) != 0;
    if (shown != visible) send(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_SUBITEMIMAGES, visible ? LVS_EX_SUBITEMIMAGES : 0);
}

int Table::imageIndex(graphics::Image* image, int column) {
    // A disposed image shows as none: it cannot go into the list.
    if (!live(image)) return I_IMAGENONE;
    if (column == 0) {
        firstColumnImage = true;
    } else {
        setSubImagesVisible(true);
    }
    if (itemImageList) {
        const int index = itemImageList->indexOf(image);
        return index != -1 ? index : itemImageList->add(image);
    }
    graphics::Rectangle bounds = image->getBounds();
    itemImageList = display->getImageList(style & KIT::RIGHT_TO_LEFT, bounds.width, bounds.height);
    int index = itemImageList->indexOf(image);
    if (index == -1) index = itemImageList->add(image);
    // The new image size changes the row height: keep the top row.
    TopIndexGuard keepTop(this, true);
    send(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(itemImageList->getHandle()));
    if (headerImageList && headerHandle) {
        SendMessageW(headerHandle, HDM_SETIMAGELIST, HDSIL_NORMAL,
                     reinterpret_cast<LPARAM>(headerImageList->getHandle()));
    }
    fixCheckboxImageList(false);
    if (itemHeight != -1) applyItemHeight(false);
    return index;
}

void Table::setCheckboxImageList(int width, int height, bool fixScroll) {
    if (!(style & KIT::CHECK)) return;
    UniqueImageList list(createCheckboxImageList(this, width, height, CheckboxCells::FromFirst));
    if (!list) return;
    TopIndexGuard keepTop(this, fixScroll);
    // The control owns the new list; the one it gives back is ours to destroy.
    UniqueImageList old(
        reinterpret_cast<HIMAGELIST>(send(LVM_SETIMAGELIST, LVSIL_STATE, reinterpret_cast<LPARAM>(list.release()))));
    if (OS::WIN32_VERSION >= OS::makeVersion(6, 0)) {
        // Newer systems lay the rows out again only when the small list is set.
        send(LVM_SETIMAGELIST, LVSIL_SMALL, send(LVM_GETIMAGELIST, LVSIL_SMALL));
    }
}

void Table::fixCheckboxImageList(bool fixScroll) {
    if (!(style & KIT::CHECK)) return;
    auto small = reinterpret_cast<HIMAGELIST>(send(LVM_GETIMAGELIST, LVSIL_SMALL));
    auto states = reinterpret_cast<HIMAGELIST>(send(LVM_GETIMAGELIST, LVSIL_STATE));
    if (!small || !states) return;
    int width = 0, height = 0, stateWidth = 0, stateHeight = 0;
    ImageList_GetIconSize(small, &width, &height);
    ImageList_GetIconSize(states, &stateWidth, &stateHeight);
    if (width != stateWidth || height != stateHeight) setCheckboxImageList(width, height, fixScroll);
}

void Table::refreshCheckboxImageList(bool fixScroll) {
    if (!(style & KIT::CHECK)) return;
    auto states = reinterpret_cast<HIMAGELIST>(send(LVM_GETIMAGELIST, LVSIL_STATE));
    if (!states) return;
    int width = 0, height = 0;
    ImageList_GetIconSize(states, &width, &height);
    setCheckboxImageList(width, height, fixScroll);
}

// ---- Colours and background ----------------------------------------------------------------------

int Table::defaultBackground() { return static_cast<int>(GetSysColor(COLOR_WINDOW)); }

std::optional<int> Table::sortColumnIndex() {
    if (!sortColumn || sortColumn->isDisposed() || (sortDirection & (KIT::UP | KIT::DOWN)) == 0) return std::nullopt;
    const int index = indexOfColumn(sortColumn);
    if (index < 0) return std::nullopt;
    return index;
}

bool Table::transparentBackground() const {
    return opaqueWhileNoRedraw || send(LVM_GETBKCOLOR) == static_cast<LRESULT>(CLR_NONE);
}

void Table::setBackgroundTransparent(bool on) {
    const bool isTransparent = transparentBackground();
    // Made opaque only while redraw is off: left so, or made opaque for good.
    if (!on) opaqueWhileNoRedraw = false;
    if (on && !isTransparent) {
        send(LVM_SETBKCOLOR, 0, CLR_NONE);
        send(LVM_SETTEXTBKCOLOR, 0, CLR_NONE);
        InvalidateRect(handle, nullptr, TRUE);
        if (!explorerTheme && (style & KIT::FULL_SELECTION)) {
            // The table draws the full-row selection over its own background.
            send(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, 0);
        }
        // The list's shading of the sorted column would hide what shows through.
        if (sortColumnIndex()) {
            send(LVM_SETSELECTEDCOLUMN, static_cast<WPARAM>(-1));
            InvalidateRect(handle, nullptr, TRUE);
        }
    } else if (!on && isTransparent) {
        Control* control = findBackgroundControl();
        if (!control) control = this;
        if (!control->getBackgroundImage()) {
            const int pixel = control->getBackgroundPixel();
            send(LVM_SETBKCOLOR, 0, pixel);
            send(LVM_SETTEXTBKCOLOR, 0, pixel);
            // Themed boxes were drawn over the old background.
            refreshCheckboxImageList(true);
            InvalidateRect(handle, nullptr, TRUE);
        }
        if (!explorerTheme && (style & KIT::FULL_SELECTION) && !hooks(KIT::EraseItem) && !hooks(KIT::PaintItem)) {
            send(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
        }
        if (const std::optional<int> sorted = sortColumnIndex()) {
            send(LVM_SETSELECTEDCOLUMN, static_cast<WPARAM>(*sorted));
            InvalidateRect(handle, nullptr, TRUE);
        }
    }
}

void Table::applyBackgroundImage(HBITMAP bitmap) {
    Composite::applyBackgroundImage(bitmap);
    if (bitmap) {
        setBackgroundTransparent(true);
    } else if (!hooksOwnerDraw()) {
        setBackgroundTransparent(false);
    }
}

void Table::applyBackgroundPixel(graphics::OptionalPixel colour) {
    if (transparentBackground()) {
        InvalidateRect(handle, nullptr, TRUE);
        return;
    }
    if (findImageControl()) return;
    const int pixel = colour.has() ? colour.value() : defaultBackground();
    if (send(LVM_GETBKCOLOR) != pixel) {
        send(LVM_SETBKCOLOR, 0, pixel);
        send(LVM_SETTEXTBKCOLOR, 0, pixel);
        refreshCheckboxImageList(true);
    }
    InvalidateRect(handle, nullptr, TRUE);
}

void Table::updateImages() {
    // Older headers show the sort arrow as a bitmap made from the system colours.
    if (sortColumn && !sortColumn->isDisposed() && OS::COMCTL32_MAJOR < 6 &&
        (sortDirection == KIT::UP || sortDirection == KIT::DOWN)) {
        sortColumn->applyHeaderImage(display->getSortImage(sortDirection).get(), /*asSortBitmap=*/true,
                                     /*onRight=*/true);
    }
}

void Table::applyForegroundPixel(graphics::OptionalPixel pixel) {
    send(LVM_SETTEXTCOLOR, 0, pixel.has() ? static_cast<COLORREF>(pixel.value()) : CLR_DEFAULT);
    InvalidateRect(handle, nullptr, TRUE);
}

void Table::setFont(graphics::Font* newFont) {
    checkWidget();
    {
        TopIndexGuard keepTop(this, true);
        const LONG_PTR bits = GetWindowLongPtrW(handle, GWL_STYLE);
        // A forced row height survives the font change.
        if (itemHeight != -1) SetWindowLongPtrW(handle, GWL_STYLE, bits | LVS_OWNERDRAWFIXED);
        Composite::setFont(newFont);
        if (itemHeight != -1) SetWindowLongPtrW(handle, GWL_STYLE, bits);
        (void)setScrollWidth(nullptr, true);
    }
    if (headerHandle) InvalidateRect(headerHandle, nullptr, TRUE);
}

// ---- Paint messages ------------------------------------------------------------------------------

Result Table::onPaint(WPARAM wParam, LPARAM lParam) {
    if (!itemsChanging) {
        const size_t count = static_cast<size_t>(nativeCount());
        if (items.size() > 4 && items.size() > count + 3) {
            // Slots grown for bulk filling are given back at the next paint.
            items.resize(std::max<size_t>(4, (count + 3) / 4 * 4));
        }
    }
    if (fixScrollWidth) (void)setScrollWidth(nullptr, true);
    if (paintsDoubleBuffered()) {
        paintDoubleBuffered();
        return OS::ZERO;
    }
    return Composite::onPaint(wParam, lParam);
}

bool Table::paintsDoubleBuffered() {
    // Common controls 6 buffer the list themselves (LVS_EX_DOUBLEBUFFER).
    return OS::COMCTL32_MAJOR < 6 && ((style & KIT::DOUBLE_BUFFERED) || findImageControl()) &&
           !(send(LVM_GETEXTENDEDLISTVIEWSTYLE) & LVS_EX_DOUBLEBUFFER);
}

void Table::paintDoubleBuffered() {
    const auto alive = keepAlive(this);  // Paint listeners may dispose the table
    PaintDC painting(handle);
    PAINTSTRUCT& ps = painting.paint();
    HDC paintDc = painting.get();
    Ref<graphics::GC> gc;
    if (hooks(KIT::Paint)) {
        Ref<graphics::GCData> data = paintData();
        data->windowHandle = handle;
        data->paintStruct = &ps;
        gc = graphics::GC::createForDeviceContext(paintDc, data);
    }
    const RECT paint = ps.rcPaint;
    const int width = paint.right - paint.left, height = paint.bottom - paint.top;
    if (width > 0 && height > 0) {
        {
            MemoryDC memDc(paintDc);
            UniqueBitmap bitmap(CreateCompatibleBitmap(paintDc, width, height));
            Selection selected(memDc.get(), bitmap.get());
            // The list paints in its own coordinates into the bitmap's corner.
            SetWindowOrgEx(memDc.get(), paint.left, paint.top, nullptr);
            SetBrushOrgEx(memDc.get(), paint.left, paint.top, nullptr);
            if (send(LVM_GETBKCOLOR) != static_cast<LRESULT>(CLR_NONE)) drawBackgroundRect(memDc.get(), paint);
            callWindowProc(handle, WM_PAINT, reinterpret_cast<WPARAM>(memDc.get()), 0);
            SetWindowOrgEx(memDc.get(), 0, 0, nullptr);
            SetBrushOrgEx(memDc.get(), 0, 0, nullptr);
            BitBlt(paintDc, paint.left, paint.top, width, height, memDc.get(), 0, 0, SRCCOPY);
        }
        if (gc && !isDisposed()) {
            auto event = make<Event>();
            event->gc = gc.get();
            event->x = paint.left;
            event->y = paint.top;
            event->width = width;
            event->height = height;
            sendEventRecord(KIT::Paint, event);
            event->gc = nullptr;
        }
    }
    if (gc && !gc->isDisposed()) gc->dispose();
    rethrowPending();
}

Result Table::onEraseBkgnd(WPARAM wParam, LPARAM lParam) {
    Result r = Composite::onEraseBkgnd(wParam, lParam);
    if (findImageControl()) return OS::ONE;
    // The buffered paint draws the background itself; erasing would flicker.
    if (OS::COMCTL32_MAJOR < 6 && (style & KIT::DOUBLE_BUFFERED) &&
        !(send(LVM_GETEXTENDEDLISTVIEWSTYLE) & LVS_EX_DOUBLEBUFFER))
        return OS::ONE;
    return r;
}

Result Table::onSetFont(WPARAM wParam, LPARAM lParam) {
    if (Result r = Composite::onSetFont(wParam, lParam)) return r;
    // The header is reset for the list view to give it the new font; given
    // the font it has already, the list view gives the header nothing (Wine),
    // which would leave it measured with the stock font.
    const bool sameFont = wParam != 0 && static_cast<WPARAM>(callWindowProc(handle, WM_GETFONT, 0, 0)) == wParam;
    if (headerHandle && !sameFont) SendMessageW(headerHandle, WM_SETFONT, 0, lParam);
    if (headerToolTipHandle) SendMessageW(headerToolTipHandle, WM_SETFONT, wParam, lParam);
    return std::nullopt;
}

Result Table::onSysColorChange(WPARAM wParam, LPARAM lParam) {
    if (Result r = Composite::onSysColorChange(wParam, lParam)) return r;
    if (!findBackgroundControl()) {
        applyBackgroundPixel(graphics::OptionalPixel(defaultBackground()));
    } else if (send(LVM_GETBKCOLOR) != static_cast<LRESULT>(CLR_NONE) && !findImageControl()) {
        refreshCheckboxImageList(true);
    }
    return std::nullopt;
}

}  // namespace kit::widgets
