// What the disposed-and-null tests of every layer share. A layer's table
// (DisposedCalls.inc beside its test, generated from the headers by
// tools/api-calls/generate.py) lists its classes (subjects) and every public
// operation they have, each as a call with default arguments, and once more
// per object parameter with null there and per list of objects it reads with
// a null entry. The test gives one live sample per
// subject; the runs here call every operation that applies on a disposed
// sample and every null call on a live one, and collect each call that did
// not answer as expected as a fault, so one run shows them all. What is
// expected is the sample's rule (the toolkit's "is disposed" and null
// errors; a library with another promise, such as "a disposed control keeps
// working until it needs a window", says so), or the answer its exceptions
// give an operation.
//
// Default arguments: numbers 0, texts empty, value records value-initialised,
// out-buffers a zeroed block, functions that do nothing, and for an object
// parameter a live object of its class (Live<T>: made when the class is
// default-constructible, otherwise given by the test).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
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
// A function does nothing and answers a default value.
template <class R, class... A>
struct Arg<R (*)(A...)> {
    static R none(A...) { return R(); }
    static R (*make(Fixture&))(A...) { return &none; }
};
// A native handle declared as an untyped pointer (HANDLE, HGDIOBJ): a
// zeroed block, which no handle table holds.
template <>
struct Arg<void*> {
    static void* make(Fixture& f) { return f.buffer<unsigned char>(); }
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
// The same for a parameter taken by reference; an abstract, uncopyable or
// otherwise unmakeable class is lent from Live.
template <class T>
T& lvalue(Fixture& f) {
    if constexpr (std::is_class_v<T> &&
                  (std::is_abstract_v<T> || !std::is_default_constructible_v<T> || !std::is_move_constructible_v<T>))
        return *Live<T>::get(f);
    else
        return f.keep(Arg<T>::make(f));
}

// A list of objects to read whose only entry is null: a live entry before it
// could be refused for what it is (another parent's child) before the null
// is looked at.
template <class L>
struct NullElement {
    static L make(Fixture&) {
        using E = typename L::value_type;
        return L{E(nullptr)};
    }
};
template <class L>
struct NullElement<std::optional<L>> {
    static std::optional<L> make(Fixture& f) { return NullElement<L>::make(f); }
};
template <class L>
struct NullElement<const L*> {
    static const L* make(Fixture& f) { return &f.keep(NullElement<L>::make(f)); }
};
template <class L>
auto withNullElement(Fixture& f) {
    return NullElement<L>::make(f);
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
    // A static operation: no object, so made once per run, not per sample.
    bool isStatic = false;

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
inline void callStatic(Call::Erased body, Fixture& f, Object*) { reinterpret_cast<void (*)(Fixture&)>(body)(f); }
// A static operation of class C given null.
template <class C>
Call staticNullCall(const char* key, void (*body)(Fixture&)) {
    return {key, true, &isA<C>, &callStatic, reinterpret_cast<Call::Erased>(body), true};
}

inline std::string demangled(const std::type_info& t) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> s(abi::__cxa_demangle(t.name(), nullptr, nullptr, &status), std::free);
    return status == 0 ? s.get() : t.name();
}

// What a call must do: raise a toolkit error (its code), raise an exception
// of a given class (with a given message, or any), or return normally.
class Expect {
public:
    Expect(kit::ErrorCode code) : kind_(Kind::Code), code_(code) {}  // NOLINT: a code reads as its expectation
    static Expect works() { return Expect(Kind::Works); }
    // An exception of class E (or a subclass); its message is `message`
    // when one is given.
    template <class E>
    static Expect raises(std::optional<std::string> message = std::nullopt) {
        Expect e(Kind::Raises);
        e.isA_ = [](const kit::kithelper::Exception& x) { return dynamic_cast<const E*>(&x) != nullptr; };
        e.className_ = demangled(typeid(E));
        e.message_ = std::move(message);
        return e;
    }

    // What the call did, in words; empty when it did what is expected.
    std::string verdict(const std::function<void()>& body) const {
        try {
            if (kind_ == Kind::Code) {
                const kit_test::Outcome o = kit_test::raised(body);
                if (o.kind == kit_test::Raised::Nothing) return "raised nothing";
                if (o.code == code_) return {};
                return "raised " + std::string(kit::KIT::errorName(o.code)) + " (" + o.message + ")";
            }
            body();
            return kind_ == Kind::Works ? std::string() : "raised nothing, not " + className_ + messageText();
        } catch (const kit::kithelper::Exception& e) {
            if (kind_ == Kind::Raises && isA_(e) && (!message_ || *message_ == e.msg)) return {};
            return "raised " + demangled(typeid(e)) + " (" + e.msg + ")";
        } catch (const std::exception& e) {
            return "raised " + demangled(typeid(e)) + " (" + e.what() + ")";
        }
    }

private:
    enum class Kind { Code, Raises, Works };
    explicit Expect(Kind kind) : kind_(kind) {}
    std::string messageText() const { return message_ ? " (" + *message_ + ")" : std::string(); }
    Kind kind_;
    kit::ErrorCode code_{};
    bool (*isA_)(const kit::kithelper::Exception&) = nullptr;
    std::string className_;
    std::optional<std::string> message_;
};

// A live sample of a subject, how it is disposed (none: the class has no
// dispose, and only its null calls are made), what a call on it does once it
// is disposed (its class's error) and what a call given null does.
struct Sample {
    std::function<Ref<Object>(Fixture&)> make;
    std::function<void(Object*)> dispose = [](Object*) {};
    Expect disposedError = Expect::works();
    Expect nullError = kit::KIT::ERROR_ARGUMENT_NULL;
    // A sample of its own for every call, so no call sees what an earlier
    // one changed (for classes whose operations change what later ones do).
    bool samplePerCall = false;
};

// An operation the rule does not hold for, with the reason; `notFor` names
// the classes (short names) whose own version of it keeps the rule. An
// excuse with an answer still runs the call and expects that answer instead
// of the rule's; one without is not called.
struct Excuse {
    Excuse(std::string why, std::set<std::string> notFor = {})  // NOLINT: a reason alone reads as an excuse
        : why(std::move(why)), notFor(std::move(notFor)) {}
    Excuse(const char* why) : Excuse(std::string(why)) {}  // NOLINT: as above
    Excuse(Expect answer, std::string why, std::set<std::string> notFor = {})
        : why(std::move(why)), notFor(std::move(notFor)), answer(std::move(answer)) {}
    // The answer of the classes named (short names), in place of `answer`.
    Excuse butFor(std::set<std::string> classes, Expect other) && {
        others.emplace_back(std::move(classes), std::move(other));
        return std::move(*this);
    }
    const Expect& answerOf(const std::string& shortClass) const {
        for (const auto& [classes, other] : others)
            if (classes.count(shortClass)) return other;
        return *answer;
    }
    std::string why;
    std::set<std::string> notFor;
    std::optional<Expect> answer;
    std::vector<std::pair<std::set<std::string>, Expect>> others;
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

// The excuse `table` gives the call `key` for the sample of class `subject`,
// or null.
inline const Excuse* excuseFor(const Exceptions& table, const std::string& subject, const std::string& key) {
    auto it = table.find(key);
    return it != table.end() && !it->second.notFor.count(shortName(subject)) ? &it->second : nullptr;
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
// every null call that applies to it, expecting its null error, and every
// static operation's null call once, expecting `staticNullError`.
// Calls the table excuses without an answer are counted apart; those with
// one are made and expected to give it.
inline Report run(Run kind, Fixture& f, const std::vector<Call>& calls, const Samples& samples,
                  const Exceptions& excuses, const Expect& staticNullError = kit::KIT::ERROR_ARGUMENT_NULL) {
    Report r;
    if (kind == Run::Null) {
        for (const Call& c : calls) {
            if (!c.isStatic) continue;
            const std::string name = c.key.substr(0, c.key.find('.'));
            const Excuse* excuse = excuseFor(excuses, name, c.key);
            if (excuse && !excuse->answer) {
                ++r.excused;
                continue;
            }
            if (skipped("static", c.key)) continue;
            ++r.calls;
            trace("static", c.key);
            std::string v = (excuse ? excuse->answerOf(name) : staticNullError).verdict([&] { c.run(f, nullptr); });
            if (!v.empty()) r.faults.push_back("static: " + c.key + ": " + v);
        }
    }
    for (const auto& [name, sample] : samples) {
        if (kind == Run::Disposed && !sample.dispose) continue;
        auto made = [&] {
            Ref<Object> fresh = sample.make(f);
            if (kind == Run::Disposed) sample.dispose(fresh.get());
            return fresh;
        };
        Ref<Object> o = made();
        const Expect& rule = kind == Run::Disposed ? sample.disposedError : sample.nullError;
        for (const Call& c : calls) {
            if (c.isStatic || c.null != (kind == Run::Null) || !c.applies(o.get())) continue;
            const Excuse* excuse = excuseFor(excuses, name, c.key);
            if (excuse && !excuse->answer) {
                ++r.excused;
                continue;
            }
            if (skipped(name, c.key)) continue;
            ++r.calls;
            trace(name, c.key);
            const Expect& expected = excuse ? excuse->answerOf(shortName(name)) : rule;
            if (sample.samplePerCall) {
                if (kind == Run::Null && sample.dispose) sample.dispose(o.get());
                o = made();
            }
            std::string v = expected.verdict([&] { c.run(f, o.get()); });
            if (!v.empty()) r.faults.push_back(name + ": " + c.key + ": " + v);
        }
        if (kind == Run::Null && sample.dispose) sample.dispose(o.get());
    }
    return r;
}

inline std::string lines(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& l : v) s += "\n  " + l;
    return s;
}

}  // namespace api_calls

#ifdef _WIN32
#include "support/NativeArgs.h"
#endif

// The three tests of a layer's table, in suite `Suite`: every class has a
// sample and every exception names a call; the disposed run; the null run.
// The test defines samples(), answersDisposed() and takesNull() (its own
// exceptions); `disposedExcuses` and `nullExcuses` are the tables the runs use
// (its own, or merged with those of the layers below).
#define QL_DISPOSED_AND_NULL_TESTS(Suite, disposedExcuses, nullExcuses) \
    QL_DISPOSED_AND_NULL_TESTS_WITH(Suite, disposedExcuses, nullExcuses, ::kit::KIT::ERROR_ARGUMENT_NULL)
// The same, where a static operation given null answers `staticNull`.
#define QL_DISPOSED_AND_NULL_TESTS_WITH(Suite, disposedExcuses, nullExcuses, staticNull)                           \
    TEST(Suite, TheTableCoversEveryClassAndItsExceptionsNameItsCalls) {                                            \
        EXPECT_EQ(::api_calls::lines(                                                                              \
                      ::api_calls::tableProblems(subjects, calls, samples(), {&answersDisposed(), &takesNull()})), \
                  "");                                                                                             \
    }                                                                                                              \
    TEST(Suite, EveryOperationOfADisposedObjectAnswersAsItsClassPromises) {                                        \
        ::api_calls::Fixture f;                                                                                    \
        const auto r = ::api_calls::run(::api_calls::Run::Disposed, f, calls, samples(), disposedExcuses);         \
        EXPECT_GT(r.calls, 0);                                                                                     \
        EXPECT_EQ(::api_calls::lines(r.faults), "") << r.faults.size() << " of " << r.calls << " calls";           \
    }                                                                                                              \
    TEST(Suite, EveryNullObjectArgumentAnswersAsItsOperationPromises) {                                            \
        ::api_calls::Fixture f;                                                                                    \
        const auto r = ::api_calls::run(::api_calls::Run::Null, f, calls, samples(), nullExcuses, staticNull);     \
        EXPECT_EQ(::api_calls::lines(r.faults), "") << r.faults.size() << " of " << r.calls << " calls";           \
    }
