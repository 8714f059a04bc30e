#pragma once

#include "kitx/ui/resource/EmbeddedFile.h"

namespace kitx::ui::action {

// The image files of the action classes.
class ActionImages {
public:
    ActionImages() = delete;
    // 16 x 16: the status line's button that cancels the running operation.
    static kitx::ui::resource::EmbeddedFile stopGif();
};

}  // namespace kitx::ui::action
