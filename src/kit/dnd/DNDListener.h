// Hooks a typed drag-and-drop listener into its widget's event table: builds
// the typed event, calls the listener (then the owner's effect, when it has
// one) and copies the answers back into the record the widget reads. On the
// drag side the owner's effect comes first, and only for the first listener
// of each record.
#pragma once

#include "kit/widgets/TypedListener.h"

namespace kit::widgets {
class Widget;
}

namespace kit::dnd {

class DNDListener : public widgets::TypedListener {
public:
    using TypedListener::TypedListener;
    // Types outside the drag-and-drop range are ignored.
    void handleEvent(widgets::Event* event) override;

    widgets::Widget* owner = nullptr;  // the drop target or drag source that made it (non-owning)
};

}  // namespace kit::dnd
