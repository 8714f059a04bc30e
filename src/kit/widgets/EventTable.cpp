/*
 * Keeps one widget's listeners as two parallel arrays, event types and slots, grown GROW_SIZE at a
 * time, where a free slot has type None. hook writes the slot after the last used one, sendEvent
 * walks the slots in order and calls each listener of the event's type, and unhook, unhookTyped
 * and remove free a slot. level_ counts nested sends: while one runs, removal only blanks the slot
 * and turns level_ negative, and the outermost send, when it ends, calls compact to slide the used
 * slots down in order.
 */
#include "kit/widgets/EventTable.h"

#include "kit/kithelper/Scopes.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/Listener.h"
#include "kit/widgets/TypedListener.h"

namespace kit::widgets {

std::vector<Listener*> EventTable::getListeners(EventType type) const {
    std::vector<Listener*> result;
    for (size_t i = 0; i < types_.size(); i++) {
        if (types_[i] == type) result.push_back(listeners_[i].listener);
    }
    return result;
}

void EventTable::hook(EventType type, Listener* listener) {
    if (types_.empty()) {
        // The first hook gives the table GROW_SIZE free slots in both arrays, so they always have
        // the same length.
        types_.assign(GROW_SIZE, EventType::None);
        listeners_.assign(GROW_SIZE, Slot{});
    }
    // The slot after the last used one; free slots in the middle stay free
    // so that a running send never sees a listener move.
    size_t index = types_.size();
    while (index > 0 && types_[index - 1] == EventType::None) index--;
    // No free slot at the tail: both arrays grow by GROW_SIZE; with 4 slots all used, index is 4
    // and the table becomes 8 long.
    if (index == types_.size()) {
        types_.resize(types_.size() + GROW_SIZE, EventType::None);
        listeners_.resize(listeners_.size() + GROW_SIZE);
    }
    types_[index] = type;
    listeners_[index].listener = listener;
    // keep stays null when the listener is not an Object, since dynamic_cast then gives null.
    listeners_[index].keep = Ref<Object>(dynamic_cast<Object*>(listener));
}

bool EventTable::hooks(EventType type) const {
    for (EventType t : types_) {
        if (t == type) return true;
    }
    return false;
}

void EventTable::sendEvent(Event* event) {
    if (types_.empty()) return;
    // The depth moves away from zero in its own sign: 2 becomes 3 and -2 becomes -3, so the mark
    // of a pending compaction survives nested sends.
    level_ += level_ >= 0 ? 1 : -1;
    // Runs on return and on exception alike. With level_ at -1 (one send, a removal during it) it
    // becomes 0 and compact runs; with -2 it becomes -1 and the outer send compacts later.
    kithelper::OnExit leave([this] {
        const bool compactPending = level_ < 0;
        level_ += level_ > 0 ? -1 : 1;
        if (compactPending && level_ == 0) compact();
    });
    // Length and slots are read anew every round: listeners hooked by a
    // listener are reached by this same send.
    for (size_t i = 0; i < types_.size(); i++) {
        // A listener can set the type to None to stop the others from getting the event.
        if (event->type == EventType::None) return;
        if (types_[i] != event->type) continue;
        Listener* listener = listeners_[i].listener;
        if (!listener) continue;
        // Keeps the listener alive even if it unhooks itself.
        Ref<Object> keep = listeners_[i].keep;
        listener->handleEvent(event);
    }
}

int EventTable::size() const {
    int count = 0;
    for (EventType t : types_) {
        if (t != EventType::None) count++;
    }
    return count;
}

void EventTable::remove(int index) {
    const size_t i = static_cast<size_t>(index);
    if (i >= types_.size()) return;
    // With no send running the slot is erased and a free one appended, so both arrays keep their
    // length and the other listeners their order.
    if (level_ == 0) {
        types_.erase(types_.begin() + index);
        types_.push_back(EventType::None);
        listeners_.erase(listeners_.begin() + index);
        listeners_.push_back(Slot{});
    } else {
        // The sign marks a compaction as pending; its size still counts the depth.
        if (level_ > 0) level_ = -level_;
        types_[i] = EventType::None;
        listeners_[i] = Slot{};
    }
}

void EventTable::unhook(EventType type, Listener* listener) {
    for (size_t i = 0; i < types_.size(); i++) {
        if (types_[i] == type && listeners_[i].listener == listener) {
            remove(static_cast<int>(i));
            return;
        }
    }
}

void EventTable::unhookTyped(EventType type, internal::KITEventListener* listener) {
    for (size_t i = 0; i < types_.size(); i++) {
        if (types_[i] != type) continue;
        // Slots whose listener is not a TypedListener never match.
        auto* typed = dynamic_cast<TypedListener*>(listeners_[i].listener);
        if (typed && typed->getEventListener() == listener) {
            remove(static_cast<int>(i));
            return;
        }
    }
}

// Stable: used slots keep their order and move to the front, free ones end up at the tail, and the
// length does not change.
void EventTable::compact() {
    size_t used = 0;
    for (size_t i = 0; i < types_.size(); i++) {
        if (types_[i] == EventType::None) continue;
        if (i != used) {
            types_[used] = types_[i];
            listeners_[used] = std::move(listeners_[i]);
        }
        used++;
    }
    for (size_t i = used; i < types_.size(); i++) {
        types_[i] = EventType::None;
        listeners_[i] = Slot{};
    }
}

}  // namespace kit::widgets
