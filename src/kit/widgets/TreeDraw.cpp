// Tree: appearance and painting. Custom draw gives items their fonts and
// colours, draws the columns the native control does not know, sends the
// owner-draw events (MeasureItem, EraseItem, PaintItem); then images, check
// boxes, background and foreground colours and the paint messages.
#include <algorithm>

#include "kit/KIT.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/GCData.h"
#include "kit/graphics/Image.h"
#include "kit/internal/ImageList.h"
#include "kit/internal/win32/Handles.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/CheckboxImages.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/NativeControls.h"
#include "kit/widgets/OwnerDraw.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeColumn.h"
#include "kit/widgets/TreeItem.h"
#include <vssym32.h>

namespace kit::widgets {

using kit::internal::win32::MemoryDC;
using kit::internal::win32::OS;
using kit::internal::win32::PaintDC;
using kit::internal::win32::SavedDC;
using kit::internal::win32::Selection;
using kit::internal::win32::UniqueBitmap;
using kit::internal::win32::UniqueBrush;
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

// Text is drawn 3 pixels right of the cell's image or edge.
constexpr int TEXT_INSET = 3;

void fillPixel(HDC hdc, int pixel, const RECT& rect) {
    UniqueBrush brush(CreateSolidBrush(static_cast<COLORREF>(pixel)));
    FillRect(hdc, &rect, brush.get());
}
}  // namespace

// ---- Custom draw ---------------------------------------------------------------------------------

Result Tree::customDraw(NMTVCUSTOMDRAW* nmcd, LPARAM) {
    switch (nmcd->nmcd.dwDrawStage) {
        case CDDS_PREPAINT:
            if (explorerTheme && ((IsWindowEnabled(handle) && hooks(KIT::EraseItem)) || findImageControl())) {
                drawBackgroundRect(nmcd->nmcd.hdc, nmcd->nmcd.rc);
            }
            return make<LKITRESULT>(CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT);
        case CDDS_ITEMPREPAINT:
            return itemPrePaint(nmcd);
        case CDDS_ITEMPOSTPAINT:
            return itemPostPaint(nmcd);
        case CDDS_POSTPAINT:
            postPaint(nmcd);
            return nullptr;
        default:
            return nullptr;
    }
}

TreeItem* Tree::getItemForCustomDraw(NMTVCUSTOMDRAW* nmcd) {
    auto hItem = reinterpret_cast<HTREEITEM>(nmcd->nmcd.dwItemSpec);
    LPARAM index = nmcd->nmcd.lItemlParam;
    if ((style & KIT::VIRTUAL) && index == -1) index = itemParam(hItem);
    return getItemForIndex(hItem, index);
}

Result Tree::itemPrePaint(NMTVCUSTOMDRAW* nmcd) {
    itemDCSaved = false;
    auto hItem = reinterpret_cast<HTREEITEM>(nmcd->nmcd.dwItemSpec);
    TreeItem* item = getItemForCustomDraw(nmcd);
    if (!item || item->isDisposed()) return nullptr;
    Ref<TreeItem> keep(item);
    HDC hdc = nmcd->nmcd.hdc;
    const int first = firstColumnShown();
    HFONT cellFont = item->fontHandleAt(first);
    if (cellFont) SelectObject(hdc, cellFont);
    RECT& rc = nmcd->nmcd.rc;
    if (suppressCustomDraw || rc.left == rc.right) return cellFont ? make<LKITRESULT>(CDRF_NEWFONT) : OS::ZERO;
    const bool enabled = IsWindowEnabled(handle) != 0;
    int clrText = -1, clrTextBk = -1;
    if (enabled) {
        clrText = item->columnForegrounds.empty() ? -1 : item->columnForegrounds[static_cast<size_t>(first)];
        if (clrText == -1) clrText = item->foregroundPixel;
        clrTextBk = item->columnBackgrounds.empty() ? -1 : item->columnBackgrounds[static_cast<size_t>(first)];
        if (clrTextBk == -1) clrTextBk = item->backgroundPixel;
    }
    int sortPixel = -1;
    if (themed() && sortColumn && sortDirection != 0 && !findImageControl() && indexOfColumn(sortColumn) == first) {
        sortPixel = getSortColumnPixel();
        if (clrTextBk == -1) clrTextBk = sortPixel;
    }
    const bool selected = (nmcd->nmcd.uItemState & CDIS_SELECTED) ||
                          (send(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(hItem), TVIS_SELECTED) & TVIS_SELECTED);
    const bool hot = explorerTheme && (nmcd->nmcd.uItemState & CDIS_HOT);
    const bool visibleRect = rc.left < rc.right && rc.top < rc.bottom;
    if (windowVisible() && visibleRect) {
        if (linesVisible) DrawEdge(hdc, &rc, BDR_SUNKENINNER, BF_BOTTOM);
        if (hooksMeasureItem()) {
            if (!sendMeasureItemEvent(item, first, hdc)) return nullptr;
        }
        selectionForegroundPixel = selectionBackgroundPixel = -1;
        suppressForeground = suppressBackground = suppressFocus = suppressSelection = false;
        if (hooks(KIT::EraseItem)) {
            RECT cell = item->computeBounds(first, true, true, true, true, true, hdc);
            int detail = DETAIL_FOREGROUND;
            if (clrTextBk != -1) detail |= DETAIL_BACKGROUND;
            if (hot) detail |= DETAIL_HOT;
            if (selected) detail |= DETAIL_SELECTED;
            if (!explorerTheme && hItem == caretHandle() && GetFocus() == handle) detail |= DETAIL_FOCUSED;
            Ref<Event> event = sendDrawEvent(KIT::EraseItem, item, first, hdc, cell, detail);
            if (!event || isDisposed() || item->isDisposed()) return nullptr;
            if (event->doit) {
                suppressForeground = !(event->detail & DETAIL_FOREGROUND);
                suppressBackground = !(event->detail & DETAIL_BACKGROUND);
                suppressSelection = !(event->detail & DETAIL_SELECTED);
                suppressFocus = !(event->detail & DETAIL_FOCUSED);
            } else {
                suppressForeground = suppressBackground = suppressSelection = suppressFocus = true;
            }
            if (!suppressBackground && clrTextBk != -1 && !selected) fillPixel(hdc, clrTextBk, cell);
            if (!selected && !suppressSelection) {
                // The listener asked for the selected look.
                selectionForegroundPixel = static_cast<int>(GetSysColor(COLOR_HIGHLIGHTTEXT));
                selectionBackgroundPixel = static_cast<int>(GetSysColor(COLOR_HIGHLIGHT));
                fillPixel(hdc, selectionBackgroundPixel, cell);
            } else if (selected && suppressSelection) {
                // The listener draws the selection itself: the text is drawn plain.
                selectionForegroundPixel = clrText == -1 ? getForegroundPixel() : clrText;
                selectionBackgroundPixel = clrTextBk == -1 ? getBackgroundPixel() : clrTextBk;
            }
            if (suppressFocus) nmcd->nmcd.uItemState &= ~CDIS_FOCUS;
            if (suppressForeground) {
                // The listener draws the text and image itself: keep the
                // native painting off the cell's content.
                SaveDC(hdc);
                itemDCSaved = true;
                RECT content = item->computeBounds(first, true, true, false, false, false, hdc);
                ExcludeClipRect(hdc, content.left, content.top, content.right + 1, content.bottom);
                return make<LKITRESULT>(CDRF_NOTIFYPOSTPAINT | (cellFont ? CDRF_NEWFONT : 0));
            }
        } else if ((style & KIT::FULL_SELECTION) && !(GetWindowLongPtrW(handle, GWL_STYLE) & TVS_FULLROWSELECT)) {
            if (selected) {
                fillPixel(hdc, static_cast<int>(GetBkColor(hdc)), rc);
            } else if (enabled) {
                drawBackgroundRect(hdc, rc);
            }
            nmcd->nmcd.uItemState &= ~CDIS_FOCUS;
        }
    }
    LRESULT code = CDRF_NOTIFYPOSTPAINT;
    if (clrText != -1 || clrTextBk != -1 || cellFont) {
        code |= CDRF_NEWFONT;
        if (enabled && windowVisible()) {
            if (clrTextBk != -1 && !(GetWindowLongPtrW(handle, GWL_STYLE) & TVS_FULLROWSELECT)) {
                if (columnCount != 0 && headerHandle) {
                    RECT rect{rc.left, rc.top, rc.left + headerItemWidth(first), rc.bottom};
                    if (!selected) fillPixel(hdc, clrTextBk, rect);
                } else if ((style & KIT::FULL_SELECTION) && !selected) {
                    fillPixel(hdc, clrTextBk, rc);
                }
            }
            if (!selected) {
                nmcd->clrText = static_cast<COLORREF>(clrText == -1 ? getForegroundPixel() : clrText);
                nmcd->clrTextBk = static_cast<COLORREF>(clrTextBk == -1 ? getBackgroundPixel() : clrTextBk);
            }
        }
    }
    if (selectionForegroundPixel != -1) {
        code |= CDRF_NEWFONT;
        nmcd->clrText = static_cast<COLORREF>(selectionForegroundPixel);
        nmcd->clrTextBk = static_cast<COLORREF>(selectionBackgroundPixel);
    }
    SaveDC(hdc);
    itemDCSaved = true;
    if (columnCount != 0 && (!printingClient || OS::WIN32_VERSION >= OS::makeVersion(6, 0))) {
        // The native control paints the first column only.
        RECT clip{rc.left, rc.top, rc.left + headerItemWidth(first), rc.bottom};
        POINT origin{};
        GetWindowOrgEx(hdc, &origin);
        UniqueRegion clipRegion(
            CreateRectRgn(clip.left - origin.x, clip.top - origin.y, clip.right - origin.x, clip.bottom - origin.y));
        SelectClipRgn(hdc, clipRegion.get());
    }
    return make<LKITRESULT>(code);
}

Result Tree::itemPostPaint(NMTVCUSTOMDRAW* nmcd) {
    HDC hdc = nmcd->nmcd.hdc;
    if (itemDCSaved) {
        RestoreDC(hdc, -1);
        itemDCSaved = false;
    }
    auto hItem = reinterpret_cast<HTREEITEM>(nmcd->nmcd.dwItemSpec);
    TreeItem* item = getItemForCustomDraw(nmcd);
    if (!item || item->isDisposed()) return nullptr;
    Ref<TreeItem> keep(item);
    Ref<Tree> self(this);
    const RECT& rc = nmcd->nmcd.rc;
    if (rc.left == rc.right || !windowVisible()) return nullptr;
    const int first = firstColumnShown();
    const bool selected = (send(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(hItem), TVIS_SELECTED) & TVIS_SELECTED) != 0;
    auto paintItem = [&](int column, const RECT& cell) -> bool {
        if (!hooks(KIT::PaintItem)) return true;
        int detail = DETAIL_FOREGROUND;
        if (selected) detail |= DETAIL_SELECTED;
        Ref<Event> event = sendDrawEvent(KIT::PaintItem, item, column, hdc, cell, detail);
        return event && !isDisposed() && !item->isDisposed();
    };
    // The state item pre-paint saved (the pair spans two notifications).
    if (suppressForeground || hooks(KIT::PaintItem)) {
        RECT cell = item->computeBounds(first, true, true, false, false, true, hdc);
        if (!paintItem(first, cell)) return nullptr;
    }
    if (columnCount > 1 && headerHandle) {
        std::vector<int> order = getColumnOrder();
        for (int column : order) {
            if (column == first || !columnAt(column)) continue;
            RECT header{};
            SendMessageW(headerHandle, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&header));
            RECT cell{header.left, rc.top, header.right, rc.bottom};
            if (cell.right <= cell.left) continue;
            int cellBackground =
                item->columnBackgrounds.empty() ? -1 : item->columnBackgrounds[static_cast<size_t>(column)];
            if (cellBackground == -1) cellBackground = item->backgroundPixel;
            if (sortColumn && sortDirection != 0 && indexOfColumn(sortColumn) == column && cellBackground == -1) {
                cellBackground = getSortColumnPixel();
            }
            if ((style & KIT::FULL_SELECTION) && selected) {
                fillPixel(hdc, static_cast<int>(GetSysColor(GetFocus() == handle ? COLOR_HIGHLIGHT : COLOR_BTNFACE)),
                          cell);
            } else {
                fillPixel(hdc, cellBackground == -1 ? getBackgroundPixel() : cellBackground, cell);
            }
            int x = cell.left + TEXT_INSET;
            if (graphics::Image* image = item->getImageAt(column).get()) {
                graphics::Point size = getImageSize();
                ImageList_Draw(itemImageList ? itemImageList->getHandle() : nullptr, imageIndex(image, column), hdc, x,
                               cell.top + (cell.bottom - cell.top - size.y) / 2, ILD_NORMAL);
                x += size.x + TEXT_INSET;
            }
            const std::string& text = item->getTextAt(column);
            if (!text.empty()) {
                int cellForeground =
                    item->columnForegrounds.empty() ? -1 : item->columnForegrounds[static_cast<size_t>(column)];
                if (cellForeground == -1) cellForeground = item->foregroundPixel;
                if (cellForeground == -1) cellForeground = getForegroundPixel();
                if ((style & KIT::FULL_SELECTION) && selected && GetFocus() == handle) {
                    cellForeground = static_cast<int>(GetSysColor(COLOR_HIGHLIGHTTEXT));
                }
                HFONT cellFont = item->fontHandleAt(column);
                Selection fontSelection(hdc, cellFont ? cellFont : GetCurrentObject(hdc, OBJ_FONT));
                SetTextColor(hdc, static_cast<COLORREF>(cellForeground));
                SetBkMode(hdc, OS::TRANSPARENT);
                RECT textRect{x, cell.top, cell.right - TEXT_INSET, cell.bottom};
                std::wstring wide = OS::toWide(text);
                UINT format = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
                const int bits = columnAt(column)->getStyle();
                if (bits & KIT::CENTER) format |= DT_CENTER;
                if (bits & KIT::RIGHT) format |= DT_RIGHT;
                DrawTextW(hdc, wide.c_str(), static_cast<int>(wide.size()), &textRect, format);
            }
            if (!paintItem(column, cell)) return nullptr;
            if (linesVisible) {
                RECT edge{cell.left, cell.top, cell.right, cell.bottom};
                DrawEdge(hdc, &edge, BDR_SUNKENINNER, BF_RIGHT | BF_BOTTOM);
            }
        }
    }
    return nullptr;
}

void Tree::postPaint(NMTVCUSTOMDRAW* nmcd) {
    if (!linesVisible || columnCount == 0 || !headerHandle) return;
    // Grid lines below the last item, one item height apart.
    HDC hdc = nmcd->nmcd.hdc;
    const int height = std::max(1, getItemHeight());
    RECT client{};
    GetClientRect(handle, &client);
    int top = client.top;
    if (HTREEITEM last = nextItem(nullptr, TVGN_LASTVISIBLE)) {
        RECT rect{};
        if (OS::getTreeItemRect(handle, last, &rect, false)) top = rect.bottom;
    }
    for (int y = top + height; y <= nmcd->nmcd.rc.bottom; y += height) {
        RECT line{client.left, y - height, client.right, y};
        DrawEdge(hdc, &line, BDR_SUNKENINNER, BF_BOTTOM);
    }
}

Ref<Event> Tree::sendMeasureItemEvent(TreeItem* item, int column, HDC hdc) {
    CellEvent cell;
    cell.type = KIT::MeasureItem;
    cell.item = item;
    cell.column = column;
    cell.bounds = item->computeBounds(column, true, true, false, false, false, hdc);
    auto gcData = make<graphics::GCData>();
    gcData->device = display;
    gcData->font = item->getFontAt(column);
    Ref<Event> event = sendCellEvent(this, cell, hdc, gcData);
    if (!event) return nullptr;
    if (event->height > getItemHeight()) send(TVM_SETITEMHEIGHT, static_cast<WPARAM>(event->height));
    return event;
}

Ref<Event> Tree::sendDrawEvent(int type, TreeItem* item, int column, HDC hdc, const RECT& rect, int detail) {
    CellEvent cell;
    cell.type = type;
    cell.item = item;
    cell.column = column;
    cell.bounds = rect;
    cell.clip = &rect;
    cell.detail = detail;
    auto gcData = make<graphics::GCData>();
    gcData->device = display;
    gcData->foreground = static_cast<int>(GetTextColor(hdc));
    gcData->background = static_cast<int>(GetBkColor(hdc));
    gcData->font = item->getFontAt(column);
    return sendCellEvent(this, cell, hdc, gcData);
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
            if (!hooksMeasureItem()) return nullptr;
            if (hideOwnText) SetTextColor(tipDC, GetSysColor(COLOR_INFOBK));
            return controls::resultOf(CDRF_NEWFONT | CDRF_NOTIFYPOSTPAINT);
        case CDDS_POSTPAINT:
            break;
        default:
            return nullptr;
    }
    if (hideOwnText) SetTextColor(tipDC, GetSysColor(COLOR_INFOTEXT));
    // Nothing to draw without a tip showing. Wine names no current tool for a
    // tip shown by tracking, so a visible tip counts as showing too.
    TOOLINFOW current{};
    current.cbSize = sizeof(current);
    if (!SendMessageW(itemToolTipHandle, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&current)) &&
        !IsWindowVisible(itemToolTipHandle)) {
        return nullptr;
    }
    TreeItem* found = nullptr;
    int column = 0;
    RECT content{};
    if (!findCellAtMessagePos(&found, &column, &content)) return nullptr;
    Ref<TreeItem> item(found);
    Ref<Tree> self(this);
    WindowDC treeDC(handle);
    HFONT cellFont = item->fontHandleAt(column);
    Selection treeFont(treeDC.get(), cellFont ? cellFont : reinterpret_cast<HFONT>(send(WM_GETFONT)));
    const RECT bounds = item->computeBounds(column, true, true, false, false, false, treeDC.get());
    // Tree coordinates land in the tip.
    const RECT inset = toolTipInset(bounds);
    bool drawForeground = true;
    if (hooks(KIT::EraseItem)) {
        Ref<Event> event;
        {
            SavedDC saved(tipDC);
            SetWindowOrgEx(tipDC, inset.left, inset.top, nullptr);
            event = sendDrawEvent(KIT::EraseItem, item.get(), column, tipDC, bounds, DETAIL_FOREGROUND);
        }
        if (!event || isDisposed() || item->isDisposed()) return nullptr;
        drawForeground = event->doit && (event->detail & DETAIL_FOREGROUND);
    }
    if (drawForeground) {
        SavedDC saved(tipDC);
        SetWindowOrgEx(tipDC, inset.left, inset.top, nullptr);
        // The native cell's insets: 3 pixels before the image or text, one
        // less where the lines draw the column edge.
        int x = bounds.left + 3 - (column != 0 && linesVisible ? 1 : 0);
        Ref<graphics::Image> image = item->getImageAt(column);
        if (image || column == 0) {
            const RECT imageBounds = item->computeBounds(column, false, true, false, false, false, treeDC.get());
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
    if (hooks(KIT::PaintItem)) {
        SavedDC saved(tipDC);
        SetWindowOrgEx(tipDC, inset.left, inset.top, nullptr);
        (void)sendDrawEvent(KIT::PaintItem, item.get(), column, tipDC, bounds, DETAIL_FOREGROUND);
    }
    return nullptr;
}

bool Tree::hitTestMeasured(HTREEITEM hItem, int x, int y) {
    TreeItem* item = getItemForHandle(hItem);
    if (!item) return false;
    Ref<Event> event;
    {
        WindowDC dc(handle);
        Selection font(dc.get(), reinterpret_cast<HFONT>(send(WM_GETFONT)));
        event = sendMeasureItemEvent(item, firstColumnShown(), dc.get());
    }
    if (!event) return false;
    RECT rect{event->x, event->y, event->x + event->width, event->y + event->height};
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
    const int count = std::max(1, columnCount);
    WindowDC dc(handle);
    HDC hdc = dc.get();
    Selection font(hdc, reinterpret_cast<HFONT>(send(WM_GETFONT)));
    bool cut = false;
    for (int i = 0; i < count; ++i) {
        RECT visible = found->computeBounds(i, true, true, true, true, true, hdc);
        POINT pt{x, y};
        if (!PtInRect(&visible, pt)) continue;
        RECT full = found->computeBounds(i, true, true, false, false, false, hdc);
        RECT client{};
        GetClientRect(handle, &client);
        cut = full.right > visible.right || full.right > client.right;
        *item = found;
        *column = i;
        *cell = visible;
        *content = full;
        break;
    }
    return cut;
}

void Tree::updateFullSelection() {
    if (!(style & KIT::FULL_SELECTION)) return;
    const LONG_PTR oldBits = GetWindowLongPtrW(handle, GWL_STYLE);
    LONG_PTR newBits = oldBits;
    const bool ownDrawn = hooks(KIT::EraseItem) || hooks(KIT::PaintItem);
    if (IsWindowEnabled(handle) && !findImageControl() && !(ownDrawn && !explorerTheme)) {
        newBits |= TVS_FULLROWSELECT;
    } else {
        newBits &= ~TVS_FULLROWSELECT;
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
    return linesVisible;
}

void Tree::setLinesVisible(bool show) {
    checkWidget();
    if (linesVisible == show) return;
    linesVisible = show;
    if (show && !frameHandle) customDrawOn = true;
    InvalidateRect(handle, nullptr, TRUE);
}

int Tree::getGridLineWidth() {
    checkWidget();
    return 1;
}

graphics::Point Tree::computeSize(int wHint, int hHint, bool) {
    checkWidget();
    int width = 0, height = 0;
    if (headerHandle) {
        for (int i = 0; i < columnCount; ++i) width += headerItemWidth(i);
        RECT rect{};
        GetWindowRect(headerHandle, &rect);
        height = rect.bottom - rect.top;
    }
    for (HTREEITEM h = firstRoot(); h; h = nextItem(h, TVGN_NEXTVISIBLE)) {
        if (!(style & KIT::VIRTUAL) && !firstPaintDone) remeasureText(h);
        RECT rect{};
        if (OS::getTreeItemRect(handle, h, &rect, true)) {
            width = std::max(width, static_cast<int>(rect.right));
            height += rect.bottom - rect.top;
        }
    }
    // An empty tree still gets a usable default size.
    constexpr int DEFAULT_SIZE = 64;
    if (width == 0) width = DEFAULT_SIZE;
    if (height == 0) height = DEFAULT_SIZE;
    if (wHint != KIT::DEFAULT) width = wHint;
    if (hHint != KIT::DEFAULT) height = hHint;
    const int border = getBorderWidth();
    width += border * 2;
    height += border * 2;
    if (style & KIT::V_SCROLL) width += GetSystemMetrics(SM_CXVSCROLL);
    if (style & KIT::H_SCROLL) height += GetSystemMetrics(SM_CYHSCROLL);
    return graphics::Point(width, height);
}

// ---- Colours, fonts and images -------------------------------------------------------------------

int Tree::defaultBackground() { return static_cast<int>(GetSysColor(COLOR_WINDOW)); }

void Tree::setNativeBackground(int pixel) {
    const LRESULT current = send(TVM_GETBKCOLOR);
    if (static_cast<int>(current) == pixel) return;
    if (static_cast<int>(current) != -1) send(TVM_SETBKCOLOR, 0, -1);
    send(TVM_SETBKCOLOR, 0, pixel);
    if (style & KIT::CHECK) setCheckboxImageList();
}

void Tree::applyBackgroundImage(HBITMAP bitmap) {
    Composite::applyBackgroundImage(bitmap);
    if (bitmap) {
        if (send(TVM_GETBKCOLOR) == -1) send(TVM_SETBKCOLOR, 0, -1);
        setNativeBackground(-1);
    } else {
        Control* control = findBackgroundControl();
        if (!control) control = this;
        if (!control->getBackgroundImage()) applyBackgroundPixel(control->getBackgroundPixel());
    }
    updateFullSelection();
}

void Tree::applyBackgroundPixel(int pixel) {
    if (Control* control = findImageControl()) {
        setBackgroundImage(control->getBackgroundImage().get());
        return;
    }
    if (IsWindowEnabled(handle)) setNativeBackground(pixel);
    updateFullSelection();
}

void Tree::applyForegroundPixel(int pixel) {
    if (explorerTheme && pixel == -1) pixel = defaultForeground();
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
}

int Tree::imageIndex(graphics::Image* image, int column) {
    if (!image) return I_IMAGENONE;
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
    const auto hasImage = [column](const TreeItem& item) {
        if (column == 0) return item.image != nullptr;
        const auto at = static_cast<size_t>(column);
        return item.hasColumnImages && at < item.columnImages.size() && item.columnImages[at] != nullptr;
    };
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
        sortColumn->applyHeaderImage(display->getSortImage(sortDirection).get(), true, true);
    }
}

// ---- Paint messages ------------------------------------------------------------------------------

Result Tree::onPaint(WPARAM wParam, LPARAM lParam) {
    bulkInsert = false;  // whatever was measured in bulk is over by now
    compactItems();
    const bool imageControl = findImageControl() != nullptr;
    bool buffered = (style & KIT::DOUBLE_BUFFERED) || imageControl;
    if (explorerTheme && (send(TVM_GETEXTENDEDSTYLE) & TVS_EX_DOUBLEBUFFER)) buffered = false;
    if (!buffered) return Composite::onPaint(wParam, lParam);
    Ref<Tree> self(this);
    RECT r{};
    {
        PaintDC paintDC(handle);
        r = paintDC.paint().rcPaint;
        const int width = r.right - r.left, height = r.bottom - r.top;
        if (width > 0 && height > 0) {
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
    }
    if (!isDisposed() && hooks(KIT::Paint) && r.right > r.left && r.bottom > r.top) {
        // The Paint listener draws over what was copied to the screen.
        WindowDC dc(handle);
        auto gcData = make<graphics::GCData>();
        gcData->device = display;
        Ref<graphics::GC> gc = graphics::GC::createForDeviceContext(dc.get(), gcData);
        DisposeGC disposeGC{gc.get()};
        auto event = make<Event>();
        event->gc = gc.get();
        event->x = r.left;
        event->y = r.top;
        event->width = r.right - r.left;
        event->height = r.bottom - r.top;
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
    printingClient = true;
    LRESULT code;
    try {
        code = callWindowProc(handle, WM_PRINTCLIENT, wParam, lParam);
    } catch (...) {
        printingClient = false;
        throw;
    }
    printingClient = false;
    return make<LKITRESULT>(code);
}

Result Tree::onSetFont(WPARAM wParam, LPARAM lParam) {
    Result r = Composite::onSetFont(wParam, lParam);
    if (r) return r;
    if (headerHandle) {
        SendMessageW(headerHandle, WM_SETFONT, 0, lParam);
        SendMessageW(headerHandle, WM_SETFONT, wParam, lParam);
    }
    if (itemToolTipHandle) SendMessageW(itemToolTipHandle, WM_SETFONT, wParam, lParam);
    if (headerToolTipHandle) SendMessageW(headerToolTipHandle, WM_SETFONT, wParam, lParam);
    return nullptr;
}

Result Tree::onSysColorChange(WPARAM wParam, LPARAM lParam) {
    Result r = Composite::onSysColorChange(wParam, lParam);
    if (r) return r;
    if (explorerTheme && foreground == -1) applyForegroundPixel(-1);
    if (style & KIT::CHECK) setCheckboxImageList();
    return nullptr;
}

Result Tree::wmColorChild(WPARAM wParam, LPARAM lParam) {
    if (!findImageControl()) return nullptr;
    if (OS::COMCTL32_MAJOR < 6) return Composite::wmColorChild(wParam, lParam);
    return make<LKITRESULT>(reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH)));
}

}  // namespace kit::widgets
