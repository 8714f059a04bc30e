/*
 * Keeps one process-wide manager that holds an optional callback, and the module's message texts
 * read once from text built into the program.
 */
#include "kitx/ui/action/ExternalActionManager.h"

#include "kit/kithelper/ResourceBundle.h"

namespace kitx::ui::action {

Ref<ExternalActionManager> ExternalActionManager::getInstance() {
    // Built on the first call, then returned on every later call.
    static const Ref<ExternalActionManager> instance = kit::kithelper::make<ExternalActionManager>();
    return instance;
}

Ref<ExternalActionManager::ICallback> ExternalActionManager::getCallback() const { return callback_; }

// Every user of the single instance sees the new callback.
void ExternalActionManager::setCallback(Ref<ICallback> callback) { callback_ = std::move(callback); }

namespace {

// The module's own message texts, as a property text stored in the program.
constexpr std::string_view kMessages = R"(# Messages of the external action manager.
# {0} is the command's id.
undefinedCommand.WarningMessage=The command (\"{0}\") is undefined
)";

}  // namespace

const kit::kithelper::ResourceBundle& ExternalActionManager::messages() {
    // The second argument is only a name for the bundle, and the text is parsed on the first call
    // alone.
    static const Ref<kit::kithelper::ResourceBundle> bundle = kit::kithelper::ResourceBundle::createFromText(
        kMessages, "kitx.ui.action.ExternalActionManager.properties");  // parsed once, thread-safe
    return *bundle;
}

}  // namespace kitx::ui::action
