// The parameters a command declares and the values they can take.
#pragma once

#include <map>
#include <string>

#include "kit/kithelper/Object.h"

namespace kitx::core::commands {

using kit::kithelper::Object;
using kit::kithelper::Ref;

class ParameterType;

// Value name (shown) -> value text (stored), in name order.
class IParameterValues : public Object {
public:
    virtual std::map<std::string, std::string> getParameterValues() const = 0;
};

class IParameter : public Object {
public:
    virtual std::string getId() const = 0;
    virtual std::string getName() const = 0;
    // May raise ParameterValuesException.
    virtual Ref<IParameterValues> getValueProvider() const = 0;
    virtual bool isOptional() const = 0;
};

// A parameter whose values have a type.
class ITypedParameter {
public:
    virtual ~ITypedParameter() = default;
    virtual Ref<ParameterType> getParameterType() const = 0;
};

}  // namespace kitx::core::commands
