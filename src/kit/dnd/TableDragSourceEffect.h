// The drag image of a table: the picture its window draws, or its selected
// rows' own drag images on older systems.
#pragma once

#include "kit/dnd/ItemDragSourceEffect.h"

namespace kit::widgets {
class Table;
}

namespace kit::dnd {

class TableDragSourceEffect : public ItemDragSourceEffect {
public:
    explicit TableDragSourceEffect(widgets::Table* table);

protected:
    Ref<graphics::Image> itemsImage() override;
};

}  // namespace kit::dnd
