// The part of the registries that needs a display, which exists on Windows
// alone; the rest of ResourceRegistry.cpp builds everywhere.
#include "kit/kithelper/Runnable.h"
#include "kit/widgets/Display.h"
#include "kitx/ui/resource/ResourceRegistry.h"

namespace kitx::ui::resource {

void ResourceRegistry::clearWithDisplay(kit::widgets::Display* display) {
    if (hookedDisplay_.lock().get() == display) return;
    display->disposeExec(kit::kithelper::Runnable::fromDelegate([registry = Ref<ResourceRegistry>(this), display] {
        if (registry->hookedDisplay_.lock().get() == display) registry->hookedDisplay_ = nullptr;
        registry->clearCaches();
    }));
    hookedDisplay_ = display;
}

}  // namespace kitx::ui::resource
