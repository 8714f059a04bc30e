// Every number the framework's window-free helpers take, at its limits: each
// static operation with a number parameter or a point or rectangle
// (LimitCalls.inc, generated from the headers), once per number with each
// extreme. Each must end in an answer (support/LimitCalls.h).
#include <gtest/gtest.h>

#include "support/LimitCalls.h"

namespace api_calls {
// The point beside the one tried.
template <>
struct Live<kit::graphics::Point> {
    static kit::graphics::Point* get(Fixture& f) { return &f.keep(kit::graphics::Point(0, 0)); }
};
}  // namespace api_calls

#include "LimitCalls.inc"

using namespace api_calls;

namespace {

// The helpers are static: no class needs a sample.
const LimitSamples& limitSamples() {
    static const LimitSamples s = {};
    return s;
}

const std::vector<supervised::Pending>& pendingLimits() {
    static const std::vector<supervised::Pending> p = {};
    return p;
}

}  // namespace

QL_LIMIT_TESTS(UtilLimits, "util")

int main(int argc, char** argv) { return supervised::main(argc, argv); }
