#include "kit/dnd/DNDListener.h"

#include "kit/dnd/DND.h"
#include "kit/dnd/DNDEvent.h"
#include "kit/dnd/DragSourceListener.h"
#include "kit/dnd/DropTargetListener.h"

namespace kit::dnd {

void DNDListener::handleEvent(widgets::Event* event) {
    auto* e = dynamic_cast<DNDEvent*>(event);
    if (!e || e->type < DND::DragEnd || e->type > DND::DragStart) return;
    if (e->type == DND::DragEnd || e->type == DND::DragSetData || e->type == DND::DragStart) {
        auto* source = dynamic_cast<DragSourceListener*>(getEventListener());
        if (!source) return;
        DragSourceEvent typed(e);
        if (e->type == DND::DragStart) source->dragStart(&typed);
        else if (e->type == DND::DragSetData) source->dragSetData(&typed);
        else source->dragFinished(&typed);
        typed.updateEvent(e);
        return;
    }
    auto* listener = dynamic_cast<DropTargetListener*>(getEventListener());
    if (!listener) return;
    DropTargetEvent typed(e);
    switch (e->type) {
        case DND::DragEnter: listener->dragEnter(&typed); break;
        case DND::DragLeave: listener->dragLeave(&typed); break;
        case DND::DragOver: listener->dragOver(&typed); break;
        case DND::DragOperationChanged: listener->dragOperationChanged(&typed); break;
        case DND::Drop: listener->drop(&typed); break;
        case DND::DropAccept: listener->dropAccept(&typed); break;
        default: return;
    }
    typed.updateEvent(e);
}

}  // namespace kit::dnd
