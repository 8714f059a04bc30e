/*
 * Builds and maintains one cool bar band for a tool bar manager. fill creates the manager's tool
 * bar inside the cool bar, wraps it in a drop-down cool item and hooks its listeners;
 * resizeCoolItem then fits the band to the bar and takes the band down when the bar has no tool
 * items. Listeners reach the item through weak references, so widgets never keep it alive and
 * events after its destruction are dropped. A menu-detect listener lends the cool bar's menu to
 * the tool bar until that menu hides, and the band's arrow opens a menu of the tool items that do
 * not fit.
 */
#include "kitx/ui/action/ToolBarContributionItem.h"

#include <functional>

#include "kit/kithelper/Scopes.h"
#include "kit/KIT.h"
#include "kit/widgets/CoolBar.h"
#include "kit/widgets/CoolItem.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/Listener.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/ToolBar.h"
#include "kit/widgets/ToolItem.h"
#include "kitx/core/runtime/Assert.h"
#include "kitx/ui/action/ActionContributionItem.h"
#include "kitx/ui/action/MenuManager.h"
#include "kitx/ui/action/Separator.h"
#include "kitx/ui/action/SubContributionItem.h"

namespace kitx::ui::action {

namespace {

using kit::KIT;
using kit::kithelper::cast;
using kit::kithelper::make;
using kit::kithelper::WeakRef;
using kit::widgets::CoolBar;
using kit::widgets::CoolItem;
using kit::widgets::Event;
using kit::widgets::ToolBar;

// When the lent menu hides, takes it off the tool bar and withdraws itself.
class TakeBackMenu : public Object, public kit::widgets::Listener {
public:
    explicit TakeBackMenu(WeakRef<Object> bar) : bar_(std::move(bar)) {}
    void handleEvent(Event* event) override {
        const auto alive = keepAlive(this);  // the menu's table may hold the last reference
        // The bar is held weakly, so a bar that is gone or disposed by the time the menu hides is
        // left alone.
        if (auto held = cast<ToolBar>(bar_.lock()); held && !held->isDisposed()) held->setMenu(nullptr);
        // Removing itself makes each lend undo exactly once; a later hide of the same menu no
        // longer touches this bar.
        if (auto* menu = event->widget.get()) menu->removeListener(KIT::Hide, this);
    }

private:
    WeakRef<Object> bar_;
};

}  // namespace

// Reaches the item weakly and calls one of its operations.
class ToolBarContributionItem::Listener : public Object, public kit::widgets::Listener {
public:
    Listener(WeakRef<Object> item, std::function<void(ToolBarContributionItem&, Event*)> onEvent)
        : item_(std::move(item)), onEvent_(std::move(onEvent)) {}
    void handleEvent(Event* event) override {
        // When the item no longer exists the lock fails and the event is ignored.
        if (auto self = cast<ToolBarContributionItem>(item_.lock())) onEvent_(*self, event);
    }

private:
    WeakRef<Object> item_;
    std::function<void(ToolBarContributionItem&, Event*)> onEvent_;
};

ToolBarContributionItem::ToolBarContributionItem() : ToolBarContributionItem(make<ToolBarManager>(0), std::nullopt) {}

ToolBarContributionItem::ToolBarContributionItem(const Ref<IToolBarManager>& manager, std::optional<std::string> id)
    : ContributionItem(std::move(id)), toolBarManager_(cast<ToolBarManager>(manager)) {
    // cast yields null for a manager of another class, which this assertion rejects; later code
    // calls toolBarManager_ without a null check until dispose clears it.
    kitx::core::runtime::Assert::isTrue(toolBarManager_ != nullptr);
}

ToolBarContributionItem::~ToolBarContributionItem() = default;

void ToolBarContributionItem::dispose() {
    if (toolBarManager_) {
        toolBarManager_->dispose();
        toolBarManager_ = nullptr;
    }
    // The field is cleared before the band is disposed, so the band's dispose listener finds no
    // match and leaves coolItem_ alone; disposed_ then turns every other operation into a no-op.
    if (Ref<CoolItem> item = std::exchange(coolItem_, nullptr); item && !item->isDisposed()) item->dispose();
    disposed_ = true;
}

void ToolBarContributionItem::fill(CoolBar* coolBar, int index) {
    // Once a band exists, fill does nothing until that band's dispose listener clears coolItem_.
    if (disposed_ || coolItem_ || !coolBar) return;
    // The bar from before the call tells a reused live bar (same pointer, needs the forced update
    // below) from a newly made one, which createControl has already filled.
    Ref<ToolBar> oldBar = toolBarManager_->getControl();
    Ref<ToolBar> bar = toolBarManager_->createControl(coolBar);
    // An existing tool bar is brought up to date.
    if (oldBar && oldBar == bar) toolBarManager_->update(true);
    // An empty tool bar gets no band.
    if (!bar || bar->getItemCount() < 1) return;
    // A negative index uses create, which takes no position; zero or more inserts the band at that
    // index.
    coolItem_ =
        index >= 0 ? CoolItem::createAt(coolBar, KIT::DROP_DOWN, index) : CoolItem::create(coolBar, KIT::DROP_DOWN);
    // The band's data points back at this item; resizeCoolItem clears it when it drops the band.
    coolItem_->setData(Ref<Object>(static_cast<Object*>(this)));
    coolItem_->setControl(bar.get());
    WeakRef<Object> weak(static_cast<const Object*>(this));
    // The menu-detect listener is added only for a new bar, so refilling with the same bar does
    // not stack duplicate listeners.
    if (bar != oldBar) {
        bar->addListener(KIT::MenuDetect,
                         make<Listener>(weak, [](ToolBarContributionItem& self, Event* e) {
                             // The cool bar's menu is lent only when the manager has no context
                             // menu manager of its own.
                             if (self.toolBarManager_ && !self.toolBarManager_->getContextMenuManager())
                                 self.handleContextMenu(e);
                         }).get());
    }
    if (chevronEnabled_) {
        coolItem_->addListener(KIT::Selection, make<Listener>(weak, [](ToolBarContributionItem& self, Event* e) {
                                                   // Only a click on the band's arrow opens the
                                                   // overflow menu; other selections are ignored.
                                                   if (e->detail == KIT::ARROW) self.showOverflowMenu(e);
                                               }).get());
    }
    coolItem_->addListener(KIT::Dispose, make<Listener>(weak, [](ToolBarContributionItem& self, Event* e) {
                                             // The identity check keeps the dispose of an older
                                             // band from clearing a newer one stored in coolItem_.
                                             if (e->widget.get() == self.coolItem_.get()) self.coolItem_ = nullptr;
                                         }).get());
    // Fits the new band to its bar and applies the preferred size at once.
    resizeCoolItem(true);
}

void ToolBarContributionItem::resizeCoolItem(bool changeCurrentSize) {
    if (disposed_ || !coolItem_ || coolItem_->isDisposed()) return;
    Ref<CoolItem> item = coolItem_;  // its dispose listener clears the field
    Ref<CoolBar> coolBar(item->getParent());
    // Locks the bands again on leaving, also through an exception.
    const bool relock = coolBar->getLocked();
    if (relock) coolBar->setLocked(false);
    kit::kithelper::OnExit unlocked([bar = coolBar.get(), relock] {
        if (relock && !bar->isDisposed()) bar->setLocked(true);
    });
    Ref<kit::widgets::Control> control(item->getControl());
    auto* bar = dynamic_cast<ToolBar*>(control.get());
    // A missing, disposed or empty bar takes its band down: data, then control, then band, each
    // step re-checking disposal before it acts.
    if (!bar || bar->isDisposed() || bar->getItemCount() < 1) {
        item->setData(nullptr);
        if (control && !control->isDisposed()) control->dispose();
        if (!item->isDisposed()) item->setControl(nullptr);
        if (!item->isDisposed()) item->dispose();
        return;
    }
    kit::graphics::Point toolBarSize = bar->computeSizeFresh(KIT::DEFAULT, KIT::DEFAULT);
    kit::graphics::Point preferred = item->computeSize(toolBarSize.x, toolBarSize.y);
    item->setPreferredSizePoint(&preferred);
    // The bar has at least one item here. With the default -1 the minimum is the whole bar width;
    // otherwise it is the first item's width times the count, e.g. 24-pixel items and a count of 3
    // give 72.
    int minimumWidth = minimumVisibleItems_ == -1 ? toolBarSize.x : bar->getItem(0)->getWidth() * minimumVisibleItems_;
    item->setMinimumSize(minimumWidth, toolBarSize.y);
    // Without changeCurrentSize only the preferred and minimum sizes change and the band keeps its
    // current size.
    if (changeCurrentSize) item->setSizePoint(&preferred);
}

void ToolBarContributionItem::saveWidgetState() {
    if (disposed_ || !coolItem_ || coolItem_->isDisposed()) return;
    CoolBar* coolBar = coolItem_->getParent();
    const int lastIndex = coolBar->getItemCount() - 1;
    const int index = coolBar->indexOf(coolItem_.get());
    std::vector<int> wraps = coolBar->getWrapIndices();
    // Wrap indices mark the first band of each later row; 0 is added so the first row also has a
    // start.
    if (wraps.empty() || wraps.front() != 0) wraps.insert(wraps.begin(), 0);
    // The row of the item starts at the last wrap index not after it.
    size_t row = 0;
    for (size_t i = wraps.size(); i-- > 0;)
        if (wraps[i] <= index) {
            row = i;
            break;
        }
    // E.g. five bands, wraps {0,2}, index 4: row 1, which has no next start, so nextRowStart is
    // lastIndex+1 = 5 and the band is last of its row; index 0 gives nextRowStart 2 and is not
    // last.
    int nextRowStart = row + 1 < wraps.size() ? wraps[row + 1] : lastIndex + 1;
    bool lastOfRow = index == nextRowStart - 1;
    // The last band of a row saves its preferred width, every other band its current width.
    savedWidth_ = lastOfRow ? coolItem_->getPreferredSize().x : coolItem_->getSize().x;
    savedHeight_ = coolItem_->getSize().y;
}

bool ToolBarContributionItem::isVisible() {
    if (disposed_) return false;
    // Any item other than a group marker or separator makes the item visible whatever the base
    // flag says; only a manager holding nothing but markers and separators falls back to the base.
    for (const auto& item : toolBarManager_->getItems())
        if (!item->isGroupMarker() && !item->isSeparator()) return true;
    return ContributionItem::isVisible();
}

void ToolBarContributionItem::update(const std::optional<std::string>& propertyName) {
    if (disposed_ || !coolItem_) return;
    toolBarManager_->update(true);
    // A null property name or "size" also refits the band; other properties only refresh the tool
    // items.
    if (!propertyName || *propertyName == "size") resizeCoolItem(true);
}

int ToolBarContributionItem::getSavedHeight() const { return disposed_ ? -1 : savedHeight_; }
int ToolBarContributionItem::getSavedWidth() const { return disposed_ ? -1 : savedWidth_; }
int ToolBarContributionItem::getMinimumVisibleItems() const { return disposed_ ? -1 : minimumVisibleItems_; }
Ref<IToolBarManager> ToolBarContributionItem::getToolBarManager() const {
    return disposed_ ? nullptr : Ref<IToolBarManager>(toolBarManager_);
}
bool ToolBarContributionItem::hasChevron() const { return !disposed_ && chevronEnabled_; }
void ToolBarContributionItem::setSavedHeight(int height) {
    if (!disposed_) savedHeight_ = height;
}
void ToolBarContributionItem::setSavedWidth(int width) {
    if (!disposed_) savedWidth_ = width;
}
void ToolBarContributionItem::setMinimumVisibleItems(int count) {
    if (!disposed_) minimumVisibleItems_ = count;
}
void ToolBarContributionItem::setHasChevron(bool chevron) {
    if (!disposed_) chevronEnabled_ = chevron;
}

void ToolBarContributionItem::handleContextMenu(Event*) {
    if (disposed_ || !toolBarManager_) return;
    Ref<ToolBar> bar = toolBarManager_->getControl();
    if (!bar || bar->isDisposed() || !bar->getParent()) return;
    // The menu comes from the bar's parent; with no menu, or a disposed one, the bar keeps its
    // own.
    Ref<kit::widgets::Menu> menu(bar->getParent()->getMenu());
    if (!menu || menu->isDisposed()) return;
    bar->setMenu(menu.get());
    // The tool bar shows the cool bar's menu while the user asks for it.
    menu->addListener(KIT::Hide, make<TakeBackMenu>(WeakRef<Object>(static_cast<const Object*>(bar.get()))).get());
}

void ToolBarContributionItem::showOverflowMenu(Event* event) {
    if (disposed_) return;
    auto* coolItem = dynamic_cast<CoolItem*>(event->widget.get());
    if (!coolItem) return;
    auto* bar = dynamic_cast<ToolBar*>(coolItem->getControl());
    if (!bar) return;
    kit::graphics::Rectangle bounds = bar->getBounds();
    // The overflow menu is rebuilt on each arrow click, the previous manager disposed first.
    if (overflowMenuManager_) overflowMenuManager_->dispose();
    overflowMenuManager_ = make<MenuManager>();
    for (const auto& toolItem : bar->getItems()) {
        kit::graphics::Rectangle b = toolItem->getBounds();
        // Tool item bounds are compared with the bar's width and height, so an item wholly inside
        // is skipped; e.g. with width 100, an item at x 80 of width 30 ends at 110 and is listed.
        if (b.x + b.width <= bounds.width && b.y + b.height <= bounds.height) continue;
        auto data = cast<IContributionItem>(toolItem->getData());
        // A SubContributionItem is unwrapped so the action item inside it is found.
        if (auto sub = cast<SubContributionItem>(data)) data = sub->getInnerItem();
        // Action items reappear as new items over the same action, separators as new separators;
        // any other kind is left out of the menu.
        if (auto actionItem = cast<ActionContributionItem>(data))
            overflowMenuManager_->add(Ref<IContributionItem>(make<ActionContributionItem>(actionItem->getAction())));
        else if (data && data->isSeparator())
            overflowMenuManager_->add(Ref<IContributionItem>(make<Separator>()));
    }
    CoolBar* coolBar = coolItem->getParent();
    Ref<kit::widgets::Menu> popUp = overflowMenuManager_->createContextMenu(coolBar);
    // The event's point is in cool bar coordinates and is converted to display coordinates for the
    // pop-up.
    kit::graphics::Point at = coolBar->toDisplay(event->x, event->y);
    popUp->setLocation(at.x, at.y);
    popUp->setVisible(true);
}

}  // namespace kitx::ui::action
