/*
 * Builds GDI fonts from a face name and size, from a narrow LOGFONTA, or from an existing handle,
 * and records the style, height, face name and character set of the description used. Sizes are
 * turned into pixels by toPixels at the screen's vertical resolution and back by fromPixels
 * against a given context; getSize pairs fromPixels with the screen context. Creating and reading
 * fonts goes through the internal::utf helpers, which take a FontRecord, and every failure of
 * theirs is thrown as a FormsException.
 */
#include "forms/drawing/Font.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "forms/base/FormsException.h"

namespace forms::drawing {

namespace {

using internal::utf::FontRecord;
using kit::internal::win32::WindowDC;

constexpr LONG WEIGHT_NORMAL = FW_NORMAL;
constexpr LONG WEIGHT_BOLD = FW_BOLD;
constexpr BYTE DEFAULT_CHARACTER_SET = DEFAULT_CHARSET;

int screenDpi() {
    const WindowDC dc = screenWindowContext();
    return GetDeviceCaps(dc.get(), LOGPIXELSY);
}

// A null handle from the helper means the system could not make the font.
HFONT createOrThrow(FontRecord& record) {
    HFONT font = internal::utf::createFont(record);
    if (!font) throw base::FormsException("Unable to create font");
    return font;
}

// A zero result from the helper is taken as failure.
void readOrThrow(HFONT font, FontRecord& record) {
    if (internal::utf::getFont(font, record) == 0) throw base::FormsException("Unable to get font information");
}

}  // namespace

// Any weight from bold (700) upward counts as Bold, so a semibold weight of 600 reads back as
// Regular.
FontStyle Font::styleOf(const LOGFONTW& lf) {
    FontStyle s = FontStyle::Regular;
    if (lf.lfWeight >= WEIGHT_BOLD) s = s | FontStyle::Bold;
    if (lf.lfItalic) s = s | FontStyle::Italic;
    if (lf.lfUnderline) s = s | FontStyle::Underline;
    if (lf.lfStrikeOut) s = s | FontStyle::Strikeout;
    return s;
}

// The weight becomes exactly normal or bold, overwriting any other weight in lf, and each flag
// becomes 0 or 1.
void Font::applyStyle(LOGFONTW& lf, FontStyle style) {
    lf.lfWeight = has(style, FontStyle::Bold) ? WEIGHT_BOLD : WEIGHT_NORMAL;
    lf.lfItalic = has(style, FontStyle::Italic);
    lf.lfUnderline = has(style, FontStyle::Underline);
    lf.lfStrikeOut = has(style, FontStyle::Strikeout);
}

Font::Font(std::string_view name, float emSize, GraphicsUnit unit) {
    FontRecord record;
    record.faceName = std::string(name);
    // A negative height asks for the character height. For example, 12 Points at 96 dpi goes
    // through MulDiv(1200, 96, 7200) = 16, giving lfHeight -16.
    record.lf.lfHeight = -toPixels(unit, emSize);
    applyStyle(record.lf, FontStyle::Regular);
    record.lf.lfCharSet = DEFAULT_CHARACTER_SET;
    // Owned from the start, so a failed read below deletes it.
    handle_ = GdiHandle<HFONT>(createOrThrow(record), Ownership::Owned);
    // The font is read back only to prove it can be described; what is read is not kept.
    FontRecord created;
    readOrThrow(handle_.get(), created);
    // The description asked for is kept, not the one the system matched.
    pixelHeight_ = record.lf.lfHeight;
    faceName_ = record.faceName;
    charSet_ = record.lf.lfCharSet;
}

// handle_ is set before the read, so if the read throws, the member's destructor still deletes an
// owned font.
Font::Font(HFONT font, Ownership ownership) : handle_(font, ownership) {
    FontRecord record;
    readOrThrow(font, record);
    describe(record);
}

Font::Font(HFONT font, const FontRecord& record, Ownership ownership) : handle_(font, ownership) { describe(record); }

// The narrow fields are copied one by one into the wide record; only the face name needs
// converting.
Font::Font(const LOGFONTA& description) {
    FontRecord record;
    record.lf.lfHeight = description.lfHeight;
    record.lf.lfWidth = description.lfWidth;
    record.lf.lfEscapement = description.lfEscapement;
    record.lf.lfOrientation = description.lfOrientation;
    record.lf.lfWeight = description.lfWeight;
    record.lf.lfItalic = description.lfItalic;
    record.lf.lfUnderline = description.lfUnderline;
    record.lf.lfStrikeOut = description.lfStrikeOut;
    record.lf.lfCharSet = description.lfCharSet;
    record.lf.lfOutPrecision = description.lfOutPrecision;
    record.lf.lfClipPrecision = description.lfClipPrecision;
    record.lf.lfQuality = description.lfQuality;
    record.lf.lfPitchAndFamily = description.lfPitchAndFamily;
    // The face name need not be terminated within its array.
    const size_t cap = sizeof description.lfFaceName;
    size_t len = 0;
    while (len < cap && description.lfFaceName[len]) ++len;
    // The copy through std::string supplies the terminator that ansizToUtf8 reads up to.
    record.faceName = internal::utf::ansizToUtf8(std::string(description.lfFaceName, len).c_str());
    handle_ = GdiHandle<HFONT>(createOrThrow(record), Ownership::Owned);
    describe(record);
}

void Font::describe(const FontRecord& record) {
    style_ = styleOf(record.lf);
    pixelHeight_ = record.lf.lfHeight;
    faceName_ = record.faceName;
    charSet_ = record.lf.lfCharSet;
}

// The height is widened to 64 bits so its magnitude is exact even for INT_MIN.
float Font::getSize(GraphicsUnit unit) const {
    if (unit == GraphicsUnit::Pixel) return static_cast<float>(std::abs(int64_t{pixelHeight_}));
    const WindowDC dc = screenWindowContext();
    return fromPixels(unit, pixelHeight_, dc.get());
}

int Font::toPixels(GraphicsUnit unit, float size) {
    // Hundredths must fit an int for MulDiv; anything larger is no font size.
    if (!std::isfinite(size) || std::fabs(size) >= std::numeric_limits<int>::max() / 100.0f)
        throw base::FormsException("Invalid font size");
    // Pixels are truncated toward zero with no resolution involved. Other units work in
    // hundredths, e.g. 10.5 Points gives h = 1050, and MulDiv(1050, 96, 7200) = 14 at 96 dpi.
    if (unit == GraphicsUnit::Pixel) return static_cast<int>(size);
    const int dpi = screenDpi();
    const int h = static_cast<int>(size * 100);
    switch (unit) {
    // Pixel returned above; this case only covers every enumerator, and break falls through to the
    // throw.
    case GraphicsUnit::Pixel: break;
    case GraphicsUnit::Display: return MulDiv(h, dpi, 7500);
    case GraphicsUnit::Document: return MulDiv(h, dpi, 30000);
    case GraphicsUnit::Inch: return static_cast<int>(static_cast<float>(dpi) * size);
    case GraphicsUnit::Millimeter: return MulDiv(h, dpi, 2540);
    case GraphicsUnit::Point: return MulDiv(h, dpi, 7200);
    case GraphicsUnit::Twip: return MulDiv(h, dpi, 144000);
    }
    throw base::FormsException("Invalid graphics unit");
}

// The sign is dropped. For example, -16 pixels at 96 dpi gives MulDiv(16, 72, 96) = 12 Points, and
// for Millimeter MulDiv(16, 254, 96) = 42 tenths, so 4.2.
float Font::fromPixels(GraphicsUnit unit, int pixels, HDC dc) {
    // The magnitude of INT_MIN does not fit an int: the nearest that does is used.
    const int p = pixels == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : std::abs(pixels);
    if (unit == GraphicsUnit::Pixel) return static_cast<float>(p);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    switch (unit) {
    case GraphicsUnit::Pixel: break;
    case GraphicsUnit::Display: return static_cast<float>(MulDiv(p, 75, dpi));
    case GraphicsUnit::Document: return static_cast<float>(MulDiv(p, 300, dpi));
    case GraphicsUnit::Inch: return static_cast<float>(p) / static_cast<float>(dpi);
    case GraphicsUnit::Millimeter: return static_cast<float>(MulDiv(p, 254, dpi)) / 10.0f;
    case GraphicsUnit::Point: return static_cast<float>(MulDiv(p, 72, dpi));
    case GraphicsUnit::Twip: return static_cast<float>(MulDiv(p, 1440, dpi));
    }
    // Reached only by a value that is none of the enumerators.
    throw base::FormsException("Invalid graphics unit");
}

}  // namespace forms::drawing
