/*
 * Exercises the kit runtime's System facilities and its exit reporting: array copies with overlap
 * and bounds checks, fixed properties, a millisecond clock, bound Runnables, and the report
 * printed when an exception escapes runMain. Scenarios that must end the process run in a child
 * started through ChildProcess::run by name. main hands the same names, with their bodies, to
 * ChildProcess::main. Expected child output uses \r\n line ends.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <thread>

#include "ChildProcess.h"
#include "kit/kithelper/Runnable.h"
#include "kit/kithelper/System.h"
#include "kit/kithelper/utils.h"

using namespace kit::kithelper;
using ql_test::ChildProcess;

namespace {

// Builds 0, 1, ..., n-1, so each element's value is its index and a shifted copy shows where every
// value came from.
std::vector<int32_t> iota(int n) {
    std::vector<int32_t> v(static_cast<size_t>(n));
    std::iota(v.begin(), v.end(), 0);
    return v;
}

}  // namespace

TEST(ArrayCopy, ShiftsWithinOneArrayInBothDirections) {
    std::vector<int32_t> up = iota(7);
    // Copying up within one array must act as if through a temporary: dst[1..5] gets the original
    // 0..4, not a repeated 0, and the last element 6 is untouched.
    System::copyIntArray(up, 0, up, 1, 5);
    EXPECT_EQ(up, (std::vector<int32_t>{0, 0, 1, 2, 3, 4, 6}));

    std::vector<int32_t> down = iota(7);
    // Copying down: dst[0..4] takes 1..5, and index 5 keeps its old 5.
    System::copyIntArray(down, 1, down, 0, 5);
    EXPECT_EQ(down, (std::vector<int32_t>{1, 2, 3, 4, 5, 5, 6}));

    // Two views of the same storage count as one array.
    std::vector<int32_t> v = iota(6);
    // The source view starts at v[1], so source offset 0 is v[1]; the values 1, 2, 3 land in
    // v[2..4], giving 0, 1, 1, 2, 3, 5.
    System::copyIntArray(std::span<const int32_t>(v).subspan(1), 0, std::span<int32_t>(v), 2, 3);
    EXPECT_EQ(v, (std::vector<int32_t>{0, 1, 1, 2, 3, 5}));
}

TEST(ArrayCopy, BetweenArraysAndElementKinds) {
    std::vector<std::string> src = {"a", "b", "c"}, dst(4);
    // Copies src[1..2] into dst[2..3]; dst[0..1] keep their default empty strings.
    System::copyStringArray(src, 1, dst, 2, 2);
    EXPECT_EQ(dst, (std::vector<std::string>{"", "", "b", "c"}));

    // Object references keep their counts right across an overlapping shift.
    Ref<Object> a = make<Object>(), b = make<Object>();
    std::vector<Ref<Object>> objs = {a, b, nullptr};
    System::copyObjectArray(objs, 0, objs, 1, 2);
    EXPECT_EQ(objs[1], a);
    EXPECT_EQ(objs[2], b);
    objs.clear();
    // Once the vector is cleared, only the locals a and b hold the objects, so a count of 1 means
    // the shift left no extra or missing reference.
    EXPECT_EQ(a->refCount(), 1u);
    EXPECT_EQ(b->refCount(), 1u);

    std::vector<std::vector<int>> rows = {{1}, {2, 2}}, moved(2);
    // Nested vectors are copied element by element, so moved ends equal to rows.
    System::copyControlArrayArray(rows, 0, moved, 0, 2);
    EXPECT_EQ(moved, rows);
}

TEST(ArrayCopy, ChecksPositionsAndLength) {
    std::vector<int32_t> a = iota(4), b(4, -1);
    // Length 0 at the very ends changes nothing.
    System::copyIntArray(a, 4, b, 4, 0);
    EXPECT_EQ(b, std::vector<int32_t>(4, -1));
    struct Case {
        int sp, dp, n;
    } bad[] = {{0, 0, 5}, {1, 0, 4}, {0, 1, 4}, {-1, 0, 1}, {0, -1, 1}, {0, 0, -1}, {5, 0, 0}};
    for (const Case& c : bad) {
        EXPECT_THROW(System::copyIntArray(a, c.sp, b, c.dp, c.n), IndexOutOfBoundsException)
            << c.sp << " " << c.dp << " " << c.n;
        // The check comes before any element is written, so b stays all -1 after each refusal.
        EXPECT_EQ(b, std::vector<int32_t>(4, -1));  // nothing copied
    }
}

TEST(System, Properties) {
    EXPECT_EQ(System::getProperty("os.name"), "linux");
    EXPECT_EQ(System::getProperty("file.separator"), "/");
    // user.home is present but empty, while unknown keys give nullopt.
    EXPECT_EQ(System::getProperty("user.home"), "");
    EXPECT_EQ(System::getProperty("kit.anything"), std::nullopt);
    EXPECT_EQ(System::getProperty("java.version"), std::nullopt);
}

TEST(System, ClockCountsMillisecondsSinceYearOne) {
    // The two readings lie inside a span the steady clock measures, so the
    // check holds however long the loaded machine keeps the test waiting.
    const auto outerStart = std::chrono::steady_clock::now();
    int64_t t0 = System::getTimeMillis();
    // 2020-01-01 is 63,713,433,600 s after 0001-01-01.
    EXPECT_GT(t0, 63713433600000LL);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int64_t d = System::getTimeMillis() - t0;
    const auto outer =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - outerStart).count();
    // The sleep asks for 200 ms and 150 allows for a coarse clock; a unit of seconds would give d
    // of 0 and fail here, while microseconds would give about 200000 and fail the upper bound.
    EXPECT_GE(d, 150);
    EXPECT_LE(d, outer + 50);  // milliseconds, not a finer or coarser unit
}

TEST(Runnable, FromDelegateBindsItsValues) {
    int sum = 0;
    Ref<Runnable> r = Runnable::fromDelegate(
        [&sum](int a, const std::string& s) { sum += a + static_cast<int>(s.size()); }, 2, std::string("abc"));
    // 2 and "abc" are bound once; each run adds 2 + 3 = 5, so two runs give 10.
    r->run();
    r->run();
    EXPECT_EQ(sum, 10);
}

TEST(ExitReport, NamesClassPlaceMessageAndTrace) {
    ql_test::ChildResult r = ChildProcess::run("escape");
    EXPECT_EQ(r.exitCode, 1);
    // The report is the class name, @, file(line): message, a dashed separator, then each trace
    // line.
    EXPECT_EQ(r.out, "kit.kithelper.IOException@lib/io.d(17): disk gone\r\n----------------\r\nat one\r\nat two\r\n");
}

TEST(ExitReport, ForeignExceptionsAndNormalExit) {
    StringPrinter p;
    EXPECT_EQ(utils::reportUncaught(std::make_exception_ptr(std::runtime_error("boom")), p), 1);
    EXPECT_EQ(p.lines, (std::vector<std::string>{"std.runtime_error@(0): boom", "----------------"}));
    // With no exception, runMain returns the body's own result.
    EXPECT_EQ(utils::runMain([] { return 7; }), 7);
}

TEST(System, OutputIsNotImplemented) {
    ql_test::ChildResult r = ChildProcess::run("output");
    EXPECT_EQ(r.exitCode, 1);
    // print on System::Output does not return; the child ends with the not-implemented report on
    // standard error.
    EXPECT_NE(r.err.find("implementation missing in file "), std::string::npos);
    EXPECT_NE(r.err.find("System.cpp line "), std::string::npos);
}

int main(int argc, char** argv) {
    return ChildProcess::main(
        argc, argv, {{"output", []() -> int { System::Output().print("x"); }}, {"escape", [] {
                                                                                    return utils::runMain([]() -> int {
                                                                                        IOException e("disk gone",
                                                                                                      "lib/io.d", 17);
                                                                                        e.trace = {"at one", "at two"};
                                                                                        throw e;
                                                                                    });
                                                                                }}});
}
