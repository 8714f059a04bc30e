// Hidden texts: the few texts the program keeps out of its plain strings (page
// template, start page, site and reseller addresses) are stored scrambled and
// turned back into text each time they are needed.
//
// The scrambling is a running XOR whose key byte is derived from the length
// alone, so the same routine scrambles and unscrambles: applying it twice
// gives back the input. It hides texts from a casual look at the binary; it is
// not encryption.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zvo::Crypt {

// Byte i of an n-byte input is combined with (n + 1 + i) mod 256. The output
// has exactly as many bytes as the input, zero bytes included.
std::string unscrambleText(std::span<const uint8_t> bytes);

inline std::string unscrambleText(std::string_view bytes) {
    return unscrambleText(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace zvo::Crypt
