// A MouseListener whose operations do nothing; subclass it and override the ones you need.
#pragma once

#include "kit/kithelper/Object.h"
#include "kit/events/MouseListener.h"

namespace kit::events {

class MouseAdapter : public Object, public MouseListener {
public:
    void mouseDoubleClick(MouseEvent*) override {}
    void mouseDown(MouseEvent*) override {}
    void mouseUp(MouseEvent*) override {}
};

}  // namespace kit::events
