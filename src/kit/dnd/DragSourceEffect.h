// A drag-source listener the drag source calls before its own listeners for
// each of its events (for instance to supply a drag image).
#pragma once

#include "kit/KIT.h"
#include "kit/dnd/DragSourceListener.h"
#include "kit/kithelper/Object.h"

namespace kit::widgets {
class Control;
}

namespace kit::dnd {

class DragSourceEffect : public Object, public DragSourceAdapter {
public:
    // KIT error 4 for null.
    explicit DragSourceEffect(widgets::Control* control) : control_(control) {
        if (!control) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    }
    [[nodiscard]] virtual widgets::Control* getControl() const { return control_; }

private:
    widgets::Control* control_;  // the drag source's control
};

}  // namespace kit::dnd
