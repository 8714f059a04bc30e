#include "forms/event/EventArgs.h"

namespace forms::event {

EventArgs& EventArgs::empty() {
    // Created once, never released: it lives as long as the program.
    static EventArgs* shared = [] {
        auto* e = new EventArgs;
        e->retain();
        return e;
    }();
    return *shared;
}

}  // namespace forms::event
