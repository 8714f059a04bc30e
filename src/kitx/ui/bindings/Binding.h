// In this context, under this scheme, for this locale and platform, this
// trigger sequence runs this command. A binding without command is a
// deletion marker: it removes a matching system binding.
#pragma once

#include <optional>
#include <string>

#include "kitx/core/commands/ParameterizedCommand.h"
#include "kitx/ui/bindings/TriggerSequence.h"
#include "kitx/ui/bindings/keys/KeySequence.h"

namespace kitx::ui::bindings {

using kitx::core::commands::ParameterizedCommand;

class Binding : public Object {
public:
    // System bindings come with the program, user bindings from the user;
    // markers delete only system ones.
    enum class Type { System = 0, User = 1 };

    struct Where {
        std::string schemeId;
        std::string contextId;
        std::optional<std::string> locale;  // none: every locale
        std::optional<std::string> platform;  // none: every platform
        Type type = Type::System;
    };

    const Ref<ParameterizedCommand>& getParameterizedCommand() const { return command_; }
    const std::string& getContextId() const { return where_.contextId; }
    const std::optional<std::string>& getLocale() const { return where_.locale; }
    const std::optional<std::string>& getPlatform() const { return where_.platform; }
    const std::string& getSchemeId() const { return where_.schemeId; }
    Type getType() const { return where_.type; }
    virtual Ref<TriggerSequence> getTriggerSequence() const = 0;

    bool opEquals(const Object* other) const override;
    uint32_t toHash() const override;
    std::string toString() const override;

    // Whether this marker removes `other`: same context and trigger, a
    // different locale and platform where this one names them, and `other`
    // is a system binding.
    bool deletes(const Binding& other) const;

protected:
    Binding(Ref<ParameterizedCommand> command, Where where) : command_(std::move(command)), where_(std::move(where)) {}

private:
    Ref<ParameterizedCommand> command_;
    Where where_;
    mutable int32_t hashCode_ = -1;  // -1: not computed yet
    mutable std::string string_;
};

// A binding of a key sequence.
class KeyBinding : public Binding {
public:
    // A null sequence raises NullPointerException.
    KeyBinding(Ref<keys::KeySequence> sequence, Ref<ParameterizedCommand> command, Where where);
    Ref<TriggerSequence> getTriggerSequence() const override { return sequence_; }
    const Ref<keys::KeySequence>& getKeySequence() const { return sequence_; }

private:
    Ref<keys::KeySequence> sequence_;
};

}  // namespace kitx::ui::bindings
