// Help, About: a modal dialog with a title area ("Freeware", the program's
// name, version, date and support address, the large download picture) and
// a "Home: " line whose link opens the catalog site.
#pragma once

#include <string>

#include "kitx/ui/dialogs/TitleAreaDialog.h"
#include "ql/config/Config.h"

namespace kit::graphics {
class Image;
}
namespace kitx::ui::window {
class Window;
}

namespace ql::dialog::AboutDialog {

using kit::kithelper::Ref;
using kit::kithelper::WeakRef;

class AboutDialog : public kitx::ui::dialogs::TitleAreaDialog {
public:
    // Make dialogs with Window::construct<AboutDialog>(parent, config),
    // which runs the second phase; the parent may be null. The dialog reads
    // the title and opens the site through the configuration; without one
    // it loads its own from the file.
    AboutDialog(kitx::ui::window::Window* parent, Ref<ql::config::Config> config);

    // Builds the dialog over the parent window's shell and runs it until it
    // is closed.
    static void show(kitx::ui::window::Window* parent, Ref<ql::config::Config> config);
    // The dialog constructed last, while it exists.
    static Ref<AboutDialog> instance();

    // Opens the catalog site, with the tracking query tagged "AboutDialog",
    // in the default browser.
    virtual void onLinkClicked();
    // Name, version, date and support address: tab-aligned CR LF lines.
    virtual std::string getInfoText();

    int getShellStyle() const override;

    kitx::ui::window::Window* getParentWindow() const { return parentWindow_.lock().get(); }

protected:
    void configureShell(kit::widgets::Shell* newShell) override;
    kit::graphics::Point getInitialSize() override;
    Ref<kit::widgets::Control> createDialogArea(kit::widgets::Composite* parent) override;

private:
    WeakRef<kitx::ui::window::Window> parentWindow_;
    Ref<ql::config::Config> config_;  // shared with whoever made the dialog
};

}  // namespace ql::dialog::AboutDialog
