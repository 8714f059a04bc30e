// The listeners of one widget (or of the display), by event type.
//
// Slots are parallel (type, listener) pairs kept in registration order; a
// send calls every listener of the event's type in slot order. Listeners may
// hook and unhook while a send runs: a new hook lands after the last used
// slot and is reached by the running send; an unhook frees its slot in place
// (so the running sends keep their positions), and the table is compacted
// when the outermost send ends.
#pragma once

#include <vector>

#include "kit/KIT.h"
#include "kit/kithelper/Object.h"
#include "kit/widgets/Event.h"

namespace kit::internal {
class KITEventListener;
}

namespace kit::widgets {

class Listener;

class EventTable : public Object {
public:
    static constexpr int GROW_SIZE = 4;

    // The listeners of `type`, in slot order; empty when there are none.
    virtual std::vector<Listener*> getListeners(EventType type) const;
    virtual void hook(EventType type, Listener* listener);
    virtual bool hooks(EventType type) const;
    // Delivers the event; a listener that throws ends the send, and the
    // exception passes to the caller with the table left consistent.
    virtual void sendEvent(Event* event);
    virtual int size() const;
    virtual void remove(int index);
    // Frees the first slot holding exactly this pair; nothing when none does.
    virtual void unhook(EventType type, Listener* listener);
    // Frees the first slot of `type` whose listener wraps exactly `listener`.
    virtual void unhookTyped(EventType type, internal::KITEventListener* listener);

    // Number of slots, used or free (0 before the first hook).
    int capacity() const { return static_cast<int>(types_.size()); }
    // Type of a slot; None when the slot is free.
    EventType typeAt(int index) const { return types_[static_cast<size_t>(index)]; }

private:
    struct Slot {
        Listener* listener = nullptr;
        Ref<Object> keep;  // the listener when it is an Object
    };
    void compact();

    std::vector<EventType> types_;
    std::vector<Slot> listeners_;
    // Depth of nested sends; negative while a compaction is pending.
    int level_ = 0;
};

}  // namespace kit::widgets
