// The numbered values of a TIFF file (field types, compressions, photometric
// interpretations, tags), each turned from its number into a name by one
// checked function, so no code compares the numbers themselves.
#pragma once

#include <cstdint>
#include <optional>

#include "kit/KIT.h"

namespace kit::internal::image {

enum class TiffType : uint16_t { Byte = 1, Ascii = 2, Short = 3, Long = 4, Rational = 5 };

// The field type a directory entry names, or nothing for any other value.
[[nodiscard]] constexpr std::optional<TiffType> toTiffType(int value) {
    if (value >= 1 && value <= 5) return static_cast<TiffType>(value);
    return std::nullopt;
}

// Bytes of one value of a field type.
[[nodiscard]] constexpr int tiffTypeSize(TiffType t) {
    switch (t) {
    case TiffType::Byte:
    case TiffType::Ascii: return 1;
    case TiffType::Short: return 2;
    case TiffType::Long: return 4;
    case TiffType::Rational: return 8;
    }
    return 1;
}

enum class TiffCompression : uint16_t { None = 1, ModifiedHuffman = 2, FaxGroup3 = 3, PackBits = 32773 };

// The compression the reader knows; any other is an unsupported format
// (error 42), reported where it was asked for.
[[nodiscard]] inline TiffCompression tiffCompression(int value, KIT::Where where = KIT::Where::current()) {
    switch (value) {
    case 1: return TiffCompression::None;
    case 2: return TiffCompression::ModifiedHuffman;
    case 3: return TiffCompression::FaxGroup3;
    case 32773: return TiffCompression::PackBits;
    default: KIT::error(KIT::ERROR_UNSUPPORTED_FORMAT, where);
    }
}

enum class TiffPhotometric : uint16_t { WhiteIsZero = 0, BlackIsZero = 1, Rgb = 2, Palette = 3 };

// The photometric interpretation; any other is an invalid image (error 40).
[[nodiscard]] inline TiffPhotometric tiffPhotometric(int value, KIT::Where where = KIT::Where::current()) {
    if (value < 0 || value > 3) KIT::error(KIT::ERROR_INVALID_IMAGE, where);
    return static_cast<TiffPhotometric>(value);
}

// The order of the bits in each byte of the strips: most significant bit
// first (the usual order), or least significant first.
enum class TiffFillOrder : uint16_t { MsbFirst = 1, LsbFirst = 2 };

// The fill order; any other value is an invalid image (error 40).
[[nodiscard]] inline TiffFillOrder tiffFillOrder(int64_t value, KIT::Where where = KIT::Where::current()) {
    if (value != 1 && value != 2) KIT::error(KIT::ERROR_INVALID_IMAGE, where);
    return static_cast<TiffFillOrder>(value);
}

// How the samples of a pixel are stored: together, pixel after pixel, or
// each in a plane of its own (all reds, then all greens, then all blues).
enum class TiffPlanar : uint16_t { Chunky = 1, Separate = 2 };

// The planar configuration; any other value is an invalid image (error 40).
[[nodiscard]] inline TiffPlanar tiffPlanar(int64_t value, KIT::Where where = KIT::Where::current()) {
    if (value != 1 && value != 2) KIT::error(KIT::ERROR_INVALID_IMAGE, where);
    return static_cast<TiffPlanar>(value);
}

enum class TiffTag : uint16_t {
    ImageWidth = 256,
    ImageLength = 257,
    BitsPerSample = 258,
    Compression = 259,
    PhotometricInterpretation = 262,
    FillOrder = 266,
    StripOffsets = 273,
    SamplesPerPixel = 277,
    RowsPerStrip = 278,
    StripByteCounts = 279,
    XResolution = 282,
    YResolution = 283,
    PlanarConfiguration = 284,
    T4Options = 292,
    ColorMap = 320,
};

}  // namespace kit::internal::image
