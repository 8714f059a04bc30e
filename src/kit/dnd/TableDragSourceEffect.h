// The drag image of a table: made from the native control when a drag
// starts and disposed when it ends.
#pragma once

#include "kit/dnd/DragSourceEffect.h"
#include "kit/graphics/Image.h"

namespace kit::widgets {
class Table;
}

namespace kit::dnd {

class TableDragSourceEffect : public DragSourceEffect {
public:
    explicit TableDragSourceEffect(widgets::Table* table);

    void dragStart(DragSourceEvent* event) override;
    void dragFinished(DragSourceEvent* event) override;

    // The image for this drag (null for none); it lives until the drag ends.
    virtual Ref<graphics::Image> makeDragImage(DragSourceEvent* event);

private:
    Ref<graphics::Image> itemsImage();

    Ref<graphics::Image> dragImage_;
};

}  // namespace kit::dnd
