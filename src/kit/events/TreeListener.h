// Receives the typed events of the Tree family.
#pragma once

#include "kit/internal/KITEventListener.h"

namespace kit::events {

class TreeEvent;

class TreeListener : public virtual internal::KITEventListener {
public:
    virtual void treeCollapsed(TreeEvent* e) = 0;
    virtual void treeExpanded(TreeEvent* e) = 0;
};

}  // namespace kit::events
