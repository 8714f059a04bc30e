// What an accessible text listener is asked: the caret or the selection.
#pragma once

#include "kit/internal/KITEventObject.h"

namespace kit::accessibility {

class AccessibleTextEvent : public internal::KITEventObject {
public:
    using KITEventObject::KITEventObject;

    int childID = 0;
    int offset = 0;
    int length = 0;
};

}  // namespace kit::accessibility
