// Answers an accessibility client's questions about the caret and the
// selection of a text control.
#pragma once

#include "kit/accessibility/AccessibleTextEvent.h"
#include "kit/internal/KITEventListener.h"

namespace kit::accessibility {

class AccessibleTextListener : public virtual internal::KITEventListener {
public:
    virtual void getCaretOffset(AccessibleTextEvent* e) = 0;
    virtual void getSelectionRange(AccessibleTextEvent* e) = 0;
};

// Empty operations, to override only the ones needed.
class AccessibleTextAdapter : public AccessibleTextListener {
public:
    void getCaretOffset(AccessibleTextEvent*) override {}
    void getSelectionRange(AccessibleTextEvent*) override {}
};

}  // namespace kit::accessibility
