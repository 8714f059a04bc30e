// A command with values for its parameters: what a key binding runs.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kit/kithelper/utils.h"
#include "kitx/core/commands/Command.h"

namespace kitx::core::commands {

// One parameter with one value text.
class Parameterization : public Object {
public:
    // A null parameter raises NullPointerException.
    Parameterization(Ref<IParameter> parameter, std::optional<std::string> value);

    const Ref<IParameter>& getParameter() const { return parameter_; }
    const std::optional<std::string>& getValue() const { return value_; }
    // The first value name whose value is this value; empty when none. The
    // provider's ParameterValuesException passes through.
    std::string getValueName() const;

    // Equal parameter identifiers and values.
    bool opEquals(const Object* other) const override;
    uint32_t toHash() const override;
    std::string toString() const override;

private:
    Ref<IParameter> parameter_;
    std::optional<std::string> value_;
    mutable int32_t hashCode_ = -1;  // -1: not computed yet
};

class ParameterizedCommand : public Object, public kit::kithelper::Comparable {
public:
    // The parameterizations are put in the command's parameter order; places
    // for parameters the command does not declare stay null.
    ParameterizedCommand(Ref<Command> command, const std::vector<Ref<Parameterization>>& parameterizations);

    const Ref<Command>& getCommand() const { return command_; }
    const std::string& getId() const { return command_->getId(); }
    const std::vector<Ref<Parameterization>>& getParameterizations() const { return parameterizations_; }
    // "Open (File: a.txt)". NotDefinedException for an undefined command.
    std::string getName() const;

    bool opEquals(const Object* other) const override;
    uint32_t toHash() const override;
    int opCmp(const Object* other) const override;
    int compareWith(const Object* other) const override { return opCmp(other); }
    std::string toString() const override;

    // From parameter ids and value objects; null when a key is no parameter
    // of the command or a value cannot be converted.
    static Ref<ParameterizedCommand> fromValueMap(const Ref<Command>& command,
                                                  const std::map<std::string, Ref<Object>>& values);
    // Every combination of the parameters' values from startIndex on (a null
    // entry stands for an optional parameter left out).
    static std::vector<std::vector<Ref<Parameterization>>> combineParameterValues(
        size_t startIndex, const std::vector<Ref<IParameter>>& parameters);

private:
    Ref<Command> command_;
    std::vector<Ref<Parameterization>> parameterizations_;
    mutable int32_t hashCode_ = -1;  // -1: not computed yet
    mutable std::string name_;
};

}  // namespace kitx::core::commands
