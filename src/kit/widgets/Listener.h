// The one-operation interface that receives untyped events.
//
// A listener that is also an Object is kept alive by the event table it is
// hooked into; any other listener is borrowed and must outlive its hook.
// dgListener wraps a lambda or function into a counted listener:
//
//     table.hook(KIT::Selection, Listener::dgListener([&](Event* e) { ... }).get());
#pragma once

#include <utility>

#include "kit/kithelper/Object.h"

namespace kit::events {
class Event;
}

namespace kit::widgets {

using events::Event;

class Listener {
public:
    virtual ~Listener() = default;
    virtual void handleEvent(Event* event) = 0;

    template <typename F>
    static auto dgListener(F callable);
    static auto dgListenerFunction(void (*function)(Event*));
};

// A listener that calls a held callable with the event.
template <typename F>
class DgListener : public Object, public Listener {
public:
    explicit DgListener(F callable) : callable_(std::move(callable)) {}
    void handleEvent(Event* event) override { callable_(event); }

private:
    F callable_;
};

template <typename F>
auto Listener::dgListener(F callable) {
    return make<DgListener<F>>(std::move(callable));
}

inline auto Listener::dgListenerFunction(void (*function)(Event*)) {
    return make<DgListener<void (*)(Event*)>>(function);
}

}  // namespace kit::widgets
