#include "kitx/ui/resource/MissingImageDescriptor.h"

namespace kitx::ui::resource {

Ref<MissingImageDescriptor> MissingImageDescriptor::getInstance() {
    // A function-local static: made once even when two threads ask at once.
    static const Ref<MissingImageDescriptor> instance(new MissingImageDescriptor());
    return instance;
}

}  // namespace kitx::ui::resource
