#include "kitx/ui/viewers/SelectionChangedEvent.h"

#include "kitx/core/runtime/Assert.h"

namespace kitx::ui::viewers {

SelectionEventBase::SelectionEventBase(Object* source, Ref<ISelection> selection)
    : source_(source), selection_(std::move(selection)) {
    kitx::core::runtime::Assert::isNotNull(selection_.get());
}

}  // namespace kitx::ui::viewers
