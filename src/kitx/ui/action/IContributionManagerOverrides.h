// Lets a manager override what its items show; every answer may be null
// (no override).
#pragma once

#include <optional>
#include <string>

#include "kit/kithelper/values.h"

namespace kitx::ui::action {

using kit::kithelper::Object;
using kit::kithelper::Ref;

// Items are only ever taken by pointer here, so a forward declaration is enough.
class IContributionItem;

// MenuManager asks getText for its cascade text and falls back to its own menu text when the
// answer has no value.
class IContributionManagerOverrides : public virtual Object {
public:
    virtual Ref<kit::kithelper::Boolean> getEnabled(IContributionItem* item) = 0;
    virtual Ref<kit::kithelper::Integer> getAccelerator(IContributionItem* item) = 0;
    virtual std::optional<std::string> getAcceleratorText(IContributionItem* item) = 0;
    virtual std::optional<std::string> getText(IContributionItem* item) = 0;
};

// Answers null to everything.
class NoOverrides : public IContributionManagerOverrides {
public:
    // MenuManager uses this when it has no parent manager to take overrides from.
    Ref<kit::kithelper::Boolean> getEnabled(IContributionItem*) override { return nullptr; }
    Ref<kit::kithelper::Integer> getAccelerator(IContributionItem*) override { return nullptr; }
    std::optional<std::string> getAcceleratorText(IContributionItem*) override { return std::nullopt; }
    std::optional<std::string> getText(IContributionItem*) override { return std::nullopt; }
};

}  // namespace kitx::ui::action
