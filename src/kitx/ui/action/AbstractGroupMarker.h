// A contribution item that shows nothing and names a group: items can be
// appended or prepended to the group it starts.
#pragma once

#include "kitx/ui/action/ContributionItem.h"

namespace kitx::ui::action {

class AbstractGroupMarker : public ContributionItem {
public:
    // Not a group marker until an id is set.
    AbstractGroupMarker() = default;
    // The name must be neither absent nor empty ("assertion failed: ").
    explicit AbstractGroupMarker(std::optional<std::string> groupName);

    virtual std::optional<std::string> getGroupName() const { return getId(); }
    bool isGroupMarker() override { return getId().has_value(); }
};

}  // namespace kitx::ui::action
