// The untyped event record: everything that happens to a widget reaches its
// listeners as one of these.
//
// A new event has every field zero or null except doit, which is true.
// Listeners answer through the record: doit false vetoes the operation that
// sent the event, text and the coordinates may be replaced, and type None stops
// the delivery to the listeners after this one.
#pragma once

#include <string>

#include "kit/KIT.h"
#include "kit/graphics/Rectangle.h"
#include "kit/kithelper/Object.h"
#include "kit/events/OpaqueRef.h"

namespace kit::graphics {
class GC;
}

namespace kit::widgets {
class Display;
class Widget;
}  // namespace kit::widgets

// The record sits with the typed events, below the widgets that send it, so
// the events module needs nothing of the widgets but their names.
namespace kit::events {

class Event : public Object {
public:
    // The position and size as one rectangle, and back.
    graphics::Rectangle getBounds() const { return graphics::Rectangle(x, y, width, height); }
    void setBounds(const graphics::Rectangle& rect);

    // "Event {type=.. <widget> time=.. data=.. x=.. y=.. width=.. height=.. detail=..}";
    // a missing widget or data reads "{null}".
    std::string toString() const override;

    OpaqueRef<widgets::Display> display;  // display of the sending widget
    OpaqueRef<widgets::Widget> widget;  // the sending widget
    EventType type = EventType::None;  // None ends the delivery
    int detail = 0;
    OpaqueRef<widgets::Widget> item;  // item concerned (menu, tree or table item)
    int index = 0;
    OpaqueRef<graphics::GC> gc;  // context of a paint-type event
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int count = 0;  // paints still to come, or the click count
    int time = 0;  // message time in milliseconds
    int button = 0;  // mouse button 1..5
    char16_t character = 0;  // UTF-16 unit of a key event
    int keyCode = 0;
    int stateMask = 0;
    int start = 0;  // text range of a verify event
    int end = 0;
    std::string text;
    bool doit = true;
    Ref<Object> data;  // application data
};

}  // namespace kit::events
