// The adapters that connect a viewer to the application's model. They are
// window-free: model code implements them without the toolkit.
#pragma once

#include <vector>

#include "kitx/ui/viewers/TreePath.h"

namespace kitx::ui::viewers {

class Viewer;

class IContentProvider : public virtual Object {
public:
    virtual void dispose() = 0;
    virtual void inputChanged(Viewer* viewer, const Ref<Object>& oldInput, const Ref<Object>& newInput) = 0;
};

class IStructuredContentProvider : public virtual IContentProvider {
public:
    virtual std::vector<Ref<Object>> getElements(const Ref<Object>& inputElement) = 0;
};

class ITreeContentProvider : public virtual IStructuredContentProvider {
public:
    virtual std::vector<Ref<Object>> getChildren(const Ref<Object>& parentElement) = 0;
    virtual Ref<Object> getParent(const Ref<Object>& element) = 0;
    virtual bool hasChildren(const Ref<Object>& element) = 0;
};

// A tree addressed by paths: the same element may appear under several
// parents, and each appearance is its own path.
class ITreePathContentProvider : public virtual IStructuredContentProvider {
public:
    virtual std::vector<Ref<Object>> getChildren(const Ref<TreePath>& parentPath) = 0;
    virtual bool hasChildren(const Ref<TreePath>& path) = 0;
    // Every path the element is found under (a path of no segments: the input).
    virtual std::vector<Ref<TreePath>> getParents(const Ref<Object>& element) = 0;
};

// What a lazy provider calls back on the tree viewer it serves.
class ILazyTreeViewer : public virtual Object {
public:
    virtual void replace(const Ref<Object>& parentElementOrTreePath, int index, const Ref<Object>& element) = 0;
    virtual void setChildCount(const Ref<Object>& elementOrTreePath, int count) = 0;
};

// Asked for one row or one child count at a time, when the tree needs it for
// painting; answers by calling the viewer's replace / setChildCount.
class ILazyTreeContentProvider : public virtual IContentProvider {
public:
    virtual void updateElement(const Ref<Object>& parent, int index) = 0;
    virtual void updateChildCount(const Ref<Object>& element, int currentChildCount) = 0;
    virtual Ref<Object> getParent(const Ref<Object>& element) = 0;
};

// The lazy provider of a tree addressed by paths; answers through the same
// calls as the element-based one, with paths as parents.
class ILazyTreePathContentProvider : public virtual IContentProvider {
public:
    virtual void updateElement(const Ref<TreePath>& parentPath, int index) = 0;
    virtual void updateChildCount(const Ref<TreePath>& treePath, int currentChildCount) = 0;
    virtual void updateHasChildren(const Ref<TreePath>& path) = 0;
    virtual std::vector<Ref<TreePath>> getParents(const Ref<Object>& element) = 0;
};

}  // namespace kitx::ui::viewers

namespace kitx::ui::viewers {

// Asked for one row of a VIRTUAL table at a time, when the row is about to be
// shown; answers through the table viewer's replace(element, index).
class ILazyContentProvider : public virtual IContentProvider {
public:
    virtual void updateElement(int index) = 0;
};

}  // namespace kitx::ui::viewers
