// Time limits in tests (how long a wait for another process may last, how
// long an operation may take), stretched when a whole run is slowed on
// purpose: scripts/heapcheck.sh runs every program many times slower and says
// by how much in QL_TEST_TIME_SCALE. A wait ends as soon as its condition
// holds, so a longer limit costs a passing test nothing; a bound on an
// operation's time is stretched only where what it guards against takes far
// longer still.
#pragma once

#include <cstdlib>

namespace qltest {

// The factor QL_TEST_TIME_SCALE gives: a whole number from 1 to 1000; 1 when
// it is unset or anything else.
inline int timeScale() {
    static const int scale = [] {
        const char* text = std::getenv("QL_TEST_TIME_SCALE");
        if (!text || !*text) return 1;
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        return *end == '\0' && n >= 1 && n <= 1000 ? static_cast<int>(n) : 1;
    }();
    return scale;
}

// A limit of `ms` milliseconds, stretched by the factor (at most 1000 times a
// limit of a few minutes: well inside an int).
inline int scaledMs(int ms) { return ms * timeScale(); }

}  // namespace qltest
