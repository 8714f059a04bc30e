// The arguments of a paint: the context to draw into and the area to redraw.
#pragma once

#include "forms/drawing/Geometry.h"
#include "forms/drawing/Graphics.h"
#include "forms/event/EventArgs.h"

namespace forms::event {

class PaintEventArgs : public EventArgs {
public:
    PaintEventArgs(kit::Ref<drawing::Graphics> graphics, drawing::Rect clipRectangle)
        : graphics(std::move(graphics)), clipRectangle(clipRectangle) {}
    kit::Ref<drawing::Graphics> graphics;
    drawing::Rect clipRectangle;
};

}  // namespace forms::event
