// A drop-target listener whose operations do nothing.
#pragma once

#include "kit/dnd/DropTargetListener.h"

namespace kit::dnd {

// A subclass overrides only the callbacks it needs and the rest ignore their events;
// DropTargetEffect derives from it.
class DropTargetAdapter : public DropTargetListener {
public:
    void dragEnter(DropTargetEvent*) override {}
    void dragLeave(DropTargetEvent*) override {}
    void dragOperationChanged(DropTargetEvent*) override {}
    void dragOver(DropTargetEvent*) override {}
    void drop(DropTargetEvent*) override {}
    void dropAccept(DropTargetEvent*) override {}
};

}  // namespace kit::dnd
