// The process-wide tallies of the toolkit for lifetime runs
// (support/Lifetimes.h): the windows by class, the system objects the
// program made (support/SystemObjects.h; Wine's GetGuiResources answers 0),
// the destruction registrations and the tables of the test thread's display.
#pragma once

#include <windows.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "kit/kithelper/Registrations.h"
#include "kit/widgets/Display.h"
#include "support/Lifetimes.h"
#include "support/ProcessTallies.h"
#include "support/ProcessWindows.h"
#include "support/SystemObjects.h"
#include "support/TimeScale.h"

namespace qltest::lifetimes {

// The tallies every layer above the widgets shares: the system's objects
// (support/SystemObjects.h; Wine's GetGuiResources answers 0), the
// destruction registrations and the tables of `display` (the test thread's).
inline std::vector<Tally> toolkitTallies(kit::widgets::Display* display) {
    static system_objects::Counting counting;  // from the first tally on, for the program
    using H = kit::widgets::Display::Holdings;
    const auto held = [display](int H::*field) {
        return [display, field]() -> long long { return display->isDisposed() ? 0 : display->holdings().*field; };
    };
    std::vector<Tally> tallies = {
        {"windows", processWindows, processWindowClasses},
        {"OLE sessions open", [] { return kit::internal::win32::oleSessionsOpen().load(); }},
        {"GDI objects", [] { return system_objects::Counting::count(system_objects::Gdi); }},
        {"icons", [] { return system_objects::Counting::count(system_objects::Icon); }},
        {"image lists", [] { return system_objects::Counting::count(system_objects::ImageList); }},
        {"menus", [] { return system_objects::Counting::count(system_objects::Menu); }},
        {"destroy registrations", [] { return static_cast<long long>(kit::kithelper::destroyRegistrations()); }},
        {"displays", [] { return static_cast<long long>(kit::widgets::Display::registrySlots()); }},
        {"display controls", held(&H::controls)},
        {"display timers", held(&H::timers)},
        {"display dispose runnables", held(&H::disposeRunnables)},
        {"display deferred events", held(&H::events)},
        {"display pop-ups", held(&H::popUps)},
        {"display menu bars", held(&H::menuBars)},
        {"display menu items", held(&H::menuItems)},
        {"display filters", held(&H::filters)},
        {"display listeners", held(&H::listeners)},
        {"display data keys", held(&H::dataKeys)},
    };
    for (Tally& t : process_tallies::tallies()) tallies.push_back(std::move(t));
    return tallies;
}

// Runs what the display has deferred (dispose events, asynchronous runnables,
// posted messages) until nothing is left, within a time bound.
inline void settle(kit::widgets::Display* display) {
    if (!display || display->isDisposed()) return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(scaledMs(2000));
    while (display->readAndDispatch() && std::chrono::steady_clock::now() < end) {
    }
}

}  // namespace qltest::lifetimes
