// The system's value records an integer table's call takes (a rectangle, a
// point, a size), with the values tried in their fields; each lives until
// the next one of its kind is made, as limitPoint's does. Windows only.
#pragma once

#include <windows.h>

namespace api_calls {

inline RECT* limitRECT(int left, int top, int right, int bottom) {
    static RECT r{};
    r = RECT{left, top, right, bottom};
    return &r;
}

inline POINT* limitPOINT(int x, int y) {
    static POINT p{};
    p = POINT{x, y};
    return &p;
}

inline POINTL* limitPOINTL(int x, int y) {
    static POINTL p{};
    p = POINTL{x, y};
    return &p;
}

inline SIZE* limitSIZE(int cx, int cy) {
    static SIZE s{};
    s = SIZE{cx, cy};
    return &s;
}

}  // namespace api_calls
