// A device colour over a packed COLORREF (0x00BBGGRR).
//
// Only what the images and the device need: colours made over an existing
// value, which claim no palette entry and are not tracked.
#pragma once

#include <string>

#include "kit/graphics/RGB.h"
#include "kit/graphics/Resource.h"

namespace kit::graphics {

class Color : public Resource {
public:
    // A colour of `device` over `handle`, unchanged: no range check, no
    // palette entry, no tracking.
    static Ref<Color> createFromHandle(Device* device, int handle);

    int getRed() const;
    int getGreen() const;
    int getBlue() const;
    RGB getRGB() const;
    bool isDisposed() const override { return handle == -1; }
    std::string toString() const override;

    int handle = -1;  // -1 once disposed

protected:
    explicit Color(Device* device) : Resource(device) {}
    void destroy() override { handle = -1; }
};

}  // namespace kit::graphics
