#include "forms/event/DrawItemEventArgs.h"

#include <windows.h>

namespace forms::event {

// No context stands for none: nothing to draw into.
void DrawItemEventArgs::drawBackground() {
    if (!graphics) return;
    graphics->fillRectangle(backColor, bounds.x, bounds.y, bounds.width, bounds.height);
}

void DrawItemEventArgs::drawFocusRectangle() {
    if (!graphics || !(state & ODS_FOCUS)) return;
    const RECT r{bounds.x, bounds.y, bounds.right(), bounds.bottom()};
    DrawFocusRect(graphics->handle(), &r);
}

}  // namespace forms::event
