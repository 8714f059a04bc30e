// The check-box state images of the item controls (table, tree): clear,
// ticked, grayed clear and grayed ticked, drawn with the button theme when the
// application is themed and as classic frame controls otherwise.
#pragma once

#include "kit/graphics/Win32.h"
#include "kit/internal/win32/Handles.h"
#include <commctrl.h>

namespace kit::widgets {

class Control;

// Where the four boxes start in the list. A list view's state image 1 is the
// list's first image; a tree view's state image 1 is its second, so the tree
// keeps a blank cell in front.
enum class CheckboxCells { FromFirst, AfterBlank };

// A new image list of cells `width` x `height` for `control`'s window, each box
// centred and at most the system font's height; empty when the system makes
// no list.
[[nodiscard]] internal::win32::UniqueImageList createCheckboxImageList(Control* control, int width, int height,
                                                                       CheckboxCells cells);

}  // namespace kit::widgets
