#include "ql/Actions.h"

#include "kitx/ui/resource/ImageDescriptor.h"
#include "ql/Quillory/MainWindow.h"
#include "ql/config/Config.h"
#include "ql/config/ImageManager.h"
#include "ql/dialog/AboutDialog.h"

namespace ql::Actions {

using kit::kithelper::make;

Ref<kitx::ui::resource::ImageDescriptor> storedIcon(std::string_view fileName) {
    return kitx::ui::resource::ImageDescriptor::createFromFileData(config::ImageManager::storedFile(fileName));
}

ExitAction::ExitAction() : Action("E&xit@Alt+F4", storedIcon("exit16.png")) { setToolTipText("Exit"); }

void ExitAction::run() {
    if (auto* window = Quillory::MainWindow::instance()) window->close();
}

HomeAction::HomeAction() : Action("&Home@F1", storedIcon("home16.png")) { setToolTipText("Homepage"); }

void HomeAction::run() {
    if (const auto& config = config::Config::instance()) config->openSite("HomeAction");
}

AboutAction::AboutAction() : Action("&About@Ctrl+A", storedIcon("about16.png")) {
    setToolTipText("About this Software");
}

void AboutAction::run() { dialog::AboutDialog::AboutDialog::show(Quillory::MainWindow::instance()); }

Ref<ExitAction>& exitAction() {
    static Ref<ExitAction> action = make<ExitAction>();
    return action;
}
Ref<HomeAction>& homeAction() {
    static Ref<HomeAction> action = make<HomeAction>();
    return action;
}
Ref<AboutAction>& aboutAction() {
    static Ref<AboutAction> action = make<AboutAction>();
    return action;
}

namespace {
// The actions exist before the main function runs, in this order.
[[maybe_unused]] const bool created = (exitAction(), homeAction(), aboutAction(), true);
}  // namespace

}  // namespace ql::Actions
