/*
 * Maps each dialog button label to a lookup in the framework's message table. Each function
 * fetches its text from UIResources on every call and returns a new string, so nothing is cached
 * here and a label reflects whatever the table gives at that moment.
 */
#include "kitx/ui/dialogs/IDialogConstants.h"

#include "kitx/ui/resource/UIResources.h"

namespace kitx::ui::dialogs {

using kitx::ui::resource::UIResources;

// Each label differs from its neighbours only by the key it passes. A key missing from the table
// affects just that one button label.
std::string IDialogConstants::OK_LABEL() { return UIResources::getString("ok"); }
std::string IDialogConstants::CANCEL_LABEL() { return UIResources::getString("cancel"); }
std::string IDialogConstants::YES_LABEL() { return UIResources::getString("yes"); }
std::string IDialogConstants::NO_LABEL() { return UIResources::getString("no"); }
std::string IDialogConstants::NO_TO_ALL_LABEL() { return UIResources::getString("notoall"); }
std::string IDialogConstants::YES_TO_ALL_LABEL() { return UIResources::getString("yestoall"); }
std::string IDialogConstants::SKIP_LABEL() { return UIResources::getString("skip"); }
std::string IDialogConstants::STOP_LABEL() { return UIResources::getString("stop"); }
std::string IDialogConstants::ABORT_LABEL() { return UIResources::getString("abort"); }
std::string IDialogConstants::RETRY_LABEL() { return UIResources::getString("retry"); }
std::string IDialogConstants::IGNORE_LABEL() { return UIResources::getString("ignore"); }
std::string IDialogConstants::PROCEED_LABEL() { return UIResources::getString("proceed"); }
std::string IDialogConstants::OPEN_LABEL() { return UIResources::getString("open"); }
std::string IDialogConstants::CLOSE_LABEL() { return UIResources::getString("close"); }
std::string IDialogConstants::SHOW_DETAILS_LABEL() { return UIResources::getString("showDetails"); }
std::string IDialogConstants::HIDE_DETAILS_LABEL() { return UIResources::getString("hideDetails"); }
// The keys do not all mirror the function names: back and next read "backButton" and "nextButton",
// so renaming a function does not rename its key.
std::string IDialogConstants::BACK_LABEL() { return UIResources::getString("backButton"); }
std::string IDialogConstants::NEXT_LABEL() { return UIResources::getString("nextButton"); }
std::string IDialogConstants::FINISH_LABEL() { return UIResources::getString("finish"); }
std::string IDialogConstants::HELP_LABEL() { return UIResources::getString("help"); }

}  // namespace kitx::ui::dialogs
