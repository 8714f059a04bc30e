/*
 * Implements Object's reference counts, weak blocks and destruction listeners, plus its
 * identity-based defaults. The weak block is created on first need by weakBlock and shared with
 * every WeakRef. The destructor clears the block's target and takes its listener list under the
 * lock, so lock() and removeDestroyListener see the object as gone before any listener is told. A
 * process-wide counter tracks live listener registrations: add increments it, while removal and
 * destruction subtract.
 */
#include "kit/kithelper/Object.h"

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "kit/kithelper/Registrations.h"

namespace kit::kithelper {

namespace {
// Relaxed updates suffice, because the count orders no other data.
std::atomic<size_t> registrations{0};
}  // namespace

size_t destroyRegistrations() noexcept { return registrations.load(std::memory_order_relaxed); }

Object::~Object() {
    // Watchers must stop seeing this object before its memory goes away.
    if (detail::WeakBlock* b = weak_.load(std::memory_order_acquire)) {
        std::vector<Object*> listeners;
        {
            std::lock_guard<std::mutex> g(b->lock);
            b->target = nullptr;
            // The list is swapped out under the lock, so a concurrent removeDestroyListener finds
            // it empty and returns without a second release.
            listeners.swap(b->destroyListeners);
        }
        registrations.fetch_sub(listeners.size(), std::memory_order_relaxed);
        // Told outside the lock, so a listener may use weak references freely.
        for (Object* l : listeners) {
            static_cast<DestroyListener*>(l)->objectDestroyed(this);
            // Drops the reference taken in addDestroyListener; a listener added twice is told
            // twice and released twice.
            l->release();
        }
        b->release();
    }
}

void Object::addDestroyListener(DestroyListener* l) const {
    if (!l) return;
    detail::WeakBlock* b = weakBlock();
    // Retained before the list holds it; removal or destruction gives this reference back.
    l->retain();
    std::lock_guard<std::mutex> g(b->lock);
    b->destroyListeners.push_back(l);
    registrations.fetch_add(1, std::memory_order_relaxed);
}

void Object::removeDestroyListener(DestroyListener* l) const {
    if (detail::WeakBlock* b = weak_.load(std::memory_order_acquire)) detail::removeDestroyListener(b, l);
}

void detail::removeDestroyListener(WeakBlock* b, DestroyListener* l) {
    if (!l) return;
    {
        std::lock_guard<std::mutex> g(b->lock);
        // A destruction under way has cleared the target and taken the list.
        auto& v = b->destroyListeners;
        auto it = std::find(v.begin(), v.end(), static_cast<Object*>(l));
        if (it == v.end()) return;
        v.erase(it);
        registrations.fetch_sub(1, std::memory_order_relaxed);
    }
    l->release();  // outside the lock: it may be the listener's last reference
}

void Object::release() const noexcept {
    // Only the caller that takes the count from 1 to 0 deletes the object.
    if (strong_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

bool Object::tryRetain() const noexcept {
    uint32_t n = strong_.load(std::memory_order_relaxed);
    // Another thread may change the count between load and exchange. compare_exchange_weak reloads
    // n on failure and the loop retries. Once n is 0 the object is being destroyed, and it is
    // never revived.
    while (n != 0) {
        if (strong_.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel)) return true;
    }
    return false;
}

detail::WeakBlock* Object::weakBlock() const {
    detail::WeakBlock* b = weak_.load(std::memory_order_acquire);
    if (b) return b;
    auto* fresh = new detail::WeakBlock(const_cast<Object*>(this));
    // On failure b receives the block another thread installed, and that block is returned
    // instead.
    if (weak_.compare_exchange_strong(b, fresh, std::memory_order_acq_rel)) return fresh;
    delete fresh;  // another thread installed one first
    return b;
}

std::string Object::toString() const { return className(); }

uint32_t Object::toHash() const {
    auto v = reinterpret_cast<uintptr_t>(this);
    // Folds the upper address bits into the 32-bit result.
    return static_cast<uint32_t>(v ^ (v >> 32));
}

int Object::opCmp(const Object* other) const {
    auto a = reinterpret_cast<uintptr_t>(this), b = reinterpret_cast<uintptr_t>(other);
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool Object::opEquals(const Object* other) const { return this == other; }

std::string Object::className() const { return dottedTypeName(typeid(*this).name()); }

std::string dottedTypeName(const char* mangled) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    // Falls back to the mangled name when demangling fails.
    std::string name = (status == 0 && d) ? d.get() : mangled;
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        // Each "::" becomes one '.', e.g. kit::kithelper::Integer gives kit.kithelper.Integer; a
        // lone ':' is copied as is.
        if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            out += '.';
            ++i;
        } else {
            out += name[i];
        }
    }
    return out;
}

bool objectsEqual(const Object* a, const Object* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return a->opEquals(b);
}

}  // namespace kit::kithelper
