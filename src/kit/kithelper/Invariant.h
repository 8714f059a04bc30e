// Rules the code states about its own data, checked where they are stated.
//
// QL_INVARIANT(condition) stops the program, naming the condition, file and
// line, when the condition is false. It is checked in Debug builds and in the
// sanitizer build, and compiled out of Release builds: there the condition is
// still parsed and type-checked but never evaluated, so it must have no
// effects the program relies on.
//
// It is for faults in this code only. A caller's mistake (a null argument, an
// index out of range, a widget used after dispose) raises an exception that
// says what was wrong, through the toolkit's errors or the framework's
// Assert, in every build: callers can catch those, and nobody can catch this.
// Stopping without unwinding also keeps the rule that no exception passes
// through a native frame.
#pragma once

#include <cstdio>
#include <cstdlib>

#if !defined(NDEBUG) || defined(QL_CHECK_INVARIANTS)
#define QL_INVARIANTS_CHECKED 1
#else
#define QL_INVARIANTS_CHECKED 0
#endif

namespace kit::kithelper::detail {

[[noreturn]] inline void invariantFailed(const char* condition, const char* file, int line) noexcept {
    std::fprintf(stderr, "%s:%d: invariant failed: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace kit::kithelper::detail

#if QL_INVARIANTS_CHECKED
#define QL_INVARIANT(condition) \
    ((condition) ? static_cast<void>(0) : ::kit::kithelper::detail::invariantFailed(#condition, __FILE__, __LINE__))
#else
#define QL_INVARIANT(condition) static_cast<void>(sizeof(!(condition)))
#endif
