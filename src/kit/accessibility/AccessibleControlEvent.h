// What an accessible control listener is asked: a child, a location, a
// count, a role, a state or a value.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/internal/KITEventObject.h"

namespace kit::accessibility {

class Accessible;

class AccessibleControlEvent : public internal::KITEventObject {
public:
    using KITEventObject::KITEventObject;
    std::string toString() const override;

    int childID = 0;
    Ref<Accessible> accessible;  // a child that answers for itself, or null
    int x = 0;  // screen coordinates
    int y = 0;
    int width = 0;
    int height = 0;
    int detail = 0;  // a count, a role or a state set
    std::optional<std::string> result;
    // Each a child id (kithelper::Integer) or an Accessible.
    std::vector<Ref<Object>> children;
};

}  // namespace kit::accessibility
