#include "kitx/core/runtime/ListenerList.h"

#include "kit/kithelper/exceptions.h"

namespace kitx::core::runtime {

const std::shared_ptr<const ListenerList::Array>& ListenerList::emptyArray() {
    static const std::shared_ptr<const Array> empty = std::make_shared<const Array>();
    return empty;
}

ListenerList::ListenerList() : ListenerList(EQUALITY) {}

ListenerList::ListenerList(int mode) : listeners_(emptyArray()) {
    if (mode != EQUALITY && mode != IDENTITY) throw kit::kithelper::IllegalArgumentException("");
    identity_ = mode == IDENTITY;
}

bool ListenerList::same(const Ref<Object>& candidate, const Ref<Object>& entry) const {
    if (identity_) return candidate.get() == entry.get();
    return candidate->opEquals(entry.get());
}

void ListenerList::install(std::shared_ptr<const Array> a) {
    std::lock_guard<std::mutex> g(snapshotLock_);
    listeners_ = std::move(a);
}

std::shared_ptr<const ListenerList::Array> ListenerList::getListeners() const {
    std::lock_guard<std::mutex> g(snapshotLock_);
    return listeners_;
}

void ListenerList::add(const Ref<Object>& listener) {
    if (!listener) throw kit::kithelper::IllegalArgumentException("");
    std::lock_guard<std::mutex> g(lock_);
    auto current = getListeners();
    for (const auto& entry : *current)
        if (same(listener, entry)) return;
    auto next = std::make_shared<Array>(*current);
    next->push_back(listener);
    install(std::move(next));
}

void ListenerList::remove(const Ref<Object>& listener) {
    if (!listener) throw kit::kithelper::IllegalArgumentException("");
    std::lock_guard<std::mutex> g(lock_);
    auto current = getListeners();
    for (size_t i = 0; i < current->size(); ++i) {
        if (!same(listener, (*current)[i])) continue;
        if (current->size() == 1) {
            install(emptyArray());
        } else {
            auto next = std::make_shared<Array>();
            next->reserve(current->size() - 1);
            next->insert(next->end(), current->begin(), current->begin() + static_cast<long>(i));
            next->insert(next->end(), current->begin() + static_cast<long>(i) + 1, current->end());
            install(std::move(next));
        }
        return;
    }
}

bool ListenerList::isEmpty() const { return getListeners()->empty(); }

int ListenerList::size() const { return static_cast<int>(getListeners()->size()); }

void ListenerList::clear() {
    std::lock_guard<std::mutex> g(lock_);
    install(emptyArray());
}

}  // namespace kitx::core::runtime
