// The base of contribution items: an id, a visible flag and the manager that
// holds the item, with neutral answers everywhere else. Subclasses make the
// widgets.
#pragma once

#include <optional>
#include <string>

#include "kitx/ui/action/IContributionItem.h"

namespace kitx::ui::action {

class ContributionItem : public virtual IContributionItem {
public:
    ContributionItem() = default;
    explicit ContributionItem(std::optional<std::string> id) : id_(std::move(id)) {}

    void dispose() override {}
    void fill(kit::widgets::Composite*) override {}
    void fill(kit::widgets::Menu*, int) override {}
    void fill(kit::widgets::ToolBar*, int) override {}
    void fill(kit::widgets::CoolBar*, int) override {}
    void saveWidgetState() override {}
    std::optional<std::string> getId() const override { return id_; }
    // The manager while it holds the item; null once it let the item go.
    virtual Ref<IContributionManager> getParent() const;
    bool isDirty() override { return isDynamic(); }
    bool isEnabled() override { return true; }
    bool isDynamic() override { return false; }
    bool isGroupMarker() override { return false; }
    bool isSeparator() override { return false; }
    bool isVisible() override { return visible_; }
    void setVisible(bool visible) override { visible_ = visible; }
    using IContributionItem::update;
    void update() override {}
    void setParent(IContributionManager* parent) override;
    void update(const std::optional<std::string>&) override {}
    virtual void setId(std::optional<std::string> id) { id_ = std::move(id); }

    // The class's full name, "(id=", the id, ")".
    std::string toString() const override;

private:
    std::optional<std::string> id_;
    bool visible_ = true;
    // Weak: the manager holds its items, not the other way round.
    kit::kithelper::WeakRef<Object> parent_;
};

}  // namespace kitx::ui::action
