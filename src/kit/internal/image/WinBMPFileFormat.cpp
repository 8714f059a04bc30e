#include "kit/internal/image/WinBMPFileFormat.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

#include "kit/kithelper/ByteArrayOutputStream.h"

namespace kit::internal::image {

namespace {

uint32_t byteSwap(uint32_t v) { return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24); }

// One run of set bits: what a channel mask must be to be read as one value.
bool contiguous(uint32_t m) {
    if (m == 0) return false;
    while (!(m & 1)) m >>= 1;
    return (m & (m + 1)) == 0;
}

// Fills `to` from the stream; error 40 when the data ends first.
void readExactly(LEDataInputStream& in, std::span<uint8_t> to) {
    for (size_t got = 0; got < to.size();) {
        const size_t want = std::min<size_t>(to.size() - got, INT32_MAX);
        const int n = in.readRange(to.subspan(got), 0, static_cast<int>(want));
        if (n <= 0) invalidImage();
        got += static_cast<size_t>(n);
    }
}

}  // namespace

int WinBMPFileFormat::InfoHeader::i32(int o) const {
    return static_cast<int>(bytes[o] | (bytes[o + 1] << 8) | (bytes[o + 2] << 16) |
                            (static_cast<uint32_t>(bytes[o + 3]) << 24));
}
int WinBMPFileFormat::InfoHeader::u16(int o) const { return bytes[o] | (bytes[o + 1] << 8); }

std::optional<int64_t> WinBMPFileFormat::peekInfoHeaderSize(LEDataInputStream& stream) {
    std::vector<uint8_t> b = peekBytes(stream, 18);
    if (b.size() != 18 || b[0] != 'B' || b[1] != 'M') return std::nullopt;
    return static_cast<int>(b[14] | (b[15] << 8) | (b[16] << 16) | (static_cast<uint32_t>(b[17]) << 24));
}

bool WinBMPFileFormat::recognize(LEDataInputStream& stream) {
    const std::optional<int64_t> size = peekInfoHeaderSize(stream);
    return size && *size >= InfoHeaderSize;
}

int WinBMPFileFormat::readFileHeader(LEDataInputStream& input) {
    int16_t type = input.readShort();
    input.readInt();  // file size
    input.readShort();  // reserved
    input.readShort();  // reserved
    int dataOffset = input.readInt();
    if (static_cast<uint16_t>(type) != 0x4D42) invalidImage();
    return dataOffset;
}

Ref<PaletteData> WinBMPFileFormat::directPalette(int depth) {
    if (depth == 16) return make<PaletteData>(0x7C00, 0x03E0, 0x001F);
    if (depth == 24) return make<PaletteData>(0xFF, 0xFF00, 0xFF0000);
    return make<PaletteData>(0xFF00, 0xFF0000, static_cast<int>(0xFF000000u));
}

WinBMPFileFormat::InfoHeader WinBMPFileFormat::readInfoHeader() {
    InfoHeader h;
    h.bytes.resize(InfoHeaderSize);
    if (readFully(*input, h.bytes, 0, InfoHeaderSize) != InfoHeaderSize) invalidImage();
    h.headerSize = h.i32(0);
    // Longer headers (52 to 124 bytes) keep the bit-field masks in their
    // first extra bytes; the colour table follows the whole header.
    if (h.headerSize > InfoHeaderSize) {
        // The longest header version has 124 bytes; 4096 leaves room for
        // unknown ones while a damaged size cannot ask for much.
        if (h.headerSize > 4096) invalidImage();
        std::vector<uint8_t> extra = input->readUpTo(static_cast<size_t>(h.headerSize - InfoHeaderSize));
        if (static_cast<int>(extra.size()) != h.headerSize - InfoHeaderSize) invalidImage();
        if (extra.size() >= 12) h.masks.assign(extra.begin(), extra.begin() + 12);
    }
    return h;
}

Ref<PaletteData> WinBMPFileFormat::readBmpPalette(const InfoHeader& h, int64_t pixelsAt) {
    const int depth = h.u16(14);
    const int compression = h.i32(16);
    if (depth <= 8) {
        int64_t n = static_cast<uint32_t>(h.i32(32));
        if (n == 0) {
            n = int64_t(1) << depth;
            // No count given means a full table, but some writers give a
            // shorter one and place the pixels right after it: the table
            // then ends where the pixels begin.
            const int64_t room = (pixelsAt - input->getPosition()) / 4;
            if (room >= 1 && room < n) n = room;
        }
        // Pixels of 8 bits or fewer index at most 256 entries; the rest of a
        // longer table lies in the gap before the pixels, which is skipped.
        if (n > 256) n = 256;
        std::vector<uint8_t> quads(static_cast<size_t>(n) * 4);
        if (readFully(*input, quads, 0, static_cast<int>(quads.size())) != static_cast<int>(quads.size()))
            invalidImage();
        return paletteOfQuads(quads, static_cast<int>(n));
    }
    auto readMasks = [&] {
        std::vector<uint8_t> m = h.masks;
        if (m.empty()) {
            m.resize(12);
            if (readFully(*input, m, 0, 12) != 12) invalidImage();
        }
        uint32_t v[3];
        for (int i = 0; i < 3; ++i)
            v[i] = m[4 * i] | (m[4 * i + 1] << 8) | (m[4 * i + 2] << 16) | (static_cast<uint32_t>(m[4 * i + 3]) << 24);
        if (!v[0] || !v[1] || !v[2]) invalidImage();  // a channel without bits cannot be shown
        if (depth == 32) {
            // The masks describe a little-endian value; 32-bit image rows are
            // read most significant byte first. Masks of whole bytes are
            // turned to fit the rows as stored; a channel that does not
            // start and end on a byte (10-10-10) would be cut in pieces, so
            // there the pixels are turned instead and the masks kept.
            if (contiguous(byteSwap(v[0])) && contiguous(byteSwap(v[1])) && contiguous(byteSwap(v[2])))
                for (auto& x : v) x = byteSwap(x);
            else
                swapPixelBytes_ = true;
        }
        return make<PaletteData>(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]));
    };
    if (depth == 24 || compression != CompressionBitFields) return directPalette(depth);
    return readMasks();
}

ImageList WinBMPFileFormat::decodeImages() {
    const int dataOffset = readFileHeader(*input);
    InfoHeader h = readInfoHeader();
    const int width = h.i32(4);
    const int64_t height = std::abs(static_cast<int64_t>(h.i32(8)));
    const int depth = h.u16(14);
    compression = h.i32(16);
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
        invalidImage();
    if ((compression == CompressionRle8 && depth != 8) || (compression == CompressionRle4 && depth != 4) ||
        (compression == CompressionBitFields && depth != 16 && depth != 32) || compression < CompressionNone ||
        compression > CompressionBitFields)
        invalidImage();
    checkedImageBytes(width, height, depth, 4);
    Ref<PaletteData> palette = readBmpPalette(h, static_cast<uint32_t>(dataOffset));
    skipTo(dataOffset);
    std::vector<uint8_t> data = readPixelRows(h);
    importantColorCount = h.i32(36);
    resolution = {h.i32(24), h.i32(28)};
    const bool runLengths = compression == CompressionRle8 || compression == CompressionRle4;
    const int kind = runLengths ? ImageData::IMAGE_BMP_RLE : ImageData::IMAGE_BMP;
    return {ImageData::createFull({.width = width,
                                   .height = static_cast<int>(height),
                                   .depth = depth,
                                   .palette = palette,
                                   .data = std::move(data),
                                   .type = kind})};
}

std::vector<uint8_t> WinBMPFileFormat::readPixelRows(const InfoHeader& h) {
    std::vector<uint8_t> data = readRowsTopDown(h);
    if (h.u16(14) == 32 && swapPixelBytes_)
        for (size_t i = 0; i + 4 <= data.size(); i += 4) {
            std::swap(data[i], data[i + 3]);
            std::swap(data[i + 1], data[i + 2]);
        }
    return data;
}

std::vector<uint8_t> WinBMPFileFormat::readRowsTopDown(const InfoHeader& h) {
    const int width = h.i32(4);
    const int depth = h.u16(14);
    const int64_t storedHeight = h.i32(8);
    const int64_t height = std::abs(storedHeight);
    checkedImageBytes(width, height, depth, 4);
    const size_t stride = static_cast<size_t>(((static_cast<int64_t>(width) * depth + 7) / 8 + 3) / 4 * 4);
    const int comp = h.i32(16);
    if (comp == CompressionNone || comp == CompressionBitFields)
        return readRowsInDisplayOrder(*input, stride, storedHeight);
    return readRunLengthRows(h, stride);
}

std::vector<uint8_t> WinBMPFileFormat::readRowsInDisplayOrder(LEDataInputStream& in, size_t stride,
                                                              int64_t storedHeight) {
    // Rows of at most NarrowRow bytes are read in groups of GroupBytes.
    constexpr size_t NarrowRow = 512, GroupBytes = size_t(16) << 10;
    const size_t rows = static_cast<size_t>(std::abs(storedHeight));
    const size_t size = stride * rows;
    // A stream that knows how much it holds says at once whether the rows
    // are all there: then they are read straight into their place in the
    // image, the last stored row first for a bottom-up file.
    if (const std::optional<int64_t> left = in.remainingBytes()) {
        if (*left < 0 || static_cast<uint64_t>(*left) < size) invalidImage();
        std::vector<uint8_t> data(size);
        // Error 40 when the stream is shorter than it said after all.
        const auto readInto = [&in](std::span<uint8_t> to) { readExactly(in, to); };
        if (storedHeight < 0) {
            readInto(data);  // top-down: the rows are stored as shown
            return data;
        }
        // Bottom-up: narrow rows are read a group at a time into a buffer
        // that stays in the cache and copied to their places from there, so
        // a read is not paid for each row; wide ones are read one by one
        // straight into their place.
        const size_t group = stride <= NarrowRow ? GroupBytes / stride : 1;
        std::unique_ptr<uint8_t[]> buffer;
        if (group > 1) buffer = std::make_unique_for_overwrite<uint8_t[]>(group * stride);
        for (size_t r = 0; r < rows;) {
            const size_t n = std::min(group, rows - r);
            uint8_t* last = data.data() + (rows - 1 - r) * stride;  // where the first of the n rows goes
            if (n == 1) {
                readInto({last, stride});
            } else {
                readInto({buffer.get(), n * stride});
                for (size_t i = 0; i < n; ++i) std::memcpy(last - i * stride, buffer.get() + i * stride, stride);
            }
            r += n;
        }
        return data;
    }
    // Otherwise the rows must all be in the file before the image's memory
    // is asked for, so they arrive in pieces that are neither cleared nor
    // moved as they grow; then each row is copied once, in display order,
    // and each piece is let go as soon as its rows are placed.
    constexpr size_t PieceBytes = size_t(1) << 20;
    std::vector<std::unique_ptr<uint8_t[]>> pieces;
    for (size_t at = 0; at < size; at += PieceBytes) {
        const size_t want = std::min(PieceBytes, size - at);
        pieces.push_back(std::make_unique_for_overwrite<uint8_t[]>(want));
        const std::span<uint8_t> piece(pieces.back().get(), want);
        for (size_t got = 0; got < want;) {
            const int n = in.readRange(piece, static_cast<int>(got), static_cast<int>(want - got));
            if (n <= 0) invalidImage();
            got += static_cast<size_t>(n);
        }
    }
    std::vector<uint8_t> data;
    data.reserve(size);
    const bool bottomUp = storedHeight > 0;
    for (size_t r = 0; r < rows; ++r) {
        const size_t first = (bottomUp ? rows - 1 - r : r) * stride;
        for (size_t at = first; at < first + stride;) {
            const size_t piece = at / PieceBytes, offset = at % PieceBytes;
            const size_t n = std::min(first + stride - at, PieceBytes - offset);
            const uint8_t* from = pieces[piece].get() + offset;
            data.insert(data.end(), from, from + n);
            at += n;
        }
        // Rows are placed from the last stored one up, or from the first
        // down: the pieces behind them are done with.
        if (bottomUp) {
            for (size_t p = first / PieceBytes + 1; p < pieces.size() && pieces[p]; ++p) pieces[p].reset();
        } else if (first / PieceBytes > 0) {
            pieces[first / PieceBytes - 1].reset();
        }
    }
    return data;
}

std::vector<uint8_t> WinBMPFileFormat::readRunLengthRows(const InfoHeader& h, size_t stride) {
    const int64_t storedHeight = h.i32(8);
    const size_t size = stride * static_cast<size_t>(std::abs(storedHeight));
    const int comp = h.i32(16);
    // The compressed size is taken from the header, but only within the
    // budget: a lying field must not decide how much memory is asked for.
    const int64_t packed = h.i32(20);
    if (packed <= 0 || packed > maxImageBytes) invalidImage();
    // A stream that knows its length says at once whether the codes are all
    // there, and they are read into memory that is not cleared first; from
    // any other, memory grows with the bytes that arrive.
    std::unique_ptr<uint8_t[]> known;
    std::vector<uint8_t> arrived;
    std::span<const uint8_t> src;
    if (const std::optional<int64_t> left = input->remainingBytes()) {
        if (*left < packed) invalidImage();
        known = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(packed));
        src = {known.get(), static_cast<size_t>(packed)};
        readExactly(*input, {known.get(), src.size()});
    } else {
        arrived = input->readUpTo(static_cast<size_t>(packed));
        if (static_cast<int64_t>(arrived.size()) != packed) invalidImage();
        src = arrived;
    }
    // The codes are followed once before the image is allocated: malformed
    // ones are refused without it, and so are codes that stop (or whose
    // data ends) more than a little short of the image's last stored rows,
    // which could not fill what the header claims.
    const int64_t reached = reachOfRunLengths(src, size, stride, comp);
    if (reached < 0 || static_cast<int64_t>(size) - reached > UnreachedRunLengthBytes) invalidImage();
    std::vector<uint8_t> data(size, 0);
    if (expandRunLengths(src, data, stride, comp, storedHeight > 0) <= 0) invalidImage();
    return data;
}

Ref<PaletteData> WinBMPFileFormat::paletteOfEntries(const std::vector<uint8_t>& table, int count, size_t entrySize) {
    assert(entrySize >= 3);
    const size_t n = static_cast<size_t>(std::max(count, 0));
    if (table.size() / entrySize < n) invalidImage();  // a table shorter than its count
    // Components read from bytes are always in range: the colours are set
    // field by field rather than through the checking constructor.
    std::vector<RGB> colors(n);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* entry = table.data() + entrySize * i;
        colors[i].red = entry[2];
        colors[i].green = entry[1];
        colors[i].blue = entry[0];
    }
    return make<PaletteData>(std::move(colors));
}

Ref<PaletteData> WinBMPFileFormat::paletteOfQuads(const std::vector<uint8_t>& quads, int numColors) {
    return paletteOfEntries(quads, numColors, 4);
}

namespace {

// Whether a run-length walk writes the pixels or only follows the codes.
enum class Walk { Write, Follow };

// Sets the n bytes from p on (1 to 16) to `value`, with a few stores that
// may overlap and none outside them: most runs of a picture are this short,
// and a call or a string instruction would cost more than the bytes.
inline void fillShort(uint8_t* p, uint8_t value, size_t n) {
    const uint64_t v8 = 0x0101010101010101u * value;
    if (n >= 8) {
        std::memcpy(p, &v8, 8);
        std::memcpy(p + n - 8, &v8, 8);
    } else if (n >= 4) {
        const auto v4 = static_cast<uint32_t>(v8);
        std::memcpy(p, &v4, 4);
        std::memcpy(p + n - 4, &v4, 4);
    } else {
        p[0] = value;
        p[n / 2] = value;
        p[n - 1] = value;
    }
}

// Where a walk writes its rows: the block's rows in stored order, or, for a
// bottom-up image, each stored row at its place counted from the bottom, so
// that the image comes out in display order without a second pass.
class RowPlacer {
public:
    // A write position: the first byte of a stored row in the block, and a
    // column in it. After a run that ends at its row's end the column is
    // the stride: the next write starts the row that follows.
    struct Position {
        uint8_t* line;
        size_t column;
    };

    RowPlacer(uint8_t* dest, size_t destSize, size_t stride, bool bottomUp)
        : dest_(dest), stride_(stride), lastRow_(destSize / stride - 1), bottomUp_(bottomUp) {}
    // The first byte of stored row r (r < the block's rows).
    uint8_t* row(size_t r) const { return dest_ + (bottomUp_ ? lastRow_ - r : r) * stride_; }
    // The position of byte `at` of the block in stored order.
    Position at(size_t at) const { return {row(at / stride_), at % stride_}; }
    // Writes `count` bytes from p on, put(to, done, n) writing n of them
    // from the done-th, a row at a time; the bytes lie within the block.
    // Answers the position after them.
    template <typename Put>
    Position write(Position p, size_t count, const Put& put) const {
        for (size_t done = 0; done < count;) {
            if (p.column == stride_) p = {bottomUp_ ? p.line - stride_ : p.line + stride_, 0};
            const size_t n = std::min(count - done, stride_ - p.column);
            put(p.line + p.column, done, n);
            p.column += n;
            done += n;
        }
        return p;
    }

private:
    uint8_t* dest_;
    size_t stride_;
    size_t lastRow_;
    bool bottomUp_;
};

// RLE8 codes from src into dest (destSize bytes, rows of `stride`). Answers
// -1 on malformed data, else, following only, how far into the block the
// codes reached: the furthest byte a run ended at or a line end or delta
// moved to; dest is then not touched (it may be null). Writing, a bottom-up
// block's rows go to their places in display order, and success is 0.
template <Walk W>
int64_t walkRle8(const uint8_t* src, size_t numBytes, size_t stride, uint8_t* dest, size_t destSize,
                 bool bottomUp = false) {
    // dp: the position in the block in stored order; y: the row of the last
    // line end or delta (a run that goes on into the next row leaves it).
    size_t sp = 0, dp = 0, y = 0, reached = 0;
    const RowPlacer rows(dest, destSize, stride, bottomUp);
    RowPlacer::Position to{};
    if constexpr (W == Walk::Write)
        if (destSize > 0) to = rows.at(0);
    while (sp < numBytes) {
        if constexpr (W == Walk::Follow) reached = std::max(reached, dp);
        const size_t count = src[sp++];
        if (sp >= numBytes) return -1;  // every code has a second byte
        if (count > 0) {
            const uint8_t value = src[sp++];
            // A run may go on past the end of its row into the next one, as
            // other readers take it; only the end of the block limits it.
            if (destSize - dp < count) return -1;
            if constexpr (W == Walk::Write) {
                if (count <= 16 && stride - to.column >= count) {
                    fillShort(to.line + to.column, value, count);
                    to.column += count;
                } else {
                    to = rows.write(to, count, [value](uint8_t* at, size_t, size_t n) { std::memset(at, value, n); });
                }
            }
            dp += count;
            continue;
        }
        const size_t code = src[sp++];
        switch (code) {
        case 0:
            ++y;
            dp = y * stride;
            if (dp > destSize) return -1;
            if constexpr (W == Walk::Write)
                if (dp < destSize) to = {rows.row(y), 0};
            break;
        case 1: return W == Walk::Follow ? static_cast<int64_t>(std::max(reached, dp)) : 0;
        case 2:
            // On from where the last code ended: right, and on by whole
            // rows in the stored order.
            if (numBytes - sp < 2) return -1;
            y += src[sp + 1];
            dp += src[sp] + size_t{src[sp + 1]} * stride;
            sp += 2;
            if (dp > destSize) return -1;
            if constexpr (W == Walk::Write)
                if (dp < destSize) to = rows.at(dp);
            break;
        default: {
            if (numBytes - sp < code || destSize - dp < code) return -1;
            if constexpr (W == Walk::Write) {
                const uint8_t* from = src + sp;
                to = rows.write(to, code,
                                [from](uint8_t* at, size_t done, size_t n) { std::memcpy(at, from + done, n); });
            }
            sp += code;
            dp += code;
            if (sp & 1) ++sp;  // absolute runs are padded to 16 bits
        }
        }
    }
    return W == Walk::Follow ? static_cast<int64_t>(std::max(reached, dp)) : 0;
}

// The same for RLE4. Counts are in pixels, two to a byte, high nibble
// first; a run may start and end on either nibble (odd counts, odd delta
// steps), so pixels are placed one by one at their column (a column past
// the row's end lands in the next row, as the rows follow one another in
// the block).
template <Walk W>
int64_t walkRle4(const uint8_t* src, size_t numBytes, size_t stride, uint8_t* dest, size_t destSize,
                 bool bottomUp = false) {
    size_t sp = 0, x = 0, y = 0, reached = 0;
    const size_t rowPixels = stride * 2;
    const auto reach = [&] {
        reached = std::max(reached, (y * rowPixels + x + 1) / 2);
        return static_cast<int64_t>(std::min(reached, destSize));
    };
    // As for 8 bits, a run may go on into the next row: only the end of the
    // block limits it. `room` checks that pixels up to column `end` of row y
    // lie within the block.
    const auto room = [&](size_t end) { return y * rowPixels + end <= 2 * destSize; };
    const RowPlacer rows(dest, destSize, stride, bottomUp);
    // Writes `count` pixels from column x of row y on (within the block, as
    // room found), pixel(i) giving each, row by row.
    const auto put = [&](size_t count, const auto& pixel) {
        size_t r = y + x / rowPixels, column = x % rowPixels;
        uint8_t* at = rows.row(r);
        for (size_t i = 0; i < count; ++i, ++column) {
            if (column == rowPixels) {
                column = 0;
                at = rows.row(++r);
            }
            uint8_t& b = at[column / 2];
            const uint8_t value = pixel(i);
            b = column & 1 ? static_cast<uint8_t>((b & 0xF0) | value) : static_cast<uint8_t>((b & 0x0F) | value << 4);
        }
    };
    while (sp < numBytes) {
        reach();
        size_t count = src[sp++];
        if (sp >= numBytes) return -1;  // every code has a second byte
        if (count > 0) {
            // The two nibbles of the value byte, in turn.
            const uint8_t value = src[sp++];
            if (!room(x + count)) return -1;
            if constexpr (W == Walk::Write)
                put(count, [value](size_t i) { return static_cast<uint8_t>(i & 1 ? value & 0x0F : value >> 4); });
            x += count;
            continue;
        }
        size_t code = src[sp++];
        switch (code) {
        case 0:
            ++y;
            x = 0;
            if (y * stride > destSize) return -1;
            break;
        case 1: return reach();
        case 2:
            if (numBytes - sp < 2) return -1;
            x += src[sp++];
            y += src[sp++];
            if (y * stride + x / 2 > destSize) return -1;
            break;
        default: {
            const size_t m = (code + 1) / 2;  // the bytes holding the run's pixels
            if (numBytes - sp < m || !room(x + code)) return -1;
            if constexpr (W == Walk::Write) {
                const uint8_t* from = src + sp;
                put(code, [from](size_t i) {
                    const uint8_t b = from[i / 2];
                    return static_cast<uint8_t>(i & 1 ? b & 0x0F : b >> 4);
                });
            }
            sp += m;
            x += code;
            if (sp & 1) ++sp;  // absolute runs are padded to 16 bits
        }
        }
    }
    return reach();
}

}  // namespace

int WinBMPFileFormat::expandRle8(const uint8_t* src, size_t numBytes, size_t stride, uint8_t* dest, size_t destSize) {
    if (stride == 0) return -1;
    return walkRle8<Walk::Write>(src, numBytes, stride, dest, destSize) < 0 ? -1 : 1;
}

int WinBMPFileFormat::expandRle4(const uint8_t* src, size_t numBytes, size_t stride, uint8_t* dest, size_t destSize) {
    if (stride == 0) return -1;
    return walkRle4<Walk::Write>(src, numBytes, stride, dest, destSize) < 0 ? -1 : 1;
}

int64_t WinBMPFileFormat::reachOfRunLengths(std::span<const uint8_t> src, size_t size, size_t stride, int compression) {
    switch (compression) {
    case CompressionRle8: return walkRle8<Walk::Follow>(src.data(), src.size(), stride, nullptr, size);
    case CompressionRle4: return walkRle4<Walk::Follow>(src.data(), src.size(), stride, nullptr, size);
    default: return -1;
    }
}

int WinBMPFileFormat::expandRunLengths(std::span<const uint8_t> src, std::vector<uint8_t>& dest, size_t stride,
                                       int compression, bool bottomUp) {
    switch (compression) {
    case CompressionRle8:
        return walkRle8<Walk::Write>(src.data(), src.size(), stride, dest.data(), dest.size(), bottomUp) < 0 ? -1 : 1;
    case CompressionRle4:
        return walkRle4<Walk::Write>(src.data(), src.size(), stride, dest.data(), dest.size(), bottomUp) < 0 ? -1 : 1;
    default: return -1;
    }
}

std::vector<uint8_t> WinBMPFileFormat::quadsOfPalette(const PaletteData& palette) {
    const auto& colors = palette.getRGBs();
    size_t n = std::min<size_t>(colors.size(), 256);
    std::vector<uint8_t> q(n * 4, 0);
    for (size_t i = 0; i < n; ++i) {
        q[4 * i] = static_cast<uint8_t>(colors[i].blue);
        q[4 * i + 1] = static_cast<uint8_t>(colors[i].green);
        q[4 * i + 2] = static_cast<uint8_t>(colors[i].red);
    }
    return q;
}

int WinBMPFileFormat::encodeRow(int comp, const uint8_t* src, int srcOffset, int numBytes, uint8_t* dest,
                                RowEnd rowEnd) {
    if (comp == CompressionRle8) return encodeRowRle8(src, srcOffset, numBytes, dest, rowEnd);
    if (comp == CompressionRle4) return encodeRowRle4(src, srcOffset, numBytes, dest, rowEnd);
    invalidImage();
}

int WinBMPFileFormat::encodeRowRle8(const uint8_t* src, int srcOffset, int numBytes, uint8_t* dest, RowEnd rowEnd) {
    int sp = srcOffset, end = srcOffset + numBytes, dp = 0;
    while (sp < end) {
        // Literal and repeat counts are one byte each: at most 255 pixels.
        int limit = std::min(end - sp - 1, 254);
        int n = 0;
        while (n < limit && src[sp + n] != src[sp + n + 1]) ++n;
        if (n == limit) ++n;
        if (n == 1) {
            dest[dp++] = 1;
            dest[dp++] = src[sp];
        } else if (n == 2) {
            dest[dp++] = 1;
            dest[dp++] = src[sp];
            dest[dp++] = 1;
            dest[dp++] = src[sp + 1];
        } else if (n >= 3) {
            dest[dp++] = 0;
            dest[dp++] = static_cast<uint8_t>(n);
            std::memcpy(dest + dp, src + sp, n);
            dp += n;
            if (n & 1) dest[dp++] = 0;
        }
        sp += n;
        if (sp < end) {
            int rlimit = std::min(end - sp, 255);
            int r = 1;
            while (r < rlimit && src[sp + r] == src[sp]) ++r;
            dest[dp++] = static_cast<uint8_t>(r);
            dest[dp++] = src[sp];
            sp += r;
        }
    }
    dest[dp++] = 0;
    dest[dp++] = rowEnd == RowEnd::Bitmap ? 1 : 0;
    return dp;
}

int WinBMPFileFormat::encodeRowRle4(const uint8_t* src, int srcOffset, int numBytes, uint8_t* dest, RowEnd rowEnd) {
    int sp = srcOffset, end = srcOffset + numBytes, dp = 0;
    while (sp < end) {
        // Counts are in pixels, two to a byte, and one byte long: whole
        // bytes of at most 127 (254 pixels) keep every run byte-aligned.
        int limit = std::min(end - sp - 1, 127);
        int n = 0;
        while (n < limit && src[sp + n] != src[sp + n + 1]) ++n;
        if (n < 127 && n == limit) ++n;
        if (n == 1) {
            dest[dp++] = 2;
            dest[dp++] = src[sp];
        } else if (n >= 2) {
            dest[dp++] = 0;
            dest[dp++] = static_cast<uint8_t>(2 * n);
            std::memcpy(dest + dp, src + sp, n);
            dp += n;
            if (n & 1) dest[dp++] = 0;
        }
        sp += n;
        if (sp < end) {
            int rlimit = std::min(end - sp, 127);
            int r = 1;
            while (r < rlimit && src[sp + r] == src[sp]) ++r;
            dest[dp++] = static_cast<uint8_t>(2 * r);
            dest[dp++] = src[sp];
            sp += r;
        }
    }
    dest[dp++] = 0;
    dest[dp++] = rowEnd == RowEnd::Bitmap ? 1 : 0;
    return dp;
}

int64_t WinBMPFileFormat::storedRowBytes(const ImageData& image) {
    const int64_t bpl = (static_cast<int64_t>(image.width) * image.depth + 7) / 8;
    return (bpl + 3) / 4 * 4 * image.height;
}

int64_t WinBMPFileFormat::writePlainRows(const ImageData& image, OutputStream& out) {
    const size_t bpl = static_cast<size_t>((static_cast<int64_t>(image.width) * image.depth + 7) / 8);
    const size_t padded = (bpl + 3) / 4 * 4;
    // Rows go out in groups of about 32 KB; a row wider than that is a
    // group of its own.
    const size_t rowsPerGroup = std::max<size_t>(1, 32678 / padded);
    std::vector<uint8_t> buf(rowsPerGroup * padded, 0);
    for (int y = image.height - 1; y >= 0;) {
        size_t filled = 0;
        for (size_t k = 0; k < rowsPerGroup && y >= 0; ++k, --y, filled += padded)
            std::memcpy(buf.data() + filled, image.data.data() + static_cast<size_t>(y) * image.bytesPerLine, bpl);
        out.writeRange(buf, 0, static_cast<int>(filled));
    }
    return static_cast<int64_t>(padded) * image.height;
}

int64_t WinBMPFileFormat::writePixelRows(const ImageData& image, OutputStream& out, int comp) {
    if (comp == CompressionNone) return writePlainRows(image, out);
    const int64_t bpl = (static_cast<int64_t>(image.width) * image.depth + 7) / 8;
    // A coded row takes at most two bytes a pixel byte, and the row coders
    // count in int.
    const int64_t rowRoom = 2 * ((bpl + 3) / 4 * 4) + 4;
    checkFieldHolds(rowRoom, INT32_MAX);
    std::vector<uint8_t> row(static_cast<size_t>(rowRoom));
    std::vector<uint8_t> chunk;
    chunk.reserve(32768);
    int64_t total = 0;
    for (int y = image.height - 1; y >= 0; --y) {
        const uint8_t* rowStart = image.data.data() + static_cast<size_t>(y) * static_cast<size_t>(image.bytesPerLine);
        int n = encodeRow(comp, rowStart, 0, static_cast<int>(bpl), row.data(), y == 0 ? RowEnd::Bitmap : RowEnd::Line);
        if (chunk.size() + n > 32768) {
            out.writeRange(chunk, 0, static_cast<int>(chunk.size()));
            chunk.clear();
        }
        chunk.insert(chunk.end(), row.begin(), row.begin() + n);
        total += n;
    }
    out.writeRange(chunk, 0, static_cast<int>(chunk.size()));
    return total;
}

Ref<ImageData> WinBMPFileFormat::inFileLayout(const Ref<ImageData>& image) {
    const PaletteData& p = *image->palette;
    if (!p.isDirect || (image->depth != 16 && image->depth != 24 && image->depth != 32)) return image;
    Ref<PaletteData> layout = directPalette(image->depth);
    if (p.redMask == layout->redMask && p.greenMask == layout->greenMask && p.blueMask == layout->blueMask)
        return image;
    auto copy = ImageData::createFull({.width = image->width,
                                       .height = image->height,
                                       .depth = image->depth,
                                       .palette = layout,
                                       .scanlinePad = image->scanlinePad,
                                       .type = image->type});
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) copy->setPixel(x, y, layout->getPixel(p.getRGB(image->getPixel(x, y))));
    return copy;
}

bool WinBMPFileFormat::writesBitFields(const ImageData& image) {
    const PaletteData& p = *image.palette;
    if (image.depth != 16 || !p.isDirect) return false;
    const auto r = static_cast<uint32_t>(p.redMask), g = static_cast<uint32_t>(p.greenMask),
               b = static_cast<uint32_t>(p.blueMask);
    if (r == 0x7C00 && g == 0x03E0 && b == 0x001F) return false;  // the layout without masks
    return contiguous(r) && contiguous(g) && contiguous(b) && ((r | g | b) >> 16) == 0 && !(r & g) && !(r & b) &&
           !(g & b);
}

void WinBMPFileFormat::encodeImages(ImageLoader& ldr) {
    // 16-bit pixels of another layout than 5-5-5 (5-6-5 most often) are
    // written as they are, with their masks: converted to 5-5-5 they would
    // lose bits.
    const bool bitFields = writesBitFields(*ldr.data.at(0));
    Ref<ImageData> converted = bitFields ? ldr.data.at(0) : inFileLayout(ldr.data.at(0));
    const ImageData& image = *converted;
    const int depth = image.depth;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
        KIT::error(KIT::ERROR_UNSUPPORTED_COLOR_DEPTH);
    image.checkPixelBytes();  // the rows are copied directly
    if (!(compression == CompressionNone || (compression == CompressionRle8 && depth == 8) ||
          (compression == CompressionRle4 && depth == 4)))
        invalidImage();
    std::vector<uint8_t> table;
    int colorCount = 0;
    if (depth >= 16) {
        if (!image.palette->isDirect) invalidImage();
    } else {
        if (image.palette->isDirect) invalidImage();
        table = quadsOfPalette(*image.palette);
        // A count of 0 stands for a full table: a palette without colours
        // gets one, black, rather than a count that says otherwise.
        if (table.empty()) table.assign(size_t{4} << depth, 0);
        // The count says how many entries the table holds: never more than
        // the 256 that are written.
        colorCount = static_cast<int>(table.size() / 4);
    }
    if (bitFields) {
        // The masks take the colour table's place, red, green, blue.
        for (int mask : {image.palette->redMask, image.palette->greenMask, image.palette->blueMask})
            for (int k = 0; k < 4; ++k) table.push_back(static_cast<uint8_t>(static_cast<uint32_t>(mask) >> (8 * k)));
    }
    const int64_t pixelsAt = FileHeaderSize + InfoHeaderSize + static_cast<int64_t>(table.size());
    // The file size and the pixel byte count are 32-bit fields: uncompressed
    // rows are refused before they are copied, coded ones once their size
    // is known.
    if (compression == CompressionNone) checkFieldHolds(pixelsAt + storedRowBytes(image), Largest32Bit);
    auto pixels = make<kithelper::ByteArrayOutputStream>();
    writePixelRows(image, *pixels, compression);
    std::vector<uint8_t> bytes = pixels->toByteArray();
    const int64_t fileSize = pixelsAt + static_cast<int64_t>(bytes.size());
    checkFieldHolds(fileSize, Largest32Bit);
    output->writeShort(0x4D42);
    output->writeInt(static_cast<int>(static_cast<uint32_t>(fileSize)));
    output->writeShort(0);
    output->writeShort(0);
    output->writeInt(static_cast<int>(pixelsAt));
    output->writeInt(InfoHeaderSize);
    output->writeInt(image.width);
    output->writeInt(image.height);
    output->writeShort(1);
    output->writeShort(depth);
    output->writeInt(bitFields ? CompressionBitFields : compression);
    output->writeInt(static_cast<int>(static_cast<uint32_t>(bytes.size())));
    output->writeInt(resolution.x);
    output->writeInt(resolution.y);
    output->writeInt(colorCount);
    output->writeInt(importantColorCount);
    if (!table.empty()) output->writeArray(table);
    output->writeArray(bytes);
}

}  // namespace kit::internal::image
