// What an application implements to let data be dragged from a control.
#pragma once

#include "kit/dnd/DragSourceEvent.h"
#include "kit/internal/KITEventListener.h"

namespace kit::dnd {

class DragSourceListener : public virtual internal::KITEventListener {
public:
    virtual void dragStart(DragSourceEvent* event) = 0;
    virtual void dragSetData(DragSourceEvent* event) = 0;
    virtual void dragFinished(DragSourceEvent* event) = 0;
};

// Empty operations, to override only the ones needed.
class DragSourceAdapter : public DragSourceListener {
public:
    void dragStart(DragSourceEvent*) override {}
    void dragFinished(DragSourceEvent*) override {}
    void dragSetData(DragSourceEvent*) override {}
};

}  // namespace kit::dnd
