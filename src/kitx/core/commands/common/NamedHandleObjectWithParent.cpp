/*
 * Holds the logic shared by named handle objects linked to a parent. Defining and clearing report,
 * field by field, which attributes differ from the previous state, and subclasses turn that report
 * into their change events. Both invalidate the cached text form in string_, and ordering compares
 * the fields in a fixed sequence.
 */
#include "kitx/core/commands/common/NamedHandleObjectWithParent.h"

#include "kitx/core/internal/commands/util/Util.h"

namespace kitx::core::commands::common {

using kitx::core::internal::commands::util::Util;

std::optional<std::string> NamedHandleObjectWithParent::getParentId() const {
    if (!defined_)
        throw NotDefinedException("Cannot get the parent identifier from an undefined " + std::string(kind_) + ". " +
                                  getId());
    return parentId_;
}

NamedHandleObjectWithParent::Changes NamedHandleObjectWithParent::defineWith(std::string name,
                                                                             std::optional<std::string> description,
                                                                             std::optional<std::string> parentId) {
    // The flags are computed against the old values before any assignment. For example, redefining
    // a defined object named "A" as "B" with the same description and parent gives {false, true,
    // false, false}.
    const Changes changes{!defined_, name_ != name, description_ != description, parentId_ != parentId};
    defined_ = true;
    name_ = std::move(name);
    description_ = std::move(description);
    parentId_ = std::move(parentId);
    string_.clear();
    return changes;
}

NamedHandleObjectWithParent::Changes NamedHandleObjectWithParent::clear() {
    // Every definition sets a name, the empty one too.
    const Changes changes{defined_, defined_, description_.has_value(), parentId_.has_value()};
    string_.clear();
    defined_ = false;
    name_.clear();
    description_.reset();
    parentId_.reset();
    return changes;
}

int NamedHandleObjectWithParent::compareFields(const NamedHandleObjectWithParent& o) const {
    // The first nonzero comparison decides; later fields only break ties.
    if (int c = Util::compareTexts(getId(), o.getId())) return c;
    if (int c = Util::compareTexts(name_, o.name_)) return c;
    if (int c = Util::compareTexts(parentId_, o.parentId_)) return c;
    if (int c = Util::compareTexts(description_, o.description_)) return c;
    return Util::compareBooleans(defined_, o.defined_);
}

std::string NamedHandleObjectWithParent::describe(std::string_view label) const {
    // An empty cache means the text has not been built yet. A built text always holds the label
    // and parentheses, so it is never empty. For example, label "Context", id "a", name "Open", no
    // description or parent, defined gives "Context(a,Open,,,true)".
    if (string_.empty())
        string_ = std::string(label) + "(" + getId() + "," + name_ + "," + description_.value_or("") + "," +
                  parentId_.value_or("") + "," + (defined_ ? "true" : "false") + ")";
    return string_;
}

}  // namespace kitx::core::commands::common
