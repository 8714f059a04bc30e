// What the tree and table drag-source effects share: the drag image of the
// current drag, made when it starts (by the shell's picture, or by the
// subclass from the selected items on older systems) and disposed when it
// ends or the next one starts.
#pragma once

#include "kit/dnd/DragSourceEffect.h"
#include "kit/graphics/Image.h"

namespace kit::dnd {

class ItemDragSourceEffect : public DragSourceEffect {
public:
    void dragStart(DragSourceEvent* event) override;
    void dragFinished(DragSourceEvent* event) override;

    // The image for this drag (null for none); it lives until the drag ends.
    virtual Ref<graphics::Image> makeDragImage(DragSourceEvent* event);
    // Disposes the image of a drag that never ended (vetoed, with nothing
    // to transfer, or its source gone): the drag source calls it when it
    // lets the effect go.
    void endDragImage();

protected:
    using DragSourceEffect::DragSourceEffect;
    // The selected items' own drag images, put together.
    virtual Ref<graphics::Image> itemsImage() = 0;

private:
    Ref<graphics::Image> dragImage_;
};

}  // namespace kit::dnd
