// The measurements of a font as a device context reports them: a copy of
// its TEXTMETRICW, handed out by graphics contexts and text layouts.
#pragma once

#include "kit/graphics/Win32.h"
#include "kit/kithelper/Object.h"

namespace kit::graphics {

class FontMetrics : public Object {
public:
    static Ref<FontMetrics> createFromTextMetric(const TEXTMETRICW& tm) {
        auto m = make<FontMetrics>();
        m->handle = tm;
        return m;
    }

    // Above the baseline, without the internal leading.
    int getAscent() const { return handle.tmAscent - handle.tmInternalLeading; }
    int getAverageCharWidth() const { return handle.tmAveCharWidth; }
    int getDescent() const { return handle.tmDescent; }
    int getHeight() const { return handle.tmHeight; }
    int getLeading() const { return handle.tmInternalLeading; }

    // Over the eleven measures and five flags; the character codes are left
    // out.
    bool opEquals(const Object* other) const override;
    uint32_t toHash() const override;

    TEXTMETRICW handle{};
};

}  // namespace kit::graphics
