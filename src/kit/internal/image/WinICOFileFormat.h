// Windows icon files: every image of the icon directory that can be read,
// each with its transparency mask (or alpha, for PNG-compressed entries), in
// directory order. Writing makes an icon of the loader's first image.
#pragma once

#include <array>

#include "kit/internal/image/FileFormat.h"

namespace kit::internal::image {

class WinICOFileFormat : public FileFormat {
public:
    bool recognize(LEDataInputStream& stream) override;
    ImageList decodeImages() override;
    void encodeImages(ImageLoader& loader) override;
    void encodeStream(ImageLoader& loader, Ref<LEDataOutputStream> stream) override;

    // width, height, colour count, planes, bit count, size, offset
    using DirectoryEntry = std::array<int, 7>;

    static std::vector<uint8_t>& invertBytes(std::vector<uint8_t>& data, size_t end);
    static int imageByteSize(const ImageData& image);
    static bool canWriteIcon(const ImageData& image);
    // Error 5 for a side over 256 pixels, which the directory cannot hold.
    static void checkIconSize(const ImageData& image);
    static std::vector<uint8_t> repadRows(std::vector<uint8_t> data, int width, int height, int depth, int pad,
                                          int newPad);

private:
    // The image count; the reserved and type words are read only when the
    // stream has them.
    int readIconHeader();
    int readIconHeaderOptional(bool hasHeader);
    std::vector<DirectoryEntry> readDirectory(int count);
    std::vector<uint8_t> readImageHeader(const DirectoryEntry& entry);
    Ref<ImageData> readIconImage(const DirectoryEntry& entry);
    // Entries stored as PNG files are read by the PNG codec.
    bool isPngEntry(const DirectoryEntry& entry);
    Ref<ImageData> readPngImage(const DirectoryEntry& entry);
    // The alpha of each pixel, row by row, as the icon shows it: the image's
    // alpha data or alpha value, 0 where its mask or transparent pixel says so.
    static std::vector<uint8_t> iconAlpha(const ImageData& image);
    // `rows` are the image's colour rows in the file's channel layout.
    void writeColorRows(const ImageData& rows, const std::vector<uint8_t>& alpha);
    void writeMaskRows(const ImageData& image, const std::vector<uint8_t>& alpha);
};

}  // namespace kit::internal::image
