/*
 * Builds a group marker whose id is the group name, asserting at construction that the name is
 * present and non-empty.
 */
#include "kitx/ui/action/AbstractGroupMarker.h"

#include "kitx/core/runtime/Assert.h"

namespace kitx::ui::action {

AbstractGroupMarker::AbstractGroupMarker(std::optional<std::string> groupName)
    : ContributionItem(std::move(groupName)) {
    kitx::core::runtime::Assert::isTrue(getId() && !getId()->empty());
}

}  // namespace kitx::ui::action
