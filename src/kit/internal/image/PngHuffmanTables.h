// The literal/length and distance codes of one compressed deflate block.
#pragma once

#include "kit/internal/image/PngHuffmanTable.h"

namespace kit::internal::image {

class PngDecodingDataStream;

class PngHuffmanTables : public Object {
public:
    PngHuffmanTable literalTable;
    PngHuffmanTable distanceTable;

    // The shared tables of fixed-code blocks, built once.
    static const PngHuffmanTables& fixedTables();
    // Reads the code lengths of a dynamic block and builds its tables.
    static void dynamicTables(PngDecodingDataStream& stream, PngHuffmanTables& into);
};

}  // namespace kit::internal::image
