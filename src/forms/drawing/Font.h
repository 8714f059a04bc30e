// A GDI font with the description it was made from, and the conversions of
// font sizes between the units of a graphics context (by the screen's
// vertical resolution).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "forms/base/DObject.h"
#include "forms/drawing/GdiHandle.h"
#include "forms/internal/win.h"

namespace forms::drawing {

enum class GraphicsUnit : uint8_t {
    Pixel = 0,
    Display = 1,  // 1/75 inch
    Document = 2,  // 1/300 inch
    Inch = 3,
    Millimeter = 4,
    Point = 5,  // 1/72 inch
    Twip = 6,  // 1/1440 inch
};

// Style bits; each stands for one LOGFONT field.
enum class FontStyle : uint8_t { Regular = 0, Bold = 1, Italic = 2, Underline = 4, Strikeout = 8 };
constexpr FontStyle operator|(FontStyle a, FontStyle b) {
    return static_cast<FontStyle>(static_cast<uint8_t>(a) | static_cast<uint8_t>(b));
}
constexpr bool has(FontStyle bits, FontStyle bit) {
    return (static_cast<uint8_t>(bits) & static_cast<uint8_t>(bit)) != 0;
}

class Font : public base::DObject {
public:
    // A new font of the face, em size and unit; regular style, default character set.
    Font(std::string_view name, float emSize, GraphicsUnit unit);
    // An existing font, described by the system.
    Font(HFONT font, Ownership ownership);
    // An existing font with its description.
    Font(HFONT font, const internal::utf::FontRecord& record, Ownership ownership);
    // A new font from a narrow description; the font made is always owned.
    explicit Font(const LOGFONTA& description);
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    [[nodiscard]] HFONT handle() const { return handle_.get(); }
    [[nodiscard]] bool owned() const { return handle_.owned(); }
    [[nodiscard]] GraphicsUnit unit() const { return unit_; }
    [[nodiscard]] FontStyle style() const { return style_; }
    // The LOGFONT height: negative for a character height in pixels.
    [[nodiscard]] int32_t pixelHeight() const { return pixelHeight_; }
    [[nodiscard]] const std::string& faceName() const { return faceName_; }
    [[nodiscard]] uint8_t charSet() const { return charSet_; }

    [[nodiscard]] float getSize(GraphicsUnit unit) const;

    // A size in the unit as pixels at the screen's vertical resolution.
    [[nodiscard]] static int toPixels(GraphicsUnit unit, float size);
    // A pixel count (its magnitude) in the unit at the context's vertical resolution.
    [[nodiscard]] static float fromPixels(GraphicsUnit unit, int pixels, HDC dc);

    // The style bits a description stands for, and a description with them set.
    [[nodiscard]] static FontStyle styleOf(const LOGFONTW& lf);
    static void applyStyle(LOGFONTW& lf, FontStyle style);

private:
    void describe(const internal::utf::FontRecord& record);

    GdiHandle<HFONT> handle_;
    GraphicsUnit unit_ = GraphicsUnit::Point;
    FontStyle style_ = FontStyle::Regular;
    int32_t pixelHeight_ = 0;
    std::string faceName_;
    uint8_t charSet_ = 0;
};

}  // namespace forms::drawing
