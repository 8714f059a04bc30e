// The base of the toolkit's typed event objects: an event object whose source
// is the widget (or other object) the event happened to.
#pragma once

#include "kit/kithelper/utils.h"

namespace kit::internal {

class KITEventObject : public kithelper::EventObject {
public:
    using EventObject::EventObject;
};

}  // namespace kit::internal
