/*
 * Exercises the runtime's status and monitor types through their public calls only. MultiStatus
 * takes its severity from its children, flattens other multi-statuses on merge and refuses any add
 * that would make a status hold itself. SafeRunner sends a failure to the runnable's own handler
 * and lets no exception escape. CoreException carries a status and prints itself with the status's
 * cause. A ProgressMonitorWrapper passes calls through to the monitor it wraps. The tests share no
 * state: each builds fresh objects, and the helper below only shortens status creation.
 */
#include <gtest/gtest.h>

#include "kit/kithelper/exceptions.h"
#include "kitx/core/runtime/AssertionFailedException.h"
#include "kitx/core/runtime/CoreException.h"
#include "kitx/core/runtime/MultiStatus.h"
#include "kitx/core/runtime/NullProgressMonitor.h"
#include "kitx/core/runtime/OperationCanceledException.h"
#include "kitx/core/runtime/ProgressMonitorWrapper.h"
#include "kitx/core/runtime/SafeRunner.h"
#include "kitx/core/runtime/Status.h"

namespace kitx::core::runtime {
namespace {

using kit::kithelper::make;

// Returned as an IStatus reference so that it can go straight into add and merge. The plugin id is
// fixed, since only severity and message matter to these tests.
Ref<IStatus> status(int severity, const std::string& message) { return make<Status>(severity, "kitx.ui", message); }

TEST(MultiStatusTest, SeverityFollowsTheWorstChild) {
    // A MultiStatus with no children reports OK. The code 3 and the null exception have no effect
    // on the checks below.
    auto multi = make<MultiStatus>("kitx.ui", 3, "top", nullptr);
    EXPECT_TRUE(multi->isOK());
    EXPECT_TRUE(multi->getChildren().empty());
    multi->add(status(IStatus::INFO, "i"));
    EXPECT_EQ(multi->getSeverity(), IStatus::INFO);
    // With children INFO, then ERROR, then WARNING, the severity is the highest seen so far and
    // never drops back when a milder child follows.
    multi->add(status(IStatus::ERROR, "e"));
    multi->add(status(IStatus::WARNING, "w"));
    EXPECT_EQ(multi->getSeverity(), IStatus::ERROR) << "a milder child keeps ERROR";
    EXPECT_EQ(multi->getChildren().size(), 3u);
    // Both entry points reject a null status before changing anything.
    EXPECT_THROW(multi->add(nullptr), kit::kithelper::IllegalArgumentException);
    EXPECT_THROW(multi->merge(nullptr), kit::kithelper::IllegalArgumentException);
}

// merge adds a plain status as one child, but for a multi-status it adds that status's children in
// their order and leaves the multi-status itself out. So outer ends with INFO, WARNING and INFO
// children, and its severity is WARNING.
TEST(MultiStatusTest, MergeAddsPlainStatusesAndTheChildrenOfMultiStatuses) {
    auto inner = make<MultiStatus>("kitx.ui", 0, "inner", nullptr);
    inner->add(status(IStatus::WARNING, "a"));
    inner->add(status(IStatus::INFO, "b"));
    auto outer = make<MultiStatus>("kitx.ui", 0, "outer", nullptr);
    outer->merge(status(IStatus::INFO, "plain"));
    outer->merge(inner);
    auto children = outer->getChildren();
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0]->getMessage(), "plain");
    EXPECT_EQ(children[1]->getMessage(), "a");
    EXPECT_EQ(children[2]->getMessage(), "b") << "the multi-status itself is not added";
    EXPECT_EQ(outer->getSeverity(), IStatus::WARNING);
    // Only the tail is checked: the children's own toString texts, joined by single spaces inside
    // " children=[...]". The head's format is left free.
    std::string text = inner->toString();
    std::string expectedTail =
        " children=[" + inner->getChildren()[0]->toString() + " " + inner->getChildren()[1]->toString() + "]";
    ASSERT_GE(text.size(), expectedTail.size());
    EXPECT_EQ(text.substr(text.size() - expectedTail.size()), expectedTail);
}

TEST(MultiStatusTest, AStatusNeverHoldsItselfOrAStatusThatHoldsIt) {
    auto top = make<MultiStatus>("kitx.ui", 0, "top", nullptr);
    auto mid = make<MultiStatus>("kitx.ui", 0, "mid", nullptr);
    auto leaf = make<MultiStatus>("kitx.ui", 0, "leaf", nullptr);
    top->add(mid);
    mid->add(leaf);
    leaf->add(status(IStatus::ERROR, "e"));
    auto before = top->toString();
    // Itself, its parent, its grandparent: each refused before anything changes.
    EXPECT_THROW(top->add(top), kit::kithelper::IllegalArgumentException);
    EXPECT_THROW(mid->add(top), kit::kithelper::IllegalArgumentException);
    EXPECT_THROW(leaf->add(top), kit::kithelper::IllegalArgumentException);
    // merge is refused as well, because mid already holds leaf and merging would put mid's child
    // leaf under itself.
    EXPECT_THROW(leaf->merge(mid), kit::kithelper::IllegalArgumentException);
    EXPECT_EQ(top->toString(), before);
    EXPECT_EQ(leaf->getChildren().size(), 1u);
    // mid took leaf while leaf was still OK, so it stayed OK when leaf later got an ERROR child. A
    // parent's severity reflects a child only as the child was when it was added.
    EXPECT_EQ(mid->getSeverity(), IStatus::OK);
    // Sharing is no cycle: a status may sit under two parents, and a status
    // may take copies of its own children.
    auto other = make<MultiStatus>("kitx.ui", 0, "other", nullptr);
    other->add(leaf);
    top->add(other);
    // top holds mid and other; addAll(top) adds those two again, so 2 + 2 = 4 children.
    top->addAll(top);
    EXPECT_EQ(top->getChildren().size(), 4u);
}

// Keeps a clone of the handled exception rather than the reference it is given, so the record
// outlives the handler call.
class Recording : public ISafeRunnable {
public:
    explicit Recording(std::function<void()> body) : body_(std::move(body)) {}
    void run() override { body_(); }
    void handleException(const kit::kithelper::Exception& e) override { handled = e.clone(); }
    Ref<kit::kithelper::Exception> handled;

private:
    std::function<void()> body_;
};

TEST(SafeRunnerTest, FailuresReachTheRunnableAndNeverEscape) {
    auto failing = make<Recording>([] { throw kit::kithelper::IllegalStateException("broken"); });
    // The failure must be handled by the runnable and also printed, so stderr is captured around
    // the run.
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(SafeRunner::run(failing.get()));
    std::string printed = testing::internal::GetCapturedStderr();
    ASSERT_NE(failing->handled, nullptr);
    EXPECT_NE(dynamic_cast<kit::kithelper::IllegalStateException*>(failing->handled.get()), nullptr);
    EXPECT_NE(printed.find("broken"), std::string::npos) << "the failure is printed";

    // A cancellation still reaches handleException, but nothing is written to stderr.
    auto canceled = make<Recording>([] { throw OperationCanceledException(); });
    testing::internal::CaptureStderr();
    SafeRunner::run(canceled.get());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a cancellation is not printed";
    EXPECT_NE(dynamic_cast<OperationCanceledException*>(canceled->handled.get()), nullptr);
    // A null runnable is an assertion failure, not a handled failure.
    EXPECT_THROW(SafeRunner::run(nullptr), AssertionFailedException);
}

TEST(CoreExceptionTest, CarriesItsStatus) {
    auto cause = make<kit::kithelper::IOException>("disk");
    auto s = make<Status>(IStatus::ERROR, "kitx.ui", 0, "save failed", cause);
    CoreException e(s);
    EXPECT_EQ(e.getStatus().get(), s.get());
    EXPECT_EQ(e.getException().get(), cause.get());
    // The exception's message is the status's message, and getException hands back the very cause
    // object given to the status.
    EXPECT_EQ(e.msg, "save failed");

    // Its own place and message, then the cause's under the class name and code.
    testing::internal::CaptureStderr();
    e.printStackTrace();
    const std::string printed = testing::internal::GetCapturedStderr();
    const std::string own = "Exception in File " + e.file + "(" + std::to_string(e.line) + "): save failed\n";
    // rfind with position 0 matches only at the start, so the output must begin with the
    // exception's own file, line and message.
    EXPECT_EQ(printed.rfind(own, 0), 0u) << printed;
    const std::string inner = "[0]: Exception in File " + cause->file + "(" + std::to_string(cause->line) + "): disk\n";
    // The cause's line comes directly after the text of e's class name, with the index [0] in
    // front of its own place and message.
    EXPECT_NE(printed.find(e.className() + inner), std::string::npos) << printed;
}

// Adds nothing to the wrapper, so the test sees the base class's forwarding alone.
class Plain : public ProgressMonitorWrapper {
public:
    explicit Plain(Ref<IProgressMonitor> m) : ProgressMonitorWrapper(std::move(m)) {}
};

TEST(ProgressMonitorTest, WrappersForwardAndTheNullMonitorKeepsOnlyTheFlag) {
    auto inner = make<NullProgressMonitor>();
    auto wrapper = make<Plain>(inner);
    EXPECT_FALSE(wrapper->isCanceled());
    // The flag set through the wrapper is read back from the inner monitor, which proves the call
    // was forwarded.
    wrapper->setCanceled(true);
    EXPECT_TRUE(inner->isCanceled()) << "forwarded";
    wrapper->setBlocked(status(IStatus::INFO, "waiting"));  // no blocking support: nothing happens
    wrapper->clearBlocked();
    EXPECT_EQ(wrapper->getWrappedProgressMonitor().get(), inner.get());
    // Wrapping a null monitor fails at construction with an AssertionFailedException.
    EXPECT_THROW(Plain(nullptr), AssertionFailedException);
}

}  // namespace
}  // namespace kitx::core::runtime
