// Anything known by a text identifier, seen only as that identifier.
#pragma once

#include <string>

namespace kitx::core::commands::common {

class IIdentifiable {
public:
    virtual ~IIdentifiable() = default;
    virtual const std::string& getId() const = 0;
};

}  // namespace kitx::core::commands::common
