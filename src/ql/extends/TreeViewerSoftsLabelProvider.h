// Text and icon of each row of the catalog tree: the node's name, a category
// icon chosen by the category's name (also for a node whose children the
// catalog could not give), the executable icon for a program.
#pragma once

#include "kitx/ui/viewers/LabelProvider.h"

namespace ql::extends {

using kit::kithelper::Object;
using kit::kithelper::Ref;

class TreeViewerSoftsLabelProvider : public kitx::ui::viewers::LabelProvider,
                                     public virtual kitx::ui::viewers::IColorProvider {
public:
    // The image manager's shared image (never made or disposed here); null
    // for an element that is not a catalog node.
    Ref<kit::graphics::Image> getImage(const Object* element) override;
    // Null: the tree's own colours.
    Ref<kit::graphics::Color> getForeground(const Object* element) override { return nullptr; }
    Ref<kit::graphics::Color> getBackground(const Object* element) override { return nullptr; }
};

}  // namespace ql::extends
