/*
 * Holds one status: a severity, a plug-in id, a code, a message and an optional exception, with no
 * children. Each constructor routes every field through the setters, and the setters make the
 * Assert checks: the severity must be one of the five constants, and the plug-in id must be
 * present and non-empty. toString joins the fields into one line. OK_STATUS and CANCEL_STATUS each
 * build one shared object on first call.
 */
#include "kitx/core/runtime/Status.h"

#include "kitx/core/runtime/Assert.h"

namespace kitx::core::runtime {

Status::Status(int severity, const std::optional<std::string>& pluginId, int code,
               const std::optional<std::string>& message, Ref<kit::kithelper::Exception> exception) {
    // The setters are virtual, but inside a constructor only Status's own versions run, even when
    // a subclass is being built.
    setSeverity(severity);
    setPlugin(pluginId);
    setCode(code);
    setMessage(message);
    setException(std::move(exception));
}

Status::Status(int severity, const std::optional<std::string>& pluginId, const std::optional<std::string>& message,
               Ref<kit::kithelper::Exception> exception) {
    setSeverity(severity);
    setPlugin(pluginId);
    setMessage(message);
    setException(std::move(exception));
    setCode(0);
}

Status::Status(int severity, const std::optional<std::string>& pluginId, const std::optional<std::string>& message) {
    setSeverity(severity);
    setPlugin(pluginId);
    setMessage(message);
    setCode(0);
    setException(nullptr);
}

void Status::setPlugin(const std::optional<std::string>& pluginId) {
    // A missing id and an empty string both fail the check, so a status always names its plug-in.
    Assert::isLegal(pluginId.has_value() && !pluginId->empty());
    plugin_ = *pluginId;
}

void Status::setSeverity(int severity) {
    Assert::isLegal(severity == OK || severity == ERROR || severity == WARNING || severity == INFO ||
                    severity == CANCEL);
    severity_ = severity;
}

std::string Status::toString() const {
    std::string name;
    switch (severity_) {
    case OK: name = "OK"; break;
    case ERROR: name = "ERROR"; break;
    case WARNING: name = "WARNING"; break;
    case INFO: name = "INFO"; break;
    case CANCEL: name = "CANCEL"; break;
    // Reached only when severity_ was written without setSeverity, since the setter admits just
    // the five cases above.
    default: name = "severity=" + std::to_string(severity_);
    }
    return "Status " + name + ": " + plugin_ + " code=" + std::to_string(code_) + " " + message_ + " " +
           (exception_ ? exception_->toString() : std::string());
}

Ref<IStatus> Status::OK_STATUS() {
    // A function-local static is built once, on the first call, with thread-safe initialization;
    // every later call returns that same object.
    static const Ref<IStatus> s = kit::kithelper::make<Status>(OK, "kitx.core.runtime", 0, "ok", nullptr);
    return s;
}

Ref<IStatus> Status::CANCEL_STATUS() {
    static const Ref<IStatus> s = kit::kithelper::make<Status>(CANCEL, "kitx.core.runtime", 1, "", nullptr);
    return s;
}

}  // namespace kitx::core::runtime
