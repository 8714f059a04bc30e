// Decides which of a parent's children a structured viewer shows.
#pragma once

#include <string>
#include <vector>

#include "kitx/ui/viewers/TreePath.h"

namespace kitx::ui::viewers {

class Viewer;

class ViewerFilter : public Object {
public:
    // A new array of the selected elements, in their incoming order.
    virtual std::vector<Ref<Object>> filter(Viewer* viewer, const Object* parent,
                                            const std::vector<Ref<Object>>& elements);
    virtual std::vector<Ref<Object>> filter(Viewer* viewer, const TreePath* parentPath,
                                            const std::vector<Ref<Object>>& elements);
    virtual bool isFilterProperty(const Object* element, const std::string& property);
    virtual bool select(Viewer* viewer, const Object* parent, const Object* element) = 0;
};

}  // namespace kitx::ui::viewers
