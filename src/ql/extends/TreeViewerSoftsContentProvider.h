// The lazy catalog tree: nodes that read their children from the catalog the
// first time anybody asks for them, and the content provider that hands them
// to the virtual tree viewer one row at a time.
//
// A node does not store its kind: the root has an empty name and is never
// shown; a node with children is a category, one without a program. A node
// the catalog could not be asked about (another program held it locked, the
// catalog was found unreadable or its query failed, or its programs are still
// being read ahead) has unknown children and is no program: the provider
// keeps it and shows it again once a locked catalog is free or the programs
// have arrived.
#pragma once

#include <functional>

#include <string>
#include <vector>

#include "kit/kithelper/Object.h"
#include "kitx/ui/viewers/IContentProvider.h"

namespace ql::extends {

using kit::kithelper::Object;
using kit::kithelper::Ref;
using kit::kithelper::WeakRef;

class GuiNode : public Object {
public:
    GuiNode(std::string name, const GuiNode* parent);

    std::string toString() const override { return name_; }

    virtual Ref<GuiNode> getParent() const { return parent_.lock(); }
    virtual int getChildCount();
    // Child `index` (below getChildCount), made now when it was not yet.
    Ref<GuiNode> getChild(size_t index);
    // First child of that name, or null.
    virtual Ref<GuiNode> findChild(const std::string& name);
    // The non-empty names from the top down, joined by " | ": the root's path
    // is empty and a top category's is its bare name.
    virtual std::string getPath() const;
    // Asks the catalog for the children on the first call and keeps its
    // answer, none included (a program is asked once); only a node the
    // catalog could not be asked about asks again. Makes every child: the
    // tree asks getChildCount and getChild instead.
    virtual const std::vector<Ref<GuiNode>>& getChildren();
    // True when the last ask could not reach the catalog: no children yet is
    // then no answer.
    bool childrenUnknown() const { return childrenUnknown_; }
    // The children read so far, without asking the catalog; a child not
    // made yet (see setChildren) is null.
    const std::vector<Ref<GuiNode>>& loadedChildren() const { return children_; }
    // Makes a child when the tree first asks for it.
    using ChildMaker = std::function<Ref<GuiNode>(GuiNode& parent, size_t index)>;

    const std::string& getName() const { return name_; }
    // Used by the catalog queries that fill the node.
    void appendChild(Ref<GuiNode> child) { children_.push_back(std::move(child)); }
    // Used by the catalog queries that fill the node with many rows: `count`
    // children, each made by `make` only when asked for, so a category of a
    // million programs costs the nodes the tree shows, not a million. Only
    // while the node has no children.
    void setChildren(size_t count, ChildMaker make);
    // The catalog's answer given ahead: this node has no children.
    void answerNoChildren() {
        answered_ = true;
        childrenUnknown_ = false;
    }

private:
    // Asks the catalog on the first call (see getChildren) without making
    // the children not made yet.
    const std::vector<Ref<GuiNode>>& loadChildren();

    std::vector<Ref<GuiNode>> children_;
    ChildMaker make_;  // makes the children still null in children_
    WeakRef<GuiNode> parent_;  // the parent owns its children, not the reverse
    std::string name_;
    bool answered_ = false;  // the catalog has given its children
    bool childrenUnknown_ = false;
};

using kitx::ui::viewers::ILazyTreeViewer;

// The lazy content provider of the catalog's tree viewer.
class TreeViewerSoftsContentProvider : public kitx::ui::viewers::ILazyTreeContentProvider {
public:
    // The tree viewer it answers (the viewer that will own it).
    explicit TreeViewerSoftsContentProvider(ILazyTreeViewer* viewer) : viewer_(viewer) {}

    void dispose() override {}
    // A GuiNode input becomes the root; any other input leaves it unchanged.
    void inputChanged(kitx::ui::viewers::Viewer* viewer, const Ref<Object>& oldInput,
                      const Ref<Object>& newInput) override;
    Ref<Object> getParent(const Ref<Object>& element) override;
    // The count the viewer passes in is not used: the node's own count is.
    void updateChildCount(const Ref<Object>& element, int currentChildCount) override;
    // Hands the viewer child `index` of parent, then whether it has children
    // (its count when the viewer is no tree viewer, or the row is open).
    void updateElement(const Ref<Object>& parent, int index) override;
    // Once the catalog is free again, or the programs read ahead have
    // arrived, hands the viewer anew every node whose children were unknown;
    // false while some are still unknown.
    bool retryUnknown();
    // How a closed row shows that it has children without its rows being
    // made (the tree viewer's setHasChildren); unset, rows get their count.
    void setPlusSignOnly(std::function<void(const Ref<Object>&)> show) { showPlusSign_ = std::move(show); }

    // The last GuiNode given as input.
    static Ref<GuiNode>& root();

private:
    void remember(const Ref<GuiNode>& node);
    // A row just handed out: its plus sign, or its count when it is open.
    void announceChildren(const Ref<GuiNode>& node);

    ILazyTreeViewer* viewer_;  // non-owning: the viewer owns its provider
    std::function<void(const Ref<Object>&)> showPlusSign_;
    std::vector<Ref<GuiNode>> unknown_;  // nodes handed out with unknown children
};

}  // namespace ql::extends
