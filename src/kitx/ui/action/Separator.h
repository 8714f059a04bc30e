// A separator line in a menu or tool bar; with a name it also starts a group.
#pragma once

#include "kitx/ui/action/AbstractGroupMarker.h"

namespace kitx::ui::action {

class Separator : public AbstractGroupMarker {
public:
    Separator() = default;
    explicit Separator(std::optional<std::string> groupName) : AbstractGroupMarker(std::move(groupName)) {}

    using ContributionItem::fill;
    void fill(kit::widgets::Menu* menu, int index) override;
    void fill(kit::widgets::ToolBar* toolBar, int index) override;
    bool isSeparator() override { return true; }
};

}  // namespace kitx::ui::action
