#pragma once

#include "kitx/ui/resource/EmbeddedFile.h"

namespace kitx::ui::resource {

// The image files of the framework's default dialog and wizard images.
class DefaultImages {
public:
    DefaultImages() = delete;
    static EmbeddedFile pageGif();
    static EmbeddedFile messageInfoGif();
    static EmbeddedFile messageWarningGif();
    static EmbeddedFile messageErrorGif();
    static EmbeddedFile helpGif();
    static EmbeddedFile titleBannerGif();  // the same bytes as pageGif
    static EmbeddedFile prefDialogTitleGif();
    static EmbeddedFile popupMenuGif();
    static EmbeddedFile popupMenuDisabledGif();
};

}  // namespace kitx::ui::resource
