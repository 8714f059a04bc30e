// Image: the resource, its constructors, its variants and its drawing hooks.
#include "kit/graphics/Image.h"

#include <algorithm>

#include "kit/KIT.h"
#include "kit/KITException.h"
#include "kit/graphics/Device.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/GCData.h"
#include "kit/internal/win32/Handles.h"

namespace kit::graphics {

using internal::win32::BorrowedDC;
using internal::win32::IconBitmaps;
using internal::win32::MemoryDC;
using internal::win32::Selection;

namespace {

// Bits per pixel of a bitmap, computed as bits times planes; if GetObjectW fails, the zeroed
// struct gives 0.
int bitsPerPixel(HBITMAP bitmap) {
    ::BITMAP bm{};
    GetObjectW(bitmap, sizeof bm, &bm);
    return bm.bmBitsPixel * bm.bmPlanes;
}

// Red, green and blue of a direct pixel as the variants read them: the
// masked bits moved by the palette's shifts.
RGB splitDirect(const PaletteData& p, int pixel) {
    // Each channel is masked and then moved: a negative shift moves right, a positive one left,
    // and only the low byte is kept. With redMask 0xFF0000 and redShift -16, pixel 0x123456 gives
    // red 0x12.
    auto channel = [pixel](int mask, int shift) {
        uint32_t v = static_cast<uint32_t>(pixel) & static_cast<uint32_t>(mask);
        // A shift of 32 yields 0 outright, since shifting a 32-bit value by 32 is undefined in
        // C++.
        if (shift == 32) return 0;
        v = shift < 0 ? v >> -shift : v << shift;
        return static_cast<int>(v & 0xFF);
    };
    return RGB(channel(p.redMask, p.redShift), channel(p.greenMask, p.greenShift), channel(p.blueMask, p.blueShift));
}

}  // namespace

// Returns the owning device, or raises the disposed-graphic error if it is gone; used wherever a
// device context must be borrowed.
Ref<Device> Image::liveDevice() const {
    Ref<Device> d = device();
    if (!d) KIT::error(KIT::ERROR_GRAPHIC_DISPOSED);
    return d;
}

// Each factory makes the handle first and only then calls init, so a failed construction raises
// before init runs.
Ref<Image> Image::withSize(Device* device, int width, int height) {
    Ref<Image> image(new Image(device));
    image->initBlank(width, height);
    image->init();
    return image;
}

Ref<Image> Image::fromImage(Device* device, Image* source, int flag) {
    Ref<Image> image(new Image(device));
    image->initFromImage(source, flag);
    image->init();
    return image;
}

Ref<Image> Image::fromImageData(Device* device, const Ref<ImageData>& data) {
    Ref<Image> image(new Image(device));
    image->initFromImageData(data);
    image->init();
    return image;
}

// The mask data is reduced to a one-bit mask before the handle is built from it and the source;
// the two must have the same width and height.
Ref<Image> Image::withMask(Device* device, const Ref<ImageData>& source, const Ref<ImageData>& mask) {
    Ref<Image> image(new Image(device));
    if (!source || !mask) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (source->width != mask->width || source->height != mask->height) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    Ref<ImageData> oneBit = ImageData::makeOneBitMask(mask);
    createHandleFromImageAndMask(image->device().get(), image.get(), source, oneBit);
    image->init();
    return image;
}

// Wraps an existing handle of the given type; unlike the other factories, it does not call init.
Ref<Image> Image::createFromHandle(Device* device, int type, HANDLE handle) {
    Ref<Image> image(new Image(device));
    image->type = type;
    image->handle = handle;
    return image;
}

// Makes a blank device-compatible bitmap filled by PatBlt. A non-positive side raises an error,
// and so does a size whose 32-bit byte count passes INT_MAX: 30000 x 20000 x 4 is 2.4e9 bytes.
void Image::initBlank(int w, int h) {
    if (w <= 0 || h <= 0) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // The system counts a bitmap's bytes in 32 bits: one of more 32-bit
    // pixels than that cannot be made (and filling it would take minutes).
    if (int64_t{w} * h * 4 > INT_MAX) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
    type = BITMAP;
    Ref<Device> d = device();
    BorrowedDC hdc(*d);
    HBITMAP bitmap = CreateCompatibleBitmap(hdc.get(), w, h);
    if (!bitmap) {
        // Large images: a DIB section of at least 16 bits instead.
        int depth = GetDeviceCaps(hdc.get(), BITSPIXEL) * GetDeviceCaps(hdc.get(), PLANES);
        bitmap = createDIB(w, h, std::max(depth, 16));
    }
    if (bitmap) {
        MemoryDC memory(hdc.get());
        Selection select(memory.get(), bitmap);
        // PATCOPY fills with the brush selected in the fresh memory context, which is the stock
        // white brush by default.
        PatBlt(memory.get(), 0, 0, w, h, PATCOPY);
    }
    // The borrowed context is given back before the error is raised.
    hdc.release();
    if (!bitmap) KIT::errorWithDetail(KIT::ERROR_NO_MORE_HANDLES, nullptr, Device::getLastError());
    handle = bitmap;
}

// Builds this image from another. IMAGE_COPY duplicates the handle's pixels, while IMAGE_DISABLE
// and IMAGE_GRAY rebuild the image from the source's ImageData; any other flag is an invalid
// argument.
void Image::initFromImage(Image* source, int flag) {
    if (!source) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (source->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    Rectangle rect = source->getBounds();
    type = source->type;
    Ref<Device> d = device();
    switch (flag) {
    case IMAGE_COPY:
        if (type == BITMAP) {
            GC::LentBitmap lent(source);
            BorrowedDC hdc(*d);
            // Both memory contexts are declared before their Selections, so each selection is
            // undone before its context is deleted.
            MemoryDC from(hdc.get()), to(hdc.get());
            Selection selectFrom(from.get(), source->handle);
            ::BITMAP bm{};
            GetObjectW(source->handle, sizeof bm, &bm);
            // A DIB section copies into a DIB section of the same format
            // (negative height: top-down), a device bitmap into a device bitmap.
            HBITMAP copy = CreateCompatibleBitmap(from.get(), rect.width, bm.bmBits ? -rect.height : rect.height);
            if (!copy) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
            Selection selectTo(to.get(), copy);
            // Copies width x height pixels from the source's top-left corner; the transparent
            // pixel and alpha settings are carried over with them.
            BitBlt(to.get(), 0, 0, rect.width, rect.height, from.get(), 0, 0, SRCCOPY);
            handle = copy;
            transparentPixel = source->transparentPixel;
            alpha = source->alpha;
            alphaData = source->alphaData;
        } else if (type == ICON) {
            // CopyImage with no flags makes a new icon of the same size.
            handle = CopyImage(source->handle, IMAGE_ICON, rect.width, rect.height, 0);
            if (!handle) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
        } else {
            KIT::error(KIT::ERROR_INVALID_IMAGE);
        }
        return;
    case IMAGE_DISABLE: {
        Ref<ImageData> data = source->getImageData();
        const PaletteData& palette = *data->palette;
        // The disabled image has a three-entry palette: index 0 is black, for transparent or
        // masked pixels; 1 is the shadow colour, for dark pixels; 2 is the widget background, for
        // light ones.
        std::vector<RGB> colors{d->getSystemColor(KIT::COLOR_BLACK)->getRGB(),
                                d->getSystemColor(KIT::COLOR_WIDGET_NORMAL_SHADOW)->getRGB(),
                                d->getSystemColor(KIT::COLOR_WIDGET_BACKGROUND)->getRGB()};
        auto out = make<ImageData>(rect.width, rect.height, 8, make<PaletteData>(colors));
        out->alpha = data->alpha;
        out->alphaData = data->alphaData;
        out->maskData = data->maskData;
        out->maskPad = data->maskPad;
        // Transparent pixels map to index 0, so index 0 becomes the new transparent pixel.
        if (data->transparentPixel != -1) out->transparentPixel = 0;
        Ref<ImageData> mask;
        // Only images with mask data are checked against a transparency mask, in which 0 marks a
        // hidden pixel.
        if (!data->maskData.empty()) mask = data->getTransparencyMask();
        std::vector<int> row(static_cast<size_t>(rect.width)), maskRow;
        if (mask) maskRow.resize(static_cast<size_t>(rect.width));
        for (int y = 0; y < rect.height; ++y) {
            data->getPixels(0, y, rect.width, row, 0);
            if (mask) mask->getPixels(0, y, rect.width, maskRow, 0);
            for (int x = 0; x < rect.width; ++x) {
                int& pixel = row[static_cast<size_t>(x)];
                if ((data->transparentPixel != -1 && pixel == data->transparentPixel) ||
                    (mask && maskRow[static_cast<size_t>(x)] == 0)) {
                    pixel = 0;
                    continue;
                }
                // Direct palettes are split by masks and shifts, indexed ones looked up. Pure red
                // gives 255^2 = 65025, below 98304, so it takes index 1.
                RGB c = palette.isDirect ? splitDirect(palette, pixel) : palette.getRGB(pixel);
                int64_t intensity = int64_t{c.red} * c.red + int64_t{c.green} * c.green + int64_t{c.blue} * c.blue;
                // 98304 = 3 x 2^15: a colour whose channels' mean square is
                // below 2^15 (root mean square about 181 of 255) counts as
                // dark and takes the second colour, the rest the third, as
                // the toolkit's disabled look has always been drawn.
                pixel = intensity < 98304 ? 1 : 2;
            }
            out->setPixels(0, y, rect.width, row, 0);
        }
        initFromImageData(out);
        return;
    }
    case IMAGE_GRAY: {
        Ref<ImageData> data = source->getImageData();
        const PaletteData& palette = *data->palette;
        // Weighted gray: 2 red, 5 green and 1 blue, divided by 8 through the shift; (255, 0, 0)
        // gives 510 >> 3 = 63.
        auto gray = [](const RGB& c) { return (2 * c.red + 5 * c.green + c.blue) >> 3; };
        // An indexed image keeps its pixels; only its palette entries are grayed, skipping the
        // transparent index so that its colour is kept.
        if (!palette.isDirect) {
            std::vector<RGB> colors = palette.getRGBs();
            for (size_t i = 0; i < colors.size(); ++i) {
                if (static_cast<int>(i) == data->transparentPixel) continue;
                int g = gray(colors[i]);
                colors[i] = RGB(g, g, g);
            }
            data->palette = make<PaletteData>(std::move(colors));
            initFromImageData(data);
            return;
        }
        // A direct image becomes 8-bit over a 256-level gray ramp, in which index g is the gray g.
        std::vector<RGB> grays;
        for (int i = 0; i < 256; ++i) grays.emplace_back(i, i, i);
        auto out = make<ImageData>(rect.width, rect.height, 8, make<PaletteData>(grays));
        out->alpha = data->alpha;
        out->alphaData = data->alphaData;
        out->maskData = data->maskData;
        out->maskPad = data->maskPad;
        // When the source has a transparent pixel, index 254 is reserved for it, and a computed
        // gray of 254 is moved to 255 so it is not read as transparent.
        if (data->transparentPixel != -1) out->transparentPixel = 254;
        std::vector<int> row(static_cast<size_t>(rect.width));
        for (int y = 0; y < rect.height; ++y) {
            data->getPixels(0, y, rect.width, row, 0);
            for (int& pixel : row) {
                if (pixel == data->transparentPixel) {
                    pixel = 254;
                    continue;
                }
                int g = gray(splitDirect(palette, pixel));
                pixel = g == out->transparentPixel ? 255 : g;
            }
            out->setPixels(0, y, rect.width, row, 0);
        }
        initFromImageData(out);
        return;
    }
    default: KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    }
}

// Null data is an argument error; otherwise the handle is built from the data by
// createHandleFromImageData.
void Image::initFromImageData(const Ref<ImageData>& data) {
    if (!data) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    createHandleFromImageData(device().get(), this, data);
}

// A memory GC open on this image is disposed before its bitmap is deleted; icons are freed with
// DestroyIcon, everything else with DeleteObject.
void Image::destroy() {
    if (memGC) memGC->dispose();
    if (type == ICON)
        DestroyIcon(static_cast<HICON>(handle));
    else
        DeleteObject(handle);
    handle = nullptr;
    memGC = nullptr;
}

Rectangle Image::getBounds() {
    if (isDisposed()) KIT::error(KIT::ERROR_GRAPHIC_DISPOSED);
    // A width and height of -1 mean not yet known; once read from the handle they are kept, so
    // later calls skip the system query.
    if (width != -1 && height != -1) return Rectangle(0, 0, width, height);
    if (type == BITMAP) {
        ::BITMAP bm{};
        GetObjectW(handle, sizeof bm, &bm);
        width = bm.bmWidth;
        height = bm.bmHeight;
    } else if (type == ICON) {
        IconBitmaps icon(static_cast<HICON>(handle));
        HBITMAP measured = icon.color ? icon.color.get() : icon.mask.get();
        ::BITMAP bm{};
        GetObjectW(measured, sizeof bm, &bm);
        width = bm.bmWidth;
        // An icon with no colour bitmap has a mask holding the AND and XOR masks stacked, at twice
        // the icon's height, so a 32 x 64 mask gives a 32 x 32 icon.
        height = icon.color ? bm.bmHeight : bm.bmHeight / 2;
    } else {
        KIT::error(KIT::ERROR_INVALID_IMAGE);
    }
    return Rectangle(0, 0, width, height);
}

// Returns the colour of the transparent pixel, or null when the image has none or its depth is not
// one of those handled below.
Ref<Color> Image::getBackground() {
    if (isDisposed()) KIT::error(KIT::ERROR_GRAPHIC_DISPOSED);
    if (transparentPixel == -1) return nullptr;
    Ref<Device> d = liveDevice();
    GC::LentBitmap lent(this);
    BorrowedDC hdc(*d);
    MemoryDC memory(hdc.get());
    Selection select(memory.get(), handle);
    uint32_t p = static_cast<uint32_t>(transparentPixel);
    int red, green, blue;
    switch (bitsPerPixel(static_cast<HBITMAP>(handle))) {
    case 1:
    case 2:
    case 4:
    case 8: {
        RGBQUAD entry{};
        // Up to 8 bits per pixel, the pixel is an index into the colour table of the selected DIB.
        GetDIBColorTable(memory.get(), p, 1, &entry);
        blue = entry.rgbBlue;
        green = entry.rgbGreen;
        red = entry.rgbRed;
        break;
    }
    case 16:
        // 16-bit pixels are 5-5-5, and each field is shifted to the top of a byte, so 0x7FFF gives
        // 248 in all three channels.
        blue = (p & 0x1F) << 3;
        green = (p & 0x3E0) >> 2;
        red = (p & 0x7C00) >> 7;
        break;
    case 24:
        blue = (p & 0xFF0000) >> 16;
        green = (p & 0xFF00) >> 8;
        red = p & 0xFF;
        break;
    case 32:
        blue = (p & 0xFF000000) >> 24;
        green = (p & 0xFF0000) >> 16;
        red = (p & 0xFF00) >> 8;
        break;
    default: return nullptr;
    }
    // The channels are packed as blue << 16 | green << 8 | red, the COLORREF layout 0x00BBGGRR.
    return Color::createFromHandle(d.get(), blue << 16 | green << 8 | red);
}

// Only a bitmap of at most 8 bits per pixel has its colour-table entry rewritten; for other types
// and depths, only the stored transparent colour is cleared. An image with no transparent pixel is
// left unchanged.
void Image::setBackground(Color* color) {
    if (isDisposed()) KIT::error(KIT::ERROR_GRAPHIC_DISPOSED);
    if (!color) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (color->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    if (transparentPixel == -1) return;
    transparentColor = std::nullopt;
    int bits = bitsPerPixel(static_cast<HBITMAP>(handle));
    if (type != BITMAP || bits > 8) return;
    Ref<Device> d = liveDevice();
    GC::LentBitmap lent(this);
    BorrowedDC hdc(*d);
    MemoryDC memory(hdc.get());
    Selection select(memory.get(), handle);
    // The table has room for 2^bits entries, 256 at 8 bits; only the n entries the bitmap actually
    // has are read and written back.
    std::vector<RGBQUAD> table(size_t{1} << bits);
    UINT n = GetDIBColorTable(memory.get(), 0, static_cast<UINT>(table.size()), table.data());
    if (static_cast<UINT>(transparentPixel) < n) {
        RGBQUAD& entry = table[static_cast<size_t>(transparentPixel)];
        entry.rgbBlue = static_cast<BYTE>(color->getBlue());
        entry.rgbGreen = static_cast<BYTE>(color->getGreen());
        entry.rgbRed = static_cast<BYTE>(color->getRed());
    }
    SetDIBColorTable(memory.get(), 0, n, table.data());
}

// Opens a memory context for drawing on this bitmap; only bitmaps qualify, and only one GC may be
// open at a time. The borrowed device context is given back at the end of the inner block, before
// the handle check raises.
HDC Image::internalNewGC(GCData* data) {
    if (!handle) KIT::error(KIT::ERROR_GRAPHIC_DISPOSED);
    if (type != BITMAP || memGC) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    Ref<Device> d = liveDevice();
    HDC memory;
    {
        BorrowedDC hdc(*d);
        memory = CreateCompatibleDC(hdc.get());
    }
    if (!memory) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
    if (data) {
        // With neither direction in the style, left-to-right is added; otherwise right-to-left
        // selects the RTL layout and left-to-right leaves the layout at 0.
        int mask = GCData::LEFT_TO_RIGHT | GCData::RIGHT_TO_LEFT;
        if (!(data->style & mask))
            data->style |= GCData::LEFT_TO_RIGHT;
        else
            data->layout = (data->style & GCData::RIGHT_TO_LEFT) ? LAYOUT_RTL : 0;
        data->device = d.get();
        data->image = this;
        data->font = d->systemFont;
    }
    return memory;
}

void Image::internalDisposeGC(HDC hdc, GCData*) { DeleteDC(hdc); }

// Two images are equal when the other is an Image of the same device with the same handle.
bool Image::opEquals(const Object* other) const {
    if (other == this) return true;
    auto* image = dynamic_cast<const Image*>(other);
    return image && image->device().get() == device().get() && image->handle == handle;
}

// Folds the handle's upper 32 bits onto its lower ones.
uint32_t Image::toHash() const {
    auto v = reinterpret_cast<uintptr_t>(handle);
    return static_cast<uint32_t>(v ^ (v >> 32));
}

std::string Image::toString() const {
    if (isDisposed()) return "Image {*DISPOSED*}";
    return "Image {" + std::to_string(reinterpret_cast<uintptr_t>(handle)) + "}";
}

// Makes a top-down DIB section (negative height) with an uncompressed format of the given depth.
// The pixel pointer goes to bits when one is given, otherwise to a local that is dropped.
HBITMAP Image::createDIB(int width, int height, int depth, void** bits) {
    // No section has an empty or negative side (and -INT_MIN is no int).
    if (width <= 0 || height <= 0) return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(depth);
    info.bmiHeader.biCompression = BI_RGB;
    void* unused = nullptr;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits ? bits : &unused, nullptr, 0);
}

}  // namespace kit::graphics
