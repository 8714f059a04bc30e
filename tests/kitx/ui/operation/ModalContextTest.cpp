#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "../../../kit/widgets/WidgetTestSupport.h"
#include "kit/kithelper/exceptions.h"
#include "kitx/core/runtime/AssertionFailedException.h"
#include "kitx/core/runtime/OperationCanceledException.h"
#include "kitx/ui/operation/AccumulatingProgressMonitor.h"
#include "kitx/ui/operation/ModalContext.h"
#include "kitx/ui/util/Policy.h"
#include "support/KitErrors.h"

namespace kitx::ui::operation {
namespace {

using kit::widgets::test::WidgetFixture;
using kitx::core::runtime::IProgressMonitor;
using Clock = std::chrono::steady_clock;

// Records what reaches it, and on which thread.
class RecordingMonitor : public IProgressMonitor {
public:
    void beginTask(const std::string& name, int total) override { note("begin " + name + " " + std::to_string(total)); }
    void done() override { note("done"); }
    void internalWorked(double work) override { note("worked " + std::to_string(static_cast<int>(work))); }
    bool isCanceled() override { return canceled.load(); }
    void setCanceled(bool value) override { canceled.store(value); }
    void setTaskName(const std::string& name) override { note("task " + name); }
    void subTask(const std::string& name) override { note("sub " + name); }
    void worked(int work) override { internalWorked(work); }

    void note(const std::string& event) {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back(event);
        threads.push_back(std::this_thread::get_id());
    }
    std::mutex lock;
    std::vector<std::string> events;
    std::vector<std::thread::id> threads;
    std::atomic<bool> canceled{false};
};

class Operation : public IProgressRunnable {
public:
    explicit Operation(std::function<void(IProgressMonitor*)> body) : body_(std::move(body)) {}
    void run(IProgressMonitor* monitor) override {
        thread = std::this_thread::get_id();
        body_(monitor);
    }
    std::thread::id thread;

private:
    std::function<void(IProgressMonitor*)> body_;
};

// Waits up to three seconds for a condition another thread makes true.
bool waitFor(const std::function<bool()>& condition) {
    auto end = Clock::now() + std::chrono::seconds(3);
    while (!condition()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

struct ModalContextTest : WidgetFixture {
    Ref<RecordingMonitor> monitor = kit::kithelper::make<RecordingMonitor>();
};

TEST_F(ModalContextTest, ForkedOperationRunsOnAWorkerWhileTheWindowPaints) {
    std::atomic<int> paints{0};
    auto painted = kit::widgets::Listener::dgListener([&](kit::widgets::Event*) { paints++; });
    shell->addListener(kit::KIT::Paint, painted.get());
    shell->open();
    kit::widgets::test::pump(display.get());
    paints = 0;
    bool sawPaint = false;
    auto op = kit::kithelper::make<Operation>([&](IProgressMonitor* m) {
        m->beginTask("copy", 100);
        display->asyncExec(kit::kithelper::Runnable::fromDelegate([&] { shell->redraw(); }));
        sawPaint = waitFor([&] { return paints.load() > 0; });
        for (int i = 0; i < 100; ++i) m->worked(1);
        m->done();
    });
    ModalContext::run(op.get(), ModalContext::Fork::yes, monitor, display.get());
    EXPECT_NE(op->thread, std::this_thread::get_id()) << "a worker ran it";
    EXPECT_TRUE(sawPaint) << "the loop kept painting while the worker ran";
    ASSERT_GE(monitor->events.size(), 3u);
    EXPECT_EQ(monitor->events.front(), "begin copy 100");
    EXPECT_EQ(monitor->events.back(), "done") << "every report arrived before run returned";
    int total = 0;
    for (const auto& e : monitor->events) {
        if (e.rfind("worked ", 0) == 0) total += std::stoi(e.substr(7));
    }
    EXPECT_EQ(total, 100);
    for (auto id : monitor->threads) EXPECT_EQ(id, std::this_thread::get_id()) << "reports reach the UI thread";
}

TEST_F(ModalContextTest, CancelFromTheUserInterfaceReachesTheWorker) {
    auto op = kit::kithelper::make<Operation>([&](IProgressMonitor* m) {
        display->asyncExec(kit::kithelper::Runnable::fromDelegate([&] { monitor->setCanceled(true); }));
        if (!waitFor([&] { return m->isCanceled(); })) return;
        throw kitx::core::runtime::OperationCanceledException();
    });
    EXPECT_THROW(ModalContext::run(op.get(), ModalContext::Fork::yes, monitor, display.get()),
                 kit::kithelper::InterruptedException);
    EXPECT_FALSE(monitor->events.size() > 0 && monitor->events.back() == "done");
}

TEST_F(ModalContextTest, FailuresComeBackWrapped) {
    auto failing = kit::kithelper::make<Operation>(
        [](IProgressMonitor*) { throw kit::kithelper::IllegalArgumentException("bad input"); });
    for (auto fork : {ModalContext::Fork::yes, ModalContext::Fork::no}) {
        try {
            ModalContext::run(failing.get(), fork, monitor, display.get());
            ADD_FAILURE() << "no failure came back";
        } catch (const kit::kithelper::InvocationTargetException& e) {
            auto target = e.getTargetException();
            ASSERT_NE(target, nullptr);
            EXPECT_NE(dynamic_cast<kit::kithelper::IllegalArgumentException*>(target.get()), nullptr);
            EXPECT_EQ(target->msg, "bad input");
        }
    }
    auto inline_ = kit::kithelper::make<Operation>(
        [](IProgressMonitor*) { throw kitx::core::runtime::OperationCanceledException(); });
    EXPECT_THROW(ModalContext::run(inline_.get(), ModalContext::Fork::no, monitor, display.get()),
                 kit::kithelper::InterruptedException);
    EXPECT_EQ(inline_->thread, std::this_thread::get_id()) << "without fork it runs here";
    EXPECT_THROW(ModalContext::run(nullptr, ModalContext::Fork::no, monitor, display.get()),
                 kitx::core::runtime::AssertionFailedException);
}

TEST_F(ModalContextTest, ReportsWaitingInTheQueueAreCoalescedInOrder) {
    auto acc = kit::kithelper::make<AccumulatingProgressMonitor>(monitor, display.get());
    for (int i = 0; i < 100; ++i) acc->worked(1);
    acc->subTask("a");
    acc->subTask("b");
    kit::widgets::test::pump(display.get());
    EXPECT_EQ(monitor->events, (std::vector<std::string>{"sub b", "worked 100"}));
    monitor->events.clear();
    acc->worked(5);
    acc->setTaskName("t");
    acc->worked(3);
    acc->subTask("only a name");
    kit::widgets::test::pump(display.get());
    EXPECT_EQ(monitor->events, (std::vector<std::string>{"worked 5", "task t", "sub only a name", "worked 3"}));
    acc->setCanceled(true);
    EXPECT_TRUE(monitor->isCanceled()) << "cancellation is not marshalled";
    EXPECT_TRUE(ModalContext::canProgressMonitorBeUsed(acc.get(), monitor.get()));
    EXPECT_FALSE(ModalContext::canProgressMonitorBeUsed(monitor.get(), acc.get()));
}

// Keeps what the framework log receives, and puts the previous log back.
class LogCapture : public kitx::ui::util::ILogger {
public:
    void log(const kitx::core::runtime::IStatus& status) override {
        std::lock_guard<std::mutex> guard(lock);
        // The display reports a failed runnable as its own failure with the cause chained.
        std::string chain;
        for (auto e = status.getException(); e; e = e->next) chain += " / " + e->msg;
        entries.push_back(status.getPlugin() + " " + std::to_string(status.getSeverity()) + " " + status.getMessage() +
                          chain);
    }
    std::mutex lock;
    std::vector<std::string> entries;
};

// The framework log replaced by a capture for the length of a scope.
struct CapturedLog {
    CapturedLog() { kitx::ui::util::Policy::setLog(capture); }
    ~CapturedLog() { kitx::ui::util::Policy::setLog(previous); }
    Ref<LogCapture> capture = kit::kithelper::make<LogCapture>();
    Ref<kitx::ui::util::ILogger> previous = kitx::ui::util::Policy::getLog();
};

TEST_F(ModalContextTest, FailingEventHandlersDuringTheWaitAreLoggedAndTheWaitGoesOn) {
    CapturedLog log;
    auto& capture = log.capture;
    std::atomic<int> handled{0};
    auto op = kit::kithelper::make<Operation>([&](IProgressMonitor* m) {
        display->asyncExec(kit::kithelper::Runnable::fromDelegate([&] {
            handled++;
            throw kit::kithelper::IllegalStateException("handler broke");
        }));
        display->asyncExec(kit::kithelper::Runnable::fromDelegate([&] {
            handled++;
            throw std::runtime_error("not a toolkit failure");
        }));
        waitFor([&] { return handled.load() == 2; });
        m->worked(7);  // reported after the failures: the wait must still be running
    });
    ModalContext::run(op.get(), ModalContext::Fork::yes, monitor, display.get());
    EXPECT_EQ(handled.load(), 2);
    EXPECT_EQ(monitor->events, (std::vector<std::string>{"worked 7"})) << "the wait outlived both failures";
    const std::string message =
        "kitx.ui 4 Unhandled event loop exception during blocked modal context. / Failed to execute runnable / ";
    EXPECT_EQ(capture->entries,
              (std::vector<std::string>{message + "handler broke", message + "not a toolkit failure"}));
}

// Runs the operation on a worker and answers the message of the failure that
// came back as the target of an InvocationTargetException; "(none)" when the
// run came back without one.
std::string forkedFailure(IProgressRunnable* op, const Ref<IProgressMonitor>& monitor, kit::widgets::Display* display) {
    try {
        ModalContext::run(op, ModalContext::Fork::yes, monitor, display);
    } catch (const kit::kithelper::InvocationTargetException& e) {
        auto target = e.getTargetException();
        return target ? target->msg : "(no target)";
    }
    return "(none)";
}

// An operation told of its threads. Going back to the caller it fails with
// an exception that is no runtime exception, which the worker cannot pass on
// as it is: the wait must still end, with that failure.
class ListeningOperation : public Operation, public IThreadListener {
public:
    using Operation::Operation;
    void threadChange(kitx::kitxhelper::JThread* thread) override {
        if (!worker) {
            worker = Ref<ModalContext::ModalContextThread>(dynamic_cast<ModalContext::ModalContextThread*>(thread));
            return;
        }
        throw kit::kithelper::IllegalStateException("no way back");
    }
    Ref<ModalContext::ModalContextThread> worker;
};

TEST_F(ModalContextTest, AThreadListenerFailingOnTheWayBackEndsTheWaitWithItsFailure) {
    auto op = kit::kithelper::make<ListeningOperation>([](IProgressMonitor* m) { m->worked(2); });
    // A wait that does not end is ended here after five seconds, so that the
    // test fails instead of hanging.
    std::atomic<bool> stuck{false};
    kit::kithelper::WeakRef<ListeningOperation> weak(op.get());
    display->timerExec(5000, kit::kithelper::Runnable::fromDelegate([weak, &stuck] {
                           auto o = weak.lock();
                           if (!o || !o->worker || !o->worker->continueEventDispatching.load()) return;
                           stuck = true;
                           o->worker->continueEventDispatching.store(false);
                       }));
    EXPECT_EQ(forkedFailure(op.get(), monitor, display.get()), "no way back");
    EXPECT_FALSE(stuck.load()) << "the user-interface thread waited for a worker that had ended";
    ASSERT_NE(op->worker, nullptr);
    EXPECT_NO_THROW(op->worker->join()) << "the failure came back through run, not through the thread";
    op->worker = nullptr;  // it holds the operation
    EXPECT_EQ(monitor->events, (std::vector<std::string>{"worked 2"})) << "the reports still arrived first";
}

// Refusing the worker before it starts: the operation never runs and the
// refusal comes back as the failure.
TEST_F(ModalContextTest, AThreadListenerRefusingTheWorkerKeepsTheOperationFromRunning) {
    class Refusing : public Operation, public IThreadListener {
    public:
        using Operation::Operation;
        void threadChange(kitx::kitxhelper::JThread*) override {
            ++calls;
            throw kit::kithelper::RuntimeException("not on that thread");
        }
        int calls = 0;
    };
    bool ran = false;
    auto op = kit::kithelper::make<Refusing>([&](IProgressMonitor*) { ran = true; });
    EXPECT_EQ(forkedFailure(op.get(), monitor, display.get()), "not on that thread");
    EXPECT_FALSE(ran);
    EXPECT_EQ(op->calls, 1) << "told once, before the start";
}

// An event handler run during the wait disposes the display: the worker can
// no longer hand anything over, and the wait must end all the same.
TEST_F(ModalContextTest, AHandlerThatDisposesTheDisplayEndsTheWait) {
    CapturedLog log;  // the disposed loop's failures
    std::atomic<bool> gone{false}, stuck{false}, finished{false};
    Ref<ModalContext::ModalContextThread> worker;
    std::mutex workerLock;
    auto op = kit::kithelper::make<Operation>([&](IProgressMonitor*) {
        {
            std::lock_guard<std::mutex> guard(workerLock);
            worker = ModalContext::getCurrentModalContextThread();
        }
        display->asyncExec(kit::kithelper::Runnable::fromDelegate([&] {
            display->dispose();
            gone = true;
        }));
        waitFor([&] { return gone.load(); });
    });
    // The display cannot run a timer any more: a thread of the test's own ends
    // a wait that does not end by itself, so that the test fails instead of hanging.
    std::thread watchdog([&] {
        auto end = Clock::now() + std::chrono::seconds(5);
        while (!finished.load() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (finished.load()) return;
        std::lock_guard<std::mutex> guard(workerLock);
        if (worker && worker->continueEventDispatching.load()) {
            stuck = true;
            worker->continueEventDispatching.store(false);
        }
    });
    EXPECT_NO_THROW(ModalContext::run(op.get(), ModalContext::Fork::yes, monitor, display.get()));
    finished = true;
    watchdog.join();
    EXPECT_TRUE(gone.load());
    EXPECT_FALSE(stuck.load()) << "the user-interface thread waited for a worker that had ended";
    {
        std::lock_guard<std::mutex> guard(workerLock);
        if (worker) {
            EXPECT_NO_THROW(worker->join());
        }
        worker = nullptr;
    }
    // The next tests take a new display.
    display = kit::widgets::Display::getDefault();
    shell = kit::widgets::Shell::create(display.get(), kit::KIT::SHELL_TRIM);
}

// Reports to a display that is gone fail, each of them, and leave no batch
// behind that holds the monitor.
TEST_F(ModalContextTest, ReportsToAGoneDisplayFailAndKeepNothingAlive) {
    auto acc = kit::kithelper::make<AccumulatingProgressMonitor>(monitor, display.get());
    kit::kithelper::WeakRef<AccumulatingProgressMonitor> weak(acc.get());
    shell->dispose();
    display->dispose();
    EXPECT_KIT_ERROR(acc->worked(1), kit::KIT::ERROR_DEVICE_DISPOSED);
    EXPECT_KIT_ERROR(acc->worked(2), kit::KIT::ERROR_DEVICE_DISPOSED)
        << "the second report is not kept in a batch that never runs";
    EXPECT_KIT_ERROR(acc->subTask("late"), kit::KIT::ERROR_DEVICE_DISPOSED);
    acc = nullptr;
    EXPECT_EQ(weak.lock(), nullptr) << "nothing keeps the monitor";
    EXPECT_TRUE(monitor->events.empty());
    // The next tests take a new display.
    display = kit::widgets::Display::getDefault();
    shell = kit::widgets::Shell::create(display.get(), kit::KIT::SHELL_TRIM);
}

}  // namespace
}  // namespace kitx::ui::operation
