// The smallest windows, dialogs, trays, pages and runnables of the
// framework's classes users only derive from, shared by the tests that make
// one of each.
#pragma once

#include "kit/widgets/Label.h"
#include "kitx/core/runtime/Status.h"
#include "kitx/ui/dialogs/Dialog.h"
#include "kitx/ui/dialogs/IconAndMessageDialog.h"
#include "kitx/ui/dialogs/TitleAreaDialog.h"
#include "kitx/ui/dialogs/TrayDialog.h"
#include "kitx/ui/operation/IProgressRunnable.h"
#include "kitx/ui/window/ApplicationWindow.h"
#include "kitx/ui/wizard/Wizard.h"

namespace api_calls {
namespace windows_made {
using namespace kitx::ui;
using kit::kithelper::Ref;

// The smallest windows of the classes users only derive from, so that what
// their descendants override of them runs too.
class PlainWindow : public window::Window {
public:
    // Hands the parent shell straight to Window and overrides nothing, so everything a PlainWindow
    // does is Window's own code.
    explicit PlainWindow(kit::widgets::Shell* parent) : Window(parent) {}
};
class PlainDialog : public dialogs::Dialog {
public:
    explicit PlainDialog(kit::widgets::Shell* parent) : Dialog(parent) {}
};
class PlainMessage : public dialogs::IconAndMessageDialog {
public:
    // Sets message_ to "note" in the constructor, so the dialog has message text before anything
    // reads it.
    explicit PlainMessage(kit::widgets::Shell* parent) : IconAndMessageDialog(parent) { message_ = "note"; }

protected:
    // Answers the base class's info image as the image of this dialog.
    Ref<kit::graphics::Image> getImage() override { return getInfoImage(); }
};
class PlainTray : public dialogs::TrayDialog {
public:
    explicit PlainTray(kit::widgets::Shell* parent) : TrayDialog(parent) {}
};
class Banner : public dialogs::TitleAreaDialog {
public:
    explicit Banner(kit::widgets::Shell* parent) : TitleAreaDialog(parent) {}
};
class Main : public window::ApplicationWindow {
public:
    // Passes no parent shell, then adds a menu bar, a status line and a flat tool bar in the
    // constructor, so every Main has all three.
    Main() : ApplicationWindow(nullptr) {
        addMenuBar();
        addStatusLine();
        addToolBar(kit::KIT::FLAT);
    }
};
class Finishing : public wizard::Wizard {
public:
    // Always answers true, so each finish request is accepted and nothing else runs.
    bool performFinish() override { return true; }
};
class LabelTray : public dialogs::DialogTray {
public:
    // Makes a Label with style 0 in the given parent and answers it as the tray's contents.
    Ref<kit::widgets::Control> createContents(kit::widgets::Composite* parent) override {
        return kit::widgets::Label::create(parent, 0);
    }
};
class NoPage : public wizard::IWizardPage {
public:
    // Keeps the Label it makes in control_, which getControl answers; dispose and setWizard do
    // nothing, and the page always reports itself complete.
    void createControl(kit::widgets::Composite* parent) override { control_ = kit::widgets::Label::create(parent, 0); }
    void dispose() override {}
    kit::widgets::Control* getControl() override { return control_.get(); }
    std::string getName() override { return "page"; }
    bool isPageComplete() override { return true; }
    void setWizard(wizard::IWizard*) override {}

private:
    Ref<kit::widgets::Label> control_;
};
class Idle : public operation::IProgressRunnable {
public:
    // Ignores the monitor and returns at once.
    void run(kitx::core::runtime::IProgressMonitor*) override {}
};

// Makes a new Status on each call, with WARNING severity and the texts "kitx.ui" and "failed", so
// callers never share one object.
inline Ref<kitx::core::runtime::IStatus> status() {
    return kit::make<kitx::core::runtime::Status>(kitx::core::runtime::IStatus::WARNING, "kitx.ui", "failed");
}
}  // namespace windows_made
}  // namespace api_calls
