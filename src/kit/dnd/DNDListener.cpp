#include "kit/dnd/DNDListener.h"

#include "kit/dnd/DND.h"
#include "kit/dnd/DNDEvent.h"
#include "kit/dnd/DragSource.h"
#include "kit/dnd/DragSourceEffect.h"
#include "kit/dnd/DragSourceListener.h"
#include "kit/dnd/DropTarget.h"
#include "kit/dnd/DropTargetEffect.h"
#include "kit/dnd/DropTargetListener.h"

namespace kit::dnd {

void DNDListener::handleEvent(widgets::Event* event) {
    auto* e = dynamic_cast<DNDEvent*>(event);
    if (!e || e->type < DND::DragEnd || e->type > DND::DragStart) return;
    if (e->type == DND::DragEnd || e->type == DND::DragSetData || e->type == DND::DragStart) {
        auto* source = dynamic_cast<DragSourceListener*>(getEventListener());
        if (!source) return;
        DragSourceEvent typed(e);
        // The effect prepares the event (a drag image, say) before the first
        // listener sees it, once: run again for a later listener it would
        // move the hot spot again and replace the image an earlier listener set.
        auto* dragSource = dynamic_cast<DragSource*>(owner);
        DragSourceListener* effect = dragSource && !e->effectDone ? dragSource->getDragSourceEffect() : nullptr;
        e->effectDone = true;
        for (DragSourceListener* l : {effect, source}) {
            if (!l) continue;
            if (e->type == DND::DragStart)
                l->dragStart(&typed);
            else if (e->type == DND::DragSetData)
                l->dragSetData(&typed);
            else
                l->dragFinished(&typed);
        }
        typed.updateEvent(e);
        return;
    }
    auto* listener = dynamic_cast<DropTargetListener*>(getEventListener());
    if (!listener) return;
    DropTargetEvent typed(e);
    const auto tell = [&](DropTargetListener* l) {
        switch (e->type) {
        case DND::DragEnter: l->dragEnter(&typed); break;
        case DND::DragLeave: l->dragLeave(&typed); break;
        case DND::DragOver: l->dragOver(&typed); break;
        case DND::DragOperationChanged: l->dragOperationChanged(&typed); break;
        case DND::Drop: l->drop(&typed); break;
        case DND::DropAccept: l->dropAccept(&typed); break;
        default: break;
        }
    };
    // The listener decides first; the owner's effect then draws what it
    // decided. The effect is looked up afterwards: the listener may have
    // replaced it or taken it away.
    tell(listener);
    auto* target = dynamic_cast<DropTarget*>(owner);
    if (const Ref<DropTargetEffect> effect = keepAlive(target ? target->getDropTargetEffect() : nullptr))
        tell(effect.get());
    typed.updateEvent(e);
}

}  // namespace kit::dnd
