// Runs a long operation while the user-interface thread keeps the display
// responsive: with fork, on a worker thread while the caller's thread reads
// and dispatches events; progress reports reach the caller's monitor on the
// user-interface thread. Failures come back as InvocationTargetException
// (the failure as target) and cancellation as InterruptedException.
#pragma once

#include <atomic>

#include "kit/kithelper/Exception.h"
#include "kitx/kitxhelper/JThread.h"
#include "kitx/ui/operation/IProgressRunnable.h"

namespace kit::widgets {
class Display;
}

namespace kitx::ui::operation {

using kit::kithelper::Ref;

// An operation told which thread is about to run it.
class IThreadListener {
public:
    virtual ~IThreadListener() = default;
    virtual void threadChange(kitx::kitxhelper::JThread* thread) = 0;
};

class ModalContext {
public:
    ModalContext() = delete;
    enum class Fork { no, yes };

    // Null operation or monitor raise AssertionFailedException.
    static void run(IProgressRunnable* operation, Fork fork, Ref<kitx::core::runtime::IProgressMonitor> monitor,
                    kit::widgets::Display* display);
    static void runInCurrentThread(IProgressRunnable* operation, kitx::core::runtime::IProgressMonitor* monitor);
    static bool canProgressMonitorBeUsed(kitx::core::runtime::IProgressMonitor* monitor1,
                                         kitx::core::runtime::IProgressMonitor* monitor2);
    // A runtime failure of threadChange is answered, not raised.
    static Ref<kit::kithelper::Exception> invokeThreadListener(IThreadListener* listener,
                                                               kitx::kitxhelper::JThread* thread);

    class ModalContextThread : public kitx::kitxhelper::JThread {
    public:
        ModalContextThread(Ref<IProgressRunnable> operation, Ref<kitx::core::runtime::IProgressMonitor> monitor,
                           kit::widgets::Display* display);
        void run() override;
        // Dispatches events (on the display's thread) or joins until the worker ends.
        virtual void block();

        Ref<IProgressRunnable> runnable;
        Ref<kit::kithelper::Exception> throwable;  // written by the worker before its final syncExec
        Ref<kitx::core::runtime::IProgressMonitor> progressMonitor;
        Ref<kit::widgets::Display> display;
        // Read by the event loop while the worker clears it: atomic.
        std::atomic<bool> continueEventDispatching{true};
        Ref<kitx::kitxhelper::JThread> callingThread;
    };

    // The calling thread's worker, or null.
    static Ref<ModalContextThread> getCurrentModalContextThread();
};

}  // namespace kitx::ui::operation
