// Tree: programmatic selection, the caret, the top item, showing items, the
// insert mark and the frame's vertical scroll bar. Nothing here sends a
// Selection event.
#include <algorithm>
#include <functional>
#include <unordered_map>

#include "kit/KIT.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeItem.h"
#include "kit/kithelper/Scopes.h"
#include "kit/widgets/WidgetScopes.h"

namespace kit::widgets {

using kit::internal::win32::OS;
using kithelper::FlagScope;
using scopes::NativeProcScope;

static void checkItemArg(const TreeItem* item) {
    if (!item) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (item->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
}

// An item of another tree is passed over as one this tree does not hold:
// its handle names nothing in this control, and kept here it would outlive
// the item.
bool Tree::holds(const TreeItem* item) const { return item->parent == this; }

void Tree::select(TreeItem* item) {
    checkWidget();
    checkItemArg(item);
    if (!holds(item)) return;
    if (style & KIT::MULTI) {
        setItemSelectedNative(item->handle, true);
        return;
    }
    if (isItemSelectedNative(item->handle) && caretHandle() == item->handle) return;
    const auto alive = keepAlive(this);  // listeners run by the selection and the paints may dispose the tree
    SCROLLINFO hInfo{};
    hInfo.cbSize = sizeof(SCROLLINFO);
    hInfo.fMask = SIF_ALL;
    const LONG_PTR bits = GetWindowLongPtrW(handle, GWL_STYLE);
    const bool readH = !(bits & (TVS_NOSCROLL | TVS_NOHSCROLL)) && GetScrollInfo(handle, SB_HORZ, &hInfo);
    // The view is kept by its top row, not by the scroll box: the control
    // counts a thumb position in items from the first root, so a virtual
    // tree would make every row down to it, and the message holds 16 bits
    // of it.
    const HTREEITEM top = nextItem(nullptr, TVGN_FIRSTVISIBLE);
    const bool paintingOff = drawCount == 0 && windowVisible();
    if (paintingOff) {
        UpdateWindow(handle);
        DefWindowProcW(handle, WM_SETREDRAW, 0, 0);
    }
    // A listener that fails inside the selection must not leave the window
    // unpainted while the tree counts its painting as on.
    kithelper::OnExit paintingBack([&] {
        if (!paintingOff || !handle) return;
        DefWindowProcW(handle, WM_SETREDRAW, 1, 0);
        InvalidateRect(handle, nullptr, TRUE);
    });
    setSelection(item);
    if (!handle) return;
    if (top && nextItem(nullptr, TVGN_FIRSTVISIBLE) != top) {
        send(TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(top));
    }
    if (readH) {
        SCROLLINFO now{};
        now.cbSize = sizeof(now);
        now.fMask = SIF_POS;
        if (GetScrollInfo(handle, SB_HORZ, &now) && now.nPos != hInfo.nPos) {
            send(WM_HSCROLL, OS::makeWParam(SB_THUMBPOSITION, hInfo.nPos), 0);
        }
    }
    paintingBack.release();
    if (paintingOff && handle) {
        DefWindowProcW(handle, WM_SETREDRAW, 1, 0);
        InvalidateRect(handle, nullptr, TRUE);
        const bool buffered = (style & KIT::DOUBLE_BUFFERED) != 0;
        style |= KIT::DOUBLE_BUFFERED;
        UpdateWindow(handle);
        if (!buffered) style &= ~KIT::DOUBLE_BUFFERED;
    }
    rethrowPending();
}

void Tree::selectAll() {
    checkWidget();
    if (style & KIT::SINGLE) return;
    NativeProcScope native(handle, windowClassProc());
    if (style & KIT::VIRTUAL) {
        makeEveryRow();
        selectSubtree(firstRoot(), true);
    } else {
        for (const Ref<TreeItem>& item : items) {
            if (item) setItemSelectedNative(item->handle, true);
        }
    }
}

void Tree::deselect(TreeItem* item) {
    checkWidget();
    checkItemArg(item);
    if (!holds(item)) return;
    setItemSelectedNative(item->handle, false);
}

void Tree::deselectAll() {
    checkWidget();
    if (style & KIT::SINGLE) {
        if (HTREEITEM caret = caretHandle()) setItemSelectedNative(caret, false);
        return;
    }
    NativeProcScope native(handle, windowClassProc());
    if (style & KIT::VIRTUAL) {
        deselectSubtree(nullptr, firstRoot());
    } else {
        for (const Ref<TreeItem>& item : items) {
            if (item) setItemSelectedNative(item->handle, false);
        }
    }
}

void Tree::selectSubtree(HTREEITEM hFirst, bool selected) {
    for (HTREEITEM h = hFirst; h; h = nextItem(h, TVGN_NEXT)) {
        setItemSelectedNative(h, selected);
        if (HTREEITEM child = nextItem(h, TVGN_CHILD)) selectSubtree(child, selected);
    }
}

void Tree::deselectSubtree(HTREEITEM hExcluded, HTREEITEM hFirst) {
    for (HTREEITEM h = hFirst; h; h = nextItem(h, TVGN_NEXT)) {
        if (h != hExcluded && isItemSelectedNative(h)) setItemSelectedNative(h, false);
        if (HTREEITEM child = nextItem(h, TVGN_CHILD)) deselectSubtree(hExcluded, child);
    }
}

void Tree::deselectAllExcept(HTREEITEM keep) {
    NativeProcScope native(handle, windowClassProc());
    if (style & KIT::VIRTUAL) {
        deselectSubtree(keep, firstRoot());
    } else {
        for (const Ref<TreeItem>& item : items) {
            if (item && item->handle != keep && isItemSelectedNative(item->handle)) {
                setItemSelectedNative(item->handle, false);
            }
        }
    }
    if (keep) setItemSelectedNative(keep, true);
}

void Tree::setSelectionSubtree(const std::vector<HTREEITEM>& handles, HTREEITEM hFirst) {
    for (HTREEITEM h = hFirst; h; h = nextItem(h, TVGN_NEXT)) {
        const bool wanted = std::find(handles.begin(), handles.end(), h) != handles.end();
        if (isItemSelectedNative(h) != wanted) setItemSelectedNative(h, wanted);
        if (HTREEITEM child = nextItem(h, TVGN_CHILD)) setSelectionSubtree(handles, child);
    }
}

void Tree::setSelection(TreeItem* item) {
    checkWidget();
    if (!item) error(KIT::ERROR_ARGUMENT_NULL);
    setSelectionItems({item});
}

void Tree::setSelectionItems(const std::vector<TreeItem*>& given) {
    checkWidget();
    if (given.empty() || ((style & KIT::SINGLE) && given.size() > 1)) {
        deselectAll();
        return;
    }
    std::vector<TreeItem*> selection;
    for (TreeItem* item : given) {
        if (item && item->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
        if (!item || holds(item)) selection.push_back(item);
    }
    if (selection.empty()) {
        deselectAll();
        return;
    }
    if (TreeItem* item = selection[0]) {
        HTREEITEM oldCaret = caretHandle();
        anchorHandle = item->handle;
        {
            RedrawTrick trick(*this, needsRedrawForScroll(item->handle));
            {
                SelectionScope quiet(nativeSelection, {.quiet = true});
                send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item->handle));
            }
            if (send(TVM_GETVISIBLECOUNT) == 0) {
                send(TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(item->handle));
                if (!nextItem(item->handle, TVGN_PARENT)) scrollFullyLeft();
            }
        }
        if (oldCaret == item->handle) {
            // The control does not scroll for an unchanged caret.
            setItemSelectedNative(item->handle, true);
            showItemHandle(item->handle);
        }
    }
    if (style & KIT::MULTI) {
        std::vector<HTREEITEM> handles;
        for (TreeItem* item : selection) {
            if (item) handles.push_back(item->handle);
        }
        NativeProcScope native(handle, windowClassProc());
        if (style & KIT::VIRTUAL) {
            setSelectionSubtree(handles, firstRoot());
        } else {
            for (const Ref<TreeItem>& item : items) {
                if (!item) continue;
                const bool wanted = std::find(handles.begin(), handles.end(), item->handle) != handles.end();
                if (isItemSelectedNative(item->handle) != wanted) setItemSelectedNative(item->handle, wanted);
            }
        }
    }
    updateScrollBar();
    rethrowPending();
}

std::vector<Ref<TreeItem>> Tree::getSelection() {
    checkWidget();
    if (style & KIT::SINGLE) {
        HTREEITEM caret = caretHandle();
        if (!caret || !isItemSelectedNative(caret)) return {};
        TreeItem* item = getItemForHandle(caret);
        if (!item) return {};
        return {Ref<TreeItem>(item)};
    }
    std::vector<Ref<TreeItem>> result;
    NativeProcScope native(handle, windowClassProc());
    if (style & KIT::VIRTUAL) {
        collectSelected(firstRoot(), &result, -1, true);
    } else {
        for (const Ref<TreeItem>& item : std::vector<Ref<TreeItem>>(items)) {
            if (item && isItemSelectedNative(item->handle)) result.push_back(item);
        }
        putInShownOrder(result);
    }
    return result;
}

// The table of items is in the order they were made, which sorting,
// insertion at an index and reuse of freed slots part from the order shown:
// the items are placed by a walk of the mirrored structure, which sends no
// message, up to the last of them.
void Tree::putInShownOrder(std::vector<Ref<TreeItem>>& found) const {
    if (found.size() < 2) return;
    std::unordered_map<HTREEITEM, size_t> at;
    for (size_t i = 0; i < found.size(); ++i) at.emplace(found[i]->handle, i);
    std::vector<Ref<TreeItem>> ordered;
    ordered.reserve(found.size());
    forEachShown([&](HTREEITEM h) {
        if (auto place = at.find(h); place != at.end()) ordered.push_back(std::move(found[place->second]));
        return ordered.size() < found.size();
    });
    // Rows a removal has cut from their parent's list are not walked: last.
    for (Ref<TreeItem>& item : found) {
        if (item) ordered.push_back(std::move(item));
    }
    found = std::move(ordered);
}

void Tree::forEachShown(const std::function<bool(HTREEITEM)>& visit) const {
    // Depth first without recursion: per level, its rows and the next to visit.
    struct Level {
        const std::vector<HTREEITEM>* rows;
        size_t next;
    };
    std::vector<Level> levels{{&childHandles(nullptr), 0}};
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.rows->size()) {
            levels.pop_back();
            continue;
        }
        const HTREEITEM h = (*level.rows)[level.next++];
        if (!visit(h)) return;
        if (auto children = childLists.find(h); children != childLists.end()) levels.push_back({&children->second, 0});
    }
}

int Tree::getSelectionCount() {
    checkWidget();
    if (style & KIT::SINGLE) {
        HTREEITEM caret = caretHandle();
        return caret && isItemSelectedNative(caret) ? 1 : 0;
    }
    NativeProcScope native(handle, windowClassProc());
    if (style & KIT::VIRTUAL) return collectSelected(firstRoot(), nullptr, -1, true);
    int count = 0;
    for (const Ref<TreeItem>& item : items) {
        if (item && isItemSelectedNative(item->handle)) ++count;
    }
    return count;
}

int Tree::collectSelected(HTREEITEM hStart, std::vector<Ref<TreeItem>>* out, int stop, bool allLevels) {
    int count = 0;
    HTREEITEM h = hStart;
    while (h) {
        if (isItemSelectedNative(h)) {
            if (out) {
                if (TreeItem* item = getItemForIndex(h, itemParam(h))) out->emplace_back(item);
            }
            if (++count == stop) return count;
        }
        if (allLevels) {
            if (HTREEITEM child = nextItem(h, TVGN_CHILD)) {
                const int inner = collectSelected(child, out, stop < 0 ? -1 : stop - count, true);
                count += inner;
                if (stop >= 0 && count >= stop) return count;
            }
            h = nextItem(h, TVGN_NEXT);
        } else {
            h = nextItem(h, TVGN_NEXTVISIBLE);
        }
    }
    return count;
}

HTREEITEM Tree::bottomHandle() {
    HTREEITEM h = nextItem(nullptr, TVGN_FIRSTVISIBLE);
    const int count = static_cast<int>(send(TVM_GETVISIBLECOUNT));
    for (int i = 0; h && i < count; ++i) {
        HTREEITEM next = nextItem(h, TVGN_NEXTVISIBLE);
        if (!next) break;
        h = next;
    }
    return h;
}

HTREEITEM Tree::findSelectedHandle(HTREEITEM hFirst) {
    for (HTREEITEM h = hFirst; h; h = nextItem(h, TVGN_NEXT)) {
        if (isItemSelectedNative(h)) return h;
        if (HTREEITEM found = findSelectedHandle(nextItem(h, TVGN_CHILD))) return found;
    }
    return nullptr;
}

Ref<TreeItem> Tree::getFocusItem() {
    HTREEITEM caret = caretHandle();
    return caret ? Ref<TreeItem>(getItemForHandle(caret)) : nullptr;
}

Ref<TreeItem> Tree::getTopItem() {
    checkWidget();
    HTREEITEM top = nextItem(nullptr, TVGN_FIRSTVISIBLE);
    return top ? Ref<TreeItem>(getItemForHandle(top)) : nullptr;
}

Tree::RedrawTrick::RedrawTrick(Tree& tree, bool when) : tree_(tree), active_(when && tree.handle) {
    if (!active_) return;
    tree_.send(WM_SETREDRAW, 1, 0);
    DefWindowProcW(tree_.handle, WM_SETREDRAW, 0, 0);
}

Tree::RedrawTrick::~RedrawTrick() {
    if (!active_ || !tree_.handle) return;
    DefWindowProcW(tree_.handle, WM_SETREDRAW, 1, 0);
    tree_.send(WM_SETREDRAW, 0, 0);
}

// By the thumb position: the tree view of Wine ignores SB_LEFT.
void Tree::scrollFullyLeft() { send(WM_HSCROLL, OS::makeWParam(SB_THUMBPOSITION, 0), 0); }

bool Tree::needsRedrawForScroll(HTREEITEM hItem) {
    if (drawCount == 0) return false;
    HTREEITEM root = firstRoot();
    for (HTREEITEM h = hItem; h; h = nextItem(h, TVGN_PARENT)) {
        if (h == root) return false;
    }
    return true;
}

void Tree::setTopItem(TreeItem* item) {
    checkWidget();
    checkItemArg(item);
    if (!holds(item)) return;
    HTREEITEM hItem = item->handle;
    if (nextItem(nullptr, TVGN_FIRSTVISIBLE) == hItem) return;
    const bool needsTrick = needsRedrawForScroll(hItem);
    const bool paintingOff = !needsTrick && drawCount == 0 && windowVisible();
    {
        RedrawTrick trick(*this, needsTrick);
        if (paintingOff) DefWindowProcW(handle, WM_SETREDRAW, 0, 0);
        kithelper::OnExit paintingBack([&] {
            if (!paintingOff || !handle) return;
            DefWindowProcW(handle, WM_SETREDRAW, 1, 0);
            InvalidateRect(handle, nullptr, TRUE);
        });
        send(TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(hItem));
        if (!nextItem(hItem, TVGN_PARENT)) scrollFullyLeft();
    }
    updateScrollBar();
    rethrowPending();
}

void Tree::showItem(TreeItem* item) {
    checkWidget();
    checkItemArg(item);
    if (!holds(item)) return;
    showItemHandle(item->handle);
    rethrowPending();
}

void Tree::showItemHandle(HTREEITEM hItem) {
    const bool needsTrick = needsRedrawForScroll(hItem);
    auto withTrick = [&](auto&& body) {
        RedrawTrick trick(*this, needsTrick);
        body();
    };
    if (send(TVM_GETVISIBLECOUNT) != 0) {
        RECT rect{}, client{};
        forceResize();
        GetClientRect(handle, &client);
        bool scroll = true;
        if (OS::getTreeItemRect(handle, hItem, &rect, true)) {
            POINT topLeft{rect.left, rect.top}, bottomLeft{rect.left, rect.bottom};
            scroll = !(PtInRect(&client, topLeft) && PtInRect(&client, bottomLeft));
        }
        if (scroll) withTrick([&] { send(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(hItem)); });
    } else {
        withTrick([&] {
            send(TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(hItem));
            scrollFullyLeft();
        });
    }
    if (frameHandle) {
        RECT rect{}, frameClient{};
        if (OS::getTreeItemRect(handle, hItem, &rect, true)) {
            GetClientRect(frameHandle, &frameClient);
            MapWindowPoints(frameHandle, handle, reinterpret_cast<POINT*>(&frameClient), 2);
            POINT topLeft{rect.left, rect.top}, bottomLeft{rect.left, rect.bottom};
            if (!PtInRect(&frameClient, topLeft) && !PtInRect(&frameClient, bottomLeft)) scrollFrameTo(rect.left - 1);
        }
    }
    updateScrollBar();
}

void Tree::showSelection() {
    checkWidget();
    HTREEITEM hItem = nullptr;
    if (style & KIT::SINGLE) {
        HTREEITEM caret = caretHandle();
        if (caret && isItemSelectedNative(caret)) hItem = caret;
    } else {
        NativeProcScope native(handle, windowClassProc());
        if (style & KIT::VIRTUAL) {
            hItem = findSelectedHandle(firstRoot());
        } else {
            // The first selected row shown, not the first made.
            forEachShown([&](HTREEITEM h) {
                if (isItemSelectedNative(h)) hItem = h;
                return !hItem;
            });
        }
    }
    if (hItem) showItemHandle(hItem);
    rethrowPending();
}

void Tree::setInsertMark(TreeItem* item, bool before) {
    checkWidget();
    if (item && item->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    if (item && !holds(item)) return;
    insertMarkHandle = item ? item->handle : nullptr;
    insertMarkAfter = !before;
    send(TVM_SETINSERTMARK, insertMarkAfter ? 1 : 0, reinterpret_cast<LPARAM>(insertMarkHandle));
}

void Tree::setRedraw(bool redraw) {
    checkWidget();
    // Painting back on makes the control measure every row it holds, asking
    // each for its text. A virtual row without data has none to give before
    // the paint that follows asks for the rows on screen; looking it up now
    // names it in messages whose cost grows with its position under Wine,
    // which made this quadratic in the rows (17 s for 100,000).
    FlagScope measuring(measuringAll, measuringAll || (redraw && drawCount == 1 && (style & KIT::VIRTUAL)));
    // An empty tree view that gets its painting back keeps the scroll bars
    // and background of the rows it had: with one row present for the
    // moment it lays itself out and repaints.
    HTREEITEM temporary = nullptr;
    if (redraw && drawCount == 1) {
        if (send(TVM_GETCOUNT) == 0) {
            TVINSERTSTRUCTW insert{};
            insert.hParent = TVI_ROOT;
            insert.hInsertAfter = TVI_FIRST;
            insert.item.mask = TVIF_TEXT;
            wchar_t empty[] = L"";
            insert.item.pszText = empty;
            FlagScope quiet(suppressCustomDraw);
            temporary = reinterpret_cast<HTREEITEM>(send(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
        }
        DefWindowProcW(handle, WM_SETREDRAW, 1, 0);
        updateScrollBar();
    }
    Composite::setRedraw(redraw);
    if (!redraw && drawCount == 1) DefWindowProcW(handle, WM_SETREDRAW, 0, 0);
    if (temporary && handle) {
        FlagScope changing(itemsChanging);
        send(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(temporary));
    }
    if (redraw && drawCount == 0) updateScrollBar();
}

void Tree::updateScrollBar() {
    if (!frameHandle || (columnCount == 0 && scrollWidth == 0)) return;
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    if (send(TVM_GETCOUNT) != 0) {
        GetScrollInfo(handle, SB_VERT, &info);
        // The control hides a bar its rows no longer need and keeps the
        // bar's page and range as they were: a hidden bar is one page long.
        SCROLLBARINFO bar{};
        bar.cbSize = sizeof(bar);
        const bool hidden =
            !(GetWindowLongPtrW(handle, GWL_STYLE) & WS_VSCROLL) ||
            (GetScrollBarInfo(handle, OBJID_VSCROLL, &bar) && (bar.rgstate[0] & STATE_SYSTEM_INVISIBLE));
        if (hidden) info.nPage = static_cast<UINT>(info.nMax + 1);
    } else {
        GetScrollInfo(frameHandle, SB_VERT, &info);
        info.nPage = static_cast<UINT>(info.nMax + 1);
    }
    SetScrollInfo(frameHandle, SB_VERT, &info, TRUE);
}

}  // namespace kit::widgets
