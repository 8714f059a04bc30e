// The GDI+ binding.
//
// Nothing links against gdiplus.dll: the first use loads it by name and looks
// up the flat functions the toolkit calls, one slot each. A wrapper whose
// slot stayed empty (no library, or an older one without that symbol) is not
// called through; it answers NotImplemented, as a status or through the last
// status, so callers see an ordinary GDI+ failure.
//
// Statuses travel as GDI+ reports them, never as exceptions:
//   - status wrappers return the status and keep a failure in the last status;
//   - handle wrappers store their status in the last status whatever it is
//     and return the handle (null on failure);
//   - value wrappers return the value (the preset on failure) and keep a
//     failure in the last status;
//   - takeLastStatus returns the last status and resets it to Ok.
#pragma once

#include <windows.h>

#include <cstdint>

namespace kit::internal::gdip {

using GpStatus = int;
using GpImage = void;
using GpBitmap = void;
using GpGraphics = void;
using ARGB = uint32_t;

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
    static constexpr int UnitPixel = 2;

    // Loads gdiplus.dll and its entry points once, on Windows XP and later.
    // A missing library or symbol is reported on the standard error stream.
    static void loadIfSupported();
    // Whether the library was found (its start-up entry point loaded).
    static bool isAvailable();

    // Start-up and shut-down, called by the device.
    static GpStatus Startup(ULONG_PTR* token, const GdiplusStartupInput* input);
    static void Shutdown(ULONG_PTR token);

    // Images and bitmaps.
    static GpBitmap* CreateBitmapFromFile(const wchar_t* fileName, bool useIcm);
    static GpBitmap* CreateBitmapFromHBITMAP(HBITMAP bitmap, HPALETTE palette);
    static GpBitmap* CreateBitmapFromHICON(HICON icon);
    static GpBitmap* CreateBitmapFromScan0(int width, int height, int stride, int format,
                                           BYTE* scan0);
    static GpStatus CreateHICONFromBitmap(GpBitmap* bitmap, HICON* icon);
    static GpStatus BitmapLockBits(GpBitmap* bitmap, const GpRect* rect, UINT flags, int format,
                                   GpBitmapData* data);
    static GpStatus BitmapUnlockBits(GpBitmap* bitmap, GpBitmapData* data);
    static void DisposeImage(GpImage* image);
    static UINT GetImageWidth(GpImage* image);
    static UINT GetImageHeight(GpImage* image);
    static int GetImagePixelFormat(GpImage* image);
    static int GetImagePaletteSize(GpImage* image);
    static GpStatus GetImagePalette(GpImage* image, void* palette, int size);

    // Graphics.
    static GpGraphics* CreateFromHDC(HDC hdc);
    static void DeleteGraphics(GpGraphics* graphics);
    static GpStatus DrawImageRectRectI(GpGraphics* graphics, GpImage* image, const GpRect& dest,
                                       int srcX, int srcY, int srcWidth, int srcHeight,
                                       int srcUnit, void* attributes, void* callback,
                                       void* callbackData);

    // The last status, reset to Ok by reading it.
    static GpStatus takeLastStatus();

private:
    static GpStatus recordStatus(GpStatus status);
    static inline GpStatus lastStatus_ = Ok;
};

}  // namespace kit::internal::gdip
