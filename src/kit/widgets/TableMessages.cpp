// Table: the window procedure of the list and its header, the keyboard and
// mouse rules of selection and check boxes, and the list's notifications that
// become toolkit events.
#include <algorithm>
#include <utility>

#include "kit/KIT.h"
#include "kit/accessibility/Accessible.h"
#include "kit/internal/win32/Handles.h"
#include "kit/internal/win32/OS.h"
#include "kit/internal/win32/Utf16.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/MouseButtons.h"
#include "kit/widgets/NativeControls.h"
#include "kit/widgets/OwnerDraw.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableColumn.h"
#include "kit/widgets/TableItem.h"
#include "kit/kithelper/Scopes.h"

namespace kit::widgets {

using kit::internal::win32::OS;
using kithelper::FlagScope;

namespace {
bool keyDown(int virtualKey) { return GetKeyState(virtualKey) < 0; }

// Messages after which the list may have changed its selection or scrolled.
bool isKeyOrScroll(UINT msg) {
    switch (msg) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_IME_CHAR:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_WINDOWPOSCHANGED: return true;
    default: return false;
    }
}

bool isMouse(UINT msg) {
    return (msg >= WM_MOUSEFIRST && msg <= WM_MOUSEWHEEL) || msg == WM_MOUSEHOVER || msg == WM_MOUSELEAVE;
}
}  // namespace

// ---- Window procedures ---------------------------------------------------------------------------

LRESULT Table::windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!handle) return 0;
    if (hwnd != headerHandle) {
        // Before Windows 6.0 the list's own drag image serves unless its cells are drawn by listeners.
        if (msg == Display::DragImageMessage && msg != 0 &&
            (OS::WIN32_VERSION >= OS::makeVersion(6, 0) || hooks(KIT::EraseItem) || hooks(KIT::PaintItem))) {
            return dragImage(lParam);
        }
        return Composite::windowProc(hwnd, msg, wParam, lParam);
    }
    switch (msg) {
    case WM_CAPTURECHANGED: repaintHeaderOnCaptureLoss(hwnd, lParam); break;
    case WM_MOUSELEAVE:
        // The tools follow their items (added once, moved here).
        updateHeaderToolTips();
        break;
    case WM_NOTIFY:
        // The header's tips are answered by the list's notification handling.
        if (isHeaderTipNotify(lParam)) return SendMessageW(handle, msg, wParam, lParam);
        break;
    case WM_SETCURSOR: {
        auto columnAt = [this](int index) -> HeaderColumn* {
            return index >= 0 && index < columnCount ? columns[static_cast<size_t>(index)].get() : nullptr;
        };
        if (setHeaderDividerCursor(hwnd, wParam, lParam, columnAt)) return 1;
        break;
    }
    default: break;
    }
    return callWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT Table::dragImage(LPARAM lParam) {
    // A search past the last selected row walks every row left: none is
    // made without one, nor after the last.
    int left = static_cast<int>(send(LVM_GETSELECTEDCOUNT));
    if (left <= 0) return 0;
    const int start = nextRow(static_cast<int>(send(LVM_GETTOPINDEX)) - 1, LVNI_SELECTED);
    if (start == -1) return 0;
    TableItem* item = getItemForIndex(start);
    if (!item) return 0;
    RECT client{};
    GetClientRect(handle, &client);
    const RECT first = item->computeBounds(start, 0, TableItem::Part::Both, TableItem::Extent::Full,
                                           TableItem::Extent::Content, nullptr);
    std::vector<RECT> rows{first};
    // Further selected rows as bands under the first, while they are on screen.
    for (int row = --left > 0 ? nextRow(start, LVNI_SELECTED) : -1; row != -1;
         row = --left > 0 ? nextRow(row, LVNI_SELECTED) : -1) {
        RECT bounds{};
        if (!itemRect(row, LVIR_BOUNDS, &bounds) || bounds.top > client.bottom) break;
        rows.push_back({first.left, bounds.top, first.right, bounds.bottom});
    }
    return answerDragImage(handle, rows, (style & KIT::FULL_SELECTION) != 0, (style & KIT::MIRRORED) != 0, lParam);
}

LRESULT Table::callWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return callListViewProc(hwnd, msg, wParam, lParam, false);
}

LRESULT Table::callListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool forceSelect) {
    if (!handle) return 0;
    if (hwnd == headerHandle) {
        // The header's notifications (a width changed, a column clicked) run
        // listeners from inside its own procedure.
        ListCall call(this);
        return CallWindowProcW(HeaderProc, hwnd, msg, wParam, lParam);
    }
    const bool keyOrScroll = isKeyOrScroll(msg), mouse = isMouse(msg);
    const bool checkSelection = keyOrScroll || mouse;
    const bool imageBackground =
        (checkSelection || msg == WM_SETFONT || msg == WM_TIMER) && findImageControl() != nullptr;
    const bool checkBackground = keyOrScroll && imageBackground && drawCount == 0 && windowVisible();
    if (checkBackground) {
        // An opaque background while the list scrolls, then the image again.
        DefWindowProcW(handle, WM_SETREDRAW, 0, 0);
        send(LVM_SETBKCOLOR, 0, 0xFFFFFF);
    }
    const int topBefore = imageBackground ? static_cast<int>(send(LVM_GETTOPINDEX)) : 0;
    // Whether this message changes the selection, asked afresh; an enclosing
    // message gets its own answer back however this one is left.
    std::optional<FlagScope<bool>> selectionWatch;
    if (checkSelection) selectionWatch.emplace(wasSelected, false);
    bool fixScroll = false;
    if (!(style & KIT::H_SCROLL) || !(style & KIT::V_SCROLL)) {
        if (msg == WM_PAINT || msg == WM_NCPAINT || msg == WM_WINDOWPOSCHANGING) {
            LONG_PTR bits = GetWindowLongPtrW(handle, GWL_STYLE);
            LONG_PTR fixed = bits;
            if (!(style & KIT::H_SCROLL)) fixed &= ~WS_HSCROLL;
            if (!(style & KIT::V_SCROLL)) fixed &= ~WS_VSCROLL;
            if (fixed != bits) {
                SetWindowLongPtrW(handle, GWL_STYLE, fixed);
                fixScroll = true;
            }
        }
    }
    // Under a composited parent the list paints its header only when it is
    // handed the paint context itself.
    bool fixPaint = false;
    if (msg == WM_PAINT && !(GetWindowLongPtrW(handle, GWL_STYLE) & LVS_NOCOLUMNHEADER)) {
        for (HWND up = GetParent(handle); up; up = GetParent(up)) {
            if (GetWindowLongPtrW(up, GWL_EXSTYLE) & WS_EX_COMPOSITED) {
                fixPaint = true;
                break;
            }
            if (GetWindow(up, GW_OWNER)) break;
        }
    }
    LRESULT code;
    {
        FlagScope activate(suppressActivate, msg == WM_KEYDOWN ? true : suppressActivate);
        ListCall call(this);
        if (fixPaint) {
            internal::win32::PaintDC paint(hwnd);
            code = CallWindowProcW(TableProc, hwnd, WM_PAINT, reinterpret_cast<WPARAM>(paint.get()), lParam);
        } else {
            code = CallWindowProcW(TableProc, hwnd, msg, wParam, lParam);
        }
    }
    if (!handle) return code;
    if (fixScroll) RedrawWindow(handle, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    if (checkSelection) {
        if (wasSelected || forceSelect) {
            auto event = make<Event>();
            const int focus = nextRow(-1, LVNI_FOCUSED);
            if (focus != -1) event->item = getItemForIndex(focus);
            postEventRecord(KIT::Selection, event);
        }
        selectionWatch.reset();
    }
    if (checkBackground) {
        send(LVM_SETBKCOLOR, 0, CLR_NONE);
        DefWindowProcW(handle, WM_SETREDRAW, 1, 0);
        InvalidateRect(handle, nullptr, TRUE);
        if (headerHandle) InvalidateRect(headerHandle, nullptr, TRUE);
    }
    if (imageBackground && send(LVM_GETTOPINDEX) != topBefore) InvalidateRect(handle, nullptr, TRUE);
    return code;
}

// ---- Keys ----------------------------------------------------------------------------------------

Result Table::onKeyDown(WPARAM wParam, LPARAM lParam) {
    if (Result r = Composite::onKeyDown(wParam, lParam)) return r;
    // The space reaches the list with its character (see onChar).
    if (wParam != VK_SPACE) leaveSelectionToMove(wParam);
    switch (wParam) {
    case VK_SPACE:
        // WM_CHAR passes the space on (see onChar).
        return OS::ZERO;
    case VK_ADD:
        if (keyDown(VK_CONTROL)) {
            bool allResizable = true;
            for (int i = 0; i < columnCount; ++i) allResizable &= columns[static_cast<size_t>(i)]->resizable;
            if (allResizable && !hooksMeasureItem()) return std::nullopt;
            for (const Ref<TableColumn>& column : std::vector<Ref<TableColumn>>(columns)) {
                if (column && !column->isDisposed() && column->resizable) column->pack();
            }
            return OS::ZERO;
        }
        return std::nullopt;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END: {
        LRESULT code;
        {
            NativeProcedures native(this);
            code = callWindowProc(handle, WM_KEYDOWN, wParam, lParam);
        }
        if (isDisposed()) return controls::resultOf(code);
        // The focus rectangle becomes visible with keyboard navigation.
        send(WM_CHANGEUISTATE, UIS_INITIALIZE, 0);
        return controls::resultOf(code);
    }
    case VK_UP:
    case VK_DOWN: send(WM_CHANGEUISTATE, UIS_INITIALIZE, 0); return std::nullopt;
    default: return std::nullopt;
    }
}

void Table::leaveSelectionToMove(WPARAM key) {
    // A key that moves the focus without Shift or Ctrl selects the row it
    // moves to and no other, and Space selects the focus row (again, with a
    // Selection event, when it is selected already); the list view of a
    // virtual table deselects the other rows by walking every row (a minute
    // for a hundred million). When the one selected row is the focus row and
    // the key moves the focus or is Space, that row is deselected here first,
    // quietly: the list view then has none to walk, and selects the row the
    // key reaches as it would have.
    if (!(style & KIT::VIRTUAL) || keyDown(VK_SHIFT) || keyDown(VK_CONTROL)) return;
    int still = -1;  // the focus row the key cannot move from
    switch (key) {
    case VK_UP:
    case VK_PRIOR:
    case VK_HOME: still = 0; break;
    case VK_DOWN:
    case VK_NEXT:
    case VK_END: still = nativeCount() - 1; break;
    case VK_SPACE: break;
    default: return;
    }
    if (send(LVM_GETSELECTEDCOUNT) != 1) return;
    const int focus = onlySelectedFocus();
    if (focus == -1 || focus == still) return;
    setItemState(focus, 0, LVIS_SELECTED);
}

Result Table::onChar(WPARAM wParam, LPARAM lParam) {
    if (Result r = Composite::onChar(wParam, lParam)) return r;
    switch (wParam) {
    case ' ': {
        if (style & KIT::CHECK) {
            const int focus = nextRow(-1, LVNI_FOCUSED);
            if (focus != -1) toggleCheck(focus);
        }
        // The list selects on the space's key-down: it gets it here.
        leaveSelectionToMove(VK_SPACE);
        return controls::resultOf(callWindowProc(handle, WM_KEYDOWN, wParam, lParam));
    }
    case '\r': {
        const int focus = nextRow(-1, LVNI_FOCUSED);
        if (focus != -1) {
            auto event = make<Event>();
            event->item = getItemForIndex(focus);
            postEventRecord(KIT::DefaultSelection, event);
        }
        return OS::ZERO;
    }
    default: return std::nullopt;
    }
}

void Table::toggleCheck(int row) {
    TableItem* item = getItemForIndex(row);
    if (!item) return;
    const auto alive = keepAlive(item);  // a SetData listener asked for the check state may dispose the item
    item->setCheckedNotify(!item->getChecked(), true);
    if (isDisposed()) return;
    // A check box changes the row's state; the focus does not move.
    NotifyWinEvent(EVENT_OBJECT_STATECHANGE, handle, OBJID_CLIENT, row + 1);
}

// ---- Mouse ---------------------------------------------------------------------------------------

Result Table::onLButtonDown(WPARAM wParam, LPARAM lParam) {
    const auto alive = keepAlive(this);  // mouse listeners and what the native click sends may dispose the table
    const MouseDown press = sendMouseDownEvent(KIT::MouseDown, mouse::LEFT, WM_LBUTTONDOWN, wParam, lParam);
    if (!press.reachedList || isDisposed() || !(style & KIT::CHECK)) return press.result;
    LVHITTESTINFO info{};
    info.pt = {OS::getSignedLowWord(lParam), OS::getSignedHighWord(lParam)};
    send(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
    if (info.iItem != -1 && info.flags == LVHT_ONITEMSTATEICON) toggleCheck(info.iItem);
    return press.result;
}

Result Table::onRButtonDown(WPARAM wParam, LPARAM lParam) {
    return sendMouseDownEvent(KIT::MouseDown, mouse::RIGHT, WM_RBUTTONDOWN, wParam, lParam).result;
}

Result Table::onLButtonDblClk(WPARAM wParam, LPARAM lParam) {
    return buttonDoubleClick(mouse::LEFT, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, wParam, lParam);
}

Result Table::onRButtonDblClk(WPARAM wParam, LPARAM lParam) {
    return buttonDoubleClick(mouse::RIGHT, WM_RBUTTONDOWN, WM_RBUTTONDBLCLK, wParam, lParam);
}

Result Table::buttonDoubleClick(int button, UINT downMsg, UINT msg, WPARAM wParam, LPARAM lParam) {
    const auto alive = keepAlive(this);  // MouseDown and MouseDoubleClick listeners may dispose the table
    LVHITTESTINFO info{};
    info.pt = {OS::getSignedLowWord(lParam), OS::getSignedHighWord(lParam)};
    send(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
    display->captureChanged = false;
    sendMouseEvent(KIT::MouseDown, button, handle, static_cast<int>(downMsg), wParam, lParam);
    const bool allowed =
        !isDisposed() && sendMouseEvent(KIT::MouseDoubleClick, button, handle, static_cast<int>(msg), wParam, lParam);
    if (isDisposed()) return OS::ZERO;
    auto takeCapture = [&] {
        if (!display->captureChanged && !isDisposed() && GetCapture() != handle) SetCapture(handle);
    };
    // Double clicks on empty space never reach the list.
    if (button == mouse::LEFT) {
        if (!allowed) {
            takeCapture();
            return OS::ZERO;
        }
        if (info.iItem != -1) callWindowProc(handle, msg, wParam, lParam);
        takeCapture();
        if ((style & KIT::CHECK) && info.iItem != -1 && (info.flags & LVHT_ONITEMSTATEICON) && !isDisposed()) {
            toggleCheck(info.iItem);
        }
        return OS::ZERO;
    }
    if (allowed && info.iItem != -1) callWindowProc(handle, msg, wParam, lParam);
    takeCapture();
    return OS::ZERO;
}

Result Table::onMouseHover(WPARAM wParam, LPARAM lParam) {
    Result r = Composite::onMouseHover(wParam, lParam);
    const LRESULT bits = send(LVM_GETEXTENDEDLISTVIEWSTYLE);
    if (bits & (LVS_EX_TRACKSELECT | LVS_EX_ONECLICKACTIVATE | LVS_EX_TWOCLICKACTIVATE)) return r;
    return OS::ZERO;
}

// ---- Focus, redraw, size -------------------------------------------------------------------------

Result Table::onGetObject(WPARAM wParam, LPARAM lParam) {
    // Check-box rows need our answers from the first request on.
    if (!accessible && (style & KIT::CHECK)) accessible = createAccessible();
    return Control::onGetObject(wParam, lParam);
}

Result Table::onSetFocus(WPARAM wParam, LPARAM lParam) {
    Result r = Composite::onSetFocus(wParam, lParam);
    if (isDisposed()) return r;
    if (itemImageList || (style & KIT::CHECK)) InvalidateRect(handle, nullptr, FALSE);
    if (nativeCount() != 0 && nextRow(-1, LVNI_FOCUSED) == -1) setItemState(0, LVIS_FOCUSED, LVIS_FOCUSED);
    return r;
}

Result Table::onKillFocus(WPARAM wParam, LPARAM lParam) {
    Result r = Composite::onKillFocus(wParam, lParam);
    if (!isDisposed() && (itemImageList || (style & KIT::CHECK))) InvalidateRect(handle, nullptr, FALSE);
    return r;
}

Result Table::onSetRedraw(WPARAM wParam, LPARAM lParam) {
    if (Result r = Composite::onSetRedraw(wParam, lParam)) return r;
    if (wParam == 1) {
        // Transparent again for whatever made it so (a background image, too).
        const bool wasTransparent = std::exchange(opaqueWhileNoRedraw, false);
        if ((wasTransparent || hooksOwnerDraw()) && send(LVM_GETBKCOLOR) != static_cast<LRESULT>(CLR_NONE)) {
            send(LVM_SETBKCOLOR, 0, CLR_NONE);
        }
    }
    const LRESULT code = callWindowProc(handle, WM_SETREDRAW, wParam, lParam);
    // An opaque background while drawing is off.
    if (wParam == 0 && send(LVM_GETBKCOLOR) == static_cast<LRESULT>(CLR_NONE)) {
        send(LVM_SETBKCOLOR, 0, 0xFFFFFF);
        opaqueWhileNoRedraw = true;
    }
    return controls::resultOf(code);
}

Result Table::onSize(WPARAM wParam, LPARAM lParam) {
    if (suppressResize) return std::nullopt;
    if (hooks(KIT::EraseItem) || hooks(KIT::PaintItem)) InvalidateRect(handle, nullptr, TRUE);
    if (resizeCount != 0) {
        wasResized = true;
        return std::nullopt;
    }
    return Composite::onSize(wParam, lParam);
}

Result Table::onHScroll(WPARAM wParam, LPARAM lParam) { return scroll(WM_HSCROLL, wParam, lParam); }

Result Table::onVScroll(WPARAM wParam, LPARAM lParam) { return scroll(WM_VSCROLL, wParam, lParam); }

Result Table::scroll(UINT msg, WPARAM wParam, LPARAM lParam) {
    const bool gridLines = (send(LVM_GETEXTENDEDLISTVIEWSTYLE) & LVS_EX_GRIDLINES) != 0;
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_POS;
    if (msg == WM_HSCROLL && gridLines) GetScrollInfo(handle, SB_HORZ, &info);
    const int oldPosition = info.nPos;
    // Many columns on a long page: one repaint after the scroll instead of
    // the list's own strip by strip.
    constexpr int FAST_SCROLL_COLUMNS = 32;
    constexpr int FAST_SCROLL_ROWS = 16;
    const bool fastScroll = LOWORD(wParam) != SB_ENDSCROLL && OS::COMCTL32_MAJOR >= 6 &&
                            columnCount > FAST_SCROLL_COLUMNS && send(LVM_GETCOUNTPERPAGE) > FAST_SCROLL_ROWS &&
                            drawCount == 0 && windowVisible();
    const auto alive = keepAlive(this);  // scroll-bar Selection listeners may dispose the table
    if (fastScroll) DefWindowProcW(handle, WM_SETREDRAW, 0, 0);
    auto drawAgain = [this] {
        DefWindowProcW(handle, WM_SETREDRAW, 1, 0);
        RedrawWindow(handle, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
    };
    // A scroll-bar Selection listener that throws must not leave drawing off
    // (and the list hidden: WM_SETREDRAW 0 clears WS_VISIBLE).
    kithelper::OnExit drawingBack([&] {
        if (fastScroll && !isDisposed()) drawAgain();
    });
    Result r;
    {
        NativeProcedures native(this);
        r = msg == WM_HSCROLL ? Composite::onHScroll(wParam, lParam) : Composite::onVScroll(wParam, lParam);
        if (isDisposed()) return r;
        drawingBack.release();
        if (fastScroll) {
            drawAgain();
            if (OS::WIN32_VERSION >= OS::makeVersion(6, 0)) paintShownColumns();
        }
    }
    if (!gridLines) return r;
    // The list scrolls its grid lines with the rows; the strip that comes in
    // is drawn again whole.
    RECT client{};
    GetClientRect(handle, &client);
    if (msg == WM_HSCROLL) {
        GetScrollInfo(handle, SB_HORZ, &info);
        if (info.nPos < oldPosition) {
            client.right = client.left + oldPosition - info.nPos + 1;
            InvalidateRect(handle, &client, TRUE);
        }
        return r;
    }
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
    case SB_LINEDOWN: {
        const int rowHeight = nativeRowHeight();
        if (headerHandle && getHeaderVisible()) client.top += getHeaderHeight();
        if (LOWORD(wParam) == SB_LINEDOWN) {
            client.top = client.bottom - 1 - rowHeight;
        } else {
            client.bottom = client.top + rowHeight + 1;
        }
        InvalidateRect(handle, &client, TRUE);
        break;
    }
    case SB_PAGEUP:
    case SB_PAGEDOWN: InvalidateRect(handle, nullptr, TRUE); break;
    default: break;
    }
    return r;
}

std::vector<bool> Table::shownColumns() const {
    RECT client{};
    GetClientRect(handle, &client);
    std::vector<bool> shown(static_cast<size_t>(columnCount), true);
    for (int i = 0; i < columnCount; ++i) {
        RECT header{};
        if (!headerRect(i, &header)) continue;  // already in the list's coordinates
        RECT common{};
        shown[static_cast<size_t>(i)] = IntersectRect(&common, &header, &client) != 0;
    }
    return shown;
}

void Table::paintShownColumns() {
    // Cells of columns scrolled out of sight are answered empty by the
    // display without asking the table: only what shows is filled.
    const Display::ShownColumnsScope shortcut(display, GetParent(handle), shownColumns());
    UpdateWindow(handle);
}

bool Table::hasChildren() const {
    for (HWND child = GetWindow(handle, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (child != headerHandle) return true;
    }
    return false;
}

bool Table::isOptimizedRedraw() const {
    return (style & KIT::H_SCROLL) && (style & KIT::V_SCROLL) && !hasChildren() && !hooks(KIT::Paint) &&
           !display->filters(KIT::Paint);
}

void Table::afterListCalls() {
    if (destroyAfterCall) DestroyWindow(std::exchange(destroyAfterCall, nullptr));
    if (handle && countAfterCall >= 0) {
        const int count = std::exchange(countAfterCall, -1);
        send(LVM_SETITEMCOUNT, static_cast<WPARAM>(count), LVSICF_NOSCROLL);
        InvalidateRect(handle, nullptr, TRUE);
    }
}

Table::NativeProcedures::NativeProcedures(Table* table) : call(table) {
    // Scrolling and paging repaint many rows: the native procedures answer
    // them directly, without the toolkit's dispatch in between.
    if (!table->isOptimizedRedraw() || !TableProc) return;
    list.emplace(table->handle, TableProc);
    if (table->headerHandle && HeaderProc) header.emplace(table->headerHandle, HeaderProc);
}

void Table::updateWindow(bool all) {
    NativeProcedures native(this);
    Composite::updateWindow(all);
}

Result Table::onContextMenu(WPARAM wParam, LPARAM lParam) {
    // The list's drag loop being cancelled by a press sends one: not a menu request.
    if (!display->runDragDrop) return OS::ZERO;
    return Composite::onContextMenu(wParam, lParam);
}

Result Table::wmMeasureChild(WPARAM, LPARAM lParam) {
    if (!lParam) return std::nullopt;  // sent without its record
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    measure->itemHeight = static_cast<UINT>(itemHeight != -1 ? itemHeight : nativeRowHeight());
    return std::nullopt;
}

// ---- Notifications -------------------------------------------------------------------------------

Result Table::wmNotify(WPARAM wParam, LPARAM lParam) {
    if (!lParam) return std::nullopt;  // sent without its record
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    Result r;
    HWND itemTips = reinterpret_cast<HWND>(send(LVM_GETTOOLTIPS));
    if (itemTips && hdr->hwndFrom == itemTips) {
        r = wmNotifyToolTip(hdr, wParam, lParam);
    } else if (headerHandle && hdr->hwndFrom == headerHandle) {
        r = wmNotifyHeader(hdr, wParam, lParam);
    }
    if (r) return r;
    return Composite::wmNotify(wParam, lParam);
}

Result Table::wmNotifyChild(NMHDR* hdr, WPARAM wParam, LPARAM lParam) {
    if (!hdr) return std::nullopt;
    // The header's notifications come through wmNotify as well; answer them once.
    if (hdr->hwndFrom == handle) return wmNotifyList(hdr, wParam, lParam);
    return std::nullopt;
}

Result Table::wmNotifyList(NMHDR* hdr, WPARAM, LPARAM lParam) {
    switch (hdr->code) {
    case LVN_ODFINDITEMA:
    case LVN_ODFINDITEMW:
        // No incremental search over rows the application has not given.
        if (style & KIT::VIRTUAL) return Result(-1);
        return std::nullopt;
    case LVN_GETDISPINFOA:
    case LVN_GETDISPINFOW: return getDispInfo(reinterpret_cast<NMLVDISPINFOW*>(lParam));
    case NM_CUSTOMDRAW: {
        if (!customDraw && !findImageControl() && IsWindowEnabled(handle) && !(explorerTheme && columnCount == 0)) {
            return std::nullopt;
        }
        return customDrawList(reinterpret_cast<NMLVCUSTOMDRAW*>(lParam));
    }
    case LVN_MARQUEEBEGIN:
        if ((style & KIT::SINGLE) || hooks(KIT::MouseDown) || hooks(KIT::MouseUp)) return OS::ONE;
        if ((style & KIT::RIGHT_TO_LEFT) && findImageControl()) return OS::ONE;
        return std::nullopt;
    case LVN_BEGINDRAG:
    case LVN_BEGINRDRAG:
        if (keyDown(VK_LBUTTON)) {
            dragBegun = true;
            if (hdr->code == LVN_BEGINDRAG) {
                const DWORD pos = GetMessagePos();
                POINT pt{OS::getSignedLowWord(pos), OS::getSignedHighWord(pos)};
                ScreenToClient(handle, &pt);
                sendDragEvent(mouse::LEFT, pt.x, pt.y);
            }
        }
        return std::nullopt;
    case LVN_COLUMNCLICK: {
        const int index = reinterpret_cast<NMLISTVIEW*>(lParam)->iSubItem;
        if (index >= 0 && index < columnCount) columns[static_cast<size_t>(index)]->postEvent(KIT::Selection);
        return std::nullopt;
    }
    case LVN_ITEMACTIVATE: {
        const int row = reinterpret_cast<NMITEMACTIVATE*>(lParam)->iItem;
        if (!suppressActivate && row != -1) {
            auto event = make<Event>();
            event->item = getItemForIndex(row);
            postEventRecord(KIT::DefaultSelection, event);
        }
        return std::nullopt;
    }
    case LVN_ODSTATECHANGED: {
        auto* info = reinterpret_cast<NMLVODSTATECHANGE*>(lParam);
        if ((style & KIT::VIRTUAL) && !suppressSelectionEvents &&
            ((info->uOldState ^ info->uNewState) & LVIS_SELECTED)) {
            wasSelected = true;
        }
        return std::nullopt;
    }
    case LVN_ITEMCHANGED: itemChanged(reinterpret_cast<NMLISTVIEW*>(lParam)); return std::nullopt;
    default: return std::nullopt;
    }
}

Result Table::getDispInfo(NMLVDISPINFOW* info) {
    LVITEMW& lvItem = info->item;
    if ((style & KIT::VIRTUAL) && itemsChanging) {
        // No data request inside an insert or delete: the row asks again later.
        send(LVM_REDRAWITEMS, static_cast<WPARAM>(lvItem.iItem), lvItem.iItem);
        return std::nullopt;
    }
    // Indexes come from the control: rows and columns are checked.
    if (lvItem.iItem < 0 || lvItem.iItem >= nativeCount()) return std::nullopt;
    const int column = lvItem.iSubItem;
    if (column < 0 || column >= std::max(1, columnCount)) return std::nullopt;
    TableItem* item = getItemForIndex(lvItem.iItem);
    if (!item) return std::nullopt;
    const auto alive = keepAlive(item);  // SetData listeners may dispose the item
    if (!item->cached) {
        if (style & KIT::VIRTUAL) {
            lastIndexOf = lvItem.iItem;
            const int walked = nativeCount();
            const bool answered = checkDataAt(item, lvItem.iItem, false);
            holdCountForCall(walked);
            if (!answered || lvItem.iItem >= nativeCount()) return std::nullopt;
            if (setScrollWidth(fixScrollWidth ? nullptr : item, true)) InvalidateRect(handle, nullptr, TRUE);
        }
        item->cached = true;
    }
    if (lvItem.mask & LVIF_TEXT) {
        const std::string* text = nullptr;
        if (column == 0) {
            text = &item->text;
        } else if (static_cast<size_t>(column) < item->columnTexts.size()) {
            text = &item->columnTexts[static_cast<size_t>(column)];
        }
        // A buffer of no room gets nothing written.
        if (text && lvItem.pszText && lvItem.pszText != LPSTR_TEXTCALLBACKW && lvItem.cchTextMax > 0) {
            std::wstring wide = OS::toWide(*text);
            // An empty first cell shows (and measures) as one space; a tip asks for the real text.
            if (wide.empty() && column == 0 && !tipRequested) wide = L" ";
            const size_t room = static_cast<size_t>(lvItem.cchTextMax) - 1;
            // Cut to the room, never between the halves of a surrogate pair.
            const size_t length = internal::win32::utf16::fittingLength(std::wstring_view(wide), room);
            std::copy_n(wide.data(), length, lvItem.pszText);
            lvItem.pszText[length] = 0;
        }
    }
    if (lvItem.mask & LVIF_IMAGE) {
        graphics::Image* image = column == 0 ? item->image.get() : item->cells.slotImage(column);
        if (image) lvItem.iImage = imageIndex(image, column);
    }
    if ((lvItem.mask & LVIF_STATE) && column == 0) {
        // State images: 1 clear, 2 ticked, 3 and 4 the same grayed.
        const int index = 1 + (item->checked ? 1 : 0) + (item->grayed ? 2 : 0);
        lvItem.state = INDEXTOSTATEIMAGEMASK(index);
        lvItem.stateMask = LVIS_STATEIMAGEMASK;
    }
    if ((lvItem.mask & LVIF_INDENT) && column == 0) lvItem.iIndent = item->imageIndent;
    return std::nullopt;
}

void Table::endTempFullRowSelect() {
    if (!tempFullRowSelect) return;
    tempFullRowSelect = false;
    DefWindowProcW(handle, WM_SETREDRAW, 1, 0);
    send(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, 0);
}

void Table::itemChanged(NMLISTVIEW* info) {
    // The row is selected: the list paints again while the press goes on
    // (a drag may follow).
    endTempFullRowSelect();
    if (!suppressSelectionEvents && (info->uChanged & LVIF_STATE)) {
        if (info->iItem == -1 || ((info->uOldState ^ info->uNewState) & LVIS_SELECTED)) wasSelected = true;
    }
    if ((hooks(KIT::EraseItem) || hooks(KIT::PaintItem)) && headerHandle &&
        SendMessageW(headerHandle, HDM_GETITEMCOUNT, 0, 0) > 0) {
        forceResize();
        if (info->iItem == -1) return;
        // The row's part right of the last column is drawn by nobody else.
        RECT row{}, last{}, client{};
        const int count = static_cast<int>(SendMessageW(headerHandle, HDM_GETITEMCOUNT, 0, 0));
        const int lastIndex = static_cast<int>(SendMessageW(headerHandle, HDM_ORDERTOINDEX, count - 1, 0));
        if (itemRect(info->iItem, LVIR_BOUNDS, &row) && headerRect(lastIndex, &last)) {
            GetClientRect(handle, &client);
            RECT band{last.right, row.top, client.right, row.bottom};
            InvalidateRect(handle, &band, TRUE);
        }
    }
}

}  // namespace kit::widgets
