// A GDI pen of a colour, width and style; it owns its handle.
#pragma once

#include <windows.h>

#include <cstdint>

#include "forms/base/DObject.h"
#include "forms/drawing/Color.h"
#include "forms/drawing/GdiHandle.h"

namespace forms::drawing {

enum class PenStyle : int32_t {
    Solid = PS_SOLID,
    Dash = PS_DASH,
    Dot = PS_DOT,
    DashDot = PS_DASHDOT,
    DashDotDot = PS_DASHDOTDOT,
    Null = PS_NULL,
    InsideFrame = PS_INSIDEFRAME,
};

class Pen : public base::DObject {
public:
    // A system colour is resolved to its present value.
    Pen(Color color, int width, PenStyle style)
        : handle_(CreatePen(static_cast<int>(style), width, color.toRgb()), Ownership::Owned) {}
    Pen(const Pen&) = delete;
    Pen& operator=(const Pen&) = delete;

    [[nodiscard]] HPEN handle() const { return handle_.get(); }

private:
    GdiHandle<HPEN> handle_;
};

}  // namespace forms::drawing
