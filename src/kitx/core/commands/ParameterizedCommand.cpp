/*
 * Pairs a command with chosen parameter values. A Parameterization ties one parameter to a value
 * text and can look up that text's display name. A ParameterizedCommand keeps its
 * parameterizations in the command's parameter order and derives its cached name and hash from
 * them. fromValueMap builds one by turning objects into texts through each parameter's type, and
 * combineParameterValues lists every combination of the values the parameters offer.
 */
#include "kitx/core/commands/ParameterizedCommand.h"

#include <algorithm>

#include "kit/kithelper/exceptions.h"
#include "kit/kithelper/strings.h"
#include "kitx/core/internal/commands/util/Util.h"

namespace kitx::core::commands {

using kit::kithelper::NullPointerException;
using kitx::core::internal::commands::util::Util;

// ---- Parameterization ----------------------------------------------------------

Parameterization::Parameterization(Ref<IParameter> parameter, std::optional<std::string> value)
    : parameter_(std::move(parameter)), value_(std::move(value)) {
    if (!parameter_) throw NullPointerException("You cannot parameterize a null parameter");
}

std::string Parameterization::getValueName() const {
    Ref<IParameterValues> values = parameter_->getValueProvider();
    // The provider maps display names to value texts in name order, so the first name whose text
    // equals the stored value wins. No provider, no value or no match gives an empty name; a
    // ParameterValuesException from getValueProvider passes to the caller.
    if (!values) return {};
    for (const auto& [name, value] : values->getParameterValues())
        if (value_ && value == *value_) return name;
    return {};
}

bool Parameterization::opEquals(const Object* other) const {
    if (other == this) return true;
    const auto* o = dynamic_cast<const Parameterization*>(other);
    // Equal by parameter identifier and value; an unset value matches only another unset one.
    return o && o->parameter_->getId() == parameter_->getId() && o->value_ == value_;
}

uint32_t Parameterization::toHash() const {
    // -1 marks a hash not yet computed; it is computed on the first call and reused after that.
    if (hashCode_ == -1) {
        static const uint32_t seed =
            kit::kithelper::utils::getHashCode("kitx.core.commands.Parameterization.Parameterization");
        uint32_t h = seed * 89 + Util::hashObject(parameter_.get());
        hashCode_ = Util::finishHash(h * 89 + Util::hashText(value_));
    }
    return static_cast<uint32_t>(hashCode_);
}

std::string Parameterization::toString() const {
    return "Parameterization(" + parameter_->getId() + "," + value_.value_or("") + ")";
}

// ---- ParameterizedCommand ------------------------------------------------------

ParameterizedCommand::ParameterizedCommand(Ref<Command> command,
                                           const std::vector<Ref<Parameterization>>& parameterizations)
    : command_(std::move(command)) {
    if (!command_) throw NullPointerException("A parameterized command cannot have a null command");
    std::vector<Ref<IParameter>> parameters;
    try {
        // An undefined command raises NotDefinedException here and is treated as having no
        // parameters, so it keeps no parameterizations.
        parameters = command_->getParameters();
    } catch (const NotDefinedException&) {
        // an undefined command has no parameters yet
    }
    if (parameterizations.empty() || parameters.empty()) return;
    parameterizations_.reserve(parameterizations.size());
    // The given parameterizations are put in the command's parameter order, and any that match no
    // parameter are dropped; the list is then padded with nulls to the given length. Example:
    // parameters [a, b] and given [pb, px], where px is for no parameter, give [pb, null].
    for (const auto& parameter : parameters)
        for (const auto& p : parameterizations)
            if (p && Util::equals(p->getParameter().get(), parameter.get())) parameterizations_.push_back(p);
    parameterizations_.resize(parameterizations.size());  // unmatched places stay null
}

std::string ParameterizedCommand::getName() const {
    // Built once and cached. Example: command "Open" with parameter "File" whose value name is
    // "readme" gives "Open (File: readme)". Null places are skipped, and with no entries the name
    // is the bare command name.
    if (name_.empty()) {
        std::string name = command_->getName();
        std::vector<std::string> entries;
        for (const auto& p : parameterizations_) {
            if (!p) continue;
            std::string entry = p->getParameter()->getName() + ": ";
            try {
                entry += p->getValueName();
            } catch (const ParameterValuesException&) {
                // the value name is left out
            }
            entries.push_back(std::move(entry));
        }
        if (!entries.empty()) {
            name += " (";
            for (size_t i = 0; i < entries.size(); ++i) name += (i ? ", " : "") + entries[i];
            name += ")";
        }
        name_ = name;
    }
    return name_;
}

bool ParameterizedCommand::opEquals(const Object* other) const {
    if (other == this) return true;
    const auto* o = dynamic_cast<const ParameterizedCommand*>(other);
    return o && Util::equals(command_.get(), o->command_.get()) &&
           Util::equalsArrays(parameterizations_, o->parameterizations_);
}

uint32_t ParameterizedCommand::toHash() const {
    if (hashCode_ == -1) {
        static const uint32_t seed =
            kit::kithelper::utils::getHashCode("kitx.core.commands.ParameterizedCommand.ParameterizedCommand");
        uint32_t h = (seed * 89 + Util::hashObject(command_.get())) * 89;
        // Parameterization hashes are added without further mixing, so the hash does not depend on
        // their order.
        for (const auto& p : parameterizations_) h += Util::hashObject(p.get());
        hashCode_ = Util::finishHash(h);
    }
    return static_cast<uint32_t>(hashCode_);
}

int ParameterizedCommand::opCmp(const Object* other) const {
    const auto* o = dynamic_cast<const ParameterizedCommand*>(other);
    if (!o) return Object::opCmp(other);
    // If either command is undefined, only the defined states decide; two defined commands are
    // ordered by name, then by identifier.
    const bool defined = command_->isDefined(), otherDefined = o->command_->isDefined();
    if (!defined || !otherDefined) return Util::compareBooleans(defined, otherDefined);
    if (const int c = Util::compareTexts(getName(), o->getName()); c != 0) return c;
    return Util::compareTexts(getId(), o->getId());
}

std::string ParameterizedCommand::toString() const {
    // The array as the formatter writes one: "[a, b]".
    std::string parameterizations = "[";
    for (size_t i = 0; i < parameterizations_.size(); ++i) {
        if (i) parameterizations += ", ";
        // Example: one parameterization and one null place give "ParameterizedCommand(<command
        // text>,[Parameterization(a,x), null])".
        parameterizations += parameterizations_[i] ? parameterizations_[i]->toString() : "null";
    }
    parameterizations += "]";
    return "ParameterizedCommand(" + command_->toString() + "," + parameterizations + ")";
}

Ref<ParameterizedCommand> ParameterizedCommand::fromValueMap(const Ref<Command>& command,
                                                             const std::map<std::string, Ref<Object>>& values) {
    // An empty map gives a command with no parameterizations. Otherwise each value becomes text
    // through its parameter type's converter if there is one, else through Util::textOf; a null
    // value with no converter leaves the text unset.
    if (values.empty()) return kit::make<ParameterizedCommand>(command, std::vector<Ref<Parameterization>>{});
    try {
        std::vector<Ref<Parameterization>> collected;
        for (const auto& [id, value] : values) {
            Ref<IParameter> parameter = command->getParameter(id);
            // One identifier that the command lacks rejects the whole map with nullptr. A
            // NotDefinedException or a conversion failure, caught below, does the same.
            if (!parameter) return nullptr;
            Ref<ParameterType> type = command->getParameterType(id);
            Ref<AbstractParameterValueConverter> converter = type ? type->getValueConverter() : nullptr;
            std::optional<std::string> text;
            if (converter)
                text = converter->convertToString(value);
            else if (value)
                text = Util::textOf(*value);
            collected.push_back(kit::make<Parameterization>(parameter, text));
        }
        // Values are read in identifier order; the constructor then reorders them into the
        // command's parameter order.
        return kit::make<ParameterizedCommand>(command, collected);
    } catch (const NotDefinedException&) {
        return nullptr;
    } catch (const ParameterValueConversionException&) {
        return nullptr;
    }
}

std::vector<std::vector<Ref<Parameterization>>> ParameterizedCommand::combineParameterValues(
    size_t startIndex, const std::vector<Ref<IParameter>>& parameters) {
    // Recursion runs from startIndex to the last parameter, and an optional parameter adds a null
    // choice meaning it is left out. Example: A optional with value x and B required with values y
    // and z give [null,y], [x,y], [null,z], [x,z].
    if (startIndex >= parameters.size()) return {};
    const Ref<IParameter>& parameter = parameters[startIndex];
    const bool last = startIndex + 1 == parameters.size();
    std::vector<Ref<Parameterization>> choices;
    if (parameter->isOptional()) choices.push_back(nullptr);
    const auto wrap = [](const std::vector<Ref<Parameterization>>& each) {
        std::vector<std::vector<Ref<Parameterization>>> lists;
        for (const auto& c : each) lists.push_back({c});
        return lists;
    };
    try {
        Ref<IParameterValues> values = parameter->getValueProvider();
        if (values)
            for (const auto& [name, value] : values->getParameterValues())
                choices.push_back(kit::make<Parameterization>(parameter, value));
    } catch (const ParameterValuesException&) {
        // If the values cannot be listed, this parameter is dropped from every combination, its
        // null choice included, and the later parameters are combined alone. For the last
        // parameter, only the null choice remains, if there is one.
        return last ? wrap(choices) : combineParameterValues(startIndex + 1, parameters);
    }
    if (last) return wrap(choices);
    // A suffix [null] (a later optional parameter left out) is a real combination and stays.
    const auto suffixes = combineParameterValues(startIndex + 1, parameters);
    // An empty suffix list means the later parameters offered no choice, so this parameter's
    // choices are returned alone.
    if (suffixes.empty()) return wrap(choices);
    std::vector<std::vector<Ref<Parameterization>>> result;
    // A required parameter with no values has no choices, so this loop yields no combinations at
    // all.
    for (const auto& suffix : suffixes)
        for (const auto& choice : choices) {
            std::vector<Ref<Parameterization>> list{choice};
            list.insert(list.end(), suffix.begin(), suffix.end());
            result.push_back(std::move(list));
        }
    return result;
}

}  // namespace kitx::core::commands
