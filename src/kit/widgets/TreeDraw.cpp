// Tree: appearance and painting. Custom draw gives items their fonts and
// colours, draws the columns the native control does not know, sends the
// owner-draw events (MeasureItem, EraseItem, PaintItem); then images, check
// boxes, background and foreground colours and the paint messages.
#include <algorithm>
#include <array>
#include <cwchar>
#include <optional>
#include <utility>

#include "kit/KIT.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/GCData.h"
#include "kit/graphics/Image.h"
#include "kit/widgets/ImageList.h"
#include "kit/internal/win32/Handles.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/Invariant.h"
#include "kit/kithelper/Saturating.h"
#include "kit/widgets/CheckboxImages.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/HeldResources.h"
#include "kit/widgets/NativeControls.h"
#include "kit/widgets/OwnerDraw.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeColumn.h"
#include "kit/widgets/TreeItem.h"
#include "kit/kithelper/Scopes.h"
#include <vssym32.h>

namespace kit::widgets {

using kit::internal::win32::MemoryDC;
using kit::internal::win32::OS;
using kit::internal::win32::PaintDC;
using kit::internal::win32::SavedDC;
using kit::internal::win32::ScreenDC;
using kit::internal::win32::Selection;
using kit::internal::win32::UniqueBitmap;
using kit::internal::win32::UniqueImageList;
using kit::internal::win32::UniqueRegion;
using kit::internal::win32::WindowDC;

namespace {
// Owner-draw detail bits of EraseItem and PaintItem.
constexpr int DETAIL_SELECTED = 2;
constexpr int DETAIL_FOCUSED = 4;
constexpr int DETAIL_BACKGROUND = 8;
constexpr int DETAIL_FOREGROUND = 0x10;
constexpr int DETAIL_HOT = 0x20;

// The explorer look of tree items ("TREEVIEW" theme class).
constexpr int TVP_TREEITEM = 1;
constexpr int TREIS_HOT = 2;
constexpr int TREIS_SELECTED = 3;
constexpr int TREIS_SELECTEDNOTFOCUS = 5;
// A text colour with this bit set is drawn as that colour by the native
// control even where the item state says disabled.
constexpr COLORREF FORCED_TEXT_COLOUR = 0x20000000;
}  // namespace

// ---- Custom draw ---------------------------------------------------------------------------------

graphics::OptionalPixel Tree::cellForeground(TreeItem* item, int column) { return item->cells.cellForeground(column); }

graphics::OptionalPixel Tree::cellBackground(TreeItem* item, int column) { return item->cells.cellBackground(column); }

bool Tree::sortShaded() {
    return themed() && sortColumn && !sortColumn->isDisposed() && sortDirection != 0 && !findImageControl();
}

bool Tree::showsFocus() { return GetFocus() == handle && !(send(WM_QUERYUISTATE) & UISF_HIDEFOCUS); }

int Tree::itemThemeState(bool selected, bool hot) {
    if (!selected) return TREIS_HOT;
    return GetFocus() != handle && !hot ? TREIS_SELECTEDNOTFOCUS : TREIS_SELECTED;
}

RECT Tree::clientInTree() {
    RECT client{};
    HWND scrolled = scrolledHandle();
    GetClientRect(scrolled, &client);
    if (headerHandle && scrolled != handle) MapWindowPoints(scrolled, handle, reinterpret_cast<POINT*>(&client), 2);
    return client;
}

Result Tree::customDraw(NMTVCUSTOMDRAW* nmcd, LPARAM) {
    switch (nmcd->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        if (look.explorerTheme && ((IsWindowEnabled(handle) && hooks(KIT::EraseItem)) || findImageControl())) {
            drawBackgroundRect(nmcd->nmcd.hdc, nmcd->nmcd.rc);
        }
        return resultOf(CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT);
    case CDDS_ITEMPREPAINT: return itemPrePaint(nmcd);
    case CDDS_ITEMPOSTPAINT: return itemPostPaint(nmcd);
    case CDDS_POSTPAINT:
        if (suppressCustomDraw) return std::nullopt;
        postPaint(nmcd);
        return OS::ZERO;
    default: return std::nullopt;
    }
}

TreeItem* Tree::getItemForCustomDraw(NMTVCUSTOMDRAW* nmcd) {
    auto hItem = reinterpret_cast<HTREEITEM>(nmcd->nmcd.dwItemSpec);
    LPARAM index = nmcd->nmcd.lItemlParam;
    if ((style & KIT::VIRTUAL) && index == -1) index = itemParam(hItem);
    return getItemForIndex(hItem, index);
}

bool Tree::isItemSelected(NMTVCUSTOMDRAW* nmcd) {
    if (!IsWindowEnabled(handle)) return false;
    const LRESULT state = send(TVM_GETITEMSTATE, nmcd->nmcd.dwItemSpec, TVIS_SELECTED | TVIS_DROPHILITED);
    return (state & (TVIS_SELECTED | TVIS_DROPHILITED)) != 0;
}

Result Tree::itemPrePaint(NMTVCUSTOMDRAW* nmcd) {
    auto hItem = reinterpret_cast<HTREEITEM>(nmcd->nmcd.dwItemSpec);
    TreeItem* item = getItemForCustomDraw(nmcd);
    if (!item || item->isDisposed()) return std::nullopt;
    const auto itemAlive = keepAlive(item);  // MeasureItem listeners may dispose the item
    const auto alive = keepAlive(this);  // MeasureItem listeners may dispose the tree
    HDC hdc = nmcd->nmcd.hdc;
    const int first = firstColumnShown();
    HFONT cellFont = item->getFontHandle(first);
    if (cellFont) SelectObject(hdc, cellFont);
    RECT& rc = nmcd->nmcd.rc;
    if (suppressCustomDraw || rc.left == rc.right) return cellFont ? resultOf(CDRF_NEWFONT) : OS::ZERO;
    // The native control paints the first column only.
    std::optional<RECT> columnClip;
    if (columnCount != 0 && (!look.printingClient || OS::WIN32_VERSION >= OS::makeVersion(6, 0))) {
        columnClip = RECT{rc.left, rc.top, rc.left + headerItemWidth(first), rc.bottom};
    }
    const bool enabled = IsWindowEnabled(handle) != 0;
    graphics::OptionalPixel clrText, clrTextBk;
    if (enabled) {
        clrText = cellForeground(item, first);
        clrTextBk = cellBackground(item, first);
    }
    graphics::OptionalPixel sortPixel;
    if (sortShaded() && indexOfColumn(sortColumn) == first) {
        sortPixel = graphics::OptionalPixel(getSortColumnPixel());
        clrTextBk = clrTextBk.orElse(sortPixel);
    }
    const bool selected = isItemSelected(nmcd);
    const bool hot = look.explorerTheme && (nmcd->nmcd.uItemState & CDIS_HOT);
    bool focused = look.explorerTheme && (nmcd->nmcd.uItemState & CDIS_FOCUS);
    const bool visibleRect = rc.left < rc.right && rc.top < rc.bottom;
    if (windowVisible() && visibleRect) {
        if (cellFont) SelectObject(hdc, cellFont);
        if (look.linesVisible) DrawEdge(hdc, &rc, BDR_SUNKENINNER, BF_BOTTOM);
        Ref<Event> measured;
        if (hooksMeasureItem()) {
            measured = sendMeasureItemEvent(item, first, hdc);
            if (!measured) return std::nullopt;
        }
        if (hooks(KIT::EraseItem)) {
            return eraseItemPrePaint(nmcd, item, first, columnClip, measured.get(), clrText, clrTextBk, sortPixel,
                                     selected, hot, focused);
        }
        if ((style & KIT::FULL_SELECTION) && !(GetWindowLongPtrW(handle, GWL_STYLE) & TVS_FULLROWSELECT)) {
            if (selected) {
                fillBackground(hdc, static_cast<int>(GetBkColor(hdc)), rc);
            } else if (enabled) {
                drawBackgroundRect(hdc, rc);
            }
            nmcd->nmcd.uItemState &= ~CDIS_FOCUS;
        }
    }
    LRESULT code = CDRF_NOTIFYPOSTPAINT;
    if (clrText.has() || clrTextBk.has() || cellFont) {
        code |= CDRF_NEWFONT;
        if (cellFont) SelectObject(hdc, cellFont);
        if (enabled && windowVisible()) {
            if (clrTextBk.has() && !(GetWindowLongPtrW(handle, GWL_STYLE) & TVS_FULLROWSELECT)) {
                if (columnCount != 0 && headerHandle) {
                    RECT rect{rc.left, rc.top, rc.left + headerItemWidth(first), rc.bottom};
                    if (!themed()) {
                        // Older looks colour the label only, not the indent.
                        RECT text{};
                        if (OS::getTreeItemRect(handle, hItem, &text, true)) {
                            rect.left = std::min(text.left, rect.right);
                        }
                    }
                    const bool fill =
                        (style & KIT::FULL_SELECTION) ? !selected : !(look.explorerTheme && (selected || hot));
                    if (fill) fillBackground(hdc, clrTextBk.value(), rect);
                } else if ((style & KIT::FULL_SELECTION) && !selected) {
                    fillBackground(hdc, clrTextBk.value(), rc);
                }
            }
            if (!selected) {
                // A selected item keeps the native selection colours.
                nmcd->clrText = static_cast<COLORREF>(clrText.has() ? clrText.value() : getForegroundPixel());
                nmcd->clrTextBk = static_cast<COLORREF>(clrTextBk.has() ? clrTextBk.value() : getBackgroundPixel());
            }
        }
    }
    if (enabled && look.explorerTheme && findImageControl() && !selected &&
        !(nmcd->nmcd.uItemState & (CDIS_HOT | CDIS_SELECTED))) {
        // Over an image the explorer look draws the text without its own
        // background only for items it believes disabled.
        nmcd->nmcd.uItemState |= CDIS_DISABLED;
        markTextColour(nmcd, clrText);
        code |= CDRF_NEWFONT;
        if (clrTextBk.has()) {
            RECT rect = columnCount != 0 ? RECT{rc.left, rc.top, rc.left + headerItemWidth(first), rc.bottom} : rc;
            if (!(style & KIT::FULL_SELECTION)) {
                rect = item->computeBounds(first, CellPart::Text, CellExtent::Full, CellExtent::Content,
                                           CellClip::ToColumn, hdc);
            }
            fillBackground(hdc, clrTextBk.value(), rect);
        }
    }
    if (!enabled && sortPixel.has()) {
        fillBackground(hdc, sortPixel.value(), RECT{rc.left, rc.top, rc.left + headerItemWidth(first), rc.bottom});
    }
    SaveDC(hdc);
    // Nothing erased: post-paint only restores the DC.
    itemPaint = ItemPaint{.dcSaved = true};
    if (columnClip) selectClip(hdc, *columnClip);
    if (selected) excludeImageOverhang(hdc, rc);
    return resultOf(code);
}

Result Tree::guardImageOverhang(NMTVCUSTOMDRAW* nmcd) {
    switch (nmcd->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        if (!send(TVM_GETIMAGELIST, TVSIL_NORMAL)) return std::nullopt;
        return resultOf(CDRF_NOTIFYITEMDRAW);
    case CDDS_ITEMPREPAINT:
        if (!isItemSelected(nmcd)) return std::nullopt;
        SaveDC(nmcd->nmcd.hdc);
        excludeImageOverhang(nmcd->nmcd.hdc, nmcd->nmcd.rc);
        return resultOf(CDRF_NOTIFYPOSTPAINT);
    case CDDS_ITEMPOSTPAINT: RestoreDC(nmcd->nmcd.hdc, -1); return OS::ZERO;
    default: return std::nullopt;
    }
}

// The control centres an item's image on its row. A row shorter than the
// image (the control may leave the line below a row out of it) has the
// image, and its background in the row's colours, reach into the line above,
// which belongs to no row: a selected row left a line of the selection
// colour there that no later paint of the row covered. A selected row draws
// nothing above itself.
void Tree::excludeImageOverhang(HDC hdc, const RECT& row) {
    auto list = reinterpret_cast<HIMAGELIST>(send(TVM_GETIMAGELIST, TVSIL_NORMAL));
    int width = 0, height = 0;
    if (!list || !ImageList_GetIconSize(list, &width, &height)) return;
    const LONG imageTop = (row.top + row.bottom) / 2 - height / 2;
    if (imageTop < row.top) ExcludeClipRect(hdc, row.left, imageTop, row.right, row.top);
}

void Tree::markTextColour(NMTVCUSTOMDRAW* nmcd, graphics::OptionalPixel clrText) {
    const COLORREF colour = static_cast<COLORREF>(clrText.has() ? clrText.value() : getForegroundPixel());
    // The control treats the colour it already has as "no colour given".
    nmcd->clrText = nmcd->clrText == colour ? (colour | FORCED_TEXT_COLOUR) : colour;
}

void Tree::selectClip(HDC hdc, const RECT& clip) {
    // Clip regions are in device coordinates.
    POINT origin{};
    GetWindowOrgEx(hdc, &origin);
    // The origin may be far out (a background drawn at the ends of int):
    // the region stops at the ends of int instead of wrapping around.
    using kithelper::saturatingSub;
    UniqueRegion region(CreateRectRgn(saturatingSub(clip.left, origin.x), saturatingSub(clip.top, origin.y),
                                      saturatingSub(clip.right, origin.x), saturatingSub(clip.bottom, origin.y)));
    SelectClipRgn(hdc, region.get());
}

Result Tree::eraseItemPrePaint(NMTVCUSTOMDRAW* nmcd, TreeItem* item, int first, const std::optional<RECT>& columnClip,
                               Event* measured, graphics::OptionalPixel clrText, graphics::OptionalPixel clrTextBk,
                               graphics::OptionalPixel sortPixel, bool selected, bool hot, bool focused) {
    HDC hdc = nmcd->nmcd.hdc;
    RECT& rc = nmcd->nmcd.rc;
    const bool enabled = IsWindowEnabled(handle) != 0;
    const bool fullSelection = (style & KIT::FULL_SELECTION) != 0;
    // The label's right edge, cut to what the listener measured.
    auto cutToMeasured = [&](RECT rect, const RECT& cell) {
        if (measured) rect.right = std::min<LONG>(cell.right, measuredRect(*measured).right);
        return rect;
    };
    const RECT cell =
        item->computeBounds(first, CellPart::Both, CellExtent::Full, CellExtent::Full, CellClip::ToColumn, hdc);
    if (sortPixel.has()) {
        drawBackgroundPixel(hdc, cell, sortPixel);
    } else if (enabled || findImageControl()) {
        drawBackgroundRect(hdc, rc);
    } else {
        fillBackground(hdc, static_cast<int>(GetBkColor(hdc)), rc);
    }
    graphics::OptionalPixel foreground(selected && look.explorerTheme ? static_cast<int>(GetSysColor(COLOR_WINDOWTEXT))
                                                                      : static_cast<int>(GetTextColor(hdc)));
    graphics::OptionalPixel background(static_cast<int>(GetBkColor(hdc)));
    if (!selected) {
        foreground = clrText.orElse(foreground);
        background = clrTextBk.orElse(background);
    }
    int detail = DETAIL_FOREGROUND;
    if (clrTextBk.has()) detail |= DETAIL_BACKGROUND;
    if (hot) detail |= DETAIL_HOT;
    if (selected) detail |= DETAIL_SELECTED;
    if (!look.explorerTheme && reinterpret_cast<HTREEITEM>(nmcd->nmcd.dwItemSpec) == caretHandle() && showsFocus()) {
        detail |= DETAIL_FOCUSED;
        focused = true;
    }
    DrawColours colours{foreground, background};
    Ref<Event> event = sendDrawEvent(KIT::EraseItem, item, first, hdc, cell, &cell, detail, &colours);
    if (!event || isDisposed() || item->isDisposed()) return std::nullopt;
    // Made here, handed to post-paint once the DC is saved.
    ItemPaint paint{.cell = {.parts = readErasedParts(*event)}};
    ErasedParts& erased = paint.cell.parts;
    if (selected && erased.selection) erased.hot = true;
    if (!erased.background && clrTextBk.has() && (selected ? !look.explorerTheme && !erased.selection : !hot)) {
        if (columnCount == 0) {
            const RECT label = item->computeBounds(first, CellPart::Text, CellExtent::Content, CellExtent::Content,
                                                   CellClip::ToColumn, hdc);
            fillBackground(hdc, clrTextBk.value(), fullSelection ? rc : cutToMeasured(label, cell));
        } else {
            fillBackground(hdc, clrTextBk.value(), cell);
        }
    }
    if (erased.selection) paint.fullSelectionErased = true;
    if (!erased.selection || !erased.hot) {
        // The label in the colours the native control gives a selected one;
        // an item that is not selected takes the focused look when the
        // listener asks for it.
        const int selectionFill = selected ? selectionPixel() : static_cast<int>(GetSysColor(COLOR_HIGHLIGHT));
        if (!selected && !hot) {
            const int highlightText = static_cast<int>(GetSysColor(COLOR_HIGHLIGHTTEXT));
            paint.cell.selectionForegroundPixel = graphics::OptionalPixel(highlightText);
        }
        if (look.explorerTheme) {
            if (!fullSelection) {
                RECT rect = item->computeBounds(first, CellPart::Both, CellExtent::Content, CellExtent::Content,
                                                CellClip::None, hdc);
                RECT clip = item->computeBounds(first, CellPart::Both, CellExtent::Full, CellExtent::Content,
                                                CellClip::ToColumn, hdc);
                if (measured) {
                    rect.right = std::min<LONG>(clip.right, measuredRect(*measured).right);
                } else {
                    rect.right += 2;
                    clip.right += 2;
                }
                rect.left -= 2;
                clip.left -= 2;
                drawThemedItem(handle, L"TREEVIEW", TVP_TREEITEM, itemThemeState(selected || !erased.selection, hot),
                               hdc, rect, clip);
            }
        } else if (fullSelection) {
            fillBackground(hdc, selectionFill, columnCount == 0 ? rc : cell);
        } else {
            fillBackground(hdc, selectionFill,
                           cutToMeasured(item->computeBounds(first, CellPart::Text, CellExtent::Content,
                                                             CellExtent::Content, CellClip::ToColumn, hdc),
                                         cell));
        }
    } else if (selected || hot) {
        // The listener draws the selection: the text takes its colour.
        paint.cell.selectionForegroundPixel = colours.foreground;
        if (look.explorerTheme) {
            nmcd->nmcd.uItemState |= CDIS_DISABLED;
            markTextColour(nmcd, clrText);
        }
    }
    if (focused && !erased.focus && !fullSelection) {
        // The tree draws the focus around the label after the item.
        paint.focusRect =
            cutToMeasured(item->computeBounds(first, look.explorerTheme ? CellPart::Both : CellPart::Text,
                                              CellExtent::Content, CellExtent::Content, CellClip::ToColumn, hdc),
                          cell);
        nmcd->nmcd.uItemState &= ~CDIS_FOCUS;
    }
    if (look.explorerTheme && (selected || (hot && erased.hot))) nmcd->nmcd.uItemState &= ~CDIS_HOT;
    // The native control paints everything but the label, which item
    // post-paint draws.
    RECT label =
        item->computeBounds(first, CellPart::Both, CellExtent::Content, CellExtent::Content, CellClip::None, hdc);
    SaveDC(hdc);
    paint.dcSaved = true;
    itemPaint = paint;
    SelectClipRgn(hdc, nullptr);
    if (look.explorerTheme) {
        label.left -= 2;
        label.right += 2;
    }
    label.right += 1;
    if (look.linesVisible) label.bottom += 1;
    if (columnClip) IntersectClipRect(hdc, columnClip->left, columnClip->top, columnClip->right, columnClip->bottom);
    ExcludeClipRect(hdc, label.left, label.top, label.right, label.bottom);
    return resultOf(CDRF_NOTIFYPOSTPAINT);
}

// One row being post-painted: what each of its cells shares.
struct Tree::PostPaintRow {
    NMTVCUSTOMDRAW* nmcd;
    HDC hdc;
    RECT rc;
    TreeItem* item;
    bool enabled;
    bool fullSelection;
    bool imageControl;
    bool selected;
    bool hot;
    RECT client;
    int sortIndex = -1;
    graphics::OptionalPixel sortPixel;
    int themeState = 0;
    graphics::Point imageSize{-1, -1};
    ItemPaint paint{};  // what the item's pre-paint left, then what each cell's EraseItem listener did
};

// How one cell of the row is painted, decided before it is drawn.
struct Tree::PostPaintCell {
    size_t position;  // in the columns' display order
    int column;
    int width;
    bool drawItem = true;
    bool drawText = true;
    bool drawImage = true;
    bool drawBackground = false;
    RECT cell{};
    RECT backgroundRect{};
    HFONT font = nullptr;
    graphics::OptionalPixel clrText;  // none: the context's
    graphics::OptionalPixel clrTextBk;  // none: the context's
};

Result Tree::itemPostPaint(NMTVCUSTOMDRAW* nmcd) {
    // Used up whichever way post-paint ends; kept apart from the tree, so a
    // paint nested in a listener below cannot change it.
    // A paint state is made only where pre-paint saved the DC, which is
    // restored here.
    QL_INVARIANT(!itemPaint || itemPaint->dcSaved);
    const ItemPaint paint = std::exchange(itemPaint, std::nullopt).value_or(ItemPaint{});
    if (suppressCustomDraw) return std::nullopt;
    HDC hdc = nmcd->nmcd.hdc;
    const RECT& rc = nmcd->nmcd.rc;
    if (rc.left == rc.right) return OS::ZERO;
    if (paint.dcSaved) RestoreDC(hdc, -1);
    TreeItem* item = getItemForCustomDraw(nmcd);
    if (!item || item->isDisposed() || rc.left >= rc.right || rc.top >= rc.bottom || !windowVisible()) {
        return std::nullopt;
    }
    const auto itemAlive = keepAlive(item);  // MeasureItem, EraseItem and PaintItem listeners may dispose the item
    const auto alive = keepAlive(this);  // MeasureItem, EraseItem and PaintItem listeners may dispose the tree
    PostPaintRow row{.nmcd = nmcd,
                     .hdc = hdc,
                     .rc = rc,
                     .item = item,
                     .enabled = IsWindowEnabled(handle) != 0,
                     .fullSelection = (style & KIT::FULL_SELECTION) != 0,
                     .imageControl = findImageControl() != nullptr,
                     .selected = false,
                     .hot = false,
                     .client = RECT{}};
    row.paint = paint;
    if (row.fullSelection || row.imageControl || paint.cell.parts.selection || look.explorerTheme) {
        SetBkMode(hdc, OS::TRANSPARENT);
    }
    row.selected = isItemSelected(nmcd);
    row.hot = look.explorerTheme && (nmcd->nmcd.uItemState & CDIS_HOT);
    if (row.enabled && look.explorerTheme && (GetWindowLongPtrW(handle, GWL_STYLE) & TVS_TRACKSELECT)) {
        SetTextColor(hdc, row.fullSelection && (row.selected || row.hot) ? GetSysColor(COLOR_WINDOWTEXT)
                                                                         : static_cast<COLORREF>(getForegroundPixel()));
    }
    row.client = clientInTree();
    const std::vector<int> order = columnCount != 0 && headerHandle ? getColumnOrder() : std::vector<int>{0};
    if (sortShaded()) {
        row.sortIndex = indexOfColumn(sortColumn);
        row.sortPixel = graphics::OptionalPixel(getSortColumnPixel());
    }
    row.themeState = itemThemeState(row.selected, row.hot);
    int x = 0;
    for (size_t p = 0; p < order.size(); ++p) {
        PostPaintCell cell{p, order[p],
                           columnCount != 0 && headerHandle ? headerItemWidth(order[p]) : rc.right - rc.left};
        if (p == 0 && row.fullSelection) paintSelectionBand(row, cell.column, cell.width);
        // A column may be as wide as int goes: the right edge stops there.
        const int right = kithelper::saturatingAdd(x, cell.width);
        if (right <= row.client.left) {
            x = right;
            continue;
        }
        if (p == 0) {
            layoutFirstCell(row, cell);
        } else {
            row.paint.cell = {};  // each further cell starts with nothing erased
            cell.cell = cell.backgroundRect = RECT{x, rc.top, right, rc.bottom};
        }
        cell.font = item->getFontHandle(cell.column);
        chooseCellColours(row, cell);
        if (cell.drawItem && !drawPostPaintCell(row, cell)) break;
        cell.clrText = row.paint.cell.selectionForegroundPixel.orElse(cell.clrText);
        if (hooks(KIT::PaintItem) && !sendCellPaintItem(row, cell)) break;
        x = right;
        if (x > row.client.right) break;
    }
    if (isDisposed() || item->isDisposed()) return std::nullopt;
    drawRowLinesAndFocus(row);
    return OS::ZERO;
}

// The row as the explorer look draws it: the header's width when the
// client is narrower, else the client.
RECT Tree::themedRowRect(const PostPaintRow& row) {
    RECT rect = row.rc;
    int total = 0;  // stops at the end of int, as wide as a column may be
    for (int i = 0; i < columnCount; ++i) total = kithelper::saturatingAdd(total, headerItemWidth(i));
    if (columnCount != 0 && headerHandle && row.client.right - row.client.left < total) {
        rect.left = 0;
        rect.right = total;
    } else {
        rect.left = row.client.left;
        rect.right = row.client.right;
    }
    return rect;
}

// With full selection the first column paints the row's band to the right
// of itself: themed, in the selection colour, or in the cell's own colour.
void Tree::paintSelectionBand(const PostPaintRow& row, int column, int width) {
    const ErasedParts& erased = row.paint.cell.parts;
    const bool band = (!look.explorerTheme && !erased.selection && !row.imageControl) ||
                      (row.selected && !erased.selection) || (row.hot && !erased.hot);
    if (!band) return;
    RECT rect{width, row.rc.top, row.rc.right, row.rc.bottom};
    if (look.explorerTheme) {
        if (hooks(KIT::EraseItem)) {
            RECT r = row.item->computeBounds(column, CellPart::Both, CellExtent::Content, CellExtent::Content,
                                             CellClip::ToColumn, row.hdc);
            rect.left = r.left - 2;
            rect.right = r.right + 3;
            if (columnCount != 0) rect.right = std::min<LONG>(rect.right, row.rc.left + width);
        }
        drawThemedItem(handle, L"TREEVIEW", TVP_TREEITEM, row.themeState, row.hdc, themedRowRect(row), rect);
    } else if (row.selected) {
        // The selection across the row, in the colours the label has.
        fillBackground(row.hdc, selectionPixel(), rect);
    } else if (!erased.selection) {
        const graphics::OptionalPixel own = row.enabled ? cellBackground(row.item, column) : std::nullopt;
        if (own.has()) fillBackground(row.hdc, own.value(), rect);
    }
}

// The first column is the native control's: the tree draws only what it
// cannot (its image over a background image, the label for EraseItem
// listeners).
void Tree::layoutFirstCell(PostPaintRow& row, PostPaintCell& cell) {
    const int c = cell.column;
    cell.drawItem = cell.drawText = cell.drawImage = false;
    if (row.imageControl) {
        if (look.explorerTheme) {
            if (row.enabled && !hooks(KIT::EraseItem) && !row.paint.cell.parts.foreground) {
                if (Ref<graphics::Image> image = row.item->getImageAt(c)) {
                    const RECT r = row.item->computeBounds(c, CellPart::Image, CellExtent::Content, CellExtent::Content,
                                                           CellClip::ToColumn, row.hdc);
                    if (row.imageSize.x == -1) row.imageSize = getImageSize();
                    drawCellImage(row.hdc, image.get(), r, r.left, r.top, row.imageSize);
                }
            }
        } else {
            cell.drawItem = cell.drawText = cell.drawBackground = true;
            cell.cell = row.item->computeBounds(c, CellPart::Text, CellExtent::Content, CellExtent::Content,
                                                CellClip::ToColumn, row.hdc);
            if (look.linesVisible) {
                cell.cell.right++;
                cell.cell.bottom++;
            }
        }
    }
    if (row.selected && !row.paint.cell.parts.selection && !row.paint.cell.parts.background) {
        if (!look.explorerTheme) fillBackground(row.hdc, static_cast<int>(GetBkColor(row.hdc)), cell.cell);
        cell.drawBackground = false;
    }
    cell.backgroundRect = cell.cell;
    if (hooks(KIT::EraseItem)) {
        cell.drawItem = cell.drawText = cell.drawImage = true;
        cell.cell = row.item->computeBounds(c, CellPart::Both, CellExtent::Content, CellExtent::Content,
                                            CellClip::ToColumn, row.hdc);
        cell.backgroundRect = row.fullSelection
                                  ? cell.cell
                                  : row.item->computeBounds(c, CellPart::Text, CellExtent::Content, CellExtent::Content,
                                                            CellClip::ToColumn, row.hdc);
    }
}

// The cell's text and background colours (none: the context's), and whether
// its background is drawn.
void Tree::chooseCellColours(const PostPaintRow& row, PostPaintCell& cell) {
    const size_t p = cell.position;
    const int c = cell.column;
    cell.clrText = row.paint.cell.selectionForegroundPixel.orElse(cell.clrText);
    if (row.enabled) {
        if (!row.selected) {
            cell.drawBackground = true;
            if (!cell.clrText.has()) cell.clrText = cellForeground(row.item, c);
        } else if (p > 0 && !row.fullSelection) {
            SetTextColor(row.hdc, static_cast<COLORREF>(getForegroundPixel()));
            SetBkColor(row.hdc, static_cast<COLORREF>(getBackgroundPixel()));
            cell.drawBackground = true;
            if (!cell.clrText.has()) cell.clrText = cellForeground(row.item, c);
        } else if ((p == 0 || row.fullSelection) && !look.explorerTheme && !row.paint.cell.parts.selection) {
            // A selected label, and the cells of a selected full row, in the selection's colours.
            if (!cell.clrText.has()) cell.clrText = graphics::OptionalPixel(selectionTextPixel());
        }
        if (cell.drawBackground) {
            cell.clrTextBk = cellBackground(row.item, c);
            if (c == row.sortIndex) cell.clrTextBk = cell.clrTextBk.orElse(row.sortPixel);
        }
    } else if (c == row.sortIndex && row.sortIndex != -1) {
        cell.drawBackground = true;
        cell.clrTextBk = row.sortPixel;
    }
    if (look.explorerTheme && (row.selected || (row.nmcd->nmcd.uItemState & CDIS_HOT))) {
        if (row.fullSelection) {
            cell.drawBackground = false;
        } else if (p == 0) {
            cell.drawBackground = false;
            if (!hooks(KIT::EraseItem)) cell.drawText = false;
        }
    }
}

// Measures and erases a cell for its listeners, then draws its background,
// image and text. False when a listener ended the row (or disposed it).
bool Tree::drawPostPaintCell(PostPaintRow& row, PostPaintCell& cell) {
    const size_t p = cell.position;
    const int c = cell.column;
    if (p > 0) {
        if (hooksMeasureItem() && !sendMeasureItemEvent(row.item, c, row.hdc)) return false;
        if (hooks(KIT::EraseItem)) {
            if (!eraseCell(row.nmcd, row.item, c, cell.clrText, cell.clrTextBk, row.selected, row.hot,
                           &cell.drawBackground, &cell.clrTextBk, &cell.backgroundRect, themedRowRect(row),
                           row.paint)) {
                return false;
            }
            cell.clrText = row.paint.cell.selectionForegroundPixel.orElse(cell.clrText);
        }
    }
    if (!row.paint.cell.parts.background) {
        if (cell.clrTextBk.has()) {
            if (cell.drawBackground) fillBackground(row.hdc, cell.clrTextBk.value(), cell.backgroundRect);
        } else if (Control* control = findImageControl()) {
            if (p == 0) cell.cell.right = std::min<LONG>(cell.width, cell.cell.right);
            if (cell.drawBackground) fillImageBackground(row.hdc, control, cell.cell);
        }
    }
    cell.cell.left += 2;
    if (cell.drawImage) drawPostPaintImage(row, cell);
    const std::string text = row.item->getTextAt(c);
    if (cell.drawText && cell.cell.left < cell.cell.right && !text.empty()) drawPostPaintText(row, cell, text);
    return true;
}

// The cell's image, and the text's room moved past it.
void Tree::drawPostPaintImage(PostPaintRow& row, PostPaintCell& cell) {
    const size_t p = cell.position;
    RECT& r = cell.cell;
    Ref<graphics::Image> image = live(row.item->getImageAt(cell.column));
    // The native gaps: the first column's image sits 1 pixel in with 5
    // before its text; other cells 3 and 3.
    const int inset = p == 0 ? 0 : 3, gap = p == 0 ? 5 : 3;
    if (row.imageSize.x == -1) row.imageSize = getImageSize();
    if (image) {
        if (!row.paint.cell.parts.foreground) {
            const int x1 = p == 0 ? r.left + 1 : r.left;
            drawCellImage(row.hdc, image.get(), RECT{x1, r.top, r.right, r.bottom}, x1, r.top, row.imageSize);
        }
        r = RECT{r.left + row.imageSize.x + gap, r.top, r.right - inset, r.bottom};
    } else if (p == 0) {
        if (send(TVM_GETIMAGELIST, TVSIL_NORMAL)) r.left = std::min<LONG>(r.left + row.imageSize.x + gap, r.right);
    } else {
        r = RECT{r.left + gap, r.top, r.right - inset, r.bottom};
    }
}

// The cell's text in its font and colours, aligned as its column says.
void Tree::drawPostPaintText(const PostPaintRow& row, PostPaintCell& cell, const std::string& text) {
    HDC hdc = row.hdc;
    Selection font(hdc, cell.font ? cell.font : GetCurrentObject(hdc, OBJ_FONT));
    const COLORREF oldText = GetTextColor(hdc), oldBk = GetBkColor(hdc);
    if (cell.clrText.has()) SetTextColor(hdc, static_cast<COLORREF>(cell.clrText.value()));
    if (cell.clrTextBk.has()) SetBkColor(hdc, static_cast<COLORREF>(cell.clrTextBk.value()));
    // The cell's background is drawn already.
    const int oldMode = SetBkMode(hdc, OS::TRANSPARENT);
    UINT format = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    if (cell.position > 0) format |= DT_END_ELLIPSIS;
    if (TreeColumn* column = columnAt(cell.column)) {
        const int bits = column->getStyle();
        if (bits & KIT::CENTER) format |= DT_CENTER;
        if (bits & KIT::RIGHT) format |= DT_RIGHT;
    }
    std::wstring wide = OS::toWide(text);
    if (!row.paint.cell.parts.foreground) {
        DrawTextW(hdc, wide.c_str(), static_cast<int>(wide.size()), &cell.cell, format);
    }
    DrawTextW(hdc, wide.c_str(), static_cast<int>(wide.size()), &cell.cell, format | DT_CALCRECT);
    SetBkMode(hdc, oldMode);
    SetTextColor(hdc, oldText);
    SetBkColor(hdc, oldBk);
}

// PaintItem for one cell, with the colours it was drawn in. False when a
// listener disposed the tree or the item.
bool Tree::sendCellPaintItem(PostPaintRow& row, const PostPaintCell& cell) {
    const int c = cell.column;
    HDC hdc = row.hdc;
    const RECT bounds =
        row.item->computeBounds(c, CellPart::Both, CellExtent::Content, CellExtent::Content, CellClip::None, hdc);
    const RECT clip =
        row.item->computeBounds(c, CellPart::Both, CellExtent::Full, CellExtent::Full, CellClip::ToColumn, hdc);
    graphics::OptionalPixel foreground(static_cast<int>(GetTextColor(hdc)));
    graphics::OptionalPixel background(static_cast<int>(GetBkColor(hdc)));
    if (row.selected && row.fullSelection) {
        foreground = row.paint.cell.selectionForegroundPixel.orElse(foreground);
    } else {
        foreground = cell.clrText.orElse(foreground);
        background = cell.clrTextBk.orElse(background);
    }
    const bool wholeRow = cell.position == 0 || row.fullSelection;
    const auto hItem = reinterpret_cast<HTREEITEM>(row.nmcd->nmcd.dwItemSpec);
    int detail = DETAIL_FOREGROUND;
    if (cell.clrTextBk.has()) detail |= DETAIL_BACKGROUND;
    if (row.hot) detail |= DETAIL_HOT;
    if (row.selected && wholeRow) detail |= DETAIL_SELECTED;
    if (!look.explorerTheme && wholeRow && hItem == caretHandle() && showsFocus()) detail |= DETAIL_FOCUSED;
    DrawColours colours{foreground, background};
    Ref<Event> event = sendDrawEvent(KIT::PaintItem, row.item, c, hdc, bounds, &clip, detail, &colours);
    if (!event || isDisposed() || row.item->isDisposed()) return false;
    // A listener that drew the focus itself: the tree draws none.
    if (colours.focusDrawn) row.paint.focusRect.reset();
    return true;
}

// Grid lines under the row, then the focus rectangle the native control
// does not draw (over an image, or held back for PaintItem listeners).
void Tree::drawRowLinesAndFocus(const PostPaintRow& row) {
    HDC hdc = row.hdc;
    const RECT& rc = row.rc;
    if (look.linesVisible) {
        if (row.fullSelection && columnCount != 0) {
            RECT rect{rc.left + headerItemWidth(0), rc.top, rc.right, rc.bottom};
            DrawEdge(hdc, &rect, BDR_SUNKENINNER, BF_BOTTOM);
        }
        RECT rect = rc;
        DrawEdge(hdc, &rect, BDR_SUNKENINNER, BF_BOTTOM);
    }
    const auto hItem = reinterpret_cast<HTREEITEM>(row.nmcd->nmcd.dwItemSpec);
    const bool focusErased = row.paint.cell.parts.focus;
    if (!focusErased && row.paint.focusRect) {
        DrawFocusRect(hdc, &*row.paint.focusRect);
    } else if (!look.explorerTheme && !focusErased && row.imageControl && hItem == caretHandle() && showsFocus()) {
        // Over an image the native focus is not drawn: the tree draws it.
        if (row.fullSelection) {
            RECT rect{0, rc.top, row.client.right + 1, rc.bottom};
            DrawFocusRect(hdc, &rect);
        } else {
            const int first = firstColumnShown();
            const RECT clip = row.item->computeBounds(first, CellPart::Text, CellExtent::Content, CellExtent::Content,
                                                      CellClip::ToColumn, hdc);
            const RECT rect = row.item->computeBounds(first, CellPart::Text, CellExtent::Content, CellExtent::Content,
                                                      CellClip::None, hdc);
            IntersectClipRect(hdc, clip.left, clip.top, clip.right, clip.bottom);
            DrawFocusRect(hdc, &rect);
            SelectClipRgn(hdc, nullptr);
        }
    }
}

int Tree::selectionPixel() {
    // The colours the tree view gives a selected label.
    const bool strong = GetFocus() == handle || display->getHighContrast();
    return static_cast<int>(GetSysColor(strong ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
}

int Tree::selectionTextPixel() {
    const bool strong = GetFocus() == handle || display->getHighContrast();
    return strong ? static_cast<int>(GetSysColor(COLOR_HIGHLIGHTTEXT)) : getForegroundPixel();
}

bool Tree::eraseCell(NMTVCUSTOMDRAW* nmcd, TreeItem* item, int column, graphics::OptionalPixel clrText,
                     graphics::OptionalPixel clrTextBk, bool selected, bool hot, bool* drawBackground,
                     graphics::OptionalPixel* background, RECT* backgroundRect, const RECT& row, ItemPaint& paint) {
    HDC hdc = nmcd->nmcd.hdc;
    const RECT& rc = nmcd->nmcd.rc;
    const bool fullSelection = (style & KIT::FULL_SELECTION) != 0;
    const RECT r =
        item->computeBounds(column, CellPart::Both, CellExtent::Full, CellExtent::Full, CellClip::ToColumn, hdc);
    graphics::OptionalPixel foreground(static_cast<int>(GetTextColor(hdc)));
    graphics::OptionalPixel back(static_cast<int>(GetBkColor(hdc)));
    if (!(selected && fullSelection)) {
        foreground = clrText.orElse(foreground);
        back = clrTextBk.orElse(back);
    }
    int detail = DETAIL_FOREGROUND;
    if (clrTextBk.has()) detail |= DETAIL_BACKGROUND;
    if (fullSelection) {
        if (hot) detail |= DETAIL_HOT;
        if (selected) detail |= DETAIL_SELECTED;
        const auto hItem = reinterpret_cast<HTREEITEM>(nmcd->nmcd.dwItemSpec);
        if (!look.explorerTheme && hItem == caretHandle() && showsFocus()) {
            detail |= DETAIL_FOCUSED;
        }
    }
    DrawColours colours{foreground, back};
    Ref<Event> event = sendDrawEvent(KIT::EraseItem, item, column, hdc, r, &r, detail, &colours);
    if (!event || isDisposed() || item->isDisposed()) return false;
    const ErasedParts taken = readErasedParts(*event);
    ErasedParts& erased = paint.cell.parts;
    // The selection, focus and hot parts are the cell's only with full selection.
    if (fullSelection || !event->doit) {
        erased = taken;
    } else {
        erased.foreground = taken.foreground;
        erased.background = taken.background;
    }
    if (selected && erased.selection) erased.hot = true;
    if (!fullSelection) return true;
    if (erased.selection) paint.fullSelectionErased = true;
    if (!erased.selection || !erased.hot) {
        if (!selected && !hot) {
            const int highlightText = static_cast<int>(GetSysColor(COLOR_HIGHLIGHTTEXT));
            paint.cell.selectionForegroundPixel = graphics::OptionalPixel(highlightText);
        }
        if (!look.explorerTheme) {
            *drawBackground = true;
            erased.background = false;
            const bool strong = (GetFocus() == handle || display->getHighContrast()) && IsWindowEnabled(handle);
            const int selection = static_cast<int>(GetSysColor(strong ? COLOR_HIGHLIGHT : COLOR_3DFACE));
            *background = graphics::OptionalPixel(selection);
            // The last column's selection reaches the row's end.
            if (!paint.fullSelectionErased && column == columnCount - 1) backgroundRect->right = rc.right;
        } else {
            RECT clip = *backgroundRect;
            if (column == columnCount - 1) clip.right = row.right;
            drawThemedItem(handle, L"TREEVIEW", TVP_TREEITEM, itemThemeState(selected || !erased.selection, hot), hdc,
                           row, clip);
        }
    } else if (selected) {
        paint.cell.selectionForegroundPixel = colours.foreground;
        if (!look.explorerTheme && !background->has() && IsWindowEnabled(handle)) {
            Control* control = findBackgroundControl();
            *background = graphics::OptionalPixel((control ? control : this)->getBackgroundPixel());
        }
    }
    return true;
}

void Tree::drawCellImage(HDC hdc, graphics::Image* image, const RECT& clip, int x, int y, graphics::Point size) {
    const graphics::Rectangle source = image->getBounds();
    auto gcData = make<graphics::GCData>();
    gcData->device = display;
    Ref<graphics::GC> gc = graphics::GC::createForDeviceContext(hdc, gcData);
    DisposeGC disposeGC{gc.get()};
    gc->setClipping(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
    gc->drawImageScaled(image, 0, 0, source.width, source.height, x, y, size.x, size.y);
}

void Tree::postPaint(NMTVCUSTOMDRAW* nmcd) {
    if (!windowVisible()) return;
    HDC hdc = nmcd->nmcd.hdc;
    const RECT& rc = nmcd->nmcd.rc;
    // The bottom of the last row shown, or none.
    RECT lastRow{};
    bool hasLastRow = false;
    if (HTREEITEM last =
            OS::WIN32_VERSION >= OS::makeVersion(6, 0) ? bottomHandle() : nextItem(nullptr, TVGN_LASTVISIBLE)) {
        hasLastRow = OS::getTreeItemRect(handle, last, &lastRow, false);
    }
    if (sortShaded() && headerHandle) {
        const int index = indexOfColumn(sortColumn);
        if (index != -1) {
            // The sort column stays shaded below the items.
            RECT header{};
            SendMessageW(headerHandle, HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&header));
            RECT rect{header.left, hasLastRow ? lastRow.bottom : rc.top, header.right, rc.bottom};
            if (rect.top < rect.bottom) fillBackground(hdc, getSortColumnPixel(), rect);
        }
    }
    if (!look.linesVisible) return;
    if (headerHandle) {
        int x = 0;
        const int count = static_cast<int>(SendMessageW(headerHandle, HDM_GETITEMCOUNT, 0, 0));
        for (int p = 0; p < count; ++p) {
            const int width = headerItemWidth(static_cast<int>(SendMessageW(headerHandle, HDM_ORDERTOINDEX, p, 0)));
            RECT rect{x, rc.top, kithelper::saturatingAdd(x, width), rc.bottom};
            DrawEdge(hdc, &rect, BDR_SUNKENINNER, BF_RIGHT);
            x = rect.right;
        }
    }
    // Lines for the empty rows below the items, one row height apart.
    RECT client{};
    GetClientRect(handle, &client);
    int height = 0, top = 0;
    if (hasLastRow) {
        height = lastRow.bottom - lastRow.top;
        top = lastRow.top;
    } else {
        height = static_cast<int>(send(TVM_GETITEMHEIGHT));
        RECT rect{client.left, client.top, client.right, client.top + height};
        DrawEdge(hdc, &rect, BDR_SUNKENINNER, BF_BOTTOM);
        top = client.top;
    }
    if (height <= 0) return;
    while (top + height < rc.bottom) {
        top += height;
        RECT rect{client.left, top, client.right, top + height};
        DrawEdge(hdc, &rect, BDR_SUNKENINNER, BF_BOTTOM);
    }
}

Ref<Event> Tree::sendMeasureItemEvent(TreeItem* item, int column, HDC hdc) {
    CellEvent cell;
    cell.type = KIT::MeasureItem;
    cell.item = item;
    cell.column = column;
    cell.bounds =
        item->computeBounds(column, CellPart::Both, CellExtent::Content, CellExtent::Content, CellClip::None, hdc);
    auto gcData = make<graphics::GCData>();
    gcData->device = display;
    gcData->font = item->getFontAt(column);
    Ref<Event> event = sendCellEvent(this, cell, hdc, gcData);
    if (!event) return nullptr;
    if (const int right = measuredRect(*event).right; headerHandle && columnCount == 0 && right > scrollWidth) {
        // A header without columns scrolls as far as the widest measured item.
        scrollWidth = right;
        setScrollWidth(scrollWidth);
    }
    // Rows share one height, which measuring only raises.
    if (event->height > static_cast<int>(send(TVM_GETITEMHEIGHT))) {
        send(TVM_SETITEMHEIGHT, static_cast<WPARAM>(event->height));
    }
    return event;
}

Ref<Event> Tree::sendDrawEvent(EventType type, TreeItem* item, int column, HDC hdc, const RECT& bounds,
                               const RECT* clip, int detail, DrawColours* colours) {
    CellEvent cell;
    cell.type = type;
    cell.item = item;
    cell.column = column;
    cell.bounds = bounds;
    cell.clip = clip;
    cell.detail = detail;
    auto gcData = make<graphics::GCData>();
    gcData->device = display;
    gcData->foreground = colours->foreground;
    gcData->background = colours->background;
    gcData->font = item->getFontAt(column);
    gcData->uiState = static_cast<int>(send(WM_QUERYUISTATE));
    Ref<Event> event = sendCellEvent(this, cell, hdc, gcData);
    // Always a colour: the context fills in its own where it was lent none.
    QL_INVARIANT(gcData->foreground.has());
    colours->foreground = gcData->foreground;
    colours->focusDrawn = gcData->focusDrawn;
    return event;
}

// ---- Item tool tip -------------------------------------------------------------------------------

RECT Tree::toolTipInset(const RECT& rect) const {
    RECT inset = rect;
    // From Windows 6.0 on the tip's border is one pixel around its content.
    if (OS::WIN32_VERSION >= OS::makeVersion(6, 0)) InflateRect(&inset, 1, 1);
    return inset;
}

Result Tree::wmNotifyToolTipCustomDraw(NMTTCUSTOMDRAW* nmcd) {
    HDC tipDC = nmcd->nmcd.hdc;
    // Before Windows 6.0 the tip's own text (the cell text) is hidden in the
    // tip's fill colour while the tree draws the cell over it.
    const bool hideOwnText = OS::WIN32_VERSION < OS::makeVersion(6, 0);
    switch (nmcd->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        if (!hooksMeasureItem()) return std::nullopt;
        if (hideOwnText) SetTextColor(tipDC, GetSysColor(COLOR_INFOBK));
        return controls::resultOf(CDRF_NEWFONT | CDRF_NOTIFYPOSTPAINT);
    case CDDS_POSTPAINT: break;
    default: return std::nullopt;
    }
    if (hideOwnText) SetTextColor(tipDC, GetSysColor(COLOR_INFOTEXT));
    // Nothing to draw without a tip showing. Wine names no current tool for a
    // tip shown by tracking, so a visible tip counts as showing too.
    TOOLINFOW current{};
    current.cbSize = sizeof(current);
    if (!SendMessageW(itemToolTipHandle, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&current)) &&
        !IsWindowVisible(itemToolTipHandle)) {
        return std::nullopt;
    }
    TreeItem* found = nullptr;
    int column = 0;
    RECT content{};
    if (!findCellAtMessagePos(&found, &column, &content)) return std::nullopt;
    Ref<TreeItem> item(found);
    const auto alive = keepAlive(this);  // the tip's EraseItem and PaintItem listeners may dispose the tree
    WindowDC treeDC(handle);
    HFONT cellFont = item->getFontHandle(column);
    Selection treeFont(treeDC.get(), cellFont ? cellFont : reinterpret_cast<HFONT>(send(WM_GETFONT)));
    const RECT bounds = item->computeBounds(column, CellPart::Both, CellExtent::Content, CellExtent::Content,
                                            CellClip::None, treeDC.get());
    // Tree coordinates land in the tip.
    const RECT inset = toolTipInset(bounds);
    bool drawForeground = true;
    if (hooks(KIT::EraseItem)) {
        Ref<Event> event = sendToolTipEraseItemEvent(item.get(), nmcd, column, bounds);
        if (!event || isDisposed() || item->isDisposed()) return std::nullopt;
        drawForeground = event->doit && (event->detail & DETAIL_FOREGROUND);
    }
    if (drawForeground) {
        SavedDC saved(tipDC);
        SetWindowOrgEx(tipDC, inset.left, inset.top, nullptr);
        // The native cell's insets: 3 pixels before the image or text, one
        // less where the lines draw the column edge.
        int x = bounds.left + 3 - (column != 0 && look.linesVisible ? 1 : 0);
        Ref<graphics::Image> image = item->getImageAt(column);
        if (image || column == 0) {
            const RECT imageBounds = item->computeBounds(column, CellPart::Image, CellExtent::Content,
                                                         CellExtent::Content, CellClip::None, treeDC.get());
            graphics::Point size = getImageSize();
            if (!itemImageList) size.x = imageBounds.right - imageBounds.left;
            if (image) {
                const graphics::Rectangle source = image->getBounds();
                auto gcData = make<graphics::GCData>();
                gcData->device = display;
                Ref<graphics::GC> gc = graphics::GC::createForDeviceContext(tipDC, gcData);
                DisposeGC disposeGC{gc.get()};
                gc->drawImageScaled(image.get(), 0, 0, source.width, source.height, x, imageBounds.top, size.x, size.y);
            }
            // The gap after the image: 4 pixels in the first column, 3 in others.
            x += (column == 0 ? 4 : 3) + size.x;
        } else {
            x += 3;
        }
        const std::string cellText = item->getTextAt(column);
        if (!cellText.empty()) {
            UINT format = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
            if (TreeColumn* owner = columnAt(column)) {
                if (owner->getStyle() & KIT::CENTER) format |= DT_CENTER;
                if (owner->getStyle() & KIT::RIGHT) format |= DT_RIGHT;
            }
            Selection tipFont(tipDC, cellFont ? cellFont : reinterpret_cast<HFONT>(send(WM_GETFONT)));
            SetBkMode(tipDC, OS::TRANSPARENT);
            RECT textRect{x, bounds.top, bounds.right, bounds.bottom};
            std::wstring wide = OS::toWide(cellText);
            DrawTextW(tipDC, wide.c_str(), static_cast<int>(wide.size()), &textRect, format);
        }
    }
    if (hooks(KIT::PaintItem)) (void)sendToolTipPaintItemEvent(item.get(), nmcd, column, bounds);
    return std::nullopt;
}

Ref<Event> Tree::sendToolTipItemEvent(EventType type, TreeItem* item, NMTTCUSTOMDRAW* nmcd, int column,
                                      const RECT& bounds) {
    HDC tipDC = nmcd->nmcd.hdc;
    SavedDC saved(tipDC);
    // Tree coordinates land in the tip.
    const RECT inset = toolTipInset(bounds);
    SetWindowOrgEx(tipDC, inset.left, inset.top, nullptr);
    DrawColours colours{graphics::OptionalPixel(static_cast<int>(GetTextColor(tipDC))),
                        graphics::OptionalPixel(static_cast<int>(GetBkColor(tipDC)))};
    // A tip's cell is never selected, focused or hot.
    return sendDrawEvent(type, item, column, tipDC, bounds, nullptr, DETAIL_FOREGROUND, &colours);
}

Ref<Event> Tree::sendToolTipEraseItemEvent(TreeItem* item, NMTTCUSTOMDRAW* nmcd, int column, const RECT& bounds) {
    return sendToolTipItemEvent(KIT::EraseItem, item, nmcd, column, bounds);
}

Ref<Event> Tree::sendToolTipPaintItemEvent(TreeItem* item, NMTTCUSTOMDRAW* nmcd, int column, const RECT& bounds) {
    return sendToolTipItemEvent(KIT::PaintItem, item, nmcd, column, bounds);
}

bool Tree::hitTestMeasured(HTREEITEM hItem, int x, int y) {
    if (!hItem || !hooksMeasureItem()) return false;
    TreeItem* item = getItemForHandle(hItem);
    if (!item) return false;
    Ref<Event> event;
    {
        WindowDC dc(handle);
        Selection font(dc.get(), reinterpret_cast<HFONT>(send(WM_GETFONT)));
        HFONT own = item->getFontHandle(0);
        Selection itemFont(dc.get(), own ? own : reinterpret_cast<HFONT>(send(WM_GETFONT)));
        event = sendMeasureItemEvent(item, 0, dc.get());
    }
    if (!event) return false;
    RECT rect = measuredRect(*event);
    POINT pt{x, y};
    return PtInRect(&rect, pt) != 0;
}

bool Tree::findCell(int x, int y, TreeItem** item, int* column, RECT* cell, RECT* content) {
    TVHITTESTINFO hit{};
    hit.pt.x = x;
    hit.pt.y = y;
    send(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    if (!hit.hItem) return false;
    TreeItem* found = getItemForHandle(hit.hItem);
    if (!found) return false;
    const auto itemAlive = keepAlive(found);  // MeasureItem listeners may dispose the item
    const auto alive = keepAlive(this);  // MeasureItem listeners may dispose the tree
    RECT visible{};
    if (frameHandle) {
        GetClientRect(frameHandle, &visible);
        MapWindowPoints(frameHandle, handle, reinterpret_cast<POINT*>(&visible), 2);
    } else {
        GetClientRect(handle, &visible);
    }
    const std::vector<int> order = columnCount != 0 && headerHandle ? getColumnOrder() : std::vector<int>{0};
    WindowDC dc(handle);
    HDC hdc = dc.get();
    Selection treeFont(hdc, reinterpret_cast<HFONT>(send(WM_GETFONT)));
    for (const int c : order) {
        HFONT own = found->getFontHandle(c);
        Selection cellFont(hdc, own ? own : reinterpret_cast<HFONT>(send(WM_GETFONT)));
        RECT bounds =
            found->computeBounds(c, CellPart::Text, CellExtent::Full, CellExtent::Content, CellClip::ToColumn, hdc);
        if (bounds.left > visible.right) return false;  // the rest is out of sight
        bounds.right = std::min(bounds.right, visible.right);
        const POINT pt{x, y};
        if (!PtInRect(&bounds, pt)) continue;
        RECT shown =
            found->computeBounds(c, CellPart::Text, CellExtent::Content, CellExtent::Content, CellClip::None, hdc);
        if (hooksMeasureItem()) {
            Ref<Event> measured = sendMeasureItemEvent(found, c, hdc);
            if (!measured || isDisposed() || found->isDisposed()) return false;
            shown = measuredRect(*measured);
        }
        *item = found;
        *column = c;
        *cell = bounds;
        *content = shown;
        // Cut off: the content is wider than what shows of the cell.
        return shown.right > bounds.right;
    }
    return false;
}

void Tree::updateFullSelection() {
    if (!(style & KIT::FULL_SELECTION)) return;
    const LONG_PTR oldBits = GetWindowLongPtrW(handle, GWL_STYLE);
    LONG_PTR newBits = oldBits;
    const bool enabled = IsWindowEnabled(handle) != 0;
    const bool imageBehind = findImageControl() != nullptr;
    if (oldBits & TVS_FULLROWSELECT) {
        // The themed control draws its full-row look over a picture or when disabled itself.
        if ((!enabled || imageBehind) && !look.explorerTheme) newBits &= ~TVS_FULLROWSELECT;
    } else if (enabled && !imageBehind && !hooks(KIT::EraseItem) && !hooks(KIT::PaintItem)) {
        newBits |= TVS_FULLROWSELECT;
    }
    if (newBits != oldBits) {
        SetWindowLongPtrW(handle, GWL_STYLE, newBits);
        InvalidateRect(handle, nullptr, TRUE);
    }
}

void Tree::redrawSelection() {
    if (style & KIT::SINGLE) {
        HTREEITEM caret = caretHandle();
        RECT rect{};
        if (caret && OS::getTreeItemRect(handle, caret, &rect, false)) InvalidateRect(handle, &rect, TRUE);
        return;
    }
    HTREEITEM h = nextItem(nullptr, TVGN_FIRSTVISIBLE);
    const int count = static_cast<int>(send(TVM_GETVISIBLECOUNT));
    for (int i = 0; h && i <= count; ++i, h = nextItem(h, TVGN_NEXTVISIBLE)) {
        RECT rect{};
        if (isItemSelectedNative(h) && OS::getTreeItemRect(handle, h, &rect, false))
            InvalidateRect(handle, &rect, TRUE);
    }
}

// ---- Item and row metrics ------------------------------------------------------------------------

int Tree::getItemHeight() {
    checkWidget();
    return static_cast<int>(send(TVM_GETITEMHEIGHT));
}

void Tree::setItemHeight(int height) {
    checkWidget();
    if (height < -1) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    send(TVM_SETITEMHEIGHT, static_cast<WPARAM>(height));
}

bool Tree::getLinesVisible() {
    checkWidget();
    return look.linesVisible;
}

void Tree::setLinesVisible(bool show) {
    checkWidget();
    if (look.linesVisible == show) return;
    look.linesVisible = show;
    if (show && !frameHandle) look.customDrawOn = true;
    InvalidateRect(handle, nullptr, TRUE);
}

int Tree::getGridLineWidth() {
    checkWidget();
    return 1;
}

graphics::Point Tree::computeSize(int wHint, int hHint, bool) {
    checkWidget();
    // Summed in 64 bits: wide columns and a virtual tree's placeholders of
    // many rows each can pass what an int holds.
    int64_t width = 0, height = 0;
    if (headerHandle) {
        for (int i = 0; i < columnCount; ++i) width += headerItemWidth(i);
        RECT rect{};
        GetWindowRect(headerHandle, &rect);
        height = rect.bottom - rect.top;
    }
    bool measuredUnshownRows = false;
    for (HTREEITEM h = firstRoot(); h; h = nextItem(h, TVGN_NEXTVISIBLE)) {
        if (!(style & KIT::VIRTUAL) && (!look.firstPaintDone || !textMeasured(h))) {
            measuredUnshownRows |= look.firstPaintDone;
            remeasureText(h);
        }
        RECT rect{};
        if (OS::getTreeItemRect(handle, h, &rect, true)) {
            width = std::max(width, int64_t{rect.right});
            height += int64_t{rect.bottom} - rect.top;
        }
    }
    // Rows measured only now (the control had not shown them) count in its
    // scroll range only once it places its items again.
    if (measuredUnshownRows) placeItemsAgain();
    // An empty tree still gets a usable default size.
    constexpr int DEFAULT_SIZE = 64;
    if (width == 0) width = DEFAULT_SIZE;
    if (height == 0) height = DEFAULT_SIZE;
    if (wHint != KIT::DEFAULT) width = wHint;
    if (hHint != KIT::DEFAULT) height = hHint;
    const int border = getBorderWidth();
    if (style & KIT::V_SCROLL) width += GetSystemMetrics(SM_CXVSCROLL);
    if (style & KIT::H_SCROLL) height += GetSystemMetrics(SM_CYHSCROLL);
    return graphics::Point(kithelper::clampToInt(width + border * 2), kithelper::clampToInt(height + border * 2));
}

// ---- Colours, fonts and images -------------------------------------------------------------------

int Tree::defaultBackground() { return static_cast<int>(GetSysColor(COLOR_WINDOW)); }

void Tree::setNativeBackground(graphics::OptionalPixel colour) {
    // -1 is the tree view's own word for its system colour.
    const int pixel = colour.valueOr(-1);
    const LRESULT current = send(TVM_GETBKCOLOR);
    if (static_cast<int>(current) == pixel) return;
    if (static_cast<int>(current) != -1) send(TVM_SETBKCOLOR, 0, -1);
    send(TVM_SETBKCOLOR, 0, pixel);
    if (look.explorerTheme) {
        // The fading expand buttons are drawn for the default background only.
        LRESULT extended = send(TVM_GETEXTENDEDSTYLE);
        if (!colour.has() && !findImageControl()) {
            extended |= TVS_EX_FADEINOUTEXPANDOS;
        } else {
            extended &= ~static_cast<LRESULT>(TVS_EX_FADEINOUTEXPANDOS);
        }
        send(TVM_SETEXTENDEDSTYLE, 0, extended);
    }
    if (style & KIT::CHECK) setCheckboxImageList();
}

void Tree::applyBackgroundImage(HBITMAP bitmap) {
    Composite::applyBackgroundImage(bitmap);
    if (bitmap) {
        if (send(TVM_GETBKCOLOR) == -1) send(TVM_SETBKCOLOR, 0, -1);
        setNativeBackground(std::nullopt);
    } else {
        Control* control = findBackgroundControl();
        if (!control) control = this;
        if (!control->getBackgroundImage()) {
            applyBackgroundPixel(graphics::OptionalPixel(control->getBackgroundPixel()));
        }
    }
    updateFullSelection();
}

void Tree::applyBackgroundPixel(graphics::OptionalPixel pixel) {
    if (Control* control = findImageControl()) {
        // The image shows; it stays the control's that has it (taken as the
        // tree's own, it would outlive the parent's).
        if (control != this) applyBackgroundImage(static_cast<HBITMAP>(control->getBackgroundImage()->handle));
        return;
    }
    if (IsWindowEnabled(handle)) setNativeBackground(pixel);
    updateFullSelection();
}

void Tree::applyForegroundPixel(graphics::OptionalPixel colour) {
    // -1 is the tree view's own word for its system colour.
    int pixel = colour.valueOr(-1);
    if (look.explorerTheme && !colour.has()) pixel = defaultForeground();
    send(TVM_SETTEXTCOLOR, 0, pixel);
}

void Tree::setFont(graphics::Font* newFont) {
    checkWidget();
    Composite::setFont(newFont);
    if (style & KIT::CHECK) setCheckboxImageList();
}

void Tree::setCheckboxImageList() {
    if (!(style & KIT::CHECK)) return;
    const int h = std::max(1, static_cast<int>(send(TVM_GETITEMHEIGHT)));
    // A tree's state image 0 is no box: the boxes start after a blank cell.
    UniqueImageList list(createCheckboxImageList(this, h, h, CheckboxCells::AfterBlank));
    if (!list) return;
    // The control owns the new list; the one it gives back is ours to destroy.
    UniqueImageList old(
        reinterpret_cast<HIMAGELIST>(send(TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(list.release()))));
    // The control places the items it has by the boxes' old width until it
    // places them again.
    int oldWidth = 0, oldHeight = 0;
    if (old && ImageList_GetIconSize(old.get(), &oldWidth, &oldHeight) && oldWidth != h) placeItemsAgain();
}

void Tree::placeItemsAgain() {
    // Wine's tree view places every item again, with its scroll range, only
    // when its indent changes: a new indent and the old one back.
    const WPARAM indent = static_cast<WPARAM>(send(TVM_GETINDENT));
    send(TVM_SETINDENT, indent + 1);
    send(TVM_SETINDENT, indent);
}

int Tree::imageIndex(graphics::Image* image, int column) {
    // A disposed image shows as none: it cannot go into the list.
    if (!live(image)) return I_IMAGENONE;
    if (!itemImageList) {
        graphics::Rectangle bounds = image->getBounds();
        itemImageList = display->getImageList(style & KIT::RIGHT_TO_LEFT, bounds.width, bounds.height);
    }
    int index = itemImageList->indexOf(image);
    if (index == -1) index = itemImageList->add(image);
    if (!headerHandle || column == firstColumnShown()) {
        auto list = reinterpret_cast<HIMAGELIST>(send(TVM_GETIMAGELIST, TVSIL_NORMAL));
        if (list != itemImageList->getHandle()) {
            send(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(itemImageList->getHandle()));
            updateScrollBar();
        }
    }
    return index;
}

graphics::Point Tree::getImageSize() {
    if (itemImageList) return itemImageList->getImageSize();
    return graphics::Point(0, static_cast<int>(send(TVM_GETITEMHEIGHT)));
}

void Tree::updateImageList() {
    if (!itemImageList || !headerHandle) return;
    const int column = firstColumnShown();
    // The stored images only: a column change never asks a virtual tree for
    // the data of rows it has not filled yet.
    const auto hasImage = [column](const TreeItem& item) { return item.cells.imageAt(column, item.image) != nullptr; };
    bool any = false;
    for (const Ref<TreeItem>& item : items) {
        if (item && hasImage(*item)) {
            any = true;
            break;
        }
    }
    HIMAGELIST wanted = any ? itemImageList->getHandle() : nullptr;
    if (reinterpret_cast<HIMAGELIST>(send(TVM_GETIMAGELIST, TVSIL_NORMAL)) != wanted) {
        send(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(wanted));
    }
}

void Tree::updateImages() {
    if (sortColumn && !sortColumn->isDisposed() && OS::COMCTL32_MAJOR < 6 &&
        (sortDirection == KIT::UP || sortDirection == KIT::DOWN)) {
        sortColumn->applyHeaderImage(display->getSortImage(sortDirection).get(), /*asSortBitmap=*/true,
                                     /*onRight=*/true);
    }
}

// ---- Paint messages ------------------------------------------------------------------------------

LONG_PTR Tree::shownBars() const { return GetWindowLongPtrW(handle, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL); }

// The bars can move in mid-paint only when the view's width changed since the
// last paint (a bar came or went with the expansion, and rows measured
// against the old width are measured again) or when a row on screen reaches
// the right edge. The control knows a row's width only once it has drawn it,
// so each row's text is measured here as the control will draw it; within a
// bar's width of the edge it may bring the horizontal bar, and the vertical
// one with it. Rows on screen may be given their data here.
bool Tree::barsMayChange(const RECT& client) {
    if (shownBars() != barsAtLastPaint || (barsAtLastPaint & WS_HSCROLL)) return true;
    const LONG reach = client.right - GetSystemMetrics(SM_CXVSCROLL);
    const auto treeFont = reinterpret_cast<HFONT>(send(WM_GETFONT));
    if (!treeFont) return true;  // the control's own default font: not measured here
    WindowDC dc(handle);
    for (HTREEITEM h = nextItem(nullptr, TVGN_FIRSTVISIBLE); h; h = nextItem(h, TVGN_NEXTVISIBLE)) {
        RECT rect{};
        if (!OS::getTreeItemRect(handle, h, &rect, true) || rect.top >= client.bottom) break;
        std::array<wchar_t, 1024> buffer{};
        TVITEMW tvItem{};
        tvItem.mask = TVIF_HANDLE | TVIF_TEXT;
        tvItem.hItem = h;
        tvItem.pszText = buffer.data();
        tvItem.cchTextMax = static_cast<int>(buffer.size());
        const bool read = send(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tvItem)) != 0;
        if (isDisposed()) return false;
        // A row whose text cannot be read here is left to the pass to measure.
        if (!read || !tvItem.pszText || tvItem.pszText == LPSTR_TEXTCALLBACKW) return true;
        const TreeItem* item = getItemForHandle(h);
        const HFONT own = item ? item->getFontHandle(0) : nullptr;
        Selection font(dc.get(), own ? own : treeFont);
        SIZE size{};
        const int length = static_cast<int>(wcsnlen(tvItem.pszText, buffer.size()));
        if (!GetTextExtentPoint32W(dc.get(), tvItem.pszText, length, &size) || rect.left + size.cx >= reach)
            return true;
    }
    return false;
}

// The control learns a row's width only as it draws it, and sets its scroll
// bars at the end of the paint that drew it: newly shown rows wider or
// narrower than the view change the bars in mid-paint, which redraws the
// frame and then the whole view once more. Drawn once off screen with
// painting off, the rows are measured and the bars take their place unseen;
// the paint that follows draws each row once, with the bars as they stay.
void Tree::settleBars() {
    if (drawCount != 0 || !windowVisible() || topHandle() != handle || !look.firstPaintDone || hooksMeasureItem() ||
        hooks(KIT::EraseItem) || hooks(KIT::PaintItem)) {
        return;
    }
    RECT client{};
    GetClientRect(handle, &client);
    if (IsRectEmpty(&client)) return;
    const auto alive = keepAlive(this);  // SetData listeners may dispose the tree
    if (!barsMayChange(client) || isDisposed()) return;
    {
        // Painting off drops what was pending: all of it is invalidated again below.
        DefWindowProcW(handle, WM_SETREDRAW, 0, 0);
        kithelper::OnExit redrawOn([this] {
            if (handle) DefWindowProcW(handle, WM_SETREDRAW, 1, 0);
        });
        kithelper::FlagScope settling(settlingBars, true);
        ScreenDC screen;
        MemoryDC memDC(screen.get());
        UniqueBitmap bitmap(CreateCompatibleBitmap(screen.get(), 1, 1));
        Selection selected(memDC.get(), bitmap.get());
        callWindowProc(handle, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memDC.get()), PRF_CLIENT);
    }
    if (isDisposed()) return;
    RedrawWindow(handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

Result Tree::onPaint(WPARAM wParam, LPARAM lParam) {
    bulkInsert = false;  // whatever was measured in bulk is over by now
    compactItems();
    if (std::exchange(settleBarsAtPaint, false)) {
        settleBars();
        if (isDisposed()) return OS::ZERO;
    }
    barsAtLastPaint = shownBars();
    const bool imageControl = findImageControl() != nullptr;
    bool buffered = (style & KIT::DOUBLE_BUFFERED) || imageControl;
    if (look.explorerTheme && (send(TVM_GETEXTENDEDSTYLE) & TVS_EX_DOUBLEBUFFER)) buffered = false;
    if (!buffered) return Composite::onPaint(wParam, lParam);
    const auto alive = keepAlive(this);  // item drawing and Paint listeners may dispose the tree
    PaintDC paintDC(handle);
    const RECT r = paintDC.paint().rcPaint;
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return OS::ZERO;
    {
        MemoryDC memDC(paintDC.get());
        UniqueBitmap bitmap(CreateCompatibleBitmap(paintDC.get(), width, height));
        Selection selected(memDC.get(), bitmap.get());
        POINT oldOrigin{}, oldBrush{};
        SetWindowOrgEx(memDC.get(), r.left, r.top, &oldOrigin);
        SetBrushOrgEx(memDC.get(), -r.left, -r.top, &oldBrush);
        drawBackgroundRect(memDC.get(), r);
        callWindowProc(handle, WM_PAINT, reinterpret_cast<WPARAM>(memDC.get()), 0);
        SetWindowOrgEx(memDC.get(), oldOrigin.x, oldOrigin.y, nullptr);
        SetBrushOrgEx(memDC.get(), oldBrush.x, oldBrush.y, nullptr);
        BitBlt(paintDC.get(), r.left, r.top, width, height, memDC.get(), 0, 0, SRCCOPY);
    }
    if (!isDisposed() && hooks(KIT::Paint)) {
        // The Paint listener draws over what was copied, in the same paint
        // (clipped to what is being repainted).
        auto gcData = make<graphics::GCData>();
        gcData->device = display;
        Ref<graphics::GC> gc = graphics::GC::createForDeviceContext(paintDC.get(), gcData);
        DisposeGC disposeGC{gc.get()};
        auto event = make<Event>();
        event->gc = gc.get();
        event->x = r.left;
        event->y = r.top;
        event->width = width;
        event->height = height;
        sendEventRecord(KIT::Paint, event);
        event->gc = nullptr;
    }
    return OS::ZERO;
}

Result Tree::onEraseBkgnd(WPARAM wParam, LPARAM lParam) {
    Result r = Composite::onEraseBkgnd(wParam, lParam);
    if ((style & KIT::DOUBLE_BUFFERED) || findImageControl()) return OS::ONE;
    return r;
}

Result Tree::onPrintClient(WPARAM wParam, LPARAM lParam) {
    Result r = Composite::onPrintClient(wParam, lParam);
    if (r) return r;
    kithelper::FlagScope printing(look.printingClient);
    return resultOf(callWindowProc(handle, WM_PRINTCLIENT, wParam, lParam));
}

Result Tree::onSetFont(WPARAM wParam, LPARAM lParam) {
    Result r = Composite::onSetFont(wParam, lParam);
    if (r) return r;
    if (headerHandle) {
        SendMessageW(headerHandle, WM_SETFONT, 0, lParam);
        SendMessageW(headerHandle, WM_SETFONT, wParam, lParam);
        // The header is as high as its font: placed again with it.
        updateScrollWidth();
    }
    if (itemToolTipHandle) SendMessageW(itemToolTipHandle, WM_SETFONT, wParam, lParam);
    if (headerToolTipHandle) SendMessageW(headerToolTipHandle, WM_SETFONT, wParam, lParam);
    return std::nullopt;
}

Result Tree::onSysColorChange(WPARAM wParam, LPARAM lParam) {
    Result r = Composite::onSysColorChange(wParam, lParam);
    if (r) return r;
    if (look.explorerTheme && !foreground.has()) applyForegroundPixel(std::nullopt);
    if (style & KIT::CHECK) setCheckboxImageList();
    return std::nullopt;
}

Result Tree::wmColorChild(WPARAM wParam, LPARAM lParam) {
    if (!findImageControl()) return std::nullopt;
    if (OS::COMCTL32_MAJOR < 6) return Composite::wmColorChild(wParam, lParam);
    return resultOf(reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH)));
}

}  // namespace kit::widgets
