#include "ql/extends/TreeViewerSoftsLabelProvider.h"

#include "kit/graphics/Image.h"
#include "ql/config/ImageManager.h"
#include "ql/extends/TreeViewerSoftsContentProvider.h"

namespace ql::extends {

using ql::config::ImageManager::ImageManager;

namespace {
constexpr const char* kProgramIcon = "application-x-executable.png";
}

Ref<kit::graphics::Image> TreeViewerSoftsLabelProvider::getImage(const Object* element) {
    // getChildCount is not const: a node reads its children on first request.
    auto* node = dynamic_cast<GuiNode*>(const_cast<Object*>(element));
    if (!node) return nullptr;
    auto& images = ImageManager::getInstance();
    // A node the catalog could not tell about is no program (it gets no
    // page): it looks like the category it may well be.
    const bool program = node->getChildCount() == 0 && !node->childrenUnknown();
    const std::string file = program ? kProgramIcon : images.categoryIcon(node->getName());
    return Ref<kit::graphics::Image>(images.getImage(file));
}

}  // namespace ql::extends
