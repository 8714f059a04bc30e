// Built as a Release build is: no checking of invariants whatever the rest of
// the test program uses. Nothing else is included, so no inline function is
// seen here with the other definition of the macro.
#ifndef NDEBUG
#define NDEBUG
#endif
#undef QL_CHECK_INVARIANTS

#include "kit/kithelper/Invariant.h"

static_assert(QL_INVARIANTS_CHECKED == 0);

int releaseBuildEvaluations() {
    int evaluations = 0;
    // Broken, and with an effect: neither the stop nor the effect happens.
    QL_INVARIANT(++evaluations < 0);
    return evaluations;
}
