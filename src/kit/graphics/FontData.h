// A description of a font: a copy of a LOGFONTW and the height in points.
//
// Only what the device's font list needs: made from an enumerated LOGFONTW,
// its face name, its height, and equality.
#pragma once

#include <string>

#include "kit/graphics/Win32.h"
#include "kit/kithelper/Object.h"

namespace kit::graphics {

class FontData : public Object {
public:
    FontData(const LOGFONTW& logFont, float height) : data(logFont), height(height) {}
    static Ref<FontData> createFromLogFont(const LOGFONTW& logFont, float height) {
        return make<FontData>(logFont, height);
    }

    // The face name, up to its first zero.
    std::string getName() const;
    float getHeightF() const { return height; }

    // Equal character set, height, width, escapement, orientation, weight,
    // style bytes, precisions, quality, pitch and face name; lfHeight is not
    // compared (the height in points is).
    bool opEquals(const Object* other) const override;

    LOGFONTW data;
    float height;
};

}  // namespace kit::graphics
