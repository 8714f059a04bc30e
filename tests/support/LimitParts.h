// A layer's integer table dealt to several runs, so each CTest entry takes a
// share of the time: run `part` of `parts` holds a contiguous share of the
// steps, cut only where an operation's values end, so a sample is made again
// at most once per share. The shares are even in weight: a step weighs what
// the test says a step on its sample costs (painting a table with content
// costs several times what painting a button does), so each entry takes
// about the same time.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "support/ContentCalls.h"
#include "support/LimitCalls.h"
#include "support/SupervisedCalls.h"

namespace api_calls {

// The weight of one step on a sample (its class name, or "static"), against
// 1 for the cheapest: the same in every process, so every process deals the
// same shares.
using LimitWeightOf = int (*)(const std::string& sample);

inline std::string stepSample(const supervised::Step& step) {
    const size_t colon = step.group.find(": ");  // "sample: operation"
    return colon == std::string::npos ? std::string() : step.group.substr(0, colon);
}

inline supervised::Steps limitStepsPart(const supervised::Steps& all, int part, int parts,
                                        LimitWeightOf weightOf = nullptr) {
    std::vector<int64_t> weights;
    int64_t total = 0;
    for (const supervised::Step& step : all) {
        const int w = weightOf ? std::max(1, weightOf(stepSample(step))) : 1;
        weights.push_back(w);
        total += w;
    }
    supervised::Steps mine;
    int64_t before = 0;  // the weight of the steps before step i
    int64_t index = 0;  // the share the current step falls in
    for (size_t i = 0; i < all.size(); ++i) {
        // A share ends at its weight, but only where an operation's steps end.
        if (i > 0 && before * parts >= total * (index + 1) && all[i].group != all[i - 1].group) ++index;
        if (index == part) mine.push_back(all[i]);
        before += weights[i];
    }
    return mine;
}

// Where a layer's table runs a sample's steps (asked with `call` empty) or
// one operation's steps on it: beside other tests, with the display to
// itself (they move the focus, activate a window, capture the pointer or show
// on the desktop), or on this sample not at all (an operation that works on
// the native window it is given, whatever widget it is called on, is tried
// on one sample only).
enum class LimitRun { Beside, Display, Skipped };
using LimitRunOf = LimitRun (*)(const std::string& sample, const std::string& call);

inline LimitRun stepRun(LimitRunOf runOf, const supervised::Step& step) {
    const size_t colon = step.group.find(": ");  // "sample: operation"
    if (colon == std::string::npos) return LimitRun::Beside;
    const std::string sample = step.group.substr(0, colon);
    const LimitRun whole = runOf(sample, ""), own = runOf(sample, step.group.substr(colon + 2));
    return own == LimitRun::Skipped || whole == LimitRun::Beside ? own : whole;
}

// The steps that take the display, in one run.
inline supervised::Steps displaySteps(const std::vector<LimitCall>& calls, const LimitSamples& samples,
                                      LimitRunOf runOf) {
    supervised::Steps mine;
    for (supervised::Step& s : limitSteps(calls, samples, RecordValues::Ends))
        if (stepRun(runOf, s) == LimitRun::Display) mine.push_back(std::move(s));
    return mine;
}

// Share `part` of the steps that run beside other tests, with the shell
// behind; a sample that takes the display is not even made (the steps' list
// makes one of each).
inline supervised::Steps quietSteps(const std::vector<LimitCall>& calls, const LimitSamples& samples, LimitRunOf runOf,
                                    int part, int parts, LimitWeightOf weightOf = nullptr) {
    content::shellBehind() = true;
    static const LimitSamples quietSamples = [&] {
        LimitSamples q;
        for (const auto& [name, sample] : samples)
            if (runOf(name, "") == LimitRun::Beside) q.emplace(name, sample);
        return q;
    }();
    supervised::Steps quiet;
    for (supervised::Step& s : limitSteps(calls, quietSamples, RecordValues::Ends))
        if (stepRun(runOf, s) == LimitRun::Beside) quiet.push_back(std::move(s));
    return limitStepsPart(quiet, part, parts, weightOf);
}

}  // namespace api_calls

// The tests of a layer's integer table over runs, in suite `Suite`: every
// class has a sample; every call at every extreme ends in an answer. The
// steps limitRunOf sends to the display (see LimitRun) run in
// `Suite.StepsThatTakeTheDisplayEndInAnAnswer` (its entry takes the display);
// the rest are dealt to `Parts` runs, `Part/Suite##Run.Steps/k` holding share
// k, whose shell stays behind, beside other tests. The test defines
// limitSamples(), pendingLimits(), limitRunOf() and limitWeightOf (see
// LimitWeightOf), like QL_LIMIT_TESTS.
#define QL_LIMIT_TESTS_IN_PARTS(Suite, RunName, Parts)                                                     \
    TEST(Suite, TheTableCoversEveryClass) {                                                                \
        EXPECT_EQ(::api_calls::lines(::api_calls::limitProblems(limitSubjects, limitSamples())), "");      \
    }                                                                                                      \
    TEST(Suite, StepsThatTakeTheDisplayEndInAnAnswer) {                                                    \
        supervised::expectClean(std::string(RunName) + "-display", pendingLimits());                       \
    }                                                                                                      \
    class Suite##Run : public ::testing::TestWithParam<int> {};                                            \
    TEST_P(Suite##Run, EveryNumberAtItsLimitsEndsInAnAnswer) {                                             \
        supervised::expectClean(std::string(RunName) + "-" + std::to_string(GetParam()), pendingLimits()); \
    }                                                                                                      \
    INSTANTIATE_TEST_SUITE_P(Part, Suite##Run, ::testing::Range(0, Parts));                                \
    const bool registered##Suite = [] {                                                                    \
        supervised::runs()[std::string(RunName) + "-display"] = [] {                                       \
            return ::api_calls::displaySteps(limitCalls, limitSamples(), &limitRunOf);                     \
        };                                                                                                 \
        for (int part = 0; part < (Parts); ++part)                                                         \
            supervised::runs()[std::string(RunName) + "-" + std::to_string(part)] = [part] {               \
                return ::api_calls::quietSteps(limitCalls, limitSamples(), &limitRunOf, part, (Parts),     \
                                               &limitWeightOf);                                            \
            };                                                                                             \
        return true;                                                                                       \
    }();
