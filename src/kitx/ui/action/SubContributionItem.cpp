/*
 * Forwards each fill overload to the wrapped item only while the wrapper's own visibility flag is
 * set, so a hidden wrapper adds no widgets anywhere; the constructor checks the item up front,
 * which is why every later forward can call it directly.
 */
#include "kitx/ui/action/SubContributionItem.h"

#include "kitx/core/runtime/Assert.h"

namespace kitx::ui::action {

SubContributionItem::SubContributionItem(Ref<IContributionItem> item) : innerItem_(std::move(item)) {
    kitx::core::runtime::Assert::isNotNull(innerItem_.get());
}

void SubContributionItem::fill(kit::widgets::Composite* parent) {
    if (visible_) innerItem_->fill(parent);
}
void SubContributionItem::fill(kit::widgets::Menu* parent, int index) {
    if (visible_) innerItem_->fill(parent, index);
}
void SubContributionItem::fill(kit::widgets::ToolBar* parent, int index) {
    if (visible_) innerItem_->fill(parent, index);
}
void SubContributionItem::fill(kit::widgets::CoolBar* parent, int index) {
    if (visible_) innerItem_->fill(parent, index);
}

}  // namespace kitx::ui::action
