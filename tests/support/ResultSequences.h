// A changed object answers as a fresh one: seeded random sequences of
// ordinary operations on a stateful object, after each of which every query
// of a table answers what an object made directly with the object's final
// content answers.
//
// A check gives how its object is made, a table of operations (each with a
// weight, and a log line saying what it did), how a fresh object is made
// from a changed one's content, how both are brought to rest before they are
// asked (events handled, lazily measured parts measured), and a table of
// queries whose answers are compared as text. Each sequence is named by its
// seed, printed before it runs (so a crash names it too); a difference
// answers the seed, the steps taken and each query that differs, so a
// failing seed becomes a plain test (`runSequence` with that seed).
//
// The seeds run are `first .. first + count - 1`, fixed so that CI repeats
// them; QL_RESULT_SEEDS=FIRST:COUNT runs others (e.g. a new range while
// looking for faults).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace result {

// The random source of one sequence and the record of what it did.
class Steps {
public:
    explicit Steps(uint32_t seed) : rng_(seed) {}
    // A number in [0, n); 0 when n is not positive.
    int below(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    // A number in [low, high]; low when the range is empty.
    int between(int low, int high) { return high <= low ? low : low + below(high - low + 1); }
    bool chance(int percent) { return below(100) < percent; }
    template <class T>
    const T& pick(const std::vector<T>& from) {
        return from[static_cast<size_t>(below(static_cast<int>(from.size())))];
    }
    void note(std::string line) { log_.push_back(std::move(line)); }
    const std::vector<std::string>& log() const { return log_; }

private:
    std::mt19937 rng_;
    std::vector<std::string> log_;
};

// One ordinary operation: how often it is drawn, and what it does (it notes
// in `steps` what it did, as a call a plain test can repeat).
template <class Subject>
struct Operation {
    const char* name;
    int weight;
    std::function<void(Subject&, Steps&)> apply;
};

// One query; its answer as text, so any kind of answer compares and prints.
template <class Subject>
struct Query {
    const char* name;
    std::function<std::string(Subject&)> answer;
};

template <class Subject>
struct Check {
    std::function<std::unique_ptr<Subject>()> make;
    std::vector<Operation<Subject>> operations;
    // An object made directly with the changed one's content and settings.
    std::function<std::unique_ptr<Subject>(Subject& changed)> fresh;
    // Brings an object to rest before it is asked (may be empty).
    std::function<void(Subject&)> settle;
    std::vector<Query<Subject>> queries;
    int steps = 12;  // operations per sequence
};

// The steps of one sequence and each query whose answers differ.
struct Outcome {
    uint32_t seed = 0;
    std::vector<std::string> steps;
    std::vector<std::string> differences;  // "query: changed X, fresh Y"
    bool same() const { return differences.empty(); }
    std::string describe() const {
        std::string s = "seed " + std::to_string(seed) + ", steps:\n";
        for (const std::string& step : steps) s += "  " + step + "\n";
        s += "differs from a fresh object in:\n";
        for (const std::string& d : differences) s += "  " + d + "\n";
        return s;
    }
};

// Runs the sequence of one seed and compares the object with a fresh one.
template <class Subject>
Outcome runSequence(const Check<Subject>& check, uint32_t seed) {
    std::fprintf(stderr, "[ result ] seed %u\n", seed);
    std::fflush(stderr);
    int total = 0;
    for (const auto& operation : check.operations) total += operation.weight;
    Steps steps(seed);
    std::unique_ptr<Subject> changed = check.make();
    for (int i = 0; i < check.steps && total > 0; ++i) {
        int draw = steps.below(total);
        for (const auto& operation : check.operations) {
            if (draw < operation.weight) {
                operation.apply(*changed, steps);
                break;
            }
            draw -= operation.weight;
        }
    }
    std::unique_ptr<Subject> fresh = check.fresh(*changed);
    if (check.settle) {
        check.settle(*changed);
        check.settle(*fresh);
    }
    Outcome outcome;
    outcome.seed = seed;
    outcome.steps = steps.log();
    for (const auto& query : check.queries) {
        const std::string a = query.answer(*changed), b = query.answer(*fresh);
        if (a != b) outcome.differences.push_back(std::string(query.name) + ": changed " + a + ", fresh " + b);
    }
    return outcome;
}

// The seeds a run tries: `first .. first + count - 1`, or QL_RESULT_SEEDS.
inline std::vector<uint32_t> seeds(uint32_t first, int count) {
    if (const char* chosen = std::getenv("QL_RESULT_SEEDS")) {
        unsigned long from = 0, n = 0;
        if (std::sscanf(chosen, "%lu:%lu", &from, &n) == 2) {
            first = static_cast<uint32_t>(from);
            count = static_cast<int>(n);
        }
    }
    std::vector<uint32_t> all;
    for (int i = 0; i < count; ++i) all.push_back(first + static_cast<uint32_t>(i));
    return all;
}

// A seed whose sequence shows a known fault another change is fixing, with
// the reason; it must still differ, so the list only shrinks.
struct Pending {
    uint32_t seed;
    const char* reason;
};

// Runs every seed; answers one message per seed that differs and is not
// pending, and per pending seed that no longer differs.
template <class Subject>
std::vector<std::string> failures(const Check<Subject>& check, const std::vector<uint32_t>& which,
                                  const std::vector<Pending>& pending = {}) {
    std::vector<std::string> messages;
    for (uint32_t seed : which) {
        const Pending* known = nullptr;
        for (const Pending& p : pending)
            if (p.seed == seed) known = &p;
        const Outcome outcome = runSequence(check, seed);
        if (!outcome.same() && !known) messages.push_back(outcome.describe());
        if (outcome.same() && known)
            messages.push_back("seed " + std::to_string(seed) + " no longer differs (" + known->reason +
                               "): take it off the PENDING list");
    }
    return messages;
}

// Text forms of the usual answers.
inline std::string text(int a) { return std::to_string(a); }
inline std::string text(int a, int b) { return std::to_string(a) + "," + std::to_string(b); }
inline std::string text(int x, int y, int w, int h) { return text(x, y) + " " + text(w, h); }

}  // namespace result
