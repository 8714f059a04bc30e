/*
 * Builds a manager over its parent, refusing a null parent before anything can forward to it.
 */
#include "kitx/ui/resource/LocalResourceManager.h"

#include "kitx/core/runtime/Assert.h"

namespace kitx::ui::resource {

LocalResourceManager::LocalResourceManager(Ref<ResourceManager> parent) : parent_(std::move(parent)) {
    kitx::core::runtime::Assert::isNotNull(parent_.get());
}

}  // namespace kitx::ui::resource
