// Small runtime utilities of the forms library: object text, ASCII case,
// UTF-8 decoding and 16-bit word packing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kit/kithelper/Object.h"

namespace forms::base::dlib {

// The object's text form; an empty text for no object.
std::string objectText(const kit::Object* o);

// Lower-cases ASCII letters; every character at or above 0x80 is returned as is.
char32_t lowerAscii(char32_t c);

// Decodes the character that starts at byte `index` and moves `index` past it.
// A malformed or truncated sequence gives U+FFFD and advances past its
// maximal ill-formed subpart (at least one byte), so a loop over any byte
// string always ends.
char32_t decodeUtf8(std::string_view text, size_t& index);

// FNV-1a of the bytes: equal texts hash equal.
uint32_t textHash(std::string_view text);
// Byte-wise over the common prefix (memcmp's result), then the difference of
// the lengths.
int compareBytes(std::string_view a, std::string_view b);

}  // namespace forms::base::dlib

namespace forms::base::winapi {
constexpr uint32_t makeLong(uint32_t low, uint32_t high) { return (high << 16) | (low & 0xFFFF); }
}  // namespace forms::base::winapi

namespace forms::base::stdcwindows {
constexpr uint16_t highWord(uint32_t x) { return static_cast<uint16_t>(x >> 16); }
constexpr uint16_t lowWord(uint32_t x) { return static_cast<uint16_t>(x & 0xFFFF); }
}  // namespace forms::base::stdcwindows
