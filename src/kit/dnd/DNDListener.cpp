#include "kit/dnd/DNDListener.h"

#include "kit/dnd/DND.h"
#include "kit/dnd/DNDEvent.h"
#include "kit/dnd/DropTargetListener.h"

namespace kit::dnd {

void DNDListener::handleEvent(widgets::Event* event) {
    auto* e = dynamic_cast<DNDEvent*>(event);
    if (!e || e->type < DND::DragEnter || e->type > DND::DropAccept) return;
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
