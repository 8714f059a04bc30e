/*
 * Builds the drag picture for a table from its selected rows. It returns null when rows are drawn
 * by the application, nothing is selected or the list view has no small image list. Otherwise the
 * native list view makes each row's drag image, and DragImages joins them at the rows'
 * first-column bounds, mirrored for a RIGHT_TO_LEFT table.
 */
#include "kit/dnd/TableDragSourceEffect.h"

#include "kit/dnd/DragImages.h"
#include "kit/dnd/DragSourceEvent.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableItem.h"

namespace kit::dnd {

TableDragSourceEffect::TableDragSourceEffect(widgets::Table* table) : ItemDragSourceEffect(table) {}

Ref<graphics::Image> TableDragSourceEffect::itemsImage() {
    auto* table = static_cast<widgets::Table*>(getControl());
    // Rows the application draws itself have no native picture.
    if (table->isListening(KIT::EraseItem) || table->isListening(KIT::PaintItem)) return nullptr;
    std::vector<Ref<widgets::TableItem>> selection = table->getSelection();
    if (selection.empty()) return nullptr;
    if (!SendMessageW(table->getHandle(), LVM_GETIMAGELIST, LVSIL_SMALL, 0)) return nullptr;
    // Only the first DragImages::MaxItems selected rows take part, and the callback's index i
    // counts within this trimmed list.
    selection.resize(std::min(selection.size(), DragImages::MaxItems));
    std::vector<graphics::Rectangle> cells;
    for (const auto& item : selection) cells.push_back(item->getBoundsAt(0));
    const auto direction = (table->getStyle() & KIT::RIGHT_TO_LEFT) ? DragImages::Direction::RightToLeft
                                                                    : DragImages::Direction::LeftToRight;
    return DragImages::fromItems(table, nullptr, direction, cells, [&](size_t i) {
        POINT origin{};
        return reinterpret_cast<HIMAGELIST>(SendMessageW(table->getHandle(), LVM_CREATEDRAGIMAGE,
                                                         static_cast<WPARAM>(table->indexOf(selection[i].get())),
                                                         reinterpret_cast<LPARAM>(&origin)));
    });
}

}  // namespace kit::dnd
