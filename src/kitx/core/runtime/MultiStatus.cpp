#include "kitx/core/runtime/MultiStatus.h"

#include "kitx/core/runtime/Assert.h"

namespace kitx::core::runtime {

MultiStatus::MultiStatus(const std::optional<std::string>& pluginId, int code,
                         const std::optional<std::string>& message, Ref<kit::kithelper::Exception> exception)
    : Status(OK, pluginId, code, message, std::move(exception)) {}

void MultiStatus::add(const Ref<IStatus>& status) {
    Assert::isLegal(status != nullptr);
    children_.push_back(status);
    if (status->getSeverity() > getSeverity()) setSeverity(status->getSeverity());
}

void MultiStatus::addAll(const Ref<IStatus>& status) {
    Assert::isLegal(status != nullptr);
    for (const auto& child : status->getChildren()) add(child);
}

void MultiStatus::merge(const Ref<IStatus>& status) {
    Assert::isLegal(status != nullptr);
    if (status->isMultiStatus())
        addAll(status);
    else
        add(status);
}

std::string MultiStatus::toString() const {
    std::string text = Status::toString() + " children=[";
    for (size_t i = 0; i < children_.size(); ++i) {
        if (i > 0) text += ' ';
        text += children_[i]->toString();
    }
    return text + "]";
}

}  // namespace kitx::core::runtime
