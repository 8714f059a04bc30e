// The marker base of the toolkit's typed listener interfaces (key, mouse,
// selection, shell ...). A widget wraps one in a TypedListener to hook it.
// The interfaces derive from it virtually, so one listener object may
// implement several of them.
#pragma once

#include "kit/kithelper/utils.h"

namespace kit::internal {

class KITEventListener : public kithelper::EventListener {};

}  // namespace kit::internal
