// Drop feedback in a table: the drop highlight on the row under the pointer
// and scrolling when the pointer rests on the top row or a partly hidden one.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kit/dnd/DropTargetEffect.h"

namespace kit::widgets {
class Table;
class TableItem;
}  // namespace kit::widgets

namespace kit::dnd {

class TableDropTargetEffect : public DropTargetEffect {
public:
    // How long the pointer must rest on one row before the table scrolls.
    static constexpr uint64_t SCROLL_DELAY = 200;

    explicit TableDropTargetEffect(widgets::Table* table);

    void dragEnter(DropTargetEvent* event) override;
    void dragLeave(DropTargetEvent* event) override;
    void dragOver(DropTargetEvent* event) override;

private:
    void clearHighlights();

    widgets::Table* table_;
    int scrollRow_ = -1;
    uint64_t scrollDueTime_ = 0;
    Ref<widgets::TableItem> dropHighlightItem_;
};

}  // namespace kit::dnd
