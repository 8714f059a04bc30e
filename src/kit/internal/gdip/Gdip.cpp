#include "kit/internal/gdip/Gdip.h"

#include <iterator>
#include <limits>
#include <mutex>
#include <string>
#include <utility>

#include "kit/internal/gdip/GdipHandles.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/utils.h"

namespace kit::internal::gdip {

namespace {

// The flat functions, as gdiplus.dll exports them (standard call). Start-up
// and shut-down carry the library's own prefix and are not in the list.
using StartupFn = GpStatus(WINAPI*)(ULONG_PTR*, const GdiplusStartupInput*, void*);
using ShutdownFn = void(WINAPI*)(ULONG_PTR);

// A flat function that takes `Parameters` (a function type returning void)
// and then the out arguments `Out`.
template <typename Parameters, typename... Out>
struct Flat;
template <typename... P, typename... Out>
struct Flat<void(P...), Out...> {
    using type = GpStatus(WINAPI*)(P..., Out...);
};
template <typename Parameters, typename... Out>
using FlatFn = typename Flat<Parameters, Out...>::type;

// Each line of the list as its slot, its exported name and its flat function
// type. The names are pasted here, before anything can expand them: some
// (CreateFont) are also the platform headers' macros.
#define QL_GDIP_STATUS(name, params, args) QL_GDIP_ENTRY(Gdip##name, "Gdip" #name, FlatFn<void params>)
#define QL_GDIP_CREATE(name, type, params, args) QL_GDIP_ENTRY(Gdip##name, "Gdip" #name, FlatFn<void params, type**>)
#define QL_GDIP_VALUE(name, type, preset, params, args) \
    QL_GDIP_ENTRY(Gdip##name, "Gdip" #name, FlatFn<void params, type*>)
#define QL_GDIP_DELETE(name, type) QL_GDIP_ENTRY(Gdip##name, "Gdip" #name, FlatFn<void(type*)>)
#define QL_GDIP_FLAT(name, params) QL_GDIP_ENTRY(Gdip##name, "Gdip" #name, FlatFn<void params>)

// Looks up one entry point; a missing one is reported and stays empty.
template <typename F>
F lookUp(HMODULE lib, const char* name) {
    auto fn = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
    if (!fn) kithelper::utils::stdErr().writeLine(std::string("gdiplus.dll: Symbol '") + name + "' not found");
    return fn;
}

// The entry points. Made from the loaded library, each is looked up as its
// member is initialised, so in the order of the list; made from nothing, all
// stay empty (and so the process starts with them empty, before any code runs).
struct Slots {
    constexpr Slots() = default;
    explicit Slots(HMODULE library) : lib(library) {}

    template <typename F>
    constexpr F find(const char* name) const {
        return lib ? lookUp<F>(lib, name) : nullptr;
    }

    HMODULE lib = nullptr;
    StartupFn GdiplusStartup = find<StartupFn>("GdiplusStartup");
    ShutdownFn GdiplusShutdown = find<ShutdownFn>("GdiplusShutdown");
#define QL_GDIP_ENTRY(slot, symbol, ...) __VA_ARGS__ slot = find<__VA_ARGS__>(symbol);
#include "kit/internal/gdip/GdipFunctions.inc"
#undef QL_GDIP_ENTRY
};

// The rest of the library's flat API: looked up with the rest, so a missing
// one is reported at start-up like any other, and called by nothing.
const char* const unusedNames[] = {
    "GdipCreateFromHDC2",
    "GdipCreateFromHWND",
    "GdipGetImageGraphicsContext",
    "GdipSetClipGraphics",
    "GdipSetClipRectI",
    "GdipSetClipRect",
    "GdipSetClipRegion",
    "GdipRotateWorldTransform",
    "GdipMultiplyWorldTransform",
    "GdipResetWorldTransform",
    "GdipBeginContainer",
    "GdipBeginContainerI",
    "GdipBeginContainer2",
    "GdipEndContainer",
    "GdipGetDpiX",
    "GdipGetDpiY",
    "GdipGetPageUnit",
    "GdipGetPageScale",
    "GdipSetPageScale",
    "GdipGetCompositingMode",
    "GdipSetCompositingMode",
    "GdipGetCompositingQuality",
    "GdipSetCompositingQuality",
    "GdipGetPixelOffsetMode",
    "GdipGetTextContrast",
    "GdipSetTextContrast",
    "GdipGraphicsClear",
    "GdipDrawLine",
    "GdipDrawLines",
    "GdipDrawArc",
    "GdipDrawBezier",
    "GdipDrawBeziers",
    "GdipDrawBezierI",
    "GdipDrawBeziersI",
    "GdipDrawRectangle",
    "GdipDrawRectangles",
    "GdipDrawRectanglesI",
    "GdipDrawEllipse",
    "GdipDrawPie",
    "GdipDrawPieI",
    "GdipDrawPolygon",
    "GdipDrawCurve",
    "GdipDrawCurve2",
    "GdipDrawCurve3",
    "GdipDrawCurveI",
    "GdipDrawCurve2I",
    "GdipDrawCurve3I",
    "GdipDrawClosedCurve",
    "GdipDrawClosedCurve2",
    "GdipDrawClosedCurveI",
    "GdipDrawClosedCurve2I",
    "GdipFillRectangle",
    "GdipFillRectanglesI",
    "GdipFillRectangles",
    "GdipFillPolygon",
    "GdipFillEllipse",
    "GdipFillPie",
    "GdipFillClosedCurve",
    "GdipFillClosedCurveI",
    "GdipFillClosedCurve2",
    "GdipFillClosedCurve2I",
    "GdipFillRegion",
    "GdipGetStringFormatMeasurableCharacterRangeCount",
    "GdipMeasureCharacterRanges",
    "GdipDrawImage",
    "GdipDrawImageI",
    "GdipDrawImageRect",
    "GdipDrawImageRectI",
    "GdipDrawImagePointRect",
    "GdipDrawImagePointRectI",
    "GdipDrawImageRectRect",
    "GdipDrawImagePoints",
    "GdipDrawImagePointsI",
    "GdipDrawImagePointsRect",
    "GdipDrawImagePointsRectI",
    "GdipIsVisiblePoint",
    "GdipIsVisiblePointI",
    "GdipIsVisibleRect",
    "GdipIsVisibleRectI",
    "GdipGetClipBounds",
    "GdipGetClipBoundsI",
    "GdipGetVisibleClipBounds",
    "GdipIsClipEmpty",
    "GdipIsVisibleClipEmpty",
    "GdipGetRenderingOrigin",
    "GdipSetRenderingOrigin",
    "GdipGetNearestColor",
    "GdipComment",
    "GdipTransformPoints",
    "GdipTransformPointsI",
    "GdipCreateMatrix",
    "GdipCreateMatrix3",
    "GdipCreateMatrix3I",
    "GdipCloneMatrix",
    "GdipIsMatrixInvertible",
    "GdipGetSolidFillColor",
    "GdipSetSolidFillColor",
    "GdipCreateTexture",
    "GdipCreateTexture2",
    "GdipCreateTexture2I",
    "GdipGetTextureImage",
    "GdipGetTextureTransform",
    "GdipSetTextureTransform",
    "GdipGetTextureWrapMode",
    "GdipSetTextureWrapMode",
    "GdipCreateHatchBrush",
    "GdipGetHatchStyle",
    "GdipGetHatchForegroundColor",
    "GdipGetHatchBackgroundColor",
    "GdipCreateLineBrushI",
    "GdipCreateLineBrushFromRectI",
    "GdipCreateLineBrushFromRect",
    "GdipCreateLineBrushFromRectWithAngleI",
    "GdipCreateLineBrushFromRectWithAngle",
    "GdipGetLineBlendCount",
    "GdipGetLineBlend",
    "GdipSetLineBlend",
    "GdipGetLinePresetBlendCount",
    "GdipGetLinePresetBlend",
    "GdipSetLinePresetBlend",
    "GdipGetLineWrapMode",
    "GdipSetLineWrapMode",
    "GdipGetLineRect",
    "GdipGetLineColors",
    "GdipSetLineColors",
    "GdipGetLineGammaCorrection",
    "GdipSetLineGammaCorrection",
    "GdipSetLineSigmaBlend",
    "GdipSetLineLinearBlend",
    "GdipGetLineTransform",
    "GdipSetLineTransform",
    "GdipMultiplyLineTransform",
    "GdipRotateLineTransform",
    "GdipCreatePen1",
    "GdipClonePen",
    "GdipGetPenStartCap",
    "GdipSetPenStartCap",
    "GdipGetPenEndCap",
    "GdipSetPenEndCap",
    "GdipGetPenDashCap197819",
    "GdipSetPenDashCap197819",
    "GdipGetPenLineJoin",
    "GdipGetPenMiterLimit",
    "GdipGetPenMode",
    "GdipSetPenMode",
    "GdipGetPenTransform",
    "GdipSetPenTransform",
    "GdipResetPenTransform",
    "GdipMultiplyPenTransform",
    "GdipTranslatePenTransform",
    "GdipScalePenTransform",
    "GdipRotatePenTransform",
    "GdipGetPenColor",
    "GdipSetPenColor",
    "GdipGetPenWidth",
    "GdipGetPenFillType",
    "GdipGetPenBrushFill",
    "GdipGetPenDashStyle",
    "GdipGetPenDashOffset",
    "GdipGetPenDashCount",
    "GdipGetPenDashArray",
    "GdipGetPenCompoundCount",
    "GdipGetPenCompoundArray",
    "GdipSetPenCompoundArray",
    "GdipCreateRegionRect",
    "GdipCreateRegionRectI",
    "GdipCreateRegionPath",
    "GdipSetInfinite",
    "GdipSetEmpty",
    "GdipCombineRegionRect",
    "GdipCombineRegionRectI",
    "GdipCombineRegionPath",
    "GdipCombineRegionRegion",
    "GdipTranslateRegion",
    "GdipTranslateRegionI",
    "GdipTransformRegion",
    "GdipGetRegionBounds",
    "GdipIsEmptyRegion",
    "GdipIsEqualRegion",
    "GdipIsVisibleRegionPoint",
    "GdipIsVisibleRegionRect",
    "GdipIsVisibleRegionPointI",
    "GdipIsVisibleRegionRectI",
    "GdipGetRegionScansCount",
    "GdipGetRegionScans",
    "GdipImageForceValidation",
    "GdipLoadImageFromFileICM",
    "GdipLoadImageFromFile",
    "GdipGetImageEncodersSize",
    "GdipCloneImage",
    "GdipGetImageType",
    "GdipGetImageFlags",
    "GdipGetImageHorizontalResolution",
    "GdipGetImageVerticalResolution",
    "GdipGetPropertyCount",
    "GdipGetPropertyIdList",
    "GdipGetImageDimension",
    "GdipGetImageThumbnail",
    "GdipImageGetFrameDimensionsCount",
    "GdipImageRotateFlip",
    "GdipGetPropertyItemSize",
    "GdipGetPropertyItem",
    "GdipSetPropertyItem",
    "GdipRemovePropertyItem",
    "GdipGetPropertySize",
    "GdipGetAllPropertyItems",
    "GdipGetImageBounds",
    "GdipSetImagePalette",
    "GdipCreateBitmapFromGraphics",
    "GdipCloneBitmapArea",
    "GdipCloneBitmapAreaI",
    "GdipBitmapGetPixel",
    "GdipBitmapSetPixel",
    "GdipBitmapSetResolution",
    "GdipCreateHBITMAPFromBitmap",
    "GdipSetImageAttributesThreshold",
    "GdipSetImageAttributesGamma",
    "GdipSetImageAttributesNoOp",
    "GdipSetImageAttributesColorKeys",
    "GdipSetImageAttributesOutputChannel",
    "GdipSetImageAttributesOutputChannelColorProfile",
    "GdipNewInstalledFontCollection",
    "GdipNewPrivateFontCollection",
    "GdipDeletePrivateFontCollection",
    "GdipPrivateAddFontFile",
    "GdipPrivateAddMemoryFont",
    "GdipGetFontCollectionFamilyCount",
    "GdipGetFontCollectionFamilyList",
    "GdipCloneFontFamily",
    "GdipGetFamilyName",
    "GdipGetGenericFontFamilyMonospace",
    "GdipGetGenericFontFamilySerif",
    "GdipGetEmHeight",
    "GdipGetCellAscent",
    "GdipGetCellDescent",
    "GdipGetLineSpacing",
    "GdipIsStyleAvailable",
    "GdipCloneFont",
    "GdipGetFontHeight",
    "GdipGetFontHeightGivenDPI",
    "GdipGetFontUnit",
    "GdipGetLogFontW",
    "GdipCreateStringFormat",
    "GdipGetStringFormatAlign",
    "GdipSetStringFormatAlign",
    "GdipGetStringFormatLineAlign",
    "GdipSetStringFormatLineAlign",
    "GdipGetStringFormatTrimming",
    "GdipSetStringFormatTrimming",
    "GdipCreatePath2",
    "GdipClonePath",
    "GdipResetPath",
    "GdipGetPathFillMode",
    "GdipClosePathFigures",
    "GdipSetPathMarker",
    "GdipClearPathMarkers",
    "GdipReversePath",
    "GdipAddPathLineI",
    "GdipAddPathLine2",
    "GdipAddPathLine2I",
    "GdipAddPathBezierI",
    "GdipAddPathBeziers",
    "GdipAddPathBeziersI",
    "GdipAddPathCurve",
    "GdipAddPathCurveI",
    "GdipAddPathCurve2",
    "GdipAddPathCurve2I",
    "GdipAddPathCurve3",
    "GdipAddPathCurve3I",
    "GdipAddPathClosedCurve",
    "GdipAddPathClosedCurveI",
    "GdipAddPathClosedCurve2",
    "GdipAddPathClosedCurve2I",
    "GdipAddPathRectangleI",
    "GdipAddPathRectangles",
    "GdipAddPathRectanglesI",
    "GdipAddPathEllipse",
    "GdipAddPathEllipseI",
    "GdipAddPathPie",
    "GdipAddPathPieI",
    "GdipAddPathPolygon",
    "GdipAddPathPolygonI",
    "GdipAddPathStringI",
    "GdipFlattenPath",
    "GdipWidenPath",
    "GdipWindingModeOutline",
    "GdipWarpPath",
    "GdipIsVisiblePathPointI",
    "GdipIsOutlineVisiblePathPointI",
    "GdipCreatePathIter",
    "GdipDeletePathIter",
    "GdipPathIterNextSubpath",
    "GdipPathIterNextSubpathPath",
    "GdipPathIterNextPathType",
    "GdipPathIterNextMarker",
    "GdipPathIterNextMarkerPath",
    "GdipPathIterGetCount",
    "GdipPathIterGetSubpathCount",
    "GdipPathIterHasCurve",
    "GdipPathIterRewind",
    "GdipPathIterEnumerate",
    "GdipPathIterCopyData",
    "GdipCreatePathGradient",
    "GdipCreatePathGradientI",
    "GdipCreatePathGradientFromPath",
    "GdipGetPathGradientCenterColor",
    "GdipSetPathGradientCenterColor",
    "GdipGetPathGradientSurroundColorCount",
    "GdipGetPathGradientSurroundColorsWithCount",
    "GdipSetPathGradientSurroundColorsWithCount",
    "GdipGetPathGradientCenterPoint",
    "GdipSetPathGradientCenterPoint",
    "GdipGetPathGradientRect",
    "GdipGetPathGradientBlendCount",
    "GdipGetPathGradientBlend",
    "GdipSetPathGradientBlend",
    "GdipGetPathGradientPresetBlendCount",
    "GdipGetPathGradientPresetBlend",
    "GdipSetPathGradientPresetBlend",
    "GdipSetPathGradientSigmaBlend",
    "GdipSetPathGradientLinearBlend",
    "GdipGetPathGradientTransform",
    "GdipSetPathGradientTransform",
    "GdipResetPathGradientTransform",
    "GdipMultiplyPathGradientTransform",
    "GdipRotatePathGradientTransform",
    "GdipTranslatePathGradientTransform",
    "GdipScalePathGradientTransform",
    "GdipGetPathGradientFocusScales",
    "GdipSetPathGradientFocusScales",
    "GdipGetPathGradientWrapMode",
    "GdipSetPathGradientWrapMode",
    "GdipStringFormatGetGenericDefault",
};
FARPROC unusedSlots[std::size(unusedNames)];

// Calls through a slot, or answers NotImplemented when it stayed empty.
template <typename F, typename... A>
GpStatus call(F fn, A... args) {
    return fn ? fn(args...) : Gdip::NotImplemented;
}

// The same call waiting for the wrapper's arguments, with `out` passed after
// them: a generated wrapper writes its argument list, empty or not, after it.
template <typename F, typename... Out>
auto through(F fn, Out... out) {
    return [fn, out...](auto... args) { return call(fn, args..., out...); };
}

constinit Slots slots;

void load() {
    HMODULE lib = LoadLibraryW(L"gdiplus.dll");
    if (!lib) {
        kithelper::utils::stdErr().writeLine("Could not load the library gdiplus.dll");
        return;
    }
    // The library stays loaded for the life of the process.
    slots = Slots(lib);
    for (size_t i = 0; i < std::size(unusedNames); ++i) unusedSlots[i] = lookUp<FARPROC>(lib, unusedNames[i]);
}

}  // namespace

void Gdip::loadIfSupported() {
    static std::once_flag once;
    std::call_once(once, [] {
        win32::OS::initialize();
        if (win32::OS::WIN32_VERSION >= win32::OS::makeVersion(5, 1)) load();
    });
}

bool Gdip::isAvailable() {
    loadIfSupported();
    return slots.GdiplusStartup != nullptr;
}

GpStatus Gdip::recordStatus(GpStatus status) {
    if (status != Ok) lastStatus_ = status;
    return status;
}

GpStatus Gdip::takeLastStatus() { return std::exchange(lastStatus_, Ok); }

GpStatus Gdip::Startup(ULONG_PTR* token, const GdiplusStartupInput* input) {
    loadIfSupported();
    if (!slots.GdiplusStartup) return NotImplemented;
    return slots.GdiplusStartup(token, input, nullptr);
}

void Gdip::Shutdown(ULONG_PTR token) {
    if (slots.GdiplusShutdown) slots.GdiplusShutdown(token);
}

// ---- The wrappers made from the list -------------------------------------------------

#define QL_GDIP_STATUS(name, params, args) \
    GpStatus Gdip::name params { return recordStatus(through(slots.Gdip##name) args); }
#define QL_GDIP_CREATE(name, type, params, args)             \
    type* Gdip::name params {                                \
        type* made = nullptr;                                \
        lastStatus_ = through(slots.Gdip##name, &made) args; \
        return made;                                         \
    }
#define QL_GDIP_VALUE(name, type, preset, params, args)       \
    type Gdip::name params {                                  \
        type value = preset;                                  \
        recordStatus(through(slots.Gdip##name, &value) args); \
        return value;                                         \
    }
#define QL_GDIP_DELETE(name, type)                      \
    void Gdip::name(type* object) {                     \
        if (slots.Gdip##name) slots.Gdip##name(object); \
    }
#define QL_GDIP_FLAT(name, params)
#include "kit/internal/gdip/GdipFunctions.inc"

// ---- Written by hand ------------------------------------------------------------------

// Chooses between two entry points by whether colour management is wanted.
GpBitmap* Gdip::CreateBitmapFromFile(const wchar_t* fileName, bool useIcm) {
    auto fn = useIcm ? slots.GdipCreateBitmapFromFileICM : slots.GdipCreateBitmapFromFile;
    GpBitmap* bitmap = nullptr;
    lastStatus_ = call(fn, fileName, &bitmap);
    return bitmap;
}

// Clears the icon first, so a failure never leaves the caller's old value.
GpStatus Gdip::CreateHICONFromBitmap(GpBitmap* bitmap, HICON* icon) {
    *icon = nullptr;
    return recordStatus(call(slots.GdipCreateHICONFromBitmap, bitmap, icon));
}

// Takes the destination as one rectangle and spreads it into the flat call.
GpStatus Gdip::DrawImageRectRectI(GpGraphics* graphics, GpImage* image, const GpRect& dest, int srcX, int srcY,
                                  int srcWidth, int srcHeight, int srcUnit, void* attributes, void* callback,
                                  void* callbackData) {
    return recordStatus(call(slots.GdipDrawImageRectRectI, graphics, image, dest.X, dest.Y, dest.Width, dest.Height,
                             srcX, srcY, srcWidth, srcHeight, srcUnit, attributes, callback, callbackData));
}

// The flat call also takes a unit: the toolkit's pens are always in world units.
GpPen* Gdip::CreatePen2(GpBrush* brush, float width) {
    GpPen* pen = nullptr;
    lastStatus_ = call(slots.GdipCreatePen2, brush, width, UnitWorld, &pen);
    return pen;
}

// Tries three entry points in turn (see Gdip.h).
UniqueGdipFont Gdip::createFontForDC(HDC hdc, HFONT hfont) {
    UniqueGdipFont font;
    if (hfont) {
        // The wide record first: the narrow one turns a face name outside
        // the ANSI code page into question marks.
        LOGFONTW wide{};
        if (GetObjectW(hfont, sizeof wide, &wide) > 0) {
            lastStatus_ = call(slots.GdipCreateFontFromLogfontW, hdc, &wide, font.put());
            if (font) return font;
        }
        LOGFONTA narrow{};
        if (GetObjectA(hfont, sizeof narrow, &narrow) > 0) {
            lastStatus_ = call(slots.GdipCreateFontFromLogfontA, hdc, &narrow, font.put());
            return font;
        }
    }
    lastStatus_ = call(slots.GdipCreateFontFromDC, hdc, font.put());
    return font;
}

// Falls back to the generic sans-serif family at either step.
UniqueGdipFont Gdip::createFontFromName(const wchar_t* name, float emSize, int style, int unit,
                                        GpFontCollection* collection) {
    auto sansSerif = [] {
        GpFontFamily* generic = nullptr;
        lastStatus_ = call(slots.GdipGetGenericFontFamilySansSerif, &generic);
        return lastStatus_ == Ok ? generic : nullptr;
    };
    // A family made from the name is ours to delete; the generic one is the
    // binding's shared object and stays.
    UniqueGdipFontFamily named;
    lastStatus_ = call(slots.GdipCreateFontFamilyFromName, name, collection, named.put());
    GpFontFamily* family = lastStatus_ == Ok ? named.get() : sansSerif();
    if (!family) return {};
    UniqueGdipFont font;
    lastStatus_ = call(slots.GdipCreateFont, family, emSize, style, unit, font.put());
    if (lastStatus_ != Ok) {
        family = sansSerif();
        if (!family) return {};
        lastStatus_ = call(slots.GdipCreateFont, family, emSize, style, unit, font.put());
    }
    if (lastStatus_ != Ok) font.reset();
    return font;
}

// Skips null: a family that was never read (newFontFamily) is null.
void Gdip::DeleteFontFamily(GpFontFamily* family) {
    if (family && slots.GdipDeleteFontFamily) slots.GdipDeleteFontFamily(family);
}

// Reorders the arguments and turns colour adjustment on with no grey matrix.
GpStatus Gdip::SetImageAttributesColorMatrix(GpImageAttributes* attributes, const float* matrix, int flags,
                                             int adjustType) {
    return recordStatus(call(slots.GdipSetImageAttributesColorMatrix, attributes, adjustType, TRUE, matrix,
                             static_cast<const float*>(nullptr), flags));
}

// Fixes the wrap mode to tiling.
GpBrush* Gdip::CreateLineBrush(const GpPointF& start, const GpPointF& end, ARGB startColor, ARGB endColor) {
    GpBrush* brush = nullptr;
    constexpr INT WrapModeTile = 0;
    lastStatus_ = call(slots.GdipCreateLineBrush, &start, &end, startColor, endColor, WrapModeTile, &brush);
    return brush;
}

// Takes the rectangle as one record and spreads it into the flat call.
GpStatus Gdip::AddPathRectangle(GpPath* path, const GpRectF& rect) {
    return recordStatus(call(slots.GdipAddPathRectangle, path, rect.X, rect.Y, rect.Width, rect.Height));
}

// Turns the origin into the empty layout box the flat call takes.
GpStatus Gdip::AddPathString(GpPath* path, const wchar_t* text, int length, GpFontFamily* family, int style,
                             float emSize, const GpPointF& origin, GpStringFormat* format) {
    GpRectF layout{origin.X, origin.Y, 0, 0};
    return recordStatus(call(slots.GdipAddPathString, path, text, length, family, style, emSize,
                             static_cast<const GpRectF*>(&layout), format));
}

// Presets the point to NaN, so an empty path reads as no point.
GpStatus Gdip::GetPathLastPoint(GpPath* path, GpPointF* point) {
    float nan = std::numeric_limits<float>::quiet_NaN();
    *point = GpPointF{nan, nan};
    return recordStatus(call(slots.GdipGetPathLastPoint, path, point));
}

// Answers true only for exactly TRUE.
bool Gdip::IsVisiblePathPoint(GpPath* path, float x, float y, GpGraphics* graphics) {
    BOOL result = FALSE;
    recordStatus(call(slots.GdipIsVisiblePathPoint, path, x, y, graphics, &result));
    return result == 1;
}

// Answers true only for exactly TRUE.
bool Gdip::IsOutlineVisiblePathPoint(GpPath* path, float x, float y, GpPen* pen, GpGraphics* graphics) {
    BOOL result = FALSE;
    recordStatus(call(slots.GdipIsOutlineVisiblePathPoint, path, x, y, pen, graphics, &result));
    return result == 1;
}

// A null matrix is no transform: answered without a call.
GpStatus Gdip::TransformPath(GpPath* path, GpMatrix* matrix) {
    if (!matrix) return Ok;
    return recordStatus(call(slots.GdipTransformPath, path, matrix));
}

// Turns the origin into the empty layout box the flat call takes.
GpStatus Gdip::DrawString(GpGraphics* graphics, const wchar_t* text, int length, GpFont* font, const GpPointF& origin,
                          GpStringFormat* format, GpBrush* brush) {
    GpRectF layout{origin.X, origin.Y, 0, 0};
    return recordStatus(
        call(slots.GdipDrawString, graphics, text, length, font, static_cast<const GpRectF*>(&layout), format, brush));
}

// Turns the origin into the empty layout box and asks for no counts.
GpStatus Gdip::MeasureString(GpGraphics* graphics, const wchar_t* text, int length, GpFont* font,
                             const GpPointF& origin, GpStringFormat* format, GpRectF* bounds) {
    GpRectF layout{origin.X, origin.Y, 0, 0};
    return recordStatus(call(slots.GdipMeasureString, graphics, text, length, font,
                             static_cast<const GpRectF*>(&layout), format, bounds, static_cast<INT*>(nullptr),
                             static_cast<INT*>(nullptr)));
}

// Returns its status without keeping it.
GpStatus Gdip::Flush(GpGraphics* graphics, int intention) { return call(slots.GdipFlush, graphics, intention); }

// Clears the rectangle first, so a failure leaves it empty.
GpStatus Gdip::GetVisibleClipBoundsI(GpGraphics* graphics, GpRect* rect) {
    *rect = GpRect{};
    return recordStatus(call(slots.GdipGetVisibleClipBoundsI, graphics, rect));
}

// Returns null unless the status is Ok.
GpStringFormat* Gdip::CloneStringFormat(GpStringFormat* format) {
    GpStringFormat* clone = nullptr;
    lastStatus_ = call(slots.GdipCloneStringFormat, format, &clone);
    return lastStatus_ == Ok ? clone : nullptr;
}

}  // namespace kit::internal::gdip
