/*
 * Builds the event after moving the arguments in: a null source raises IllegalArgumentException,
 * and an empty property name fails the assertion, which checks the moved-in member.
 */
#include "kitx/ui/util/PropertyChangeEvent.h"

#include "kitx/core/runtime/Assert.h"
#include "kit/kithelper/exceptions.h"

namespace kitx::ui::util {

PropertyChangeEvent::PropertyChangeEvent(Object* source, std::string property, Ref<Object> oldValue,
                                         Ref<Object> newValue)
    : source_(source), property_(std::move(property)), oldValue_(std::move(oldValue)), newValue_(std::move(newValue)) {
    if (!source_) throw kit::kithelper::IllegalArgumentException("null arg");
    kitx::core::runtime::Assert::isTrue(!property_.empty());
}

}  // namespace kitx::ui::util
