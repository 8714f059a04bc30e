// Reading the system picture of an Image back into image data.
#include <cstring>
#include <optional>

#include "kit/KIT.h"
#include "kit/graphics/BitmapInfo.h"
#include "kit/graphics/Device.h"
#include "kit/graphics/GC.h"
#include "kit/internal/win32/Handles.h"
#include "kit/graphics/Image.h"

namespace kit::graphics {

using internal::win32::BorrowedDC;
using internal::win32::IconBitmaps;
using internal::win32::MemoryDC;
using internal::win32::Selection;
using internal::win32::UniqueBitmap;

namespace {

int64_t dibRowStride(int width, int depth) { return (int64_t{width} * depth + 31) / 32 * 4; }

std::vector<RGB> toRGBs(const RGBQUAD* entries, size_t n) {
    std::vector<RGB> colors;
    colors.reserve(n);
    for (size_t i = 0; i < n; ++i) colors.emplace_back(entries[i].rgbRed, entries[i].rgbGreen, entries[i].rgbBlue);
    return colors;
}

// The palette of image data read from a bitmap of `depth` bits.
Ref<PaletteData> paletteFor(int depth, std::vector<RGB> colors) {
    switch (depth) {
    case 1:
    case 4:
    case 8: return make<PaletteData>(std::move(colors));
    case 16: return make<PaletteData>(0x7C00, 0x3E0, 0x1F);
    case 24: return make<PaletteData>(0xFF, 0xFF00, 0xFF0000);
    case 32: return make<PaletteData>(0xFF00, 0xFF0000, static_cast<int>(0xFF000000u));
    default: KIT::error(KIT::ERROR_UNSUPPORTED_COLOR_DEPTH);
    }
}

// Whether a DIB section's bits (rows of `rowBytes`) hold the picture's rows
// bottom first, told from `topDown`, the system's copy of them top first
// (rows of `stride`): the bits of each row's pixels match in one order only,
// or in both when the rows read the same either way up (then: no). Nothing
// when they match in neither (the system converted them).
std::optional<bool> bottomUpRows(const uint8_t* bits, size_t rowBytes, const std::vector<uint8_t>& topDown,
                                 size_t stride, int width, int height, int depth) {
    const size_t rowBits = static_cast<size_t>(width) * static_cast<size_t>(depth);
    const size_t whole = rowBits / 8;
    const unsigned rest = static_cast<unsigned>(rowBits % 8);
    const uint8_t lastMask = static_cast<uint8_t>(0xFF00u >> rest);  // the first pixels sit in the high bits
    if (!bits || rowBytes < whole + (rest ? 1 : 0) || stride < whole + (rest ? 1 : 0)) return std::nullopt;
    const auto same = [&](size_t bitsRow, size_t pictureRow) {
        const uint8_t* a = bits + rowBytes * bitsRow;
        const uint8_t* b = topDown.data() + stride * pictureRow;
        return std::memcmp(a, b, whole) == 0 && (!rest || ((a[whole] ^ b[whole]) & lastMask) == 0);
    };
    const size_t rows = static_cast<size_t>(height);
    bool topFirst = true, bottomFirst = true;
    for (size_t y = 0; y < rows && (topFirst || bottomFirst); ++y) {
        topFirst = topFirst && same(y, y);
        bottomFirst = bottomFirst && same(rows - 1 - y, y);
    }
    if (topFirst) return false;
    if (bottomFirst) return true;
    return std::nullopt;
}

// The device's palette, selected and realised for an indexed bitmap while
// this lives.
class PaletteSelection {
public:
    PaletteSelection(HDC hdc, HPALETTE palette) : hdc_(hdc) {
        if (palette) {
            previous_ = SelectPalette(hdc, palette, FALSE);
            RealizePalette(hdc);
        }
    }
    ~PaletteSelection() {
        if (previous_) {
            SelectPalette(hdc_, previous_, FALSE);
            RealizePalette(hdc_);
        }
    }
    PaletteSelection(const PaletteSelection&) = delete;
    PaletteSelection& operator=(const PaletteSelection&) = delete;

private:
    HDC hdc_;
    HPALETTE previous_ = nullptr;
};

}  // namespace

Ref<ImageData> Image::getImageData() {
    if (isDisposed()) KIT::error(KIT::ERROR_GRAPHIC_DISPOSED);
    if (type == ICON) return iconImageData();
    if (type == BITMAP) return bitmapImageData();
    KIT::error(KIT::ERROR_INVALID_IMAGE);
}

Ref<ImageData> Image::iconImageData() {
    Ref<Device> d = liveDevice();
    IconBitmaps icon(static_cast<HICON>(handle));
    bool monochrome = !icon.color;
    HBITMAP read = monochrome ? icon.mask.get() : icon.color.get();
    ::BITMAP bm{};
    GetObjectW(read, sizeof bm, &bm);
    int depth = bm.bmPlanes * bm.bmBitsPixel;
    int w = bm.bmWidth;
    int h = monochrome ? bm.bmHeight / 2 : bm.bmHeight;
    if (w < 1 || h < 1) KIT::error(KIT::ERROR_INVALID_IMAGE);
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
        KIT::error(KIT::ERROR_UNSUPPORTED_COLOR_DEPTH);

    BorrowedDC hdc(*d);
    MemoryDC memory(hdc.get());
    size_t stride = static_cast<size_t>(dibRowStride(w, depth));
    std::vector<uint8_t> pixels, mask;
    std::vector<RGB> colors;
    {
        PaletteSelection palette(memory.get(), depth <= 8 ? d->hPalette.get() : nullptr);
        // A monochrome icon stacks its AND mask (top half) over its pixels
        // (bottom half): read both halves at once.
        int rows = monochrome ? 2 * h : h;
        BitmapInfo info(w, rows, depth);
        std::vector<uint8_t> buffer(stride * static_cast<size_t>(rows));
        GetDIBits(memory.get(), read, 0, static_cast<UINT>(rows), buffer.data(), info.get(), DIB_RGB_COLORS);
        colors = toRGBs(info.colors(), info.colorCount());
        auto half = buffer.begin() + static_cast<ptrdiff_t>(stride * h);
        if (monochrome) {
            pixels.assign(half, buffer.end());
            // The AND mask is set where the icon is transparent; image data
            // masks are set where it is opaque.
            mask.assign(buffer.begin(), half);
            for (uint8_t& b : mask) b = static_cast<uint8_t>(~b);
        } else {
            pixels.assign(buffer.begin(), half);
            // The AND mask of a colour icon, read as one bit per pixel with
            // black at 0 and white at 1, then inverted so that 1 is opaque.
            BitmapInfo maskInfo(w, h, 1);
            maskInfo.colors()[1] = RGBQUAD{255, 255, 255, 0};
            size_t maskStride = static_cast<size_t>(dibRowStride(w, 1));
            mask.assign(maskStride * static_cast<size_t>(h), 0);
            GetDIBits(memory.get(), icon.mask.get(), 0, static_cast<UINT>(h), mask.data(), maskInfo.get(),
                      DIB_RGB_COLORS);
            for (uint8_t& b : mask) b = static_cast<uint8_t>(~b);
        }
    }
    mask = ImageData::repadScanlines(mask, w, h, 1, 4, 2);
    auto data = make<ImageData>(w, h, depth, paletteFor(depth, std::move(colors)), 4, std::move(pixels));
    data->maskData = std::move(mask);
    data->maskPad = 2;
    return data;
}

Ref<ImageData> Image::bitmapImageData() {
    Ref<Device> d = liveDevice();
    // A context drawing on this image lets go of the bitmap meanwhile.
    GC::LentBitmap lent(this);
    HBITMAP bitmap = static_cast<HBITMAP>(handle);
    ::BITMAP bm{};
    GetObjectW(bitmap, sizeof bm, &bm);
    int depth = bm.bmPlanes * bm.bmBitsPixel;
    int w = bm.bmWidth, h = bm.bmHeight;
    bool isDib = bm.bmBits != nullptr;
    DIBSECTION section{};
    if (isDib) GetObjectW(bitmap, sizeof section, &section);
    if (w < 1 || h < 1) KIT::error(KIT::ERROR_INVALID_IMAGE);
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
        KIT::error(KIT::ERROR_UNSUPPORTED_COLOR_DEPTH);

    size_t stride = static_cast<size_t>(dibRowStride(w, depth));
    size_t size = stride * static_cast<size_t>(h);
    std::vector<uint8_t> pixels(size);
    std::vector<RGB> colors;
    {
        BorrowedDC hdc(*d);
        MemoryDC memory(hdc.get());
        if (isDib) {
            // GetObjectW reports every section's height as positive, so the
            // order of its rows (a bottom-up section, the usual kind, holds
            // its last row first) is read from the system's copy of them.
            std::vector<uint8_t> fromSystem(size);
            BitmapInfo info(w, h, depth);
            const bool read = GetDIBits(memory.get(), bitmap, 0, static_cast<UINT>(h), fromSystem.data(), info.get(),
                                        DIB_RGB_COLORS) == h;
            const auto* bits = static_cast<const uint8_t*>(bm.bmBits);
            const size_t rowBytes = static_cast<size_t>(bm.bmWidthBytes);
            std::optional<bool> bottomUp = bottomUpRows(bits, rowBytes, fromSystem, stride, w, h, depth);
            // An indexed section read at its own depth differs from its bits
            // only where its table holds a colour twice: the rows look the
            // same whichever way up, and its own order stands; so does it
            // when the system gave no copy.
            if (!bottomUp && (depth <= 8 || !read)) bottomUp = false;
            if (bottomUp) {
                // The section's bits themselves, in the picture's order.
                for (int y = 0; y < h; ++y) {
                    const size_t from = static_cast<size_t>(*bottomUp ? h - 1 - y : y);
                    std::memcpy(pixels.data() + stride * static_cast<size_t>(y), bits + rowBytes * from,
                                std::min(stride, rowBytes));
                }
            } else {
                // Bit fields (5-6-5, say): the system's rows, in the layouts
                // the palettes below describe.
                pixels = std::move(fromSystem);
            }
            if (depth <= 8) {
                Selection select(memory.get(), bitmap);
                std::vector<RGBQUAD> table(std::min<size_t>(section.dsBmih.biClrUsed, size_t{1} << depth));
                UINT n = table.empty()
                             ? 0
                             : GetDIBColorTable(memory.get(), 0, static_cast<UINT>(table.size()), table.data());
                colors = toRGBs(table.data(), std::min<size_t>(n, table.size()));
            }
        } else {
            PaletteSelection palette(memory.get(), depth <= 8 ? d->hPalette.get() : nullptr);
            BitmapInfo info(w, h, depth);
            GetDIBits(memory.get(), bitmap, 0, static_cast<UINT>(h), pixels.data(), info.get(), DIB_RGB_COLORS);
            colors = toRGBs(info.colors(), info.colorCount());
        }
    }
    auto data = make<ImageData>(w, h, depth, paletteFor(depth, std::move(colors)), 4, std::move(pixels));
    data->transparentPixel = transparentPixel;
    data->alpha = alpha;
    if (alpha == -1 && !alphaData.empty()) data->alphaData = alphaData;
    return data;
}

UniqueBitmap Image::convertToDIB(HDC hdc, HBITMAP bitmap, int w, int h) {
    if (isDisposed()) KIT::error(KIT::ERROR_GRAPHIC_DISPOSED);
    if (!hdc || !bitmap) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    int depth = GetDeviceCaps(hdc, BITSPIXEL) * GetDeviceCaps(hdc, PLANES);
    bool direct = depth > 8;
    BitmapInfo info(w, h, depth);
    if (!direct) {
        size_t n = size_t{1} << depth;
        std::vector<PALETTEENTRY> entries(n);
        Ref<Device> d = device();
        if (d && d->hPalette) GetPaletteEntries(d->hPalette.get(), 0, static_cast<UINT>(n), entries.data());
        for (size_t i = 0; i < n; ++i)
            info.colors()[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
    }
    void* bits = nullptr;
    UniqueBitmap dib(CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dib) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
    MemoryDC from(hdc), to(hdc);
    Selection selectFrom(from.get(), bitmap), selectTo(to.get(), dib.get());
    BitBlt(to.get(), 0, 0, w, h, from.get(), 0, 0, SRCCOPY);
    return dib;
}

}  // namespace kit::graphics
