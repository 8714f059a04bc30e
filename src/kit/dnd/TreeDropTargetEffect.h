// Drop feedback in a tree: the drop highlight, the insertion mark, scrolling
// when the pointer rests on an edge row and expanding a collapsed node it
// rests on. The timers are only looked at in DragOver; no window timer runs.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>

#include "kit/dnd/DropTargetEffect.h"

namespace kit::dnd {

class TreeDropTargetEffect : public DropTargetEffect {
public:
    // How long the pointer must rest on one item before it scrolls / expands.
    static constexpr uint64_t SCROLL_DELAY = 200;
    static constexpr uint64_t EXPAND_DELAY = 1000;

    explicit TreeDropTargetEffect(widgets::Tree* tree);

    void dragEnter(DropTargetEvent* event) override;
    void dragLeave(DropTargetEvent* event) override;
    void dragOver(DropTargetEvent* event) override;

private:
    void setDropHighlight(HTREEITEM item, bool on);
    [[nodiscard]] static uint64_t now() { return GetTickCount64(); }

    widgets::Tree* tree_;
    HTREEITEM dropHighlight_ = nullptr;
    HTREEITEM scrollItem_ = nullptr;
    uint64_t scrollDueTime_ = 0;
    HTREEITEM expandItem_ = nullptr;
    uint64_t expandDueTime_ = 0;
    Ref<widgets::TreeItem> insertMarkItem_;
    bool insertMarkBefore_ = false;
};

}  // namespace kit::dnd
