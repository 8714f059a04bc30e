#pragma once

#include "kit/graphics/Color.h"

namespace kit::widgets {
class Control;
class Display;
}  // namespace kit::widgets

namespace kitx::ui::resource {

using kit::graphics::Color;
using kit::kithelper::Ref;

// The colours of dialog banners and error texts.
class UIColors {
public:
    UIColors() = delete;
    // The system's window background and window text colours ("null
    // argument:" without a display).
    static Ref<Color> getBannerBackground(kit::widgets::Display* display);
    static Ref<Color> getBannerForeground(kit::widgets::Display* display);
    // The shared colour registry's "ERROR_COLOR" (null while none is put);
    // the display is not used.
    static Ref<Color> getErrorColor(kit::widgets::Display* display);
    // Sets each side that is given; a null colour leaves that side alone
    // ("null argument:" without a control).
    static void setColors(kit::widgets::Control* control, Color* foreground, Color* background);
};

}  // namespace kitx::ui::resource
