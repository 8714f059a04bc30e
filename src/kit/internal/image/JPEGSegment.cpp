/*
 * Gives a segment bounds-checked access to the bytes it owns, writes a segment out in one array
 * write, and fills the component records of frame and scan headers for the encoder. Values are
 * written big-endian into fixed offsets of `bytes`, so header fields must be set before
 * writeComponents reads lineWidth, lineCount or componentCount. The frame header also works out
 * each component's buffer size and the largest sampling factors.
 */
#include "kit/internal/image/JPEGSegment.h"

#include <algorithm>
#include <new>

#include "kit/internal/image/FileFormat.h"

namespace kit::internal::image {

// Running out of memory propagates; any other exception from the stream becomes false.
bool JPEGSegment::writeTo(LEDataOutputStream& out) const {
    try {
        out.writeArray(bytes);
        return true;
    } catch (const std::bad_alloc&) {
        throw;  // not a failed write: the caller says memory ran out
    } catch (...) {
        return false;
    }
}

int JPEGSegment::get8(size_t at) const {
    if (at >= bytes.size()) invalidImage();
    return bytes[at];
}

void JPEGSegment::set8(size_t at, int value) {
    if (at >= bytes.size()) invalidImage();
    bytes[at] = static_cast<uint8_t>(value);
}

void JPEGSegment::set16(size_t at, int value) {
    // Checked before either byte is written, so a rejected value leaves both bytes unchanged.
    if (value < 0 || value > 0xFFFF) invalidImage();
    set8(at, value >> 8);
    set8(at + 1, value);
}

JPEGFixedSizeSegment::JPEGFixedSizeSegment(int byteCount, JpegMarker marker)
    : JPEGSegment(std::vector<uint8_t>(static_cast<size_t>(byteCount), 0)) {
    setMarker(static_cast<int>(marker));
}

// The delegated constructor sets the marker, but the bytes are then zeroed, so the marker comes
// only from the stream; bytes the stream does not supply stay 0.
JPEGStartOfImage::JPEGStartOfImage(LEDataInputStream& stream) : JPEGStartOfImage() {
    bytes.assign(ByteCount, 0);
    try {
        (void)stream.readRange(bytes, 0, ByteCount);
    } catch (const kithelper::Exception& e) {
        KIT::errorWithCause(KIT::ERROR_IO, &e);
    }
}

void JPEGFrameHeader::writeComponents() {
    const int n = componentCount();
    if (n == 0 || n != static_cast<int>(componentParams.size()) || n != static_cast<int>(componentIds.size()))
        invalidImage();
    int maxH = 0, maxV = 0;
    for (int i = 0; i < n; ++i) {
        auto it = componentParams.find(componentIds[static_cast<size_t>(i)]);
        if (it == componentParams.end()) invalidImage();
        const ComponentParams& p = it->second;
        // Four blocks per component and MCU at most; factors start at 1.
        if (p[H] < 1 || p[V] < 1 || p[H] * p[V] > 4) invalidImage();
        // Records start after marker (2), length (2), precision (1), lines (2), width (2) and
        // count (1), and take 3 bytes each.
        const size_t at = 10 + 3 * static_cast<size_t>(i);
        // The written identifier is the position plus one, not the value in componentIds.
        set8(at, i + 1);
        set8(at + 1, p[H] << 4 | p[V]);
        set8(at + 2, p[Tq]);
        maxH = std::max(maxH, p[H]);
        maxV = std::max(maxV, p[V]);
    }
    // A buffer covers whole blocks of whole MCUs: 8 samples per factor step.
    auto step = [](int factor) { return 8 * factor; };
    // A second pass, because the buffer sizes need maxH and maxV over every component.
    for (int id : componentIds) {
        ComponentParams& p = componentParams[id];
        // Example: width 100, maxH 2, H 1 gives (100 + 1) / 2 = 50, rounded up to 56; H 2 gives
        // 100, rounded up to 112.
        p[BufferWidth] = roundUp((lineWidth() * p[H] + maxH - 1) / maxH, step(p[H]));
        p[BufferHeight] = roundUp((lineCount() * p[V] + maxV - 1) / maxV, step(p[V]));
    }
    maxHorizontalFactor_ = maxH;
    maxVerticalFactor_ = maxV;
}

void JPEGScanHeader::writeComponents() {
    const int n = componentCount();
    if (n == 0 || n != static_cast<int>(componentParams.size())) invalidImage();
    for (int i = 0; i < n; ++i) {
        // Records start after marker (2), length (2) and count (1), and take 2 bytes each.
        const size_t at = 5 + 2 * static_cast<size_t>(i);
        set8(at, i + 1);
        set8(at + 1, componentParams[static_cast<size_t>(i)][0] << 4 | componentParams[static_cast<size_t>(i)][1]);
    }
}

}  // namespace kit::internal::image
