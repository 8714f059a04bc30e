/*
 * Builds a tree's drag picture from its selected items. It returns null when items are drawn by
 * the application, nothing is selected or the tree has no normal image list. Otherwise the native
 * tree makes each item's drag image, and DragImages joins them at the items' bounds, always left
 * to right.
 */
#include "kit/dnd/TreeDragSourceEffect.h"

#include "kit/dnd/DragImages.h"
#include "kit/dnd/DragSourceEvent.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeItem.h"

namespace kit::dnd {

TreeDragSourceEffect::TreeDragSourceEffect(widgets::Tree* tree) : ItemDragSourceEffect(tree) {}

Ref<graphics::Image> TreeDragSourceEffect::itemsImage() {
    auto* tree = static_cast<widgets::Tree*>(getControl());
    // Items the application draws itself have no native picture.
    if (tree->isListening(KIT::EraseItem) || tree->isListening(KIT::PaintItem)) return nullptr;
    std::vector<Ref<widgets::TreeItem>> selection = tree->getSelection();
    if (selection.empty()) return nullptr;
    if (!SendMessageW(tree->getHandle(), TVM_GETIMAGELIST, TVSIL_NORMAL, 0)) return nullptr;
    // At most DragImages::MaxItems items take part, and the callback's i indexes this trimmed
    // selection.
    selection.resize(std::min(selection.size(), DragImages::MaxItems));
    std::vector<graphics::Rectangle> cells;
    for (const auto& item : selection) cells.push_back(item->getBoundsAt(0));
    return DragImages::fromItems(tree, tree->getHandle(), DragImages::Direction::LeftToRight, cells, [&](size_t i) {
        return reinterpret_cast<HIMAGELIST>(SendMessageW(tree->getHandle(), TVM_CREATEDRAGIMAGE, 0,
                                                         reinterpret_cast<LPARAM>(selection[i]->getHandle())));
    });
}

}  // namespace kit::dnd
