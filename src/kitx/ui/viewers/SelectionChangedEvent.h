// The event records viewers send to their selection, double-click and open
// listeners. The source is the viewer (or selection provider) that sent it.
#pragma once

// <windows.h> maps OpenEvent to a kernel function: the event class keeps its name.
#ifdef OpenEvent
#undef OpenEvent
#endif

#include <string>

#include "kitx/ui/viewers/ISelection.h"

namespace kitx::ui::viewers {

class Viewer;

class SelectionEventBase {
public:
    // A null selection raises the null-argument assertion.
    SelectionEventBase(Object* source, Ref<ISelection> selection);
    virtual ~SelectionEventBase() = default;
    SelectionEventBase(const SelectionEventBase&) = default;
    SelectionEventBase& operator=(const SelectionEventBase&) = default;
    Object* getSource() const { return source_; }
    // The runtime's event text: "<class name>[source=<source's text>]".
    std::string toString() const;
    const Ref<ISelection>& getSelection() const { return selection_; }

private:
    Object* source_;  // non-owning: events live only while they are delivered
    Ref<ISelection> selection_;
};

class SelectionChangedEvent : public SelectionEventBase {
public:
    using SelectionEventBase::SelectionEventBase;
    ISelectionProvider* getSelectionProvider() const { return dynamic_cast<ISelectionProvider*>(getSource()); }
};

class DoubleClickEvent : public SelectionEventBase {
public:
    using SelectionEventBase::SelectionEventBase;
    Viewer* getViewer() const;  // the source as a viewer
};

class OpenEvent : public SelectionEventBase {
public:
    using SelectionEventBase::SelectionEventBase;
    Viewer* getViewer() const;
};

class IDoubleClickListener : public virtual Object {
public:
    virtual void doubleClick(const DoubleClickEvent& event) = 0;
};

class IOpenListener : public virtual Object {
public:
    virtual void open(const OpenEvent& event) = 0;
};

}  // namespace kitx::ui::viewers
