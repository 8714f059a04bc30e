// The framework's small value services: null-safe comparisons that never
// overflow, array equality and hashing, bundle lookups with a default, text
// replacement, point arithmetic, and the policy's replaceable defaults.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>

#include "kit/kithelper/ResourceBundle.h"
#include "kit/kithelper/exceptions.h"
#include "kit/kithelper/utils.h"
#include "kitx/ui/util/Geometry.h"
#include "kitx/core/runtime/OperationCanceledException.h"
#include "kitx/ui/util/Policy.h"
#include "kitx/ui/util/SafeRunnable.h"
#include "kitx/ui/util/Util.h"
#include "support/Deadlocks.h"

namespace {

using kit::kithelper::make;
using kit::kithelper::Object;
using kit::kithelper::Ref;
using kitx::ui::util::Geometry;
using kitx::ui::util::Objects;
using kitx::ui::util::Policy;
using kitx::ui::util::Util;

class Num : public Object, public kit::kithelper::Comparable {
public:
    explicit Num(int v) : v(v) {}
    int compareWith(const Object* o) const override { return Util::compareInts(v, static_cast<const Num*>(o)->v); }
    bool opEquals(const Object* o) const override {
        auto* n = dynamic_cast<const Num*>(o);
        return n && n->v == v;
    }
    uint32_t toHash() const override { return static_cast<uint32_t>(v); }
    int v;
};

Ref<Object> num(int v) { return make<Num>(v); }

// Keeps the messages of the statuses it is asked to show.
class Collect : public kitx::ui::util::StatusHandler {
public:
    void show(const Ref<kitx::core::runtime::IStatus>& status, const std::string&) override {
        seen.push_back(status->getMessage());
    }
    std::vector<std::string> seen;
};

TEST(Util, ComparisonsAnswerTheDifferenceOrTheOrder) {
    struct Case {
        int left, right, expected;
    };
    // Far-apart values: held at the ends, never a wrapped difference of the wrong sign.
    for (const Case& c : {Case{INT_MIN, INT_MAX, INT_MIN}, Case{INT_MAX, INT_MIN, INT_MAX}, Case{7, 7, 0},
                          Case{-1, 1, -2}, Case{5, 2, 3}})
        EXPECT_EQ(Util::compareInts(c.left, c.right), c.expected) << c.left << " " << c.right;
    EXPECT_EQ(Util::compareBooleans(true, true), 0);
    EXPECT_EQ(Util::compareBooleans(false, false), 0);
    EXPECT_EQ(Util::compareBooleans(true, false), 1);
    EXPECT_EQ(Util::compareBooleans(false, true), -1);
    EXPECT_LT(Util::compareTexts("a", "b"), 0);
    EXPECT_EQ(Util::compareTexts("b", "b"), 0);
    EXPECT_EQ(Util::compareObjects(nullptr, nullptr), 0);
    EXPECT_EQ(Util::compareObjects(nullptr, num(1).get()), -1);
    EXPECT_EQ(Util::compareObjects(num(1).get(), nullptr), 1);
    EXPECT_EQ(Util::compareObjects(num(1).get(), num(2).get()), -1);
    EXPECT_THROW(Util::compareObjects(make<Object>().get(), num(2).get()), kit::kithelper::IllegalArgumentException);
}

TEST(Util, ArraysCompareEqualAndHash) {
    const Objects none;
    const Objects shortOne = std::vector<Ref<Object>>{num(5)};
    const Objects pair = std::vector<Ref<Object>>{num(1), num(2)};
    const Objects pairAgain = std::vector<Ref<Object>>{num(1), num(2)};
    const Objects withNull = std::vector<Ref<Object>>{nullptr, num(3)};
    EXPECT_EQ(Util::compareArrays(none, none), 0);
    EXPECT_EQ(Util::compareArrays(none, pair), -1);
    EXPECT_EQ(Util::compareArrays(shortOne, pair), -1);  // the length difference, whatever the elements
    EXPECT_EQ(Util::compareArrays(pair, std::vector<Ref<Object>>{}), 2);
    EXPECT_EQ(Util::compareArrays(pair, pairAgain), 0);
    EXPECT_TRUE(Util::equalsArrays(pair, pairAgain));
    EXPECT_TRUE(Util::equalsArrays(none, none));
    EXPECT_FALSE(Util::equalsArrays(none, pair));
    EXPECT_FALSE(Util::equalsArrays(withNull, pair));
    EXPECT_EQ(Util::hashArray(none), 0u);
    EXPECT_EQ(Util::hashArray(withNull), 89u * 31u + 3u);  // the null is skipped without the multiplication
    EXPECT_EQ(Util::hashTextArray(std::vector<std::string>{}), 89u);
    EXPECT_EQ(Util::hashTextArray(std::nullopt), 89u);
    // "ab" hashes to 97 * 11 + 98 = 1165; 89 * 31 + 1165 = 3924, then 3924 * 31 + 0 for the empty text.
    EXPECT_EQ(Util::hashText("ab"), 1165u);
    EXPECT_EQ(Util::hashTextArray(std::vector<std::string>{"ab"}), 3924u);
    EXPECT_EQ(Util::hashTextArray(std::vector<std::string>{"ab", ""}), 121644u);
}

TEST(Util, LookupAndReplace) {
    auto bundle = kit::kithelper::ResourceBundle::createFromText("k=value\nempty=\n", "test");
    EXPECT_EQ(Util::lookupString(bundle.get(), std::string("k"), "d"), "value");
    EXPECT_EQ(Util::lookupString(bundle.get(), std::string("empty"), "d"), "");  // an empty text is a text
    EXPECT_EQ(Util::lookupString(bundle.get(), std::string("missing"), "d"), "d");
    EXPECT_EQ(Util::lookupString(nullptr, std::string("k"), "d"), "d");
    EXPECT_EQ(Util::lookupString(bundle.get(), std::nullopt, "d"), "d");
    EXPECT_EQ(Util::replaceAll("a&b&c", "&", "&&"), "a&&b&&c");
    EXPECT_EQ(Util::replaceAll("aaa", "aa", "b"), "ba");  // no overlap
    EXPECT_EQ(Util::replaceAll("plain", "&", "&&"), "plain");
    EXPECT_THROW(Util::replaceAll("x", "", "y"), kit::kithelper::IllegalArgumentException);
}

TEST(Geometry, PointArithmetic) {
    using kit::graphics::Point;
    EXPECT_EQ(Geometry::centerPoint(kit::graphics::Rectangle(0, 0, -3, 5)), Point(-1, 2));
    EXPECT_EQ(Geometry::distanceSquared(Point(1, 2), Point(4, 6)), 25);
    EXPECT_EQ(Geometry::max(Point(1, 9), Point(4, 6)), Point(4, 9));
    EXPECT_EQ(Geometry::distanceSquared(Point(INT_MIN, 0), Point(INT_MAX, 0)), 1);  // wraps, never traps
}

// A centre past the end of int stays at that end: a rectangle at the far
// edge has its centre there too, never at the other end.
TEST(Geometry, CentresAtTheEndsOfIntStopThere) {
    using kit::graphics::Point;
    using kit::graphics::Rectangle;
    EXPECT_EQ(Geometry::centerPoint(Rectangle(INT_MAX, 0, 2, 0)), Point(INT_MAX, 0));
    EXPECT_EQ(Geometry::centerPoint(Rectangle(0, INT_MAX, 0, INT_MAX)), Point(0, INT_MAX));
    EXPECT_EQ(Geometry::centerPoint(Rectangle(INT_MIN, INT_MIN, -2, INT_MIN)), Point(INT_MIN, INT_MIN));
    EXPECT_EQ(Geometry::centerPoint(Rectangle(INT_MAX - 1, 0, 3, 0)), Point(INT_MAX, 0));  // the half truncated
}

// The defaults are made once; a replaced handler gets every status.
TEST(Policy, ReplaceableServices) {
    EXPECT_EQ(Policy::getLog(), Policy::getLog());
    EXPECT_EQ(Policy::getComparator()("a", "b"), -1);
    auto collect = make<Collect>();
    Policy::setStatusHandler(collect);
    EXPECT_EQ(Policy::getStatusHandler(), collect);
    Policy::setStatusHandler(nullptr);
    EXPECT_NE(Policy::getStatusHandler(), collect);  // back to a default
    EXPECT_EQ(Policy::getSupportAreaProvider(), nullptr);
}

// A failing runnable: logged (not when cancelled), then its own
// handleException; nothing escapes, and the default message is the
// framework's general error text.
TEST(SafeRunnable, FailuresAreLoggedThenHandledByTheRunnable) {
    class Failing : public kitx::ui::util::SafeRunnable {
    public:
        explicit Failing(bool cancel) : cancel_(cancel) {}
        void run() override {
            if (cancel_) throw kitx::core::runtime::OperationCanceledException();
            throw kit::kithelper::Exception("broken");
        }
        void handleException(const kit::kithelper::Exception& e) override {
            handled = e.msg;
            SafeRunnable::handleException(e);
        }
        std::string handled = "none";

    private:
        bool cancel_;
    };
    auto collect = make<Collect>();
    Policy::setStatusHandler(collect);
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "failed");
        Failing code(cancel);
        testing::internal::CaptureStdout();
        kitx::ui::util::SafeRunnable::run(code);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(code.handled, cancel ? "" : "broken");
        EXPECT_EQ(out.rfind("Exception occurred\n", 0) == 0, !cancel) << out;
    }
    EXPECT_EQ(collect->seen, std::vector<std::string>(2, "An error has occurred. See error log for more details."));
    Policy::setStatusHandler(nullptr);
}

// A service replaced goes after the policy's lock: its destructor may ask the
// policy for the service that replaced it.
TEST(Policy, AReplacedServiceMayAskThePolicyAsItGoes) {
    struct Log : kitx::ui::util::ILogger {
        explicit Log(std::function<void()> d) : destroyed(std::move(d)) {}
        ~Log() override { destroyed(); }
        void log(const kitx::core::runtime::IStatus&) override {}
        std::function<void()> destroyed;
    };
    struct Handler : Collect {
        explicit Handler(std::function<void()> d) : destroyed(std::move(d)) {}
        ~Handler() override { destroyed(); }
        std::function<void()> destroyed;
    };
    struct Runner : kitx::ui::util::ISafeRunnableRunner {
        explicit Runner(std::function<void()> d) : destroyed(std::move(d)) {}
        ~Runner() override { destroyed(); }
        void run(kitx::core::runtime::ISafeRunnable& code) override { code.run(); }
        std::function<void()> destroyed;
    };
    // Held by a comparator: goes when the comparator does.
    struct Goes {
        explicit Goes(std::function<void()> d) : destroyed(std::move(d)) {}
        ~Goes() { destroyed(); }
        std::function<void()> destroyed;
    };
    bool asked = false;
    Policy::setLog(make<Log>([&] { asked = Policy::getLog() != nullptr; }));
    qltest::finishes("setLog", [] { Policy::setLog(nullptr); });
    EXPECT_TRUE(asked);

    asked = false;
    Policy::setStatusHandler(make<Handler>([&] { asked = Policy::getStatusHandler() != nullptr; }));
    qltest::finishes("setStatusHandler", [] { Policy::setStatusHandler(nullptr); });
    EXPECT_TRUE(asked);

    asked = false;
    auto goes = std::make_shared<Goes>([&] { asked = Policy::getComparator()("a", "a") == 0; });
    Policy::setComparator([goes](const std::string& a, const std::string& b) { return a.compare(b); });
    goes = nullptr;  // the policy's comparator holds the last copy
    qltest::finishes("setComparator", [] { Policy::setComparator(nullptr); });
    EXPECT_TRUE(asked);

    asked = false;
    kitx::ui::util::SafeRunnable::setRunner(
        make<Runner>([&] { asked = kitx::ui::util::SafeRunnable::getRunner() != nullptr; }));
    qltest::finishes("setRunner", [] { kitx::ui::util::SafeRunnable::setRunner(nullptr); });
    EXPECT_TRUE(asked);
}

}  // namespace
