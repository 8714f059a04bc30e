/*
 * Runs a long operation either inline or on a worker thread while the calling user-interface
 * thread keeps dispatching events. The worker reports through an AccumulatingProgressMonitor,
 * stores any failure in throwable, and when done flushes the queued reports and clears the
 * dispatch flag so block returns. run then turns the stored failure into InterruptedException or
 * InvocationTargetException. A fork asked for from inside a worker runs inline, and an operation
 * that is also an IThreadListener is told of the worker before it starts and of the calling thread
 * after it ends.
 */
#include "kitx/ui/operation/ModalContext.h"

#include <cstdio>

#include "kit/kithelper/Runnable.h"
#include "kit/kithelper/exceptions.h"
#include "kit/kithelper/utils.h"
#include "kit/widgets/Display.h"
#include "kitx/core/runtime/Assert.h"
#include "kitx/core/runtime/OperationCanceledException.h"
#include "kitx/core/runtime/Status.h"
#include "kitx/ui/operation/AccumulatingProgressMonitor.h"
#include "kitx/ui/util/Policy.h"

namespace kitx::ui::operation {

using kit::kithelper::Exception;
using kit::kithelper::InterruptedException;
using kit::kithelper::InvocationTargetException;
using kitx::core::runtime::Assert;
using kitx::core::runtime::IProgressMonitor;
using kitx::core::runtime::OperationCanceledException;

namespace {

// Must be called inside a catch handler, where std::current_exception names the failure being
// handled.
Ref<Exception> captured() { return kit::kithelper::captureException(std::current_exception()); }

// IStatus's error; the name clashes with a macro of the system headers.
constexpr int ERROR_SEVERITY = 4;

void logUnhandled(const Ref<Exception>& failure) {
    kitx::ui::util::Policy::getLog()->log(
        kitx::core::runtime::Status(ERROR_SEVERITY, kitx::ui::util::Policy::KITX, 0,
                                    "Unhandled event loop exception during blocked modal context.", failure));
}

}  // namespace

ModalContext::ModalContextThread::ModalContextThread(Ref<IProgressRunnable> operation, Ref<IProgressMonitor> monitor,
                                                     kit::widgets::Display* d)
    : runnable(std::move(operation)) {
    Assert::isTrue(monitor != nullptr && d != nullptr);
    // Reports from the worker go through this wrapper to the monitor on the display's thread.
    progressMonitor = kit::kithelper::make<AccumulatingProgressMonitor>(std::move(monitor), d);
    display = Ref<kit::widgets::Display>(d);
    // Kept for the listener call at the end of run, which hands the operation back to this thread.
    callingThread = JThread::getCurrent();
}

void ModalContext::ModalContextThread::run() {
    try {
        if (runnable) runnable->run(progressMonitor.get());
    } catch (...) {
        throwable = captured();
    }
    if (auto* listener = dynamic_cast<IThreadListener*>(runnable.get())) {
        // No failure may leave this body before the waiting thread is
        // released below: one that is no runtime failure is kept as well.
        Ref<Exception> failure;
        try {
            failure = invokeThreadListener(listener, callingThread.get());
        } catch (...) {
            failure = captured();
        }
        // The operation's own failure wins over one from the listener.
        if (!throwable) throwable = failure;
    }
    try {
        // Waits until every progress report queued before has run on the user-interface thread.
        display->syncExec(kit::kithelper::Runnable::fromDelegate([] {}));
    } catch (...) {
        // The display went away meanwhile: nothing is left to wait for.
    }
    // Cleared only after the flush, so block keeps dispatching until the queued reports have run.
    continueEventDispatching.store(false);
    try {
        display->wake();  // the loop sees the flag even when it sleeps
    } catch (...) {
    }
}

void ModalContext::ModalContextThread::block() {
    // On the display's thread the wait keeps dispatching events, so the reports and the flush
    // posted by the worker get run.
    if (kit::widgets::Display::getCurrent().get() == display.get()) {
        while (continueEventDispatching.load()) {
            // A failing event handler must not end the wait while the worker still runs.
            try {
                if (!display->readAndDispatch()) display->sleep();
            } catch (...) {
                logUnhandled(captured());
            }
        }
        return;
    }
    try {
        // Any other thread simply waits for the worker; a failure of the join replaces whatever
        // the worker stored.
        join();
    } catch (...) {
        throwable = captured();
    }
}

Ref<ModalContext::ModalContextThread> ModalContext::getCurrentModalContextThread() {
    auto current = kitx::kitxhelper::JThread::getCurrent();
    // Null unless the current thread is a ModalContextThread, which tells run that the call is
    // nested.
    return Ref<ModalContextThread>(dynamic_cast<ModalContextThread*>(current.get()));
}

bool ModalContext::canProgressMonitorBeUsed(IProgressMonitor* monitor1, IProgressMonitor* monitor2) {
    if (monitor1 == monitor2) return true;
    // Walks down the wrapper chain from monitor1: if A wraps B which wraps C, (A, C) is true but
    // (C, A) is false.
    while (auto* wrapper = dynamic_cast<kitx::core::runtime::ProgressMonitorWrapper*>(monitor1)) {
        monitor1 = wrapper->getWrappedProgressMonitor().get();
        if (monitor1 == monitor2) return true;
    }
    return false;
}

Ref<Exception> ModalContext::invokeThreadListener(IThreadListener* listener, kitx::kitxhelper::JThread* thread) {
    try {
        listener->threadChange(thread);
    } catch (const kit::kithelper::RuntimeException& e) {
        // Only runtime failures come back as a value; any other exception leaves this call, which
        // is why the worker catches around it.
        return e.clone();
    }
    return nullptr;
}

void ModalContext::runInCurrentThread(IProgressRunnable* operation, IProgressMonitor* monitor) {
    if (!operation) return;
    try {
        operation->run(monitor);
    } catch (const InvocationTargetException&) {
        throw;
    } catch (const InterruptedException&) {
        throw;
    } catch (const OperationCanceledException&) {
        throw InterruptedException();
    } catch (...) {
        throw InvocationTargetException(captured(), "");
    }
}

void ModalContext::run(IProgressRunnable* operation, Fork fork, Ref<IProgressMonitor> monitor,
                       kit::widgets::Display* display) {
    Assert::isTrue(operation != nullptr && monitor != nullptr);
    // Clears a cancel left from an earlier operation before either path starts.
    monitor->setCanceled(false);
    if (fork == Fork::no) {
        runInCurrentThread(operation, monitor.get());
        return;
    }
    // Nested inside a worker, the monitor must be that worker's monitor or one that wraps it, and
    // the operation runs inline.
    if (auto current = getCurrentModalContextThread()) {
        Assert::isTrue(canProgressMonitorBeUsed(monitor.get(), current->progressMonitor.get()));
        runInCurrentThread(operation, monitor.get());
        return;
    }
    auto t = kit::kithelper::make<ModalContextThread>(Ref<IProgressRunnable>(operation), monitor, display);
    Ref<Exception> listenerFailure;
    if (auto* listener = dynamic_cast<IThreadListener*>(operation))
        listenerFailure = invokeThreadListener(listener, t.get());
    // A listener that fails before the fork keeps the thread from ever starting; its failure is
    // reported as if the operation had thrown it.
    if (listenerFailure) {
        t->throwable = listenerFailure;
    } else {
        t->start();
        t->block();
    }
    Ref<Exception> failure = t->throwable;
    if (!failure) return;
    if (!dynamic_cast<InterruptedException*>(failure.get()) &&
        !dynamic_cast<OperationCanceledException*>(failure.get())) {
        std::fprintf(stdout, "Exception in modal context operation:\n");
        kit::kithelper::utils::printStackTrace(failure.get());
        std::fprintf(stdout, "Called from:\n");
        InvocationTargetException here(nullptr, "");
        kit::kithelper::utils::printStackTrace(&here);
    }
    // These two pass through unchanged, cancellation becomes InterruptedException with its
    // message, and everything else is wrapped.
    if (dynamic_cast<InvocationTargetException*>(failure.get()) || dynamic_cast<InterruptedException*>(failure.get())) {
        failure->rethrow();
    }
    if (dynamic_cast<OperationCanceledException*>(failure.get())) throw InterruptedException(failure->msg);
    throw InvocationTargetException(failure, "");
}

}  // namespace kitx::ui::operation
