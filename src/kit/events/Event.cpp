/*
 * Implements the event record's bounds setter, which copies all four rectangle fields, and its
 * one-line text form.
 */
#include "kit/events/Event.h"

namespace kit::events {

namespace {
std::string textOf(const Object* o) { return o ? o->toString() : std::string("{null}"); }
}  // namespace

void Event::setBounds(const graphics::Rectangle& rect) {
    x = rect.x;
    y = rect.y;
    width = rect.width;
    height = rect.height;
}

std::string Event::toString() const {
    // The type prints as its integer value, and the widget and data through their own toString.
    return "Event {type=" + std::to_string(static_cast<int>(type)) + " " + textOf(widget.object().get()) +
           " time=" + std::to_string(time) + " data=" + textOf(data.get()) + " x=" + std::to_string(x) +
           " y=" + std::to_string(y) + " width=" + std::to_string(width) + " height=" + std::to_string(height) +
           " detail=" + std::to_string(detail) + "}";
}

}  // namespace kit::events
