/*
 * Builds the Exit, Home and About actions, each with a label whose shortcut follows "@", an icon
 * from storedIcon and a tooltip; their run methods lock the weakly held window first, so they act
 * only on a window still there.
 */
#include "ql/Actions.h"

#include "kitx/ui/resource/ImageDescriptor.h"
#include "kitx/ui/window/Window.h"
#include "ql/config/ImageManager.h"
#include "ql/dialog/AboutDialog.h"

namespace ql::Actions {

Ref<kitx::ui::resource::ImageDescriptor> storedIcon(std::string_view fileName) {
    return kitx::ui::resource::ImageDescriptor::createFromFileData(config::ImageManager::storedFile(fileName));
}

ExitAction::ExitAction(kitx::ui::window::Window* window)
    : Action("E&xit@Alt+F4", storedIcon("exit16.png")), window_(window) {
    setToolTipText("Exit");
}

// A window already destroyed leaves the lock empty, so Exit then does nothing.
void ExitAction::run() {
    if (auto window = window_.lock()) window->close();
}

HomeAction::HomeAction(Ref<config::Config> config)
    : Action("&Home@F1", storedIcon("home16.png")), config_(std::move(config)) {
    setToolTipText("Homepage");
}

void HomeAction::run() {
    if (config_) config_->openSite("HomeAction");
}

AboutAction::AboutAction(kitx::ui::window::Window* parent, Ref<config::Config> config)
    : Action("&About@Ctrl+A", storedIcon("about16.png")), parent_(parent), config_(std::move(config)) {
    setToolTipText("About this Software");
}

// Once the parent window is gone, lock() yields null and the dialog gets a null parent.
void AboutAction::run() { dialog::AboutDialog::AboutDialog::show(parent_.lock().get(), config_); }

}  // namespace ql::Actions
