// A GDI handle held by a drawing object, deleted with the object only when the
// object owns it.
#pragma once

#include <cstdint>

#include "kit/internal/win32/Handles.h"

namespace forms::drawing {

enum class Ownership : uint8_t { Borrowed, Owned };

template <typename H>
class GdiHandle {
public:
    GdiHandle() = default;
    GdiHandle(H handle, Ownership ownership)
        : handle_(handle), owner_(ownership == Ownership::Owned ? handle : nullptr) {}

    [[nodiscard]] H get() const { return handle_; }
    [[nodiscard]] bool owned() const { return static_cast<bool>(owner_); }
    // Deletes an owned handle now; the handle becomes none.
    void reset() {
        owner_.reset();
        handle_ = nullptr;
    }

private:
    H handle_ = nullptr;
    kit::internal::win32::GdiObject<H> owner_;
};

// The screen's window context (GetWindowDC of no window), which sizes are measured against.
inline kit::internal::win32::WindowDC screenWindowContext() {
    return kit::internal::win32::WindowDC::adopt(nullptr, GetWindowDC(nullptr));
}

}  // namespace forms::drawing
