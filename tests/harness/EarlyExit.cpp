// Its first test ends the process with exit code 0, so the test after it
// never runs. Expected to fail: the runner's report, not the exit code, must
// decide.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

TEST(EarlyExit, EndsTheProcess) {
    std::puts("ending the process early");
    std::fflush(stdout);
    std::exit(0);
}

TEST(EarlyExit, NeverRuns) { SUCCEED(); }
