/*
 * Turns a MenuManager's contribution items, kept by its ContributionManager base, into the native
 * items of one menu. That menu is a window's menu bar, a control's pop-up, or the drop-down of a
 * cascade item the manager places in a parent menu. The menu's Show and Hide events reach the
 * manager through a listener that holds it only weakly. On Show the manager may first empty
 * itself, then tells its menu listeners and reconciles. Reconciling disposes stale widgets, keeps
 * the ones that still match, fills the rest in place, and recurses into sub-menus when asked.
 * Dirtiness and overrides travel along the chain of parents, which are held weakly.
 */
#include "kitx/ui/action/MenuManager.h"

#include <functional>

#include "kit/KIT.h"
#include "kit/kithelper/strings.h"
#include "kit/widgets/Control.h"
#include "kit/widgets/Decorations.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/Listener.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/MenuItem.h"
#include "kit/widgets/Shell.h"
#include "kitx/ui/action/ExternalActionManager.h"
#include "kitx/ui/action/SubContributionItem.h"
#include "kitx/ui/resource/ImageDescriptor.h"
#include "kitx/ui/resource/LocalResourceManager.h"
#include "kitx/ui/resource/UIResources.h"

namespace kitx::ui::action {

namespace {

using kit::KIT;
using kit::kithelper::cast;
using kit::kithelper::make;
using kit::kithelper::WeakRef;
using kit::widgets::Event;
using kit::widgets::Menu;
using kit::widgets::MenuItem;

// Show and Hide of the manager's menu.
class ShowHideListener : public Object, public kit::widgets::Listener {
public:
    // The manager owns this listener through showHideListener_, so a strong reference back would
    // form a cycle; the weak one is locked for each event instead.
    ShowHideListener(WeakRef<Object> manager, std::function<void(MenuManager&, kit::EventType)> onEvent)
        : manager_(std::move(manager)), onEvent_(std::move(onEvent)) {}
    void handleEvent(Event* event) override {
        // Events that arrive after the manager is gone, or for an object that is not a
        // MenuManager, are dropped.
        if (auto manager = cast<MenuManager>(manager_.lock())) onEvent_(*manager, event->type);
    }

private:
    WeakRef<Object> manager_;
    std::function<void(MenuManager&, kit::EventType)> onEvent_;
};

Ref<kitx::ui::resource::LocalResourceManager> newImageManager() {
    return make<kitx::ui::resource::LocalResourceManager>(kitx::ui::resource::UIResources::getResources());
}

// Sees through a SubContributionItem wrapper so that recursion reaches a wrapped sub-menu.
Ref<IContributionItem> innerOf(const Ref<IContributionItem>& item) {
    if (auto sub = cast<SubContributionItem>(item)) return sub->getInnerItem();
    return item;
}

}  // namespace

MenuManager::MenuManager() = default;

MenuManager::MenuManager(std::optional<std::string> text) : menuText_(std::move(text)) {}

MenuManager::MenuManager(std::optional<std::string> text, Ref<ImageDescriptor> image, std::optional<std::string> id)
    : id_(std::move(id)), menuText_(std::move(text)), image_(std::move(image)) {}

MenuManager::~MenuManager() = default;

Ref<Menu> MenuManager::createMenuBar(kit::widgets::Decorations* parent) {
    // While a menu lives, it is returned as is, whatever parent or kind it was made for.
    if (menuExist()) return menu_;
    menu_ = Menu::create(parent, KIT::BAR);
    // Every sub-menu is built now, so their accelerators work before a menu was opened.
    update(/*force=*/false, /*recursive=*/true);
    return menu_;
}

Ref<Menu> MenuManager::createMenuBar(kit::widgets::Shell* parent) {
    return createMenuBar(static_cast<kit::widgets::Decorations*>(parent));
}

Ref<Menu> MenuManager::createContextMenu(kit::widgets::Control* parent) {
    if (menuExist()) return menu_;
    // No update happens here: the items fill from handleAboutToShow when the menu is first shown.
    menu_ = Menu::create(parent);
    initializeMenu();
    return menu_;
}

void MenuManager::addMenuListener(const Ref<IMenuListener>& listener) { listeners_->add(listener); }

void MenuManager::removeMenuListener(const Ref<IMenuListener>& listener) { listeners_->remove(listener); }

// The item widgets are disposed while the items stay. Only the base's dirty flag is set, not the
// parent's, so the next fill or show rebuilds every widget.
void MenuManager::dispose() {
    if (menuExist()) menu_->dispose();
    menu_ = nullptr;
    if (menuItem_) {
        menuItem_->dispose();
        menuItem_ = nullptr;
    }
    disposeOldImages();
    for (const auto& item : getItems()) item->dispose();
    ContributionManager::markDirty();
}

void MenuManager::fill(Menu* parent, int index) {
    // A cascade is placed only once; another fill while it lives is ignored, and after it is
    // disposed a new one is made.
    if (menuItem_ && !menuItem_->isDisposed()) return;
    // Asked first: the key binding callback's code may fail or change this
    // manager, which must not leave a cascade without its text and menu.
    const std::string text = getMenuText().value_or("");
    // A negative index appends at the end of the parent menu.
    menuItem_ = index >= 0 ? MenuItem::create(parent, KIT::CASCADE, index) : MenuItem::create(parent, KIT::CASCADE);
    menuItem_->setText(text);
    if (image_) {
        auto manager = newImageManager();
        menuItem_->setImage(manager->createImage(image_));
        // The new image is set before the old resource manager is disposed, so the cascade never
        // shows a freed image.
        disposeOldImages();
        imageManager_ = manager;
    }
    // A live drop-down menu is reused with its widgets; only a missing or disposed one is made
    // again.
    if (!menuExist()) menu_ = Menu::create(parent);
    menuItem_->setMenu(menu_.get());
    initializeMenu();
    // Marked dirty so that the drop-down's items are rebuilt when it next shows.
    setDirty(true);
}

// "file/recent/open" finds "file", casts it to MenuManager, and searches "recent/open" in it. A
// step that is not a MenuManager, such as a plain or wrapped item, gives null.
Ref<IContributionItem> MenuManager::findUsingPath(std::string_view path) const {
    size_t slash = path.find('/');
    if (slash == std::string_view::npos) return find(path);
    auto sub = cast<MenuManager>(find(path.substr(0, slash)));
    return sub ? sub->findUsingPath(path.substr(slash + 1)) : nullptr;
}

Ref<IMenuManager> MenuManager::findMenuUsingPath(std::string_view path) const {
    return cast<IMenuManager>(findUsingPath(path));
}

std::optional<std::string> MenuManager::getMenuText() const {
    // With a definition id, the callback's accelerator text follows a tab: "Open" and "Ctrl+O"
    // give "Open\tCtrl+O". With no callback or no accelerator text, the plain text is returned.
    if (!definitionId_) return menuText_;
    auto callback = ExternalActionManager::getInstance()->getCallback();
    if (callback)
        if (auto acceleratorText = callback->getAcceleratorText(*definitionId_))
            return menuText_.value_or("") + "\t" + *acceleratorText;
    return menuText_;
}

Ref<IContributionManager> MenuManager::getParent() const { return cast<IContributionManager>(parent_.lock()); }

// A parent that is this manager or one it holds would make the walks up the
// parents (dirtiness, overrides) go round for ever: refused before anything
// changes.
void MenuManager::setParent(IContributionManager* parent) {
    if (parent) refuseCycleUnder(parent, this);
    // Held weakly, so getParent returns null once the parent is gone.
    parent_ = WeakRef<Object>(static_cast<Object*>(parent));
}

bool MenuManager::isVisible() {
    // With removeAllWhenShown the items are made on show, so the menu counts as visible while
    // empty. Otherwise it needs at least one visible item that is not a separator.
    if (!visible_) return false;
    if (removeAllWhenShown_) return true;
    for (const auto& item : getItems())
        if (item->isVisible() && !item->isSeparator()) return true;
    return false;
}

bool MenuManager::menuExist() const { return menu_ && !menu_->isDisposed(); }

void MenuManager::update() { updateMenuItem(); }
void MenuManager::update(bool force) { update(force, false); }
void MenuManager::updateAll(bool force) { update(force, true); }

void MenuManager::update(bool force, bool recursive) {
    // Only a dirty or forced manager with a live menu reconciles. Without a menu, the dirty flag
    // stays set for later.
    if (isDirty() || force) {
        if (menuExist()) {
            std::vector<Ref<IContributionItem>> clean = visibleItemsToShow();
            auto inClean = [&](const Ref<Object>& data) {
                auto item = cast<IContributionItem>(data);
                for (const auto& c : clean)
                    if (sameItem(c.get(), item.get())) return true;
                return false;
            };
            // First pass: dispose widgets that have no item, whose item is no longer shown, or
            // whose item is dynamic and dirty and must refill.
            for (const Ref<MenuItem>& mi : menu_->getItems()) {
                Ref<Object> data = mi->getData();
                auto item = cast<IContributionItem>(data);
                if (!data || !inClean(data) || (item && item->isDynamic() && item->isDirty())) mi->dispose();
            }
            // Read again so the second pass walks only the widgets that survived.
            std::vector<Ref<MenuItem>> existing = menu_->getItems();
            size_t source = 0;
            int destination = 0;
            // source walks the old widgets and destination counts menu positions already settled.
            // Each item keeps its widget, takes over a separator widget, or is filled at
            // destination.
            for (const auto& src : clean) {
                source = nextLiveWidget(existing, source);
                Ref<IContributionItem> current;
                if (source < existing.size()) current = cast<IContributionItem>(existing[source]->getData());
                if (current && sameItem(current.get(), src.get())) {
                    ++source;
                    ++destination;
                } else if (current && current->isSeparator() && src->isSeparator()) {
                    // Separators are interchangeable, so the old widget is given the new separator
                    // item instead of being rebuilt.
                    existing[source]->setData(Ref<Object>(src));
                    ++source;
                    ++destination;
                } else {
                    discardLaterWidgets(existing, source, src.get(), [](MenuItem* later) { later->dispose(); });
                    // An item may fill zero, one or several widgets. If it fills two at
                    // destination 3, positions 3 and 4 are tagged with it and destination becomes
                    // 5, so later updates recognise them.
                    int before = menu_->getItemCount();
                    doItemFill(src.get(), destination);
                    int added = menu_->getItemCount() - before;
                    for (int i = 0; i < added; ++i) menu_->getItem(destination++)->setData(Ref<Object>(src));
                }
                if (recursive)
                    if (auto sub = cast<IMenuManager>(innerOf(src))) sub->updateAll(force);
            }
            // Widgets left past the last matched one belong to no shown item.
            for (size_t i = source; i < existing.size(); ++i)
                if (!existing[i]->isDisposed()) existing[i]->dispose();
            setDirty(false);
        }
    } else if (recursive) {
        // A clean manager still passes updateAll on to its visible sub-menus, which may be dirty
        // themselves.
        for (const auto& item : getItems())
            if (auto sub = cast<IMenuManager>(item); sub && sub->isVisible()) sub->updateAll(force);
    }
    // Runs in both branches, so the cascade's enabled state follows the menu's item count.
    updateMenuItem();
}

void MenuManager::updateMenuItem() {
    if (!menuItem_ || menuItem_->isDisposed() || !menuExist()) return;
    // Enabled when the menu has items, or when it fills itself on show.
    bool enabled = removeAllWhenShown_ || menu_->getItemCount() > 0;
    if (menuItem_->getEnabled() == enabled) return;
    // Cascade entries of a menu bar are never disabled.
    Menu* top = menu_.get();
    while (top->getParentMenu()) top = top->getParentMenu();
    if ((top->getStyle() & KIT::BAR) == 0) menuItem_->setEnabled(enabled);
}

// Every item hears the property first. The cascade text or image changes only when this manager
// has a live menu under a parent item.
void MenuManager::update(const std::optional<std::string>& propertyName) {
    for (const auto& item : getItems()) item->update(propertyName);
    if (!menuExist() || !menu_->getParentItem() || !propertyName) return;
    Ref<MenuItem> cascade(menu_->getParentItem());
    if (*propertyName == IAction::TEXT) {
        std::optional<std::string> text = getOverrides()->getText(this);
        if (!text) text = getMenuText();
        // With no text from the overrides or the manager, the cascade keeps the text it has.
        if (!text) return;
        if (auto callback = ExternalActionManager::getInstance()->getCallback()) {
            // Only the first '&' is looked at. With Alt+F bound to an action, "&File" becomes
            // "File", so Alt+F runs the action.
            size_t amp = text->find('&');
            if (amp != std::string::npos && amp + 1 < text->size()) {
                // The mnemonic is one character, which may take several bytes.
                uint32_t letter = 0;
                int length = 1;
                // A byte that does not decode is used as the letter itself.
                if (!kit::kithelper::utils::decodeUtf8(*text, amp + 1, letter, length))
                    letter = static_cast<unsigned char>((*text)[amp + 1]);
                letter = kit::kithelper::utils::toUpperCaseChar(letter);
                // Alt with the mnemonic letter already runs an action: the mnemonic gives way.
                if (callback->isAcceleratorInUse(KIT::ALT | static_cast<int>(letter))) text->erase(amp, 1);
            }
        }
        cascade->setText(*text);
    } else if (*propertyName == IAction::IMAGE && image_) {
        auto manager = newImageManager();
        cascade->setImage(manager->createImage(image_));
        disposeOldImages();
        imageManager_ = manager;
    }
}

std::vector<Ref<MenuItem>> MenuManager::getMenuItems() const {
    if (!menuExist()) return {};
    return menu_->getItems();
}

Ref<MenuItem> MenuManager::getMenuItem(int index) const {
    if (!menuExist()) return nullptr;
    return Ref<MenuItem>(menu_->getItem(index));
}

int MenuManager::getMenuItemCount() const { return menuExist() ? menu_->getItemCount() : 0; }

Ref<IContributionManagerOverrides> MenuManager::getOverrides() {
    // Found on the first call and cached: the parent's overrides when there is a parent, else a
    // NoOverrides. A later setParent does not change it.
    if (!overrides_) {
        Ref<IContributionManager> parent = getParent();
        overrides_ = parent ? parent->getOverrides() : make<NoOverrides>();
        // Also handed to the base, so the base holds the same overrides.
        ContributionManager::setOverrides(overrides_);
    }
    return overrides_;
}

void MenuManager::setOverrides(Ref<IContributionManagerOverrides> overrides) {
    overrides_ = overrides;
    ContributionManager::setOverrides(std::move(overrides));
}

void MenuManager::markDirty() {
    ContributionManager::markDirty();
    // Each level marks itself and then its parent, so a dirty sub-menu dirties every manager up to
    // the top; setParent refuses cycles, so the climb ends.
    if (Ref<IContributionManager> parent = getParent()) parent->markDirty();
}

void MenuManager::doItemFill(IContributionItem* item, int index) { item->fill(menu_.get(), index); }

void MenuManager::fireAboutToShow() {
    auto listeners = listeners_->getListeners();
    for (const Ref<Object>& l : *listeners)
        if (auto* listener = dynamic_cast<IMenuListener*>(l.get())) listener->menuAboutToShow(this);
}

void MenuManager::fireAboutToHide() {
    auto listeners = listeners_->getListeners();
    // Only IMenuListener2 listeners hear about hiding; plain IMenuListeners hear only about
    // showing.
    for (const Ref<Object>& l : *listeners)
        if (auto* listener = dynamic_cast<IMenuListener2*>(l.get())) listener->menuAboutToHide(this);
}

void MenuManager::initializeMenu() {
    // Made once and reused, so each new menu of this manager gets the same listener object.
    if (!showHideListener_)
        showHideListener_ = make<ShowHideListener>(WeakRef<Object>(static_cast<const Object*>(this)),
                                                   [](MenuManager& manager, kit::EventType type) {
                                                       if (type == KIT::Show)
                                                           manager.handleAboutToShow();
                                                       else if (type == KIT::Hide)
                                                           manager.handleAboutToHide();
                                                   });
    // The menu is given a raw pointer; showHideListener_ keeps the listener alive while the
    // manager lives.
    auto* listener = dynamic_cast<kit::widgets::Listener*>(showHideListener_.get());
    menu_->addListener(KIT::Show, listener);
    menu_->addListener(KIT::Hide, listener);
}

void MenuManager::handleAboutToShow() {
    // Emptied first so that listeners fill the manager from scratch; the non-recursive update then
    // builds widgets for what they added.
    if (removeAllWhenShown_) removeAll();
    fireAboutToShow();
    update(/*force=*/false, /*recursive=*/false);
}

void MenuManager::handleAboutToHide() { fireAboutToHide(); }

void MenuManager::disposeOldImages() {
    // The field is cleared before disposing, so a repeated call finds nothing to dispose.
    if (Ref<kitx::ui::resource::LocalResourceManager> images = std::exchange(imageManager_, nullptr)) images->dispose();
}

}  // namespace kitx::ui::action
