// The numbered values of a PNG file (colour types, interlace methods, row
// filter types), each turned from its byte into a name by one checked
// function, so no code compares the bytes themselves.
#pragma once

#include <cstdint>
#include <optional>

#include "kit/KIT.h"

namespace kit::internal::image {

enum class PngColorType : int8_t { Gray = 0, Rgb = 2, Palette = 3, GrayAlpha = 4, RgbAlpha = 6 };

// The colour type a header byte names, or nothing for any other value.
[[nodiscard]] constexpr std::optional<PngColorType> toPngColorType(int value) {
    switch (value) {
    case 0: return PngColorType::Gray;
    case 2: return PngColorType::Rgb;
    case 3: return PngColorType::Palette;
    case 4: return PngColorType::GrayAlpha;
    case 6: return PngColorType::RgbAlpha;
    default: return std::nullopt;
    }
}

// The same, with any other value an invalid image (error 40), reported
// where the value was asked for.
[[nodiscard]] inline PngColorType pngColorType(int value, KIT::Where where = KIT::Where::current()) {
    std::optional<PngColorType> t = toPngColorType(value);
    if (!t) KIT::error(KIT::ERROR_INVALID_IMAGE, where);
    return *t;
}

enum class PngInterlace : int8_t { None = 0, Adam7 = 1 };

// The interlace method a header byte names; error 40 for any other value.
[[nodiscard]] inline PngInterlace pngInterlace(int value, KIT::Where where = KIT::Where::current()) {
    if (value != 0 && value != 1) KIT::error(KIT::ERROR_INVALID_IMAGE, where);
    return static_cast<PngInterlace>(value);
}

enum class PngFilter : uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

// The filter of a row from its type byte. Unknown types (5 to 255) are not
// refused but read as None: the row stays as stored, so such files keep
// decoding as they always have here, and the next row's Up filter refers to
// the stored bytes.
[[nodiscard]] constexpr PngFilter pngFilter(uint8_t type) {
    return type <= static_cast<uint8_t>(PngFilter::Paeth) ? static_cast<PngFilter>(type) : PngFilter::None;
}

}  // namespace kit::internal::image
