// Window-free builds have no composites, so nothing can hand a layout one.
#include "kit/KIT.h"
#include "kit/layout/LayoutHost.h"

namespace kit::layout {

std::unique_ptr<LayoutHost> hostFor(widgets::Composite*) { KIT::error(KIT::ERROR_NOT_IMPLEMENTED); }

Ref<Object> layoutDataOf(widgets::Control*) { KIT::error(KIT::ERROR_NOT_IMPLEMENTED); }

}  // namespace kit::layout
