// Receives the typed events of the Modify family.
#pragma once

#include "kit/internal/KITEventListener.h"

namespace kit::events {

class ModifyEvent;

class ModifyListener : public virtual internal::KITEventListener {
public:
    virtual void modifyText(ModifyEvent* e) = 0;
};

}  // namespace kit::events
