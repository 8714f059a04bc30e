// The GDI+ binding.
//
// Nothing links against gdiplus.dll: the first use loads it by name and looks
// up the flat functions the toolkit calls, one slot each. A wrapper whose
// slot stayed empty (no library, or an older one without that symbol) is not
// called through; it answers NotImplemented, as a status or through the last
// status, so callers see an ordinary GDI+ failure.
//
// Most wrappers are made from one list, GdipFunctions.inc, one line each;
// the few that do more than pass their arguments on are written by hand.
//
// Statuses travel as GDI+ reports them, never as exceptions:
//   - status wrappers return the status and keep a failure in the last status;
//   - handle wrappers store their status in the last status whatever it is
//     and return the handle (null on failure);
//   - value wrappers return the value (the preset on failure) and keep a
//     failure in the last status;
//   - delete wrappers drop the status;
//   - takeLastStatus returns the last status and resets it to Ok.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kit/internal/gdip/GdipTypes.h"

// The owner of a handle (win32/Handles.h), named here without the platform
// headers it needs: the font helpers below return one.
namespace kit::internal::win32 {
template <typename H, typename Close>
class UniqueHandle;
}  // namespace kit::internal::win32

namespace kit::internal::gdip {

namespace close {
struct GdipFont;  // deletes through Gdip::DeleteFont; GdipHandles.h defines it
}  // namespace close
// A GDI+ font deleted when this goes; complete once GdipHandles.h is included.
using UniqueGdipFont = win32::UniqueHandle<GpFont*, close::GdipFont>;

using GpStatus = int;

using ARGB = uint32_t;

struct GpPointF {
    float X, Y;
};

struct GpPoint {
    INT X, Y;
};

struct GpRectF {
    float X, Y, Width, Height;
};

// The layout of GDI+'s BitmapData record.
struct GpBitmapData {
    UINT Width;
    UINT Height;
    INT Stride;
    INT PixelFormat;
    void* Scan0;
    UINT_PTR Reserved;
};

struct GpRect {
    INT X, Y, Width, Height;
};

// The layout of GDI+'s GdiplusStartupInput record.
struct GdiplusStartupInput {
    UINT32 GdiplusVersion;
    void* DebugEventCallback;
    BOOL SuppressBackgroundThread;
    BOOL SuppressExternalCodecs;
};

class Gdip {
public:
    // Status values that the toolkit looks at.
    static constexpr GpStatus Ok = 0;
    static constexpr GpStatus NotImplemented = 6;

    // Pixel formats.
    static constexpr int PixelFormat1bppIndexed = 0x30101;
    static constexpr int PixelFormat4bppIndexed = 0x30402;
    static constexpr int PixelFormat8bppIndexed = 0x30803;
    static constexpr int PixelFormat16bppGrayScale = 0x101004;
    static constexpr int PixelFormat16bppRGB555 = 0x21005;
    static constexpr int PixelFormat16bppRGB565 = 0x21006;
    static constexpr int PixelFormat16bppARGB1555 = 0x61007;
    static constexpr int PixelFormat24bppRGB = 0x21808;
    static constexpr int PixelFormat32bppRGB = 0x22009;
    static constexpr int PixelFormat32bppARGB = 0x26200A;
    static constexpr int PixelFormat32bppPARGB = 0xE200B;
    static constexpr int PixelFormat48bppRGB = 0x10300C;
    static constexpr int PixelFormat64bppARGB = 0x34400D;
    static constexpr int PixelFormat64bppPARGB = 0x1C400E;

    static constexpr int PaletteFlagsHasAlpha = 1;
    static constexpr int UnitWorld = 0;
    static constexpr int UnitPixel = 2;

    // Brush types.
    static constexpr int BrushTypeSolidColor = 0;
    static constexpr int BrushTypeHatchFill = 1;
    static constexpr int BrushTypeTextureFill = 2;
    static constexpr int BrushTypePathGradient = 3;
    static constexpr int BrushTypeLinearGradient = 4;

    // Pen dash styles, line joins, caps.
    static constexpr int DashStyleSolid = 0;
    static constexpr int DashStyleDash = 1;
    static constexpr int DashStyleDot = 2;
    static constexpr int DashStyleDashDot = 3;
    static constexpr int DashStyleDashDotDot = 4;
    static constexpr int DashStyleCustom = 5;
    static constexpr int LineJoinMiter = 0;
    static constexpr int LineJoinBevel = 1;
    static constexpr int LineJoinRound = 2;
    static constexpr int LineCapFlat = 0;
    static constexpr int LineCapSquare = 1;
    static constexpr int LineCapRound = 2;
    static constexpr int DashCapFlat = 0;
    static constexpr int DashCapRound = 2;

    static constexpr int FontStyleRegular = 0;
    static constexpr int FontStyleBold = 1;
    static constexpr int FontStyleItalic = 2;

    static constexpr int MatrixOrderPrepend = 0;
    static constexpr int MatrixOrderAppend = 1;

    static constexpr int WrapModeTileFlipXY = 3;
    static constexpr int PixelOffsetModeNone = 3;
    static constexpr int PixelOffsetModeHalf = 4;
    static constexpr int ColorMatrixFlagsDefault = 0;
    static constexpr int ColorAdjustTypeBitmap = 1;
    static constexpr int FillModeAlternate = 0;
    static constexpr int FillModeWinding = 1;
    static constexpr int FlushIntentionFlush = 0;

    static constexpr int SmoothingModeDefault = 0;
    static constexpr int SmoothingModeHighSpeed = 1;
    static constexpr int SmoothingModeHighQuality = 2;
    static constexpr int SmoothingModeNone = 3;
    static constexpr int SmoothingModeAntiAlias = 4;
    static constexpr int SmoothingModeAntiAlias8x4 = 5;
    static constexpr int TextRenderingHintSystemDefault = 0;
    static constexpr int TextRenderingHintSingleBitPerPixelGridFit = 1;
    static constexpr int TextRenderingHintSingleBitPerPixel = 2;
    static constexpr int TextRenderingHintAntiAliasGridFit = 3;
    static constexpr int TextRenderingHintAntiAlias = 4;
    static constexpr int TextRenderingHintClearTypeGridFit = 5;
    static constexpr int InterpolationModeDefault = 0;
    static constexpr int InterpolationModeLowQuality = 1;
    static constexpr int InterpolationModeHighQuality = 2;
    static constexpr int InterpolationModeBilinear = 3;
    static constexpr int InterpolationModeBicubic = 4;
    static constexpr int InterpolationModeNearestNeighbor = 5;
    static constexpr int InterpolationModeHighQualityBilinear = 6;
    static constexpr int InterpolationModeHighQualityBicubic = 7;

    // Loads gdiplus.dll and its entry points once, on Windows XP and later.
    // A missing library or symbol is reported on the standard error stream.
    static void loadIfSupported();
    // Whether the library was found (its start-up entry point loaded).
    static bool isAvailable();

    // Start-up and shut-down, called by the device.
    static GpStatus Startup(ULONG_PTR* token, const GdiplusStartupInput* input);
    static void Shutdown(ULONG_PTR token);

    // The wrappers made from the list, one per line of it.
#define QL_GDIP_STATUS(name, params, args) static GpStatus name params;
#define QL_GDIP_CREATE(name, type, params, args) static type* name params;
#define QL_GDIP_VALUE(name, type, preset, params, args) static type name params;
#define QL_GDIP_DELETE(name, type) static void name(type* object);
#define QL_GDIP_FLAT(name, params)
#include "kit/internal/gdip/GdipFunctions.inc"

    // ---- Written by hand: each does more than pass its arguments on ---------------------
    static GpBitmap* CreateBitmapFromFile(const wchar_t* fileName, bool useIcm);
    static GpStatus CreateHICONFromBitmap(GpBitmap* bitmap, HICON* icon);
    static GpStatus DrawImageRectRectI(GpGraphics* graphics, GpImage* image, const GpRect& dest, int srcX, int srcY,
                                       int srcWidth, int srcHeight, int srcUnit, void* attributes, void* callback,
                                       void* callbackData);
    static GpPen* CreatePen2(GpBrush* brush, float width);

    // The GDI+ font of a GDI font selected in `hdc`: from the font's wide
    // LOGFONTW (so face names outside the ANSI code page survive), else
    // from its LOGFONTA, else from the font the context has selected.
    static UniqueGdipFont createFontForDC(HDC hdc, HFONT font);
    // A font of the named family, or of the generic sans-serif family when
    // no family has that name; empty when neither can be made.
    static UniqueGdipFont createFontFromName(const wchar_t* family, float emSize, int style, int unit,
                                             GpFontCollection* collection);
    static bool isFontAvailable(GpFont* font) { return font != nullptr; }
    static void DeleteFontFamily(GpFontFamily* family);

    // Records and values that need no call.
    static GpBitmapData* newBitmapData() { return new GpBitmapData{}; }
    static void deleteBitmapData(GpBitmapData* data) { delete data; }
    static ARGB newColor(ARGB argb) { return argb; }
    static void deleteColor(ARGB) {}
    static GpFontFamily* newFontFamily() { return nullptr; }

    // The colour matrix is 25 floats, row by row; colour adjustment on.
    static GpStatus SetImageAttributesColorMatrix(GpImageAttributes* attributes, const float* matrix, int flags,
                                                  int adjustType);
    // A linear gradient from `start` to `end`, tiled.
    static GpBrush* CreateLineBrush(const GpPointF& start, const GpPointF& end, ARGB startColor, ARGB endColor);
    static GpStatus AddPathRectangle(GpPath* path, const GpRectF& rect);
    // Text laid out from `origin` without a box.
    static GpStatus AddPathString(GpPath* path, const wchar_t* text, int length, GpFontFamily* family, int style,
                                  float emSize, const GpPointF& origin, GpStringFormat* format);
    // (NaN, NaN) when the path has no point.
    static GpStatus GetPathLastPoint(GpPath* path, GpPointF* point);
    // True only when GDI+ answers exactly TRUE.
    static bool IsVisiblePathPoint(GpPath* path, float x, float y, GpGraphics* graphics);
    static bool IsOutlineVisiblePathPoint(GpPath* path, float x, float y, GpPen* pen, GpGraphics* graphics);
    // A null matrix changes nothing and answers Ok.
    static GpStatus TransformPath(GpPath* path, GpMatrix* matrix);
    static GpStatus DrawString(GpGraphics* graphics, const wchar_t* text, int length, GpFont* font,
                               const GpPointF& origin, GpStringFormat* format, GpBrush* brush);
    static GpStatus MeasureString(GpGraphics* graphics, const wchar_t* text, int length, GpFont* font,
                                  const GpPointF& origin, GpStringFormat* format, GpRectF* bounds);
    // The status is returned, not kept.
    static GpStatus Flush(GpGraphics* graphics, int intention);
    static GpStatus GetVisibleClipBoundsI(GpGraphics* graphics, GpRect* rect);
    // Null whenever the status is not Ok.
    static GpStringFormat* CloneStringFormat(GpStringFormat* format);

    // The last status, reset to Ok by reading it.
    static GpStatus takeLastStatus();

private:
    static GpStatus recordStatus(GpStatus status);
    static inline GpStatus lastStatus_ = Ok;
};

}  // namespace kit::internal::gdip
