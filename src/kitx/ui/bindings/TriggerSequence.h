// An immutable series of triggers typed one after the other. Equal triggers
// make equal sequences, whatever the sequence's class.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "kitx/ui/bindings/Trigger.h"

namespace kitx::ui::bindings {

class TriggerSequence : public Object {
public:
    // A copy of the triggers.
    std::vector<Ref<Trigger>> getTriggers() const { return triggers_; }
    size_t size() const { return triggers_.size(); }

    bool opEquals(const Object* other) const override;
    uint32_t toHash() const override;

    // The text people read, from the default formatter.
    virtual std::string format() const = 0;
    // The proper prefixes, shortest (the empty sequence) first.
    virtual std::vector<Ref<TriggerSequence>> prefixes() const = 0;

protected:
    // A null trigger raises IllegalArgumentException.
    explicit TriggerSequence(std::vector<Ref<Trigger>> triggers);
    const std::vector<Ref<Trigger>>& triggers() const { return triggers_; }

private:
    std::vector<Ref<Trigger>> triggers_;
    mutable std::atomic<int32_t> hashCode_{-1};  // -1: not computed yet
};

}  // namespace kitx::ui::bindings
