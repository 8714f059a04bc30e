// A program's main window: besides its contents it can carry a menu bar and a
// status line; a private layout stacks the separator under the menu bar, the
// contents and the status line. It also runs long operations with the rest of
// the user interface disabled.
//
// The menu bar and status line managers are attached through the hooks
// createMenuBar / createStatusLine / getStatusLineControl /
// getStatusLineMonitor; without them the window has neither.
#pragma once

#include "kitx/ui/operation/IProgressRunnable.h"
#include "kitx/ui/window/Window.h"

namespace kit::widgets { class Label; }

namespace kitx::ui::window {

class ApplicationWindow : public Window, public kitx::ui::operation::IRunnableContext {
public:
    // Height kept for an empty bar in the preferred size, and the gap between parts.
    static constexpr int BAR_SIZE = 23;
    static constexpr int VGAP = 2;

    // Only before the shell exists; later calls change nothing.
    virtual void addMenuBar();
    virtual void addStatusLine();
    bool hasMenuBar() const { return menuBarRequested_; }
    bool hasStatusLine() const { return statusLineRequested_; }

    virtual kit::widgets::Label* getSeparator() const { return separator_.get(); }
    // Runs the operation (on a worker with fork) while every other shell, the
    // contents and the menu bar are disabled; restores them however it ends.
    void run(bool fork, bool cancelable, kitx::ui::operation::IProgressRunnable* operation) override;
    // Refuses while an operation runs.
    bool close() override;
    bool isOperationInProgress() const { return operationInProgress_; }

protected:
    explicit ApplicationWindow(kit::widgets::Shell* parentShell) : Window(parentShell) {}

    bool canHandleShellCloseEvent() override;
    void configureShell(kit::widgets::Shell* shell) override;
    Ref<kit::widgets::Layout> getLayout() override;
    virtual void createTrimWidgets(kit::widgets::Shell* shell);
    virtual bool showTopSeparator() { return true; }
    // Hooks for the menu bar and status line managers.
    virtual void createMenuBar(kit::widgets::Shell*) {}
    virtual void createStatusLine(kit::widgets::Shell*) {}
    virtual kit::widgets::Control* getStatusLineControl() { return nullptr; }
    virtual Ref<kitx::core::runtime::IProgressMonitor> getStatusLineMonitor() { return nullptr; }
    virtual void setStatusLineCancelEnabled(bool) {}
    virtual bool isStatusLineCancelEnabled() { return false; }
    // Disposes the managers once the shell is gone.
    virtual void disposeManagers() {}

private:
    class ApplicationWindowLayout;

    Ref<kit::widgets::Label> separator_;
    bool menuBarRequested_ = false;
    bool statusLineRequested_ = false;
    bool operationInProgress_ = false;
};

}  // namespace kitx::ui::window
