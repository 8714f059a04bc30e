#pragma once

#include <optional>
#include <string>

#include "kitx/core/runtime/IStatus.h"

namespace kitx::core::runtime {

class Status : public IStatus {
public:
    // Every constructor goes through the setters, so a status never holds an
    // illegal severity or an empty plug-in id.
    Status(int severity, const std::optional<std::string>& pluginId, int code,
           const std::optional<std::string>& message, Ref<kit::kithelper::Exception> exception);
    // Code 0.
    Status(int severity, const std::optional<std::string>& pluginId, const std::optional<std::string>& message,
           Ref<kit::kithelper::Exception> exception);
    // Code 0, no exception.
    Status(int severity, const std::optional<std::string>& pluginId, const std::optional<std::string>& message);

    std::vector<Ref<IStatus>> getChildren() const override { return {}; }
    int getCode() const override { return code_; }
    Ref<kit::kithelper::Exception> getException() const override { return exception_; }
    std::string getMessage() const override { return message_; }
    std::string getPlugin() const override { return plugin_; }
    int getSeverity() const override { return severity_; }
    bool isMultiStatus() const override { return false; }
    bool isOK() const override { return severity_ == OK; }
    bool matches(int severityMask) const override { return (severity_ & severityMask) != 0; }

    virtual void setCode(int code) { code_ = code; }
    virtual void setException(Ref<kit::kithelper::Exception> e) { exception_ = std::move(e); }
    virtual void setMessage(const std::optional<std::string>& message) { message_ = message.value_or(""); }
    virtual void setPlugin(const std::optional<std::string>& pluginId);
    virtual void setSeverity(int severity);

    // "Status ERROR: plugin code=3 message exception"; the last field is empty
    // when there is no exception.
    std::string toString() const override;

    // The two process-wide statuses.
    static Ref<IStatus> OK_STATUS();
    static Ref<IStatus> CANCEL_STATUS();

protected:
    int severity_ = OK;
    std::string plugin_;
    int code_ = 0;
    std::string message_;
    Ref<kit::kithelper::Exception> exception_;
};

}  // namespace kitx::core::runtime
