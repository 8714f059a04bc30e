// The drag image of a tree: made from the native control when a drag
// starts and disposed when it ends.
#pragma once

#include "kit/dnd/DragSourceEffect.h"
#include "kit/graphics/Image.h"

namespace kit::widgets {
class Tree;
}

namespace kit::dnd {

class TreeDragSourceEffect : public DragSourceEffect {
public:
    explicit TreeDragSourceEffect(widgets::Tree* tree);

    void dragStart(DragSourceEvent* event) override;
    void dragFinished(DragSourceEvent* event) override;

    // The image for this drag (null for none); it lives until the drag ends.
    virtual Ref<graphics::Image> makeDragImage(DragSourceEvent* event);

private:
    Ref<graphics::Image> itemsImage();

    Ref<graphics::Image> dragImage_;
};

}  // namespace kit::dnd
