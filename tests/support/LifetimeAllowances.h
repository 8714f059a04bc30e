// A growth of a tally a few ways of a lifetime table (support/Lifetimes.h)
// may show, in bytes or objects over all the way's runs, with the reason;
// more than that still fails, and the row's other ways are compared as
// before.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "support/Lifetimes.h"

namespace qltest::lifetimes {

// `ways` with a growth of `tally` up to `amount` allowed, for `why`, to the
// ways named in `names`.
inline std::vector<Way> allowing(std::vector<Way> ways, std::initializer_list<const char*> names,
                                 const std::string& tally, long long amount, const std::string& why) {
    for (Way& w : ways)
        for (const char* n : names)
            if (w.name == n) w.allowed[tally] = {amount, why};
    return ways;
}

}  // namespace qltest::lifetimes
