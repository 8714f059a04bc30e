#include "kit/internal/image/PngHuffmanTable.h"

#include <cstring>

namespace kit::internal::image {

bool PngHuffmanTable::build(const uint8_t* lengths, int n) {
    std::memset(count, 0, sizeof count);
    std::memset(fast, 0, sizeof fast);
    for (int s = 0; s < n; ++s) {
        if (lengths[s] > maxBits) return false;
        ++count[lengths[s]];
    }
    int used = n - count[0];
    int left = 1;
    int longest = 0;
    for (int len = 1; len <= maxBits; ++len) {
        left <<= 1;
        left -= count[len];
        if (left < 0) return false;  // over-subscribed
        if (count[len]) longest = len;
    }
    if (left > 0 && !(used <= 1 && longest <= 1)) return false;  // incomplete

    // Symbols ordered by code length, then by value: the canonical order.
    uint16_t offs[maxBits + 2];
    offs[1] = 0;
    for (int len = 1; len <= maxBits; ++len) offs[len + 1] = offs[len] + count[len];
    for (int s = 0; s < n; ++s)
        if (lengths[s]) symbols[offs[lengths[s]]++] = static_cast<uint16_t>(s);

    // Fast table: codes are sent most significant bit first, the bit reader
    // delivers least significant first, so each code is entered bit-reversed.
    uint32_t code = 0;
    int idx = 0;
    for (int len = 1; len <= maxBits; ++len) {
        for (int k = 0; k < count[len]; ++k, ++idx, ++code) {
            if (len > fastBits) continue;
            uint32_t rev = 0;
            for (int b = 0; b < len; ++b) rev |= ((code >> b) & 1) << (len - 1 - b);
            uint16_t entry = static_cast<uint16_t>(symbols[idx] | (len << lengthShift));
            for (uint32_t i = rev; i < (1u << fastBits); i += 1u << len) fast[i] = entry;
        }
        code <<= 1;
    }
    return true;
}

}  // namespace kit::internal::image
