// A GDI+ brush that a graphics context fills or draws with in its advanced
// mode. The pattern owns the brush.
//
// Only what graphics contexts read of a pattern is here: its brush, and
// disposal.
#pragma once

#include <string>

#include "kit/graphics/Resource.h"
#include "kit/internal/gdip/Gdip.h"

namespace kit::graphics {

class Pattern : public Resource {
public:
    bool isDisposed() const override { return handle == nullptr; }
    std::string toString() const override;

    internal::gdip::GpBrush* handle = nullptr;

protected:
    explicit Pattern(Device* device) : Resource(device) {}
    // Deletes the brush; one whose type cannot be read is left alone.
    void destroy() override;
};

}  // namespace kit::graphics
