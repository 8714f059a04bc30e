// What an application implements to accept drops on a control.
#pragma once

#include "kit/dnd/DropTargetEvent.h"
#include "kit/internal/KITEventListener.h"

namespace kit::dnd {

class DropTargetListener : public virtual internal::KITEventListener {
public:
    virtual void dragEnter(DropTargetEvent* event) = 0;
    virtual void dragLeave(DropTargetEvent* event) = 0;
    virtual void dragOperationChanged(DropTargetEvent* event) = 0;
    virtual void dragOver(DropTargetEvent* event) = 0;
    virtual void drop(DropTargetEvent* event) = 0;
    virtual void dropAccept(DropTargetEvent* event) = 0;
};

}  // namespace kit::dnd
