// The drawing state a drawable hands to a new graphics context.
#pragma once

#include "kit/graphics/Font.h"

namespace kit::graphics {

class Device;
class Image;

class GCData : public Object {
public:
    static constexpr int LEFT_TO_RIGHT = 0x2000000;
    static constexpr int RIGHT_TO_LEFT = 0x4000000;

    Device* device = nullptr;  // non-owning: the drawable's device
    int style = 0;
    Ref<Font> font;
    Image* image = nullptr;  // non-owning: the image drawn into, if any
    int layout = -1;         // -1 unset; 1 right to left; 0 otherwise
};

}  // namespace kit::graphics
