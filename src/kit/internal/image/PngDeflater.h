// Compresses a byte array into a complete zlib stream: one final deflate
// block with the fixed Huffman codes, matches found through hash chains over
// the last 32768 positions.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/kithelper/Object.h"

namespace kit::internal::image {

class PngDeflater : public Object {
public:
    struct Match {
        int length = -1, distance = -1;
    };
    struct Code {
        int code, extraBits, min, max;
    };

    std::vector<uint8_t> deflate(const std::vector<uint8_t>& data);

    // The two simpler block writers (literals only; stored blocks), kept for
    // data that does not compress. They write the data of a deflate call
    // still under way; outside one there is none.
    void compressLiteralsOnly();
    void storeBlocks();

    static int hash(uint8_t b0, uint8_t b1, uint8_t b2);
    static const Code* findCode(int value, const Code* table, int n);

private:
    void writeBits(uint32_t value, int count);
    void alignToByte();
    void writeLiteral(uint8_t b);
    void writeMatch(int length, int distance);
    Match findLongestMatch(int position, int bucket) const;
    void updateHashtable(int from, int to);
    void compress();
    void writeShortLE(int v);
    void writeIntBE(uint32_t v);

    static constexpr int hashSize = 8209;  // a prime: the remainders spread the three-byte keys
    static constexpr int windowSize = 32768;

    const uint8_t* input_ = nullptr;
    int inputLength_ = 0;
    std::vector<uint8_t> bytes_;
    uint32_t bitBuffer_ = 0;
    int bitCount_ = 0;
    // Chains: head_[bucket] is the newest position hashed into the bucket,
    // older_[position % windowSize] the next older one. Positions are hashed
    // once each, in increasing order, so the ring holds exactly the last
    // windowSize of them.
    std::vector<int> head_;
    std::vector<int> older_;
    int lastHashed_ = -1;
};

}  // namespace kit::internal::image
