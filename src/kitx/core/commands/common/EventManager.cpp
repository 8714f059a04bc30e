#include "kitx/core/commands/common/EventManager.h"

namespace kitx::core::commands::common {

// Whatever a change lets go of (the emptied list, the array it replaced, the
// listeners they held last) goes after the monitor: a listener's destructor
// may use this manager.

void EventManager::addListener(const Ref<Object>& listener) {
    std::lock_guard<std::mutex> g(monitor_);
    if (!list_) list_ = kit::kithelper::make<ListenerList>(ListenerList::IDENTITY);
    // Identity mode asks no listener's equality, and the array added to stays
    // whole in the longer one: no outside code runs here.
    list_->add(listener);
}

void EventManager::removeListener(const Ref<Object>& listener) {
    std::shared_ptr<const ListenerList::Array> before;  // declared before the guard: let go after it
    Ref<ListenerList> dropped;
    std::lock_guard<std::mutex> g(monitor_);
    if (!list_) return;
    before = list_->getListeners();
    list_->remove(listener);
    if (list_->isEmpty()) dropped = std::move(list_);
}

void EventManager::clearListeners() {
    std::shared_ptr<const ListenerList::Array> before;  // declared before the guard: let go after it
    std::lock_guard<std::mutex> g(monitor_);
    if (!list_) return;
    before = list_->getListeners();
    list_->clear();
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
