// A tally a few ways of a lifetime table (support/Lifetimes.h) keep, with the
// reason, while the others of the row are still compared on it.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "support/Lifetimes.h"

namespace qltest::lifetimes {

// `ways` with `tally` held, for `why`, by the ways named in `names`.
inline std::vector<Way> holding(std::vector<Way> ways, std::initializer_list<const char*> names,
                                const std::string& tally, const std::string& why) {
    for (Way& w : ways)
        for (const char* n : names)
            if (w.name == n) w.held[tally] = why;
    return ways;
}

}  // namespace qltest::lifetimes
