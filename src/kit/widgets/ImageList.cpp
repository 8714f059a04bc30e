/*
 * Implements the image list. The constructor creates a 32×32 native list whose colour flags come
 * from the comctl32 version or the screen depth. add looks for the first entry whose image is null
 * or disposed, lets the first image set the list's size, and then calls set. set converts the
 * image to the list's size and either appends it or replaces an entry. The images vector mirrors
 * the native entries by index and grows four slots at a time; the accessors clear disposed slots
 * as they pass them. The static conversions each return a new GDI object, and its owner frees it
 * once the native list has taken a copy.
 */
#include "kit/widgets/ImageList.h"

#include <cstring>

#include "kit/KIT.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/PaletteData.h"
#include "kit/graphics/RGB.h"
#include "kit/internal/win32/Handles.h"
#include "kit/internal/win32/OS.h"

namespace kit::widgets {

using internal::win32::MemoryDC;
using internal::win32::OS;
using internal::win32::ScreenDC;
using internal::win32::Selection;
using internal::win32::UniqueBitmap;
using internal::win32::UniqueIcon;

namespace {

// When the sizes differ, COLORONCOLOR drops rows and columns instead of blending them, so a 1-bit
// mask keeps only 0 and 1 pixels.
void copyArea(HDC dest, int width, int height, HDC source, int srcWidth, int srcHeight) {
    if (width != srcWidth || height != srcHeight) {
        SetStretchBltMode(dest, COLORONCOLOR);
        StretchBlt(dest, 0, 0, width, height, source, 0, 0, srcWidth, srcHeight, SRCCOPY);
    } else {
        BitBlt(dest, 0, 0, width, height, source, 0, 0, SRCCOPY);
    }
}

}  // namespace

// ---- Creation and disposal ------------------------------------------------------------------------

ImageList::ImageList(int style) : style(style) {
    UINT flags = 0;
    // Version 6 lists always hold 32-bit colour; older ones follow the screen, e.g. 8 bits per
    // pixel on one plane gives ILC_COLOR8.
    if (OS::COMCTL32_MAJOR >= 6) {
        flags = ILC_COLOR32 | ILC_MASK;
    } else {
        ScreenDC screen;
        const int depth = GetDeviceCaps(screen.get(), BITSPIXEL) * GetDeviceCaps(screen.get(), PLANES);
        switch (depth) {
        case 4: flags = ILC_COLOR4 | ILC_MASK; break;
        case 8: flags = ILC_COLOR8 | ILC_MASK; break;
        case 16: flags = ILC_COLOR16 | ILC_MASK; break;
        case 24: flags = ILC_COLOR24 | ILC_MASK; break;
        case 32: flags = ILC_COLOR32 | ILC_MASK; break;
        // An unlisted depth asks for no colour flag, only a mask.
        default: flags = ILC_MASK; break;
        }
    }
    if (style & KIT::RIGHT_TO_LEFT) flags |= ILC_MIRROR;
    // 32×32 only holds until the first add resets the icon size; the list starts with room for 16
    // images and grows by 16.
    handle = ImageList_Create(32, 32, flags, 16, 16);
    // Four slots to start; add grows the vector by four whenever an append runs past its end.
    images.resize(4);
}

ImageList::~ImageList() {
    if (handle) ImageList_Destroy(handle);
}

void ImageList::dispose() {
    if (handle) ImageList_Destroy(handle);
    // A null handle makes add raise its error and keeps the destructor from destroying the list a
    // second time.
    handle = nullptr;
    images.clear();
}

// ---- Entries -----------------------------------------------------------------------------------------

int ImageList::add(graphics::Image* image) {
    // A disposed list has no native list to take the image: it is not added.
    if (!handle) KIT::error(KIT::ERROR_ITEM_NOT_ADDED);
    if (!image) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    if (image->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // Stops at the first null or disposed slot below count; otherwise index ends equal to count,
    // which means append. Example: with count 3 and slot 1 disposed, index is 1 and entry 1 is
    // replaced.
    const int count = ImageList_GetImageCount(handle);
    int index = 0;
    while (index < count) {
        Ref<graphics::Image>& slot = images[static_cast<size_t>(index)];
        if (slot && slot->isDisposed()) slot = nullptr;
        if (!slot) break;
        ++index;
    }
    if (count == 0) {
        graphics::Rectangle rect = image->getBounds();
        // ImageList_SetIconSize empties the list, which loses nothing here because count is 0.
        ImageList_SetIconSize(handle, rect.width, rect.height);
    }
    set(index, image, count);
    // Example: a fifth image with a vector of size 4 grows it to 8 slots.
    if (index >= static_cast<int>(images.size())) images.resize(images.size() + 4);
    images[static_cast<size_t>(index)] = Ref<graphics::Image>(image);
    return index;
}

Ref<graphics::Image> ImageList::get(int index) {
    // Bounds come from the vector, not the native count, so a spare slot past the last entry
    // returns null instead of an error.
    if (index < 0 || index >= static_cast<int>(images.size())) KIT::error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    return images[static_cast<size_t>(index)];
}

graphics::Point ImageList::getImageSize() {
    int cx = 0, cy = 0;
    // Still 32×32 until the first image has been added.
    ImageList_GetIconSize(handle, &cx, &cy);
    return graphics::Point(cx, cy);
}

int ImageList::indexOf(graphics::Image* image) {
    if (!image) return -1;
    const int count = ImageList_GetImageCount(handle);
    // Bounded by both counts; a disposed image is cleared here, so later calls to add treat its
    // slot as free.
    for (int i = 0; i < count && i < static_cast<int>(images.size()); ++i) {
        Ref<graphics::Image>& slot = images[static_cast<size_t>(i)];
        if (!slot) continue;
        if (slot->isDisposed()) {
            slot = nullptr;
            continue;
        }
        if (slot->opEquals(image)) return i;
    }
    return -1;
}

void ImageList::put(int index, graphics::Image* image) {
    const int count = ImageList_GetImageCount(handle);
    // An out-of-range index is ignored without an error.
    if (index < 0 || index >= count) return;
    // A null image leaves the native picture as it is but empties the slot, so the next add fills
    // this entry.
    if (image) set(index, image, count);
    images[static_cast<size_t>(index)] = Ref<graphics::Image>(image);
}

void ImageList::remove(int index) {
    const int count = ImageList_GetImageCount(handle);
    if (index < 0 || index >= count) return;
    ImageList_Remove(handle, index);
    // Shifts the slots down to match the native removal. Example: count 3, remove 0 gives
    // images[0]=old 1, images[1]=old 2, images[2]=null.
    for (int i = index; i + 1 < count; ++i) images[static_cast<size_t>(i)] = images[static_cast<size_t>(i) + 1];
    images[static_cast<size_t>(count) - 1] = nullptr;
}

// Counts live images only, so it can be less than the native count.
int ImageList::size() {
    int result = 0;
    const int count = ImageList_GetImageCount(handle);
    for (int i = 0; i < count && i < static_cast<int>(images.size()); ++i) {
        Ref<graphics::Image>& slot = images[static_cast<size_t>(i)];
        if (slot && slot->isDisposed()) slot = nullptr;
        if (slot) ++result;
    }
    return result;
}

void ImageList::set(int index, graphics::Image* image, int count) {
    int cx = 0, cy = 0;
    // Every conversion targets the list's current size.
    ImageList_GetIconSize(handle, &cx, &cy);
    if (image->type == KIT::BITMAP) {
        HBITMAP source = static_cast<HBITMAP>(image->handle);
        Ref<graphics::ImageData> data = image->getImageData();
        UniqueBitmap bitmap, mask;  // the list keeps copies of both
        switch (data->getTransparencyType()) {
        case KIT::TRANSPARENCY_ALPHA:
            // Version 6 takes per-pixel alpha with no mask; older lists get a 1-bit mask made from
            // a threshold on the alpha.
            if (OS::COMCTL32_MAJOR >= 6) {
                bitmap = copyWithAlpha(source, std::nullopt, &data->alphaData, cx, cy);
            } else {
                bitmap = copyBitmap(source, cx, cy);
                mask = createMaskFromAlpha(data.get(), cx, cy);
            }
            break;
        case KIT::TRANSPARENCY_PIXEL: {
            graphics::OptionalPixel background;
            // Without a background colour, createMask returns an all-opaque mask and the
            // transparent pixel is ignored.
            if (Ref<graphics::Color> color = image->getBackground()) {
                background = graphics::OptionalPixel(color->handle);
            }
            bitmap = copyBitmap(source, cx, cy);
            mask = createMask(source, cx, cy, background, data->transparentPixel);
            break;
        }
        default:
            bitmap = copyBitmap(source, cx, cy);
            // A replaced entry keeps a mask: make it fully opaque.
            if (index != count) mask = createMask(source, cx, cy, std::nullopt, -1);
            break;
        }
        // index == count only when add found no free slot.
        if (index == count) {
            ImageList_Add(handle, bitmap.get(), mask.get());
        } else {
            ImageList_Replace(handle, index, bitmap.get(), mask.get());
        }
    } else if (image->type == KIT::ICON) {
        HICON own = static_cast<HICON>(image->handle);
        const UniqueIcon copy = copyIcon(own, cx, cy);
        // -1 appends; if no sized copy can be made, the original icon goes in at its own size.
        ImageList_ReplaceIcon(handle, index == count ? -1 : index, copy ? copy.get() : own);
    }
}

// ---- Conversions -----------------------------------------------------------------------------------

UniqueBitmap ImageList::copyBitmap(HBITMAP bitmap, int width, int height) {
    BITMAP bm{};
    GetObjectW(bitmap, sizeof(bm), &bm);
    ScreenDC screen;
    MemoryDC source(screen.get());
    Selection selectSource(source.get(), bitmap);
    MemoryDC target(screen.get());
    UniqueBitmap copy;
    // IsAppThemed may be unavailable, so the pointer is checked before it is called.
    const bool themed = OS::IsAppThemed && OS::IsAppThemed();
    if (bm.bmBitsPixel == 32 && OS::COMCTL32_MAJOR >= 6 && themed) {
        // A 24-bit copy drops the alpha channel the list would otherwise use.
        copy.reset(graphics::Image::createDIB(width, height, 24));
    } else {
        // Otherwise the copy takes the screen's format.
        copy.reset(CreateCompatibleBitmap(screen.get(), width, height));
    }
    {
        // The inner scope ends selectTarget before the copy is returned.
        Selection selectTarget(target.get(), copy.get());
        copyArea(target.get(), width, height, source.get(), bm.bmWidth, bm.bmHeight);
    }
    return copy;
}

UniqueIcon ImageList::copyIcon(HICON icon, int width, int height) {
    return UniqueIcon(static_cast<HICON>(CopyImage(icon, IMAGE_ICON, width, height, 0)));
}

UniqueBitmap ImageList::copyWithAlpha(HBITMAP bitmap, graphics::OptionalPixel background,
                                      const std::vector<uint8_t>* alpha, int width, int height) {
    BITMAP bm{};
    GetObjectW(bitmap, sizeof(bm), &bm);
    const int srcWidth = bm.bmWidth, srcHeight = bm.bmHeight;
    const size_t pixels = static_cast<size_t>(srcWidth) * static_cast<size_t>(srcHeight);
    const bool hasAlpha = alpha && !alpha->empty();
    // Alpha bytes are read one per source pixel, so shorter data would read past the vector's end.
    if (hasAlpha && alpha->size() < pixels) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    ScreenDC screen;
    MemoryDC source(screen.get());
    Selection selectSource(source.get(), bitmap);
    void* bits = nullptr;
    UniqueBitmap dib(graphics::Image::createDIB(srcWidth, srcHeight, 32, &bits));
    if (!dib) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
    {
        MemoryDC work(screen.get());
        Selection selectWork(work.get(), dib.get());
        // Blitting into the 32-bit DIB converts any source format to four bytes per pixel.
        BitBlt(work.get(), 0, 0, srcWidth, srcHeight, source.get(), 0, 0, SRCCOPY);
    }
    // Pending GDI drawing must finish before the DIB's bits are read and written directly.
    GdiFlush();
    BITMAP dm{};
    // bmWidthBytes gives the row stride used to step through the pixels.
    GetObjectW(dib.get(), sizeof(dm), &dm);
    auto* row = static_cast<uint8_t*>(bits);
    // The background colour is read only where there are no alpha bytes.
    const int key = hasAlpha ? 0 : background.value();
    // A COLORREF holds red in its low byte, while DIB pixels are stored blue, green, red, alpha.
    // Example: key 0x0000FF gives red 255, so a pixel with bytes (0,0,255) gets alpha 0.
    const uint8_t red = key & 0xFF, green = (key >> 8) & 0xFF, blue = (key >> 16) & 0xFF;
    size_t next = 0;
    for (int y = 0; y < srcHeight; ++y, row += dm.bmWidthBytes) {
        for (int x = 0; x < srcWidth; ++x) {
            uint8_t* px = row + static_cast<size_t>(x) * 4;
            if (hasAlpha) {
                px[3] = (*alpha)[next++];
            } else {
                px[3] = (px[0] == blue && px[1] == green && px[2] == red) ? 0 : 255;
            }
        }
    }
    // At the source size the DIB is returned without scaling.
    if (width == srcWidth && height == srcHeight) return dib;
    void* scaledBits = nullptr;
    UniqueBitmap scaled(graphics::Image::createDIB(width, height, 32, &scaledBits));
    if (!scaled) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
    {
        MemoryDC from(screen.get());
        Selection selectFrom(from.get(), dib.get());
        MemoryDC to(screen.get());
        Selection selectTo(to.get(), scaled.get());
        SetStretchBltMode(to.get(), COLORONCOLOR);
        StretchBlt(to.get(), 0, 0, width, height, from.get(), 0, 0, srcWidth, srcHeight, SRCCOPY);
    }
    return scaled;
}

UniqueBitmap ImageList::createMaskFromAlpha(graphics::ImageData* data, int width, int height) {
    const int w = data->width, h = data->height;
    // One alpha byte per pixel is required.
    if (data->alphaData.size() < static_cast<size_t>(w) * static_cast<size_t>(h)) {
        KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    }
    // Index 0 is black (opaque) and index 1 is white (transparent).
    std::vector<graphics::RGB> colors{graphics::RGB(0, 0, 0), graphics::RGB(255, 255, 255)};
    auto mask = graphics::ImageData::createFull({.width = w,
                                                 .height = h,
                                                 .depth = 1,
                                                 .palette = make<graphics::PaletteData>(colors),
                                                 .scanlinePad = 2,
                                                 .maskPad = 1});
    for (int y = 0, i = 0; y < h; ++y) {
        // Example: alpha 128 gives 0 (opaque) and 127 gives 1 (transparent).
        for (int x = 0; x < w; ++x, ++i) mask->setPixel(x, y, data->alphaData[static_cast<size_t>(i)] > 127 ? 0 : 1);
    }
    UniqueBitmap bitmap(CreateBitmap(w, h, 1, 1, mask->data.data()));
    if (w == width && h == height) return bitmap;
    ScreenDC screen;
    UniqueBitmap scaled(CreateBitmap(width, height, 1, 1, nullptr));
    {
        MemoryDC from(screen.get());
        Selection selectFrom(from.get(), bitmap.get());
        MemoryDC to(screen.get());
        Selection selectTo(to.get(), scaled.get());
        SetStretchBltMode(to.get(), COLORONCOLOR);
        StretchBlt(to.get(), 0, 0, width, height, from.get(), 0, 0, w, h, SRCCOPY);
    }
    return scaled;
}

UniqueBitmap ImageList::createMask(HBITMAP bitmap, int width, int height, graphics::OptionalPixel background,
                                   int transparentPixel) {
    // The mask is made at the target size, not the source's.
    UniqueBitmap mask(CreateBitmap(width, height, 1, 1, nullptr));
    ScreenDC screen;
    MemoryDC target(screen.get());
    Selection selectTarget(target.get(), mask.get());
    if (!background.has()) {
        // BLACKNESS clears every bit to 0, so every pixel is opaque.
        PatBlt(target.get(), 0, 0, width, height, BLACKNESS);
        return mask;
    }
    BITMAP bm{};
    GetObjectW(bitmap, sizeof(bm), &bm);
    DIBSECTION section{};
    // GetObject fills a full DIBSECTION only for DIB sections; a device bitmap reports less.
    const bool isDib = GetObjectW(bitmap, sizeof(section), &section) == sizeof(section);
    MemoryDC source(screen.get());
    Selection selectSource(source.get(), bitmap);
    std::vector<RGBQUAD> saved;
    // Palette DIBs of 8 bits or fewer are matched by index instead of by colour.
    if (transparentPixel != -1 && isDib && bm.bmBitsPixel <= 8) {
        // Only the transparent index turns white, even where the palette
        // holds its colour more than once.
        const UINT entries = 1u << bm.bmBitsPixel;
        saved.resize(entries);
        GetDIBColorTable(source.get(), 0, entries, saved.data());
        // Every index becomes black except the transparent one, which becomes white. An index
        // outside the table leaves the whole mask opaque.
        std::vector<RGBQUAD> table(entries, RGBQUAD{0, 0, 0, 0});
        if (static_cast<UINT>(transparentPixel) < entries)
            table[static_cast<size_t>(transparentPixel)] = RGBQUAD{255, 255, 255, 0};
        SetDIBColorTable(source.get(), 0, entries, table.data());
        // In a colour-to-monochrome blit, source pixels equal to the background colour become 1
        // and all others become 0.
        SetBkColor(source.get(), 0xFFFFFF);
    } else {
        SetBkColor(source.get(), static_cast<COLORREF>(background.value()));
    }
    copyArea(target.get(), width, height, source.get(), bm.bmWidth, bm.bmHeight);
    // Puts back the original palette so the caller's bitmap is left as it was.
    if (!saved.empty()) SetDIBColorTable(source.get(), 0, static_cast<UINT>(saved.size()), saved.data());
    return mask;
}

}  // namespace kit::widgets
