// Turning image data into the system picture of an Image: a top-down DIB
// section, or an icon when the data has a transparency mask.
#include <algorithm>
#include <cstring>

#include "kit/KIT.h"
#include "kit/graphics/BitmapInfo.h"
#include "kit/graphics/Device.h"
#include "kit/internal/win32/Handles.h"
#include "kit/graphics/Image.h"
#include "kit/internal/win32/OS.h"

namespace kit::graphics {

using internal::win32::BorrowedDC;
using internal::win32::MemoryDC;
using internal::win32::Selection;
using internal::win32::UniqueBitmap;

namespace {

// Row length of a DIB: whole 32-bit words.
int64_t dibStride(int width, int depth) { return (int64_t{width} * depth + 31) / 32 * 4; }

void takeTransparency(ImageData& to, const ImageData& from) {
    to.transparentPixel = from.transparentPixel;
    to.maskPad = from.maskPad;
    to.maskData = from.maskData;
    to.alpha = from.alpha;
    to.alphaData = from.alphaData;
}

// The image's picture is now `handle`, with nothing of the one it had: that
// is destroyed (as the image destroys its own), and its size, transparent
// pixel and alpha are forgotten.
void takePicture(Image& image, HANDLE handle, int type) {
    HANDLE old = image.handle;
    const int oldType = image.type;
    image.handle = handle;
    image.type = type;
    image.width = image.height = -1;
    image.transparentPixel = -1;
    image.transparentColor = {};
    image.alpha = -1;
    image.alphaData.clear();
    if (!old) return;
    if (oldType == Image::ICON)
        DestroyIcon(static_cast<HICON>(old));
    else
        DeleteObject(old);
}

}  // namespace

void Image::createHandleFromImageData(Device* device, Image* image, const Ref<ImageData>& data) {
    // The record's fields are public: its palette may have been taken away.
    if (!device || !image || !data || !data->palette) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    Ref<ImageData> current = data;

    // The system has no 2-bit bitmaps (and Windows 95 no 1-bit DIB sections
    // outside icons): widen the indexes to 4 bits.
    if (current->depth == 2 || (internal::win32::OS::IsWin95 && current->depth == 1 &&
                                current->getTransparencyType() != ImageData::TRANSPARENCY_MASK)) {
        auto wide = make<ImageData>(current->width, current->height, 4, current->palette);
        ImageData::transferIndexToIndex(ImageData::TRANSFER_COPY,
                                        {.data = current->data,
                                         .depth = current->depth,
                                         .bytesPerLine = current->bytesPerLine,
                                         .byteOrder = current->getByteOrder(),
                                         .width = current->width,
                                         .height = current->height},
                                        {},
                                        {.data = wide->data,
                                         .depth = 4,
                                         .bytesPerLine = wide->bytesPerLine,
                                         .byteOrder = current->getByteOrder(),
                                         .width = wide->width,
                                         .height = wide->height});
        takeTransparency(*wide, *current);
        current = wide;
    }

    // Direct colours in one of the three layouts the system takes.
    const PaletteData& palette = *current->palette;
    if (palette.isDirect) {
        int newDepth = current->depth, order = 0;
        int r = 0, g = 0, b = 0;
        bool convert = false;
        switch (current->depth) {
        case 8:
            newDepth = 16;
            order = 0;
            r = 0x7C00;
            g = 0x3E0;
            b = 0x1F;
            convert = true;
            break;
        case 16:
            order = 0;
            r = 0x7C00;
            g = 0x3E0;
            b = 0x1F;
            break;
        case 24:
            order = 1;
            r = 0xFF;
            g = 0xFF00;
            b = 0xFF0000;
            break;
        case 32:
            order = 1;
            r = 0xFF00;
            g = 0xFF0000;
            b = static_cast<int>(0xFF000000u);
            break;
        default: KIT::error(KIT::ERROR_UNSUPPORTED_COLOR_DEPTH);
        }
        if (!convert) convert = palette.redMask != r || palette.greenMask != g || palette.blueMask != b;
        if (convert) {
            auto newPalette = make<PaletteData>(r, g, b);
            auto transfer = [&](const ImageData& from, ImageData& to) {
                ImageData::transferDirectToDirect(
                    ImageData::TRANSFER_COPY,
                    {.data = from.data,
                     .depth = from.depth,
                     .bytesPerLine = from.bytesPerLine,
                     .byteOrder = from.getByteOrder(),
                     .width = from.width,
                     .height = from.height,
                     .colors = {static_cast<uint32_t>(palette.redMask), static_cast<uint32_t>(palette.greenMask),
                                static_cast<uint32_t>(palette.blueMask)}},
                    {},
                    {.data = to.data,
                     .depth = newDepth,
                     .bytesPerLine = to.bytesPerLine,
                     .byteOrder = order,
                     .width = to.width,
                     .height = to.height,
                     .colors = {static_cast<uint32_t>(r), static_cast<uint32_t>(g), static_cast<uint32_t>(b)}});
            };
            auto direct = make<ImageData>(current->width, current->height, newDepth, newPalette);
            transfer(*current, *direct);
            takeTransparency(*direct, *current);
            if (current->transparentPixel != -1) {
                // Converted as the pixels are (a narrow channel widened by
                // repeating its bits), or the pixels that had it would not
                // have it now: through its colour it would be cut instead.
                // Only the depth's bits are a pixel's, as for its colour.
                auto one = make<ImageData>(1, 1, current->depth, current->palette);
                const uint32_t bits = current->depth >= 32 ? 0xFFFFFFFFu : (1u << current->depth) - 1;
                one->setPixel(0, 0, static_cast<int>(static_cast<uint32_t>(current->transparentPixel) & bits));
                auto converted = make<ImageData>(1, 1, newDepth, newPalette);
                transfer(*one, *converted);
                direct->transparentPixel = converted->getPixel(0, 0);
            }
            current = direct;
        }
    }

    // The bitmap header, with the colour table of an indexed palette.
    BitmapInfo info = BitmapInfo::forImageData(*current);
    void* bits = nullptr;
    UniqueBitmap dib(CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dib) KIT::error(KIT::ERROR_NO_MORE_HANDLES);

    // Rows of whole 32-bit words, copied at most up to the section's size.
    int64_t stride = dibStride(current->width, current->depth);
    std::vector<uint8_t> repadded;
    const std::vector<uint8_t>* rows = &current->data;
    if (current->bytesPerLine != stride) {
        repadded = ImageData::repadScanlines(current->data, current->width, current->height, current->depth,
                                             current->scanlinePad, 4);
        rows = &repadded;
    }
    size_t size = static_cast<size_t>(stride * current->height);
    std::memcpy(bits, rows->data(), std::min(size, rows->size()));

    if (current->getTransparencyType() == ImageData::TRANSPARENCY_MASK) {
        // An icon: a device colour bitmap and an inverted one-bit AND mask.
        int w = current->width, h = current->height;
        UniqueBitmap color;
        {
            BorrowedDC hdc(*device);
            MemoryDC from(hdc.get()), to(hdc.get());
            Selection selectDib(from.get(), dib.get());
            color.reset(CreateCompatibleBitmap(hdc.get(), w, h));
            if (!color) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
            Selection selectColor(to.get(), color.get());
            BitBlt(to.get(), 0, 0, w, h, from.get(), 0, 0, SRCCOPY);
            hdc.release();
            selectColor.restore();
            selectDib.restore();
            std::vector<uint8_t> maskRows = ImageData::repadScanlines(current->maskData, w, h, 1, current->maskPad, 2);
            UniqueBitmap mask(CreateBitmap(w, h, 1, 1, maskRows.data()));
            if (!mask) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
            {
                Selection selectMask(from.get(), mask.get());
                PatBlt(from.get(), 0, 0, w, h, DSTINVERT);
            }
            dib.reset();
            ICONINFO iconInfo{};
            iconInfo.fIcon = TRUE;
            iconInfo.hbmMask = mask.get();
            iconInfo.hbmColor = color.get();
            HICON icon = CreateIconIndirect(&iconInfo);
            if (!icon) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
            takePicture(*image, icon, Image::ICON);
        }
        return;
    }

    // Refused before the image takes the handle: an error leaves it without one.
    const bool alphaBytes = current->transparentPixel == -1 && current->alpha == -1 && !current->alphaData.empty();
    if (alphaBytes && current->alphaData.size() < static_cast<size_t>(current->width) * current->height)
        KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    takePicture(*image, dib.release(), Image::BITMAP);
    image->transparentPixel = current->transparentPixel;
    if (current->transparentPixel == -1) {
        image->alpha = current->alpha;
        if (alphaBytes) image->alphaData = current->alphaData;
    }
}

void Image::createHandleFromImageAndMask(Device* device, Image* image, const Ref<ImageData>& source,
                                         const Ref<ImageData>& mask) {
    if (!device || !image || !source || !mask || !source->palette) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    const PaletteData& palette = *source->palette;
    Ref<ImageData> out;
    int blackIndex = 0;
    if (palette.isDirect) {
        out = make<ImageData>(source->width, source->height, source->depth, source->palette);
    } else {
        std::vector<RGB> colors = source->getRGBs();
        int t = source->transparentPixel;
        if (t != -1) {
            // A pixel of that depth never has an index past its bits: one
            // set there would be cut to another colour's index.
            if (t < 0 || (source->depth < 31 && t >= (1 << source->depth))) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
            if (static_cast<size_t>(t) >= colors.size()) colors.resize(static_cast<size_t>(t) + 1);
            colors[static_cast<size_t>(t)] = RGB(0, 0, 0);
            blackIndex = t;
        } else {
            auto black = std::find(colors.begin(), colors.end(), RGB(0, 0, 0));
            if (black != colors.end()) {
                blackIndex = static_cast<int>(black - colors.begin());
            } else if ((size_t{1} << source->depth) > colors.size()) {
                blackIndex = static_cast<int>(colors.size());
                colors.emplace_back(0, 0, 0);
            } else {
                blackIndex = -1;
            }
        }
        out = make<ImageData>(source->width, source->height, source->depth, make<PaletteData>(std::move(colors)));
    }
    if (blackIndex == -1) {
        // Row by row: the rows of the source may be padded otherwise.
        const size_t rowBytes = static_cast<size_t>(std::min(out->bytesPerLine, source->bytesPerLine));
        for (int y = 0; y < source->height; ++y) {
            const size_t from = static_cast<size_t>(y) * static_cast<size_t>(source->bytesPerLine);
            const size_t to = static_cast<size_t>(y) * static_cast<size_t>(out->bytesPerLine);
            if (from >= source->data.size() || to >= out->data.size()) break;
            std::memcpy(out->data.data() + to, source->data.data() + from,
                        std::min({rowBytes, source->data.size() - from, out->data.size() - to}));
        }
    } else {
        std::vector<int> row(static_cast<size_t>(source->width));
        std::vector<int> maskRow(static_cast<size_t>(mask->width));
        for (int y = 0; y < source->height; ++y) {
            source->getPixels(0, y, source->width, row, 0);
            mask->getPixels(0, y, mask->width, maskRow, 0);
            for (size_t x = 0; x < row.size() && x < maskRow.size(); ++x)
                if (maskRow[x] == 0) row[x] = blackIndex;
            out->setPixels(0, y, source->width, row, 0);
        }
    }
    out->maskPad = mask->scanlinePad;
    out->maskData = mask->data;
    createHandleFromImageData(device, image, out);
}

}  // namespace kit::graphics
