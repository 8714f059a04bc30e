// The untyped event record, as the widgets name it. The record itself lives
// with the typed events (kit/events/Event.h), below the widgets that send it.
#pragma once

#include "kit/events/Event.h"

namespace kit::widgets {
using events::Event;
}  // namespace kit::widgets
