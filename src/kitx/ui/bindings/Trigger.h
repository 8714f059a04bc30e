// Anything that can set off a binding: so far only a key stroke.
#pragma once

#include "kit/kithelper/Object.h"
#include "kit/kithelper/utils.h"

namespace kitx::ui::bindings {

using kit::kithelper::Object;
using kit::kithelper::Ref;

class Trigger : public Object, public kit::kithelper::Comparable {};

}  // namespace kitx::ui::bindings
