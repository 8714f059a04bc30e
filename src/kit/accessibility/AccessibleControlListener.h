// Answers an accessibility client's questions about a control's children,
// geometry, role, state and value.
#pragma once

#include "kit/accessibility/AccessibleControlEvent.h"
#include "kit/internal/KITEventListener.h"

namespace kit::accessibility {

// For each query the server builds one event, prefills it with the standard object's answer, and
// runs every registered listener in order on that same event. Each listener may overwrite fields,
// and the values left after the last one are sent to the client.
class AccessibleControlListener : public virtual internal::KITEventListener {
public:
    // Receives x and y in screen coordinates, with childID set to ACC::ChildIdNone. Leaving
    // childID there hands the hit test back to the standard object.
    virtual void getChildAtPoint(AccessibleControlEvent* e) = 0;
    virtual void getLocation(AccessibleControlEvent* e) = 0;
    // Set `accessible` to a child that answers for itself. Without one the client gets S_FALSE,
    // and the standard object is not consulted.
    virtual void getChild(AccessibleControlEvent* e) = 0;
    virtual void getChildCount(AccessibleControlEvent* e) = 0;
    virtual void getDefaultAction(AccessibleControlEvent* e) = 0;
    virtual void getFocus(AccessibleControlEvent* e) = 0;
    virtual void getRole(AccessibleControlEvent* e) = 0;
    virtual void getSelection(AccessibleControlEvent* e) = 0;
    virtual void getState(AccessibleControlEvent* e) = 0;
    virtual void getValue(AccessibleControlEvent* e) = 0;
    // Fill `children` with kithelper::Integer ids or Accessibles. Called each time an enumeration
    // starts from index 0.
    virtual void getChildren(AccessibleControlEvent* e) = 0;
};

// Empty operations, to override only the ones needed.
class AccessibleControlAdapter : public AccessibleControlListener {
public:
    void getChildAtPoint(AccessibleControlEvent*) override {}
    void getLocation(AccessibleControlEvent*) override {}
    void getChild(AccessibleControlEvent*) override {}
    void getChildCount(AccessibleControlEvent*) override {}
    void getDefaultAction(AccessibleControlEvent*) override {}
    void getFocus(AccessibleControlEvent*) override {}
    void getRole(AccessibleControlEvent*) override {}
    void getSelection(AccessibleControlEvent*) override {}
    void getState(AccessibleControlEvent*) override {}
    void getValue(AccessibleControlEvent*) override {}
    void getChildren(AccessibleControlEvent*) override {}
};

}  // namespace kit::accessibility
