/*
 * Gives drop feedback in a table while the pointer moves. dragEnter resets the state, dragOver
 * hit-tests the pointer to a row and drives a scroll timer and the drop highlight, and dragLeave
 * removes any highlight. The timer is only a due time checked on each dragOver, so the table
 * scrolls on the first dragOver after the pointer has rested SCROLL_DELAY milliseconds on one row.
 */
#include "kit/dnd/TableDropTargetEffect.h"

#include <commctrl.h>

#include <algorithm>

#include "kit/dnd/DND.h"
#include "kit/graphics/Point.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableItem.h"

namespace kit::dnd {

using widgets::Table;
using widgets::TableItem;

TableDropTargetEffect::TableDropTargetEffect(Table* table) : DropTargetEffect(table), table_(table) {}

void TableDropTargetEffect::clearHighlights() {
    // Index -1: every row.
    ListView_SetItemState(table_->getHandle(), -1, 0, LVIS_DROPHILITED);
}

void TableDropTargetEffect::dragEnter(DropTargetEvent*) {
    scrollRow_ = -1;
    scrollDueTime_ = 0;
    dropHighlightItem_ = nullptr;
}

void TableDropTargetEffect::dragLeave(DropTargetEvent*) {
    if (dropHighlightItem_) clearHighlights();
    dropHighlightItem_ = nullptr;
    scrollRow_ = -1;
    scrollDueTime_ = 0;
}

void TableDropTargetEffect::dragOver(DropTargetEvent* event) {
    HWND hwnd = table_->getHandle();
    const int feedback = normalizeFeedback(event->feedback);
    graphics::Point display(event->x, event->y);
    graphics::Point p = table_->toControlPoint(&display);
    LVHITTESTINFO hit{};
    hit.pt = POINT{p.x, p.y};
    const int i = static_cast<int>(SendMessageW(hwnd, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    const uint64_t now = GetTickCount64();

    // Scrolling needs the same row as last time and a pending due time; every other case,
    // including the pointer off all rows (i is -1), restarts the timer for the current row.
    if (!(feedback & DND::FeedbackScroll)) {
        scrollRow_ = -1;
        scrollDueTime_ = 0;
    } else if (i != -1 && i == scrollRow_ && scrollDueTime_ != 0) {
        if (now >= scrollDueTime_) {
            const int top = std::max(0, ListView_GetTopIndex(hwnd));
            const int count = ListView_GetItemCount(hwnd);
            // A row whose upper neighbour is above the top scrolls up, any other scrolls down. For
            // example, with top 10, row 10 gives target 9 and row 15 gives target 16, clamped to
            // the last row.
            const int target = scrollRow_ - 1 < top ? std::max(0, scrollRow_ - 1) : std::min(count - 1, scrollRow_ + 1);
            bool scroll = i != target;
            if (i != top) {
                RECT bounds{}, client{};
                GetClientRect(hwnd, &client);
                // A row wholly in view needs no scrolling.
                scroll = !(ListView_GetItemRect(hwnd, i, &bounds, LVIR_BOUNDS) &&
                           PtInRect(&client, POINT{bounds.left, bounds.top}) &&
                           PtInRect(&client, POINT{bounds.left, bounds.bottom}));
            }
            if (scroll) {
                ListView_EnsureVisible(hwnd, target, FALSE);
                table_->redraw();
            }
            // The timer clears whether or not it scrolled, so the next dragOver on this row starts
            // a fresh delay.
            scrollRow_ = -1;
            scrollDueTime_ = 0;
        }
    } else {
        scrollDueTime_ = now + SCROLL_DELAY;
        scrollRow_ = i;
    }

    if (i != -1 && (feedback & DND::FeedbackSelect)) {
        Ref<TableItem> item = table_->getItem(i);
        // The native state changes only when the row changes, not on every dragOver.
        if (item != dropHighlightItem_) {
            clearHighlights();
            ListView_SetItemState(hwnd, i, LVIS_DROPHILITED, LVIS_DROPHILITED);
            dropHighlightItem_ = item;
        }
    } else if (dropHighlightItem_) {
        clearHighlights();
        dropHighlightItem_ = nullptr;
    }
}

}  // namespace kit::dnd
