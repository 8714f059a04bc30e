// QL_INVARIANT stops the program at a broken rule in the test builds and
// costs nothing in Release, where its condition is never evaluated.
#include <gtest/gtest.h>

#include "kit/kithelper/Invariant.h"

// Counts the evaluations of a condition in a translation unit built as
// Release builds are (InvariantReleaseBuild.cpp).
int releaseBuildEvaluations();

namespace {

int evaluations = 0;

bool counted(bool value) {
    ++evaluations;
    return value;
}

}  // namespace

TEST(Invariant, TestBuildsCheckThem) { EXPECT_EQ(QL_INVARIANTS_CHECKED, 1); }

TEST(Invariant, HoldingRuleEvaluatesOnceAndGoesOn) {
    evaluations = 0;
    QL_INVARIANT(counted(true));
    EXPECT_EQ(evaluations, 1);
}

TEST(InvariantDeathTest, BrokenRuleStopsNamingConditionFileAndLine) {
    int items = 2;
    EXPECT_DEATH(QL_INVARIANT(items == 3), "InvariantTest\\.cpp:[0-9]+: invariant failed: items == 3");
}

TEST(Invariant, ReleaseBuildNeverEvaluatesTheCondition) { EXPECT_EQ(releaseBuildEvaluations(), 0); }
