#include "kitx/ui/window/Window.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "kit/KIT.h"
#include "kit/events/ShellAdapter.h"
#include "kit/events/ShellEvent.h"
#include "kit/kithelper/utils.h"
#include "kit/layout/GridLayout.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/Listener.h"
#include "kit/widgets/Monitor.h"
#include "kit/widgets/Shell.h"
#include "kitx/core/runtime/Assert.h"
#include "kitx/ui/resource/FontRegistry.h"
#include "kitx/ui/resource/UIResources.h"
#include "kitx/ui/util/PropertyChangeEvent.h"
#include "kitx/ui/window/SameShellProvider.h"
#include "kitx/ui/window/WindowManager.h"

namespace kitx::ui::window {

using kit::KIT;
using kit::graphics::Point;
using kit::graphics::Rectangle;
using kit::widgets::Display;
using kit::widgets::Shell;
using kitx::core::runtime::Assert;

namespace {

// Sizes and places can come from outside (a dialog's saved bounds) and be any
// int: the sums below are taken wide and brought back into an int.
int clampedInt(long long value) { return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX)); }

Point centerOf(const Rectangle& r) {
    return Point(clampedInt(static_cast<long long>(r.x) + r.width / 2),
                 clampedInt(static_cast<long long>(r.y) + r.height / 2));
}

class FontChangeListener : public kitx::ui::util::IPropertyChangeListener {
public:
    explicit FontChangeListener(Window* window) : window_(window) {}
    void propertyChange(const kitx::ui::util::PropertyChangeEvent& event) override;
    kit::kithelper::WeakRef<Window> window_;
};

// Writes the failure and returns, so that the loop goes on.
class DefaultExceptionHandler : public Window::IExceptionHandler {
public:
    void handleException(const kit::kithelper::Exception& e) override { kit::kithelper::utils::printStackTrace(&e); }
};

class DefaultModalParent : public IShellProvider {
public:
    Shell* getShell() override {
        auto display = Display::getCurrent();
        if (!display) return nullptr;
        Shell* active = display->getActiveShell();
        if (!active) {
            std::vector<Shell*> shells;
            for (const auto& s : display->getShells()) shells.push_back(s.get());
            return Window::getModalChild(shells);
        }
        Shell* child = Window::getModalChild(active->getShells());
        return child ? child : active;
    }
};

}  // namespace

// Calls back through the protected hook.
class WindowTestAccess {
public:
    static void fontChanged(Window* w, const kitx::ui::util::PropertyChangeEvent& e) { w->handleFontChange(e); }
    static void shellClosed(Window* w, kit::events::ShellEvent* e) {
        e->doit = false;
        if (w->canHandleShellCloseEvent()) w->handleShellCloseEvent();
    }
    static void resized(Window* w) { w->resizeHasOccurred_ = true; }
    // Whether the window has a live shell other than `gone`.
    static bool hasAnotherLiveShell(Window* w, kit::widgets::Widget* gone) {
        return w->shell_ && w->shell_.get() != gone && !w->shell_->isDisposed();
    }
};

void FontChangeListener::propertyChange(const kitx::ui::util::PropertyChangeEvent& event) {
    if (auto w = window_.lock()) WindowTestAccess::fontChanged(w.get(), event);
}

Window::Window(Shell* parentShell) {
    auto provider = kit::kithelper::make<SameShellProvider>(parentShell);
    setProvider(Ref<Object>(provider), provider.get());
    noParent_ = parentShell == nullptr;
}

Window::~Window() = default;

void Window::setProvider(Ref<Object> keep, IShellProvider* provider) {
    Assert::isNotNull(provider);
    providerKeep_ = std::move(keep);
    provider_ = provider;
}

void Window::initialize() {
    if (noParent_) setShellStyle(getShellStyle() | getDefaultStyle());
}

IShellProvider& Window::defaultModalParent() {
    static DefaultModalParent parent;  // made once, thread-safe
    return parent;
}

Window::IExceptionHandler& Window::exceptionHandler() {
    static DefaultExceptionHandler handler;  // made once, thread-safe
    return handler;
}

WindowManager* Window::getWindowManager() const { return windowManager_.lock().get(); }

int Window::open() {
    if (!shell_ || shell_->isDisposed()) {
        shell_ = nullptr;
        create();
    }
    // A subclass's code may close the window while it is made or sized.
    if (shellGone()) return returnCode_;
    constrainShellSize();
    if (shellGone()) return returnCode_;
    shell_->open();
    if (blockOnOpen_) runEventLoop(shell_.get());
    return returnCode_;
}

void Window::create() {
    try {
        shell_ = createShell();
        contents_ = createContents(shell_.get());
        if (shellGone()) return;  // closed by the subclass's own contents
        initializeBounds();
    } catch (...) {
        // Nothing half-made stays behind, its bounds in a dialog's settings
        // neither: the shell goes first, then the window closes, and opens
        // whole next time. The first failure is the one the caller gets.
        try {
            if (!shellGone()) shell_->dispose();
            (void)close();
        } catch (...) {
        }
        shell_ = nullptr;
        contents_ = nullptr;
        throw;
    }
}

bool Window::shellGone() const { return !shell_ || shell_->isDisposed(); }

Shell* Window::madeShell() const {
    if (shellGone()) KIT::error(KIT::ERROR_WIDGET_DISPOSED);
    return shell_.get();
}

Ref<Shell> Window::createShell() {
    Shell* parent = getParentShell();
    if (parent && parent->isDisposed()) {
        auto provider = kit::kithelper::make<SameShellProvider>(nullptr);
        setProvider(Ref<Object>(provider), provider.get());
        parent = getParentShell();
    }
    Ref<Shell> shell = parent ? Shell::create(parent, getShellStyle())
                              : Shell::create(static_cast<Display*>(nullptr), getShellStyle());
    try {
        prepareShell(shell.get());
    } catch (...) {
        // A shell the window never took is no one's: it goes with the failure.
        if (!shell->isDisposed()) shell->dispose();
        throw;
    }
    return shell;
}

void Window::prepareShell(Shell* shell) {
    // The shell holds this listener and the window holds the shell: watch weakly.
    kit::kithelper::WeakRef<Window> self(this);
    auto resize = kit::widgets::Listener::dgListener([self](kit::widgets::Event*) {
        if (auto w = self.lock()) WindowTestAccess::resized(w.get());
    });
    resizeListener_ = resize;
    shell->addListener(KIT::Resize, resize.get());
    shell->setData(Ref<Object>(this));
    auto listener = getShellListener();
    shell->addShellListener(listener.get());
    configureShell(shell);
    if (!fontChangeListener_) fontChangeListener_ = kit::kithelper::make<FontChangeListener>(this);
    Ref<kitx::ui::resource::FontRegistry> fonts = kitx::ui::resource::UIResources::getFontRegistry();
    fonts->addListener(fontChangeListener_);
    // The registry is process-wide: the registration goes with the shell
    // however it goes (close, its own dispose, its parent's, the display's),
    // unless the window has made another shell since, which needs it.
    Ref<kitx::ui::util::IPropertyChangeListener> registered = fontChangeListener_;
    shell->addListener(KIT::Dispose,
                       kit::widgets::Listener::dgListener([self, fonts, registered](kit::widgets::Event* e) {
                           auto w = self.lock();
                           if (w && WindowTestAccess::hasAnotherLiveShell(w.get(), e->widget.get())) return;
                           fonts->removeListener(registered);
                       }).get());
}

Ref<kit::events::ShellAdapter> Window::getShellListener() {
    // The shell holds this listener and the window holds the shell: watch weakly.
    kit::kithelper::WeakRef<Window> self(this);
    auto closed = [self](kit::events::ShellEvent* e) {
        if (auto w = self.lock()) WindowTestAccess::shellClosed(w.get(), e);
    };
    return kit::kithelper::make<kit::events::ShellDelegator>(nullptr, closed, nullptr, nullptr, nullptr);
}

void Window::configureShell(Shell* newShell) {
    if (auto layout = getLayout()) newShell->setLayout(layout);
}

Ref<kit::widgets::Layout> Window::getLayout() {
    auto layout = kit::kithelper::make<kit::layout::GridLayout>();
    layout->marginWidth = 0;
    layout->marginHeight = 0;
    return layout;
}

Ref<kit::widgets::Control> Window::createContents(kit::widgets::Composite* parent) {
    return kit::widgets::Composite::create(parent, 0);
}

void Window::handleFontChange(const kitx::ui::util::PropertyChangeEvent&) {}

void Window::handleShellCloseEvent() {
    setReturnCode(CANCEL);
    (void)close();
}

void Window::initializeBounds() {
    if (shellGone()) return;
    if (resizeListener_) {
        shell_->removeListener(KIT::Resize, dynamic_cast<kit::widgets::Listener*>(resizeListener_.get()));
    }
    if (resizeHasOccurred_) return;
    // Each step is the subclass's to override, and may close the window.
    Point size = getInitialSize();
    if (shellGone()) return;
    Point location = getInitialLocation(size);
    if (shellGone()) return;
    Rectangle bounds = getConstrainedShellBounds(Rectangle(location.x, location.y, size.x, size.y));
    if (shellGone()) return;
    shell_->setBounds(bounds.x, bounds.y, bounds.width, bounds.height);
}

Point Window::getInitialSize() { return madeShell()->computeSize(KIT::DEFAULT, KIT::DEFAULT, true); }

Point Window::getInitialLocation(const Point& initialSize) {
    Shell* shell = madeShell();
    kit::widgets::Composite* parent = shell->getParent();
    Ref<kit::widgets::Monitor> monitor = parent ? parent->getMonitor() : shell->getDisplay()->getPrimaryMonitor();
    Rectangle area = monitor->getClientArea();
    Point centre = centerOf(parent ? parent->getBounds() : area);
    const long long x = static_cast<long long>(centre.x) - initialSize.x / 2;
    // Two thirds of the window lie above the centre line.
    const long long y =
        std::max<long long>(area.y, std::min(centre.y - static_cast<long long>(initialSize.y) * 2 / 3,
                                             static_cast<long long>(area.y) + area.height - initialSize.y));
    return Point(clampedInt(x), clampedInt(y));
}

Rectangle Window::getConstrainedShellBounds(const Rectangle& preferred) {
    Rectangle result = preferred;
    auto monitor = getClosestMonitor(madeShell()->getDisplay(), centerOf(result));
    Rectangle bounds = monitor->getClientArea();
    result.height = std::min(result.height, bounds.height);
    result.width = std::min(result.width, bounds.width);
    result.x = clampedInt(std::max<long long>(
        bounds.x, std::min<long long>(result.x, static_cast<long long>(bounds.x) + bounds.width - result.width)));
    result.y = clampedInt(std::max<long long>(
        bounds.y, std::min<long long>(result.y, static_cast<long long>(bounds.y) + bounds.height - result.height)));
    return result;
}

void Window::constrainShellSize() {
    Rectangle bounds = madeShell()->getBounds();
    Rectangle constrained = getConstrainedShellBounds(bounds);
    if (!bounds.opEquals(&constrained)) {
        madeShell()->setBounds(constrained.x, constrained.y, constrained.width, constrained.height);
    }
}

Ref<kit::widgets::Monitor> Window::getClosestMonitor(Display* display, const Point& p) {
    if (!display) kit::KIT::error(kit::KIT::ERROR_ARGUMENT_NULL);
    auto monitors = display->getMonitors();
    Ref<kit::widgets::Monitor> closest = monitors.empty() ? nullptr : monitors.front();
    long long best = INT_MAX;
    for (const auto& monitor : monitors) {
        Rectangle area = monitor->getClientArea();
        if (area.containsPoint(p)) return monitor;
        Point c = centerOf(area);
        const long long dx = static_cast<long long>(c.x) - p.x, dy = static_cast<long long>(c.y) - p.y;
        // Only a distance under the starting minimum can win; a side this
        // long alone is past it (and its square past a long long's sum).
        if (std::llabs(dx) > INT_MAX || std::llabs(dy) > INT_MAX) continue;
        long long distance = dx * dx + dy * dy;
        if (distance < best) {
            best = distance;
            closest = monitor;
        }
    }
    return closest;
}

Shell* Window::getParentShell() {
    Shell* parent = provider_->getShell();
    if ((getShellStyle() & MODAL_MASK) && !parent) parent = defaultModalParent().getShell();
    return parent;
}

Shell* Window::getModalChild(const std::vector<Shell*>& shells) {
    for (auto it = shells.rbegin(); it != shells.rend(); ++it) {
        Shell* shell = *it;
        if (!shell || shell->isDisposed()) continue;
        if (Shell* child = getModalChild(shell->getShells())) return child;
        if (shell->isVisible() && (shell->getStyle() & MODAL_MASK)) return shell;
    }
    return nullptr;
}

void Window::runEventLoop(Shell* loopShell) {
    Ref<Display> display = shell_ ? Ref<Display>(loopShell->getDisplay()) : Display::getCurrent();
    const auto alive = keepAlive(loopShell);  // listeners the loop runs may dispose the shell
    while (loopShell && !loopShell->isDisposed()) {
        try {
            if (!display->readAndDispatch()) display->sleep();
        } catch (const kit::kithelper::Exception& e) {
            exceptionHandler().handleException(e);
        } catch (const std::exception& e) {
            kit::kithelper::Exception wrapped(e.what());
            exceptionHandler().handleException(wrapped);
        }
    }
    if (!display->isDisposed()) display->update();
}

bool Window::close() {
    if (fontChangeListener_) {
        kitx::ui::resource::UIResources::getFontRegistry()->removeListener(fontChangeListener_);
        fontChangeListener_ = nullptr;
    }
    if (auto manager = windowManager_.lock()) {
        const auto alive = keepAlive(this);  // the manager may hold the last reference
        windowManager_ = nullptr;
        manager->remove(this);
    }
    if (!shell_ || shell_->isDisposed()) return true;
    Ref<Shell> shell = std::move(shell_);
    contents_ = nullptr;
    shell->dispose();
    return true;
}

void Window::setParentShell(Shell* parent) {
    Assert::isTrueWithMessage(shell_ == nullptr, "There must not be an existing shell.");
    auto provider = kit::kithelper::make<SameShellProvider>(parent);
    setProvider(Ref<Object>(provider), provider.get());
}

void Window::setWindowManager(WindowManager* manager) {
    // A window belongs to one manager at a time: it leaves the one it had.
    if (auto previous = windowManager_.lock(); previous && previous.get() != manager) {
        const auto alive = keepAlive(this);  // the manager may hold the last reference
        windowManager_ = nullptr;
        previous->remove(this);
    }
    windowManager_ = kit::kithelper::WeakRef<WindowManager>(manager);
    if (!manager) return;
    for (const auto& w : manager->getWindows()) {
        if (w.get() == this) return;
    }
    manager->add(this);
}

}  // namespace kitx::ui::window
