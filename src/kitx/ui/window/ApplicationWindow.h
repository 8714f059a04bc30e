// A program's main window: besides its contents it can carry a menu bar and a
// status line; a private layout stacks the separator under the menu bar, the
// contents and the status line. It also runs long operations with the rest of
// the user interface disabled.
//
// The menu bar and the status line are driven by their managers, made by
// createMenuManager / createStatusLineManager when they are requested.
#pragma once

#include <string>

#include "kitx/ui/operation/IProgressRunnable.h"
#include "kitx/ui/window/Window.h"

namespace kit::graphics {
class Font;
}
namespace kit::widgets {
class Label;
}
namespace kitx::ui::action {
class MenuManager;
class StatusLineManager;
class ToolBarManager;
class CoolBarManager;
class IToolBarManager;
class ICoolBarManager;
}  // namespace kitx::ui::action

namespace kitx::ui::window {

class ApplicationWindow : public Window, public kitx::ui::operation::IRunnableContext {
public:
    // Height kept for an empty bar in the preferred size, and the gap between parts.
    static constexpr int BAR_SIZE = 23;
    static constexpr int VGAP = 2;

    // Only before the shell exists; later calls change nothing.
    virtual void addMenuBar();
    virtual void addStatusLine();
    // A window has a tool bar or a cool bar, never both.
    virtual void addToolBar(int style);
    virtual void addCoolBar(int style);
    virtual kitx::ui::action::MenuManager* getMenuBarManager() const { return menuBarManager_.get(); }
    virtual kitx::ui::action::StatusLineManager* getStatusLineManager() const { return statusLineManager_.get(); }
    // The managers as the concrete classes; null when a subclass made another
    // implementation of the interface.
    virtual kitx::ui::action::ToolBarManager* getToolBarManager() const;
    virtual kitx::ui::action::CoolBarManager* getCoolBarManager() const;
    // The managers as made.
    virtual Ref<kitx::ui::action::IToolBarManager> getToolBarManager2() const;
    virtual Ref<kitx::ui::action::ICoolBarManager> getCoolBarManager2() const;
    virtual kit::widgets::Control* getToolBarControl() const;
    virtual kit::widgets::Control* getCoolBarControl() const;
    // The registry name of the window's text font, and that font.
    virtual std::string getSymbolicFontName() const { return "kitx.ui.textfont"; }
    virtual Ref<kit::graphics::Font> getFont() const;
    // Shows the text in the status line, when there is one.
    virtual void setStatus(const std::string& message);

    virtual kit::widgets::Label* getSeparator() const { return separator_.get(); }
    // Runs the operation (on a worker with fork) while every other shell, the
    // contents and the menu bar are disabled; restores them however it ends.
    // Before the shell exists nothing is disabled; a null operation raises
    // AssertionFailedException.
    void run(bool fork, bool cancelable, kitx::ui::operation::IProgressRunnable* operation) override;
    // Refuses while an operation runs.
    bool close() override;
    bool isOperationInProgress() const { return operationInProgress_; }

protected:
    explicit ApplicationWindow(kit::widgets::Shell* parentShell);
    ~ApplicationWindow() override;

    bool canHandleShellCloseEvent() override;
    void configureShell(kit::widgets::Shell* shell) override;
    Ref<kit::widgets::Layout> getLayout() override;
    virtual void createTrimWidgets(kit::widgets::Shell* shell);
    virtual bool showTopSeparator() { return true; }
    virtual void createStatusLine(kit::widgets::Shell* shell);
    virtual Ref<kitx::ui::action::MenuManager> createMenuManager();
    virtual Ref<kitx::ui::action::StatusLineManager> createStatusLineManager();
    virtual Ref<kitx::ui::action::ToolBarManager> createToolBarManager(int style);
    virtual Ref<kitx::ui::action::CoolBarManager> createCoolBarManager(int style);
    // What addToolBar and addCoolBar keep: the managers above seen through
    // their interfaces. A subclass may answer another implementation, whose
    // bars this window then neither makes nor disposes.
    virtual Ref<kitx::ui::action::IToolBarManager> createToolBarManager2(int style);
    virtual Ref<kitx::ui::action::ICoolBarManager> createCoolBarManager2(int style);
    // The bars' controls made in the parent; null without a manager.
    virtual kit::widgets::Control* createToolBarControl(kit::widgets::Composite* parent);
    virtual kit::widgets::Control* createCoolBarControl(kit::widgets::Composite* parent);
    virtual bool toolBarChildrenExist() const;
    virtual bool coolBarChildrenExist() const;
    // A tool or cool bar without items: hidden, no room in the layout.
    bool isEmptyBar(kit::widgets::Control* control) const;
    kit::widgets::Control* getStatusLineControl() const;

private:
    class ApplicationWindowLayout;

    Ref<kitx::ui::action::MenuManager> menuBarManager_;
    Ref<kitx::ui::action::StatusLineManager> statusLineManager_;
    Ref<kitx::ui::action::IToolBarManager> toolBarManager_;
    Ref<kitx::ui::action::ICoolBarManager> coolBarManager_;
    Ref<kit::widgets::Label> separator_;
    bool operationInProgress_ = false;
};

}  // namespace kitx::ui::window
