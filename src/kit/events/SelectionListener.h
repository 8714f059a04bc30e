// Receives the typed events of the Selection family.
#pragma once

#include "kit/internal/KITEventListener.h"

namespace kit::events {

class SelectionEvent;

class SelectionListener : public virtual internal::KITEventListener {
public:
    virtual void widgetSelected(SelectionEvent* e) = 0;
    virtual void widgetDefaultSelected(SelectionEvent* e) = 0;
};

}  // namespace kit::events
