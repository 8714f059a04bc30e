// The two paths of Image that go through GDI+: loading a file, and making a
// GDI+ bitmap whose alpha channel carries the image's transparency.
#include <algorithm>
#include <cstring>

#include "kit/kithelper/Scopes.h"
#include "kit/KIT.h"
#include "kit/KITException.h"
#include "kit/graphics/Device.h"
#include "kit/graphics/GC.h"
#include "kit/internal/win32/Handles.h"
#include "kit/graphics/Image.h"
#include "kit/internal/gdip/Gdip.h"
#include "kit/internal/gdip/GdipHandles.h"
#include "kit/internal/win32/OS.h"

namespace kit::graphics {

using internal::gdip::Gdip;
using internal::gdip::GpBitmap;
using internal::gdip::GpBitmapData;
using internal::gdip::GpRect;
using internal::gdip::UniqueGdipBitmap;
using internal::gdip::UniqueGdipGraphics;
using internal::win32::BorrowedDC;
using internal::win32::IconBitmaps;
using internal::win32::MemoryDC;
using internal::win32::OS;
using internal::win32::Selection;
using internal::win32::UniqueBitmap;
using internal::win32::UniqueHeapBlock;

namespace {

// The DIB depth a GDI+ format is drawn into, or 0 when it is read through a
// lock instead.
int dibDepthFor(int format) {
    // Plain RGB formats are drawn at their own depth. Grey, 48-bit and the premultiplied or 64-bit
    // formats are drawn into a 32-bit DIB, so GDI+ converts them while drawing. The indexed
    // formats, ARGB1555 and 32-bit ARGB give 0, so the caller reads them through a lock instead.
    switch (format) {
    case Gdip::PixelFormat16bppRGB555:
    case Gdip::PixelFormat16bppRGB565: return 16;
    case Gdip::PixelFormat24bppRGB: return 24;
    case Gdip::PixelFormat32bppRGB: return 32;
    case Gdip::PixelFormat16bppGrayScale:
    case Gdip::PixelFormat48bppRGB:
    case Gdip::PixelFormat32bppPARGB:
    case Gdip::PixelFormat64bppARGB:
    case Gdip::PixelFormat64bppPARGB: return 32;
    default: return 0;
    }
}

// The depth of the image data a locked GDI+ format gives, or 0 for none.
int lockDepthFor(int format) {
    // Formats that neither this nor dibDepthFor knows give 0. The load then leaves no handle and
    // ends in the handle error.
    switch (format) {
    case Gdip::PixelFormat1bppIndexed: return 1;
    case Gdip::PixelFormat4bppIndexed: return 4;
    case Gdip::PixelFormat8bppIndexed: return 8;
    case Gdip::PixelFormat16bppARGB1555:
    case Gdip::PixelFormat16bppRGB555:
    case Gdip::PixelFormat16bppRGB565: return 16;
    case Gdip::PixelFormat24bppRGB: return 24;
    case Gdip::PixelFormat32bppRGB:
    case Gdip::PixelFormat32bppARGB: return 32;
    default: return 0;
    }
}

bool endsWithIco(const std::string& name) {
    // The test ignores case: "A.ICO" and "b.Ico" both match.
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".ico";
}

// A zero-filled block of the process heap holding `bytes`; error 2 when the
// heap has none.
UniqueHeapBlock heapCopy(const std::vector<uint8_t>& bytes) {
    // At least one byte is asked for, so an empty vector still gets a block; copying zero bytes
    // into it then does nothing.
    UniqueHeapBlock block(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, std::max<size_t>(bytes.size(), 1)));
    if (!block) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
    std::memcpy(block.get(), bytes.data(), bytes.size());
    return block;
}

// A bitmap over a copy of `pixels`, rows of `stride` bytes in 32-bit ARGB.
Image::GdiPlusBitmap bitmapOver(const std::vector<uint8_t>& pixels, int width, int height, int stride) {
    // The GDI+ bitmap reads its rows from this heap block and does not own it. The block travels
    // in the same struct and must outlive the bitmap.
    Image::GdiPlusBitmap made{.pixels = heapCopy(pixels), .bitmap = {}};
    made.bitmap.reset(Gdip::CreateBitmapFromScan0(width, height, stride, Gdip::PixelFormat32bppARGB,
                                                  static_cast<BYTE*>(made.pixels.get())));
    return made;
}

// The bytes of a 32-bit DIB of `source`'s size holding a copy of `source`
// (from row `firstRow` on), and the DIB's row length.
std::vector<uint8_t> copyTo32(HDC memory, int width, int height, int firstRow, int& stride) {
    // BitBlt converts whatever depth is selected into `memory` to 32 bits, so the returned rows
    // are B, G, R, A bytes with a stride of 4 × width.
    UniqueBitmap dib(Image::createDIB(width, height, 32));
    if (!dib) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
    ::BITMAP bm{};
    GetObjectW(dib.get(), sizeof bm, &bm);
    stride = bm.bmWidthBytes;
    {
        MemoryDC to(memory);
        Selection select(to.get(), dib.get());
        // `firstRow` skips the top rows of the source. For a 32x64 monochrome icon mask, with
        // height 32 and firstRow 32, rows 32 to 63 are copied.
        BitBlt(to.get(), 0, 0, width, height, memory, 0, firstRow, SRCCOPY);
    }
    // The blit may still be batched; flushing before reading bmBits directly makes the copied
    // pixels visible.
    GdiFlush();
    const auto* bits = static_cast<const uint8_t*>(bm.bmBits);
    return std::vector<uint8_t>(bits, bits + static_cast<size_t>(stride) * height);
}

}  // namespace

bool Image::initFromFileWithGdip(const std::string& fileName) {
    // A NUL inside the name would end it early and open another file; the
    // codecs refuse such a name.
    if (fileName.find('\0') != std::string::npos) return false;
    std::wstring wide = OS::toWidez(fileName);
    UniqueGdipBitmap loaded(Gdip::CreateBitmapFromFile(wide.c_str(), false));
    if (!loaded) return false;
    auto* bitmap = loaded.get();
    // Even a non-null bitmap is refused when GDI+ reports a status other than Ok for the load.
    int status = Gdip::takeLastStatus();
    if (status != Gdip::Ok) return false;

    // The extension alone decides: any name ending in ".ico" becomes an icon, whatever the file
    // holds.
    if (endsWithIco(fileName)) {
        type = ICON;
        HICON icon = nullptr;
        // If no icon is made, the handle stays null, and the load ends in the handle error below.
        Gdip::CreateHICONFromBitmap(bitmap, &icon);
        handle = icon;
    } else {
        type = BITMAP;
        int w = static_cast<int>(Gdip::GetImageWidth(bitmap));
        int h = static_cast<int>(Gdip::GetImageHeight(bitmap));
        int format = Gdip::GetImagePixelFormat(bitmap);
        UniqueBitmap dib;
        // If the DIB cannot be made, the else-if below still tries the lock path. For example,
        // 24bpp RGB falls back to a 24-bit lock.
        if (int depth = dibDepthFor(format)) dib.reset(createDIB(w, h, depth));
        if (dib) {
            {
                // The inner block frees the graphics, deselects the DIB and releases the DCs
                // before the DIB becomes the image's handle.
                Ref<Device> d = device();
                BorrowedDC hdc(*d);
                MemoryDC memory(hdc.get());
                Selection select(memory.get(), dib.get());
                if (UniqueGdipGraphics graphics(Gdip::CreateFromHDC(memory.get())); graphics) {
                    status = Gdip::DrawImageRectRectI(graphics.get(), bitmap, GpRect{0, 0, w, h}, 0, 0, w, h,
                                                      Gdip::UnitPixel, nullptr, nullptr, nullptr);
                }
            }
            // A picture that could not be drawn is no picture.
            if (status == Gdip::Ok) handle = dib.release();
        } else if (int depth = lockDepthFor(format)) {
            GpBitmapData locked{};
            GpRect all{0, 0, w, h};
            // Locked for reading: the lock refuses a mode of 0. A failed lock
            // gives no rows to read: no picture.
            if (Gdip::BitmapLockBits(bitmap, &all, 1 /* read */, format, &locked) == Gdip::Ok && locked.Scan0) {
                // The bits are unlocked on every way out of this block, exceptions included.
                kithelper::OnExit unlock([bitmap, &locked] { Gdip::BitmapUnlockBits(bitmap, &locked); });
                // -1 means the image has no transparent index.
                int transparent = -1;
                Ref<PaletteData> palette;
                switch (format) {
                case Gdip::PixelFormat1bppIndexed:
                case Gdip::PixelFormat4bppIndexed:
                case Gdip::PixelFormat8bppIndexed: {
                    // `size` counts bytes of a palette laid out as flags, count, then ARGB
                    // entries. The buffer holds at least two words, and the count is clamped to
                    // the words actually read. For example, 16 bytes gives 4 words and at most 2
                    // colours.
                    int size = Gdip::GetImagePaletteSize(bitmap);
                    std::vector<uint32_t> buffer(static_cast<size_t>(std::max(size, 8) + 3) / 4);
                    Gdip::GetImagePalette(bitmap, buffer.data(), size);
                    uint32_t flags = buffer[0];
                    size_t count = std::min<size_t>(buffer[1], buffer.size() - 2);
                    std::vector<RGB> colors;
                    for (size_t i = 0; i < count; ++i) {
                        uint32_t argb = buffer[2 + i];
                        colors.emplace_back((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
                        // Only a palette flagged as having alpha marks a transparent index. With
                        // fully transparent entries at 3 and 7, the index kept is 7.
                        if ((argb >> 24) == 0 && (flags & Gdip::PaletteFlagsHasAlpha))
                            transparent = static_cast<int>(i);
                    }
                    palette = make<PaletteData>(std::move(colors));
                    break;
                }
                case Gdip::PixelFormat16bppARGB1555:
                // ARGB1555 shares the 555 masks; its top bit is read separately into the alpha
                // bytes.
                case Gdip::PixelFormat16bppRGB555: palette = make<PaletteData>(0x7C00, 0x3E0, 0x1F); break;
                case Gdip::PixelFormat16bppRGB565: palette = make<PaletteData>(0xF800, 0x7E0, 0x1F); break;
                case Gdip::PixelFormat24bppRGB: palette = make<PaletteData>(0xFF, 0xFF00, 0xFF0000); break;
                // This covers both 32-bit formats that reach the lock: RGB and ARGB.
                default: palette = make<PaletteData>(0xFF00, 0xFF0000, static_cast<int>(0xFF000000u)); break;
                }
                // Rows as the lock lays them out, in rows of whole words.
                size_t rowLength = static_cast<size_t>((int64_t{w} * depth + 31) / 32 * 4);
                // A negative stride means the lock's rows run upward in memory. Stepping by the
                // signed stride from Scan0 still visits them in picture order.
                size_t lockStride = static_cast<size_t>(std::abs(locked.Stride));
                std::vector<uint8_t> pixels(rowLength * static_cast<size_t>(h));
                std::vector<uint8_t> alphaBytes;
                bool argb1555 = format == Gdip::PixelFormat16bppARGB1555;
                bool argb32 = format == Gdip::PixelFormat32bppARGB;
                // One alpha byte per pixel with no row padding, and only for the two formats that
                // carry alpha.
                if (argb1555 || argb32) alphaBytes.resize(static_cast<size_t>(w) * h);
                for (int y = 0; y < h; ++y) {
                    const uint8_t* row =
                        static_cast<const uint8_t*>(locked.Scan0) + static_cast<ptrdiff_t>(y) * locked.Stride;
                    std::memcpy(pixels.data() + rowLength * static_cast<size_t>(y), row,
                                std::min(rowLength, lockStride));
                    for (int x = 0; x < w && !alphaBytes.empty(); ++x) {
                        size_t at = static_cast<size_t>(y) * w + x;
                        // An ARGB1555 pixel is little-endian, so its alpha bit is 0x80 of its
                        // second byte: 0x8000 gives 255, 0x7FFF gives 0. In 32-bit ARGB the alpha
                        // is byte 3 of B, G, R, A.
                        alphaBytes[at] = argb1555 ? ((row[2 * x + 1] & 0x80) ? 255 : 0) : row[4 * x + 3];
                    }
                }
                // The pad of 4 matches the whole-word rows built above.
                auto data = make<ImageData>(w, h, depth, palette, 4, std::move(pixels));
                data->transparentPixel = transparent;
                data->alphaData = std::move(alphaBytes);
                initFromImageData(data);
            }
        }
    }
    // A failed draw returns false. A path that kept status Ok but set no handle (icon, failed lock
    // or unknown format) raises the handle error instead.
    if (status != Gdip::Ok) return false;
    if (!handle) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
    return true;
}

Image::GdiPlusBitmap Image::createGdiPlusBitmap() {
    if (isDisposed()) KIT::error(KIT::ERROR_GRAPHIC_DISPOSED);
    Ref<Device> d = liveDevice();
    if (type == BITMAP) {
        // A context drawing on this image lets go of the bitmap meanwhile.
        GC::LentBitmap lent(this);
        // With no transparency of any kind, GDI+ builds the bitmap straight from the HBITMAP and
        // no pixel block is needed.
        if (alpha == -1 && alphaData.empty() && transparentPixel == -1)
            return {.pixels = {},
                    .bitmap = UniqueGdipBitmap(Gdip::CreateBitmapFromHBITMAP(static_cast<HBITMAP>(handle), nullptr))};
        ::BITMAP bm{};
        GetObjectW(handle, sizeof bm, &bm);
        int w = bm.bmWidth, h = bm.bmHeight, bits = bm.bmBitsPixel;
        int stride = 0;
        std::vector<uint8_t> pixels;
        int red = 0, green = 0, blue = 0;
        {
            BorrowedDC hdc(*d);
            MemoryDC memory(hdc.get());
            Selection select(memory.get(), handle);
            pixels = copyTo32(memory.get(), w, h, 0, stride);
            if (transparentPixel != -1) {
                uint32_t p = static_cast<uint32_t>(transparentPixel);
                // For an indexed bitmap, transparentPixel is an index, looked up in the colour
                // table of the selected bitmap.
                if (bits <= 8) {
                    RGBQUAD entry{};
                    GetDIBColorTable(memory.get(), p, 1, &entry);
                    blue = entry.rgbBlue;
                    green = entry.rgbGreen;
                    red = entry.rgbRed;
                } else if (bits == 16) {
                    // The 5-bit field is shifted down and widened to 8 bits through the table for
                    // its width. For example, mask 0x3E0 gives shift 5, width 5.
                    auto widen = [p](uint32_t mask) {
                        int shift = ImageData::maskShift(mask);
                        int width = ImageData::maskWidth(mask, shift);
                        return ImageData::widenToEight()[static_cast<size_t>(width)][(p & mask) >> shift];
                    };
                    blue = widen(0x1F);
                    green = widen(0x3E0);
                    red = widen(0x7C00);
                } else if (bits == 24) {
                    // At 24 bits, red sits in the low byte and blue in bits 16–23. For example,
                    // 0x0000FF gives red 255, green 0 and blue 0.
                    blue = (p & 0xFF0000) >> 16;
                    green = (p & 0xFF00) >> 8;
                    red = p & 0xFF;
                } else if (bits == 32) {
                    // At 32 bits, blue is the top byte and red is bits 8–15; the low byte is
                    // ignored.
                    blue = (p & 0xFF000000) >> 24;
                    green = (p & 0xFF0000) >> 16;
                    red = (p & 0xFF00) >> 8;
                }
            }
        }
        // The index runs over the pixels without row padding. Pixels past the end of alphaData are
        // made opaque.
        size_t alphaIndex = 0;
        for (int y = 0; y < h; ++y) {
            uint8_t* row = pixels.data() + static_cast<size_t>(y) * stride;
            for (int x = 0; x < w; ++x) {
                uint8_t* px = row + 4 * x;
                // A global alpha wins over per-pixel alpha. Since the early return above, the last
                // branch is reached only when transparentPixel is set.
                if (alpha != -1) {
                    px[3] = static_cast<uint8_t>(alpha);
                } else if (!alphaData.empty()) {
                    px[3] = alphaIndex < alphaData.size() ? alphaData[alphaIndex] : 255;
                    ++alphaIndex;
                } else {
                    // Only an exact B, G, R match with the transparent colour becomes fully
                    // transparent.
                    bool match = px[0] == blue && px[1] == green && px[2] == red;
                    px[3] = match ? 0 : 255;
                }
            }
        }
        // The pixels are copied once more, into the heap block that the bitmap will read.
        return bitmapOver(pixels, w, h, stride);
    }
    if (type == ICON) {
        IconBitmaps icon(static_cast<HICON>(handle));
        // An icon without a colour bitmap keeps its pixels in the lower half of a double-height
        // mask.
        bool monochrome = !icon.color;
        HBITMAP used = monochrome ? icon.mask.get() : icon.color.get();
        ::BITMAP bm{};
        GetObjectW(used, sizeof bm, &bm);
        int w = bm.bmWidth, bits = bm.bmBitsPixel;
        int h = monochrome ? bm.bmHeight / 2 : bm.bmHeight;
        // Icons wider than tall, and 32-bit icons, are converted here so their alpha survives.
        // Other icons go through CreateBitmapFromHICON.
        if (w > h || bits == 32) {
            BorrowedDC hdc(*d);
            MemoryDC memory(hdc.get());
            int stride = 0;
            std::vector<uint8_t> pixels;
            {
                Selection select(memory.get(), used);
                // A monochrome icon starts at row h, skipping the AND mask stored in the top half.
                pixels = copyTo32(memory.get(), w, h, monochrome ? h : 0, stride);
            }
            Selection selectMask(memory.get(), icon.mask.get());
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    uint8_t* px = pixels.data() + static_cast<size_t>(y) * stride + 4 * x;
                    // Only pixels whose alpha byte is 0 take their transparency from the AND mask:
                    // a set mask bit makes them transparent, a clear one opaque. Any non-zero
                    // alpha is kept.
                    if (px[3] == 0) px[3] = GetPixel(memory.get(), x, y) != 0 ? 0 : 255;
                }
            selectMask.restore();
            return bitmapOver(pixels, w, h, stride);
        }
        return {.pixels = {}, .bitmap = UniqueGdipBitmap(Gdip::CreateBitmapFromHICON(static_cast<HICON>(handle)))};
    }
    // Only bitmaps and icons can become GDI+ bitmaps.
    KIT::error(KIT::ERROR_INVALID_IMAGE);
}

}  // namespace kit::graphics
