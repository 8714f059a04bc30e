// A device font over a GDI font handle.
//
// Only what the device and the images need: fonts made over an existing
// handle, not tracked.
#pragma once

#include "kit/graphics/Win32.h"

#include "kit/graphics/Resource.h"

namespace kit::graphics {

class Font : public Resource {
public:
    static Ref<Font> createFromHandle(Device* device, HFONT handle);

    bool isDisposed() const override { return handle == nullptr; }
    std::string toString() const override;

    HFONT handle = nullptr;

protected:
    explicit Font(Device* device) : Resource(device) {}
    void destroy() override;
};

}  // namespace kit::graphics
