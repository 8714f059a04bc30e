// The arguments of an owner-drawn item: where to draw it, its state bits
// (ODS_...) and the background to fill it with.
#pragma once

#include <cstdint>

#include "forms/drawing/Color.h"
#include "forms/drawing/Geometry.h"
#include "forms/drawing/Graphics.h"
#include "forms/event/EventArgs.h"

namespace forms::event {

class DrawItemEventArgs : public EventArgs {
public:
    DrawItemEventArgs(kit::Ref<drawing::Graphics> graphics, drawing::Rect bounds, uint32_t state,
                      drawing::Color backColor)
        : graphics(std::move(graphics)), bounds(bounds), state(state), backColor(backColor) {}

    // Fills the bounds with the background colour; the context's own background colour is kept.
    void drawBackground();
    // A focus rectangle around the bounds when the item has the focus.
    void drawFocusRectangle();

    kit::Ref<drawing::Graphics> graphics;
    drawing::Rect bounds;
    uint32_t state;
    drawing::Color backColor;
};

}  // namespace forms::event
