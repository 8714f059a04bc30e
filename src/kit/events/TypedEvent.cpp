/*
 * Builds the shared fields and the text forms of the typed events. The constructor takes its
 * source from the untyped event's widget, seen through its Object root, then copies display,
 * widget, time and data. Each toString builds on its base's text: open() drops the base's closing
 * brace, the subclass appends " name=value" pairs and closes with "}". TraverseEvent and
 * VerifyEvent extend KeyEvent's text, not TypedEvent's. For example, "w{time=5 data=null}" becomes
 * "w{time=5 data=null x=1 y=2 doit=true}" for a MenuDetectEvent.
 */
#include "kit/events/TypedEvent.h"

#include "kit/events/KeyEvent.h"
#include "kit/events/MenuDetectEvent.h"
#include "kit/events/MouseEvent.h"
#include "kit/events/PaintEvent.h"
#include "kit/events/SelectionEvent.h"
#include "kit/events/ShellEvent.h"
#include "kit/events/TraverseEvent.h"
#include "kit/events/VerifyEvent.h"
#include "kit/kithelper/strings.h"

namespace kit::events {

using std::to_string;

// No event is refused like an event without a widget, before any field is read.
TypedEvent::TypedEvent(Event* event)
    : KITEventObject(event ? event->widget.object() : nullptr),
      display(event->display),
      widget(event->widget),
      time(event->time),
      data(event->data) {}

// Keeps what follows the last '.' of className(), and a name with no dot comes back whole;
// "a.b.KeyEvent" gives "KeyEvent".
std::string TypedEvent::getName() const {
    const std::string name = className();
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

std::string TypedEvent::toString() const {
    // A null widget or data prints as "null" through textOf.
    return textOf(widget.object().get()) + "{time=" + to_string(time) + " data=" + textOf(data.get()) + "}";
}

std::string PaintEvent::toString() const {
    return open(TypedEvent::toString()) + " gc=" + textOf(gc.object().get()) + " x=" + to_string(x) +
           " y=" + to_string(y) + " width=" + to_string(width) + " height=" + to_string(height) +
           " count=" + to_string(count) + "}";
}

std::string MouseEvent::toString() const {
    return open(TypedEvent::toString()) + " button=" + to_string(button) + " stateMask=" + to_string(stateMask) +
           " x=" + to_string(x) + " y=" + to_string(y) + " count=" + to_string(count) + "}";
}

std::string KeyEvent::toString() const {
    return open(TypedEvent::toString()) + " character=" + kithelper::utils::encodeCodePoint(character) +
           " keyCode=" + to_string(keyCode) + " stateMask=" + to_string(stateMask) + " doit=" + boolText(doit) + "}";
}

std::string TraverseEvent::toString() const {
    // Opens KeyEvent's text, so the key fields come before detail.
    return open(KeyEvent::toString()) + " detail=" + to_string(detail) + "}";
}

std::string VerifyEvent::toString() const {
    // Also opens KeyEvent's text, so start, end and text follow the key fields.
    return open(KeyEvent::toString()) + " start=" + to_string(start) + " end=" + to_string(end) + " text=" + text + "}";
}

std::string SelectionEvent::toString() const {
    // An empty item prints "{null}", unlike the "null" that textOf gives for widget and data.
    return open(TypedEvent::toString()) + " item=" + (item ? item.object()->toString() : std::string("{null}")) +
           " detail=" + to_string(detail) + " x=" + to_string(x) + " y=" + to_string(y) + " width=" + to_string(width) +
           " height=" + to_string(height) + " stateMask=" + to_string(stateMask) + " text=" + text +
           " doit=" + boolText(doit) + "}";
}

std::string MenuDetectEvent::toString() const {
    return open(TypedEvent::toString()) + " x=" + to_string(x) + " y=" + to_string(y) + " doit=" + boolText(doit) + "}";
}

std::string ShellEvent::toString() const { return open(TypedEvent::toString()) + " doit=" + boolText(doit) + "}"; }

}  // namespace kit::events
