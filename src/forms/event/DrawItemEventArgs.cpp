#include "forms/event/DrawItemEventArgs.h"

#include <windows.h>

namespace forms::event {

void DrawItemEventArgs::drawBackground() {
    graphics->fillRectangle(backColor, bounds.x, bounds.y, bounds.width, bounds.height);
}

void DrawItemEventArgs::drawFocusRectangle() {
    if (!(state & ODS_FOCUS)) return;
    const RECT r{bounds.x, bounds.y, bounds.right(), bounds.bottom()};
    DrawFocusRect(graphics->handle(), &r);
}

}  // namespace forms::event
