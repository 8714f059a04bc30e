// A FocusListener whose operations do nothing; subclass it and override the ones you need.
#pragma once

#include "kit/kithelper/Object.h"
#include "kit/events/FocusListener.h"

namespace kit::events {

class FocusAdapter : public Object, public FocusListener {
public:
    void focusGained(FocusEvent*) override {}
    void focusLost(FocusEvent*) override {}
};

}  // namespace kit::events
