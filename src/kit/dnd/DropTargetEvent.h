// The typed event a drop-target listener receives.
#pragma once

#include <vector>

#include "kit/dnd/DNDEvent.h"
#include "kit/events/TypedEvent.h"

namespace kit::dnd {

class DropTargetEvent : public events::TypedEvent {
public:
    // Copies the drop fields of the DNDEvent so a listener can read and change them; updateEvent
    // carries the changes back.
    explicit DropTargetEvent(DNDEvent* e)
        : TypedEvent(e),
          x(e->x),
          y(e->y),
          detail(e->detail),
          operations(e->operations),
          feedback(e->feedback),
          item(e->item),
          dataType(e->dataType),
          dataTypes(e->dataTypes) {}

    // Writes the answers back (not the type, display or doit).
    virtual void updateEvent(DNDEvent* e) const {
        // widget, time and data are inherited members; the constructor here copies none of them,
        // but they are written back too.
        e->widget = widget;
        e->time = time;
        e->data = data;
        e->x = x;
        e->y = y;
        e->detail = detail;
        e->dataType = dataType;
        e->dataTypes = dataTypes;
        e->operations = operations;
        e->feedback = feedback;
        e->item = item;
    }

    int x = 0;
    int y = 0;
    int detail = 0;
    int operations = 0;
    int feedback = 0;
    events::OpaqueRef<widgets::Widget> item;
    Ref<TransferData> dataType;
    std::vector<Ref<TransferData>> dataTypes;
};

}  // namespace kit::dnd
