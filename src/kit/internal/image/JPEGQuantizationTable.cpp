#include "kit/internal/image/JPEGQuantizationTable.h"

#include <algorithm>
#include <iterator>

#include "kit/internal/image/JPEGDecoder.h"

namespace kit::internal::image {

namespace {

constexpr int Entries = 64;

// A segment of one table given row by row. The segment stores its entries in
// zigzag order, as every table in a file is stored, so that each step
// quantises the coefficient it was made for.
std::vector<uint8_t> segmentOf(int tableId, const std::array<uint8_t, Entries>& rows) {
    // Sized first: growing a list-initialised vector trips a false
    // array-bounds warning of GCC 12 at -O3.
    std::vector<uint8_t> b(5 + Entries);
    const uint8_t head[] = {0xFF, 0xDB, 0, 2 + 1 + Entries, static_cast<uint8_t>(tableId)};
    std::copy(std::begin(head), std::end(head), b.begin());
    for (size_t i = 0; i < Entries; ++i) b[5 + i] = rows[static_cast<size_t>(JPEGDecoder::naturalOrder[i])];
    return b;
}

// The standard's luminance and chrominance tables, row by row.
// clang-format off
constexpr std::array<uint8_t, Entries> luminance{
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  14, 13, 16, 24,  40,  57,
    69, 56, 14, 17, 22,  29,  51,  87,  80, 62, 18, 22, 37,  56,  68,  109, 103, 77, 24, 35,  55,  64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
// clang-format on
// clang-format off
constexpr std::array<uint8_t, Entries> chrominance{
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// clang-format on

}  // namespace

Ref<JPEGQuantizationTable> JPEGQuantizationTable::defaultLuminance() {
    return make<JPEGQuantizationTable>(segmentOf(0, luminance));
}

Ref<JPEGQuantizationTable> JPEGQuantizationTable::defaultChrominance() {
    return make<JPEGQuantizationTable>(segmentOf(1, chrominance));
}

template <typename F>
void JPEGQuantizationTable::forEachTable(F f) const {
    size_t at = 4;
    int remaining = length() - 2;
    while (remaining > Entries) {
        const bool wide = (get8(at) >> 4) != 0;
        f(at, wide);
        const int step = wide ? 1 + 2 * Entries : 1 + Entries;
        at += static_cast<size_t>(step);
        remaining -= step;
    }
}

std::vector<int> JPEGQuantizationTable::tableIds() const {
    std::vector<int> ids;
    forEachTable([&](size_t at, bool) { ids.push_back(get8(at) & 0xF); });
    return ids;
}

std::vector<std::vector<int>> JPEGQuantizationTable::tableValues() const {
    std::vector<std::vector<int>> tables;
    forEachTable([&](size_t at, bool wide) {
        std::vector<int> v(Entries);
        for (size_t i = 0; i < Entries; ++i) v[i] = wide ? get16(at + 1 + 2 * i) : get8(at + 1 + i);
        tables.push_back(std::move(v));
    });
    return tables;
}

void JPEGQuantizationTable::scaleToQuality(int quality) {
    quality = std::clamp(quality, 1, 100);
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    std::vector<std::pair<size_t, bool>> tables;
    forEachTable([&](size_t at, bool wide) { tables.emplace_back(at, wide); });
    for (auto [at, wide] : tables)
        for (size_t i = 0; i < Entries; ++i) {
            const int v = wide ? get16(at + 1 + 2 * i) : get8(at + 1 + i);
            // The largest entry each width can hold.
            const int scaled = std::clamp((v * scale + 50) / 100, 1, wide ? 32767 : 255);
            if (wide)
                set16(at + 1 + 2 * i, scaled);
            else
                set8(at + 1 + i, scaled);
        }
}

}  // namespace kit::internal::image
