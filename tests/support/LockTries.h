// Outside code run while a lock may be held: each row names an object whose
// lock is taken around a call that runs the test's code (a listener, an
// equality, the destructor of something the object lets go), and that code
// reads, adds, removes and clears on the same object, on the calling thread
// and on a thread of its own that the callback waits for. None may wait for
// ever: each try runs under qltest::finishes, which names the one that does.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/Deadlocks.h"

namespace qltest::locks {

// What the callback does to the object whose call runs it.
struct Operation {
    std::string name;  // "reads", "adds", "removes", "clears"
    std::function<void()> run;
};

// One object and call: `arm` makes a fresh object whose callback runs
// `callback` (once) and answers the operations on that object and the call
// that runs the callback.
struct Holder {
    std::string name;
    struct Armed {
        std::vector<Operation> operations;
        std::function<void()> call;
    };
    std::function<Armed(std::function<void()> callback)> arm;
};

// Runs every operation of every holder from the callback, on the calling
// thread and on another one; a try that does not end stops the program and
// names itself. Answers how many tries ran.
inline int tryAll(const std::vector<Holder>& holders) {
    int tries = 0;
    for (const Holder& h : holders) {
        const size_t count = h.arm([] {}).operations.size();
        for (size_t i = 0; i < count; ++i) {
            for (const bool other : {false, true}) {
                // The callback finds the operation through a slot it does
                // not own: whatever of the object outlives the try (a
                // listener the end of the object lets go, say) finds it
                // empty afterwards.
                auto slot = std::make_shared<std::function<void()>>();
                Holder::Armed armed = h.arm([weak = std::weak_ptr<std::function<void()>>(slot), other] {
                    auto held = weak.lock();
                    if (!held || !*held) return;
                    auto once = std::exchange(*held, nullptr);
                    if (other)
                        std::thread(once).join();
                    else
                        once();
                });
                *slot = armed.operations[i].run;
                const std::string what =
                    h.name + ": a callback that " + armed.operations[i].name + (other ? " from another thread" : "");
                // Named first: a try that crashes is then named too.
                std::fprintf(stderr, "lock try: %s\n", what.c_str());
                finishes(what.c_str(), armed.call);
                auto unused = std::exchange(*slot, nullptr);
                slot.reset();
                ++tries;
            }
        }
    }
    return tries;
}

}  // namespace qltest::locks
