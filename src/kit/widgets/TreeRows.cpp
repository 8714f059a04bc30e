// Tree: the rows of a virtual parent that are not made yet.
//
// A placeholder is a native row of the height of the rows it stands for,
// among its parent's children: the control then scrolls, counts rows for its
// scroll bar and draws the lines below as if every row were there. The
// control moves its view and its caret by counting items, not rows, so a
// placeholder must never lie between where it starts counting and where it
// stops: before a message that may move the view or the caret (or paint,
// hit-test or select) the rows it may reach are made. Most moves count from
// the view or the caret, and only the rows near them are made; those that
// count from the first root (the scroll box, the wheel) have every row above
// their target made. Consecutive rows not made form a gap, which made rows
// may follow (the end of a long list reached at once), and making rows
// leaves every other row where it was.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "kit/KIT.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/Invariant.h"
#include "kit/widgets/Tree.h"
#include "kit/kithelper/Scopes.h"

namespace kit::widgets {

using kit::internal::win32::OS;

namespace {
HTREEITEM nativeParent(HTREEITEM key) { return key ? key : TVI_ROOT; }

// A parent's pending rows are the rows of its gaps, which lie in order with
// made rows between any two; each placeholder stands for 1 to `most` rows.
template <typename Pending>
bool rowsAddUp(const Pending& pending, int most) {
    long long sum = 0;
    int lastAt = -1;
    for (const auto& gap : pending.gaps) {
        if (gap.at <= lastAt || gap.count < 1) return false;
        long long rows = 0;
        for (const auto& placeholder : gap.placeholders) {
            if (placeholder.rows < 1 || placeholder.rows > most) return false;
            rows += placeholder.rows;
        }
        if (rows != gap.count) return false;
        sum += rows;
        lastAt = gap.at;
    }
    return sum == pending.count;
}
}  // namespace

int Tree::rowSum(long long a, long long b) {
    return static_cast<int>(std::clamp(a + b, 0LL, static_cast<long long>(ALL_ROWS)));
}

int Tree::rowBelow(long long row, long long rows) {
    return static_cast<int>(
        std::clamp(row + rows, static_cast<long long>(-ALL_ROWS), static_cast<long long>(ALL_ROWS)));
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

HTREEITEM Tree::insertPlaceholders(HTREEITEM hParent, HTREEITEM hInsertAfter, int count,
                                   std::vector<Placeholder>& placeholders) {
    HTREEITEM last = nullptr;
    while (count > 0) {
        const int rows = std::min(count, PLACEHOLDER_ROWS);
        TVINSERTSTRUCTW insert{};
        insert.hParent = nativeParent(hParent);
        insert.hInsertAfter = hInsertAfter;
        insert.itemex.mask = TVIF_TEXT | TVIF_PARAM | TVIF_INTEGRAL;
        wchar_t empty[] = L"";
        insert.itemex.pszText = empty;
        insert.itemex.lParam = PLACEHOLDER_PARAM;
        insert.itemex.iIntegral = rows;
        HTREEITEM placeholder = nullptr;
        {
            kithelper::FlagScope quiet(suppressCustomDraw);
            placeholder = reinterpret_cast<HTREEITEM>(send(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
        }
        if (!placeholder) return nullptr;
        placeholders.push_back({placeholder, rows});
        count -= rows;
        // Appending stays cheap; after a given row, the next one follows the one just made.
        if (hInsertAfter != TVI_LAST) hInsertAfter = placeholder;
        last = placeholder;
    }
    return last;
}

void Tree::addPendingRows(HTREEITEM hParent, int count) {
    hParent = parentKey(hParent);
    if (count <= 0) return;
    // The gap the new rows join: one after every made child.
    const auto trailingGap = [this, hParent]() -> Gap* {
        auto found = pendingRows.find(hParent);
        if (found == pendingRows.end() || found->second.gaps.empty()) return nullptr;
        Gap& last = found->second.gaps.back();
        return last.at == static_cast<int>(childHandles(hParent).size()) ? &last : nullptr;
    };
    if (Gap* gap = trailingGap(); gap && gap->placeholders.back().rows < PLACEHOLDER_ROWS) {
        Placeholder& last = gap->placeholders.back();
        const int added = std::min(count, PLACEHOLDER_ROWS - last.rows);
        last.rows += added;
        gap->count += added;
        pendingRows[hParent].count += added;
        count -= added;
        setPlaceholderRows(last);
    }
    if (count > 0) {
        std::vector<Placeholder> added;
        const bool done = insertPlaceholders(hParent, TVI_LAST, count, added) != nullptr;
        int rows = 0;
        for (const Placeholder& placeholder : added) rows += placeholder.rows;
        if (rows > 0) {
            // The insertion may have run code that changed the table: looked up again.
            Gap* gap = trailingGap();
            PendingRows& pending = pendingRows[hParent];
            if (!gap) {
                pending.gaps.push_back({static_cast<int>(childHandles(hParent).size()), {}, 0});
                gap = &pending.gaps.back();
            }
            gap->placeholders.insert(gap->placeholders.end(), added.begin(), added.end());
            gap->count += rows;
            pending.count += rows;
        }
        if (!done) error(KIT::ERROR_ITEM_NOT_ADDED);
    }
    QL_INVARIANT(!pendingRows.contains(hParent) || rowsAddUp(pendingRows.find(hParent)->second, PLACEHOLDER_ROWS));
}

void Tree::dropPendingRows(HTREEITEM hParent, int from) {
    hParent = parentKey(hParent);
    for (;;) {
        auto found = pendingRows.find(hParent);
        if (found == pendingRows.end()) return;
        PendingRows& pending = found->second;
        if (pending.gaps.empty()) {
            pendingRows.erase(found);
            return;
        }
        Gap& gap = pending.gaps.back();
        const int start = gap.at + pending.count - gap.count;  // the index of its first row
        const int keep = std::max(0, from - start);
        if (gap.count <= keep) return;
        Placeholder& last = gap.placeholders.back();
        const int excess = gap.count - keep;
        if (last.rows > excess) {
            last.rows -= excess;
            gap.count -= excess;
            pending.count -= excess;
            setPlaceholderRows(last);
            continue;
        }
        const HTREEITEM doomed = last.handle;
        gap.count -= last.rows;
        pending.count -= last.rows;
        gap.placeholders.pop_back();
        if (gap.placeholders.empty()) pending.gaps.pop_back();
        QL_INVARIANT(rowsAddUp(pending, PLACEHOLDER_ROWS));
        if (pending.count == 0) pendingRows.erase(found);
        send(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(doomed));
    }
}

HTREEITEM Tree::placeholderAt(HTREEITEM hParent, int index) const {
    auto found = pendingRows.find(parentKey(hParent));
    if (found == pendingRows.end()) return nullptr;
    int skipped = 0;
    for (const Gap& gap : found->second.gaps) {
        int start = gap.at + skipped;
        if (index < start) return nullptr;
        for (const Placeholder& placeholder : gap.placeholders) {
            if (index < start + placeholder.rows) return placeholder.handle;
            start += placeholder.rows;
        }
        skipped += gap.count;
    }
    return nullptr;
}

void Tree::makeRowRange(HTREEITEM hParent, int from, int to) {
    hParent = parentKey(hParent);
    auto found = pendingRows.find(hParent);
    if (found == pendingRows.end() || found->second.gaps.empty()) return;
    from = std::max(from, 0);
    to = std::min(to, countChildren(hParent));
    if (from >= to) return;
    const PendingRows before = found->second;
    // The part of each gap the range covers.
    struct Cut {
        size_t gap;
        int start;  // the index of the gap's first row
        int from;
        int to;
    };
    std::vector<Cut> cuts;
    int skipped = 0;
    for (size_t g = 0; g < before.gaps.size(); ++g) {
        const int start = before.gaps[g].at + skipped;
        skipped += before.gaps[g].count;
        const int first = std::max(from, start);
        const int last = std::min(to, start + before.gaps[g].count);
        if (first < last) cuts.push_back({g, start, first, last});
    }
    if (cuts.empty()) return;
    // The control keeps its view on an item: when that is a placeholder, the
    // row at its place takes over once the rows are made.
    const HTREEITEM top = nextItem(nullptr, TVGN_FIRSTVISIBLE);
    int topIndex = -1;
    for (const Cut& cut : cuts) {
        for (int index = cut.start; const Placeholder& placeholder : before.gaps[cut.gap].placeholders) {
            if (placeholder.handle == top) topIndex = index;
            index += placeholder.rows;
        }
    }
    kithelper::FlagScope guard(makingRows);
    // The control measures the rows it is given; none has data yet, and the
    // paint that follows asks for the ones it shows.
    kithelper::FlagScope bulk(bulkInsert);
    const bool redrawOff = drawCount == 0 && windowVisible();
    if (redrawOff) nativeRedraw(false);
    // Each gap cut goes as a whole and comes back as the placeholders before
    // the range, its rows and the placeholders after it. A gap after every
    // made child is rebuilt at the end: inserting after a given row makes
    // the control look that row up among all of its rows, the end costs
    // nothing.
    pendingRows.erase(found);
    std::vector<HTREEITEM>& list = childLists[hParent];
    PendingRows after;
    bool failed = false;
    int shift = 0;  // rows made in earlier gaps of this range
    size_t nextCut = 0;
    const auto keepGap = [&after](Gap gap) {
        const int rows = gap.count;
        if (rows <= 0) return;
        if (!after.gaps.empty() && after.gaps.back().at == gap.at) {
            Gap& last = after.gaps.back();  // no row made between: one gap
            last.placeholders.insert(last.placeholders.end(), gap.placeholders.begin(), gap.placeholders.end());
            last.count += gap.count;
        } else {
            after.gaps.push_back(std::move(gap));
        }
        after.count += rows;
    };
    const auto rowsOf = [](const std::vector<Placeholder>& placeholders) {
        int rows = 0;
        for (const Placeholder& placeholder : placeholders) rows += placeholder.rows;
        return rows;
    };
    for (size_t g = 0; g < before.gaps.size(); ++g) {
        Gap gap = before.gaps[g];
        gap.at += shift;
        if (failed || nextCut == cuts.size() || cuts[nextCut].gap != g) {
            keepGap(std::move(gap));
            continue;
        }
        const Cut& cut = cuts[nextCut++];
        for (const Placeholder& placeholder : gap.placeholders) {
            send(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(placeholder.handle));
        }
        const bool trailing = gap.at == static_cast<int>(list.size());
        HTREEITEM insertAfter = trailing ? TVI_LAST : gap.at == 0 ? TVI_FIRST : list[static_cast<size_t>(gap.at) - 1];
        Gap head{gap.at, {}, 0};
        if (cut.from > cut.start) {
            HTREEITEM last = insertPlaceholders(hParent, insertAfter, cut.from - cut.start, head.placeholders);
            failed = !last;
            if (last && !trailing) insertAfter = last;
            head.count = rowsOf(head.placeholders);
        }
        std::vector<HTREEITEM> rows;
        for (int i = cut.from; !failed && i < cut.to; ++i) {
            HTREEITEM row = insertNativeRow(nativeParent(hParent), insertAfter, -1);
            if (!row) {
                failed = true;
                break;
            }
            rows.push_back(row);
            // A freed handle may come back: whatever was known under it is gone.
            parents[row] = hParent;
            childLists.erase(row);
            if (!trailing) insertAfter = row;
        }
        list.insert(list.begin() + gap.at, rows.begin(), rows.end());
        const int made = static_cast<int>(rows.size());
        shift += made;
        keepGap(std::move(head));
        // The rows after the range, and those left unmade by a failure.
        const int rest = cut.start + gap.count - cut.from - made;
        if (rest > 0) {
            Gap tail{gap.at + made, {}, 0};
            if (!insertPlaceholders(hParent, insertAfter, rest, tail.placeholders)) failed = true;
            tail.count = rowsOf(tail.placeholders);
            keepGap(std::move(tail));
        }
    }
    if (list.empty()) childLists.erase(hParent);
    if (after.count > 0) pendingRows[hParent] = std::move(after);
    QL_INVARIANT(!pendingRows.contains(hParent) || rowsAddUp(pendingRows.find(hParent)->second, PLACEHOLDER_ROWS));
    if (redrawOff) nativeRedraw(true);
    if (topIndex >= 0) {
        // Still not made: the placeholder that now stands for it.
        HTREEITEM row = findHandleAt(hParent, topIndex);
        if (!row) row = placeholderAt(hParent, topIndex);
        if (row) send(TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(row));
    }
    if (failed) error(KIT::ERROR_ITEM_NOT_ADDED);
}

void Tree::makeEveryRow() {
    std::vector<HTREEITEM> parentsWaiting;
    for (const auto& [parent, pending] : pendingRows) parentsWaiting.push_back(parent);
    for (HTREEITEM parent : parentsWaiting) makeRowRange(parent, 0, ALL_ROWS);
}

std::optional<int> Tree::viewRow(HTREEITEM hItem) const {
    RECT rect{};
    if (!hItem || !OS::getTreeItemRect(handle, hItem, &rect, false)) return std::nullopt;
    const int height = static_cast<int>(send(TVM_GETITEMHEIGHT));
    if (height <= 0) return std::nullopt;
    // In 64 bits: a row of a list as long as the control can place may end
    // or start at the end of int.
    const long long top = rect.top;
    return static_cast<int>(top >= 0 ? top / height : -((-top + height - 1) / height));
}

int Tree::endRow() const {
    RECT rect{};
    const HTREEITEM last = nextItem(nullptr, TVGN_LASTVISIBLE);
    if (!last || !OS::getTreeItemRect(handle, last, &rect, false)) return 0;
    const int height = static_cast<int>(send(TVM_GETITEMHEIGHT));
    if (height <= 0) return 0;
    const long long bottom = rect.bottom;
    return static_cast<int>(bottom >= 0 ? (bottom + height - 1) / height : -(-bottom / height));
}

void Tree::makeRowsBetween(int firstRow, int lastRow) {
    if (pendingRows.empty() || makingRows || firstRow > lastRow) return;
    struct Waiting {
        HTREEITEM parent;
        int start;  // the index of the gap's first row
        int count;
        HTREEITEM first;  // its first placeholder
    };
    std::vector<Waiting> gaps;
    for (const auto& [parent, pending] : pendingRows) {
        for (int skipped = 0; const Gap& gap : pending.gaps) {
            gaps.push_back({parent, gap.at + skipped, gap.count, gap.placeholders.front().handle});
            skipped += gap.count;
        }
    }
    struct Wanted {
        HTREEITEM parent;
        int from;
        int to;
    };
    std::vector<Wanted> wanted;
    for (const Waiting& gap : gaps) {
        // Making rows moves no other row: each placeholder's row still holds.
        const std::optional<int> top = viewRow(gap.first);
        if (!top) continue;  // hidden under a closed item
        const long long first = std::max<long long>(firstRow, *top);
        const long long last = std::min<long long>(lastRow, static_cast<long long>(*top) + gap.count - 1);
        if (first > last) continue;
        long long from = gap.start + (first - *top);
        long long to = gap.start + (last - *top) + 1;
        // Some rows beyond those needed, on each side the gap goes on, so
        // that moving by a page seldom has to make rows.
        from = std::max<long long>(gap.start, from - (first > *top ? ROWS_AHEAD : 0));
        to = std::min<long long>(static_cast<long long>(gap.start) + gap.count, to + ROWS_AHEAD);
        wanted.push_back({gap.parent, static_cast<int>(from), static_cast<int>(to)});
    }
    for (const Wanted& rows : wanted) makeRowRange(rows.parent, rows.from, rows.to);
}

void Tree::prepareRows(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (pendingRows.empty() || makingRows || !handle) return;
    const auto page = [this] { return std::max(1, static_cast<int>(send(TVM_GETVISIBLECOUNT))); };
    switch (msg) {
    case WM_PAINT:
    case WM_PRINTCLIENT: makeRowsBetween(0, page() + 1); return;
    case WM_VSCROLL: {
        const int rows = page();
        switch (LOWORD(wParam)) {
        case SB_LINEDOWN: makeRowsBetween(0, rows + 2); return;
        case SB_LINEUP: makeRowsBetween(-2, rows + 1); return;
        case SB_PAGEDOWN: makeRowsBetween(0, 2 * rows + 2); return;
        case SB_PAGEUP: makeRowsBetween(-rows - 2, rows + 1); return;
        case SB_TOP: {
            const int top = viewRow(firstRoot()).value_or(0);
            makeRowsBetween(top, rowBelow(top, rows + 2));
            return;
        }
        case SB_BOTTOM: {
            // The control steps back a page from the last row: only the last page is made.
            const int end = endRow();
            makeRowsBetween(end - rows - 2, end);
            return;
        }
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
        default: makeRowsBetween(0, rows + 2); return;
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
        const int rows = page();
        if (wParam == VK_END) {
            // The caret goes to the last row and the control steps back a page from it.
            const int end = endRow();
            makeRowsBetween(end - rows - 2, end);
            return;
        }
        // The caret moves up to a page either way from where it is, on
        // screen or not, and the view follows it there.
        int caretRow = 0;
        if (HTREEITEM caret = caretHandle()) caretRow = viewRow(caret).value_or(0);
        makeRowsBetween(rowBelow(caretRow, -rows - 2LL), rowBelow(caretRow, 2LL * rows + 2));
        return;
    }
    case TVM_ENSUREVISIBLE:
    case TVM_SELECTITEM: {
        if (msg == TVM_SELECTITEM && wParam != TVGN_CARET && wParam != TVGN_FIRSTVISIBLE) return;
        // The control shows an item above the view at the top, and one below
        // it by stepping back a page from it: only the rows around it count.
        const int row = viewRow(reinterpret_cast<HTREEITEM>(lParam)).value_or(0);
        const int rows = page();
        makeRowsBetween(rowBelow(row, -rows - 2LL), rowBelow(row, rows + 2LL));
        return;
    }
    case TVM_HITTEST: {
        // A point outside the view hits no row (the control answers where it
        // lies): only the rows on screen can be under one.
        const auto* info = reinterpret_cast<const TVHITTESTINFO*>(lParam);
        const int height = static_cast<int>(send(TVM_GETITEMHEIGHT));
        RECT client{};
        GetClientRect(handle, &client);
        if (info && height > 0 && info->pt.y >= 0 && info->pt.y < client.bottom)
            makeRowsBetween(0, info->pt.y / height + 1);
        return;
    }
    default:
        if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) makeRowsBetween(0, page() + 1);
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
    makeRowsBetween(rowBelow(*row, -rows - 2LL), rowBelow(*row, rows + 2LL));
    kithelper::FlagScope guard(makingRows);
    send(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(hItem));
}

}  // namespace kit::widgets
