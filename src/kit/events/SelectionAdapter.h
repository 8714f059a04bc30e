// A SelectionListener whose operations do nothing; subclass it and override the ones you need.
#pragma once

#include "kit/kithelper/Object.h"
#include "kit/events/SelectionListener.h"

namespace kit::events {

class SelectionAdapter : public Object, public SelectionListener {
public:
    void widgetSelected(SelectionEvent*) override {}
    void widgetDefaultSelected(SelectionEvent*) override {}
};

}  // namespace kit::events
