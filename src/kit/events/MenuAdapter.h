// A MenuListener whose operations do nothing; subclass it and override the ones you need.
#pragma once

#include "kit/kithelper/Object.h"
#include "kit/events/MenuListener.h"

namespace kit::events {

class MenuAdapter : public Object, public MenuListener {
public:
    void menuHidden(MenuEvent*) override {}
    void menuShown(MenuEvent*) override {}
};

}  // namespace kit::events
