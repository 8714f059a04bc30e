#include "kitx/core/runtime/ListenerList.h"

#include <algorithm>
#include <utility>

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

std::shared_ptr<const ListenerList::Array> ListenerList::getListeners() const {
    std::lock_guard<std::mutex> g(lock_);
    return listeners_;
}

bool ListenerList::installIfCurrent(const Snapshot& expected, Snapshot next, Snapshot& replaced) {
    std::lock_guard<std::mutex> g(lock_);
    if (listeners_ != expected) return false;
    replaced = std::exchange(listeners_, std::move(next));
    return true;
}

std::ptrdiff_t ListenerList::findMatch(const Ref<Object>& listener, const Array& current, Array& asked,
                                       Ref<Object>& match) const {
    for (size_t i = 0; i < current.size(); ++i) {
        const Ref<Object>& entry = current[i];
        if (entry == match) return static_cast<std::ptrdiff_t>(i);
        if (std::find(asked.begin(), asked.end(), entry) != asked.end()) continue;
        // Application code: it may change this list, which the caller sees.
        if (same(listener, entry)) {
            match = entry;
            return static_cast<std::ptrdiff_t>(i);
        }
        asked.push_back(entry);
    }
    return -1;
}

void ListenerList::add(const Ref<Object>& listener) {
    if (!listener) throw kit::kithelper::IllegalArgumentException("");
    Array asked;  // entries found unequal; held, so no other object takes an address among them
    Ref<Object> match;
    Snapshot replaced;  // let go last, with no lock held
    for (;;) {
        Snapshot current = getListeners();
        if (findMatch(listener, *current, asked, match) >= 0) return;
        auto next = std::make_shared<Array>(*current);
        next->push_back(listener);
        // Taken again only when a change came in between: each round follows
        // one that took effect.
        if (installIfCurrent(current, std::move(next), replaced)) return;
    }
}

void ListenerList::remove(const Ref<Object>& listener) {
    if (!listener) throw kit::kithelper::IllegalArgumentException("");
    Array asked;  // entries found unequal; held, so no other object takes an address among them
    Ref<Object> match;
    Snapshot replaced;  // let go last, with no lock held: it may hold the entry's last reference
    for (;;) {
        Snapshot current = getListeners();
        const std::ptrdiff_t found = findMatch(listener, *current, asked, match);
        if (found < 0) return;
        const auto at = current->begin() + found;
        Snapshot next = emptyArray();
        if (current->size() > 1) {
            auto shorter = std::make_shared<Array>();
            shorter->reserve(current->size() - 1);
            shorter->insert(shorter->end(), current->begin(), at);
            shorter->insert(shorter->end(), at + 1, current->end());
            next = std::move(shorter);
        }
        if (installIfCurrent(current, std::move(next), replaced)) return;
    }
}

bool ListenerList::isEmpty() const { return getListeners()->empty(); }

int ListenerList::size() const { return static_cast<int>(getListeners()->size()); }

void ListenerList::clear() {
    Snapshot replaced;  // let go after the lock: its listeners' destructors may use this list
    std::lock_guard<std::mutex> g(lock_);
    replaced = std::exchange(listeners_, emptyArray());
}

}  // namespace kitx::core::runtime
