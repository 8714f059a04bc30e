// The two scope guards every layer uses: a variable set for a scope, and a
// step run at its end unless released. Each must undo on an exception too.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <type_traits>

#include "kit/kithelper/Scopes.h"

namespace {

using kit::kithelper::atExit;
using kit::kithelper::FlagScope;
using kit::kithelper::OnExit;

// Neither guard can be copied or moved, so only one object per scope can restore the variable or
// run the step.
static_assert(!std::is_copy_constructible_v<FlagScope<bool>> && !std::is_move_constructible_v<FlagScope<bool>>);
static_assert(!std::is_copy_assignable_v<FlagScope<bool>> && !std::is_move_assignable_v<FlagScope<bool>>);
using Step = decltype([] {});
static_assert(!std::is_copy_constructible_v<OnExit<Step>> && !std::is_move_constructible_v<OnExit<Step>>);
static_assert(!std::is_copy_assignable_v<OnExit<Step>> && !std::is_move_assignable_v<OnExit<Step>>);

TEST(FlagScope, RestoresWhatItFoundAlsoWhenNested) {
    // Each case: the flag before the scope and the value the scope sets.
    struct Case {
        bool before, set;
    };
    // The four cases cover every pairing of the value before and the value set, including setting
    // the value already there.
    for (const Case c : {Case{false, true}, Case{true, true}, Case{true, false}, Case{false, false}}) {
        bool flag = c.before;
        {
            FlagScope scope(flag, c.set);
            EXPECT_EQ(flag, c.set);
            {
                // The inner guard sets the opposite value, and at its end flag returns to the
                // outer guard's value, not to c.before, because each guard restores what it found
                // itself.
                FlagScope inner(flag, !c.set);
                EXPECT_EQ(flag, !c.set);
            }
            EXPECT_EQ(flag, c.set);
        }
        EXPECT_EQ(flag, c.before);
    }
}

TEST(FlagScope, OneArgumentSetsAFlagAndOtherTypesWork) {
    bool flag = false;
    {
        FlagScope busy(flag);
        EXPECT_TRUE(flag);
    }
    EXPECT_FALSE(flag);

    std::string text = "old";
    const int* pointer = nullptr;
    const int value = 3;
    {
        // Other types work the same way: a string and a pointer are each put back to what they
        // held on entry.
        FlagScope t(text, "new");
        FlagScope p(pointer, &value);
        EXPECT_EQ(text, "new");
        EXPECT_EQ(pointer, &value);
    }
    EXPECT_EQ(text, "old");
    EXPECT_EQ(pointer, nullptr);
}

TEST(FlagScope, AGivenExitValueIsLeftWhateverWasThereBefore) {
    bool running = true;  // an outer run that this one ends, as the code says
    {
        // With atExit the last argument is what the variable holds after the scope, whatever was
        // there on entry: here true before and false after.
        FlagScope scope(running, true, atExit, false);
        EXPECT_TRUE(running);
    }
    EXPECT_FALSE(running);

    int depth = 7;
    { FlagScope scope(depth, 1, atExit, 0); }
    EXPECT_EQ(depth, 0);
}

TEST(OnExit, RunsOnceAtTheEndUnlessReleased) {
    int runs = 0;
    {
        OnExit step([&] { ++runs; });
    }
    EXPECT_EQ(runs, 1);
    {
        OnExit step([&] { ++runs; });
        // A second release changes nothing, and the step still does not run.
        step.release();
        step.release();
    }
    EXPECT_EQ(runs, 1);
}

TEST(Scopes, AnExceptionLeavingTheScopeStillUndoes) {
    bool flag = false;
    bool ended = true;
    int runs = 0, releasedRuns = 0;
    // All four guards unwind as the throw leaves the block: flag goes back to false, ended gets
    // its exit value true, the live step runs once, and the released one never runs.
    EXPECT_THROW(
        {
            FlagScope scope(flag, true);
            FlagScope fixed(ended, false, atExit, true);
            OnExit step([&] { ++runs; });
            OnExit released([&] { ++releasedRuns; });
            released.release();
            throw std::runtime_error("listener failed");
        },
        std::runtime_error);
    EXPECT_FALSE(flag);
    EXPECT_TRUE(ended);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(releasedRuns, 0);
}

}  // namespace
