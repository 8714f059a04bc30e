// The base of every top-level window of the framework: the main window and
// all dialogs. A window owns at most one shell at a time, makes it on demand,
// fills, sizes and places it, opens it and, when asked to block, runs the
// event loop until the shell is gone; then it answers its return code.
//
// Make windows with Window::construct<W>(...): the second phase asks the
// subclass (shell style, resizability) through virtual calls.
#pragma once

#include <vector>

#include "kit/graphics/Point.h"
#include "kit/graphics/Rectangle.h"
#include "kit/kithelper/Exception.h"
#include "kit/kithelper/Object.h"
#include "kitx/ui/util/PropertyChangeEvent.h"  // the provider constructor may unwind its listener member
#include "kitx/ui/window/IShellProvider.h"

namespace kit::widgets {
class Composite;
class Control;
class Display;
class Layout;
class Listener;
class Monitor;
class Shell;
}  // namespace kit::widgets
namespace kit::events {
class ShellAdapter;
}

namespace kitx::ui::window {

using kit::kithelper::Ref;

class WindowManager;

class Window : public kit::kithelper::Object, public IShellProvider {
public:
    static constexpr int OK = 0;
    static constexpr int CANCEL = 1;
    // Close box, title bar, minimize and maximize boxes, resizable border.
    static constexpr int DEFAULT_SHELL_STYLE = 0x4F0;
    // Primary, application and system modal.
    static constexpr int MODAL_MASK = 0x38000;

    class IExceptionHandler {
    public:
        virtual ~IExceptionHandler() = default;
        virtual void handleException(const kit::kithelper::Exception& e) = 0;
    };

    // Makes a window and runs its second phase.
    template <typename W, typename... Args>
    static Ref<W> construct(Args&&... args) {
        Ref<W> w = kit::kithelper::make<W>(std::forward<Args>(args)...);
        static_cast<Window*>(w.get())->initialize();
        return w;
    }

    ~Window() override;

    virtual bool canHandleShellCloseEvent() { return true; }
    // Disposes the shell and leaves the manager; true (also when already closed).
    virtual bool close();
    virtual void create();
    virtual kit::widgets::Control* getContents() { return contents_.get(); }
    virtual kit::widgets::Shell* getParentShell();
    virtual int getReturnCode() const { return returnCode_; }
    kit::widgets::Shell* getShell() override { return shell_.get(); }
    virtual int getShellStyle() const { return shellStyle_; }
    virtual WindowManager* getWindowManager() const;
    virtual int open();
    virtual void setBlockOnOpen(bool block) { blockOnOpen_ = block; }
    // Raises AssertionFailedException while a shell exists.
    virtual void setParentShell(kit::widgets::Shell* parent);
    // Joins the manager (null: none), leaving the one the window had.
    virtual void setWindowManager(WindowManager* manager);

    static int getDefaultStyle() { return 0; }
    // The process-wide parent of modal windows without one of their own.
    static IShellProvider& defaultModalParent();
    static IExceptionHandler& exceptionHandler();
    // The monitor whose work area holds the point, else the nearest by the
    // work area's centre (the first of equals).
    static Ref<kit::widgets::Monitor> getClosestMonitor(kit::widgets::Display* display, const kit::graphics::Point& p);
    // The deepest, most recently made visible modal shell among these and their children.
    static kit::widgets::Shell* getModalChild(const std::vector<kit::widgets::Shell*>& shells);

protected:
    // No parent: the shell is top-level.
    explicit Window(kit::widgets::Shell* parentShell);
    // provider must not be null (AssertionFailedException).
    template <typename P>
    explicit Window(const Ref<P>& provider) {
        setProvider(Ref<Object>(provider), provider.get());
    }

    // The second phase of construction; subclasses call the base first.
    virtual void initialize();

    virtual void configureShell(kit::widgets::Shell* newShell);
    virtual Ref<kit::widgets::Layout> getLayout();
    virtual void constrainShellSize();
    virtual Ref<kit::widgets::Control> createContents(kit::widgets::Composite* parent);
    virtual kit::graphics::Point getInitialLocation(const kit::graphics::Point& initialSize);
    virtual kit::graphics::Point getInitialSize();
    virtual Ref<kit::events::ShellAdapter> getShellListener();
    virtual void handleFontChange(const kitx::ui::util::PropertyChangeEvent& event);
    virtual void handleShellCloseEvent();
    virtual void initializeBounds();
    virtual void setReturnCode(int code) { returnCode_ = code; }
    virtual kit::graphics::Rectangle getConstrainedShellBounds(const kit::graphics::Rectangle& preferred);
    virtual void setShellStyle(int style) { shellStyle_ = style; }

    Ref<kit::widgets::Shell> createShell();
    void runEventLoop(kit::widgets::Shell* loopShell);

private:
    void prepareShell(kit::widgets::Shell* shell);
    // No shell, or one disposed (by a subclass's code closing the window).
    bool shellGone() const;
    // The shell the steps of making and sizing work on; "Widget is disposed"
    // when a subclass's code closed the window in between.
    kit::widgets::Shell* madeShell() const;
    friend class WindowTestAccess;
    void setProvider(Ref<Object> keep, IShellProvider* provider);

    Ref<Object> providerKeep_;
    IShellProvider* provider_ = nullptr;
    bool noParent_ = false;
    int shellStyle_ = DEFAULT_SHELL_STYLE;
    kit::kithelper::WeakRef<WindowManager> windowManager_;
    Ref<kit::widgets::Shell> shell_;
    Ref<kit::widgets::Control> contents_;
    int returnCode_ = OK;
    bool blockOnOpen_ = false;
    Ref<kitx::ui::util::IPropertyChangeListener> fontChangeListener_;
    bool resizeHasOccurred_ = false;
    Ref<Object> resizeListener_;
};

}  // namespace kitx::ui::window
