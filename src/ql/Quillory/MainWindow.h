// Quillory's main window: the catalog tree on the left, the browser pane with
// the Home, Download and Buy buttons on the right, the File, Products and
// Help menus and the status line.
#pragma once

#include "kit/widgets/Button.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/Event.h"
#include "kitx/ui/window/ApplicationWindow.h"
#include "ql/Quillory/PagePane.h"
#include "ql/DB.h"
#include "ql/config/Config.h"
#include "ql/subwindow/TreeViewerSofts.h"

namespace kit::custom {
class SashForm;
}
namespace kitx::ui::viewers {
class TreeViewer;
}

namespace ql::Quillory {

class MainWindow : public kitx::ui::window::ApplicationWindow, public subwindow::TreeViewerSofts::ITreeHost {
public:
    // Title bar, close box and minimize box: no resize border, no maximize box.
    static constexpr int SHELL_STYLE = 0xE0;
    static constexpr int WIDTH = 800;
    static constexpr int HEIGHT = 600;

    // Loads the configuration (creating its file when missing) and opens the
    // catalog, which raises when it cannot be opened.
    MainWindow();
    // Saves the configuration: the window owns it, and it is written back
    // when the window goes, which is when the program ends.
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Releases the browser and closes the catalog, then closes the window.
    bool close() override;
    int getShellStyle() const override { return SHELL_STYLE; }
    // Opens the window and runs the event loop until it is closed, then
    // disposes the display.
    virtual void openBlocking();
    virtual void onDownload(kit::widgets::Event* event);
    virtual void onBuy(kit::widgets::Event* event);
    virtual void onHome(kit::widgets::Event* event);

    // The status line's text as it was set (empty without one), for the tree
    // and for tests.
    std::string getStatusText() override;

    // The page builder's and the tree's view of the window.
    void setDownloadEnabled(bool enabled) override;
    void setBuyEnabled(bool enabled) override;
    bool visitHomeUrl(const std::string& url) override;
    void setProgramButtonsVisible(bool visible) override;
    void newSelection(bool program) override;
    void showPage(const std::string& html) override;
    // Starts the browser in the pane and shows the start page (or the page
    // of a program selected meanwhile), once; the event loop does it as soon
    // as the window runs. Nothing once the pane has gone.
    void startBrowser();

    Ref<kitx::ui::viewers::TreeViewer> treeViewer;
    Ref<kit::custom::SashForm> sashForm;
    Ref<kit::widgets::Composite> rightPane;
    Ref<kit::widgets::Composite> buttonRow;
    Ref<kit::widgets::Button> downloadButton;
    Ref<kit::widgets::Button> buyButton;
    Ref<kit::widgets::Button> homeButton;
    Ref<kit::widgets::Composite> browserPane;
    // What the browser pane shows: every request for it goes through here.
    Ref<PagePane> pagePane;
    Ref<DB> db;
    // Made first and owned by the window; the parts the window makes are
    // handed it (its actions, the About dialog, the page builder).
    Ref<ql::config::Config> config;
    // What the tree's handlers act on: made with the tree, owned here.
    Ref<subwindow::TreeViewerSofts::TreeContext> catalogTree;

protected:
    void configureShell(kit::widgets::Shell* shell) override;
    Ref<kit::widgets::Control> createContents(kit::widgets::Composite* parent) override;
    Ref<kitx::ui::action::MenuManager> createMenuManager() override;
    Ref<kitx::ui::action::StatusLineManager> createStatusLineManager() override;

private:
    void installHooks();
    void removeHooks();
};

}  // namespace ql::Quillory
