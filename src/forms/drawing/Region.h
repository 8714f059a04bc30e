// A GDI region. Two regions are equal when they hold the same handle; their
// shapes are not compared.
#pragma once

#include <windows.h>

#include <cstdint>

#include "forms/base/DObject.h"
#include "forms/drawing/GdiHandle.h"

namespace forms::drawing {

class Region : public base::DObject {
public:
    Region(HRGN region, Ownership ownership) : handle_(region, ownership) {}
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;

    [[nodiscard]] HRGN handle() const { return handle_.get(); }

    bool opEquals(const kit::Object* other) const override {
        const auto* region = dynamic_cast<const Region*>(other);
        return region && equalsRegion(*region);
    }
    uint32_t toHash() const override { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle())); }
    [[nodiscard]] virtual bool equalsRegion(const Region& other) const { return handle() == other.handle(); }

private:
    GdiHandle<HRGN> handle_;
};

}  // namespace forms::drawing
