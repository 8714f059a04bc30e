// Small services shared by the standard controls that wrap a system window
// class (button, label, text field, list, progress bar, tool bar, cool bar,
// link): the class's own window procedure, shared handler results, the theme
// test and text measurement with the control's own font.
#pragma once

#include <string>
#include <string_view>

#include "kit/graphics/Point.h"
#include "kit/widgets/Widget.h"

namespace kit::widgets::controls {

// The window procedure of the system class `name`, looked up without an
// instance after registering the common-controls classes of `icc` (0 for
// none); null when the class does not exist.
WNDPROC systemClassProc(const wchar_t* name, DWORD icc = 0);

// As systemClassProc; the class is also registered once in the program's own
// module (where the toolkit makes its windows, so this copy is found first)
// as a local class that gets double clicks.
WNDPROC moduleClassProc(const wchar_t* name, DWORD icc = 0);

// SetBkMode's TRANSPARENT (the macro is taken by the toolkit's style name).
constexpr int BK_TRANSPARENT = 1;

// Declared with Result, beside Widget; named here too for the controls' code.
using widgets::resultOf;

// Common controls 6 or later with visual styles on.
bool isThemed();

// The size of `text` as the system draws it in `hwnd`'s font (WM_GETFONT),
// measured with DrawTextW(DT_CALCRECT | flags); `width` > 0 starts the
// rectangle that wide, for word breaking.
graphics::Point measureText(HWND hwnd, std::wstring_view text, UINT flags, int width = 0);
// The height of one line of `hwnd`'s font, and its average character width.
TEXTMETRICW fontMetrics(HWND hwnd);

// The window text of `hwnd` in UTF-8.
std::string windowText(HWND hwnd);

// Style words of a window, read and written whole.
LONG_PTR windowStyle(HWND hwnd);
// Writes the style only when it changed; true when it did.
bool updateWindowStyle(HWND hwnd, LONG_PTR bits);

}  // namespace kit::widgets::controls
