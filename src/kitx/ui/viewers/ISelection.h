// What viewers report as selected, and the interfaces of whoever hands out or
// listens to selections. Window-free, so model code can program against them.
#pragma once

#include <vector>

#include "kit/kithelper/Object.h"

namespace kitx::kitxhelper {
class Iterator;
}

namespace kitx::ui::viewers {

using kit::kithelper::Object;
using kit::kithelper::Ref;

class TreePath;
class SelectionChangedEvent;

class ISelection : public virtual Object {
public:
    virtual bool isEmpty() const = 0;
};

class IStructuredSelection : public virtual ISelection {
public:
    virtual Ref<Object> getFirstElement() const = 0;
    virtual int size() const = 0;
    // A fresh copy each call: changing it does not change the selection.
    virtual std::vector<Ref<Object>> toArray() const = 0;
    virtual std::vector<Ref<Object>> toList() const { return toArray(); }
    // Over a copy of the elements in selection order.
    virtual Ref<kitx::kitxhelper::Iterator> iterator() const;
};

class ITreeSelection : public virtual IStructuredSelection {
public:
    virtual std::vector<Ref<TreePath>> getPaths() const = 0;
    virtual std::vector<Ref<TreePath>> getPathsFor(const Object* element) const = 0;
};

class ISelectionChangedListener : public virtual Object {
public:
    virtual void selectionChanged(const SelectionChangedEvent& event) = 0;
};

class ISelectionProvider : public virtual Object {
public:
    virtual void addSelectionChangedListener(const Ref<ISelectionChangedListener>& listener) = 0;
    virtual Ref<ISelection> getSelection() = 0;
    virtual void removeSelectionChangedListener(const Ref<ISelectionChangedListener>& listener) = 0;
    virtual void setSelection(const Ref<ISelection>& selection) = 0;
};

class IInputSelectionProvider : public virtual ISelectionProvider {
public:
    virtual Ref<Object> getInput() const = 0;
};

class IPostSelectionProvider : public virtual ISelectionProvider {
public:
    virtual void addPostSelectionChangedListener(const Ref<ISelectionChangedListener>& listener) = 0;
    virtual void removePostSelectionChangedListener(const Ref<ISelectionChangedListener>& listener) = 0;
};

}  // namespace kitx::ui::viewers
