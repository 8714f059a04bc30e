// A layer's integer table dealt to several runs, so each CTest entry takes a
// share of the time: run `part` of `parts` holds a contiguous share of the
// steps, cut only where an operation's values end, so a sample is made again
// at most once per share.
#pragma once

#include <string>

#include "support/LimitCalls.h"
#include "support/SupervisedCalls.h"

namespace api_calls {

inline supervised::Steps limitStepsPart(const supervised::Steps& all, int part, int parts) {
    supervised::Steps mine;
    const size_t share = (all.size() + static_cast<size_t>(parts) - 1) / static_cast<size_t>(parts);
    size_t index = 0;  // the share the current step falls in
    for (size_t i = 0; i < all.size(); ++i) {
        // A share ends at its size, but only where an operation's steps end.
        if (i > 0 && i >= share * (index + 1) && all[i].group != all[i - 1].group) ++index;
        if (static_cast<int>(index) == part) mine.push_back(all[i]);
    }
    return mine;
}

}  // namespace api_calls

// The tests of a layer's integer table over `Parts` runs, in suite `Suite`:
// every class has a sample; every call at every extreme ends in an answer,
// run `Part/Suite##Run.Steps/k` holding share k. The test defines
// limitSamples() and pendingLimits(), like QL_LIMIT_TESTS.
#define QL_LIMIT_TESTS_IN_PARTS(Suite, RunName, Parts)                                                                \
    TEST(Suite, TheTableCoversEveryClass) {                                                                           \
        EXPECT_EQ(::api_calls::lines(::api_calls::limitProblems(limitSubjects, limitSamples())), "");                 \
    }                                                                                                                 \
    class Suite##Run : public ::testing::TestWithParam<int> {};                                                       \
    TEST_P(Suite##Run, EveryNumberAtItsLimitsEndsInAnAnswer) {                                                        \
        supervised::expectClean(std::string(RunName) + "-" + std::to_string(GetParam()), pendingLimits());            \
    }                                                                                                                 \
    INSTANTIATE_TEST_SUITE_P(Part, Suite##Run, ::testing::Range(0, Parts));                                           \
    const bool registered##Suite = [] {                                                                               \
        for (int part = 0; part < (Parts); ++part)                                                                    \
            supervised::runs()[std::string(RunName) + "-" + std::to_string(part)] = [part] {                          \
                return ::api_calls::limitStepsPart(::api_calls::limitSteps(limitCalls, limitSamples()), part, Parts); \
            };                                                                                                        \
        return true;                                                                                                  \
    }();
