// The sample states of the layers above the widgets (support/SampleStates.h):
// their samples are widgets made of widgets (a tree of rows over a table)
// or objects over a control (a viewer), and their ordinary operations are
// the widgets' (SampleStateWidgets.h) on the control a user works: the one
// `to` answers for the sample.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/SampleStateWidgets.h"

namespace sample_states {

// `ops`, each run on what `to` answers for the sample (nothing: the
// operation has nothing to act on, and answers empty).
inline std::vector<Ordinary> through(const std::vector<Ordinary>& ops, std::function<Object*(Object*)> to) {
    std::vector<Ordinary> v;
    for (const Ordinary& op : ops)
        v.push_back({op.name, [run = op.run, to](Object* o) -> std::string {
                         Object* target = to(o);
                         return target ? run(target) : std::string();
                     }});
    return v;
}

// A value set while a state is made, through a setter that may refuse it
// with the toolkit's error: the state is then what the setter kept (the
// integer table tries the setter itself).
inline void offer(const std::function<void()>& set) {
    try {
        set();
    } catch (const kit::kithelper::Exception&) {
    }
}

}  // namespace sample_states
