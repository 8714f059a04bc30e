#include "kit/internal/gdip/Gdip.h"

#include <limits>
#include <mutex>
#include <string>
#include <utility>

#include "kit/internal/win32/OS.h"
#include "kit/kithelper/utils.h"

namespace kit::internal::gdip {

namespace {

// The flat functions, as gdiplus.dll exports them (standard call).
using StartupFn = GpStatus(WINAPI*)(ULONG_PTR*, const GdiplusStartupInput*, void*);
using ShutdownFn = void(WINAPI*)(ULONG_PTR);
using CreateBitmapFromFileFn = GpStatus(WINAPI*)(const wchar_t*, GpBitmap**);
using CreateBitmapFromHBITMAPFn = GpStatus(WINAPI*)(HBITMAP, HPALETTE, GpBitmap**);
using CreateBitmapFromHICONFn = GpStatus(WINAPI*)(HICON, GpBitmap**);
using CreateBitmapFromScan0Fn = GpStatus(WINAPI*)(INT, INT, INT, INT, BYTE*, GpBitmap**);
using CreateHICONFromBitmapFn = GpStatus(WINAPI*)(GpBitmap*, HICON*);
using BitmapLockBitsFn = GpStatus(WINAPI*)(GpBitmap*, const GpRect*, UINT, INT, GpBitmapData*);
using BitmapUnlockBitsFn = GpStatus(WINAPI*)(GpBitmap*, GpBitmapData*);
using DisposeImageFn = GpStatus(WINAPI*)(GpImage*);
using GetUintFn = GpStatus(WINAPI*)(GpImage*, UINT*);
using GetIntFn = GpStatus(WINAPI*)(GpImage*, INT*);
using GetImagePaletteFn = GpStatus(WINAPI*)(GpImage*, void*, INT);
using CreateFromHDCFn = GpStatus(WINAPI*)(HDC, GpGraphics**);
using DeleteGraphicsFn = GpStatus(WINAPI*)(GpGraphics*);
using DrawImageRectRectIFn = GpStatus(WINAPI*)(GpGraphics*, GpImage*, INT, INT, INT, INT, INT,
                                               INT, INT, INT, INT, void*, void*, void*);

using REAL = float;
using CreateSolidFillFn = GpStatus(WINAPI*)(ARGB, GpBrush**);
using CloneBrushFn = GpStatus(WINAPI*)(GpBrush*, GpBrush**);
using GetBrushTypeFn = GpStatus(WINAPI*)(GpBrush*, INT*);
using DeleteBrushFn = GpStatus(WINAPI*)(GpBrush*);
using ScaleTextureTransformFn = GpStatus(WINAPI*)(GpBrush*, REAL, REAL, INT);
using CreatePen2Fn = GpStatus(WINAPI*)(GpBrush*, REAL, INT, GpPen**);
using DeletePenFn = GpStatus(WINAPI*)(GpPen*);
using PenBrushFn = GpStatus(WINAPI*)(GpPen*, GpBrush*);
using PenRealFn = GpStatus(WINAPI*)(GpPen*, REAL);
using PenIntFn = GpStatus(WINAPI*)(GpPen*, INT);
using PenDashArrayFn = GpStatus(WINAPI*)(GpPen*, const REAL*, INT);
using PenLineCapFn = GpStatus(WINAPI*)(GpPen*, INT, INT, INT);
using DeleteFontFn = GpStatus(WINAPI*)(GpFont*);
using CreateFontFromLogfontWFn = GpStatus(WINAPI*)(HDC, const LOGFONTW*, GpFont**);
using CreateFontFromLogfontAFn = GpStatus(WINAPI*)(HDC, const LOGFONTA*, GpFont**);
using CreateFontFromDCFn = GpStatus(WINAPI*)(HDC, GpFont**);
using CreateFontFamilyFromNameFn = GpStatus(WINAPI*)(const WCHAR*, GpFontCollection*,
                                                     GpFontFamily**);
using GetGenericFontFamilyFn = GpStatus(WINAPI*)(GpFontFamily**);
using CreateFontFn = GpStatus(WINAPI*)(GpFontFamily*, REAL, INT, INT, GpFont**);
using GetFontSizeFn = GpStatus(WINAPI*)(GpFont*, REAL*);
using GetFontStyleFn = GpStatus(WINAPI*)(GpFont*, INT*);
using GetFamilyFn = GpStatus(WINAPI*)(GpFont*, GpFontFamily**);
using DeleteFontFamilyFn = GpStatus(WINAPI*)(GpFontFamily*);
using CreateMatrix2Fn = GpStatus(WINAPI*)(REAL, REAL, REAL, REAL, REAL, REAL, GpMatrix**);
using DeleteMatrixFn = GpStatus(WINAPI*)(GpMatrix*);
using GetMatrixElementsFn = GpStatus(WINAPI*)(GpMatrix*, REAL*);
using TransformMatrixPointsFn = GpStatus(WINAPI*)(GpMatrix*, GpPointF*, INT);
using GetWorldTransformFn = GpStatus(WINAPI*)(GpGraphics*, GpMatrix*);

struct Slots {
    StartupFn GdiplusStartup = nullptr;
    ShutdownFn GdiplusShutdown = nullptr;
    CreateBitmapFromFileFn GdipCreateBitmapFromFile = nullptr;
    CreateBitmapFromFileFn GdipCreateBitmapFromFileICM = nullptr;
    CreateBitmapFromHBITMAPFn GdipCreateBitmapFromHBITMAP = nullptr;
    CreateBitmapFromHICONFn GdipCreateBitmapFromHICON = nullptr;
    CreateBitmapFromScan0Fn GdipCreateBitmapFromScan0 = nullptr;
    CreateHICONFromBitmapFn GdipCreateHICONFromBitmap = nullptr;
    BitmapLockBitsFn GdipBitmapLockBits = nullptr;
    BitmapUnlockBitsFn GdipBitmapUnlockBits = nullptr;
    DisposeImageFn GdipDisposeImage = nullptr;
    GetUintFn GdipGetImageWidth = nullptr;
    GetUintFn GdipGetImageHeight = nullptr;
    GetIntFn GdipGetImagePixelFormat = nullptr;
    GetIntFn GdipGetImagePaletteSize = nullptr;
    GetImagePaletteFn GdipGetImagePalette = nullptr;
    CreateFromHDCFn GdipCreateFromHDC = nullptr;
    DeleteGraphicsFn GdipDeleteGraphics = nullptr;
    DrawImageRectRectIFn GdipDrawImageRectRectI = nullptr;
    CreateSolidFillFn GdipCreateSolidFill = nullptr;
    CloneBrushFn GdipCloneBrush = nullptr;
    GetBrushTypeFn GdipGetBrushType = nullptr;
    DeleteBrushFn GdipDeleteBrush = nullptr;
    ScaleTextureTransformFn GdipScaleTextureTransform = nullptr;
    CreatePen2Fn GdipCreatePen2 = nullptr;
    DeletePenFn GdipDeletePen = nullptr;
    PenBrushFn GdipSetPenBrushFill = nullptr;
    PenRealFn GdipSetPenWidth = nullptr;
    PenDashArrayFn GdipSetPenDashArray = nullptr;
    PenIntFn GdipSetPenDashStyle = nullptr;
    PenRealFn GdipSetPenDashOffset = nullptr;
    PenRealFn GdipSetPenMiterLimit = nullptr;
    PenIntFn GdipSetPenLineJoin = nullptr;
    PenLineCapFn GdipSetPenLineCap197819 = nullptr;
    DeleteFontFn GdipDeleteFont = nullptr;
    CreateFontFromLogfontWFn GdipCreateFontFromLogfontW = nullptr;
    CreateFontFromLogfontAFn GdipCreateFontFromLogfontA = nullptr;
    CreateFontFromDCFn GdipCreateFontFromDC = nullptr;
    CreateFontFamilyFromNameFn GdipCreateFontFamilyFromName = nullptr;
    GetGenericFontFamilyFn GdipGetGenericFontFamilySansSerif = nullptr;
    CreateFontFn GdipCreateFont = nullptr;
    GetFontSizeFn GdipGetFontSize = nullptr;
    GetFontStyleFn GdipGetFontStyle = nullptr;
    GetFamilyFn GdipGetFamily = nullptr;
    DeleteFontFamilyFn GdipDeleteFontFamily = nullptr;
    CreateMatrix2Fn GdipCreateMatrix2 = nullptr;
    DeleteMatrixFn GdipDeleteMatrix = nullptr;
    GetMatrixElementsFn GdipGetMatrixElements = nullptr;
    TransformMatrixPointsFn GdipTransformMatrixPoints = nullptr;
    GetWorldTransformFn GdipGetWorldTransform = nullptr;
};

// Calls through a slot, or answers NotImplemented when it stayed empty.
template <typename F, typename... A>
GpStatus call(F fn, A... args) {
    return fn ? fn(args...) : Gdip::NotImplemented;
}

Slots slots;

template <typename F>
void resolve(HMODULE lib, const char* name, F& slot) {
    slot = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
    if (!slot)
        kithelper::utils::stdErr().writeLine(std::string("gdiplus.dll: Symbol '") + name +
                                             "' not found");
}

void load() {
    HMODULE lib = LoadLibraryW(L"gdiplus.dll");
    if (!lib) {
        kithelper::utils::stdErr().writeLine("Could not load the library gdiplus.dll");
        return;
    }
    // The library stays loaded for the life of the process.
#define QL_GDIP_SLOT(name) resolve(lib, #name, slots.name)
    QL_GDIP_SLOT(GdiplusStartup);
    QL_GDIP_SLOT(GdiplusShutdown);
    QL_GDIP_SLOT(GdipCreateBitmapFromFile);
    QL_GDIP_SLOT(GdipCreateBitmapFromFileICM);
    QL_GDIP_SLOT(GdipCreateBitmapFromHBITMAP);
    QL_GDIP_SLOT(GdipCreateBitmapFromHICON);
    QL_GDIP_SLOT(GdipCreateBitmapFromScan0);
    QL_GDIP_SLOT(GdipCreateHICONFromBitmap);
    QL_GDIP_SLOT(GdipBitmapLockBits);
    QL_GDIP_SLOT(GdipBitmapUnlockBits);
    QL_GDIP_SLOT(GdipDisposeImage);
    QL_GDIP_SLOT(GdipGetImageWidth);
    QL_GDIP_SLOT(GdipGetImageHeight);
    QL_GDIP_SLOT(GdipGetImagePixelFormat);
    QL_GDIP_SLOT(GdipGetImagePaletteSize);
    QL_GDIP_SLOT(GdipGetImagePalette);
    QL_GDIP_SLOT(GdipCreateFromHDC);
    QL_GDIP_SLOT(GdipDeleteGraphics);
    QL_GDIP_SLOT(GdipDrawImageRectRectI);
    QL_GDIP_SLOT(GdipCreateSolidFill);
    QL_GDIP_SLOT(GdipCloneBrush);
    QL_GDIP_SLOT(GdipGetBrushType);
    QL_GDIP_SLOT(GdipDeleteBrush);
    QL_GDIP_SLOT(GdipScaleTextureTransform);
    QL_GDIP_SLOT(GdipCreatePen2);
    QL_GDIP_SLOT(GdipDeletePen);
    QL_GDIP_SLOT(GdipSetPenBrushFill);
    QL_GDIP_SLOT(GdipSetPenWidth);
    QL_GDIP_SLOT(GdipSetPenDashArray);
    QL_GDIP_SLOT(GdipSetPenDashStyle);
    QL_GDIP_SLOT(GdipSetPenDashOffset);
    QL_GDIP_SLOT(GdipSetPenMiterLimit);
    QL_GDIP_SLOT(GdipSetPenLineJoin);
    QL_GDIP_SLOT(GdipSetPenLineCap197819);
    QL_GDIP_SLOT(GdipDeleteFont);
    QL_GDIP_SLOT(GdipCreateFontFromLogfontW);
    QL_GDIP_SLOT(GdipCreateFontFromLogfontA);
    QL_GDIP_SLOT(GdipCreateFontFromDC);
    QL_GDIP_SLOT(GdipCreateFontFamilyFromName);
    QL_GDIP_SLOT(GdipGetGenericFontFamilySansSerif);
    QL_GDIP_SLOT(GdipCreateFont);
    QL_GDIP_SLOT(GdipGetFontSize);
    QL_GDIP_SLOT(GdipGetFontStyle);
    QL_GDIP_SLOT(GdipGetFamily);
    QL_GDIP_SLOT(GdipDeleteFontFamily);
    QL_GDIP_SLOT(GdipCreateMatrix2);
    QL_GDIP_SLOT(GdipDeleteMatrix);
    QL_GDIP_SLOT(GdipGetMatrixElements);
    QL_GDIP_SLOT(GdipTransformMatrixPoints);
    QL_GDIP_SLOT(GdipGetWorldTransform);
#undef QL_GDIP_SLOT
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

GpBitmap* Gdip::CreateBitmapFromFile(const wchar_t* fileName, bool useIcm) {
    auto fn = useIcm ? slots.GdipCreateBitmapFromFileICM : slots.GdipCreateBitmapFromFile;
    GpBitmap* bitmap = nullptr;
    lastStatus_ = fn ? fn(fileName, &bitmap) : NotImplemented;
    return bitmap;
}

GpBitmap* Gdip::CreateBitmapFromHBITMAP(HBITMAP hbm, HPALETTE palette) {
    GpBitmap* bitmap = nullptr;
    auto fn = slots.GdipCreateBitmapFromHBITMAP;
    lastStatus_ = fn ? fn(hbm, palette, &bitmap) : NotImplemented;
    return bitmap;
}

GpBitmap* Gdip::CreateBitmapFromHICON(HICON icon) {
    GpBitmap* bitmap = nullptr;
    auto fn = slots.GdipCreateBitmapFromHICON;
    lastStatus_ = fn ? fn(icon, &bitmap) : NotImplemented;
    return bitmap;
}

GpBitmap* Gdip::CreateBitmapFromScan0(int width, int height, int stride, int format,
                                      BYTE* scan0) {
    GpBitmap* bitmap = nullptr;
    auto fn = slots.GdipCreateBitmapFromScan0;
    // Stored like the other creations: the caller tests the handle.
    lastStatus_ = fn ? fn(width, height, stride, format, scan0, &bitmap) : NotImplemented;
    return bitmap;
}

GpStatus Gdip::CreateHICONFromBitmap(GpBitmap* bitmap, HICON* icon) {
    *icon = nullptr;
    auto fn = slots.GdipCreateHICONFromBitmap;
    return recordStatus(fn ? fn(bitmap, icon) : NotImplemented);
}

GpStatus Gdip::BitmapLockBits(GpBitmap* bitmap, const GpRect* rect, UINT flags, int format,
                              GpBitmapData* data) {
    auto fn = slots.GdipBitmapLockBits;
    return recordStatus(fn ? fn(bitmap, rect, flags, format, data) : NotImplemented);
}

GpStatus Gdip::BitmapUnlockBits(GpBitmap* bitmap, GpBitmapData* data) {
    auto fn = slots.GdipBitmapUnlockBits;
    return recordStatus(fn ? fn(bitmap, data) : NotImplemented);
}

void Gdip::DisposeImage(GpImage* image) {
    if (slots.GdipDisposeImage) slots.GdipDisposeImage(image);
}

UINT Gdip::GetImageWidth(GpImage* image) {
    UINT v = 0;
    auto fn = slots.GdipGetImageWidth;
    recordStatus(fn ? fn(image, &v) : NotImplemented);
    return v;
}

UINT Gdip::GetImageHeight(GpImage* image) {
    UINT v = 0;
    auto fn = slots.GdipGetImageHeight;
    recordStatus(fn ? fn(image, &v) : NotImplemented);
    return v;
}

int Gdip::GetImagePixelFormat(GpImage* image) {
    INT v = 0;
    auto fn = slots.GdipGetImagePixelFormat;
    recordStatus(fn ? fn(image, &v) : NotImplemented);
    return v;
}

int Gdip::GetImagePaletteSize(GpImage* image) {
    INT v = 0;
    auto fn = slots.GdipGetImagePaletteSize;
    recordStatus(fn ? fn(image, &v) : NotImplemented);
    return v;
}

GpStatus Gdip::GetImagePalette(GpImage* image, void* palette, int size) {
    auto fn = slots.GdipGetImagePalette;
    return recordStatus(fn ? fn(image, palette, size) : NotImplemented);
}

GpGraphics* Gdip::CreateFromHDC(HDC hdc) {
    GpGraphics* graphics = nullptr;
    auto fn = slots.GdipCreateFromHDC;
    lastStatus_ = fn ? fn(hdc, &graphics) : NotImplemented;
    return graphics;
}

void Gdip::DeleteGraphics(GpGraphics* graphics) {
    if (slots.GdipDeleteGraphics) slots.GdipDeleteGraphics(graphics);
}

GpStatus Gdip::DrawImageRectRectI(GpGraphics* graphics, GpImage* image, const GpRect& dest,
                                  int srcX, int srcY, int srcWidth, int srcHeight, int srcUnit,
                                  void* attributes, void* callback, void* callbackData) {
    auto fn = slots.GdipDrawImageRectRectI;
    return recordStatus(fn ? fn(graphics, image, dest.X, dest.Y, dest.Width, dest.Height, srcX,
                                srcY, srcWidth, srcHeight, srcUnit, attributes, callback,
                                callbackData)
                           : NotImplemented);
}

// ---- Brushes and pens ----------------------------------------------------------------

GpBrush* Gdip::CreateSolidFill(ARGB color) {
    GpBrush* brush = nullptr;
    lastStatus_ = call(slots.GdipCreateSolidFill, color, &brush);
    return brush;
}

GpBrush* Gdip::CloneBrush(GpBrush* brush) {
    GpBrush* clone = nullptr;
    recordStatus(call(slots.GdipCloneBrush, brush, &clone));
    return clone;
}

int Gdip::GetBrushType(GpBrush* brush) {
    INT type = -1;
    recordStatus(call(slots.GdipGetBrushType, brush, &type));
    return type;
}

void Gdip::DeleteBrush(GpBrush* brush) {
    if (slots.GdipDeleteBrush) slots.GdipDeleteBrush(brush);
}

GpStatus Gdip::ScaleTextureTransform(GpBrush* brush, float sx, float sy, int order) {
    return recordStatus(call(slots.GdipScaleTextureTransform, brush, sx, sy, order));
}

GpPen* Gdip::CreatePen2(GpBrush* brush, float width) {
    GpPen* pen = nullptr;
    lastStatus_ = call(slots.GdipCreatePen2, brush, width, UnitWorld, &pen);
    return pen;
}

void Gdip::DeletePen(GpPen* pen) {
    if (slots.GdipDeletePen) slots.GdipDeletePen(pen);
}

GpStatus Gdip::SetPenBrushFill(GpPen* pen, GpBrush* brush) {
    return recordStatus(call(slots.GdipSetPenBrushFill, pen, brush));
}

GpStatus Gdip::SetPenWidth(GpPen* pen, float width) {
    return recordStatus(call(slots.GdipSetPenWidth, pen, width));
}

GpStatus Gdip::SetPenDashArray(GpPen* pen, const float* dashes, int count) {
    return recordStatus(call(slots.GdipSetPenDashArray, pen, dashes, count));
}

GpStatus Gdip::SetPenDashStyle(GpPen* pen, int dashStyle) {
    return recordStatus(call(slots.GdipSetPenDashStyle, pen, dashStyle));
}

GpStatus Gdip::SetPenDashOffset(GpPen* pen, float offset) {
    return recordStatus(call(slots.GdipSetPenDashOffset, pen, offset));
}

GpStatus Gdip::SetPenMiterLimit(GpPen* pen, float limit) {
    return recordStatus(call(slots.GdipSetPenMiterLimit, pen, limit));
}

GpStatus Gdip::SetPenLineJoin(GpPen* pen, int join) {
    return recordStatus(call(slots.GdipSetPenLineJoin, pen, join));
}

GpStatus Gdip::SetPenLineCap197819(GpPen* pen, int startCap, int endCap, int dashCap) {
    return recordStatus(call(slots.GdipSetPenLineCap197819, pen, startCap, endCap, dashCap));
}

// ---- Fonts -----------------------------------------------------------------------------

GpFont* Gdip::createFontForDC(HDC hdc, HFONT hfont) {
    GpFont* font = nullptr;
    if (hfont) {
        // The wide record first: the narrow one turns a face name outside
        // the ANSI code page into question marks.
        LOGFONTW wide{};
        if (GetObjectW(hfont, sizeof wide, &wide) > 0) {
            lastStatus_ = call(slots.GdipCreateFontFromLogfontW, hdc, &wide, &font);
            if (font) return font;
        }
        LOGFONTA narrow{};
        if (GetObjectA(hfont, sizeof narrow, &narrow) > 0) {
            lastStatus_ = call(slots.GdipCreateFontFromLogfontA, hdc, &narrow, &font);
            return font;
        }
    }
    lastStatus_ = call(slots.GdipCreateFontFromDC, hdc, &font);
    return font;
}

GpFont* Gdip::createFontFromName(const wchar_t* name, float emSize, int style, int unit,
                                 GpFontCollection* collection) {
    auto sansSerif = [] {
        GpFontFamily* generic = nullptr;
        lastStatus_ = call(slots.GdipGetGenericFontFamilySansSerif, &generic);
        return lastStatus_ == Ok ? generic : nullptr;
    };
    GpFontFamily* family = nullptr;
    lastStatus_ = call(slots.GdipCreateFontFamilyFromName, name, collection, &family);
    if (lastStatus_ != Ok) family = sansSerif();
    if (!family) return nullptr;
    GpFont* font = nullptr;
    lastStatus_ = call(slots.GdipCreateFont, family, emSize, style, unit, &font);
    if (lastStatus_ != Ok) {
        family = sansSerif();
        if (!family) return nullptr;
        lastStatus_ = call(slots.GdipCreateFont, family, emSize, style, unit, &font);
    }
    return lastStatus_ == Ok ? font : nullptr;
}

void Gdip::DeleteFont(GpFont* font) {
    if (slots.GdipDeleteFont) slots.GdipDeleteFont(font);
}

float Gdip::GetFontSize(GpFont* font) {
    REAL size = std::numeric_limits<float>::quiet_NaN();
    recordStatus(call(slots.GdipGetFontSize, font, &size));
    return size;
}

int Gdip::GetFontStyle(GpFont* font) {
    INT style = 0;
    recordStatus(call(slots.GdipGetFontStyle, font, &style));
    return style;
}

GpStatus Gdip::GetFamily(GpFont* font, GpFontFamily** family) {
    return recordStatus(call(slots.GdipGetFamily, font, family));
}

void Gdip::DeleteFontFamily(GpFontFamily* family) {
    if (family && slots.GdipDeleteFontFamily) slots.GdipDeleteFontFamily(family);
}

// ---- Matrices --------------------------------------------------------------------------

GpMatrix* Gdip::CreateMatrix2(float m11, float m12, float m21, float m22, float dx, float dy) {
    GpMatrix* matrix = nullptr;
    lastStatus_ = call(slots.GdipCreateMatrix2, m11, m12, m21, m22, dx, dy, &matrix);
    return matrix;
}

void Gdip::DeleteMatrix(GpMatrix* matrix) {
    if (slots.GdipDeleteMatrix) slots.GdipDeleteMatrix(matrix);
}

GpStatus Gdip::GetMatrixElements(GpMatrix* matrix, float* elements) {
    return recordStatus(call(slots.GdipGetMatrixElements, matrix, elements));
}

GpStatus Gdip::TransformMatrixPoints(GpMatrix* matrix, GpPointF* points, int count) {
    return recordStatus(call(slots.GdipTransformMatrixPoints, matrix, points, count));
}

GpStatus Gdip::GetWorldTransform(GpGraphics* graphics, GpMatrix* matrix) {
    return recordStatus(call(slots.GdipGetWorldTransform, graphics, matrix));
}

}  // namespace kit::internal::gdip
