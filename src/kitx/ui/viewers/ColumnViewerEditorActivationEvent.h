// The start and the end of an in-place edit, and the listener that hears of
// both (and may veto a start).
#pragma once

#include "kit/widgets/Event.h"
#include "kitx/ui/viewers/ViewerCell.h"

namespace kitx::ui::viewers {

// Only the four static factories can build this event, because its constructor is private.
// eventType holds a Kind value stored as a plain int.
class ColumnViewerEditorActivationEvent {
public:
    // What started the edit.
    enum Kind {
        KEY_PRESSED = 1,
        MOUSE_CLICK_SELECTION = 2,
        MOUSE_DOUBLE_CLICK_SELECTION = 3,
        PROGRAMMATIC = 4,
        TRAVERSAL = 5,
    };

    // There is no toolkit event here, so sourceEvent stays null and time, keyCode, character and
    // stateMask keep their zero defaults.
    static ColumnViewerEditorActivationEvent programmatic(Ref<ViewerCell> cell) {
        return ColumnViewerEditorActivationEvent(std::move(cell), PROGRAMMATIC, nullptr);
    }
    // A double click when the click count is 2 or more.
    static ColumnViewerEditorActivationEvent fromMouse(Ref<ViewerCell> cell, kit::widgets::Event* mouse) {
        // A click count of 0 or 1 gives MOUSE_CLICK_SELECTION. Only the time is copied from the
        // mouse event; keyCode, character and stateMask stay 0.
        ColumnViewerEditorActivationEvent e(
            std::move(cell), mouse->count >= 2 ? MOUSE_DOUBLE_CLICK_SELECTION : MOUSE_CLICK_SELECTION, mouse);
        e.time = mouse->time;
        return e;
    }
    static ColumnViewerEditorActivationEvent fromKey(Ref<ViewerCell> cell, kit::widgets::Event* key) {
        ColumnViewerEditorActivationEvent e(std::move(cell), KEY_PRESSED, key);
        e.time = key->time;
        e.keyCode = key->keyCode;
        e.character = key->character;
        e.stateMask = key->stateMask;
        return e;
    }
    // Nothing is copied from the traverse event except the reference itself, so time stays 0.
    static ColumnViewerEditorActivationEvent fromTraverse(Ref<ViewerCell> cell, kit::widgets::Event* traverse) {
        return ColumnViewerEditorActivationEvent(std::move(cell), TRAVERSAL, traverse);
    }

    const Ref<ViewerCell>& getSource() const { return source; }

    Ref<ViewerCell> source;
    Ref<kit::widgets::Event> sourceEvent;  // the toolkit event, or null
    int time = 0;
    // This field has no default; the one private constructor always sets it.
    int eventType;
    int keyCode = 0;
    char16_t character = 0;
    int stateMask = 0;
    bool cancel = false;  // a listener's veto

private:
    ColumnViewerEditorActivationEvent(Ref<ViewerCell> cell, int type, kit::widgets::Event* event)
        : source(std::move(cell)), sourceEvent(event), eventType(type) {}
};

class ColumnViewerEditorDeactivationEvent {
public:
    enum Kind { EDITOR_CANCELED = 1, EDITOR_SAVED = 2 };
    // Unlike activation, this event has no cancel field, so nothing in it lets a listener veto a
    // deactivation.
    ColumnViewerEditorDeactivationEvent(Ref<ViewerCell> cell, int type) : source(std::move(cell)), eventType(type) {}
    Ref<ViewerCell> source;
    int eventType;
};

// The activation calls take a non-const event, so beforeEditorActivated can set cancel on the same
// object the caller then reads.
class ColumnViewerEditorActivationListener : public Object {
public:
    virtual void beforeEditorActivated(ColumnViewerEditorActivationEvent& event) = 0;
    virtual void afterEditorActivated(ColumnViewerEditorActivationEvent& event) = 0;
    virtual void beforeEditorDeactivated(ColumnViewerEditorDeactivationEvent& event) = 0;
    virtual void afterEditorDeactivated(ColumnViewerEditorDeactivationEvent& event) = 0;
};

}  // namespace kitx::ui::viewers
