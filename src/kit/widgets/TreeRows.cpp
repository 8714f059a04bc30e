// Tree: the rows of a virtual parent that are not made yet.
//
// A placeholder is a native row of the height of the rows it stands for, at
// the end of its parent's children: the control then scrolls, counts rows
// for its scroll bar and draws the lines below as if every row were there.
// The control moves its view and its caret by counting items, not rows, so a
// placeholder must never lie between where it starts counting and where it
// stops: before a message that may move the view or the caret (or paint,
// hit-test or select) the rows it may reach are made. Rows are made in
// order, so every placeholder stays after all the made children of its
// parent, and making rows leaves every other row where it was.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "kit/KIT.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/Invariant.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/WidgetScopes.h"

namespace kit::widgets {

using kit::internal::win32::OS;

namespace {
HTREEITEM nativeParent(HTREEITEM key) { return key ? key : TVI_ROOT; }

// A parent's pending rows are the rows of its placeholders, each standing for
// 1 to `most` rows.
template <typename Pending>
bool rowsAddUp(const Pending& pending, int most) {
    long long sum = 0;
    for (const auto& placeholder : pending.placeholders) {
        if (placeholder.rows < 1 || placeholder.rows > most) return false;
        sum += placeholder.rows;
    }
    return sum == pending.count;
}
}  // namespace

int Tree::rowSum(long long a, long long b) {
    return static_cast<int>(std::clamp(a + b, 0LL, static_cast<long long>(ALL_ROWS)));
}

int Tree::pendingCount(HTREEITEM hParent) const {
    auto found = pendingRows.find(parentKey(hParent));
    return found == pendingRows.end() ? 0 : found->second.count;
}

void Tree::setPlaceholderRows(const Placeholder& placeholder) {
    TVITEMEXW item{};
    item.mask = TVIF_HANDLE | TVIF_INTEGRAL;
    item.hItem = placeholder.handle;
    item.iIntegral = placeholder.rows;
    send(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void Tree::addPendingRows(HTREEITEM hParent, int count) {
    hParent = parentKey(hParent);
    while (count > 0) {
        PendingRows& pending = pendingRows[hParent];
        if (!pending.placeholders.empty() && pending.placeholders.back().rows < PLACEHOLDER_ROWS) {
            Placeholder& last = pending.placeholders.back();
            const int added = std::min(count, PLACEHOLDER_ROWS - last.rows);
            last.rows += added;
            pending.count += added;
            count -= added;
            setPlaceholderRows(last);
            continue;
        }
        const int rows = std::min(count, PLACEHOLDER_ROWS);
        TVINSERTSTRUCTW insert{};
        insert.hParent = nativeParent(hParent);
        insert.hInsertAfter = TVI_LAST;
        insert.itemex.mask = TVIF_TEXT | TVIF_PARAM | TVIF_INTEGRAL;
        wchar_t empty[] = L"";
        insert.itemex.pszText = empty;
        insert.itemex.lParam = PLACEHOLDER_PARAM;
        insert.itemex.iIntegral = rows;
        HTREEITEM placeholder = nullptr;
        {
            scopes::FlagScope quiet(suppressCustomDraw);
            placeholder = reinterpret_cast<HTREEITEM>(send(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
        }
        PendingRows& now = pendingRows[hParent];  // the insertion may have run code that changed the table
        if (!placeholder) {
            if (now.count == 0) pendingRows.erase(hParent);
            error(KIT::ERROR_ITEM_NOT_ADDED);
        }
        now.placeholders.push_back({placeholder, rows});
        now.count += rows;
        count -= rows;
    }
    QL_INVARIANT(!pendingRows.contains(hParent) || rowsAddUp(pendingRows.find(hParent)->second, PLACEHOLDER_ROWS));
}

void Tree::dropPendingRows(HTREEITEM hParent, int keep) {
    hParent = parentKey(hParent);
    for (;;) {
        auto found = pendingRows.find(hParent);
        if (found == pendingRows.end()) return;
        PendingRows& pending = found->second;
        if (pending.count <= keep || pending.placeholders.empty()) {
            if (pending.count == 0) pendingRows.erase(found);
            return;
        }
        Placeholder& last = pending.placeholders.back();
        const int excess = pending.count - keep;
        if (last.rows > excess) {
            last.rows -= excess;
            pending.count -= excess;
            setPlaceholderRows(last);
            continue;
        }
        const HTREEITEM doomed = last.handle;
        pending.count -= last.rows;
        pending.placeholders.pop_back();
        QL_INVARIANT(rowsAddUp(pending, PLACEHOLDER_ROWS));
        if (pending.count == 0) pendingRows.erase(found);
        send(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(doomed));
    }
}

void Tree::makeRows(HTREEITEM hParent, int upTo) {
    hParent = parentKey(hParent);
    auto found = pendingRows.find(hParent);
    if (found == pendingRows.end() || found->second.placeholders.empty()) return;
    const int made = static_cast<int>(childHandles(hParent).size());
    if (upTo <= made) return;
    const PendingRows before = found->second;
    const int count = std::min(before.count, rowSum(upTo, ROWS_AHEAD) - made);
    // The control keeps its view on an item: when that is a placeholder, the
    // row at its place takes over once the rows are made.
    const HTREEITEM top = nextItem(nullptr, TVGN_FIRSTVISIBLE);
    int topIndex = -1;
    for (int index = made; const Placeholder& placeholder : before.placeholders) {
        if (placeholder.handle == top) topIndex = index;
        index += placeholder.rows;
    }
    scopes::FlagScope guard(makingRows);
    // The control measures the rows it is given; none has data yet, and the
    // paint that follows asks for the ones it shows.
    scopes::FlagScope bulk(bulkInsert);
    const bool redrawOff = drawCount == 0 && windowVisible();
    if (redrawOff) nativeRedraw(false);
    // The placeholders come off the end, the rows go there and placeholders
    // for the rest go back after them: inserting after a given row makes the
    // control look that row up among all of its rows, the end costs nothing.
    pendingRows.erase(found);
    for (const Placeholder& placeholder : before.placeholders) {
        send(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(placeholder.handle));
    }
    int inserted = 0;
    for (; inserted < count; ++inserted) {
        HTREEITEM row = insertNativeRow(nativeParent(hParent), TVI_LAST, -1);
        if (!row) break;
        linkInserted(hParent, TVI_LAST, row);
    }
    if (before.count > inserted) addPendingRows(hParent, before.count - inserted);
    if (redrawOff) nativeRedraw(true);
    if (topIndex >= 0) {
        HTREEITEM row = childAt(hParent, topIndex);
        if (auto rest = pendingRows.find(hParent); !row && rest != pendingRows.end()) {
            // Still not made: the placeholder that now stands for it.
            int index = static_cast<int>(childHandles(hParent).size());
            for (const Placeholder& placeholder : rest->second.placeholders) {
                row = placeholder.handle;
                index += placeholder.rows;
                if (index > topIndex) break;
            }
        }
        if (row) send(TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(row));
    }
    if (inserted < count) error(KIT::ERROR_ITEM_NOT_ADDED);
}

void Tree::makeEveryRow() {
    std::vector<HTREEITEM> parentsWaiting;
    for (const auto& [parent, pending] : pendingRows) parentsWaiting.push_back(parent);
    for (HTREEITEM parent : parentsWaiting) makeRows(parent, ALL_ROWS);
}

std::optional<int> Tree::viewRow(HTREEITEM hItem) const {
    RECT rect{};
    if (!hItem || !OS::getTreeItemRect(handle, hItem, &rect, false)) return std::nullopt;
    const int height = static_cast<int>(send(TVM_GETITEMHEIGHT));
    if (height <= 0) return std::nullopt;
    return rect.top >= 0 ? rect.top / height : -((-rect.top + height - 1) / height);
}

void Tree::makeRowsThrough(int lastRow) {
    if (pendingRows.empty() || makingRows) return;
    std::vector<std::pair<HTREEITEM, HTREEITEM>> firsts;  // parent, its first placeholder
    for (const auto& [parent, pending] : pendingRows) {
        if (!pending.placeholders.empty()) firsts.emplace_back(parent, pending.placeholders.front().handle);
    }
    for (const auto& [parent, placeholder] : firsts) {
        // Making one parent's rows moves no other row: each placeholder's row still holds.
        const std::optional<int> row = viewRow(placeholder);
        if (!row || *row > lastRow) continue;  // hidden under a closed item, or below the rows needed
        const long long made = static_cast<long long>(childHandles(parent).size());
        makeRows(parent, rowSum(made, static_cast<long long>(lastRow) - *row + 1));
    }
}

void Tree::prepareRows(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (pendingRows.empty() || makingRows || !handle) return;
    const auto page = [this] { return std::max(1, static_cast<int>(send(TVM_GETVISIBLECOUNT))); };
    switch (msg) {
    case WM_PAINT:
    case WM_PRINTCLIENT: makeRowsThrough(page() + 1); return;
    case WM_VSCROLL: {
        const int rows = page();
        switch (LOWORD(wParam)) {
        case SB_LINEDOWN: makeRowsThrough(rows + 2); return;
        case SB_PAGEDOWN: makeRowsThrough(2 * rows + 2); return;
        case SB_BOTTOM: makeRowsThrough(ALL_ROWS); return;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            // The control counts the position in items from the first
            // root: every row down to it is made. The message carries 16
            // bits of it; the scroll bar keeps all of it.
            SCROLLINFO info{};
            info.cbSize = sizeof(info);
            info.fMask = SIF_POS | SIF_TRACKPOS;
            GetScrollInfo(handle, SB_VERT, &info);
            const int target = std::max({static_cast<int>(HIWORD(wParam)), info.nTrackPos, info.nPos});
            makeRowsThrough(rowSum(target, 2LL * rows + 2));
            return;
        }
        default: makeRowsThrough(rows + 2); return;
        }
    }
    case WM_MOUSEWHEEL: {
        // The control turns the wheel into a position counted in items from the first root.
        UINT lines = 3;
        SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
        const int rows = page();
        const long long notches = std::abs(GET_WHEEL_DELTA_WPARAM(wParam)) / WHEEL_DELTA + 1;
        const long long moved = notches * (lines == WHEEL_PAGESCROLL ? rows : std::min(lines, 1000u));
        makeRowsThrough(rowSum(moved, rows + 2));
        return;
    }
    case WM_KEYDOWN: {
        if (wParam == VK_END) {
            makeRowsThrough(ALL_ROWS);
            return;
        }
        const int rows = page();
        int caretRow = 0;
        if (HTREEITEM caret = caretHandle()) caretRow = std::max(0, viewRow(caret).value_or(0));
        makeRowsThrough(rowSum(caretRow, 2LL * rows + 2));
        return;
    }
    case TVM_ENSUREVISIBLE:
    case TVM_SELECTITEM: {
        if (msg == TVM_SELECTITEM && wParam != TVGN_CARET && wParam != TVGN_FIRSTVISIBLE) return;
        const int row = std::max(0, viewRow(reinterpret_cast<HTREEITEM>(lParam)).value_or(0));
        makeRowsThrough(rowSum(row, page() + 2));
        return;
    }
    case TVM_HITTEST: {
        const auto* info = reinterpret_cast<const TVHITTESTINFO*>(lParam);
        const int height = static_cast<int>(send(TVM_GETITEMHEIGHT));
        if (info && height > 0 && info->pt.y >= 0) makeRowsThrough(info->pt.y / height + 1);
        return;
    }
    default:
        if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) makeRowsThrough(page() + 1);
        return;
    }
}

void Tree::ensureRowShown(HTREEITEM hItem) {
    if (pendingRows.empty() || makingRows || !hItem || !handle) return;
    const std::optional<int> row = viewRow(hItem);
    const int rows = std::max(1, static_cast<int>(send(TVM_GETVISIBLECOUNT)));
    if (!row || (*row >= 0 && *row < rows)) return;
    // The item's ancestors were opened by the message, or it was found by
    // its text: placeholders may lie between the view and it.
    makeRowsThrough(rowSum(*row, rows + 2));
    scopes::FlagScope guard(makingRows);
    send(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(hItem));
}

}  // namespace kit::widgets
