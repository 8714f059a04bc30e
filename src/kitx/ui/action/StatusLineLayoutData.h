// Size hints a control in a status line may carry; -1 means no hint.
#pragma once

#include "kit/kithelper/Object.h"

namespace kitx::ui::action {

class StatusLineLayoutData : public kit::kithelper::Object {
public:
    int widthHint = -1;
    int heightHint = -1;
};

}  // namespace kitx::ui::action
