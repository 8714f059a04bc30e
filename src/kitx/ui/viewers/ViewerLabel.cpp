/*
 * Decides whether a label's image and text really changed from their start values.
 */
#include "kitx/ui/viewers/ViewerLabel.h"

namespace kitx::ui::viewers {

bool ViewerLabel::hasNewImage() const {
    if (!startImage_) return newImage_ != nullptr;
    if (!imageUpdated_) return false;
    return !kit::kithelper::objectsEqual(startImage_.get(), newImage_.get());
}

// Setting nullopt over a start text counts as new.
bool ViewerLabel::hasNewText() const {
    if (!startText_) return newText_.has_value();
    return textUpdated_ && startText_ != newText_;
}

}  // namespace kitx::ui::viewers
