#include "kitx/core/runtime/MultiStatus.h"

#include <unordered_set>

#include "kitx/core/runtime/Assert.h"

namespace kitx::core::runtime {

MultiStatus::MultiStatus(const std::optional<std::string>& pluginId, int code,
                         const std::optional<std::string>& message, Ref<kit::kithelper::Exception> exception)
    : Status(OK, pluginId, code, message, std::move(exception)) {}

namespace {

// Whether `target` is `root` or sits anywhere below it. Each status is
// visited once, so a tree that another kind of status made cyclic still ends.
bool holds(const Ref<IStatus>& root, const IStatus* target) {
    std::vector<Ref<IStatus>> pending{root};
    std::unordered_set<const IStatus*> seen;
    while (!pending.empty()) {
        Ref<IStatus> next = std::move(pending.back());
        pending.pop_back();
        if (!next || !seen.insert(next.get()).second) continue;
        if (next.get() == target) return true;
        for (Ref<IStatus>& child : next->getChildren()) pending.push_back(std::move(child));
    }
    return false;
}

}  // namespace

void MultiStatus::add(const Ref<IStatus>& status) {
    Assert::isLegal(status != nullptr);
    // A status that is this one or holds it would make the tree a cycle.
    Assert::isLegal(!holds(status, this));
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
