// The kinds of GDI+ object, declared without the platform headers so that
// the graphics classes can name what they hold.
#pragma once

namespace kit::internal::gdip {

// Each kind of GDI+ object is a type of its own, so that a matrix cannot be
// passed where a brush is expected. They are only ever pointed to, never made
// or looked into. A bitmap is an image, as in GDI+.
struct GpImage {
    GpImage() = delete;
};
struct GpBitmap : GpImage {};
struct GpGraphics;
struct GpBrush;
struct GpPen;
struct GpFont;
struct GpFontFamily;
struct GpFontCollection;
struct GpMatrix;
struct GpPath;
struct GpRegion;
struct GpStringFormat;
struct GpImageAttributes;

}  // namespace kit::internal::gdip
