// Receives the typed events of the Expand family.
#pragma once

#include "kit/internal/KITEventListener.h"

namespace kit::events {

class ExpandEvent;

class ExpandListener : public virtual internal::KITEventListener {
public:
    virtual void itemCollapsed(ExpandEvent* e) = 0;
    virtual void itemExpanded(ExpandEvent* e) = 0;
};

}  // namespace kit::events
