#include "kit/internal/gdip/Gdip.h"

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
};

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

}  // namespace kit::internal::gdip
