#include "kitx/ui/viewers/SelectionChangedEvent.h"

#include <typeinfo>

#include "kit/kithelper/exceptions.h"
#include "kitx/core/runtime/Assert.h"

namespace kitx::ui::viewers {

SelectionEventBase::SelectionEventBase(Object* source, Ref<ISelection> selection)
    : source_(source), selection_(std::move(selection)) {
    // Every event names where it came from, as the runtime's event object requires.
    if (!source_) throw kit::kithelper::IllegalArgumentException("null arg");
    kitx::core::runtime::Assert::isNotNull(selection_.get());
}

std::string SelectionEventBase::toString() const {
    return kit::kithelper::dottedTypeName(typeid(*this).name()) + "[source=" + source_->toString() + "]";
}

}  // namespace kitx::ui::viewers
