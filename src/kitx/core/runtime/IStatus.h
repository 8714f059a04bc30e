#pragma once

#include <string>
#include <vector>

#include "kit/kithelper/Exception.h"
#include "kit/kithelper/Object.h"

// The system headers define ERROR as a macro; the severity keeps its name here.
#pragma push_macro("ERROR")
#undef ERROR

namespace kitx::core::runtime {

using kit::kithelper::Ref;

// The outcome of an operation: severity, originating component, code,
// message and the exception behind it.
class IStatus : public kit::kithelper::Object {
public:
    // Severities are bits so that one mask can test several.
    static constexpr int OK = 0;
    static constexpr int INFO = 1;
    static constexpr int WARNING = 2;
    static constexpr int ERROR = 4;
    static constexpr int CANCEL = 8;

    virtual std::vector<Ref<IStatus>> getChildren() const = 0;
    virtual int getCode() const = 0;
    virtual Ref<kit::kithelper::Exception> getException() const = 0;
    virtual std::string getMessage() const = 0;
    virtual std::string getPlugin() const = 0;
    virtual int getSeverity() const = 0;
    virtual bool isMultiStatus() const = 0;
    virtual bool isOK() const = 0;
    virtual bool matches(int severityMask) const = 0;
};

}  // namespace kitx::core::runtime

#pragma pop_macro("ERROR")
