// The drag image of a tree: the picture its window draws, or its selected
// items' own drag images on older systems.
#pragma once

#include "kit/dnd/ItemDragSourceEffect.h"

namespace kit::widgets {
class Tree;
}

namespace kit::dnd {

class TreeDragSourceEffect : public ItemDragSourceEffect {
public:
    explicit TreeDragSourceEffect(widgets::Tree* tree);

protected:
    Ref<graphics::Image> itemsImage() override;
};

}  // namespace kit::dnd
