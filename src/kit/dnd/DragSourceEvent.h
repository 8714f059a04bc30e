// The typed event a drag-source listener receives.
#pragma once

#include "kit/dnd/DNDEvent.h"
#include "kit/events/TypedEvent.h"

namespace kit::dnd {

class DragSourceEvent : public events::TypedEvent {
public:
    explicit DragSourceEvent(DNDEvent* e)
        : TypedEvent(e), detail(e->detail), doit(e->doit), x(e->x), y(e->y), dataType(e->dataType), image(e->image) {}

    virtual void updateEvent(DNDEvent* e) const {
        e->widget = widget;
        e->time = time;
        e->data = data;
        e->detail = detail;
        e->doit = doit;
        e->dataType = dataType;
        e->x = x;
        e->y = y;
        e->image = image;
    }

    int detail = 0;  // DragEnd: the operation that took place
    bool doit = true;  // DragStart: false vetoes; DragEnd: true when dropped
    int x = 0;  // DragStart: where the drag started, control coordinates
    int y = 0;
    Ref<TransferData> dataType;  // DragSetData: the format asked for; answer in `data`
    Ref<graphics::Image> image;  // DragStart: the drag image, or null for none
};

}  // namespace kit::dnd
