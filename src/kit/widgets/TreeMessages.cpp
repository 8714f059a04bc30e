// Tree: the window procedure of its three windows (tree, frame, header), the
// keyboard and mouse rules of selection and check boxes, and the native
// notifications that become toolkit events.
#include <algorithm>
#include <utility>

#include "kit/KIT.h"
#include "kit/accessibility/Accessible.h"
#include "kit/internal/win32/Keys.h"
#include "kit/internal/win32/OS.h"
#include "kit/internal/win32/Utf16.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/MouseButtons.h"
#include "kit/widgets/OwnerDraw.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeColumn.h"
#include "kit/widgets/TreeItem.h"
#include "kit/kithelper/Scopes.h"
#include "kit/widgets/WidgetScopes.h"

namespace kit::widgets {

using kit::internal::win32::OS;
using kithelper::FlagScope;

namespace {

// The state-image index of a check box toggles between checked and not,
// keeping the grayed half: 1 <-> 2, 3 <-> 4.
int toggledCheckIndex(int index) { return (index % 2 == 1) ? index + 1 : index - 1; }

bool keyDown(int virtualKey) { return GetKeyState(virtualKey) < 0; }

bool isKeyScrollOrSize(UINT msg) {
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
    case WM_SIZE: return true;
    default: return false;
    }
}
}  // namespace

// ---- Window procedures ---------------------------------------------------------------------------

LRESULT Tree::windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!handle) return 0;
    if (hwnd == headerHandle) return headerProc(hwnd, msg, wParam, lParam);
    if (hwnd == frameHandle) return frameProc(hwnd, msg, wParam, lParam);
    if (msg == Display::DragImageMessage && msg != 0 &&
        ((style & KIT::MULTI) || hooks(KIT::EraseItem) || hooks(KIT::PaintItem))) {
        return dragImage(lParam);
    }
    if (msg == WM_KEYDOWN && wParam == VK_MULTIPLY) return expandAllKey(hwnd, wParam, lParam);
    if (pendingRows.empty()) return Composite::windowProc(hwnd, msg, wParam, lParam);
    prepareRows(msg, wParam, lParam);
    const auto alive = keepAlive(this);  // handlers may dispose the tree
    const bool movesCaret = msg == WM_CHAR || msg == WM_KEYDOWN || (msg == TVM_SELECTITEM && wParam == TVGN_CARET);
    const HTREEITEM caretBefore = movesCaret ? caretHandle() : nullptr;
    const LRESULT code = Composite::windowProc(hwnd, msg, wParam, lParam);
    if (isDisposed() || !handle) return code;
    if (msg == TVM_ENSUREVISIBLE) {
        ensureRowShown(reinterpret_cast<HTREEITEM>(lParam));
    } else if (movesCaret) {
        // A key or a selection that moved the caret shows it.
        if (HTREEITEM caret = caretHandle(); caret != caretBefore) ensureRowShown(caret);
    }
    return code;
}

// "*" opens the caret item and everything below it. The control opens one
// item after the other and scrolls for each so that its children show; it
// counts those scrolls in items, and a placeholder of a long virtual list
// stands for many rows: after groups opened before were opened again, the
// view ended among the last group's programs, far from the caret item, and
// every step repainted. The steps run with painting off, and the caret item
// is then brought back into view (the control refuses to make it the first
// visible item in that state, but shows it on request). A virtual tree's
// items are opened by the tree itself (expandAllRows).
LRESULT Tree::expandAllKey(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    const auto alive = keepAlive(this);  // Expand listeners may dispose the tree
    const HTREEITEM caret = caretHandle();
    // Painting off for the window too: a paint the steps cause would find
    // the control not drawing and leave the tree blank until they end.
    setRedraw(false);
    LRESULT code = 0;
    try {
        code = Composite::windowProc(hwnd, WM_KEYDOWN, wParam, lParam);
    } catch (...) {
        if (!isDisposed() && handle) setRedraw(true);
        throw;
    }
    if (isDisposed() || !handle) return code;
    setRedraw(true);
    if (caret && caret == caretHandle()) {
        const std::optional<int> row = viewRow(caret);
        const int rows = std::max(1, static_cast<int>(send(TVM_GETVISIBLECOUNT)));
        // The rows it brings into view are made on the way (prepareRows).
        if (!row || *row < 0 || *row >= rows) send(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(caret));
    }
    return code;
}

// The control opens an item and then, in turn, each child it knows to have
// children. A virtual row knows that only once its data has been asked for,
// which happens when it is painted, and painting is off while "*" runs: the
// children of an item never opened had none, and only the first level
// opened. Here each opened item's rows are asked for their data before they
// are looked at. Rows not made yet (behind a placeholder) stay closed, as
// the control leaves them.
void Tree::expandAllRows(HTREEITEM hItem) {
    const auto alive = keepAlive(this);  // Expand and SetData listeners may dispose the tree
    std::vector<HTREEITEM> waiting;
    if (hItem) waiting.push_back(hItem);
    while (!waiting.empty()) {
        const HTREEITEM hParent = waiting.back();
        waiting.pop_back();
        // A listener may have removed the row, or left it without children.
        if (!parents.contains(hParent) || countChildren(hParent) == 0) continue;
        send(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(hParent));
        if (isDisposed() || !handle) return;
        const std::vector<HTREEITEM> children = childHandles(hParent);
        for (HTREEITEM child : children) {
            if (!parents.contains(child)) continue;
            TreeItem* item = getItemForIndex(child, itemParam(child));
            if (item && !item->isDisposed() && !checkData(item, false) && (isDisposed() || !handle)) return;
        }
        // The first child is opened first, as the control does.
        waiting.insert(waiting.end(), children.rbegin(), children.rend());
    }
}

LRESULT Tree::dragImage(LPARAM lParam) {
    // The selected rows on screen make the image, ten at most.
    constexpr int MOST_ROWS = 10;
    std::vector<Ref<TreeItem>> selected;
    collectSelected(nextItem(nullptr, TVGN_FIRSTVISIBLE), &selected, MOST_ROWS, false);
    std::vector<RECT> rows;
    for (const Ref<TreeItem>& item : selected) {
        const RECT row =
            item->computeBounds(0, CellPart::Both, CellExtent::Content, CellExtent::Content, CellClip::None, nullptr);
        if (row.right > row.left && row.bottom > row.top) rows.push_back(row);
    }
    return answerDragImage(handle, rows, (style & KIT::FULL_SELECTION) != 0, (style & KIT::MIRRORED) != 0, lParam);
}

LRESULT Tree::headerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CAPTURECHANGED: repaintHeaderOnCaptureLoss(hwnd, lParam); break;
    case WM_MOUSELEAVE: updateHeaderToolTips(); break;
    case WM_NOTIFY:
        if (isHeaderTipNotify(lParam)) return SendMessageW(handle, msg, wParam, lParam);
        break;
    case WM_SETCURSOR:
        if (setHeaderDividerCursor(hwnd, wParam, lParam, [this](int index) { return columnAt(index); })) return 1;
        break;
    default: break;
    }
    return callWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT Tree::frameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const auto alive = keepAlive(this);  // Move and Resize listeners may dispose the tree
    switch (msg) {
    case WM_MOVE: sendMoveEvent(); return 0;
    case WM_SIZE: {
        updateScrollWidth();
        if (suppressResize) return 0;
        setResizeChildren(false);
        const LRESULT code = callWindowProc(hwnd, msg, wParam, lParam);
        sendResizeEvent();
        if (isDisposed()) return 0;
        if (layout_) {
            markLayout(/*changed=*/false, /*all=*/false);
            updateLayout(/*resize=*/false, /*all=*/false);
        }
        setResizeChildren(true);
        updateScrollBar();
        return code;
    }
    case WM_SYSCOLORCHANGE:
    case WM_COMMAND: return SendMessageW(handle, msg, wParam, lParam);
    case WM_NOTIFY: {
        Result r = onNotify(wParam, lParam);
        return r ? *r : callWindowProc(hwnd, msg, wParam, lParam);
    }
    case WM_NCPAINT:
        if (Result r = wmNCPaint(hwnd, wParam, lParam)) return *r;
        break;
    case WM_PRINT:
        if (Result r = wmPrint(hwnd, wParam, lParam)) return *r;
        break;
    case WM_HSCROLL: {
        if (lParam == 0 || reinterpret_cast<HWND>(lParam) == hwnd) {
            if (horizontalBar) wmScroll(horizontalBar.get(), true, hwnd, msg, wParam, lParam);
        }
        updateScrollWidth();
        return 0;
    }
    case WM_VSCROLL: {
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_ALL;
        GetScrollInfo(hwnd, SB_VERT, &info);
        if (OS::WIN32_VERSION >= OS::makeVersion(6, 0) && LOWORD(wParam) == SB_THUMBTRACK) {
            info.nPos = info.nTrackPos;
        }
        SetScrollInfo(handle, SB_VERT, &info, TRUE);
        const LRESULT code = SendMessageW(handle, WM_VSCROLL, wParam, lParam);
        GetScrollInfo(handle, SB_VERT, &info);
        SetScrollInfo(hwnd, SB_VERT, &info, TRUE);
        return code;
    }
    default: break;
    }
    return callWindowProc(hwnd, msg, wParam, lParam);
}

Tree::NativeCall::~NativeCall() {
    if (--tree_->nativeCalls == 0 && tree_->destroyAfterCall) {
        DestroyWindow(std::exchange(tree_->destroyAfterCall, nullptr));
    }
}

LRESULT Tree::callWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!handle) return 0;
    if (hwnd == frameHandle && frameHandle) return DefWindowProcW(hwnd, msg, wParam, lParam);
    if (hwnd == headerHandle && headerHandle) {
        // The header notifies the frame from inside its own procedure (a
        // width changed, a column clicked): listeners run then.
        NativeCall call(this);
        return CallWindowProcW(HeaderProc, hwnd, msg, wParam, lParam);
    }
    if (msg == WM_SETFOCUS && (style & KIT::MULTI) && !caretHandle()) {
        // Focus puts the caret on the first visible item without selecting it.
        if (HTREEITEM first = nextItem(nullptr, TVGN_FIRSTVISIBLE)) {
            const bool wasSelected = isItemSelectedNative(first);
            selectingHandle = first;
            {
                SelectionScope held(nativeSelection, {.quiet = true, .keep = true, .restore = true});
                send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(first));
            }
            selectingHandle = nullptr;
            if (!wasSelected) setItemSelectedNative(first, false);
        }
    }
    if (msg == WM_PAINT) followPointer();
    if (msg == WM_LBUTTONDBLCLK && doubleClickPoint) doubleClickPassedOn = true;
    if (msg == WM_SYSKEYDOWN && (wParam == VK_F10 || wParam == VK_MENU)) {
        // The control takes every system key as a key of its own and never
        // hands it on, so the system never learnt that F10 or Alt went down
        // and its release did not activate the menu bar. Those two are the
        // system's, as in every other control.
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    if (msg == WM_KEYDOWN && wParam == VK_MULTIPLY && (style & KIT::VIRTUAL)) {
        expandAllRows(caretHandle());
        return 0;
    }
    // Keys, characters, scrolling and sizing make the control move rows or
    // scroll on its own; fonts, timers and the mouse may too.
    const bool keyScrollOrSize = isKeyScrollOrSize(msg);
    const bool scrolls = keyScrollOrSize || msg == WM_SETFONT || msg == WM_TIMER || msg == WM_MOUSEHOVER ||
                         msg == WM_MOUSELEAVE || (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST);
    HTREEITEM topBefore = nullptr;
    const bool imageBackground = scrolls && findImageControl() != nullptr;
    if (imageBackground) topBefore = nextItem(nullptr, TVGN_FIRSTVISIBLE);
    // Over an image the control's own partial repaints (scrolled bits, moved
    // rows) would tear the picture: it paints nothing meanwhile and the whole
    // tree is repainted after. Ctrl and Shift alone move nothing.
    const bool modifierOnly = msg == WM_KEYDOWN && (wParam == VK_CONTROL || wParam == VK_SHIFT);
    const bool redrawOff = imageBackground && drawCount == 0 && windowVisible() && keyScrollOrSize && !modifierOnly;
    if (redrawOff) DefWindowProcW(handle, WM_SETREDRAW, 0, 0);
    const LRESULT code = CallWindowProcW(windowClassProc(), hwnd, msg, wParam, lParam);
    if (redrawOff && handle) {
        DefWindowProcW(handle, WM_SETREDRAW, 1, 0);
        InvalidateRect(handle, nullptr, TRUE);
        if (headerHandle) InvalidateRect(headerHandle, nullptr, TRUE);
    }
    if (msg == WM_PAINT) {
        look.firstPaintDone = true;
        return code;
    }
    if (imageBackground && handle && topBefore != nextItem(nullptr, TVGN_FIRSTVISIBLE)) {
        InvalidateRect(handle, nullptr, TRUE);  // the image scrolls with the items
    }
    if (scrolls && handle) updateScrollBar();
    return code;
}

// The control underlines the row it last saw the pointer over, and looks
// again only when the pointer moves or leaves: rows that moved under a
// still pointer (keys, the wheel, rows opened or closed, made or removed)
// kept the underline where the pointer no longer was, even after the
// pointer had left the window. Before each paint the control is told where
// the pointer is now.
void Tree::followPointer() {
    if (!(GetWindowLongPtrW(handle, GWL_STYLE) & TVS_TRACKSELECT)) return;
    POINT pt{};
    if (!GetCursorPos(&pt)) return;
    const bool over = WindowFromPoint(pt) == handle;
    ScreenToClient(handle, &pt);
    RECT client{};
    GetClientRect(handle, &client);
    if (over && PtInRect(&client, pt)) {
        CallWindowProcW(windowClassProc(), handle, WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
    } else {
        CallWindowProcW(windowClassProc(), handle, WM_MOUSELEAVE, 0, 0);
    }
}

// ---- Keys ----------------------------------------------------------------------------------------

Result Tree::onKeyDown(WPARAM wParam, LPARAM lParam) {
    Result r = Composite::onKeyDown(wParam, lParam);
    if (r) return r;
    switch (wParam) {
    case VK_SPACE: return OS::ZERO;  // WM_CHAR does the work
    case VK_ADD:
        if (keyDown(VK_CONTROL) && headerHandle) {
            for (const Ref<TreeColumn>& column : getColumns()) {
                if (!column->isDisposed() && column->getResizable()) column->pack();
            }
        }
        return std::nullopt;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END: {
        send(WM_CHANGEUISTATE, UIS_INITIALIZE, 0);
        if (!(style & KIT::MULTI)) return std::nullopt;
        HTREEITEM oldCaret = caretHandle();
        if (keyDown(VK_SHIFT) && oldCaret) {
            if (!anchorHandle) anchorHandle = oldCaret;
            LRESULT code;
            {
                SelectionScope quiet(nativeSelection, {.quiet = true, .keep = true});
                code = callWindowProc(handle, WM_KEYDOWN, wParam, lParam);
            }
            HTREEITEM newCaret = caretHandle();
            if (newCaret) {
                // Only the old range goes: items selected elsewhere stay.
                deselectTowardsAnchor(oldCaret);
                selectVisibleRange(anchorHandle, newCaret);
                postSelection(newCaret, 0);
            }
            return resultOf(code);
        }
        if (keyDown(VK_CONTROL) && oldCaret) {
            HTREEITEM target = nullptr;
            switch (wParam) {
            case VK_UP: target = nextItem(oldCaret, TVGN_PREVIOUSVISIBLE); break;
            case VK_DOWN: target = nextItem(oldCaret, TVGN_NEXTVISIBLE); break;
            case VK_HOME: target = firstRoot(); break;
            case VK_END: target = nextItem(nullptr, TVGN_LASTVISIBLE); break;
            case VK_PRIOR:
                target = nextItem(nullptr, TVGN_FIRSTVISIBLE);
                if (target == oldCaret) {
                    // Already at the top of the page: the previous page.
                    send(WM_VSCROLL, SB_PAGEUP, 0);
                    target = nextItem(nullptr, TVGN_FIRSTVISIBLE);
                }
                break;
            default:
                target = lastFullyVisible();
                if (target == oldCaret) {
                    // Already at the bottom of the page: the next page.
                    send(WM_VSCROLL, SB_PAGEDOWN, 0);
                    target = lastFullyVisible();
                }
                break;
            }
            if (target) {
                const bool oldSelected = isItemSelectedNative(oldCaret);
                const bool targetSelected = isItemSelectedNative(target);
                send(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(target));
                // The native caret move would flash the selection onto the row.
                const bool redrawOff = !targetSelected && drawCount == 0 && windowVisible();
                if (redrawOff) DefWindowProcW(handle, WM_SETREDRAW, 0, 0);
                selectingHandle = target;
                {
                    SelectionScope quiet(nativeSelection, {.quiet = true, .keep = true});
                    send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(target));
                }
                selectingHandle = nullptr;
                if (oldSelected) setItemSelectedNative(oldCaret, true);
                if (!targetSelected) setItemSelectedNative(target, false);
                if (redrawOff) repaintCaretRows(oldCaret, target, true);
            }
            return OS::ZERO;
        }
        const LRESULT code = callWindowProc(handle, WM_KEYDOWN, wParam, lParam);
        anchorHandle = caretHandle();
        return resultOf(code);
    }
    default: return std::nullopt;
    }
}

HTREEITEM Tree::lastFullyVisible() {
    RECT client{};
    GetClientRect(handle, &client);
    HTREEITEM last = nullptr;
    for (HTREEITEM h = nextItem(nullptr, TVGN_FIRSTVISIBLE); h; h = nextItem(h, TVGN_NEXTVISIBLE)) {
        RECT row{};
        if (!OS::getTreeItemRect(handle, h, &row, false) || row.bottom > client.bottom) break;
        last = h;
    }
    return last;
}

void Tree::repaintCaretRows(HTREEITEM oldCaret, HTREEITEM newCaret, bool paintingOn) {
    if (paintingOn) DefWindowProcW(handle, WM_SETREDRAW, 1, 0);
    // Older controls paint the selection behind the text only; owner-drawn
    // and full-row looks cover the whole row.
    const bool textOnly = !(style & KIT::FULL_SELECTION) && !hooks(KIT::EraseItem) && !hooks(KIT::PaintItem) &&
                          OS::WIN32_VERSION < OS::makeVersion(6, 0);
    for (HTREEITEM h : {oldCaret, newCaret}) {
        RECT rect{};
        if (h && OS::getTreeItemRect(handle, h, &rect, textOnly)) InvalidateRect(handle, &rect, TRUE);
    }
    if (paintingOn) UpdateWindow(handle);
}

void Tree::deselectTowardsAnchor(HTREEITEM from) {
    const int fromRow = viewRow(from).value_or(0), anchorRow = viewRow(anchorHandle).value_or(0);
    makeRowsBetween(std::min(fromRow, anchorRow), std::max(fromRow, anchorRow));
    RECT fromRect{}, anchorRect{};
    OS::getTreeItemRect(handle, from, &fromRect, false);
    if (!anchorHandle || !OS::getTreeItemRect(handle, anchorHandle, &anchorRect, false)) {
        // The anchor is not on a visible row: the range starts again at the old caret.
        anchorHandle = from;
        setItemSelectedNative(from, false);
        return;
    }
    const UINT direction = anchorRect.top >= fromRect.top ? TVGN_NEXTVISIBLE : TVGN_PREVIOUSVISIBLE;
    scopes::NativeProcScope native(handle, windowClassProc());
    for (HTREEITEM h = from; h; h = nextItem(h, direction)) {
        setItemSelectedNative(h, false);
        if (h == anchorHandle) break;
    }
}

void Tree::selectVisibleRange(HTREEITEM from, HTREEITEM to) {
    if (!from || !to) return;
    // Every row of the range is made: a placeholder inside it would stand for rows left unselected.
    const int fromRow = viewRow(from).value_or(0), toRow = viewRow(to).value_or(0);
    makeRowsBetween(std::min(fromRow, toRow), std::max(fromRow, toRow));
    RECT fromRect{}, toRect{};
    const bool haveFrom = OS::getTreeItemRect(handle, from, &fromRect, false);
    OS::getTreeItemRect(handle, to, &toRect, false);
    if (!haveFrom) {
        // The anchor is not on a visible row: the range starts at the caret.
        anchorHandle = to;
        setItemSelectedNative(to, true);
        return;
    }
    const UINT direction = fromRect.top <= toRect.top ? TVGN_NEXTVISIBLE : TVGN_PREVIOUSVISIBLE;
    scopes::NativeProcScope native(handle, windowClassProc());
    for (HTREEITEM h = from; h; h = nextItem(h, direction)) {
        setItemSelectedNative(h, true);
        if (h == to) break;
    }
    setItemSelectedNative(to, true);
}

Result Tree::onChar(WPARAM wParam, LPARAM lParam) {
    Result r = Composite::onChar(wParam, lParam);
    if (r) return r;
    switch (wParam) {
    case internal::win32::keys::CHAR_SPACE: {
        HTREEITEM caret = caretHandle();
        if (!caret) return OS::ZERO;
        anchorHandle = caret;
        send(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(caret));
        if (style & KIT::CHECK) toggleCheck(caret);
        const bool select = !((style & KIT::MULTI) && keyDown(VK_CONTROL) && isItemSelectedNative(caret));
        setItemSelectedNative(caret, select);
        postSelection(caret, 0);
        if (style & KIT::CHECK) postSelection(caret, KIT::CHECK);
        return OS::ZERO;
    }
    case '\r': postSelection(caretHandle(), -1); return OS::ZERO;
    case internal::win32::keys::CHAR_ESCAPE: return OS::ZERO;
    default: return std::nullopt;
    }
}

void Tree::toggleCheck(HTREEITEM hItem) {
    TVITEMW tvItem{};
    tvItem.mask = TVIF_HANDLE | TVIF_STATE;
    tvItem.hItem = hItem;
    tvItem.stateMask = TVIS_STATEIMAGEMASK;
    if (!send(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tvItem))) return;
    const int index = static_cast<int>((tvItem.state & TVIS_STATEIMAGEMASK) >> 12);
    if (index == 0) return;
    tvItem.state = INDEXTOSTATEIMAGEMASK(toggledCheckIndex(index));
    send(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tvItem));
    // A toggle changes the item's state, it does not move the focus. Wine's
    // tree has no TVM_MAPHTREEITEMTOACCID: the handle names the child.
    NotifyWinEvent(EVENT_OBJECT_STATECHANGE, handle, OBJID_CLIENT,
                   static_cast<LONG>(reinterpret_cast<intptr_t>(hItem)));
}

// Posts Selection (detail 0 or CHECK) or, for detail -1, DefaultSelection.
void Tree::postSelection(HTREEITEM hItem, int detail) {
    auto event = make<Event>();
    if (hItem) event->item = getItemForHandle(hItem);
    if (detail == -1) {
        postEventRecord(KIT::DefaultSelection, event);
        return;
    }
    event->detail = detail;
    postEventRecord(KIT::Selection, event);
}

// ---- Mouse ---------------------------------------------------------------------------------------

Result Tree::onLButtonDown(WPARAM wParam, LPARAM lParam) {
    const auto alive = keepAlive(this);  // MouseDown, MouseUp and DragDetect listeners may dispose the tree
    TVHITTESTINFO hit{};
    hit.pt.x = OS::getSignedLowWord(lParam);
    hit.pt.y = OS::getSignedHighWord(lParam);
    send(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    if (!hit.hItem || (hit.flags & TVHT_ONITEMBUTTON)) return pressExpanderOrEmpty(hit.hItem, wParam, lParam);
    if ((style & KIT::CHECK) && (hit.flags & TVHT_ONITEMSTATEICON)) return pressCheckBox(hit.hItem, wParam, lParam);
    bool selecting = (hit.flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)) != 0 ||
                     (style & KIT::FULL_SELECTION) != 0;
    bool selfSelect = (style & KIT::FULL_SELECTION) && !(GetWindowLongPtrW(handle, GWL_STYLE) & TVS_FULLROWSELECT);
    if (!selecting && hooksMeasureItem() && hitTestMeasured(hit.hItem, hit.pt.x, hit.pt.y)) {
        selecting = selfSelect = true;
    }
    if (!selecting) return pressBesideItem(wParam, lParam);
    return pressItem(hit, selfSelect, wParam, lParam);
}

bool Tree::deliverMouseDown(WPARAM wParam, LPARAM lParam) {
    display->captureChanged = false;
    if (!sendMouseEvent(KIT::MouseDown, mouse::LEFT, handle, WM_LBUTTONDOWN, wParam, lParam)) {
        captureMouse();
        return false;
    }
    return !isDisposed();
}

void Tree::captureMouse() {
    // A listener that moved the capture elsewhere keeps it.
    if (!display->captureChanged && !isDisposed() && GetCapture() != handle) SetCapture(handle);
}

Result Tree::pressExpanderOrEmpty(HTREEITEM hItem, WPARAM wParam, LPARAM lParam) {
    HTREEITEM oldCaret = caretHandle();
    if (!deliverMouseDown(wParam, lParam)) return OS::ZERO;
    const bool collapsing = hItem && (style & KIT::MULTI) && oldCaret &&
                            (send(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(hItem), TVIS_EXPANDED) & TVIS_EXPANDED);
    const bool descendantsDeselected = collapsing && deselectVisibleDescendants(hItem);
    const bool clickedWasSelected = hItem && isItemSelectedNative(hItem);
    LRESULT code;
    dragBegun = false;
    {
        SelectionScope held(nativeSelection, {.quiet = true, .keep = true, .restore = true}, descendantsDeselected);
        code = callWindowProc(handle, WM_LBUTTONDOWN, wParam, lParam);
    }
    if (isDisposed()) return resultOf(code);
    if (caretHandle() != oldCaret) anchorHandle = caretHandle();
    if (dragBegun) captureMouse();
    dragBegun = false;
    if (hItem && !(GetWindowLongPtrW(handle, GWL_STYLE) & TVS_FULLROWSELECT) && !itemImageList) {
        // The control leaves the caret row's focus look behind when the button press moves it.
        RECT rect{};
        if (HTREEITEM caret = caretHandle(); caret && OS::getTreeItemRect(handle, caret, &rect, false)) {
            InvalidateRect(handle, &rect, TRUE);
        }
    }
    if (descendantsDeselected) {
        // The caret may have moved to the collapsed item: it keeps its state.
        if (!clickedWasSelected) setItemSelectedNative(hItem, false);
        postSelection(hItem, 0);
    }
    if (OS::WIN32_VERSION >= OS::makeVersion(6, 0) && GetFocus() != handle) SetFocus(handle);
    return resultOf(code);
}

bool Tree::deselectVisibleDescendants(HTREEITEM hItem) {
    bool deselected = false;
    for (HTREEITEM h = nextItem(hItem, TVGN_NEXTVISIBLE); h; h = nextItem(h, TVGN_NEXTVISIBLE)) {
        bool inside = false;
        for (HTREEITEM p = nextItem(h, TVGN_PARENT); p && !inside; p = nextItem(p, TVGN_PARENT)) {
            inside = p == hItem;
        }
        if (!inside) break;
        if (h == anchorHandle) anchorHandle = nullptr;
        if (isItemSelectedNative(h)) {
            setItemSelectedNative(h, false);
            deselected = true;
        }
    }
    return deselected;
}

Result Tree::pressCheckBox(HTREEITEM hItem, WPARAM wParam, LPARAM lParam) {
    if (!deliverMouseDown(wParam, lParam)) return OS::ZERO;
    captureMouse();
    SetFocus(handle);
    toggleCheck(hItem);
    postSelection(hItem, KIT::CHECK);
    return OS::ZERO;
}

Result Tree::pressBesideItem(WPARAM wParam, LPARAM lParam) {
    if (!deliverMouseDown(wParam, lParam)) return OS::ZERO;
    const LRESULT code = callWindowProc(handle, WM_LBUTTONDOWN, wParam, lParam);
    captureMouse();
    return resultOf(code);
}

Result Tree::pressItem(const TVHITTESTINFO& hit, bool selfSelect, WPARAM wParam, LPARAM lParam) {
    PressedRow before{};
    before.item = hit.hItem;
    before.itemSelected = isItemSelectedNative(hit.hItem);
    before.caret = caretHandle();
    before.caretSelected = before.caret && isItemSelectedNative(before.caret);
    const bool multi = (style & KIT::MULTI) != 0;
    const bool keepOthers = multi && (before.itemSelected || (wParam & MK_CONTROL));
    // Painting the application switched off stays off.
    const bool paintingOff = keepOthers && drawCount == 0 && windowVisible();
    if (keepOthers) {
        // The native press would show the caret's move before the selection
        // is settled: nothing is painted until then.
        if (send(WM_QUERYUISTATE) & UISF_HIDEFOCUS) send(WM_CHANGEUISTATE, UIS_INITIALIZE, 0);
        if (paintingOff) {
            UpdateWindow(handle);
            DefWindowProcW(handle, WM_SETREDRAW, 0, 0);
        }
    } else if (multi) {
        deselectAll();
    }
    if (!deliverMouseDown(wParam, lParam)) {
        if (paintingOff && !isDisposed() && handle) {
            DefWindowProcW(handle, WM_SETREDRAW, 1, 0);
            InvalidateRect(handle, nullptr, TRUE);
        }
        return OS::ZERO;
    }
    LRESULT code;
    selectingHandle = hit.hItem;
    dragBegun = false;
    {
        SelectionScope quiet(nativeSelection, {.quiet = true, .keep = true});
        code = callWindowProc(handle, WM_LBUTTONDOWN, wParam, lParam);
        if (isDisposed()) return resultOf(code);
        HTREEITEM caret = caretHandle();
        if (selfSelect && (!before.caret || (caret == before.caret && before.caret != hit.hItem))) {
            send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(hit.hItem));
        }
        // Only while the button is still down: with the release taken by the
        // native press, the drag detection would wait for the next press.
        if (!dragBegun && (state & DRAG_DETECT_ON) && hooks(KIT::DragDetect) && keyDown(VK_LBUTTON)) {
            bool detect = false, consume = false;
            dragBegun = dragDetect(handle, hit.pt.x, hit.pt.y, false, &detect, &consume);
        }
    }
    selectingHandle = nullptr;
    if (isDisposed()) return resultOf(code);
    if (dragBegun) captureMouse();
    settlePressedSelection(before, wParam, keepOthers, paintingOff);
    if (dragBegun) {
        sendDragEvent(mouse::LEFT, hit.pt.x, hit.pt.y);
    } else if (!(GetWindowLongPtrW(handle, GWL_STYLE) & TVS_DISABLEDRAGDROP)) {
        // The native control consumed the button release.
        sendMouseEvent(KIT::MouseUp, mouse::LEFT, handle, WM_LBUTTONUP, wParam, lParam);
    }
    dragBegun = false;
    if (!isDisposed() && OS::WIN32_VERSION >= OS::makeVersion(6, 0) && GetFocus() != handle) SetFocus(handle);
    return resultOf(code);
}

void Tree::settlePressedSelection(const PressedRow& before, WPARAM wParam, bool keepOthers, bool paintingOff) {
    const bool multi = (style & KIT::MULTI) != 0;
    const bool ctrl = (wParam & MK_CONTROL) != 0, shift = (wParam & MK_SHIFT) != 0;
    HTREEITEM newCaret = caretHandle();
    if (!multi) {
        if (newCaret == before.caret && newCaret) setItemSelectedNative(newCaret, true);
    }
    if (keepOthers) {
        if (newCaret != before.caret || before.caret != before.item) {
            // The native caret move unselected the old caret: a drag of the
            // whole selection, or a Ctrl press, keeps it.
            if (before.caret && before.caretSelected) setItemSelectedNative(before.caret, true);
            if (ctrl && !dragBegun && before.itemSelected) setItemSelectedNative(before.item, false);
        } else if (ctrl) {
            setItemSelectedNative(before.item, !before.itemSelected || dragBegun);
        }
        repaintCaretRows(before.caret, newCaret, paintingOff);
    }
    if (multi && !ctrl && !(before.itemSelected && dragBegun)) {
        deselectAllExcept(newCaret);
        if (shift) {
            if (!anchorHandle) anchorHandle = newCaret;
            selectVisibleRange(anchorHandle, newCaret);
        }
        InvalidateRect(handle, nullptr, TRUE);
    }
    if (!shift) anchorHandle = newCaret;
    if (newCaret) postSelection(newCaret, 0);
}

Result Tree::onLButtonDblClk(WPARAM wParam, LPARAM lParam) {
    TVHITTESTINFO hit{};
    hit.pt.x = OS::getSignedLowWord(lParam);
    hit.pt.y = OS::getSignedHighWord(lParam);
    send(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    if ((style & KIT::CHECK) && hit.hItem && (hit.flags & TVHT_ONITEMSTATEICON)) {
        const auto alive = keepAlive(this);  // MouseDown and MouseDoubleClick listeners may dispose the tree
        display->captureChanged = false;
        sendMouseEvent(KIT::MouseDown, mouse::LEFT, handle, WM_LBUTTONDOWN, wParam, lParam);
        if (isDisposed()) return OS::ZERO;
        const bool doit = sendMouseEvent(KIT::MouseDoubleClick, mouse::LEFT, handle, WM_LBUTTONDBLCLK, wParam, lParam);
        if (doit && !isDisposed()) {
            if (GetCapture() != handle) SetCapture(handle);
            SetFocus(handle);
            toggleCheck(hit.hItem);
            postSelection(hit.hItem, KIT::CHECK);
        } else if (!isDisposed() && GetCapture() != handle) {
            SetCapture(handle);
        }
        return OS::ZERO;
    }
    Result r;
    {
        doubleClickPoint = hit.pt;
        doubleClickPassedOn = false;
        kithelper::OnExit forget([&] { doubleClickPoint.reset(); });
        r = Composite::onLButtonDblClk(wParam, lParam);
    }
    if (!doubleClickPassedOn || isDisposed() || !hit.hItem) return r;
    UINT accepted = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;
    if (style & KIT::FULL_SELECTION) accepted |= TVHT_ONITEMINDENT | TVHT_ONITEMRIGHT;
    bool onItem = (hit.flags & accepted) != 0;
    if (hooksMeasureItem() && !(style & KIT::FULL_SELECTION)) {
        onItem = (hit.flags & TVHT_ONITEMSTATEICON) || hitTestMeasured(hit.hItem, hit.pt.x, hit.pt.y);
    }
    if (onItem) postSelection(hit.hItem, -1);
    return r;
}

Result Tree::onRButtonDown(WPARAM wParam, LPARAM lParam) {
    const auto alive = keepAlive(this);  // MouseDown listeners may dispose the tree
    display->captureChanged = false;
    if (!sendMouseEvent(KIT::MouseDown, mouse::RIGHT, handle, WM_RBUTTONDOWN, wParam, lParam)) {
        if (!display->captureChanged && !isDisposed() && GetCapture() != handle) SetCapture(handle);
        return OS::ZERO;
    }
    if (isDisposed()) return OS::ZERO;
    if (GetFocus() != handle) SetFocus(handle);
    TVHITTESTINFO hit{};
    hit.pt.x = OS::getSignedLowWord(lParam);
    hit.pt.y = OS::getSignedHighWord(lParam);
    send(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    if (hit.hItem) {
        bool onItem = (style & KIT::FULL_SELECTION) || (hit.flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL));
        if (hooksMeasureItem() && !(style & KIT::FULL_SELECTION)) {
            onItem = hitTestMeasured(hit.hItem, hit.pt.x, hit.pt.y);
        }
        if (onItem && !(wParam & (MK_SHIFT | MK_CONTROL)) && !isItemSelectedNative(hit.hItem)) {
            {
                SelectionScope quiet(nativeSelection, {.quiet = true});
                send(TVM_SELECTITEM, TVGN_CARET, 0);
            }
            send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(hit.hItem));
        }
    }
    return OS::ZERO;
}

Result Tree::onMouseMove(WPARAM wParam, LPARAM lParam) {
    Result r = Composite::onMouseMove(wParam, lParam);
    if (!itemToolTipHandle || isDisposed()) return r;
    WPARAM buttons = MK_LBUTTON | MK_MBUTTON | MK_RBUTTON;
    if (display->extraButtonsSeen) buttons |= MK_XBUTTON1 | MK_XBUTTON2;
    if (wParam & buttons) return r;
    TreeItem* item = nullptr;
    int column = 0;
    RECT cell{}, content{};
    // The item tool covers the cell under the pointer only while it is cut off.
    const bool cut =
        findCell(OS::getSignedLowWord(lParam), OS::getSignedHighWord(lParam), &item, &column, &cell, &content);
    if (!item) return r;
    if (!SendMessageW(itemToolTipHandle, TTM_GETCURRENTTOOLW, 0, 0) && IsWindowVisible(itemToolTipHandle)) {
        SendMessageW(itemToolTipHandle, TTM_POP, 0, 0);
    }
    TOOLINFOW info{};
    info.cbSize = sizeof(info);
    info.uFlags = TTF_SUBCLASS | TTF_TRANSPARENT;
    info.hwnd = handle;
    info.uId = reinterpret_cast<UINT_PTR>(handle);
    if (cut) info.rect = cell;
    SendMessageW(itemToolTipHandle, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&info));
    return r;
}

// ---- Focus, scrolling, size ----------------------------------------------------------------------

Result Tree::onGetObject(WPARAM wParam, LPARAM lParam) {
    // Check boxes and a frame window need our answers from the first request on.
    if (!accessible && ((style & KIT::CHECK) || frameHandle)) accessible = createAccessible();
    return Control::onGetObject(wParam, lParam);
}

Result Tree::onSetFocus(WPARAM wParam, LPARAM lParam) {
    if ((style & KIT::MULTI) ||
        (OS::COMCTL32_MAJOR >= 6 && itemImageList && !(GetWindowLongPtrW(handle, GWL_STYLE) & TVS_FULLROWSELECT))) {
        redrawSelection();
    }
    return Composite::onSetFocus(wParam, lParam);
}

Result Tree::onKillFocus(WPARAM wParam, LPARAM lParam) {
    if ((style & KIT::MULTI) ||
        (OS::COMCTL32_MAJOR >= 6 && itemImageList && !(GetWindowLongPtrW(handle, GWL_STYLE) & TVS_FULLROWSELECT))) {
        redrawSelection();
    }
    return Composite::onKillFocus(wParam, lParam);
}

Result Tree::onHScroll(WPARAM wParam, LPARAM lParam) {
    const bool off =
        (style & KIT::DOUBLE_BUFFERED) && ((style & KIT::VIRTUAL) || hooks(KIT::EraseItem) || hooks(KIT::PaintItem));
    if (off) style &= ~KIT::DOUBLE_BUFFERED;
    Result r = Composite::onHScroll(wParam, lParam);
    if (off) style |= KIT::DOUBLE_BUFFERED;
    return r;
}

Result Tree::onVScroll(WPARAM wParam, LPARAM lParam) {
    bool off =
        (style & KIT::DOUBLE_BUFFERED) && ((style & KIT::VIRTUAL) || hooks(KIT::EraseItem) || hooks(KIT::PaintItem));
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
    case SB_LINEDOWN:
    case SB_PAGEUP:
    case SB_PAGEDOWN:
    case SB_TOP:
    case SB_BOTTOM: break;
    default: off = false; break;
    }
    if (off) style &= ~KIT::DOUBLE_BUFFERED;
    Result r = Composite::onVScroll(wParam, lParam);
    if (off) style |= KIT::DOUBLE_BUFFERED;
    return r;
}

Result Tree::onSize(WPARAM wParam, LPARAM lParam) {
    if (GetWindowLongPtrW(handle, GWL_STYLE) & TVS_NOHSCROLL) ShowScrollBar(handle, SB_HORZ, FALSE);
    if (look.explorerTheme && (style & KIT::FULL_SELECTION)) InvalidateRect(handle, nullptr, FALSE);
    if (suppressResize) return std::nullopt;
    return Composite::onSize(wParam, lParam);
}

Result Tree::onMove(WPARAM wParam, LPARAM lParam) {
    if (suppressResize) return std::nullopt;
    return Composite::onMove(wParam, lParam);
}

// ---- Notifications -------------------------------------------------------------------------------

Result Tree::wmNotify(WPARAM wParam, LPARAM lParam) {
    if (!lParam) return std::nullopt;  // sent without its record
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    // The item tip notifies its tool's window, the tree itself: its showing and
    // painting are answered here, its text by the composite's handling.
    if (itemToolTipHandle && hdr->hwndFrom == itemToolTipHandle &&
        (hdr->code == TTN_SHOW || hdr->code == static_cast<UINT>(NM_CUSTOMDRAW))) {
        return wmNotifyToolTip(hdr, wParam, lParam);
    }
    return Composite::wmNotify(wParam, lParam);
}

Result Tree::wmNotifyChild(NMHDR* hdr, WPARAM wParam, LPARAM lParam) {
    if (!hdr) return std::nullopt;
    if (hdr->hwndFrom == headerHandle && headerHandle) return wmNotifyHeader(hdr, wParam, lParam);
    if (hdr->hwndFrom == itemToolTipHandle && itemToolTipHandle) return wmNotifyToolTip(hdr, wParam, lParam);
    if (hdr->hwndFrom == handle) return wmNotifyTree(hdr, wParam, lParam);
    return Composite::wmNotifyChild(hdr, wParam, lParam);
}

Result Tree::wmNotifyTree(NMHDR* hdr, WPARAM, LPARAM lParam) {
    switch (hdr->code) {
    case TVN_GETDISPINFOA:
    case TVN_GETDISPINFOW: return getDispInfo(reinterpret_cast<NMTVDISPINFOW*>(lParam));
    case NM_CUSTOMDRAW:
        if (hooksMeasureItem() && !headerHandle) createParent();
        if (!look.customDrawOn && !findImageControl() && OS::COMCTL32_MAJOR >= 6 && themed() &&
            (!sortColumn || sortDirection == 0)) {
            return guardImageOverhang(reinterpret_cast<NMTVCUSTOMDRAW*>(lParam));
        }
        return customDraw(reinterpret_cast<NMTVCUSTOMDRAW*>(lParam), lParam);
    case NM_DBLCLK: {
        if (hooksMeasureItem()) return OS::ONE;
        if (!hooks(KIT::DefaultSelection)) return std::nullopt;
        // The double click selects; it does not expand as well.
        TVHITTESTINFO hit{};
        if (doubleClickPoint) {
            // The click's own position: the cursor may be elsewhere by
            // now, or never have been there (a posted click).
            hit.pt = *doubleClickPoint;
        } else {
            const DWORD pos = GetMessagePos();
            hit.pt.x = OS::getSignedLowWord(pos);
            hit.pt.y = OS::getSignedHighWord(pos);
            ScreenToClient(handle, &hit.pt);
        }
        send(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        if (hit.hItem && (hit.flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON))) {
            return OS::ONE;
        }
        return std::nullopt;
    }
    case TVN_ITEMCHANGINGA:
    case TVN_ITEMCHANGINGW: {
        if (OS::WIN32_VERSION >= OS::makeVersion(6, 0) && (style & KIT::MULTI) && selectingHandle) {
            auto* change = reinterpret_cast<NMTVITEMCHANGE*>(lParam);
            if (change->hItem != selectingHandle) return OS::ONE;
        }
        return std::nullopt;
    }
    case TVN_SELCHANGINGA:
    case TVN_SELCHANGINGW: {
        auto* info = reinterpret_cast<NMTREEVIEWW*>(lParam);
        if ((style & KIT::MULTI) && nativeSelection.restore) {
            nativeSelection.oldItemWasSelected = info->itemOld.hItem && isItemSelectedNative(info->itemOld.hItem);
            nativeSelection.newItemWasSelected = info->itemNew.hItem && isItemSelectedNative(info->itemNew.hItem);
        }
        if (!nativeSelection.quiet && !nativeSelection.keep) {
            anchorHandle = nullptr;
            if (style & KIT::MULTI) deselectAll();
        }
        return std::nullopt;
    }
    case TVN_SELCHANGEDA:
    case TVN_SELCHANGEDW: {
        auto* info = reinterpret_cast<NMTREEVIEWW*>(lParam);
        if ((style & KIT::MULTI) && nativeSelection.restore) {
            if (nativeSelection.oldItemWasSelected && info->itemOld.hItem) {
                setItemSelectedNative(info->itemOld.hItem, true);
            }
            if (!nativeSelection.newItemWasSelected && nativeSelection.quiet && info->itemNew.hItem) {
                setItemSelectedNative(info->itemNew.hItem, false);
            }
        }
        if (!nativeSelection.quiet) {
            anchorHandle = info->itemNew.hItem;
            auto event = make<Event>();
            if (info->itemNew.hItem) {
                event->item = getItemForIndex(info->itemNew.hItem, itemParam(info->itemNew.hItem));
            }
            postEventRecord(KIT::Selection, event);
        }
        updateScrollBar();
        return std::nullopt;
    }
    case TVN_ITEMEXPANDINGA:
    case TVN_ITEMEXPANDINGW: return itemExpanding(reinterpret_cast<NMTREEVIEWW*>(lParam));
    case TVN_ITEMEXPANDEDA:
    case TVN_ITEMEXPANDEDW: itemExpanded(reinterpret_cast<NMTREEVIEWW*>(lParam)); return std::nullopt;
    case TVN_BEGINDRAGA:
    case TVN_BEGINDRAGW:
        if (!keyDown(VK_LBUTTON)) return std::nullopt;
        [[fallthrough]];
    case TVN_BEGINRDRAGA:
    case TVN_BEGINRDRAGW: {
        dragBegun = true;
        auto* info = reinterpret_cast<NMTREEVIEWW*>(lParam);
        HTREEITEM hItem = info->itemNew.hItem;
        if (hItem && !isItemSelectedNative(hItem)) {
            selectingHandle = hItem;
            SelectionScope quiet(nativeSelection, {.quiet = true, .keep = true});
            send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(hItem));
            selectingHandle = nullptr;
        }
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

Result Tree::getDispInfo(NMTVDISPINFOW* info) {
    // The control measures each item it inserts: a bulk insertion of virtual
    // items has nothing to give and must not pay a lookup per item.
    if (bulkInsert && (style & KIT::VIRTUAL)) return std::nullopt;
    if (measuringAll && (style & KIT::VIRTUAL)) {
        // Only rows with data answer while the control measures them all.
        TreeItem* existing = itemAtSlot(info->item.lParam);
        if (!existing || !existing->cached) return std::nullopt;
    }
    HTREEITEM hItem = info->item.hItem;
    LPARAM index = info->item.lParam;
    if ((style & KIT::VIRTUAL) && index == -1) index = itemParam(hItem);
    if (style & KIT::VIRTUAL) {
        TreeItem* existing = itemAtSlot(index);
        const bool needsData = !existing || !existing->cached || itemsChanging;
        if (needsData) {
            // Only rows on screen ask for data, and never while redraw is off.
            RECT row{}, client{};
            if (drawCount != 0 || bulkInsert || !(windowVisible() || settlingBars) ||
                !OS::getTreeItemRect(handle, hItem, &row, false)) {
                return std::nullopt;
            }
            GetClientRect(handle, &client);
            RECT visible{};
            if (!IntersectRect(&visible, &row, &client)) return std::nullopt;
            if (itemsChanging) {
                InvalidateRect(handle, &visible, FALSE);
                return std::nullopt;
            }
        }
    }
    if (items.empty()) return std::nullopt;
    TreeItem* item = getItemForIndex(hItem, index);
    if (!item || item->isDisposed()) return std::nullopt;
    const auto alive = keepAlive(item);  // SetData listeners may dispose the item
    if (!item->cached) {
        if ((style & KIT::VIRTUAL) && !checkData(item, false)) return std::nullopt;
        if (look.firstPaintDone) item->cached = true;
    }
    const int column = firstColumnShown();
    if (info->item.mask & TVIF_TEXT) {
        std::string text = column == 0 ? item->text : item->getTextAt(column);
        // A record with no room copies nothing.
        if (info->item.pszText && info->item.cchTextMax > 0) {
            std::wstring wide = OS::toWide(text);
            const size_t room = static_cast<size_t>(info->item.cchTextMax) - 1;
            // Cut to the room, never between the halves of a surrogate pair.
            const size_t length = internal::win32::utf16::fittingLength(std::wstring_view(wide), room);
            std::copy_n(wide.data(), length, info->item.pszText);
            info->item.pszText[length] = 0;
            info->item.cchTextMax = static_cast<int>(std::min(length + 1, room + 1));
        }
    }
    if (info->item.mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE)) {
        graphics::Image* image = column == 0 ? item->image.get() : item->getImageAt(column).get();
        int imageIdx = I_IMAGENONE;
        if (image) imageIdx = imageIndex(image, column);
        if (look.explorerTheme && IsWindowEnabled(handle) && findImageControl()) imageIdx = I_IMAGENONE;
        info->item.iImage = info->item.iSelectedImage = imageIdx;
    }
    return std::nullopt;
}

Result Tree::itemExpanding(NMTREEVIEWW* info) {
    const auto alive = keepAlive(this);  // Expand and Collapse listeners may dispose the tree
    if (((style & KIT::VIRTUAL) || hooks(KIT::EraseItem) || hooks(KIT::PaintItem)) && (style & KIT::DOUBLE_BUFFERED)) {
        style &= ~KIT::DOUBLE_BUFFERED;
        expandDroppedBuffer = true;
    }
    if (findImageControl() && drawCount == 0 && windowVisible()) {
        DefWindowProcW(handle, WM_SETREDRAW, 0, 0);
        expandTookDrawing = true;
    }
    if (insertMarkHandle) send(TVM_SETINSERTMARK, 0, 0);
    if (!suppressExpandEvents) {
        HTREEITEM hItem = info->itemNew.hItem;
        TreeItem* item = (hItem && !items.empty()) ? getItemForIndex(hItem, itemParam(hItem)) : nullptr;
        if (!item) return std::nullopt;
        const auto itemAlive = keepAlive(item);  // Expand and Collapse listeners may dispose the item
        const UINT action = info->action & (TVE_EXPAND | TVE_COLLAPSE | TVE_TOGGLE);
        auto event = make<Event>();
        event->item = item;
        if (action == TVE_EXPAND) {
            if (!(info->itemNew.state & TVIS_EXPANDED)) sendEventRecord(KIT::Expand, event);
        } else if (action == TVE_COLLAPSE) {
            sendEventRecord(KIT::Collapse, event);
        }
        if (isDisposed()) return OS::ZERO;
        // A listener may have left the item without children: no
        // TVN_ITEMEXPANDED follows, so finish now.
        if (!item->isDisposed() && countChildren(hItem) == 0) {
            itemExpanded(info);
        } else if (action == TVE_EXPAND && (style & KIT::VIRTUAL)) {
            // The control now measures every child; none of them is on
            // screen yet, so none has data to give.
            bulkInsert = true;
        }
    }
    return std::nullopt;
}

void Tree::itemExpanded(NMTREEVIEWW* info) {
    bulkInsert = false;
    // Expand and Collapse listeners may have changed the listeners or the
    // background since the start: only what the start did is undone, and a
    // hidden tree (drawing never switched off) is not shown.
    if (std::exchange(expandDroppedBuffer, false)) style |= KIT::DOUBLE_BUFFERED;
    if (std::exchange(expandTookDrawing, false)) {
        DefWindowProcW(handle, WM_SETREDRAW, 1, 0);
        InvalidateRect(handle, nullptr, TRUE);
    }
    if (insertMarkHandle) {
        send(TVM_SETINSERTMARK, insertMarkAfter ? 1 : 0, reinterpret_cast<LPARAM>(insertMarkHandle));
    }
    if (OS::COMCTL32_MAJOR >= 6 && itemImageList && !(GetWindowLongPtrW(handle, GWL_STYLE) & TVS_FULLROWSELECT)) {
        RECT rect{};
        if (info->itemNew.hItem && OS::getTreeItemRect(handle, info->itemNew.hItem, &rect, false)) {
            InvalidateRect(handle, &rect, TRUE);
        }
    }
    updateScrollBar();
}

}  // namespace kit::widgets
