// Samples in the states that change what an operation computes. The integer
// tables (support/LimitCalls.h) try each operation on one sample per class;
// a class made with another style bit, left empty, or scrolled to its end
// takes other paths through the same operations. Here each class of a layer
// has a row of states, each state a sample of its own, and every call of the
// layer's integer table that applies runs on every state at the values that
// find most (INT_MIN, -1, the count, INT_MAX; the other numbers at 0, which
// is the count of an empty state).
// After the calls, each state runs the ordinary operations of its class (a
// paint, a line step, a wheel notch, a key), which find what an extreme set
// first leaves behind: a state may set the sample's own values (a scroll
// bar's increment, a line width) to their extremes when it is made.
//
// Every step runs in the process of the run (SupervisedCalls.h: a child
// with a watchdog, started again only after a step that stops it); the
// states are dealt to several runs, so that a layer's states can be given to
// CTest as entries that run side by side.
#pragma once

#include <climits>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/LimitCalls.h"

namespace sample_states {

using api_calls::Extreme;
using api_calls::LimitCall;
using api_calls::LimitSample;
using api_calls::Number;
using kit::Object;
using kit::Ref;

// An operation every sample of a kind runs in each state after the table's
// calls: it answers what went wrong in words (empty: nothing). A sample it
// does not apply to answers empty at once.
struct Ordinary {
    std::string name;
    std::function<std::string(Object*)> run;
};

// One sample state tried: its name ("kit::widgets::List [empty]"), how it
// is made, and its ordinary operations.
struct Case {
    std::string name;
    std::string className;
    LimitSample sample;
    const std::vector<Ordinary>* ordinary;
    // Whether the table's calls run on it: a state of values set to their
    // extremes runs the ordinary operations only (a call would set them again).
    bool calls = true;
    // Whether each call that changes the sample gets it as made: a state of
    // its content (empty, an item alone) is gone after a call that adds,
    // while a style bit stays whatever is called. A position is not kept
    // (made again for every call, a table scrolled to its end costs most of
    // the run): the calls that scroll it run on it as they come.
    bool pristine = true;
};

// The values tried in every state: fewer than the integer table's, which
// has tried the rest on its own sample.
inline std::vector<Extreme> stateExtremes(Number number, int count) {
    std::vector<Extreme> values;
    if (number == Number::Int) {
        const std::pair<int, const char*> ints[] = {
            {INT_MIN, "INT_MIN"}, {-1, "-1"}, {count, nullptr}, {INT_MAX, "INT_MAX"}};
        for (const auto& [i, name] : ints) values.push_back({i, 0, 0, name ? std::string(name) : std::to_string(i)});
    } else {
        const std::pair<double, const char*> reals[] = {{std::numeric_limits<double>::quiet_NaN(), "NaN"},
                                                        {std::numeric_limits<double>::infinity(), "inf"},
                                                        {-1, "-1"},
                                                        {1e39, "1e39"}};
        for (const auto& [d, name] : reals) values.push_back({0, d, 0, name});
    }
    return values;
}

// The steps of run `part` of `parts`: the cases are dealt in turn, so each
// run gets states of every class. A case's calls share its sample (a
// pristine state's made again for each call that changes it, as the integer
// table's are), laid out and painted after an operation's last value (the
// integer table paints after each); its ordinary operations run one after
// another on one fresh sample.
//
// `leftOut` names steps (by the start of their name) not run at all, each
// with why: a step that would hang the run until its watchdog ends it
// costs ten seconds and a restart in every run.
inline supervised::Steps stateSteps(const std::deque<Case>& cases, const std::vector<LimitCall>& calls, int part,
                                    int parts, const std::vector<supervised::Pending>& leftOut = {}) {
    supervised::Steps steps;
    const auto run = [&](const std::string& name) {
        for (const supervised::Pending& p : leftOut)
            if (name.compare(0, p.match.size(), p.match) == 0) return false;
        return true;
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        if (static_cast<int>(k % static_cast<size_t>(parts)) != part) continue;
        const Case& c = cases[k];
        const LimitSample* s = &c.sample;
        api_calls::Fixture probeArgs;
        Ref<Object> probe = s->make(probeArgs);
        const int count = s->counted ? s->counted() : s->count;
        for (const LimitCall& call : calls) {
            if (!c.calls || call.isStatic || !call.appliesTo(c.className, probe.get())) continue;
            if (!run(c.name + ": " + call.key)) continue;
            const std::vector<Extreme> values = stateExtremes(call.number, count);
            for (size_t i = 0; i < values.size(); ++i) {
                const bool first = i == 0, last = i + 1 == values.size();
                const bool fresh = c.pristine && first && !call.reads;
                steps.push_back({c.name + ": " + call.key + "=" + values[i].text,
                                 [s, callPointer = &call, v = values[i], fresh, last]() -> std::string {
                                     api_calls::SharedSample& shared = api_calls::sharedSample();
                                     Object* o = shared.get(s, fresh);
                                     if (!callPointer->reads) shared.changed = true;
                                     std::string what =
                                         api_calls::limitVerdict([&] { callPointer->run(*shared.fixture, o, v); });
                                     if (what.empty() && last) {
                                         what = api_calls::limitVerdict([&] { s->exercise(o); });
                                         if (!what.empty()) what = "laid out and painted after it: " + what;
                                     }
                                     if (!what.empty()) shared.drop();
                                     return what;
                                 },
                                 c.name + ": " + call.key});
            }
        }
        for (size_t i = 0; i < c.ordinary->size(); ++i) {
            const Ordinary* op = &(*c.ordinary)[i];
            if (!run(c.name + ": then " + op->name)) continue;
            steps.push_back({c.name + ": then " + op->name,
                             [s, op, first = i == 0]() -> std::string {
                                 api_calls::SharedSample& shared = api_calls::sharedSample();
                                 Object* o = shared.get(s, first);
                                 shared.changed = true;
                                 std::string what;
                                 const std::string raised = api_calls::limitVerdict([&] { what = op->run(o); });
                                 if (!raised.empty()) what = raised;
                                 if (!what.empty()) shared.drop();
                                 return what;
                             },
                             // A group each: one that stops the program
                             // leaves the others to run.
                             c.name + ": then " + op->name});
        }
        api_calls::limitVerdict([&] { s->dispose(probe.get()); });
    }
    // The last sample goes before the run ends, while its display lives.
    steps.push_back({"the samples released", [] {
                         api_calls::sharedSample().drop();
                         return std::string();
                     }});
    return steps;
}

}  // namespace sample_states
