// What an accessible listener is asked: a text about the control or one of
// its children. Leaving `result` empty (nullopt) keeps the system's answer.
#pragma once

#include <optional>
#include <string>

#include "kit/internal/KITEventObject.h"

namespace kit::accessibility {

class AccessibleEvent : public internal::KITEventObject {
public:
    using KITEventObject::KITEventObject;
    std::string toString() const override;

    int childID = 0;  // ACC::ChildIdSelf or a child index
    std::optional<std::string> result;  // the answer; nullopt for none
};

}  // namespace kit::accessibility
