// Builds a native menu from its items: a window's menu bar, a control's
// pop-up menu, or a sub-menu when the manager is itself an item of another
// menu manager. An update reconciles the menu items with the visible items
// (kept items keep their widgets; separators never lead, trail or repeat).
//
// A menu bar is built whole, every sub-menu included, when it is created, so
// the accelerators of items in menus never opened work at once. Pop-up menus
// and sub-menus added later fill when they are first shown.
#pragma once

#include "kit/widgets/Menu.h"
#include "kit/widgets/MenuItem.h"
#include "kitx/core/runtime/ListenerList.h"
#include "kitx/ui/action/ContributionManager.h"
#include "kitx/ui/action/IMenuManager.h"

namespace kit::widgets {
class Control;
class Decorations;
class MenuItem;
class Shell;
}  // namespace kit::widgets
namespace kitx::ui::resource {
class LocalResourceManager;
}

namespace kitx::ui::action {

class MenuManager : public ContributionManager, public virtual IMenuManager {
public:
    MenuManager();
    explicit MenuManager(std::optional<std::string> text);
    MenuManager(std::optional<std::string> text, Ref<ImageDescriptor> image, std::optional<std::string> id);
    ~MenuManager() override;

    // A menu bar of the window, filled with every sub-menu (the existing one when there is one).
    virtual Ref<kit::widgets::Menu> createMenuBar(kit::widgets::Decorations* parent);
    virtual Ref<kit::widgets::Menu> createMenuBar(kit::widgets::Shell* parent);
    // A pop-up menu for the control, filled when first shown.
    virtual Ref<kit::widgets::Menu> createContextMenu(kit::widgets::Control* parent);

    void addMenuListener(const Ref<IMenuListener>& listener) override;
    void removeMenuListener(const Ref<IMenuListener>& listener) override;

    // Disposes the menu and the cascade item and every item's widgets; the
    // items stay, and the manager can make its widgets again.
    void dispose() override;
    using ContributionManager::add;
    void fill(kit::widgets::Composite*) override {}
    void fill(kit::widgets::Menu* parent, int index) override;
    void fill(kit::widgets::ToolBar*, int) override {}
    void fill(kit::widgets::CoolBar*, int) override {}
    // "sub/item": ids compare without regard to letter case.
    Ref<IContributionItem> findUsingPath(std::string_view path) const override;
    Ref<IMenuManager> findMenuUsingPath(std::string_view path) const override;
    std::optional<std::string> getId() const override { return id_; }
    virtual Ref<kit::widgets::Menu> getMenu() const { return menu_; }
    virtual std::optional<std::string> getMenuText() const;
    virtual Ref<ImageDescriptor> getImageDescriptor() const { return image_; }
    virtual Ref<IContributionManager> getParent() const;
    bool getRemoveAllWhenShown() const override { return removeAllWhenShown_; }
    bool isDynamic() override { return false; }
    bool isEnabled() override { return true; }
    bool isGroupMarker() override { return false; }
    bool isSeparator() override { return false; }
    virtual bool isSubstituteFor(IContributionItem* item) const { return opEquals(item); }
    bool isVisible() override;
    virtual bool menuExist() const;
    void saveWidgetState() override {}
    void setParent(IContributionManager* parent) override;
    void setRemoveAllWhenShown(bool removeAll) override { removeAllWhenShown_ = removeAll; }
    void setVisible(bool visible) override { visible_ = visible; }
    virtual void setActionDefinitionId(std::optional<std::string> id) { definitionId_ = std::move(id); }

    using IMenuManager::update;
    void update() override;
    void update(bool force) override;
    virtual void update(bool force, bool recursive);
    void update(const std::optional<std::string>& propertyName) override;
    void updateAll(bool force) override;

    virtual std::vector<Ref<kit::widgets::MenuItem>> getMenuItems() const;
    virtual Ref<kit::widgets::MenuItem> getMenuItem(int index) const;
    virtual int getMenuItemCount() const;

    Ref<IContributionManagerOverrides> getOverrides() override;
    void setOverrides(Ref<IContributionManagerOverrides> overrides) override;
    bool isDirty() override { return ContributionManager::isDirty(); }
    // Dirtiness climbs to the parent manager.
    void markDirty() override;

    std::string toString() const override { return className() + "(id=" + id_.value_or("") + ")"; }

protected:
    virtual void doItemFill(IContributionItem* item, int index);
    virtual void fireAboutToShow();
    virtual void fireAboutToHide();

private:
    void initializeMenu();
    void handleAboutToShow();
    void handleAboutToHide();
    void updateMenuItem();
    void disposeOldImages();

    std::optional<std::string> id_;
    Ref<kitx::core::runtime::ListenerList> listeners_ =
        kit::kithelper::make<kitx::core::runtime::ListenerList>(kitx::core::runtime::ListenerList::EQUALITY);
    Ref<kit::widgets::Menu> menu_;
    Ref<kit::widgets::MenuItem> menuItem_;
    std::optional<std::string> menuText_;
    Ref<ImageDescriptor> image_;
    Ref<kitx::ui::resource::LocalResourceManager> imageManager_;
    Ref<IContributionManagerOverrides> overrides_;
    kit::kithelper::WeakRef<Object> parent_;  // weak: the parent manager holds this one
    bool removeAllWhenShown_ = false;
    bool visible_ = true;
    std::optional<std::string> definitionId_;
    Ref<Object> showHideListener_;
};

}  // namespace kitx::ui::action
