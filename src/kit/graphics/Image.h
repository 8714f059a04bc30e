// A system picture on a device: a bitmap (a device-dependent bitmap or a
// top-down DIB section) or an icon (colour bitmap and one-bit mask).
//
// Images are made from a size (blank white), from another image (a copy, or
// its disabled or gray look), from image data, from image data and a mask (an
// icon), from a file (through GDI+ when it is there, else the codecs), or over
// an existing handle. getImageData reads the picture back.
//
// A bitmap can be drawn into by one graphics context at a time (memGC).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "kit/graphics/Color.h"
#include "kit/graphics/Drawable.h"
#include "kit/graphics/ImageData.h"
#include "kit/graphics/OptionalPixel.h"
#include "kit/graphics/Rectangle.h"
#include "kit/graphics/Resource.h"
#include "kit/internal/gdip/GdipTypes.h"
#include "kit/graphics/Win32.h"
#include "kit/internal/gdip/GdipHandles.h"
#include "kit/internal/win32/Handles.h"

namespace kit::graphics {

class Device;

class Image : public Resource, public Drawable {
public:
    static constexpr int BITMAP = 0;
    static constexpr int ICON = 1;

    // Flags of fromImage.
    static constexpr int IMAGE_COPY = 0;
    static constexpr int IMAGE_DISABLE = 1;
    static constexpr int IMAGE_GRAY = 2;

    // A blank white bitmap; error 5 for a size below 1.
    static Ref<Image> withSize(Device* device, int width, int height);
    // A copy of `source` (IMAGE_COPY), or its disabled or gray look.
    static Ref<Image> fromImage(Device* device, Image* source, int flag);
    static Ref<Image> fromImageData(Device* device, const Ref<ImageData>& data);
    // An icon from colour data and a mask of the same size.
    static Ref<Image> withMask(Device* device, const Ref<ImageData>& source, const Ref<ImageData>& mask);
    // Loads a file: through GDI+ when it can be started, else (or when GDI+
    // refuses the file) through the image codecs.
    static Ref<Image> fromFile(Device* device, const std::string& fileName);
    // An image over an existing handle; not tracked; disposing it destroys
    // the handle.
    static Ref<Image> createFromHandle(Device* device, int type, HANDLE handle);

    Rectangle getBounds();
    Ref<ImageData> getImageData();
    // The colour of the transparent pixel, or null without one.
    Ref<Color> getBackground();
    void setBackground(Color* color);

    bool isDisposed() const override { return handle == nullptr; }
    bool opEquals(const Object* other) const override;
    uint32_t toHash() const override;
    std::string toString() const override;

    HDC internalNewGC(GCData* data) override;
    void internalDisposeGC(HDC hdc, GCData* data) override;

    // A GDI+ bitmap of this image with its transparency as alpha, and the
    // block of the process heap it reads its pixels from (empty when none).
    // The bitmap is the later member, so it goes before its pixels.
    struct GdiPlusBitmap {
        internal::win32::UniqueHeapBlock pixels;
        internal::gdip::UniqueGdipBitmap bitmap;
    };
    GdiPlusBitmap createGdiPlusBitmap();

    // A top-down DIB section; null when the system refuses.
    // A top-down DIB section; `bits` (if given) receives its pixel memory.
    static HBITMAP createDIB(int width, int height, int depth, void** bits = nullptr);
    // Gives `image` the system picture of `data` and sets its fields.
    static void createHandleFromImageData(Device* device, Image* image, const Ref<ImageData>& data);
    static void createHandleFromImageAndMask(Device* device, Image* image, const Ref<ImageData>& source,
                                             const Ref<ImageData>& mask);
    // A new DIB section holding a copy of `bitmap`.
    internal::win32::UniqueBitmap convertToDIB(HDC hdc, HBITMAP bitmap, int width, int height);

    int type = BITMAP;
    HANDLE handle = nullptr;
    int transparentPixel = -1;
    // The colour of the transparent pixel, kept once drawing has worked it out.
    OptionalPixel transparentColor;
    Ref<Resource> memGC;
    std::vector<uint8_t> alphaData;
    int alpha = -1;
    int width = -1;
    int height = -1;

protected:
    explicit Image(Device* device) : Resource(device) {}
    void destroy() override;

    void initBlank(int width, int height);
    void initFromImageData(const Ref<ImageData>& data);
    void initFromImage(Image* source, int flag);
    // The GDI+ file path; false when the codecs must take over.
    [[nodiscard]] bool initFromFileWithGdip(const std::string& fileName);

private:
    // The device, for what needs its contexts; error 44 when the device
    // object went before this image.
    Ref<Device> liveDevice() const;
    Ref<ImageData> iconImageData();
    Ref<ImageData> bitmapImageData();
};

}  // namespace kit::graphics
