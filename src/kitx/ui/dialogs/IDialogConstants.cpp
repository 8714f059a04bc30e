#include "kitx/ui/dialogs/IDialogConstants.h"

#include "kitx/ui/resource/UIResources.h"

namespace kitx::ui::dialogs {

using kitx::ui::resource::UIResources;

std::string IDialogConstants::OK_LABEL() { return UIResources::getString("ok"); }
std::string IDialogConstants::CANCEL_LABEL() { return UIResources::getString("cancel"); }
std::string IDialogConstants::SHOW_DETAILS_LABEL() { return UIResources::getString("showDetails"); }
std::string IDialogConstants::HIDE_DETAILS_LABEL() { return UIResources::getString("hideDetails"); }
std::string IDialogConstants::BACK_LABEL() { return UIResources::getString("backButton"); }
std::string IDialogConstants::NEXT_LABEL() { return UIResources::getString("nextButton"); }
std::string IDialogConstants::FINISH_LABEL() { return UIResources::getString("finish"); }
std::string IDialogConstants::HELP_LABEL() { return UIResources::getString("help"); }

}  // namespace kitx::ui::dialogs
