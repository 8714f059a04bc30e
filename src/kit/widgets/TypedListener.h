// Hooks a typed listener into an event table: for each event it receives it
// builds the typed event, calls the operation of the event's type and copies
// back the fields the typed listener may answer through (doit, text, the
// traversal detail, a position or a graphics context).
#pragma once

#include "kit/internal/KITEventListener.h"
#include "kit/kithelper/Object.h"
#include "kit/widgets/Listener.h"

namespace kit::widgets {

class TypedListener : public Object, public Listener {
public:
    // A typed listener that is an Object is kept alive by this wrapper.
    explicit TypedListener(internal::KITEventListener* listener);

    virtual internal::KITEventListener* getEventListener() const { return eventListener_; }
    // Events of types the wrapped listener does not implement are ignored;
    // a null event, or one without a widget, raises "null arg".
    void handleEvent(Event* event) override;

private:
    internal::KITEventListener* eventListener_;
    Ref<Object> keep_;
};

}  // namespace kit::widgets
