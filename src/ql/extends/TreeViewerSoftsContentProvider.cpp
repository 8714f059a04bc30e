#include "ql/extends/TreeViewerSoftsContentProvider.h"

#include <algorithm>

#include "kit/kithelper/Invariant.h"

#include "ql/DB.h"

namespace ql::extends {

using kit::kithelper::cast;

GuiNode::GuiNode(std::string name, const GuiNode* parent) : parent_(parent), name_(std::move(name)) {}

int GuiNode::getChildCount() {
    (void)loadChildren();
    return static_cast<int>(children_.size());
}

Ref<GuiNode> GuiNode::getChild(size_t index) {
    (void)loadChildren();
    if (index >= children_.size()) return nullptr;
    Ref<GuiNode>& child = children_[index];
    if (!child && make_) child = make_(*this, index);
    return child;
}

void GuiNode::setChildren(size_t count, ChildMaker make) {
    QL_INVARIANT(children_.empty());  // the rows of one answer, given once
    children_.assign(count, nullptr);
    make_ = count ? std::move(make) : nullptr;
}

Ref<GuiNode> GuiNode::findChild(const std::string& name) {
    // Made one by one up to the first of that name, as the tree would show them.
    const size_t count = static_cast<size_t>(getChildCount());
    for (size_t i = 0; i < count; ++i)
        if (Ref<GuiNode> c = getChild(i); c->name_ == name) return c;
    return nullptr;
}

std::string GuiNode::getPath() const {
    std::vector<std::string> names;
    if (!name_.empty()) names.push_back(name_);
    for (Ref<GuiNode> p = getParent(); p; p = p->getParent())
        if (!p->name_.empty()) names.push_back(p->name_);
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!path.empty()) path += " | ";
        path += *it;
    }
    return path;
}

const std::vector<Ref<GuiNode>>& GuiNode::loadChildren() {
    if (!answered_ && children_.empty()) {
        if (DB* db = DB::instance()) {
            answered_ = db->loadChildren(*this);
            childrenUnknown_ = !answered_;
        }
    }
    return children_;
}

const std::vector<Ref<GuiNode>>& GuiNode::getChildren() {
    loadChildren();
    if (make_) {
        for (size_t i = 0; i < children_.size(); ++i)
            if (!children_[i]) children_[i] = make_(*this, i);
        make_ = nullptr;  // every child is made
    }
    return children_;
}

Ref<GuiNode>& TreeViewerSoftsContentProvider::root() {
    static Ref<GuiNode> node;
    return node;
}

void TreeViewerSoftsContentProvider::inputChanged(kitx::ui::viewers::Viewer*, const Ref<Object>&,
                                                  const Ref<Object>& newInput) {
    if (auto node = cast<GuiNode>(newInput)) root() = node;
}

Ref<Object> TreeViewerSoftsContentProvider::getParent(const Ref<Object>& element) {
    if (auto node = cast<GuiNode>(element)) return node->getParent();
    return nullptr;
}

void TreeViewerSoftsContentProvider::remember(const Ref<GuiNode>& node) {
    if (node->childrenUnknown() && std::find(unknown_.begin(), unknown_.end(), node) == unknown_.end())
        unknown_.push_back(node);
}

void TreeViewerSoftsContentProvider::updateChildCount(const Ref<Object>& element, int) {
    auto node = cast<GuiNode>(element);
    int count = node ? node->getChildCount() : 0;
    if (node) remember(node);
    if (viewer_) viewer_->setChildCount(element, count);
}

void TreeViewerSoftsContentProvider::updateElement(const Ref<Object>& parent, int index) {
    auto node = cast<GuiNode>(parent);
    if (!node) return;
    const int count = node->getChildCount();
    remember(node);
    if (index < 0 || index >= count) return;
    Ref<Object> child = node->getChild(static_cast<size_t>(index));
    if (viewer_) viewer_->replace(parent, index, child);
    announceChildren(cast<GuiNode>(child));
}

void TreeViewerSoftsContentProvider::announceChildren(const Ref<GuiNode>& node) {
    const int count = node->getChildCount();
    remember(node);
    // A closed row needs only its plus sign: its rows are made when it opens
    // (the viewer asks updateChildCount then). Made at once, every category of
    // an opened top category would put its thousands of programs into the
    // native control, one Wine round trip each. A row whose children are
    // unknown gets one too: it is no program, and opening it asks again.
    if (showPlusSign_ && (count > 0 || node->childrenUnknown()))
        showPlusSign_(node);
    else if (viewer_)
        viewer_->setChildCount(node, count);
}

bool TreeViewerSoftsContentProvider::retryUnknown() {
    if (unknown_.empty()) return true;
    DB* db = DB::instance();
    if (!db) return false;
    // Both asked: each answers true once for what it left unknown.
    const bool arrived = db->programsArrived();
    if (!db->retryWhenFree() && !arrived) return false;
    auto nodes = std::move(unknown_);
    unknown_.clear();
    for (const auto& node : nodes) {
        // A row is handed out again whole, so that its icon is asked again too;
        // the root (or a node no longer in the tree) only gets its count.
        int index = -1;
        auto parent = node->getParent();
        if (parent) {
            const auto& siblings = parent->loadedChildren();
            if (auto it = std::find(siblings.begin(), siblings.end(), node); it != siblings.end())
                index = static_cast<int>(it - siblings.begin());
        }
        if (index >= 0)
            updateElement(parent, index);
        else
            updateChildCount(node, -1);
    }
    return unknown_.empty();
}

}  // namespace ql::extends
