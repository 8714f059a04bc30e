// JPEG marker segments as the encoder writes them: each object owns the
// segment's bytes exactly as in the file (marker, big-endian length that
// counts itself and the payload, payload), so writing is one array write.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "kit/internal/image/LEDataInputStream.h"
#include "kit/internal/image/LEDataOutputStream.h"

namespace kit::internal::image {

// Marker codes, 0xFF followed by the code byte.
enum class JpegMarker : uint16_t {
    StartOfImage = 0xFFD8,
    EndOfImage = 0xFFD9,
    App0 = 0xFFE0,
    QuantizationTable = 0xFFDB,
    HuffmanTable = 0xFFC4,
    BaselineFrame = 0xFFC0,
    StartOfScan = 0xFFDA,
};

class JPEGSegment : public Object {
public:
    JPEGSegment() = default;
    explicit JPEGSegment(std::vector<uint8_t> b) : bytes(std::move(b)) {}

    // The marker this kind of segment stands for; 0 for no particular one.
    virtual int expectedMarker() const { return 0; }
    bool isValid() const { return marker() == expectedMarker(); }
    int marker() const { return get16(0); }
    void setMarker(int value) { set16(0, value); }
    virtual int length() const { return get16(2); }
    virtual void setLength(int value) { set16(2, value); }
    // Writes every byte whatever the length says; false when the write fails.
    [[nodiscard]] bool writeTo(LEDataOutputStream& out) const;

    std::vector<uint8_t> bytes;

protected:
    // Bytes of the segment; a position outside it is error 40.
    int get8(size_t at) const;
    void set8(size_t at, int value);
    int get16(size_t at) const { return get8(at) << 8 | get8(at + 1); }
    // A value outside 16 bits is error 40: cut, it would describe another image.
    void set16(size_t at, int value);
};

class JPEGFixedSizeSegment : public JPEGSegment {
public:
    virtual int fixedByteCount() const = 0;
    int length() const override { return fixedByteCount() - 2; }
    void setLength(int) override {}

protected:
    JPEGFixedSizeSegment(int byteCount, JpegMarker marker);
};

class JPEGVariableSizeSegment : public JPEGSegment {
public:
    explicit JPEGVariableSizeSegment(std::vector<uint8_t> b) : JPEGSegment(std::move(b)) {}
};

class JPEGStartOfImage : public JPEGFixedSizeSegment {
public:
    static constexpr int ByteCount = 2;
    JPEGStartOfImage() : JPEGFixedSizeSegment(ByteCount, JpegMarker::StartOfImage) {}
    // The next two bytes of the stream (missing ones stay 0); a failing
    // stream is error 39.
    explicit JPEGStartOfImage(LEDataInputStream& stream);
    int expectedMarker() const override { return static_cast<int>(JpegMarker::StartOfImage); }
    int fixedByteCount() const override { return ByteCount; }
};

class JPEGEndOfImage : public JPEGFixedSizeSegment {
public:
    static constexpr int ByteCount = 2;
    JPEGEndOfImage() : JPEGFixedSizeSegment(ByteCount, JpegMarker::EndOfImage) {}
    int expectedMarker() const override { return static_cast<int>(JpegMarker::EndOfImage); }
    int fixedByteCount() const override { return ByteCount; }
};

class JPEGAppn : public JPEGVariableSizeSegment {
public:
    using JPEGVariableSizeSegment::JPEGVariableSizeSegment;
};

class JPEGFrameHeader : public JPEGVariableSizeSegment {
public:
    using JPEGVariableSizeSegment::JPEGVariableSizeSegment;

    // Per component: quantization table, horizontal and vertical factors,
    // and the buffer width and height writeComponents works out.
    enum Param { Tq = 0, H = 1, V = 2, BufferWidth = 3, BufferHeight = 4 };
    // Lines and samples per line are 16-bit fields, but the reader (as
    // other readers of the format) takes sides of at most 65,500: the writer
    // keeps to the same limit, so that every file it makes reads back.
    static constexpr int MaxSide = 65500;
    using ComponentParams = std::array<int, 5>;

    int precision() const { return get8(4); }
    void setPrecision(int v) { set8(4, v); }
    int lineCount() const { return get16(5); }
    void setLineCount(int v) { set16(5, v); }
    int lineWidth() const { return get16(7); }
    void setLineWidth(int v) { set16(7, v); }
    int componentCount() const { return get8(9); }
    void setComponentCount(int v) { set8(9, v); }
    int maxHorizontalFactor() const { return maxHorizontalFactor_; }
    void setMaxHorizontalFactor(int v) { maxHorizontalFactor_ = v; }
    int maxVerticalFactor() const { return maxVerticalFactor_; }
    void setMaxVerticalFactor(int v) { maxVerticalFactor_ = v; }

    // value rounded up to a multiple of step.
    static int roundUp(int value, int step) { return value + step - 1 - (value + step - 1) % step; }
    // Fills the component records from componentIds and
    // componentParams, and the buffer sizes and maxima; a component count
    // of 0 or other than the parameters', or H x V over 4, is error 40.
    void writeComponents();

    std::vector<int> componentIds;
    std::map<int, ComponentParams> componentParams;  // by component identifier

private:
    int maxVerticalFactor_ = 0;
    int maxHorizontalFactor_ = 0;
};

class JPEGScanHeader : public JPEGVariableSizeSegment {
public:
    using JPEGVariableSizeSegment::JPEGVariableSizeSegment;
    int expectedMarker() const override { return static_cast<int>(JpegMarker::StartOfScan); }

    int componentCount() const { return get8(4); }
    void setComponentCount(int v) { set8(4, v); }
    // Behind the component list: set the count first.
    void setSpectralStart(int v) { set8(5 + 2 * static_cast<size_t>(componentCount()), v); }
    void setSpectralEnd(int v) { set8(6 + 2 * static_cast<size_t>(componentCount()), v); }
    // Cs = i + 1 and Td << 4 | Ta for each scan component; a count of 0 or
    // other than the parameters' is error 40.
    void writeComponents();

    std::vector<std::array<int, 2>> componentParams;  // DC and AC table per scan component
};

}  // namespace kit::internal::image
