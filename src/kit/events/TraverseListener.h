// Receives the typed events of the Traverse family.
#pragma once

#include "kit/internal/KITEventListener.h"

namespace kit::events {

class TraverseEvent;

class TraverseListener : public virtual internal::KITEventListener {
public:
    virtual void keyTraversed(TraverseEvent* e) = 0;
};

}  // namespace kit::events
