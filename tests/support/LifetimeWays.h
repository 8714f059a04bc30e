// The ways a widget ends, for the lifetime tables of the widget layers
// (support/Lifetimes.h): its own dispose, its parent's disposal, its shell
// closed and its display released (a display made for the run on a thread of
// its own). Widgets are held by their parents: dropping the last reference a
// caller has is not a way a widget ends, so it is not among the ways.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "kit/KIT.h"
#include "kit/kithelper/Runnable.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Shell.h"
#include "kit/widgets/Synchronizer.h"
#include "support/LifetimesToolkit.h"

namespace qltest::lifetimes {
namespace widget_ways {

using kit::KIT;
using kit::kithelper::Ref;
using kit::widgets::Composite;
using kit::widgets::Display;
using kit::widgets::Shell;
using kit::widgets::Widget;

inline Display* display() {
    static Ref<Display> d = Display::getDefault();
    return d.get();
}

// The shell the widgets disposed alone are made in; it stays for the program.
inline Shell* host() {
    static Ref<Shell> s = Shell::create(display(), KIT::SHELL_TRIM);
    return s.get();
}

// What a maker made: the widget, and the control made to hold it when it is
// an item (null for a control, whose parent is the composite given).
struct Made {
    Ref<Widget> widget;
    Ref<Widget> owner;
};
using Maker = std::function<Made(Composite*)>;

// Runs `body` on a thread of its own with a display of its own, then
// releases that display.
inline void onOwnDisplay(const std::function<void(Display*)>& body) {
    std::thread([&] {
        Ref<Display> d = Display::newDisplay();
        body(d.get());
        d->dispose();
    }).join();
}

// A top-level shell or a display costs a tenth of a second or more under
// Wine: the ways that end one end five objects with it, twenty objects in
// all with shells and ten with displays (a leak of one per object shows as
// +20 or +10, one per display as +2).
inline constexpr int kPerContainer = 5;
inline constexpr int kShellRuns = 4;
inline constexpr int kDisplayRuns = 2;
inline constexpr const char* kTopWhy = "a top-level shell is dear under Wine";
inline constexpr const char* kShellWhy = "5 objects a shell, 4 shells: a top-level shell is dear under Wine";
inline constexpr const char* kDisplayWhy = "5 objects a display, 2 displays, each made on a thread of its own";

// Makes `n` objects with `make`.
inline void several(const Maker& make, Composite* parent, int n) {
    for (int i = 0; i < n; ++i) make(parent);
}

// The ways an item or a control ends; `alone` and `parent` are the ways
// through its own disposal and its parent's (a menu's parent is its shell:
// it has no other).
inline std::vector<Way> ways(const Maker& make, bool parent = true) {
    std::vector<Way> out = {
        {"disposed alone",
         [make] {
             Made m = make(host());
             m.widget->dispose();
             if (m.owner) m.owner->dispose();
         }},
    };
    if (parent)
        out.push_back({"its parent disposed", [make] {
                           Ref<Composite> c = Composite::create(host(), KIT::NONE);
                           Made m = make(c.get());
                           if (m.owner) m.owner->dispose();
                           c->dispose();
                       }});
    out.push_back({"its shell closed",
                   [make] {
                       Ref<Shell> s = Shell::create(display(), KIT::SHELL_TRIM);
                       several(make, s.get(), kPerContainer);
                       s->close();
                   },
                   kShellRuns, kShellWhy, false});
    out.push_back({"its display released",
                   [make] { onOwnDisplay([&](Display* d) { several(make, Shell::create(d).get(), kPerContainer); }); },
                   kDisplayRuns, kDisplayWhy, false});
    return out;
}

inline void settle() { qltest::lifetimes::settle(display()); }

// The listeners `widgets` hold, of every event type (the toolkit's below 64,
// drag and drop's from 2000, the custom widgets' from 3000): what a control
// that outlives the objects made over it must not collect.
inline long long listenersHeldBy(std::initializer_list<Widget*> widgets) {
    long long n = 0;
    for (Widget* w : widgets)
        for (int first : {0, 2000, 3000})
            for (int type = first; type < first + 64; ++type)
                n += static_cast<long long>(w->getListeners(static_cast<kit::EventType>(type)).size());
    return n;
}

// The display's queue of runnables keeps its array once grown, up to
// Synchronizer::MESSAGE_LIMIT slots, for the posts to come (a longer one is
// dropped when it empties). It is grown to that length once, before the
// first reading: a run that leaves a burst of runnables waiting (a styled
// text's idle layout, one a text) then takes none of the slots the queue
// keeps, and a queue that keeps more, or gives back what it keeps, shows.
// Answers a problem when the queue did not keep that length.
inline std::string growQueueToItsKeptLength() {
    static const bool kept = [] {
        const Ref<kit::widgets::Synchronizer> queue = display()->getSynchronizer();
        queue->runAsyncMessages(true);  // what waits already, so the queue starts empty
        for (int i = 0; i < kit::widgets::Synchronizer::MESSAGE_LIMIT; ++i)
            display()->asyncExec(kit::kithelper::Runnable::fromDelegate([] {}));
        queue->runAsyncMessages(true);
        return queue->capacity() == kit::widgets::Synchronizer::MESSAGE_LIMIT;
    }();
    return kept ? "" : "the display's queue of runnables did not keep its array of MESSAGE_LIMIT slots\n";
}

}  // namespace widget_ways

// The leaks of `rows` over the toolkit's tallies of the test thread's display
// and the table's own `more`.
inline std::string widgetLeaks(const std::vector<Row>& rows, const std::vector<Tally>& more = {}) {
    std::vector<Tally> tallies = toolkitTallies(widget_ways::display());
    tallies.insert(tallies.end(), more.begin(), more.end());
    const std::string queue = widget_ways::growQueueToItsKeptLength();
    return queue + joined(leaks(rows, tallies, widget_ways::settle));
}

}  // namespace qltest::lifetimes
