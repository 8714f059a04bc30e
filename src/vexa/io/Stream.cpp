/*
 * Typed binary reading and writing over abstract byte blocks, plus two array-backed streams.
 * Stream builds every typed read, counted text, copy and size query from the four primitives
 * readBlock, writeBlock and seek, which subclasses supply. readExact and writeExact turn a short
 * transfer into an IOException, so typed values are never half-read in silence. TArrayStream keeps
 * a fixed array with a valid length len and a position cur, and holds cur <= len. MemoryStream
 * reserves room before each write, so the inherited writeBlock never falls short.
 */
#include "vexa/io/Stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "kit/kithelper/exceptions.h"

namespace vexa::io {

using kit::kithelper::IOException;

// ---- Stream ----------------------------------------------------------------

void Stream::readExact(void* buffer, size_t size) {
    auto* p = static_cast<uint8_t*>(buffer);
    while (size) {
        // A zero-byte transfer is taken as the end: without this check the loop would spin forever
        // on an exhausted source.
        size_t n = readBlock(p, size);
        if (n == 0) throw IOException("not enough data in stream");
        p += n;
        size -= n;
    }
}

void Stream::writeExact(const void* buffer, size_t size) {
    auto* p = static_cast<const uint8_t*>(buffer);
    while (size) {
        size_t n = writeBlock(p, size);
        if (n == 0) throw IOException("unable to write to stream");
        p += n;
        size -= n;
    }
}

// The 80-bit extended format is stored as its 10 significant bytes.
void Stream::readExtended(long double& value) {
    uint8_t bytes[sizeof(long double)] = {};
    // Only 10 bytes are read; the zero-filled tail of the buffer clears any padding bytes of long
    // double before the copy.
    readExact(bytes, 10);
    if constexpr (std::numeric_limits<long double>::digits == 64) {
        std::memcpy(&value, bytes, sizeof value);
    } else {
        value = 0;  // a target without the extended format reads nothing sensible
    }
}

void Stream::writeExtended(long double value) {
    uint8_t bytes[sizeof(long double)] = {};
    // The first 10 bytes of the in-memory value are written whatever the target's long double
    // layout is.
    std::memcpy(bytes, &value, sizeof value);
    writeExact(bytes, 10);
}

void Stream::read(std::string& text) {
    uint32_t n;
    // The prefix is an unsigned 32-bit unit count (not a byte count), matching what
    // write(std::string_view) stores.
    read(n);
    text = readString(n);
}

void Stream::read(std::u16string& text) {
    uint32_t n;
    read(n);
    text = readStringW(n);
}

void Stream::write(std::string_view text) {
    write(static_cast<uint32_t>(text.size()));
    writeString(text);
}

void Stream::write(std::u16string_view text) {
    write(static_cast<uint32_t>(text.size()));
    writeStringW(text);
}

namespace {
// Reads `count` units in pieces: a count that came from damaged data can be
// far beyond what the stream holds, and the text should cost no more memory
// than the bytes that actually arrive before the stream runs dry.
template <typename Text>
Text readUnits(Stream& stream, size_t count) {
    // Each piece is 64 KiB: 65536 units for std::string, 32768 for std::u16string. A count of
    // 100000 chars is read as 65536 and then 34464.
    constexpr size_t kPiece = 65536 / sizeof(typename Text::value_type);
    Text text;
    while (text.size() < count) {
        const size_t at = text.size();
        const size_t n = std::min(kPiece, count - at);
        // The text grows by one piece at a time, so if readExact throws, at most one unfilled
        // piece was allocated beyond the data that arrived.
        text.resize(at + n);
        stream.readExact(text.data() + at, n * sizeof(typename Text::value_type));
    }
    return text;
}
}  // namespace

std::string Stream::readString(size_t count) { return readUnits<std::string>(*this, count); }

std::u16string Stream::readStringW(size_t count) { return readUnits<std::u16string>(*this, count); }

void Stream::copyFrom(Stream& source) {
    // This tests this stream's own seekable flag. When it is set, the source is rewound, copied in
    // full by its size, and then returned to its old position.
    if (seekable) {
        uint64_t pos = source.getPosition();
        source.setPosition(0);
        copyFrom(source, source.size());
        source.setPosition(pos);
        return;
    }
    uint8_t block[128];
    while (!source.eof()) {
        size_t n = source.readBlock(block, sizeof block);
        // When eof() cannot detect the end, an empty read is what ends the copy.
        if (n == 0) break;  // a source that cannot tell its end stops at an empty read
        writeExact(block, n);
    }
}

void Stream::copyFrom(Stream& source, uint64_t count) {
    uint8_t block[128];
    while (count) {
        // The copy moves at most 128 bytes per round; a source that ends early raises from
        // readExact.
        size_t n = static_cast<size_t>(std::min<uint64_t>(count, sizeof block));
        source.readExact(block, n);
        writeExact(block, n);
        count -= n;
    }
}

uint64_t Stream::size() {
    if (!seekable) throw IOException("Stream is not seekable");
    uint64_t pos = getPosition();
    // Seeking to the end returns the length; the old position is then restored, so size() has no
    // visible effect on the position.
    uint64_t end = seek(0, 2);
    setPosition(pos);
    return end;
}

bool Stream::eof() {
    // The end holds only when no pushed-back units are pending; one unit in unget counts as none.
    if (readEOF && unget.size() <= 1) return true;
    if (seekable) return getPosition() == size();
    return false;
}

void Stream::flush() {
    // Pending pushed-back units beyond the first are dropped.
    if (unget.size() > 1) unget.resize(1);
}

void Stream::close() {
    // A stream that is already closed skips flush; all flags are then cleared, so a closed stream
    // reports itself neither readable, writeable nor seekable.
    if (isOpen_) flush();
    readable = writeable = seekable = isOpen_ = readEOF = prevCr = false;
}

std::string Stream::toString() const {
    auto* self = const_cast<Stream*>(this);  // reading moves the position, which is restored
    if (!readable) return Object::toString();
    if (seekable) {
        uint64_t pos = self->getPosition();
        self->setPosition(0);
        std::string s(static_cast<size_t>(self->size()), '\0');
        size_t got = 0;
        while (got < s.size()) {
            size_t n = self->readBlock(s.data() + got, s.size() - got);
            // A short read ends the loop, and the string is trimmed to the bytes actually
            // received.
            if (!n) break;
            got += n;
        }
        s.resize(got);
        self->setPosition(pos);
        return s;
    }
    std::string s;
    // A page first; then the request grows with what was read, so a long
    // stream costs a logarithmic number of reads, not one per page.
    size_t ask = 4096;
    for (;;) {
        size_t old = s.size();
        s.resize(old + ask);
        size_t n = self->readBlock(s.data() + old, ask);
        s.resize(old + n);
        if (!n) break;
        // A full first read of 4096 asks next for 8192; with 12288 read, the next request is
        // 16384, so each request roughly doubles.
        ask = 4096 + s.size();
    }
    return s;
}

// ---- TArrayStream ----------------------------------------------------------

TArrayStream::TArrayStream(std::vector<uint8_t> buffer) : buf(std::move(buffer)), len(buf.size()) {
    // The whole given array counts as valid content (len = its size), and the position starts at
    // 0.
    readable = writeable = seekable = true;
}

size_t TArrayStream::readBlock(void* buffer, size_t size) {
    if (!readable) throw IOException("Stream is not readable");
    // Reads stop at len, not at the array's size: with len 10 and cur 8, a request for 5 returns
    // 2.
    size_t n = static_cast<size_t>(std::min<uint64_t>(size, len - cur));
    if (n) std::memcpy(buffer, buf.data() + cur, n);
    cur += n;
    return n;
}

size_t TArrayStream::writeBlock(const void* buffer, size_t size) {
    if (!writeable) throw IOException("Stream is not writeable");
    // Writes are bounded by the array's size, not by len, so they may extend len up to the
    // capacity but never grow the array.
    size_t n = static_cast<size_t>(std::min<uint64_t>(size, buf.size() - std::min<uint64_t>(cur, buf.size())));
    if (n) std::memcpy(buf.data() + cur, buffer, n);
    cur += n;
    if (cur > len) len = cur;
    return n;
}

uint64_t TArrayStream::seek(int64_t offset, int origin) {
    if (!seekable) throw IOException("Stream is not seekable");
    int64_t base;
    switch (origin) {
    case 0: base = 0; break;
    case 1: base = static_cast<int64_t>(cur); break;
    case 2: base = static_cast<int64_t>(len); break;
    default: throw kit::kithelper::IllegalArgumentException("origin");
    }
    // Saturating: positions never leave 0 .. len, even for extreme offsets.
    int64_t target;
    // With the overflow check, an offset of INT64_MAX from the end lands at len instead of
    // wrapping. Without overflow, cur 10 with offset -20 gives -10, which is clamped to 0.
    if (__builtin_add_overflow(base, offset, &target)) target = offset < 0 ? 0 : static_cast<int64_t>(len);
    if (target < 0) target = 0;
    if (static_cast<uint64_t>(target) > len) target = static_cast<int64_t>(len);
    cur = static_cast<uint64_t>(target);
    return cur;
}

std::string TArrayStream::toString() const {
    return std::string(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(len));
}

std::vector<uint8_t> TArrayStream::data() const {
    if (len > 0xFFFFFFFFull) throw IOException("Stream too big");
    // Only the first len bytes are copied; spare capacity beyond len is left out.
    return std::vector<uint8_t>(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(len));
}

// ---- MemoryStream ----------------------------------------------------------

void MemoryStream::reserve(size_t count) {
    // cur never passes len, which never passes the array, so it fits size_t.
    const auto at = static_cast<size_t>(cur);
    // The check happens before the addition, so at + count cannot overflow size_t.
    if (count > buf.max_size() - at) throw IOException("Stream too big");
    const size_t need = at + count;
    if (need <= buf.size()) return;
    // With at 100, count 50 and an array of 120, need is 150 and the array grows to 300. The
    // doubling is skipped only when it would exceed max_size.
    buf.resize(need <= buf.max_size() / 2 ? 2 * need : need);
}

size_t MemoryStream::writeBlock(const void* buffer, size_t size) {
    if (!writeable) throw IOException("Stream is not writeable");
    // Reserving first lets the base writeBlock accept every byte. The writeable check comes before
    // it, so a read-only stream throws without growing.
    reserve(size);
    return TArrayStream::writeBlock(buffer, size);
}

}  // namespace vexa::io
