#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kitx/core/runtime/Status.h"

namespace kitx::core::runtime {

// A status that collects child statuses; its severity is the most severe of
// the children added (it starts OK).
class MultiStatus : public Status {
public:
    MultiStatus(const std::optional<std::string>& pluginId, int code, const std::optional<std::string>& message,
                Ref<kit::kithelper::Exception> exception);

    // Each raises IllegalArgumentException for a null status; add (and so
    // addAll and merge) also for this status or one that holds it, before
    // anything changes.
    virtual void add(const Ref<IStatus>& status);
    // Adds the children of `status`, not `status` itself.
    virtual void addAll(const Ref<IStatus>& status);
    // A multi-status contributes its children, any other status itself.
    virtual void merge(const Ref<IStatus>& status);

    std::vector<Ref<IStatus>> getChildren() const override { return children_; }
    bool isMultiStatus() const override { return true; }
    // The status's text, then " children=[" and the children's texts.
    std::string toString() const override;

private:
    std::vector<Ref<IStatus>> children_;
};

}  // namespace kitx::core::runtime
