// Wraps another item and shows it only while its own flag is set (initially
// not).
#pragma once

#include "kitx/ui/action/IContributionItem.h"

namespace kitx::ui::action {

// Queries and updates pass straight to the inner item, while visibility is layered on top: the
// wrapper's flag gates fill and isVisible, and setVisible changes only that flag, never the inner
// item's own state.
class SubContributionItem : public virtual IContributionItem {
public:
    // "null argument:" for a missing item.
    explicit SubContributionItem(Ref<IContributionItem> item);

    virtual Ref<IContributionItem> getInnerItem() const { return innerItem_; }

    // Disposing the wrapper disposes the inner item as well, not just the wrapper.
    void dispose() override { innerItem_->dispose(); }
    void fill(kit::widgets::Composite* parent) override;
    void fill(kit::widgets::Menu* parent, int index) override;
    void fill(kit::widgets::ToolBar* parent, int index) override;
    void fill(kit::widgets::CoolBar* parent, int index) override;
    std::optional<std::string> getId() const override { return innerItem_->getId(); }
    bool isEnabled() override { return innerItem_->isEnabled(); }
    bool isDirty() override { return innerItem_->isDirty(); }
    bool isDynamic() override { return innerItem_->isDynamic(); }
    bool isGroupMarker() override { return innerItem_->isGroupMarker(); }
    bool isSeparator() override { return innerItem_->isSeparator(); }
    // Both must agree, e.g. a flag of true over an inner item that answers false still reports
    // false.
    bool isVisible() override { return visible_ && innerItem_->isVisible(); }
    // Widget state and parent are not passed on, so the inner item keeps whatever parent it
    // already had.
    void saveWidgetState() override {}
    void setParent(IContributionManager*) override {}
    void setVisible(bool visible) override { visible_ = visible; }
    using IContributionItem::update;
    void update() override { innerItem_->update(); }
    void update(const std::optional<std::string>& propertyName) override { innerItem_->update(propertyName); }

private:
    // Starts false, so a new wrapper fills nothing until setVisible(true) is called.
    bool visible_ = false;
    Ref<IContributionItem> innerItem_;
};

}  // namespace kitx::ui::action
