// <windows.h> for the graphics classes, through the toolkit's binding.
//
// The system headers define RGB as a macro, which would rewrite every use of
// the RGB colour class; graphics code packs COLORREF values itself instead.
#pragma once

#include "kit/internal/win32/OS.h"

#undef RGB
