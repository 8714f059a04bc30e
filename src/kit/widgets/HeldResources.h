// A widget keeps the images, fonts, colours and cursors it was given, but
// their owner may dispose them at any time afterwards. Whatever paints,
// measures or hands one to the system takes it through `live`: a disposed
// resource counts as none there, so the widget falls back to its default as
// it does for null. The getters still answer what was set, except those
// whose answer is what is drawn with (a styled text's colours).
#pragma once

#include "kit/kithelper/Object.h"

namespace kit::widgets {

template <class R>
R* live(R* resource) {
    return resource && !resource->isDisposed() ? resource : nullptr;
}

template <class R>
Ref<R> live(const Ref<R>& resource) {
    return resource && !resource->isDisposed() ? resource : Ref<R>();
}

}  // namespace kit::widgets
