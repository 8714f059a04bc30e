// A device font: one GDI font handle made from a FontData.
//
// The height of the description is in points; the font is made with the
// device's pixel height for it, so the same description gives fonts of the
// same visual size on screens and printers of any resolution.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kit/graphics/FontData.h"
#include "kit/graphics/Resource.h"
#include "kit/graphics/Win32.h"

namespace kit::graphics {

class Font : public Resource {
public:
    // A font of the first description (null device: the current device).
    // Error 5 for an empty list or a null element; 2 when the system refuses.
    static Ref<Font> create(Device* device, const std::vector<Ref<FontData>>& fds);
    static Ref<Font> create(Device* device, const FontData& fd);
    // Error 5 for a negative height.
    static Ref<Font> create(Device* device, std::string_view name, int height, int style);
    // A font over an existing handle (stock, system or received fonts); not
    // tracked. Disposing it deletes the handle.
    static Ref<Font> createFromHandle(Device* device, HFONT handle);

    // One description of the font as the system made it; error 44 when the
    // font or its device is disposed.
    std::vector<Ref<FontData>> getFontData() const;
    // Releases the handle also after the device went.
    void dispose() override;

    bool isDisposed() const override { return handle == nullptr; }
    // Same device and same handle.
    bool opEquals(const Object* other) const override;
    uint32_t toHash() const override;
    std::string toString() const override;

    HFONT handle = nullptr;

protected:
    explicit Font(Device* device) : Resource(device) {}
    // Makes the handle for `fd`, leaving `fd` as it was; error 2 when the
    // system refuses.
    void initFromFontData(const FontData* fd);
    void destroy() override;
};

}  // namespace kit::graphics
