// Lifetime runs: each class of a layer is made and ended many times in each
// way it can end, and what the process keeps for everyone (the system's
// window and drawing objects, the display's tables, the registries'
// listeners, destruction registrations, ...) must be back where it started
// after each run. The classes a table must cover come from a list generated
// from the headers (tools/api-calls, LifetimeClasses.inc), so a class added
// without a row fails the table's coverage test.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kit/kithelper/Registrations.h"
#include "kit/widgets/Display.h"
#include "support/SystemObjects.h"
#include "support/TimeScale.h"

namespace qltest::lifetimes {

// A count of something the process keeps, read before and after a run.
struct Tally {
    std::string name;
    std::function<long long()> read;
};

// One way an object of a class ends: `once` makes one (with whatever it
// needs, such as a parent made for it) and ends it that way.
struct Way {
    std::string name;
    std::function<void()> once;
    // Fewer than the usual hundred runs where a run is dear (each makes a
    // display or a top-level window of its own); `why` says so.
    int times = 100;
    std::string why;
};

// A class and its ways of ending. `held` names tallies the class keeps by
// design, with the reason: they are not compared.
struct Row {
    std::string cls;
    std::vector<Way> ways;
    std::map<std::string, std::string> held;
};

// The classes of `classes` without a row, the rows naming none of them (a
// class renamed or gone) and rows without a way; `extra` may name rows of
// classes the generated list leaves out (abstract ones made through a
// subclass of the test's).
inline std::vector<std::string> coverageProblems(const std::vector<std::string>& classes, const std::vector<Row>& rows,
                                                 const std::set<std::string>& extra = {}) {
    std::vector<std::string> problems;
    std::set<std::string> named;
    for (const Row& r : rows) {
        named.insert(r.cls);
        if (r.ways.empty()) problems.push_back(r.cls + ": no way of ending");
    }
    const std::set<std::string> listed(classes.begin(), classes.end());
    for (const std::string& c : classes)
        if (!named.count(c)) problems.push_back("no row for " + c);
    for (const std::string& n : named)
        if (!listed.count(n) && !extra.count(n)) problems.push_back("a row for " + n + ", which is not in the list");
    return problems;
}

// The windows of this process by class name: top-level ones with their
// children, and message-only ones.
inline std::map<std::string, long long> processWindowClasses() {
    struct Count {
        std::map<std::string, long long> byClass;
        void add(HWND hwnd) {
            wchar_t name[128] = {};
            const int n = GetClassNameW(hwnd, name, 127);
            std::string narrow;
            for (int i = 0; i < n; ++i) narrow += name[i] < 128 ? static_cast<char>(name[i]) : '?';
            byClass[narrow]++;
        }
        static BOOL CALLBACK child(HWND hwnd, LPARAM p) {
            reinterpret_cast<Count*>(p)->add(hwnd);
            return TRUE;
        }
        static BOOL CALLBACK top(HWND hwnd, LPARAM p) {
            DWORD pid = 0;
            GetWindowThreadProcessId(hwnd, &pid);
            if (pid != GetCurrentProcessId()) return TRUE;
            reinterpret_cast<Count*>(p)->add(hwnd);
            EnumChildWindows(hwnd, &Count::child, p);
            return TRUE;
        }
    } count;
    EnumWindows(&Count::top, reinterpret_cast<LPARAM>(&count));
    for (HWND h = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); h;
         h = FindWindowExW(HWND_MESSAGE, h, nullptr, nullptr))
        Count::top(h, reinterpret_cast<LPARAM>(&count));
    return count.byClass;
}

inline long long processWindows() {
    long long n = 0;
    for (const auto& [name, count] : processWindowClasses()) n += count;
    return n;
}

// The tallies every layer above the widgets shares: the system's objects
// (support/SystemObjects.h; Wine's GetGuiResources answers 0), the
// destruction registrations and the tables of `display` (the test thread's).
inline std::vector<Tally> toolkitTallies(kit::widgets::Display* display) {
    static system_objects::Counting counting;  // from the first tally on, for the program
    using H = kit::widgets::Display::Holdings;
    const auto held = [display](int H::*field) {
        return [display, field]() -> long long { return display->isDisposed() ? 0 : display->holdings().*field; };
    };
    return {
        {"windows", processWindows},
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
}

inline std::map<std::string, long long> read(const std::vector<Tally>& tallies) {
    std::map<std::string, long long> values;
    for (const Tally& t : tallies) values[t.name] = t.read();
    return values;
}

// Runs what the display has deferred (dispose events, asynchronous runnables,
// posted messages) until nothing is left, within a time bound.
inline void settle(kit::widgets::Display* display) {
    if (!display || display->isDisposed()) return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(scaledMs(2000));
    while (display->readAndDispatch() && std::chrono::steady_clock::now() < end) {
    }
}

// Runs each way of each row: once first (a class's first object registers
// window classes and fills caches the process keeps for good), then `times`
// more, and names each tally that did not come back, such as
// "Table / disposed alone: windows +100". `settleNow` runs between the runs
// and before each reading. QL_LIFETIME_ONLY=Class runs one class's rows.
inline std::vector<std::string> leaks(const std::vector<Row>& rows, const std::vector<Tally>& tallies,
                                      const std::function<void()>& settleNow) {
    std::vector<std::string> found;
    const char* only = std::getenv("QL_LIFETIME_ONLY");
    std::string start;
    for (const auto& [name, value] : read(tallies)) start += " " + name + "=" + std::to_string(value);
    std::fprintf(stderr, "lifetime tallies at the start:%s\n", start.c_str());
    for (const Row& row : rows) {
        if (only && *only && row.cls != only) continue;
        for (const Way& way : row.ways) {
            const auto started = std::chrono::steady_clock::now();
            way.once();
            settleNow();
            const auto before = read(tallies);
            const auto classesBefore = processWindowClasses();
            for (int i = 0; i < way.times; ++i) {
                way.once();
                if (i % 10 == 9) settleNow();
            }
            settleNow();
            const auto after = read(tallies);
            const auto classesAfter = processWindowClasses();
            std::string grown;
            for (const auto& [name, value] : after) {
                if (row.held.count(name)) continue;
                const long long d = value - before.at(name);
                if (d != 0) grown += (grown.empty() ? "" : ", ") + name + (d > 0 ? " +" : " ") + std::to_string(d);
            }
            if (!grown.empty() && after.count("windows") && after.at("windows") != before.at("windows")) {
                // Which windows: by class.
                std::string classes;
                for (const auto& [name, n] : classesAfter) {
                    const auto it = classesBefore.find(name);
                    const long long d = n - (it == classesBefore.end() ? 0 : it->second);
                    if (d != 0) classes += (classes.empty() ? "" : ", ") + name + (d > 0 ? " +" : " ") + std::to_string(d);
                }
                grown += " (windows: " + classes + ")";
            }
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
            std::fprintf(stderr, "lifetime %s / %s: %d runs, %lld ms%s%s\n", row.cls.c_str(), way.name.c_str(),
                         way.times + 1, static_cast<long long>(ms.count()), grown.empty() ? "" : ": ", grown.c_str());
            if (!grown.empty()) found.push_back(row.cls + " / " + way.name + ": " + grown);
        }
    }
    return found;
}

inline std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

}  // namespace qltest::lifetimes
