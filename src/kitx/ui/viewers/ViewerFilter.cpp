/*
 * Filters a viewer's children by asking select about each one and keeping the chosen ones in
 * order. The tree-path form uses the path's last segment as the parent.
 */
#include "kitx/ui/viewers/ViewerFilter.h"

namespace kitx::ui::viewers {

std::vector<Ref<Object>> ViewerFilter::filter(Viewer* viewer, const Object* parent,
                                              const std::vector<Ref<Object>>& elements) {
    std::vector<Ref<Object>> out;
    for (const auto& e : elements)
        if (select(viewer, parent, e.get())) out.push_back(e);
    return out;
}

std::vector<Ref<Object>> ViewerFilter::filter(Viewer* viewer, const TreePath* parentPath,
                                              const std::vector<Ref<Object>>& elements) {
    // A null path passes a null parent to select.
    return filter(viewer, parentPath ? parentPath->getLastSegment().get() : nullptr, elements);
}

bool ViewerFilter::isFilterProperty(const Object*, const std::string&) { return false; }

}  // namespace kitx::ui::viewers
