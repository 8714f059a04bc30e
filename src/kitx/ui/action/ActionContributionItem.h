// Shows one action as one widget: a menu item in a menu, a tool item in a
// tool bar, a button in a composite. The widget follows the action's
// property changes (text, accelerator, tool tip, images, enabled and checked
// state); selecting it updates a check or radio action and runs the action.
// A drop-down action in a menu shows its creator's menu through a copy (the
// proxy menu) under the cascade item.
//
// Ownership: the manager holds the item, the item holds the action and its
// widget. The listeners on the action and on the widget reach the item
// weakly, so neither keeps the other alive.
#pragma once

#include "kit/widgets/Widget.h"
#include "kitx/ui/action/ContributionItem.h"
#include "kitx/ui/action/IAction.h"
#include "kit/widgets/Event.h"

namespace kit::widgets {
class Listener;
class MenuItem;
class ToolItem;
class Button;
}  // namespace kit::widgets
namespace kitx::ui::resource {
class LocalResourceManager;
}

namespace kitx::ui::action {

class ActionContributionItem : public ContributionItem {
public:
    // Buttons and tool items show the text even when the action has images.
    static constexpr int FORCE_TEXT_MODE = 1;

    // The id is the action's ("null argument:" for no action).
    explicit ActionContributionItem(Ref<IAction> action);
    ~ActionContributionItem() override;

    uint32_t toHash() const override { return action_->toHash(); }
    // Another action item over an equal action.
    bool opEquals(const Object* other) const override;

    void dispose() override;
    using ContributionItem::fill;
    // A button: push, toggle or radio by the action's style.
    void fill(kit::widgets::Composite* parent) override;
    void fill(kit::widgets::Menu* parent, int index) override;
    void fill(kit::widgets::ToolBar* parent, int index) override;
    bool isEnabled() override;
    bool isDynamic() override;
    using ContributionItem::update;
    void update() override { update(std::optional<std::string>()); }
    void update(const std::optional<std::string>& propertyName) override;

    virtual Ref<IAction> getAction() const { return action_; }
    virtual int getMode() const { return mode_; }
    virtual void setMode(int mode);
    virtual Ref<kit::widgets::Widget> getWidget() const { return widget_; }

    // Reacts to a selection of the widget; `selection` is its checked state.
    virtual void handleWidgetSelection(kit::widgets::Event* event, bool selection);

    // The text, or its first code points and "...", narrower than four times
    // the width of the tool item's image; the text itself when nothing
    // shorter fits or the item has no image to measure by.
    virtual std::optional<std::string> truncateTextToFit(const std::optional<std::string>& text,
                                                         kit::widgets::ToolItem* toolItem);

    // The item's listeners, each made on its first use. The item has one
    // widget at a time, so one object serves as the button, menu item and
    // tool item listener. Owned by the item; valid while it lives.
    kit::widgets::Listener* getButtonListener() { return widgetListener(); }
    kit::widgets::Listener* getMenuItemListener() { return widgetListener(); }
    kit::widgets::Listener* getToolItemListener() { return widgetListener(); }
    // Show and Hide of a cascade's drop-down menu.
    kit::widgets::Listener* getMenuCreatorListener();

protected:
    // False when the parent manager's overrides forbid enabling.
    virtual bool overridesAllowEnabling();
    // Fills a proxy menu with copies of the real menu's items.
    virtual void copyMenu(kit::widgets::Menu* realMenu, kit::widgets::Menu* proxy);

private:
    class WidgetListener;
    class ActionListener;
    class MenuCreatorListener;
    class CopyOnFirstShow;
    friend class WidgetListener;
    friend class ActionListener;
    friend class MenuCreatorListener;
    friend class CopyOnFirstShow;

    kit::widgets::Listener* widgetListener();
    static void hookWidget(kit::widgets::Widget* widget, kit::widgets::Listener* listener,
                           std::initializer_list<kit::EventType> types);
    void onWidgetDispose(kit::widgets::Event* event);
    void onActionPropertyChange(const std::string& propertyName);
    void updateMenuItem(kit::widgets::MenuItem* item, const std::optional<std::string>& propertyName);
    void updateToolItem(kit::widgets::ToolItem* item, const std::optional<std::string>& propertyName);
    void updateButton(kit::widgets::Button* button, const std::optional<std::string>& propertyName);
    template <typename W>
    void updateStates(W* widget, const std::optional<std::string>& propertyName);
    // The drop-down arrow of a tool item: shows the creator's menu; true when it did.
    bool handleDropDownSelection(kit::widgets::Event* event);
    // Sets the images of the widget through a new local manager; true when one was set.
    bool refreshImages(bool forceImage);
    void releaseImageManager();
    void populateProxyMenu(kit::widgets::Event* event);
    void restoreCascadeMenu(kit::widgets::Event* event);

    int mode_ = 0;
    Ref<IAction> action_;
    Ref<kitx::ui::resource::LocalResourceManager> localImages_;
    Ref<Object> widgetListener_;
    Ref<IPropertyChangeListener> actionListener_;
    Ref<Object> menuCreatorListener_;
    Ref<kit::widgets::Widget> widget_;
    Ref<kit::widgets::Menu> heldMenu_;
    bool menuCreatorUsed_ = false;
};

}  // namespace kitx::ui::action
