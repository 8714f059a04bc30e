// A named handle object placed in a tree by its parent's identifier
// (contexts, schemes): what defining and undefining change, the parent, the
// order and the text form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kitx/core/commands/common/HandleObject.h"

namespace kitx::core::commands::common {

class NamedHandleObjectWithParent : public NamedHandleObject {
public:
    // NotDefinedException "Cannot get the parent identifier from an undefined
    // <kind>. <id>" while undefined; none for a root.
    std::optional<std::string> getParentId() const;

protected:
    NamedHandleObjectWithParent(std::string id, std::string_view kind)
        : NamedHandleObject(std::move(id)), kind_(kind) {}

    struct Changes {
        bool defined, name, description, parentId;
    };
    Changes defineWith(std::string name, std::optional<std::string> description, std::optional<std::string> parentId);
    Changes clear();
    // Identifier, name, parent, description, then the defined flag.
    int compareFields(const NamedHandleObjectWithParent& other) const;
    // "<Label>(id,name,description,parent,defined)", cached.
    std::string describe(std::string_view label) const;

private:
    std::string_view kind_;  // a literal: "context", "scheme"
    std::optional<std::string> parentId_;
};

}  // namespace kitx::core::commands::common
