#include "kitx/core/commands/common/EventManager.h"

namespace kitx::core::commands::common {

void EventManager::addListener(const Ref<Object>& listener) {
    std::lock_guard<std::mutex> g(monitor_);
    if (!list_) list_ = kit::kithelper::make<ListenerList>(ListenerList::IDENTITY);
    list_->add(listener);
}

void EventManager::removeListener(const Ref<Object>& listener) {
    std::lock_guard<std::mutex> g(monitor_);
    if (!list_) return;
    list_->remove(listener);
    if (list_->isEmpty()) list_ = nullptr;
}

void EventManager::clearListeners() {
    std::lock_guard<std::mutex> g(monitor_);
    if (list_) list_->clear();
}

std::shared_ptr<const ListenerList::Array> EventManager::getListeners() const {
    std::lock_guard<std::mutex> g(monitor_);
    if (!list_) return std::make_shared<const ListenerList::Array>();
    return list_->getListeners();
}

bool EventManager::hasListeners() const {
    std::lock_guard<std::mutex> g(monitor_);
    return static_cast<bool>(list_);
}

}  // namespace kitx::core::commands::common
