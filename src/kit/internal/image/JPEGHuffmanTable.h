// A Huffman table segment: the tables it holds, each with the arrays for
// decoding (smallest and largest code and first symbol per length) and for
// encoding (code and length per symbol); and the four standard tables.
#pragma once

#include "kit/internal/image/JPEGSegment.h"

namespace kit::internal::image {

class JPEGHuffmanTable : public JPEGVariableSizeSegment {
public:
    static constexpr int MaxCodeLength = 16;
    enum class TableClass { Dc = 0, Ac = 1 };

    using JPEGVariableSizeSegment::JPEGVariableSizeSegment;
    int expectedMarker() const override { return static_cast<int>(JpegMarker::HuffmanTable); }

    static Ref<JPEGHuffmanTable> defaultLuminanceDc();
    static Ref<JPEGHuffmanTable> defaultChrominanceDc();
    static Ref<JPEGHuffmanTable> defaultLuminanceAc();
    static Ref<JPEGHuffmanTable> defaultChrominanceAc();

    // Reads every table of the segment into `tables`; counts that run past
    // the segment, or codes too many for their length, are error 40.
    void deriveTables();

    const std::vector<Ref<JPEGHuffmanTable>>& getTables() const { return tables_; }
    int getTableClassId() const { return tableClassId_; }
    int getTableId() const { return tableId_; }
    const std::array<int, MaxCodeLength>& getMaxCodes() const { return maxCodes_; }
    const std::array<int, MaxCodeLength>& getMinCodes() const { return minCodes_; }
    const std::array<int, MaxCodeLength>& getValueOffsets() const { return valueOffsets_; }
    const std::vector<int>& getValues() const { return values_; }
    const std::array<int, 256>& getEncodeCodes() const { return encodeCodes_; }
    const std::array<uint8_t, 256>& getEncodeLengths() const { return encodeLengths_; }

private:
    std::vector<Ref<JPEGHuffmanTable>> tables_;
    int tableClassId_ = 0;
    int tableId_ = 0;
    std::array<int, MaxCodeLength> maxCodes_{};
    std::array<int, MaxCodeLength> minCodes_{};
    std::array<int, MaxCodeLength> valueOffsets_{};
    std::vector<int> values_;
    std::array<int, 256> encodeCodes_{};
    std::array<uint8_t, 256> encodeLengths_{};
};

}  // namespace kit::internal::image
