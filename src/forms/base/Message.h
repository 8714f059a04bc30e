// The window-message record that the forms library passes to its controls and
// message filters.
#pragma once

#include <windows.h>

namespace forms::base {

struct Message {
    HWND hWnd = nullptr;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt{};
    LRESULT result = 0;
};

}  // namespace forms::base
