// The tool tips of a header's items (the columns of a table or a tree): one
// tip window owned by the control, and one tool per column over its header
// item, whose text the control gives when the tip asks.
#pragma once

#include "kit/graphics/Win32.h"

namespace kit::widgets {

class Control;

// A tip window of `owner`'s (no prefix processing, as wide as its text).
// Error 2 when it cannot be made.
[[nodiscard]] HWND createHeaderToolTipWindow(Control* owner);

// Adds the tool of header item `index` with a new id from the display's
// counter; 0 when the item has no rectangle (nothing is added).
[[nodiscard]] int addHeaderTool(Control* owner, HWND tips, HWND header, int index);

// Moves tool `id` over header item `index`, once the item has moved.
void moveHeaderTool(HWND tips, HWND header, int id, int index);

// Removes tool `id`.
void removeHeaderTool(HWND tips, HWND header, int id);

}  // namespace kit::widgets
