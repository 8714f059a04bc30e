// Window-free build: there are no viewers, so elements sort by their own text.
#include "kitx/ui/viewers/ViewerComparator.h"

namespace kitx::ui::viewers {

std::string ViewerComparator::labelText(Viewer*, const Object* element) {
    return element ? element->toString() : std::string();
}

}  // namespace kitx::ui::viewers
