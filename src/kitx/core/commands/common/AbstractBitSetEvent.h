// Change events whose flags say what changed. Bit 1: the defined state;
// bit 2: the name or the description (both set the same bit).
#pragma once

#include "kit/kithelper/Object.h"

namespace kitx::core::commands::common {

class AbstractBitSetEvent : public kit::kithelper::Object {
public:
    // The raw bit set. For example, it is 3 when both the defined state and the name changed
    // (1|2).
    int getChangedValues() const { return changedValues_; }

protected:
    explicit AbstractBitSetEvent(int changedValues) : changedValues_(changedValues) {}
    bool has(int bit) const { return (changedValues_ & bit) != 0; }
    // Turns a boolean into its bit or into zero, so constructors can OR the results: flag(true, 2)
    // | flag(false, 1) gives 2.
    static int flag(bool set, int bit) { return set ? bit : 0; }

    int changedValues_;
};

class AbstractHandleObjectEvent : public AbstractBitSetEvent {
public:
    static constexpr int CHANGED_DEFINED = 1;
    bool isDefinedChanged() const { return has(CHANGED_DEFINED); }

protected:
    using AbstractBitSetEvent::AbstractBitSetEvent;
};

class AbstractNamedHandleEvent : public AbstractHandleObjectEvent {
public:
    static constexpr int CHANGED_NAME = 2;
    static constexpr int CHANGED_DESCRIPTION = 2;
    bool isNameChanged() const { return has(CHANGED_NAME); }
    bool isDescriptionChanged() const { return has(CHANGED_DESCRIPTION); }

protected:
    // others is ORed in unchanged, so a subclass bit equal to 1 or 2 would read as a defined or
    // name change.
    AbstractNamedHandleEvent(bool definedChanged, bool nameChanged, bool descriptionChanged, int others)
        : AbstractHandleObjectEvent(flag(definedChanged, CHANGED_DEFINED) | flag(nameChanged, CHANGED_NAME) |
                                    flag(descriptionChanged, CHANGED_DESCRIPTION) | others) {}
};

}  // namespace kitx::core::commands::common
