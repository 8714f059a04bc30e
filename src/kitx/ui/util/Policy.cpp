/*
 * Holds the process-wide logger, status handler and text comparator behind one mutex. Each is
 * filled on first read with a console or byte-order default when none was set. Setters swap the
 * new value in, so setting null makes the next read restore the default.
 */
#include "kitx/ui/util/Policy.h"

#include <mutex>
#include <utility>

#include "kitx/ui/util/ConsoleLog.h"

namespace kitx::ui::util {

using kit::kithelper::make;

namespace {

class ConsoleLogger : public ILogger {
public:
    void log(const kitx::core::runtime::IStatus& status) override { logStatus(status); }
};

class ConsoleStatusHandler : public StatusHandler {
public:
    // The second argument is ignored and only the message is written; unlike ConsoleLogger, any
    // exception the status carries is not printed.
    void show(const Ref<kitx::core::runtime::IStatus>& status, const std::string&) override {
        writeLine(status->getMessage());
        std::fflush(stdout);
    }
};

struct State {
    std::mutex lock;
    Ref<ILogger> log;
    Ref<StatusHandler> statusHandler;
    Policy::TextComparator comparator;
};

State& state() {
    // A function-local static is built on first use with thread-safe initialisation, so the lock
    // exists before any getter or setter takes it.
    static State s;
    return s;
}

}  // namespace

Ref<ILogger> Policy::getLog() {
    std::lock_guard<std::mutex> guard(state().lock);
    if (!state().log) state().log = getDummyLog();
    return state().log;
}

void Policy::setLog(Ref<ILogger> log) {
    std::lock_guard<std::mutex> guard(state().lock);
    std::swap(state().log, log);  // the old one goes after the lock: its destructor may ask for the log
}

// Each call makes a new console logger; getLog keeps the one it stores.
Ref<ILogger> Policy::getDummyLog() { return make<ConsoleLogger>(); }

Ref<StatusHandler> Policy::getStatusHandler() {
    std::lock_guard<std::mutex> guard(state().lock);
    if (!state().statusHandler) state().statusHandler = getDummyStatusHandler();
    return state().statusHandler;
}

void Policy::setStatusHandler(Ref<StatusHandler> handler) {
    std::lock_guard<std::mutex> guard(state().lock);
    std::swap(state().statusHandler, handler);  // the old one goes after the lock, as in setLog
}

Ref<StatusHandler> Policy::getDummyStatusHandler() { return make<ConsoleStatusHandler>(); }

Policy::TextComparator Policy::getComparator() {
    std::lock_guard<std::mutex> guard(state().lock);
    if (!state().comparator) state().comparator = getDefaultComparator();
    return state().comparator;
}

void Policy::setComparator(TextComparator comparator) {
    std::lock_guard<std::mutex> guard(state().lock);
    std::swap(state().comparator, comparator);  // the old one goes after the lock, as in setLog
}

Policy::TextComparator Policy::getDefaultComparator() {
    return [](const std::string& a, const std::string& b) {
        const int c = a.compare(b);
        // std::string::compare orders by bytes, so "Zebra" sorts before "apple"; the result is
        // folded to -1, 0 or 1.
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    };
}

}  // namespace kitx::ui::util
