// Answers an accessibility client's questions for texts about a control.
#pragma once

#include "kit/accessibility/AccessibleEvent.h"
#include "kit/internal/KITEventListener.h"

namespace kit::accessibility {

class AccessibleListener : public virtual internal::KITEventListener {
public:
    virtual void getName(AccessibleEvent* e) = 0;
    virtual void getHelp(AccessibleEvent* e) = 0;
    virtual void getKeyboardShortcut(AccessibleEvent* e) = 0;
    virtual void getDescription(AccessibleEvent* e) = 0;
};

// Empty operations, to override only the ones needed.
class AccessibleAdapter : public AccessibleListener {
public:
    void getName(AccessibleEvent*) override {}
    void getHelp(AccessibleEvent*) override {}
    void getKeyboardShortcut(AccessibleEvent*) override {}
    void getDescription(AccessibleEvent*) override {}
};

}  // namespace kit::accessibility
