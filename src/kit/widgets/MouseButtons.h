// The numbers events give mouse buttons (Event::button), named once.
#pragma once

namespace kit::widgets::mouse {

constexpr int NONE = 0;  // a move, hover, wheel or crossing: no button
constexpr int LEFT = 1;
constexpr int MIDDLE = 2;
constexpr int RIGHT = 3;
constexpr int BACK = 4;  // the first extra button (XBUTTON1)
constexpr int FORWARD = 5;  // the second extra button (XBUTTON2)

}  // namespace kit::widgets::mouse
