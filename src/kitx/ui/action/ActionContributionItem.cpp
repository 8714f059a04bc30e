/*
 * Binds one action to one widget: a menu item, a button or a tool item, made by one of the fill
 * overloads. fill creates the widget, stores the item in it as data, hooks its Dispose and
 * Selection events, runs a full update and then subscribes to the action's property changes. Each
 * later change updates only the named aspect, on the display's thread. Every listener holds the
 * item weakly and does nothing once the item is gone. For drop-down actions, menus get a proxy
 * cascade filled from the creator's menu on its first show and swapped out after hide, while tool
 * items pop up the creator's menu on an arrow click.
 */
#include "kitx/ui/action/ActionContributionItem.h"

#include "kit/kithelper/Scopes.h"
#include "kit/KIT.h"
#include "kit/kithelper/Runnable.h"
#include "kit/graphics/GC.h"
#include "kit/kithelper/strings.h"
#include "kit/widgets/Button.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/Listener.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/MenuItem.h"
#include "kit/widgets/ToolBar.h"
#include "kit/widgets/ToolItem.h"
#include "kitx/core/runtime/Assert.h"
#include "kitx/ui/action/IContributionManager.h"
#include "kitx/ui/action/LegacyActionTools.h"
#include "kitx/ui/resource/ImageDescriptor.h"
#include "kitx/ui/resource/LocalResourceManager.h"
#include "kitx/ui/resource/UIResources.h"

namespace kitx::ui::action {

namespace {

using kit::KIT;
using kit::kithelper::cast;
using kit::kithelper::make;
using kit::kithelper::WeakRef;
using kit::widgets::Button;
using kit::widgets::Event;
using kit::widgets::Menu;
using kit::widgets::MenuItem;
using kit::widgets::ToolItem;
using kit::widgets::Widget;

// Listeners keep only a weak reference, so being registered on widgets or on the action does not
// keep the item alive. Each handler locks the reference and returns if the item has died.
WeakRef<Object> weakSelf(const Object* self) { return WeakRef<Object>(self); }

// Widgets of any other kind read as unselected.
bool selectionOf(Widget* widget) {
    if (auto* item = dynamic_cast<MenuItem*>(widget)) return item->getSelection();
    if (auto* item = dynamic_cast<ToolItem*>(widget)) return item->getSelection();
    if (auto* button = dynamic_cast<Button*>(widget)) return button->getSelection();
    return false;
}

bool hasImages(const IAction& action) {
    return action.getImageDescriptor() || action.getHoverImageDescriptor() || action.getDisabledImageDescriptor();
}

// The check and drop-down styles depend on the container: a menu uses CHECK and CASCADE, a button
// TOGGLE and PUSH, a tool bar CHECK and DROP_DOWN. Radio always maps to RADIO, and push or any
// unknown style maps to PUSH.
int widgetStyleFor(int actionStyle, int checkStyle, int dropDownStyle) {
    switch (actionStyle) {
    case IAction::STYLE_CHECK_BOX: return checkStyle;
    case IAction::STYLE_RADIO_BUTTON: return KIT::RADIO;
    case IAction::STYLE_DROP_DOWN_MENU: return dropDownStyle;
    default: return KIT::PUSH;
    }
}

}  // namespace

// Dispose and Selection of the item's widget.
class ActionContributionItem::WidgetListener : public Object, public kit::widgets::Listener {
public:
    explicit WidgetListener(WeakRef<Object> item) : item_(std::move(item)) {}
    // A Selection event without a widget is ignored, so selectionOf and handleWidgetSelection
    // always get a widget.
    void handleEvent(Event* event) override {
        auto self = cast<ActionContributionItem>(item_.lock());
        if (!self) return;
        if (event->type == KIT::Dispose) {
            self->onWidgetDispose(event);
        } else if (event->type == KIT::Selection && event->widget.get()) {
            self->handleWidgetSelection(event, selectionOf(event->widget.get()));
        }
    }

private:
    WeakRef<Object> item_;
};

class ActionContributionItem::ActionListener : public IPropertyChangeListener {
public:
    explicit ActionListener(WeakRef<Object> item) : item_(std::move(item)) {}
    // Only the property's name is passed on; update uses it to refresh just that aspect.
    void propertyChange(const kitx::ui::util::PropertyChangeEvent& event) override {
        if (auto self = cast<ActionContributionItem>(item_.lock())) self->onActionPropertyChange(event.getProperty());
    }

private:
    WeakRef<Object> item_;
};

// Show and Hide of a cascade's drop-down menu (drop-down actions in menus).
class ActionContributionItem::MenuCreatorListener : public Object, public kit::widgets::Listener {
public:
    explicit MenuCreatorListener(WeakRef<Object> item) : item_(std::move(item)) {}
    void handleEvent(Event* event) override {
        auto self = cast<ActionContributionItem>(item_.lock());
        if (!self) return;
        if (event->type == KIT::Show)
            self->populateProxyMenu(event);
        else if (event->type == KIT::Hide)
            self->restoreCascadeMenu(event);
    }

private:
    WeakRef<Object> item_;
};

// The id is copied once here, so later changes to the action's id are not followed. The action
// listener is created once so that the very same object is added in fill and removed on dispose,
// since the action matches listeners by identity.
ActionContributionItem::ActionContributionItem(Ref<IAction> action) : action_(std::move(action)) {
    kitx::core::runtime::Assert::isNotNull(action_.get());
    setId(action_->getId());
    actionListener_ = make<ActionListener>(weakSelf(this));
}

ActionContributionItem::~ActionContributionItem() = default;

// Two items are equal when their actions are equal by objectsEqual, whatever widgets they hold.
bool ActionContributionItem::opEquals(const Object* other) const {
    auto* item = dynamic_cast<const ActionContributionItem*>(other);
    return item && kit::kithelper::objectsEqual(action_.get(), item->action_.get());
}

void ActionContributionItem::dispose() {
    if (widget_) {
        // Disposing runs onWidgetDispose, which clears widget_. Without this local reference that
        // could drop the last reference to the widget while its dispose is still running.
        Ref<Widget> widget = widget_;  // the Dispose listener forgets the field
        widget->dispose();
        widget_ = nullptr;
    }
    heldMenu_ = nullptr;
}

kit::widgets::Listener* ActionContributionItem::widgetListener() {
    // Made lazily and kept in a member so that every later add or remove uses the same listener
    // pointer.
    if (!widgetListener_) widgetListener_ = make<WidgetListener>(weakSelf(this));
    return dynamic_cast<kit::widgets::Listener*>(widgetListener_.get());
}

kit::widgets::Listener* ActionContributionItem::getMenuCreatorListener() {
    if (!menuCreatorListener_) menuCreatorListener_ = make<MenuCreatorListener>(weakSelf(this));
    return dynamic_cast<kit::widgets::Listener*>(menuCreatorListener_.get());
}

void ActionContributionItem::hookWidget(Widget* widget, kit::widgets::Listener* listener,
                                        std::initializer_list<kit::EventType> types) {
    for (kit::EventType type : types) widget->addListener(type, listener);
}

// Each item fills once: a second fill, or a null parent, does nothing. A negative index appends. A
// drop-down action gets an empty cascade menu that acts as the proxy and is filled on its first
// Show. The full update runs before the action listener is added, so the widget starts in step
// with the action.
void ActionContributionItem::fill(Menu* parent, int index) {
    if (widget_ || !parent) return;
    int style = widgetStyleFor(action_->getStyle(), KIT::CHECK, KIT::CASCADE);
    Ref<MenuItem> item = index >= 0 ? MenuItem::create(parent, style, index) : MenuItem::create(parent, style);
    widget_ = item;
    item->setData(Ref<Object>(static_cast<Object*>(this)));
    hookWidget(item.get(), getMenuItemListener(), {KIT::Dispose, KIT::Selection});
    if (auto* help = action_->getHelpListener()) item->addHelpListener(help);
    if (style == KIT::CASCADE) {
        Ref<Menu> dropDown = Menu::create(parent);
        hookWidget(dropDown.get(), getMenuCreatorListener(), {KIT::Show, KIT::Hide});
        item->setMenu(dropDown.get());
    }
    update(std::optional<std::string>());
    action_->addPropertyChangeListener(actionListener_);
}

bool ActionContributionItem::isEnabled() { return action_ && action_->isEnabled(); }

// True when the menu item's check or radio style no longer matches the action's style. For
// example, a push action that setChecked turned into a check box still has a menu item without
// CHECK, so this returns true. Items without a live menu item return false.
bool ActionContributionItem::isDynamic() {
    auto* item = dynamic_cast<MenuItem*>(widget_.get());
    if (!item || item->isDisposed()) return false;
    int style = item->getStyle();
    bool checkStyle = (style & KIT::CHECK) != 0;
    bool radioStyle = (style & KIT::RADIO) != 0;
    return checkStyle != (action_->getStyle() == IAction::STYLE_CHECK_BOX) ||
           radioStyle != (action_->getStyle() == IAction::STYLE_RADIO_BUTTON);
}

// The mode holds FORCE_TEXT_MODE, which tool items and buttons test. Every aspect is refreshed.
void ActionContributionItem::setMode(int mode) {
    mode_ = mode;
    update();
}

// The parent's overrides can veto enabling. A missing parent, missing overrides or a null answer
// means no veto.
bool ActionContributionItem::overridesAllowEnabling() {
    Ref<IContributionManager> parent = getParent();
    if (!parent) return true;
    Ref<IContributionManagerOverrides> overrides = parent->getOverrides();
    if (!overrides) return true;
    Ref<kit::kithelper::Boolean> enabled = overrides->getEnabled(this);
    return !enabled || enabled->value;
}

void ActionContributionItem::onWidgetDispose(Event* event) {
    // Dispose events for any widget other than this item's own are ignored.
    if (event->widget.get() != widget_.get()) return;
    // The item lets go of the widget and the action also when the creator's
    // code fails; that failure is raised after.
    kit::kithelper::OnExit letGo([this] {
        action_->removePropertyChangeListener(actionListener_);
        widget_ = nullptr;
        releaseImageManager();
    });
    // The creator is disposed only if it was asked for a menu, which populateProxyMenu or
    // handleDropDownSelection records in menuCreatorUsed_.
    if (action_->getStyle() == IAction::STYLE_DROP_DOWN_MENU && menuCreatorUsed_)
        if (Ref<IMenuCreator> creator = action_->getMenuCreator()) creator->dispose();
}

// A check or toggle widget, or a radio widget, first copies its selection into the action's
// checked state, even when the action is disabled. An arrow click that opened a drop-down menu
// returns without running the action. Otherwise the action runs only while enabled.
void ActionContributionItem::handleWidgetSelection(Event* event, bool selection) {
    // No event, like an event without a widget, selects nothing.
    Widget* widget = event ? event->widget.get() : nullptr;
    if (!widget) return;
    Ref<IAction> action = action_;
    int style = widget->getStyle();
    if (style & (KIT::TOGGLE | KIT::CHECK)) {
        if (action->getStyle() == IAction::STYLE_CHECK_BOX) action->setChecked(selection);
    } else if (style & KIT::RADIO) {
        if (action->getStyle() == IAction::STYLE_RADIO_BUTTON) action->setChecked(selection);
    } else if ((style & KIT::DROP_DOWN) && handleDropDownSelection(event)) {
        return;
    }
    if (action->isEnabled()) action->runWithEvent(event);
}

// Changes made while the item is hidden or has no widget are dropped, not queued. A change from
// another thread is posted to the display. The posted task checks again that the item is alive and
// its widget is not disposed, because either may be gone by the time it runs.
void ActionContributionItem::onActionPropertyChange(const std::string& propertyName) {
    if (!isVisible() || !widget_) return;
    kit::widgets::Display* display = widget_->getDisplay();
    if (display->isValidThread()) {
        update(propertyName);
        return;
    }
    WeakRef<Object> weak = weakSelf(this);
    display->asyncExec(kit::kithelper::Runnable::fromDelegate([weak, propertyName] {
        auto self = cast<ActionContributionItem>(weak.lock());
        if (self && self->widget_ && !self->widget_->isDisposed()) self->update(propertyName);
    }));
}

void ActionContributionItem::update(const std::optional<std::string>& propertyName) {
    if (!widget_ || widget_->isDisposed()) return;
    // An absent name means every aspect.
    if (auto* item = dynamic_cast<MenuItem*>(widget_.get()))
        updateMenuItem(item, propertyName);
    else if (auto* toolItem = dynamic_cast<ToolItem*>(widget_.get()))
        updateToolItem(toolItem, propertyName);
    else if (auto* button = dynamic_cast<Button*>(widget_.get()))
        updateButton(button, propertyName);
}

// The enabled and checked aspects, alike for every kind of widget: each is
// set only when the widget's state differs.
template <typename W>
void ActionContributionItem::updateStates(W* widget, const std::optional<std::string>& name) {
    auto named = [&](std::string_view property) { return !name || *name == property; };
    if (named(IAction::ENABLED)) {
        // The widget is enabled only when the action is enabled and no override vetoes it.
        bool shouldBeEnabled = action_->isEnabled() && overridesAllowEnabling();
        if (widget->getEnabled() != shouldBeEnabled) widget->setEnabled(shouldBeEnabled);
    }
    int style = action_->getStyle();
    // Only check-box and radio actions touch the widget's selection, so push and drop-down widgets
    // keep theirs.
    bool checkable = style == IAction::STYLE_CHECK_BOX || style == IAction::STYLE_RADIO_BUTTON;
    if (checkable && named(IAction::CHECKED)) {
        bool checked = action_->isChecked();
        if (widget->getSelection() != checked) widget->setSelection(checked);
    }
}

void ActionContributionItem::updateMenuItem(MenuItem* item, const std::optional<std::string>& name) {
    auto named = [&](std::string_view property) { return !name || *name == property; };

    // Text from the overrides takes precedence over the action's own text. The accelerator label
    // comes from the text's own suffix, or else from the converted accelerator code when that is
    // non-zero. It is shown after a tab, following the label with its suffix removed. Without any
    // text the label is empty and no accelerator label is shown, although the item's accelerator
    // is still set.
    if (named(IAction::TEXT)) {
        int accelerator = action_->getAccelerator();
        std::optional<std::string> text;
        if (Ref<IContributionManager> parent = getParent())
            if (Ref<IContributionManagerOverrides> overrides = parent->getOverrides()) text = overrides->getText(this);
        item->setAccelerator(accelerator);
        if (!text) text = action_->getText();
        std::optional<std::string> acceleratorText;
        if (text) {
            acceleratorText = LegacyActionTools::extractAcceleratorText(text);
            if (!acceleratorText && accelerator != 0)
                acceleratorText = LegacyActionTools::convertAcceleratorCode(accelerator);
        }
        std::string label = text ? LegacyActionTools::removeAcceleratorText(*text) : std::string();
        item->setText(acceleratorText ? label + "\t" + *acceleratorText : label);
    }
    if (named(IAction::IMAGE)) refreshImages(false);
    updateStates(item, name);
}

// The hover image is preferred over the normal image. The missing-image descriptor is used only
// when forced, which tool items do when they show no text. Each call creates images from a new
// resource manager, and the previous manager is disposed only after the new images are set, so the
// old images stay valid until they are replaced. Returns whether an image is now shown.
bool ActionContributionItem::refreshImages(bool forceImage) {
    using kitx::ui::resource::ImageDescriptor;
    auto* toolItem = dynamic_cast<ToolItem*>(widget_.get());
    auto* item = dynamic_cast<kit::widgets::Item*>(widget_.get());
    auto* button = dynamic_cast<Button*>(widget_.get());
    if (!item && !button) return false;
    auto manager = make<kitx::ui::resource::LocalResourceManager>(kitx::ui::resource::UIResources::getResources());
    auto made = [&](const Ref<ImageDescriptor>& d) {
        return d ? manager->createImageWithDefault(d) : Ref<kit::graphics::Image>();
    };
    Ref<ImageDescriptor> image = action_->getHoverImageDescriptor();
    if (!image) image = action_->getImageDescriptor();
    if (!image && forceImage) image = ImageDescriptor::getMissingImageDescriptor();
    Ref<kit::graphics::Image> shown = made(image);
    // Tool items are tested first, so they also get their disabled image.
    if (toolItem) {
        // The disabled image first: the bar's image lists are sized by the first image set.
        toolItem->setDisabledImage(made(action_->getDisabledImageDescriptor()));
        toolItem->setImage(shown);
    } else if (item) {
        item->setImage(shown);
    } else {
        button->setImage(shown.get());
    }
    releaseImageManager();
    localImages_ = manager;
    return shown != nullptr;
}

void ActionContributionItem::releaseImageManager() {
    // Exchanging first clears the field, so a manager is disposed at most once however often this
    // runs.
    if (Ref<kitx::ui::resource::LocalResourceManager> images = std::exchange(localImages_, nullptr)) images->dispose();
}

// The Show listener is removed first, so later shows do not refill the proxy. menuCreatorUsed_ is
// set even when there is no creator. The creator's menu is kept in heldMenu_ until
// restoreCascadeMenu or dispose releases it.
void ActionContributionItem::populateProxyMenu(Event* event) {
    auto* proxy = dynamic_cast<Menu*>(event->widget.get());
    if (!proxy) return;
    // The proxy is filled once, on its first show.
    proxy->removeListener(KIT::Show, getMenuCreatorListener());
    Ref<IMenuCreator> creator = action_->getMenuCreator();
    menuCreatorUsed_ = true;
    if (!creator) return;
    heldMenu_ = creator->getMenuForMenu(proxy->getParentMenu());
    if (!heldMenu_) return;
    copyMenu(heldMenu_.get(), proxy);
}

namespace {

// Hands an event on a proxy widget to the real widget it copies.
class PassThrough : public Object, public kit::widgets::Listener {
public:
    // Each proxy widget holds its real widget as data. For a check or toggle selection, the
    // proxy's selection is first copied to the real item so that its listeners read the new state.
    // The event is then retargeted to the real widget and sent to that widget's listeners.
    void handleEvent(Event* event) override {
        Widget* proxy = event->widget.get();
        if (!proxy || proxy->isDisposed()) return;
        Ref<Widget> real = cast<Widget>(proxy->getData());
        if (!real || real->isDisposed()) return;
        if (event->type == KIT::Selection && (proxy->getStyle() & (KIT::TOGGLE | KIT::CHECK)))
            if (auto* realItem = dynamic_cast<MenuItem*>(real.get()))
                if (auto* proxyItem = dynamic_cast<MenuItem*>(proxy)) realItem->setSelection(proxyItem->getSelection());
        event->widget = real;
        real->notifyListeners(event->type, Ref<Event>(event));
    }
};

}  // namespace

// Copies a real sub-menu into its proxy the first time the proxy shows.
class ActionContributionItem::CopyOnFirstShow : public Object, public kit::widgets::Listener {
public:
    explicit CopyOnFirstShow(WeakRef<Object> item) : item_(std::move(item)) {}
    // Removing itself from the menu could drop the last reference to this listener, so keepAlive
    // holds it until the handler returns. Each proxy sub-menu is therefore copied once, on its
    // first show.
    void handleEvent(Event* event) override {
        Ref<Menu> shown = cast<Menu>(Ref<Object>(event->widget.get()));
        if (!shown) return;
        const auto alive = keepAlive(this);  // the menu's table held the last reference
        shown->removeListener(KIT::Show, this);
        auto self = cast<ActionContributionItem>(item_.lock());
        auto real = cast<Menu>(shown->getData());
        if (self && real) self->copyMenu(real.get(), shown.get());
    }

private:
    WeakRef<Object> item_;
};

void ActionContributionItem::copyMenu(Menu* realMenu, Menu* proxy) {
    // A Show is sent to the real menu first, so a menu that fills itself on show has its items
    // before they are copied. The copies take a snapshot of each item's state, and later changes
    // to a real item do not reach its copy.
    if (!realMenu || !proxy || realMenu->isDisposed() || proxy->isDisposed()) return;
    realMenu->notifyListeners(KIT::Show, nullptr);  // lets the real menu fill itself
    // One pass-through listener serves every item copied at this level.
    auto passThrough = make<PassThrough>();
    for (const Ref<MenuItem>& realItem : realMenu->getItems()) {
        Ref<MenuItem> copy = MenuItem::create(proxy, realItem->getStyle());
        copy->setData(Ref<Object>(realItem));
        copy->setAccelerator(realItem->getAccelerator());
        copy->setEnabled(realItem->getEnabled());
        copy->setImage(realItem->getImage());
        copy->setSelection(realItem->getSelection());
        copy->setText(realItem->getText());
        for (kit::EventType type : {KIT::Selection, KIT::Arm, KIT::Help}) copy->addListener(type, passThrough.get());
        Menu* realSub = realItem->getMenu();
        // Sub-menus are not copied now: an empty proxy sub-menu holds the real one as data and
        // copies it on its first show.
        if (!realSub) continue;
        Ref<Menu> sub = Menu::create(proxy);
        sub->setData(Ref<Object>(realSub));
        copy->setMenu(sub.get());
        sub->addListener(KIT::Show, make<CopyOnFirstShow>(weakSelf(this)).get());
        sub->addListener(KIT::Help, passThrough.get());
        sub->addListener(KIT::Hide, passThrough.get());
    }
}

// The Hide listener is removed, and the rest of the work is posted to the display so that it runs
// after the Hide has been handled. The posted task disposes the proxy, gives the cascade item the
// creator's menu directly, or none if that menu is gone, and sends that menu a Hide. heldMenu_ is
// cleared whether or not the proxy was still alive.
void ActionContributionItem::restoreCascadeMenu(Event* event) {
    Ref<Menu> proxy = cast<Menu>(Ref<Object>(event->widget.get()));
    if (!proxy) return;
    proxy->removeListener(KIT::Hide, getMenuCreatorListener());
    WeakRef<Object> weak = weakSelf(this);
    proxy->getDisplay()->asyncExec(kit::kithelper::Runnable::fromDelegate([weak, proxy] {
        auto self = cast<ActionContributionItem>(weak.lock());
        if (!self) return;
        if (!proxy->isDisposed()) {
            Ref<MenuItem> cascade(proxy->getParentItem());
            proxy->dispose();
            // A creator's menu that is gone by now (or was given disposed) is none.
            Menu* held = self->heldMenu_ && !self->heldMenu_->isDisposed() ? self->heldMenu_.get() : nullptr;
            if (cascade && !cascade->isDisposed()) cascade->setMenu(held);
        }
        Ref<Menu> held = std::exchange(self->heldMenu_, nullptr);
        if (held && !held->isDisposed()) held->notifyListeners(KIT::Hide, nullptr);
    }));
}

}  // namespace kitx::ui::action

// ---- Buttons and tool items -------------------------------------------------------

namespace kitx::ui::action {

// Buttons map check boxes to TOGGLE and drop-downs to PUSH, and they take no index.
void ActionContributionItem::fill(kit::widgets::Composite* parent) {
    if (widget_ || !parent) return;
    int style = widgetStyleFor(action_->getStyle(), KIT::TOGGLE, KIT::PUSH);
    Ref<Button> button = Button::create(parent, style);
    button->setData(Ref<Object>(static_cast<Object*>(this)));
    hookWidget(button.get(), getButtonListener(), {KIT::Dispose, KIT::Selection});
    if (auto* help = action_->getHelpListener()) button->addHelpListener(help);
    widget_ = button;
    update(std::optional<std::string>());
    action_->addPropertyChangeListener(actionListener_);
}

void ActionContributionItem::fill(kit::widgets::ToolBar* parent, int index) {
    if (widget_ || !parent) return;
    int style = widgetStyleFor(action_->getStyle(), KIT::CHECK, KIT::DROP_DOWN);
    // A negative index appends to the tool bar.
    Ref<ToolItem> item = index >= 0 ? ToolItem::createAt(parent, style, index) : ToolItem::create(parent, style);
    item->setData(Ref<Object>(static_cast<Object*>(this)));
    hookWidget(item.get(), getToolItemListener(), {KIT::Selection, KIT::Dispose});
    widget_ = item;
    update(std::optional<std::string>());
    action_->addPropertyChangeListener(actionListener_);
}

void ActionContributionItem::updateToolItem(ToolItem* item, const std::optional<std::string>& name) {
    auto named = [&](std::string_view property) { return !name || *name == property; };
    bool textChanged = named(IAction::TEXT);

    std::optional<std::string> text = action_->getText();
    // Text shows when FORCE_TEXT_MODE is set or the action has no images, and the shown text has
    // its accelerator suffix and mnemonics stripped. When no text shows, the image is forced, so
    // the item falls back to the missing image rather than showing nothing.
    bool showText = text && ((mode_ & FORCE_TEXT_MODE) || !hasImages(*action_));
    if (showText) text = LegacyActionTools::removeMnemonics(LegacyActionTools::removeAcceleratorText(*text));

    if (textChanged) {
        std::string shown = showText ? *text : std::string();
        bool textRight = (item->getParent()->getStyle() & KIT::RIGHT) != 0;
        // Under a RIGHT-styled tool bar the text is always set again; otherwise it is set only
        // when it differs.
        if (textRight || item->getText() != shown) item->setText(shown);
    }
    if (named(IAction::IMAGE)) refreshImages(!showText);
    if (textChanged || named(IAction::TOOL_TIP_TEXT)) {
        std::optional<std::string> toolTip = action_->getToolTipText();
        // An absent or empty tool tip falls back to text. When no text shows, text has not been
        // stripped, so this fallback is the action's text as given.
        if (!toolTip || toolTip->empty()) toolTip = text;
        // No tool tip repeats the text the item shows.
        if (!showText || (toolTip && toolTip != text))
            item->setToolTipText(toolTip.value_or(""));
        else
            item->setToolTipText("");
    }
    updateStates(item, name);
}

void ActionContributionItem::updateButton(Button* button, const std::optional<std::string>& name) {
    auto named = [&](std::string_view property) { return !name || *name == property; };

    // The image is set before the text. Button text keeps its mnemonics and loses only the
    // accelerator suffix.
    if (named(IAction::IMAGE)) refreshImages(false);
    if (named(IAction::TEXT)) {
        std::optional<std::string> text = action_->getText();
        bool showText = text && ((mode_ & FORCE_TEXT_MODE) || !hasImages(*action_));
        button->setText(showText ? LegacyActionTools::removeAcceleratorText(*text) : std::string());
    }
    // An absent tool tip clears the button's tool tip.
    if (named(IAction::TOOL_TIP_TEXT)) button->setToolTipText(action_->getToolTipText().value_or(""));
    updateStates(button, name);
}

bool ActionContributionItem::handleDropDownSelection(Event* event) {
    auto* item = dynamic_cast<ToolItem*>(event->widget.get());
    // Only arrow-part clicks on a tool item of a drop-down action are handled. A false return lets
    // handleWidgetSelection run the action instead.
    if (!item || event->detail != KIT::ARROW || action_->getStyle() != IAction::STYLE_DROP_DOWN_MENU) return false;
    Ref<IMenuCreator> creator = action_->getMenuCreator();
    menuCreatorUsed_ = true;
    if (!creator) return false;
    Ref<Menu> menu = creator->getMenuForControl(item->getParent());
    if (!menu) return false;
    // The click point comes in tool bar coordinates and is converted to display coordinates for
    // the pop-up menu.
    kit::graphics::Point at = item->getParent()->toDisplay(event->x, event->y);
    menu->setLocation(at.x, at.y);
    menu->setVisible(true);
    return true;
}

std::optional<std::string> ActionContributionItem::truncateTextToFit(const std::optional<std::string>& text,
                                                                     ToolItem* toolItem) {
    // Without text or a tool item there is nothing to fit, and the text is returned as is.
    if (!text || !toolItem) return text;
    Ref<kit::graphics::Image> image = toolItem->getImage();
    // Without an image there is nothing to measure the text by.
    if (!image) return text;
    // For example, a 16-pixel-wide image gives a 64-pixel limit, and text narrower than that is
    // returned unchanged.
    const int maxWidth = 4 * image->getBounds().width;
    Ref<kit::graphics::GC> gc = kit::graphics::GC::create(toolItem->getParent());
    // OnExit disposes the GC on every return path.
    kit::kithelper::OnExit disposer([gc = gc.get()] { gc->dispose(); });
    if (gc->textExtent(*text).x < maxWidth) return text;
    // Cut only between code points, never inside one.
    for (int cut = static_cast<int>(text->size()); cut > 0;) {
        cut = kit::kithelper::utils::offsetByCodePoints(*text, cut, -1);
        if (cut <= 0) break;
        std::string candidate = text->substr(0, static_cast<size_t>(cut)) + "...";
        if (gc->textExtent(candidate).x < maxWidth) return candidate;
    }
    return text;
}

}  // namespace kitx::ui::action
