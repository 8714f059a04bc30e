/*
 * Gives bindings value equality, a hash, a readable text, the deletion-marker test and the key
 * binding's null check. Equality and the hash use the same fields: command, context, trigger
 * sequence, locale, platform, scheme and type, so equal bindings hash alike. The hash and the text
 * are computed on first use and cached in mutable fields that are never reset, which relies on
 * those fields not changing after construction.
 */
#include "kitx/ui/bindings/Binding.h"

#include "kit/kithelper/exceptions.h"
#include "kit/kithelper/strings.h"
#include "kitx/core/internal/commands/util/Util.h"

namespace kitx::ui::bindings {

using kitx::core::internal::commands::util::Util;

bool Binding::opEquals(const Object* other) const {
    if (other == this) return true;
    // The cast accepts any Binding subclass, so bindings of different classes are equal when all
    // these fields and their trigger sequences match.
    const auto* o = dynamic_cast<const Binding*>(other);
    if (!o) return false;
    return Util::equals(command_.get(), o->command_.get()) && where_.contextId == o->where_.contextId &&
           Util::equals(getTriggerSequence().get(), o->getTriggerSequence().get()) &&
           where_.locale == o->where_.locale && where_.platform == o->where_.platform &&
           where_.schemeId == o->where_.schemeId && where_.type == o->where_.type;
}

uint32_t Binding::toHash() const {
    // Each field is folded in as h * 89 plus its hash, in the order equality checks them, starting
    // from a fixed seed; unsigned arithmetic wraps on overflow.
    if (hashCode_ == -1) {
        static const uint32_t seed = kit::kithelper::utils::getHashCode("kitx.ui.bindings.Binding.Binding");
        uint32_t h = seed;
        h = h * 89 + Util::hashObject(command_.get());
        h = h * 89 + Util::hashText(where_.contextId);
        h = h * 89 + Util::hashObject(getTriggerSequence().get());
        h = h * 89 + Util::hashText(where_.locale);
        h = h * 89 + Util::hashText(where_.platform);
        h = h * 89 + Util::hashText(where_.schemeId);
        h = h * 89 + static_cast<uint32_t>(where_.type);
        hashCode_ = Util::finishHash(h);
    }
    return static_cast<uint32_t>(hashCode_);
}

std::string Binding::toString() const {
    // An empty cache means not yet built; a null command, absent locale and absent platform print
    // as empty text.
    if (string_.empty())
        string_ = "Binding(" + getTriggerSequence()->toString() + ",\n\t" + (command_ ? command_->toString() : "") +
                  ",\n\t" + where_.schemeId + ",\n\t" + where_.contextId + "," + where_.locale.value_or("") + "," +
                  where_.platform.value_or("") + "," + (where_.type == Type::User ? "user" : "system") + ")";
    return string_;
}

bool Binding::deletes(const Binding& other) const {
    // Scheme ids are not compared, and only a binding without a command deletes. E.g. a marker
    // with locale "de" and no platform deletes a matching system binding with locale "fr" or none,
    // on any platform, but not one with "de".
    return where_.contextId == other.where_.contextId &&
           Util::equals(getTriggerSequence().get(), other.getTriggerSequence().get()) &&
           (!where_.locale || where_.locale != other.where_.locale) &&
           (!where_.platform || where_.platform != other.where_.platform) && other.where_.type == Type::System &&
           !command_;
}

KeyBinding::KeyBinding(Ref<keys::KeySequence> sequence, Ref<ParameterizedCommand> command, Where where)
    : Binding(std::move(command), std::move(where)), sequence_(std::move(sequence)) {
    // After this check getTriggerSequence is never null, which toString relies on when it
    // dereferences it.
    if (!sequence_) throw kit::kithelper::NullPointerException("A key binding needs a key sequence");
}

}  // namespace kitx::ui::bindings
