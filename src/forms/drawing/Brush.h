// A GDI brush holder; made empty (the library creates no brush objects).
#pragma once

#include <windows.h>

#include "forms/base/DObject.h"
#include "forms/drawing/GdiHandle.h"

namespace forms::drawing {

class Brush : public base::DObject {
public:
    Brush() = default;
    Brush(const Brush&) = delete;
    Brush& operator=(const Brush&) = delete;

    [[nodiscard]] HBRUSH handle() const { return handle_.get(); }

protected:
    GdiHandle<HBRUSH> handle_;
};

class SolidBrush : public Brush {};
class HatchBrush : public Brush {};

}  // namespace forms::drawing
