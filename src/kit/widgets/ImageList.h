// One comctl32 image list and the toolkit images behind its entries.
//
// Native controls that show small pictures (trees, lists, tool bars, headers)
// take them from an image list of one fixed size. This class turns any
// toolkit image (a device bitmap, a bitmap with alpha, one with a transparent
// pixel, or an icon) into the list's format and size, and keeps the image of
// each entry so that the same image is found again. Entries whose image was
// disposed count as free and are reused.
//
// The display shares lists between controls and counts their users with
// addRef/removeRef; whoever drops the last user disposes the list. Display
// thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/graphics/Image.h"
#include "kit/graphics/ImageData.h"
#include "kit/graphics/OptionalPixel.h"
#include "kit/graphics/Point.h"
#include "kit/graphics/Win32.h"
#include "kit/internal/win32/Handles.h"
#include <commctrl.h>

namespace kit::widgets {

class ImageList : public Object {
public:
    // Only KIT::RIGHT_TO_LEFT in `style` is looked at (mirrored images).
    explicit ImageList(int style);
    ~ImageList() override;

    // Puts the image into the first free entry, or appends it; the first
    // image sets the list's size. Returns the index. Error 4 for a null
    // image, 5 for a disposed one, 14 once the list is disposed.
    virtual int add(graphics::Image* image);
    virtual int addRef() { return ++refCount; }
    virtual int removeRef() { return --refCount; }
    virtual void dispose();
    // The image of entry `index`; error 6 outside the entries.
    virtual Ref<graphics::Image> get(int index);
    virtual int getStyle() const { return style; }
    virtual HIMAGELIST getHandle() const { return handle; }
    virtual graphics::Point getImageSize();
    // The first live entry holding an image equal to `image`, or -1.
    virtual int indexOf(graphics::Image* image);
    // Replaces entry `index` (a null image only clears the slot); nothing
    // outside 0..count - 1.
    virtual void put(int index, graphics::Image* image);
    // Removes entry `index`; the entries above move down. Nothing outside
    // 0..count - 1.
    virtual void remove(int index);
    // The number of entries whose image is alive.
    virtual int size();

    // ---- Conversions; each returns the owner of a new GDI object ---------------
    static internal::win32::UniqueBitmap copyBitmap(HBITMAP bitmap, int width, int height);
    // A copy of the icon at the size, or no icon when none can be made (the
    // caller then uses the icon itself).
    static internal::win32::UniqueIcon copyIcon(HICON icon, int width, int height);
    // A 32-bit DIB with alpha from `alpha` (one byte per pixel, rows packed;
    // shorter data is error 5) or, without it, from the background colour
    // (matching pixels transparent; without alpha bytes there must be one).
    // Error 2 when no DIB can be made.
    static internal::win32::UniqueBitmap copyWithAlpha(HBITMAP bitmap, graphics::OptionalPixel background,
                                                       const std::vector<uint8_t>* alpha, int width, int height);
    // A 1-bit mask, opaque (0) where alpha is above 127.
    static internal::win32::UniqueBitmap createMaskFromAlpha(graphics::ImageData* data, int width, int height);
    // A 1-bit mask, transparent (1) where the pixel is the background colour
    // or, for palette DIBs, exactly the transparent pixel's index; all opaque
    // without a background.
    static internal::win32::UniqueBitmap createMask(HBITMAP bitmap, int width, int height,
                                                    graphics::OptionalPixel background, int transparentPixel);

protected:
    virtual void set(int index, graphics::Image* image, int count);

    HIMAGELIST handle = nullptr;
    int style = 0;
    int refCount = 0;
    std::vector<Ref<graphics::Image>> images;
};

}  // namespace kit::widgets
