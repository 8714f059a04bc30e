// How a range of text looks in a text layout: font, colours, underline,
// strikeout, border, baseline shift and optional fixed glyph metrics.
//
// A plain value: the layout keeps references to the caller's styles, and the
// style keeps references to its font and colours (no copies).
#pragma once

#include <string>

#include "kit/graphics/Color.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/GlyphMetrics.h"

namespace kit::graphics {

class TextStyle : public Object {
public:
    TextStyle() = default;
    // Error 5 when a given font or colour is disposed.
    TextStyle(Ref<Font> font, Ref<Color> foreground, Ref<Color> background);
    // A copy of every field (references, not deep copies); error 5 for null.
    static Ref<TextStyle> copyOf(const TextStyle* style);
    // Every TextStyle field of `other` (references, not deep copies).
    void copyStyleFrom(const TextStyle& other);

    // Font, foreground and background by identity; decoration colours by
    // colour value. A style with glyph metrics equals only itself.
    bool opEquals(const Object* other) const override;
    uint32_t toHash() const override;
    std::string toString() const override;

    // Whether adjacent runs share one drawn border, underline or strikeout.
    virtual bool hasSameBorder(const TextStyle* other) const;
    virtual bool hasSameUnderline(const TextStyle* other) const;
    virtual bool hasSameStrikeout(const TextStyle* other) const;

    Ref<Font> font;
    Ref<Color> foreground;
    Ref<Color> background;
    bool underline = false;
    Ref<Color> underlineColor;
    int underlineStyle = 0;
    bool strikeout = false;
    Ref<Color> strikeoutColor;
    int borderStyle = 0;
    Ref<Color> borderColor;
    Ref<GlyphMetrics> metrics;
    int rise = 0;
};

}  // namespace kit::graphics
