#include "kitx/ui/action/ExternalActionManager.h"

namespace kitx::ui::action {

Ref<ExternalActionManager> ExternalActionManager::getInstance() {
    static const Ref<ExternalActionManager> instance = kit::kithelper::make<ExternalActionManager>();
    return instance;
}

Ref<ExternalActionManager::ICallback> ExternalActionManager::getCallback() const { return callback_; }

void ExternalActionManager::setCallback(Ref<ICallback> callback) { callback_ = std::move(callback); }

}  // namespace kitx::ui::action
