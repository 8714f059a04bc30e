// Random operations checked against a plain model of what they should do.
//
// A model test runs a number of seeds; each seed drives one random sequence
// of operations on the real object and on the model and compares the two
// after every step. Every step is written to the run's log, so a failure
// prints its seed and the steps that led to it, and the same sequence runs
// again with QL_MODEL_SEED=<seed>.
//
// Environment (read once per test; all optional):
//   QL_MODEL_SEED=n      run seed n only (replay a failure)
//   QL_MODEL_SEEDS=n     run n seeds instead of the test's own count
//   QL_MODEL_FIRST=n     the first seed (default 1): a long run starts elsewhere
//   QL_MODEL_SECONDS=s   stop starting new seeds after s seconds
//   QL_MODEL_TRACE=1     also print each step as it starts (a crash loses the log)
// Without them the seeds are fixed, so CI runs the same sequences each time.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace model_test {

// `text` in double quotes, printable ASCII as it is and every other byte in
// hex, so texts with breaks, NULs and any script print on one line.
inline std::string quoted(std::string_view text) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out + "\"";
}

// A failed comparison: stops the seed's run, which the driver reports.
struct Mismatch {
    std::string what;
};

template <typename T>
std::string show(const T& value) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>)
        return model_test::quoted(value);
    else
        return ::testing::PrintToString(value);
}

// Runs `f` when the scope ends, also when a mismatch stops the trial: what
// the trial made is disposed either way.
template <typename F>
struct Finally {
    F f;
    ~Finally() { f(); }
};

// One seed's trial: its random source and its log of steps.
class Trial {
public:
    explicit Trial(uint64_t seed) : seed_(seed), rng_(seed) {}

    uint64_t seed() const { return seed_; }
    // A number in lo .. hi, both included.
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    // True with probability 1 / n.
    bool oneIn(int n) { return between(1, n) == 1; }
    template <typename T>
    const T& pick(const std::vector<T>& from) {
        return from[static_cast<size_t>(between(0, static_cast<int>(from.size()) - 1))];
    }

    // Writes one step; `parts` are streamed one after the other.
    template <typename... Parts>
    void step(const Parts&... parts) {
        std::ostringstream line;
        (line << ... << parts);
        steps_.push_back(line.str());
        if (trace())
            std::fprintf(stderr, "seed %llu step %zu: %s\n", static_cast<unsigned long long>(seed_), steps_.size() - 1,
                         steps_.back().c_str());
    }
    const std::vector<std::string>& steps() const { return steps_; }

    void expect(bool condition, const std::string& what) {
        if (!condition) throw Mismatch{what};
    }
    template <typename A, typename B>
    void expectEq(const A& actual, const B& expected, const std::string& what) {
        if (!(actual == expected)) throw Mismatch{what + ": " + show(actual) + ", model " + show(expected)};
    }

private:
    static bool trace() {
        static const bool on = [] {
            const char* v = std::getenv("QL_MODEL_TRACE");
            return v && *v && *v != '0';
        }();
        return on;
    }

    uint64_t seed_;
    std::mt19937_64 rng_;
    std::vector<std::string> steps_;
};

namespace detail {
inline long long envNumber(const char* name, long long fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    const long long n = std::strtoll(v, &end, 10);
    return end && *end == '\0' ? n : fallback;
}

// What the run's log shows: the first steps and the last ones, so a long
// sequence still prints in full where it matters.
inline std::string formatSteps(const std::vector<std::string>& steps) {
    constexpr size_t kHead = 20, kTail = 200;
    std::ostringstream out;
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps.size() > kHead + kTail && i == kHead)
            out << "  ... " << (steps.size() - kHead - kTail) << " steps ...\n";
        if (steps.size() > kHead + kTail && i >= kHead && i < steps.size() - kTail) continue;
        out << "  " << i << ": " << steps[i] << "\n";
    }
    return out.str();
}
}  // namespace detail

// Runs `body(run)` once per seed (see the environment above) and reports the
// first mismatch or unexpected exception of each failing seed with its steps.
template <typename Body>
void forEachSeed(int defaultCount, Body body) {
    const long long only = detail::envNumber("QL_MODEL_SEED", -1);
    const long long first = only >= 0 ? only : detail::envNumber("QL_MODEL_FIRST", 1);
    const long long count = only >= 0 ? 1 : detail::envNumber("QL_MODEL_SEEDS", defaultCount);
    const long long seconds = detail::envNumber("QL_MODEL_SECONDS", -1);
    const auto started = std::chrono::steady_clock::now();
    int failures = 0;
    long long ran = 0;
    for (long long n = 0; n < count; ++n) {
        if (seconds >= 0 && std::chrono::steady_clock::now() - started > std::chrono::seconds(seconds)) break;
        const uint64_t seed = static_cast<uint64_t>(first + n);
        Trial run(seed);
        std::string failure;
        try {
            body(run);
        } catch (const Mismatch& m) {
            failure = m.what;
        } catch (const std::exception& e) {
            failure = std::string("unexpected exception: ") + e.what();
        }
        ++ran;
        if (!failure.empty()) {
            ADD_FAILURE() << "seed " << seed << ": " << failure << "\nreplay with QL_MODEL_SEED=" << seed
                          << "\nsteps:\n"
                          << detail::formatSteps(run.steps());
            // A fault usually fails many seeds: a few reports say enough.
            if (++failures == 3) break;
        }
    }
    std::printf("model run: %lld seeds from %lld\n", ran, first);
}

// The plain model of a tree: nodes owning their children, each knowing its
// parent. `Node` has `Node* parent` and `std::vector<std::unique_ptr<Node>>
// children`.
template <class Node>
struct Forest {
    std::vector<std::unique_ptr<Node>> roots;

    // The siblings of the children of `parent` (null: the roots).
    std::vector<std::unique_ptr<Node>>& siblings(Node* parent) { return parent ? parent->children : roots; }
    // Every node in depth-first order.
    std::vector<Node*> allNodes() {
        std::vector<Node*> out;
        std::function<void(std::vector<std::unique_ptr<Node>>&)> walk = [&](auto& list) {
            for (auto& n : list) {
                out.push_back(n.get());
                walk(n->children);
            }
        };
        walk(roots);
        return out;
    }
    Node* randomNode(Trial& run) {
        const std::vector<Node*> nodes = allNodes();
        return nodes.empty() ? nullptr : run.pick(nodes);
    }
    // The node's place as indexes from the root ("tree/0/2"), for the log.
    std::string where(Node* n) {
        if (!n) return "tree";
        auto& list = siblings(n->parent);
        const auto at = std::find_if(list.begin(), list.end(), [&](auto& c) { return c.get() == n; }) - list.begin();
        return where(n->parent) + "/" + std::to_string(at);
    }
};

}  // namespace model_test
