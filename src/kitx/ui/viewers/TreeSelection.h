// A structured selection whose entries are tree paths, so that an element shown
// under several parents can be selected at one particular place. Its elements
// are the distinct last segments of the paths, in first-seen order.
#pragma once

#include "kitx/ui/viewers/CustomHashtable.h"
#include "kitx/ui/viewers/StructuredSelection.h"
#include "kitx/ui/viewers/TreePath.h"

namespace kitx::ui::viewers {

class TreeSelection : public StructuredSelection, public ITreeSelection {
public:
    TreeSelection() = default;
    explicit TreeSelection(const Ref<TreePath>& path);  // null: the empty selection
    TreeSelection(std::vector<Ref<TreePath>> paths, Ref<IElementComparer> comparer);

    static const Ref<TreeSelection>& EMPTY();

    bool isEmpty() const override { return StructuredSelection::isEmpty(); }
    Ref<Object> getFirstElement() const override { return StructuredSelection::getFirstElement(); }
    int size() const override { return StructuredSelection::size(); }
    std::vector<Ref<Object>> toArray() const override { return StructuredSelection::toArray(); }
    std::vector<Ref<Object>> toList() const override { return StructuredSelection::toList(); }

    Ref<IElementComparer> getElementComparer() const { return map_ ? map_->getComparer() : nullptr; }
    std::vector<Ref<TreePath>> getPaths() const override { return paths_; }
    std::vector<Ref<TreePath>> getPathsFor(const Object* element) const override;

    bool opEquals(const Object* other) const override;
    uint32_t toHash() const override;
    std::string toString() const override { return StructuredSelection::toString(); }

private:
    struct InitializeData;
    TreeSelection(InitializeData data);
    static InitializeData initialize(std::vector<Ref<TreePath>> paths, Ref<IElementComparer> comparer);

    std::vector<Ref<TreePath>> paths_;
    Ref<CustomHashtable> map_;  // element -> TreePath, or PathList when several end in it
};

}  // namespace kitx::ui::viewers
