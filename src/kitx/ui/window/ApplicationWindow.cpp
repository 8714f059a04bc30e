/*
 * Builds a main window's trim and runs long operations modally. Bar managers are requested before
 * the shell exists; configureShell then makes the menu bar, separator, tool or cool bar and status
 * line in the shell. The private layout stacks these from the top, skipping empty bars, puts the
 * status line at the bottom and gives any other child what is left. run disables the contents, the
 * bars and every other shell, hands the operation to ModalContext under a busy indicator, and
 * restores the saved states on every exit; close refuses while that runs and disposes the managers
 * once the base close succeeds.
 */
#include "kitx/ui/window/ApplicationWindow.h"

#include <algorithm>
#include <climits>

#include "kit/kithelper/Scopes.h"
#include "kit/KIT.h"
#include "kit/custom/BusyIndicator.h"
#include "kit/kithelper/Runnable.h"
#include "kit/kithelper/exceptions.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Label.h"
#include "kit/widgets/Layout.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/Shell.h"
#include "kitx/core/runtime/Assert.h"
#include "kitx/core/runtime/NullProgressMonitor.h"
#include "kit/widgets/CoolBar.h"
#include "kit/widgets/ToolBar.h"
#include "kitx/ui/action/CoolBarManager.h"
#include "kitx/ui/action/MenuManager.h"
#include "kitx/ui/action/ToolBarManager.h"
#include "kitx/ui/action/StatusLine.h"
#include "kitx/ui/action/StatusLineManager.h"
#include "kitx/ui/operation/ModalContext.h"
#include "kitx/ui/resource/UIResources.h"

namespace kitx::ui::window {

using kit::KIT;
using kit::graphics::Point;
using kit::widgets::Composite;
using kit::widgets::Control;
using kit::widgets::Shell;

// Holds the window weakly: without a live window, layout does nothing and computeSize sizes every
// child, with no empty-bar rule.
class ApplicationWindow::ApplicationWindowLayout : public kit::widgets::Layout {
public:
    explicit ApplicationWindowLayout(ApplicationWindow* window) : window_(window) {}

    Point computeSize(Composite* composite, int wHint, int hHint, bool flushCache) override {
        // With both hints fixed the children are not asked at all.
        if (wHint != KIT::DEFAULT && hHint != KIT::DEFAULT) return Point(wHint, hHint);
        Point result(0, 0);
        // The children answer the caller's hints, which can be any int: the
        // height is summed wide and brought back into an int.
        long long height = 0;
        auto window = window_.lock();
        for (const auto& child : composite->getChildren()) {
            if (window && window->isEmptyBar(child.get())) {
                height += BAR_SIZE;  // hidden, but its room is kept in the preferred height
                continue;
            }
            Point e = child->computeSize(wHint, hHint, flushCache);
            // The width is the widest child's; heights add up with VGAP after each child. Example:
            // children 30 and 400 high plus one empty bar give 30+2+400+2+23 = 457.
            result.x = std::max(result.x, e.x);
            height += static_cast<long long>(e.y) + VGAP;
        }
        result.y = static_cast<int>(std::clamp<long long>(height, INT_MIN, INT_MAX));
        // A fixed hint overrides the computed value on its own axis only.
        if (wHint != KIT::DEFAULT) result.x = wHint;
        if (hHint != KIT::DEFAULT) result.y = hHint;
        return result;
    }

    // Children are placed in child order, each taking its slice from what is left of the area, so
    // the separator, bars and status line must come before the contents for the contents to avoid
    // them.
    void layout(Composite* composite, bool flushCache) override {
        auto window = window_.lock();
        if (!window) return;
        auto area = composite->getClientArea();
        Control* statusLine = window->getStatusLineControl();
        for (const auto& child : composite->getChildren()) {
            // The separator takes its own height with no gap after it.
            if (child.get() == static_cast<Control*>(window->getSeparator())) {
                Point e = child->computeSize(KIT::DEFAULT, KIT::DEFAULT, flushCache);
                child->setBounds(area.x, area.y, area.width, e.y);
                area.y += e.y;
                area.height -= e.y;
            } else if (child.get() == window->getToolBarControl() || child.get() == window->getCoolBarControl()) {
                if (window->isEmptyBar(child.get())) continue;  // keeps its old bounds and takes no room
                // A cool bar wraps its bands to the width; a tool bar takes its own height.
                int wHint = child.get() == window->getCoolBarControl() ? area.width : KIT::DEFAULT;
                Point e = child->computeSize(wHint, KIT::DEFAULT, flushCache);
                child->setBounds(area.x, area.y, area.width, e.y);
                // Example: a 40-high bar at area.y 10 moves the area's top to 52 and shrinks its
                // height by 42.
                area.y += e.y + VGAP;
                area.height -= e.y + VGAP;
            } else if (statusLine && child.get() == statusLine) {
                Point e = child->computeSize(KIT::DEFAULT, KIT::DEFAULT, flushCache);
                // The status line sits on the area's bottom edge; only the height shrinks, so the
                // top stays where the bars left it.
                child->setBounds(area.x, area.y + area.height - e.y, area.width, e.y);
                area.height -= e.y + VGAP;
            } else {
                // Any other child gets all the remaining area below a VGAP; two such children
                // would lie on top of each other.
                child->setBounds(area.x, area.y + VGAP, area.width, area.height - VGAP);
            }
        }
    }

private:
    kit::kithelper::WeakRef<ApplicationWindow> window_;
};

ApplicationWindow::ApplicationWindow(kit::widgets::Shell* parentShell) : Window(parentShell) {}
ApplicationWindow::~ApplicationWindow() = default;

void ApplicationWindow::addMenuBar() {
    // A second call keeps the first manager; the manager comes from the overridable factory.
    if (!getShell() && !menuBarManager_) menuBarManager_ = createMenuManager();
}

void ApplicationWindow::addStatusLine() {
    if (!getShell() && !statusLineManager_) statusLineManager_ = createStatusLineManager();
}

Ref<kitx::ui::action::MenuManager> ApplicationWindow::createMenuManager() {
    return kit::kithelper::make<kitx::ui::action::MenuManager>();
}

void ApplicationWindow::addToolBar(int style) {
    // Checking both fields is what keeps the two bar kinds exclusive: once either manager exists,
    // both adds do nothing.
    if (!getShell() && !toolBarManager_ && !coolBarManager_) toolBarManager_ = createToolBarManager2(style);
}

void ApplicationWindow::addCoolBar(int style) {
    if (!getShell() && !toolBarManager_ && !coolBarManager_) coolBarManager_ = createCoolBarManager2(style);
}

Ref<kitx::ui::action::ToolBarManager> ApplicationWindow::createToolBarManager(int style) {
    return kit::kithelper::make<kitx::ui::action::ToolBarManager>(style);
}

Ref<kitx::ui::action::CoolBarManager> ApplicationWindow::createCoolBarManager(int style) {
    return kit::kithelper::make<kitx::ui::action::CoolBarManager>(style);
}

// The default answers the concrete manager, so the getters' dynamic_cast finds it.
Ref<kitx::ui::action::IToolBarManager> ApplicationWindow::createToolBarManager2(int style) {
    return createToolBarManager(style);
}

Ref<kitx::ui::action::ICoolBarManager> ApplicationWindow::createCoolBarManager2(int style) {
    return createCoolBarManager(style);
}

kitx::ui::action::ToolBarManager* ApplicationWindow::getToolBarManager() const {
    return dynamic_cast<kitx::ui::action::ToolBarManager*>(toolBarManager_.get());
}

kitx::ui::action::CoolBarManager* ApplicationWindow::getCoolBarManager() const {
    return dynamic_cast<kitx::ui::action::CoolBarManager*>(coolBarManager_.get());
}

Ref<kitx::ui::action::IToolBarManager> ApplicationWindow::getToolBarManager2() const { return toolBarManager_; }
Ref<kitx::ui::action::ICoolBarManager> ApplicationWindow::getCoolBarManager2() const { return coolBarManager_; }

Control* ApplicationWindow::createToolBarControl(Composite* parent) {
    auto* manager = getToolBarManager();
    // Also null when the manager is another implementation of the interface, since only the
    // concrete class is asked.
    return manager ? manager->createControl(parent).get() : nullptr;
}

Control* ApplicationWindow::createCoolBarControl(Composite* parent) {
    auto* manager = getCoolBarManager();
    return manager ? manager->createControl(parent).get() : nullptr;
}

Control* ApplicationWindow::getToolBarControl() const {
    auto* manager = getToolBarManager();
    return manager ? manager->getControl().get() : nullptr;
}

Control* ApplicationWindow::getCoolBarControl() const {
    auto* manager = getCoolBarManager();
    return manager ? manager->getControl().get() : nullptr;
}

// Counts as empty when the control is not a ToolBar or has no items.
bool ApplicationWindow::toolBarChildrenExist() const {
    auto* bar = dynamic_cast<kit::widgets::ToolBar*>(getToolBarControl());
    return bar && bar->getItemCount() > 0;
}

bool ApplicationWindow::coolBarChildrenExist() const {
    auto* bar = dynamic_cast<kit::widgets::CoolBar*>(getCoolBarControl());
    return bar && bar->getItemCount() > 0;
}

// Only the window's own tool or cool bar control can be empty; any other control, or null, is not.
bool ApplicationWindow::isEmptyBar(Control* control) const {
    if (!control) return false;
    if (control == getToolBarControl()) return !toolBarChildrenExist();
    if (control == getCoolBarControl()) return !coolBarChildrenExist();
    return false;
}

Ref<kitx::ui::action::StatusLineManager> ApplicationWindow::createStatusLineManager() {
    return kit::kithelper::make<kitx::ui::action::StatusLineManager>();
}

void ApplicationWindow::createStatusLine(Shell* shell) {
    // Does nothing without a status line manager; the control is reached later through the
    // manager's getControl.
    if (statusLineManager_) (void)statusLineManager_->createControl(shell, 0);
}

Control* ApplicationWindow::getStatusLineControl() const {
    return statusLineManager_ ? statusLineManager_->getControl().get() : nullptr;
}

Ref<kit::graphics::Font> ApplicationWindow::getFont() const {
    // Looks the font up by symbolic name on each call, so a subclass can change the name.
    return kitx::ui::resource::UIResources::getFont(getSymbolicFontName());
}

void ApplicationWindow::setStatus(const std::string& message) {
    if (statusLineManager_) statusLineManager_->setMessage(message);
}

// A new layout on each call, holding the window weakly.
Ref<kit::widgets::Layout> ApplicationWindow::getLayout() { return kit::kithelper::make<ApplicationWindowLayout>(this); }

void ApplicationWindow::configureShell(Shell* shell) {
    Window::configureShell(shell);
    // The trim widgets go into the shell right after the base configuration.
    createTrimWidgets(shell);
}

void ApplicationWindow::createTrimWidgets(Shell* shell) {
    if (menuBarManager_) {
        // Brings the menu manager's items up to date before the widget menu is built from them.
        menuBarManager_->updateAll(true);
        shell->setMenuBar(menuBarManager_->createMenuBar(shell).get());
    }
    // A horizontal line under the menu bar.
    if (showTopSeparator()) separator_ = kit::widgets::Label::create(shell, KIT::SEPARATOR | KIT::HORIZONTAL);
    (void)createToolBarControl(shell);
    (void)createCoolBarControl(shell);
    // Creation order is menu bar, separator, tool bar, cool bar, then status line.
    createStatusLine(shell);
}

bool ApplicationWindow::canHandleShellCloseEvent() {
    // A close from the shell itself is refused while an operation runs.
    return Window::canHandleShellCloseEvent() && !operationInProgress_;
}

bool ApplicationWindow::close() {
    // Checked before the base close, so nothing is closed or disposed in the middle of an
    // operation.
    if (operationInProgress_) return false;
    // When the base refuses, every manager is kept.
    if (!Window::close()) return false;
    if (menuBarManager_) {
        menuBarManager_->dispose();
        menuBarManager_ = nullptr;
    }
    if (toolBarManager_) {
        // Only the concrete manager is disposed; another implementation is just released.
        if (auto* manager = getToolBarManager()) manager->dispose();
        toolBarManager_ = nullptr;
    }
    if (statusLineManager_) {
        statusLineManager_->dispose();
        statusLineManager_ = nullptr;
    }
    if (coolBarManager_) {
        if (auto* manager = getCoolBarManager()) manager->dispose();
        coolBarManager_ = nullptr;
    }
    // Only the reference is dropped here.
    separator_ = nullptr;
    return true;
}

void ApplicationWindow::run(bool fork, bool cancelable, kitx::ui::operation::IProgressRunnable* operation) {
    using kitx::ui::operation::ModalContext;
    // An operation run from inside another leaves the flag to the outer one.
    const bool outerInProgress = operationInProgress_;
    // Marks the window busy for the whole call, so close and the shell close refuse.
    kit::kithelper::FlagScope inProgress(operationInProgress_, true);

    Ref<kitx::ui::action::StatusLineManager> mgr(getStatusLineManager());
    // Without a status line manager the operation runs at once on this thread with an empty
    // monitor; nothing is disabled or restored.
    if (!mgr) {
        kitx::core::runtime::Assert::isTrue(operation != nullptr);
        kitx::core::runtime::NullProgressMonitor none;
        operation->run(&none);
        return;
    }
    // Every state is saved before anything is disabled, so restore can put back exactly what was
    // there.
    auto monitor = mgr->getProgressMonitor();
    const bool cancelWasEnabled = mgr->isCancelEnabled();
    Ref<Control> contents(getContents());
    Ref<Shell> shell(getShell());
    // Before the shell is made there is nothing to disable, but the
    // operation still runs on this thread's display.
    Ref<kit::widgets::Display> display(contents ? Ref<kit::widgets::Display>(contents->getDisplay())
                                       : shell  ? Ref<kit::widgets::Display>(shell->getDisplay())
                                                : kit::widgets::Display::getCurrent());
    // Falls back to the default display when this thread has none.
    if (!display) display = kit::widgets::Display::getDefault();
    const bool contentsEnabled = contents && contents->getEnabled();
    Ref<kit::widgets::Menu> menuBar(shell ? shell->getMenuBar() : nullptr);
    const bool menuBarEnabled = menuBar && menuBar->getEnabled();
    Ref<Control> toolBar(getToolBarControl());
    const bool toolBarEnabled = toolBar && toolBar->getEnabled();
    Ref<Control> coolBar(getCoolBarControl());
    const bool coolBarEnabled = coolBar && coolBar->getEnabled();

    auto shells = display->getShells();
    std::vector<bool> enabled(shells.size(), false);
    // Each other live shell's enabled state is stored at the same index before it is disabled; the
    // window's own shell stays enabled.
    for (size_t i = 0; i < shells.size(); ++i) {
        if (shells[i] == shell || !shells[i] || shells[i]->isDisposed()) continue;
        enabled[i] = shells[i]->getEnabled();
        shells[i]->setEnabled(false);
    }
    // The focus is read after the other shells are disabled but before the contents are.
    Ref<Control> focus(display->getFocusControl());

    // Restores from the saved values, skips widgets disposed during the operation, and sets the
    // flag back to the outer run's value.
    auto restore = [&] {
        operationInProgress_ = outerInProgress;
        for (size_t i = 0; i < shells.size(); ++i) {
            if (shells[i] == shell || !shells[i] || shells[i]->isDisposed()) continue;
            shells[i]->setEnabled(enabled[i]);
        }
        if (contents && !contents->isDisposed()) contents->setEnabled(contentsEnabled);
        if (menuBar && !menuBar->isDisposed()) menuBar->setEnabled(menuBarEnabled);
        if (toolBar && !toolBar->isDisposed()) toolBar->setEnabled(toolBarEnabled);
        if (coolBar && !coolBar->isDisposed()) coolBar->setEnabled(coolBarEnabled);
        mgr->setCancelEnabled(cancelWasEnabled);
        if (focus && !focus->isDisposed()) focus->forceFocus();
    };
    try {
        if (contents) contents->setEnabled(false);
        if (menuBar) menuBar->setEnabled(false);
        if (toolBar) toolBar->setEnabled(false);
        if (coolBar) coolBar->setEnabled(false);
        // Cancel follows the caller's wish; the old setting comes back in restore.
        mgr->setCancelEnabled(cancelable);
        // Only these two exception kinds are held and rethrown after the busy indicator returns;
        // any other leaves through showWhile directly.
        Ref<kit::kithelper::Exception> holder;
        auto body = kit::kithelper::Runnable::fromDelegate([&] {
            try {
                // The monitor is the status line's, so progress and cancel show there.
                ModalContext::run(operation, fork ? ModalContext::Fork::yes : ModalContext::Fork::no, monitor,
                                  display.get());
            } catch (const kit::kithelper::InvocationTargetException& e) {
                holder = e.clone();
            } catch (const kit::kithelper::InterruptedException& e) {
                holder = e.clone();
            }
        });
        // Returns only when the body has finished, with the busy cursor shown meanwhile.
        kit::custom::BusyIndicator::showWhile(display.get(), body.get());
        // Rethrown inside the try, so the catch below restores before the exception leaves.
        if (holder) holder->rethrow();
    } catch (...) {
        // Restore runs exactly once on each path: here on any throw, or after the try on success.
        restore();
        throw;
    }
    restore();
}

}  // namespace kitx::ui::window
