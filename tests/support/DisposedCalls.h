// What the disposed-and-null tests of every layer share. A layer's table
// (DisposedCalls.inc beside its test, generated from the headers by
// tools/api-calls/generate.py) lists its classes (subjects) and every public
// operation they have, each as a call with default arguments, and once more
// per object parameter with null there. The test gives one live sample per
// subject; the runs here call every operation that applies on a disposed
// sample and every null call on a live one, and collect each call that did
// not raise the expected error as a fault, so one run shows them all.
//
// Default arguments: numbers 0, texts empty, value records value-initialised,
// out-buffers a zeroed block, and for an object parameter a live object of
// its class (Live<T>: made when the class is default-constructible, otherwise
// given by the test).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "kit/kithelper/Exception.h"
#include "kit/kithelper/Object.h"
#include "support/KitErrors.h"

namespace api_calls {

using kit::Object;
using kit::Ref;

// Keeps every argument a call was given alive until the run ends.
class Fixture {
public:
    template <class T>
    T& keep(T value) {
        auto p = std::make_shared<T>(std::move(value));
        T& r = *p;
        kept_.push_back(std::move(p));
        return r;
    }
    // A zeroed block for an out-parameter given by pointer.
    template <class T>
    T* buffer() {
        auto p = std::shared_ptr<T[]>(new T[kBufferElements]());
        T* r = p.get();
        kept_.push_back(std::move(p));
        return r;
    }

private:
    static constexpr size_t kBufferElements = 1024;
    std::vector<std::shared_ptr<void>> kept_;
};

template <class>
inline constexpr bool kNoSample = false;

// A live object of class T for an object parameter. The test specialises it
// for the classes that need a parent, a device or a handle.
template <class T>
struct Live {
    static T* get(Fixture& f) {
        if constexpr (std::is_base_of_v<Object, T> && std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
            return f.keep(kit::make<T>()).get();
        } else if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T> &&
                             std::is_move_constructible_v<T>) {
            return &f.keep(T{});
        } else {
            static_assert(kNoSample<T>, "no live object of this class: specialise api_calls::Live<T>");
        }
    }
};

template <class T>
struct Arg {
    static T make(Fixture&) { return T{}; }
};
template <class P>
struct Arg<P*> {
    static P* make(Fixture& f) {
        using Bare = std::remove_const_t<P>;
        if constexpr (std::is_class_v<Bare>)
            return Live<Bare>::get(f);
        else
            return f.buffer<Bare>();
    }
};
template <>
struct Arg<const char*> {
    static const char* make(Fixture&) { return ""; }
};
template <class P>
struct Arg<Ref<P>> {
    static Ref<P> make(Fixture& f) { return Ref<P>(Live<P>::get(f)); }
};

// The default argument of a parameter of type T.
template <class T>
T arg(Fixture& f) {
    return Arg<T>::make(f);
}
// The same for a parameter taken by reference; an abstract or otherwise
// unmakeable class is lent from Live.
template <class T>
T& lvalue(Fixture& f) {
    if constexpr (std::is_class_v<T> && (std::is_abstract_v<T> || !std::is_default_constructible_v<T>))
        return *Live<T>::get(f);
    else
        return f.keep(Arg<T>::make(f));
}

template <class C>
bool isA(Object* o) {
    return dynamic_cast<C*>(o) != nullptr;
}

// A class of the table that needs a sample: every concrete class, and an
// abstract one that no concrete class of the table derives from.
struct Subject {
    std::string name;
    bool (*is)(Object*);
};
template <class C>
Subject subject(const char* name) {
    return {name, &isA<C>};
}

// One operation: `key` is "Class.operation(parameters)", and for a null call
// the parameter given null follows ("Class.op(Image*) image=null"). The body
// takes the class itself; `run` casts to it (one thunk per class, so a table
// of a thousand calls stays small).
struct Call {
    using Erased = void (*)();
    std::string key;
    bool null;
    bool (*applies)(Object*);
    void (*thunk)(Erased, Fixture&, Object*);
    Erased body;

    void run(Fixture& f, Object* o) const { thunk(body, f, o); }
};
template <class C>
void callAs(Call::Erased body, Fixture& f, Object* o) {
    reinterpret_cast<void (*)(Fixture&, C&)>(body)(f, dynamic_cast<C&>(*o));
}
template <class C>
Call call(const char* key, void (*body)(Fixture&, C&)) {
    return {key, false, &isA<C>, &callAs<C>, reinterpret_cast<Call::Erased>(body)};
}
template <class C>
Call nullCall(const char* key, void (*body)(Fixture&, C&)) {
    return {key, true, &isA<C>, &callAs<C>, reinterpret_cast<Call::Erased>(body)};
}

// A live sample of a subject, how it is disposed and the error its class
// raises once disposed.
struct Sample {
    std::function<Ref<Object>(Fixture&)> make;
    std::function<void(Object*)> dispose = [](Object*) {};
    kit::ErrorCode disposedError{};
};

// An operation the rule does not hold for, with the reason; `notFor` names
// the classes (short names) whose own version of it keeps the rule.
struct Excuse {
    Excuse(std::string why, std::set<std::string> notFor = {})  // NOLINT: a reason alone reads as an excuse
        : why(std::move(why)), notFor(std::move(notFor)) {}
    Excuse(const char* why) : Excuse(std::string(why)) {}  // NOLINT: as above
    std::string why;
    std::set<std::string> notFor;
};
using Exceptions = std::map<std::string, Excuse>;

inline std::string shortName(const std::string& qualified) {
    const size_t colon = qualified.rfind("::");
    return colon == std::string::npos ? qualified : qualified.substr(colon + 2);
}

// One table of several: a layer's own and those of the layers below it.
inline Exceptions merged(std::initializer_list<const Exceptions*> tables) {
    Exceptions all;
    for (const Exceptions* t : tables) all.insert(t->begin(), t->end());
    return all;
}

// Whether `table` excuses the call `key` for the sample of class `subject`.
inline bool excused(const Exceptions& table, const std::string& subject, const std::string& key) {
    auto it = table.find(key);
    return it != table.end() && !it->second.notFor.count(shortName(subject));
}

inline std::string demangled(const std::type_info& t) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> s(abi::__cxa_demangle(t.name(), nullptr, nullptr, &status), std::free);
    return status == 0 ? s.get() : t.name();
}

// What a call did, in words; empty when it raised `expected`.
inline std::string verdict(const std::function<void()>& body, kit::ErrorCode expected) {
    try {
        const kit_test::Outcome o = kit_test::raised(body);
        if (o.kind == kit_test::Raised::Nothing) return "raised nothing";
        if (o.code == expected) return {};
        return "raised " + std::string(kit::KIT::errorName(o.code)) + " (" + o.message + ")";
    } catch (const kit::kithelper::Exception& e) {
        return "raised " + demangled(typeid(e)) + " (" + e.msg + ")";
    } catch (const std::exception& e) {
        return "raised " + demangled(typeid(e)) + " (" + e.what() + ")";
    }
}

struct Report {
    int calls = 0;  // calls made
    int excused = 0;  // calls the exceptions excuse
    std::vector<std::string> faults;  // "Subject: key: what it did"
};

inline void trace(const std::string& subject, const std::string& key) {
    // QL_CALL_TRACE=1 names each call before it is made, so a crash shows
    // which one it was.
    static const bool on = std::getenv("QL_CALL_TRACE") != nullptr;
    if (on) {
        std::fprintf(stderr, "call %s: %s\n", subject.c_str(), key.c_str());
        std::fflush(stderr);
    }
}

// QL_CALL_SKIP names a file of "Subject: key" lines not to call, so a run can
// go past a call that crashes and show the rest.
inline bool skipped(const std::string& subject, const std::string& key) {
    static const std::set<std::string> skip = [] {
        std::set<std::string> s;
        if (const char* path = std::getenv("QL_CALL_SKIP")) {
            if (FILE* file = std::fopen(path, "r")) {
                char line[1024];
                while (std::fgets(line, sizeof line, file)) {
                    std::string l(line);
                    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
                    s.insert(l);
                }
                std::fclose(file);
            }
        }
        return s;
    }();
    return !skip.empty() && skip.count(subject + ": " + key);
}

using Samples = std::map<std::string, Sample>;

// Every subject of the table has a sample, and every exception names a call
// of the table.
inline std::vector<std::string> tableProblems(const std::vector<Subject>& subjects, const std::vector<Call>& calls,
                                              const Samples& samples, const std::vector<const Exceptions*>& tables) {
    std::vector<std::string> problems;
    for (const Subject& s : subjects)
        if (!samples.count(s.name)) problems.push_back("no sample of " + s.name);
    std::set<std::string> keys;
    for (const Call& c : calls) keys.insert(c.key);
    for (const Exceptions* t : tables)
        for (const auto& [key, excuse] : *t)
            if (!keys.count(key)) problems.push_back("the exception " + key + " names no call of the table");
    return problems;
}

enum class Run { Disposed, Null };

// Disposed: each sample, disposed, against every call without null that
// applies to it, expecting its class's error. Null: each sample, live, against
// every null call that applies to it, expecting the null argument error.
// Calls the table excuses are counted apart.
inline Report run(Run kind, Fixture& f, const std::vector<Call>& calls, const Samples& samples,
                  const Exceptions& excuses) {
    Report r;
    for (const auto& [name, sample] : samples) {
        Ref<Object> o = sample.make(f);
        if (kind == Run::Disposed) sample.dispose(o.get());
        const kit::ErrorCode expected = kind == Run::Disposed ? sample.disposedError : kit::KIT::ERROR_ARGUMENT_NULL;
        for (const Call& c : calls) {
            if (c.null != (kind == Run::Null) || !c.applies(o.get())) continue;
            if (excused(excuses, name, c.key)) {
                ++r.excused;
                continue;
            }
            if (skipped(name, c.key)) continue;
            ++r.calls;
            trace(name, c.key);
            std::string v = verdict([&] { c.run(f, o.get()); }, expected);
            if (!v.empty()) r.faults.push_back(name + ": " + c.key + ": " + v);
        }
        if (kind == Run::Null) sample.dispose(o.get());
    }
    return r;
}

inline std::string lines(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& l : v) s += "\n  " + l;
    return s;
}

}  // namespace api_calls

// The three tests of a layer's table, in suite `Suite`: every class has a
// sample and every exception names a call; the disposed run; the null run.
// The test defines samples(), answersDisposed() and takesNull() (its own
// exceptions); `disposedExcuses` and `nullExcuses` are the tables the runs use
// (its own, or merged with those of the layers below).
#define QL_DISPOSED_AND_NULL_TESTS(Suite, disposedExcuses, nullExcuses)                                            \
    TEST(Suite, TheTableCoversEveryClassAndItsExceptionsNameItsCalls) {                                            \
        EXPECT_EQ(::api_calls::lines(                                                                              \
                      ::api_calls::tableProblems(subjects, calls, samples(), {&answersDisposed(), &takesNull()})), \
                  "");                                                                                             \
    }                                                                                                              \
    TEST(Suite, EveryOperationOfADisposedObjectRaisesItsClassError) {                                              \
        ::api_calls::Fixture f;                                                                                    \
        const auto r = ::api_calls::run(::api_calls::Run::Disposed, f, calls, samples(), disposedExcuses);         \
        EXPECT_GT(r.calls, 0);                                                                                     \
        EXPECT_EQ(::api_calls::lines(r.faults), "") << r.faults.size() << " of " << r.calls << " calls";           \
    }                                                                                                              \
    TEST(Suite, EveryNullObjectArgumentRaisesTheNullError) {                                                       \
        ::api_calls::Fixture f;                                                                                    \
        const auto r = ::api_calls::run(::api_calls::Run::Null, f, calls, samples(), nullExcuses);                 \
        EXPECT_EQ(::api_calls::lines(r.faults), "") << r.faults.size() << " of " << r.calls << " calls";           \
    }
