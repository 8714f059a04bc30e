/*
 * Drives a tree's drop feedback from repeated dragOver calls. Each call hit-tests the pointer to
 * an item handle, then updates in turn a scroll timer, an expand timer, the drop highlight and the
 * insertion mark. Each timer pairs an item with a due time; resting on that item past the delay
 * acts once and clears the timer. dragEnter clears the state, and dragLeave takes off the
 * highlight and mark this effect set.
 */
#include "kit/dnd/TreeDropTargetEffect.h"

#include "kit/KIT.h"
#include "kit/dnd/DND.h"
#include "kit/graphics/Point.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeItem.h"

namespace kit::dnd {

using widgets::Tree;
using widgets::TreeItem;

TreeDropTargetEffect::TreeDropTargetEffect(Tree* tree) : DropTargetEffect(tree), tree_(tree) {}

// Only the drop-highlight bit changes, because stateMask names just that bit and leaves the item's
// other state bits alone.
void TreeDropTargetEffect::setDropHighlight(HTREEITEM item, bool on) {
    TVITEMW tvItem{};
    tvItem.mask = TVIF_STATE;
    tvItem.hItem = item;
    tvItem.stateMask = TVIS_DROPHILITED;
    tvItem.state = on ? TVIS_DROPHILITED : 0;
    SendMessageW(tree_->getHandle(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tvItem));
}

void TreeDropTargetEffect::dragEnter(DropTargetEvent*) {
    dropHighlight_ = scrollItem_ = expandItem_ = nullptr;
    scrollDueTime_ = expandDueTime_ = 0;
    insertMarkItem_ = nullptr;
}

void TreeDropTargetEffect::dragLeave(DropTargetEvent*) {
    if (dropHighlight_) setDropHighlight(dropHighlight_, false);
    dropHighlight_ = nullptr;
    if (insertMarkItem_) tree_->setInsertMark(nullptr, false);
    insertMarkItem_ = nullptr;
    scrollItem_ = expandItem_ = nullptr;
    scrollDueTime_ = expandDueTime_ = 0;
}

void TreeDropTargetEffect::dragOver(DropTargetEvent* event) {
    HWND hwnd = tree_->getHandle();
    const int feedback = normalizeFeedback(event->feedback);
    graphics::Point display(event->x, event->y);
    graphics::Point p = tree_->toControlPoint(&display);
    TVHITTESTINFO hit{};
    hit.pt = POINT{p.x, p.y};
    SendMessageW(hwnd, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    HTREEITEM h = hit.hItem;

    if (!(feedback & DND::FeedbackScroll)) {
        scrollItem_ = nullptr;
        scrollDueTime_ = 0;
    } else if (h && h == scrollItem_ && scrollDueTime_ != 0) {
        if (now() >= scrollDueTime_) {
            HTREEITEM top = TreeView_GetFirstVisible(hwnd);
            // On the first visible item the tree scrolls up to the item above it, and elsewhere
            // down to the item below. With no such neighbour (next is null), nothing scrolls.
            HTREEITEM next = h == top ? TreeView_GetPrevVisible(hwnd, h) : TreeView_GetNextVisible(hwnd, h);
            bool scroll = next != nullptr;
            if (scroll && h != top) {
                RECT text{}, client{};
                GetClientRect(hwnd, &client);
                // A next row wholly in view needs no scrolling.
                if (TreeView_GetItemRect(hwnd, next, &text, TRUE) && PtInRect(&client, POINT{text.left, text.top}) &&
                    PtInRect(&client, POINT{text.left, text.bottom}))
                    scroll = false;
            }
            if (scroll) {
                TreeView_EnsureVisible(hwnd, next);
                tree_->redraw();
            }
            scrollItem_ = nullptr;
            scrollDueTime_ = 0;
        }
    } else {
        scrollDueTime_ = now() + SCROLL_DELAY;
        scrollItem_ = h;
    }

    if (!(feedback & DND::FeedbackExpand)) {
        expandItem_ = nullptr;
        expandDueTime_ = 0;
    } else if (h && h == expandItem_ && expandDueTime_ != 0) {
        if (now() >= expandDueTime_) {
            // Only an item with children is expanded; on a leaf the timer simply clears.
            if (TreeView_GetChild(hwnd, h)) {
                auto* item =
                    dynamic_cast<TreeItem*>(tree_->getDisplay()->findWidgetByItem(hwnd, reinterpret_cast<intptr_t>(h)));
                if (item && !item->getExpanded()) {
                    const auto alive = keepAlive(item);  // Expand listeners may dispose the item
                    item->setExpanded(true);
                    tree_->redraw();
                    // Listeners get an Expand event naming the item after it is already expanded.
                    auto expand = make<widgets::Event>();
                    expand->item = item;
                    tree_->notifyListeners(KIT::Expand, expand);
                }
            }
            expandItem_ = nullptr;
            expandDueTime_ = 0;
        }
    } else {
        expandDueTime_ = now() + EXPAND_DELAY;
        expandItem_ = h;
    }

    // The highlight comes off when the pointer leaves its item or select feedback stops, and the
    // next step puts it on the new item, so at most one item carries it.
    if (dropHighlight_ && (dropHighlight_ != h || !(feedback & DND::FeedbackSelect))) {
        setDropHighlight(dropHighlight_, false);
        dropHighlight_ = nullptr;
    }
    if (h && h != dropHighlight_ && (feedback & DND::FeedbackSelect)) {
        setDropHighlight(h, true);
        dropHighlight_ = h;
    }

    TreeItem* markItem = nullptr;
    // The mark needs the item's widget, found through the display; without one, any mark shown is
    // removed.
    if (h && (feedback & (DND::FeedbackInsertBefore | DND::FeedbackInsertAfter)))
        markItem = dynamic_cast<TreeItem*>(tree_->getDisplay()->findWidgetByItem(hwnd, reinterpret_cast<intptr_t>(h)));
    if (markItem) {
        // When both insert bits are set, before wins.
        const bool before = feedback & DND::FeedbackInsertBefore;
        // The native mark is set again only when the item or its side changes.
        if (markItem != insertMarkItem_.get() || before != insertMarkBefore_) tree_->setInsertMark(markItem, before);
        insertMarkItem_ = Ref<TreeItem>(markItem);
        insertMarkBefore_ = before;
    } else if (insertMarkItem_) {
        tree_->setInsertMark(nullptr, false);
        insertMarkItem_ = nullptr;
    }
}

}  // namespace kit::dnd
