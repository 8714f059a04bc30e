/*
 * Makes a drag image when a drag starts, from the shell when DragImages reports that the shell
 * draws images and otherwise from the subclass's itemsImage, and disposes it when the drag
 * finishes or the next one begins.
 */
#include "kit/dnd/ItemDragSourceEffect.h"

#include "kit/dnd/DragImages.h"
#include "kit/dnd/DragSourceEvent.h"

namespace kit::dnd {

void ItemDragSourceEffect::dragStart(DragSourceEvent* event) { event->image = makeDragImage(event); }

void ItemDragSourceEffect::dragFinished(DragSourceEvent*) { endDragImage(); }

void ItemDragSourceEffect::endDragImage() {
    if (dragImage_) std::exchange(dragImage_, nullptr)->dispose();
}

Ref<graphics::Image> ItemDragSourceEffect::makeDragImage(DragSourceEvent* event) {
    endDragImage();
    dragImage_ = DragImages::shellDrawsImages() ? DragImages::fromShell(getControl(), event) : itemsImage();
    return dragImage_;
}

}  // namespace kit::dnd
