// The framework-wide services that safe runnables and viewers use: the log,
// the handler that shows error statuses to the user, and the default text
// comparator. Each can be replaced; each default is made on first use.
#pragma once

#include <functional>
#include <string>

#include "kitx/core/runtime/IStatus.h"

namespace kitx::ui::util {

using kit::kithelper::Object;
using kit::kithelper::Ref;

class ILogger : public virtual Object {
public:
    virtual void log(const kitx::core::runtime::IStatus& status) = 0;
};

class StatusHandler : public Object {
public:
    virtual void show(const Ref<kitx::core::runtime::IStatus>& status, const std::string& title) = 0;
};

// Adds a support area to the error dialog. Nothing in this system provides
// one; the type exists so that the policy can answer that there is none.
class ErrorSupportProvider : public Object {
public:
    virtual ~ErrorSupportProvider() = default;
};

class Policy {
public:
    // The plug-in of every status the framework makes.
    static constexpr const char* KITX = "kitx.ui";
    using TextComparator = std::function<int(const std::string&, const std::string&)>;

    // Safe to call from any thread: the defaults are made once, under a lock.
    static Ref<ILogger> getLog();
    static void setLog(Ref<ILogger> log);
    // Writes statuses on standard output (the message, then the exception).
    static Ref<ILogger> getDummyLog();
    static Ref<StatusHandler> getStatusHandler();
    static void setStatusHandler(Ref<StatusHandler> handler);
    // Writes the status's message on standard output; the error dialog's
    // handler replaces it where windows may be opened.
    static Ref<StatusHandler> getDummyStatusHandler();
    static TextComparator getComparator();
    static void setComparator(TextComparator comparator);
    // Texts by code-unit order: -1, 0 or 1.
    static TextComparator getDefaultComparator();
    // The error dialog's support area: none is ever set, so always null.
    static Ref<ErrorSupportProvider> getSupportAreaProvider() { return nullptr; }
};

}  // namespace kitx::ui::util
