#include "ql/extends/TreeViewerSoftsContentProvider.h"

#include "ql/DB.h"

namespace ql::extends {

using kit::kithelper::cast;

GuiNode::GuiNode(std::string name, const GuiNode* parent) : parent_(parent), name_(std::move(name)) {}

int GuiNode::getChildCount() { return static_cast<int>(getChildren().size()); }

Ref<GuiNode> GuiNode::findChild(const std::string& name) {
    for (const auto& c : getChildren())
        if (c->name_ == name) return c;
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

const std::vector<Ref<GuiNode>>& GuiNode::getChildren() {
    if (children_.empty() && DB::instance()) DB::instance()->loadChildren(*this);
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

void TreeViewerSoftsContentProvider::updateChildCount(const Ref<Object>& element, int) {
    auto node = cast<GuiNode>(element);
    int count = node ? node->getChildCount() : 0;
    if (viewer_) viewer_->setChildCount(element, count);
}

void TreeViewerSoftsContentProvider::updateElement(const Ref<Object>& parent, int index) {
    auto node = cast<GuiNode>(parent);
    if (!node || index < 0 || index >= node->getChildCount()) return;
    Ref<Object> child = node->getChildren()[static_cast<size_t>(index)];
    if (viewer_) viewer_->replace(parent, index, child);
    updateChildCount(child, -1);
}

}  // namespace ql::extends
