// A counted reference to an object whose class may be incomplete where the
// reference is copied or destroyed.
//
// Event records point at widgets, displays and graphics contexts, and those
// classes include the event headers themselves. A plain Ref<Widget> would need
// the whole Widget class wherever an event is destroyed; OpaqueRef keeps the
// count on the Object base instead, so T must be complete only where a pointer
// is stored into it or followed.
#pragma once

#include <cstddef>

#include "kit/kithelper/Object.h"

namespace kit::events {

template <typename T>
class OpaqueRef {
public:
    OpaqueRef() noexcept = default;
    OpaqueRef(std::nullptr_t) noexcept {}
    OpaqueRef(T* p) : ptr_(p), hold_(p) {}
    template <typename U>
    OpaqueRef(const Ref<U>& r) : OpaqueRef(static_cast<T*>(r.get())) {}

    T* get() const noexcept { return ptr_; }
    T* operator->() const noexcept { return ptr_; }
    T& operator*() const noexcept { return *ptr_; }
    explicit operator bool() const noexcept { return ptr_ != nullptr; }

    // The same object seen through its root class.
    const Ref<Object>& object() const noexcept { return hold_; }

    friend bool operator==(const OpaqueRef& a, const OpaqueRef& b) noexcept { return a.ptr_ == b.ptr_; }
    friend bool operator==(const OpaqueRef& a, const T* p) noexcept { return a.ptr_ == p; }
    friend bool operator==(const OpaqueRef& a, std::nullptr_t) noexcept { return a.ptr_ == nullptr; }

private:
    T* ptr_ = nullptr;
    Ref<Object> hold_;
};

}  // namespace kit::events
