// One solution of the binding manager, keyed by what it was computed from:
// the active context tree, the locales, the platforms and the scheme ids.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/kithelper/Object.h"
#include "kitx/ui/bindings/Binding.h"

namespace kitx::ui::bindings {

using kit::kithelper::ObjectEqual;
using kit::kithelper::ObjectHash;

// What a recomputation produces.
struct BindingSolution {
    template <typename V>
    using BySequence = std::unordered_map<Ref<TriggerSequence>, V, ObjectHash, ObjectEqual>;
    // Bindings that start with a prefix, by their whole sequence.
    using Continuations = std::shared_ptr<BySequence<Ref<Binding>>>;

    BySequence<Ref<Binding>> activeBindings;
    std::unordered_map<Ref<ParameterizedCommand>, std::vector<Ref<TriggerSequence>>, ObjectHash, ObjectEqual>
        triggersByCommand;
    BySequence<std::vector<Ref<Binding>>> conflicts;
    // A complete binding maps to null; a prefix of longer bindings to them.
    BySequence<Continuations> prefixTable;
};

class CachedBindingSet : public Object {
public:
    using ContextTree = std::map<std::string, std::optional<std::string>>;  // context -> parent

    // Empty locales or platforms raise NullPointerException.
    CachedBindingSet(ContextTree activeContextTree, std::vector<std::string> locales,
                     std::vector<std::string> platforms, std::vector<std::string> schemeIds);

    const std::shared_ptr<const BindingSolution>& getSolution() const { return solution_; }
    // A null solution raises NullPointerException.
    void setSolution(std::shared_ptr<const BindingSolution> solution);

    bool opEquals(const Object* other) const override;
    uint32_t toHash() const override;

private:
    ContextTree activeContextTree_;
    std::vector<std::string> locales_;
    std::vector<std::string> platforms_;
    std::vector<std::string> schemeIds_;
    std::shared_ptr<const BindingSolution> solution_;
    mutable std::optional<uint32_t> hashCode_;
};

}  // namespace kitx::ui::bindings
