// The toolkit-drawn composite meant for custom drawing, and the base of
// top-level windows.
//
// Carets, input methods and scrolling of the canvas's own pixels are added
// with their own work; the class exists now so that top-level windows have
// their place in the hierarchy.
#pragma once

#include "kit/widgets/Composite.h"

namespace kit::widgets {

class Canvas : public Composite {
public:
    static Ref<Canvas> create(Composite* parent, int style);

protected:
    Canvas() = default;
    Canvas(Composite* parent, int style) : Composite(parent, style) {}
};

}  // namespace kit::widgets
