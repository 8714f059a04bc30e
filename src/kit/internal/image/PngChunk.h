// One PNG chunk exactly as it is on the wire: length, four type letters,
// data and the CRC-32 of type and data (all numbers big-endian).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kit/KIT.h"
#include "kit/internal/image/LEDataInputStream.h"

namespace kit::internal::image {

class PngFileReadState;
class PngIhdrChunk;

class PngChunk : public Object {
public:
    enum Kind { IHDR = 0, PLTE = 1, IDAT = 2, IEND = 3, TRNS = 5, OTHER = -1 };
    using Type = std::array<uint8_t, 4>;

    // Takes the whole-chunk array; shorter than 4 bytes is error 40.
    explicit PngChunk(std::vector<uint8_t> reference);
    // A zeroed chunk of n data bytes; a length below 0 is error 5.
    static Ref<PngChunk> withLength(int n);

    std::string toString() const override;

    const std::vector<uint8_t>& getReference() const { return reference_; }
    void setReference(std::vector<uint8_t> r) { reference_ = std::move(r); }
    int getInt16(size_t offset) const;
    void setInt16(size_t offset, int value);
    int getInt32(size_t offset) const;
    void setInt32(size_t offset, int value);
    int getLength() const { return length_; }
    void setLength(int n);
    Type getTypeBytes() const;
    void setTypeBytes(const std::vector<uint8_t>& type);
    // A copy of the data bytes; error 6 when the array is shorter than the
    // chunk its length field claims.
    std::vector<uint8_t> getData() const;
    // Borrowed view of the data bytes, unchecked; valid while the chunk
    // lives. For chunks read whole (readNext) or checked by dataBytes.
    const uint8_t* dataPtr() const { return reference_.data() + 8; }
    // The array becomes exactly the chunk of these data bytes; more than
    // the length field holds is error 5.
    void setData(const std::vector<uint8_t>& data);
    uint32_t getCrc() const;
    void setCrc(uint32_t crc);
    // In 64 bits: a length field near 2^31 is not a size the int holds.
    int64_t getSize() const { return int64_t{length_} + 12; }
    bool crcMatches() const { return computeCrc() == getCrc(); }
    uint32_t computeCrc() const;
    bool typeIs(const Type& t) const;
    bool isCritical() const;
    virtual int getKind() const;
    virtual void validate(PngFileReadState& state, const PngIhdrChunk* header);
    virtual std::string describeContents() const { return {}; }

    // The next chunk of the stream, of its own class, or null when the
    // stream ends inside it or its declared length cannot be right.
    static Ref<PngChunk> readNext(LEDataInputStream& stream);

    static uint32_t crc32(uint32_t crc, const uint8_t* p, size_t n);

protected:
    void validateGeneric();
    // The data bytes as getData checks them (error 6 for an array shorter
    // than the chunk), without copying.
    std::span<const uint8_t> dataBytes() const;
    // Writes one byte of the array; error 6 outside it.
    void setByte(size_t offset, int value);

    std::vector<uint8_t> reference_;
    int length_ = 0;
};

class PngFileReadState : public Object {
public:
    bool seenHeader = false, seenPalette = false, seenData = false, seenEnd = false, seenTransparency = false,
         dataFinished = false;
};

}  // namespace kit::internal::image
