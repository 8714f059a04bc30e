#include "kitx/ui/viewers/SelectionChangedEvent.h"

#include <typeinfo>

#include "kitx/core/runtime/Assert.h"

namespace kitx::ui::viewers {

SelectionEventBase::SelectionEventBase(Object* source, Ref<ISelection> selection)
    : source_(source), selection_(std::move(selection)) {
    kitx::core::runtime::Assert::isNotNull(selection_.get());
}

std::string SelectionEventBase::toString() const {
    return kit::kithelper::dottedTypeName(typeid(*this).name()) +
           "[source=" + (source_ ? source_->toString() : "null") + "]";
}

}  // namespace kitx::ui::viewers
