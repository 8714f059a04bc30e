// What the integer tests of every layer share. A layer's integer table
// (LimitCalls.inc beside its test, generated from the headers by
// tools/api-calls/generate.py) lists every public operation with a number
// parameter, once per such parameter, and every public number field of the
// layouts and layout data. The test gives a live sample with content per
// class (and its count: items, characters, children); each call is made on a
// sample once per extreme (INT_MIN, -1, 0, the count, the count + 1,
// INT_MAX / 2, INT_MAX; for a floating-point number NaN, the infinities, -1,
// 0, 3e9 and 1e39), the other integer parameters at 0 and, where there are
// any, at 1 (an overflow often needs a start past 0) and at -1 (the toolkit's
// DEFAULT, which sends a size or a hint down another path) too. The sample is
// then laid out and painted.
//
// The values of one operation share a sample: it is made before the first,
// and made again after a value that ended in a fault or disposed it. An
// operation that only answers (a const one, or one that gets, asks or
// computes) leaves it as it was: the next operation keeps it, and it is laid
// out and painted only after the last value. Making a widget with content
// and painting it costs far more than a call.
//
// A call must end in an answer: it returns, or raises one of the toolkit's
// errors (its index, argument or other error). Anything else is a fault: an
// exception of the standard library (an allocation that failed, an index
// the library caught), a stop by a check, a crash, or a call that takes more
// than a second (support/SupervisedCalls.h runs the calls in a child process
// and names the one that stopped or hung it).
#pragma once

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "kit/graphics/Point.h"
#include "kit/graphics/Rectangle.h"
#include "support/DisposedCalls.h"
#include "support/SupervisedCalls.h"

namespace api_calls {

enum class Number { Int, Real };

// One value tried: the integer or floating-point value of the parameter
// tried, and the value of the other integer parameters.
struct Extreme {
    int i = 0;
    double d = 0;
    int other = 0;
    std::string text;  // as the fault names it
};

struct LimitCall {
    std::string key;  // "Class.operation(parameters) parameter", or "Class.field"
    Number number;
    bool field;
    bool (*applies)(Object*);
    void (*thunk)(Call::Erased, Fixture&, Object*, const Extreme&);
    Call::Erased body;
    // The samples (class names) an operation of a layer below is tried on
    // here: those whose own class overrides it. Empty: every sample.
    std::vector<std::string> only = {};
    // The operation only answers about the object (see above).
    bool reads = false;
    // Every value gets a sample of its own: a listener the call adds stays on
    // the sample.
    bool fresh = false;
    // A static operation: made once, on no sample of the test's (see
    // limitSteps).
    bool isStatic = false;

    void run(Fixture& f, Object* o, const Extreme& v) const { thunk(body, f, o, v); }
    bool appliesTo(const std::string& sample, Object* o) const {
        return applies(o) && (only.empty() || std::find(only.begin(), only.end(), sample) != only.end());
    }
    // Whether the operation has integer parameters besides the one tried.
    bool hasOtherInts() const {
        const size_t open = key.find('('), close = key.find(')');
        if (field || open == std::string::npos || close == std::string::npos) return false;
        int ints = 0;
        std::string params = key.substr(open + 1, close - open - 1) + ",";
        for (size_t start = 0, comma; (comma = params.find(',', start)) != std::string::npos; start = comma + 1) {
            std::string p = params.substr(start, comma - start);
            while (!p.empty() && p.front() == ' ') p.erase(0, 1);
            if (p == "int") ++ints;
        }
        return ints > (number == Number::Int ? 1 : 0);
    }
};
template <class C>
void limitAs(Call::Erased body, Fixture& f, Object* o, const Extreme& v) {
    reinterpret_cast<void (*)(Fixture&, C&, const Extreme&)>(body)(f, dynamic_cast<C&>(*o), v);
}
template <class C>
LimitCall limitCall(const char* key, Number number, void (*body)(Fixture&, C&, const Extreme&),
                    std::vector<std::string> only = {}) {
    return {key, number, false, &isA<C>, &limitAs<C>, reinterpret_cast<Call::Erased>(body), std::move(only)};
}
template <class C>
LimitCall limitQuery(const char* key, Number number, void (*body)(Fixture&, C&, const Extreme&),
                     std::vector<std::string> only = {}) {
    LimitCall c = limitCall<C>(key, number, body, std::move(only));
    c.reads = true;
    return c;
}
// A listener the call adds to the sample sets a field of the events it
// receives; the sample's exercise makes those events.
template <class C>
LimitCall limitEvent(const char* key, Number number, void (*body)(Fixture&, C&, const Extreme&)) {
    LimitCall c = limitCall<C>(key, number, body);
    c.fresh = true;
    return c;
}
inline void limitStaticAs(Call::Erased body, Fixture& f, Object*, const Extreme& v) {
    reinterpret_cast<void (*)(Fixture&, const Extreme&)>(body)(f, v);
}
// A static operation of class C.
template <class C>
LimitCall limitStatic(const char* key, Number number, void (*body)(Fixture&, const Extreme&)) {
    LimitCall c{key, number, false, &isA<C>, &limitStaticAs, reinterpret_cast<Call::Erased>(body)};
    c.reads = true;
    c.isStatic = true;
    return c;
}
template <class C>
LimitCall limitField(const char* key, Number number, void (*body)(Fixture&, C&, const Extreme&)) {
    return {key, number, true, &isA<C>, &limitAs<C>, reinterpret_cast<Call::Erased>(body)};
}

// A point argument whose coordinates are the values tried; it lives until
// the next one is made (a call may keep its address no longer than that).
inline kit::graphics::Point* limitPoint(int x, int y) {
    static kit::graphics::Point p(0, 0);
    p = kit::graphics::Point(x, y);
    return &p;
}

// A rectangle argument whose fields are the values tried, kept as a point is.
inline kit::graphics::Rectangle* limitRectangle(int x, int y, int width, int height) {
    static kit::graphics::Rectangle r(0, 0, 0, 0);
    r = kit::graphics::Rectangle(x, y, width, height);
    return &r;
}

// A live object with content, made fresh for every call; `exercise` lays it
// out and paints it after the call, `dispose` releases it.
struct LimitSample {
    std::function<Ref<Object>(Fixture&)> make;
    int count = 0;
    // Where the count is known only once a sample is made: asked right
    // after make.
    std::function<int()> counted = nullptr;
    std::function<void(Object*)> exercise = [](Object*) {};
    std::function<void(Object*)> dispose = [](Object*) {};
    // False once a call has disposed the sample.
    std::function<bool(Object*)> alive = [](Object*) { return true; };
    // The calls tried on this sample, when not all that apply: a second
    // sample of a class set up another way is tried only where that matters.
    std::function<bool(const LimitCall&)> tries = nullptr;
};
using LimitSamples = std::map<std::string, LimitSample>;

inline std::vector<Extreme> extremes(Number number, int count, bool otherInts) {
    std::vector<Extreme> values;
    const std::vector<int> others = otherInts ? std::vector<int>{0, 1, -1} : std::vector<int>{0};
    for (int other : others) {
        const std::string also = otherInts ? " other=" + std::to_string(other) : "";
        if (number == Number::Int) {
            const std::pair<int, const char*> ints[] = {
                {INT_MIN, "INT_MIN"},       {-1, "-1"},          {0, "0"}, {count, nullptr}, {count + 1, nullptr},
                {INT_MAX / 2, "INT_MAX/2"}, {INT_MAX, "INT_MAX"}};
            for (const auto& [i, name] : ints)
                values.push_back({i, 0, other, (name ? std::string(name) : std::to_string(i)) + also});
        } else {
            const std::pair<double, const char*> reals[] = {{std::numeric_limits<double>::quiet_NaN(), "NaN"},
                                                            {-std::numeric_limits<double>::infinity(), "-inf"},
                                                            {std::numeric_limits<double>::infinity(), "inf"},
                                                            {-1, "-1"},
                                                            {0, "0"},
                                                            {3e9, "3e9"},
                                                            {1e39, "1e39"}};
            for (const auto& [d, name] : reals) values.push_back({0, d, other, name + also});
        }
    }
    return values;
}

// How the fields of a rectangle record (the toolkit's Rectangle, the
// system's RECT) are tried: with every extreme, or at the two ends of int
// only (field by field and all at once), where the other values would only
// repeat what the number parameters' own rows find.
enum class RecordValues { All, Ends };

inline bool rectangleFieldCall(const LimitCall& c) {
    const size_t open = c.key.find('('), close = c.key.find(')');
    if (c.field || open == std::string::npos || close == std::string::npos || close < open) return false;
    const std::string params = c.key.substr(open, close - open);
    return c.key.find('.', close) != std::string::npos &&
           (params.find("Rectangle") != std::string::npos || params.find("RECT") != std::string::npos);
}

inline std::vector<Extreme> valuesOf(const LimitCall& c, int count, RecordValues records) {
    if (records == RecordValues::Ends && c.number == Number::Int && rectangleFieldCall(c))
        return {{INT_MIN, 0, 0, "INT_MIN"}, {INT_MAX, 0, 0, "INT_MAX"}};
    return extremes(c.number, count, c.hasOtherInts());
}

// An answer is a return or a toolkit error; what else happened, in words.
inline std::string limitVerdict(const std::function<void()>& body) {
    try {
        body();
        return {};
    } catch (const kit::kithelper::Exception&) {
        return {};
    } catch (const std::exception& e) {
        return "raised " + demangled(typeid(e)) + " (" + e.what() + ")";
    }
}

// The sample the steps of a run share (see above): one at a time, in the
// process that runs the steps.
struct SharedSample {
    const LimitSample* sample = nullptr;
    std::unique_ptr<Fixture> fixture;
    Ref<Object> object;
    bool changed = false;  // a call that does more than answer was made on it

    void drop() {
        if (object) limitVerdict([&] { sample->dispose(object.get()); });
        object = nullptr;
        fixture.reset();
        sample = nullptr;
    }
    // The sample of `s` for a call; a fresh one when `fresh` and it is not
    // as made.
    Object* get(const LimitSample* s, bool fresh) {
        if (sample != s || !object || (fresh && changed) || !s->alive(object.get())) {
            drop();
            fixture = std::make_unique<Fixture>();
            sample = s;
            object = s->make(*fixture);
            changed = false;
        }
        return object.get();
    }
};
inline SharedSample& sharedSample() {
    static SharedSample s;
    return s;
}

// The sample of the static operations: an object no call looks at.
inline const LimitSample& staticSample() {
    static const LimitSample s = [] {
        LimitSample sample;
        sample.make = [](Fixture&) { return kit::make<Object>(); };
        return sample;
    }();
    return s;
}

// The steps of a layer's integer run: every call that applies to a sample,
// with every extreme, and every static operation once, with every extreme.
inline supervised::Steps limitSteps(const std::vector<LimitCall>& calls, const LimitSamples& samples,
                                    RecordValues records = RecordValues::All) {
    supervised::Steps steps;
    std::vector<std::pair<std::string, const LimitSample*>> all;
    for (const auto& [name, sample] : samples) all.emplace_back(name, &sample);
    all.emplace_back("static", &staticSample());
    for (const auto& [name, samplePointer] : all) {
        const LimitSample& sample = *samplePointer;
        const bool statics = samplePointer == &staticSample();
        Fixture probeArgs;
        Ref<Object> probe = sample.make(probeArgs);
        const int count = sample.counted ? sample.counted() : sample.count;
        for (const LimitCall& c : calls) {
            if (c.isStatic != statics) continue;
            if (!statics && (!c.appliesTo(name, probe.get()) || (sample.tries && !sample.tries(c)))) continue;
            const std::vector<Extreme> values = valuesOf(c, count, records);
            for (size_t i = 0; i < values.size(); ++i) {
                const LimitSample* s = &sample;
                const LimitCall* call = &c;
                const bool first = i == 0, last = i + 1 == values.size();
                steps.push_back({name + ": " + c.key + "=" + values[i].text,
                                 [s, call, v = values[i], first, last]() -> std::string {
                                     SharedSample& shared = sharedSample();
                                     Object* o = shared.get(s, (first && !call->reads) || call->fresh);
                                     if (!call->reads) shared.changed = true;
                                     std::string what = limitVerdict([&] { call->run(*shared.fixture, o, v); });
                                     if (what.empty() && (!call->reads || last)) {
                                         what = limitVerdict([&] { s->exercise(o); });
                                         if (!what.empty()) what = "laid out and painted after it: " + what;
                                     }
                                     // What follows a fault gets a sample of its own.
                                     if (!what.empty()) shared.drop();
                                     return what;
                                 },
                                 name + ": " + c.key});
            }
        }
        limitVerdict([&] { sample.dispose(probe.get()); });
    }
    return steps;
}

// Every class of the table has a sample.
inline std::vector<std::string> limitProblems(const std::vector<Subject>& subjects, const LimitSamples& samples) {
    std::vector<std::string> problems;
    for (const Subject& s : subjects)
        if (!samples.count(s.name)) problems.push_back("no sample of " + s.name);
    return problems;
}

}  // namespace api_calls

// The two tests of a layer's integer table, in suite `Suite`: every class has
// a sample; every call at every extreme ends in an answer (but the pending
// faults, changed on other branches). The test defines limitSamples() and
// pendingLimits(), and registers the run `RunName` (QL_LIMIT_RUN).
#define QL_LIMIT_TESTS(Suite, RunName)                                                                       \
    TEST(Suite, TheTableCoversEveryClass) {                                                                  \
        EXPECT_EQ(::api_calls::lines(::api_calls::limitProblems(limitSubjects, limitSamples())), "");        \
    }                                                                                                        \
    TEST(Suite, EveryNumberAtItsLimitsEndsInAnAnswer) { supervised::expectClean(RunName, pendingLimits()); } \
    const bool registered##Suite = (                                                                         \
        supervised::runs()[RunName] = [] { return ::api_calls::limitSteps(limitCalls, limitSamples()); }, true);
