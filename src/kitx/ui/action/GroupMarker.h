// A named position in a manager's list; never a widget, never visible.
#pragma once

#include "kitx/ui/action/AbstractGroupMarker.h"

namespace kitx::ui::action {

class GroupMarker : public AbstractGroupMarker {
public:
    explicit GroupMarker(std::optional<std::string> groupName) : AbstractGroupMarker(std::move(groupName)) {}
    bool isVisible() override { return false; }
};

}  // namespace kitx::ui::action
