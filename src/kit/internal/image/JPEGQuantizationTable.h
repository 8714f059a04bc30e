// A quantization table segment (one or more tables), with the standard
// luminance and chrominance tables and their scaling to a quality.
#pragma once

#include "kit/internal/image/JPEGSegment.h"

namespace kit::internal::image {

class JPEGQuantizationTable : public JPEGVariableSizeSegment {
public:
    using JPEGVariableSizeSegment::JPEGVariableSizeSegment;
    int expectedMarker() const override { return static_cast<int>(JpegMarker::QuantizationTable); }

    // The standard tables (table 0 and 1, 8-bit entries in zigzag order, as
    // a file stores them); each call gives a copy of its own.
    static Ref<JPEGQuantizationTable> defaultLuminance();
    static Ref<JPEGQuantizationTable> defaultChrominance();

    [[nodiscard]] std::vector<int> tableIds() const;
    [[nodiscard]] std::vector<std::vector<int>> tableValues() const;
    // Scales every entry for a quality of 1..100 (others are clamped to it):
    // 50 keeps the tables, 100 makes every entry 1.
    void scaleToQuality(int quality);

private:
    // Calls f(position of the Pq/Tq byte, whether the entries are 16-bit) per table.
    template <typename F>
    void forEachTable(F f) const;
};

}  // namespace kit::internal::image
