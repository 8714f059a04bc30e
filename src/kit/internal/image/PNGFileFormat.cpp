#include "kit/internal/image/PNGFileFormat.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kit/internal/image/PngDecodingDataStream.h"
#include "kit/internal/image/PngEncoder.h"
#include "kit/internal/image/PngTrnsChunk.h"
#include "kit/kithelper/Invariant.h"

namespace kit::internal::image {

namespace {

const uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

struct Pass {
    int rowInterval, colInterval, startRow, startColumn;
};
const Pass adam7[7] = {{8, 8, 0, 0}, {8, 8, 0, 4}, {8, 4, 4, 0}, {4, 4, 0, 2},
                       {4, 2, 2, 0}, {2, 2, 0, 1}, {2, 1, 1, 0}};

void splitRgbaRow(const uint8_t* src, uint8_t* dst, uint8_t* a, int width);

}  // namespace

bool PNGFileFormat::recognize(LEDataInputStream& stream) {
    std::vector<uint8_t> b = peekBytes(stream, 8);
    return b.size() == 8 && std::memcmp(b.data(), signature, 8) == 0;
}

void PNGFileFormat::encodeImages(ImageLoader& ldr) {
    PngEncoder encoder(ldr);
    encoder.encode(*output);
}

ImageList PNGFileFormat::decodeImages() {
    try {
        std::vector<uint8_t> sig(8);
        readFully(*input, sig, 0, 8);
        auto reader = make<PngChunkReader>(input);
        header_ = reader->readHeader();
        if (header_->width <= 0 || header_->height <= 0) KIT::error(KIT::ERROR_INVALID_IMAGE);
        bitsPerPixel_ = header_->bitsPerPixel();
        // Judged, as every format's image is, by what the decoded image
        // holds: its rows and, where there is an alpha channel, its alpha.
        // (Palette and tRNS alpha is known only later; it is a byte a pixel
        // at most.)
        const PngColorType color = header_->colorKind();
        const bool alphaChannel = color == PngColorType::GrayAlpha || color == PngColorType::RgbAlpha;
        reserveImageBytes(header_->width, header_->height, header_->imageDepth() + (alphaChannel ? 8 : 0), 4);
        rowBytes_ = rowBytesOfWidth(header_->width);
        while (reader->hasMoreChunks()) processChunk(*reader, reader->readNextChunk());
        if (!image_) KIT::error(KIT::ERROR_INVALID_IMAGE);
        return {image_};
    } catch (const kithelper::IOException&) {
        KIT::error(KIT::ERROR_INVALID_IMAGE);
    }
}

void PNGFileFormat::processChunk(PngChunkReader& reader, Ref<PngChunk> chunk) {
    switch (chunk->getKind()) {
    case PngChunk::PLTE:
        if (!header_->headerDefinesPalette()) paletteChunk_ = kithelper::cast<PngPlteChunk>(chunk);
        break;
    case PngChunk::IDAT:
        if (reader.isDataFinished()) KIT::error(KIT::ERROR_INVALID_IMAGE);
        // IDAT chunks left after the compressed data has ended carry
        // nothing for the image.
        if (!dataRead_) readImageData(chunk, Ref<PngChunkReader>(&reader));
        break;
    case PngChunk::IEND: break;
    case PngChunk::TRNS: {
        auto* t = static_cast<PngTrnsChunk*>(chunk.get());
        if (!t->usesAlphaValues(*header_)) {
            if (header_->bitDepth == 16) {
                const int samples = header_->colorKind() == PngColorType::Rgb ? 3 : 1;
                wideKey_.clear();
                for (int i = 0; i < samples; ++i)
                    wideKey_.push_back(static_cast<uint16_t>(t->getInt16(8 + 2 * static_cast<size_t>(i))));
            } else {
                transparentPixel_ = t->transparentPixel(*header_);
            }
            break;
        }
        // The chunk reader refuses a palette image's transparency chunk that
        // comes before its palette.
        QL_INVARIANT(paletteChunk_ != nullptr);
        alphaPalette_ = t->alphaValues(*header_, *paletteChunk_);
        int translucent = 0, last = -1;
        for (size_t i = 0; i < alphaPalette_.size(); ++i)
            if (alphaPalette_[i] != 255) {
                ++translucent;
                last = static_cast<int>(i);
            }
        if (translucent == 0) {
            alphaPalette_.clear();
        } else if (translucent == 1 && alphaPalette_[last] == 0) {
            alphaPalette_.clear();
            transparentPixel_ = last;
        }
        break;
    }
    default:
        if (chunk->isCritical()) KIT::error(KIT::ERROR_NOT_IMPLEMENTED);
    }
}

size_t PNGFileFormat::rawDataBytes() const {
    int64_t w = header_->width, h = header_->height;
    if (header_->interlace() == PngInterlace::None) return static_cast<size_t>(h) * (1 + rowBytes_);
    size_t total = 0;
    for (const Pass& p : adam7) {
        if (p.startRow >= h || p.startColumn >= w) continue;
        int64_t rows = (h - p.startRow + p.rowInterval - 1) / p.rowInterval;
        int64_t pixels = (w - 1 + p.colInterval - p.startColumn) / p.colInterval;
        total += static_cast<size_t>(rows) * (1 + rowBytesOfWidth(pixels));
    }
    return total;
}

size_t PNGFileFormat::imageStride() const {
    const int64_t bits = static_cast<int64_t>(header_->width) * header_->imageDepth();
    return (static_cast<size_t>((bits + 7) / 8) + 3) / 4 * 4;
}

namespace {

// The Paeth predictor without branches: the nearest of a (left), b (up) and
// c (upper left) to a + b - c, ties going to a, then b.
inline int paeth(int a, int b, int c) {
    const int p = b - c, q = a - c;
    const int pa = std::abs(p), pb = std::abs(q), pc = std::abs(p + q);
    const int r = pb < pa ? b : a;
    return pc < std::min(pa, pb) ? c : r;
}

#if defined(__SSE2__)
// Filters for 3- and 4-byte pixels, all channels of a pixel at once in
// 16-bit lanes; Paeth with the same selection rule as paeth() above. Three-byte pixels are
// read and written four bytes at a time while a byte of the row follows
// them: the fourth lane adds nothing, so the next pixel's first byte is
// written back unchanged. Each pixel's bytes are read before the pixel to
// its left is written: a read overlapping a write just before it would
// wait for that write on every pixel.
template <size_t B>
class PixelLanesSse2 {
public:
    static_assert(B == 3 || B == 4);

    explicit PixelLanesSse2(size_t n) : n_(n) {}

    // The bytes of the pixel at byte i (zeros past the row).
    __m128i load(const uint8_t* row, size_t i) const {
        uint32_t v = 0;
        if (i + 4 <= n_)
            std::memcpy(&v, row + i, 4);  // fixed sizes: one move each
        else if (i + B <= n_)
            std::memcpy(&v, row + i, B);
        return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(v)), _mm_setzero_si128());
    }
    void store(uint8_t* row, size_t i, __m128i x) const {
        const uint32_t v = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(x, _mm_setzero_si128())));
        if (i + 4 <= n_)
            std::memcpy(row + i, &v, 4);
        else
            std::memcpy(row + i, &v, B);
    }

protected:
    // The lanes of the pixel's channels (the fourth one adds nothing for
    // three-byte pixels).
    static __m128i used() { return B == 4 ? _mm_set1_epi16(-1) : _mm_setr_epi16(-1, -1, -1, 0, 0, 0, 0, 0); }

    size_t n_;
    __m128i a_ = _mm_setzero_si128(), c_ = _mm_setzero_si128();
};

template <size_t B>
class PaethSse2 : public PixelLanesSse2<B> {
public:
    using PixelLanesSse2<B>::PixelLanesSse2;
    // Undoes the filter on the next pixel, x, with b above it; pixels go
    // left to right.
    __m128i step(__m128i x, __m128i b) {
        __m128i& a_ = this->a_;
        __m128i& c_ = this->c_;
        const __m128i p = _mm_sub_epi16(b, c_), q = _mm_sub_epi16(a_, c_);
        const __m128i pa = abs16(p), pb = abs16(q), pc = abs16(_mm_add_epi16(p, q));
        const __m128i takeB = _mm_cmplt_epi16(pb, pa);
        __m128i r = _mm_or_si128(_mm_and_si128(takeB, b), _mm_andnot_si128(takeB, a_));
        const __m128i takeC = _mm_cmplt_epi16(pc, _mm_min_epi16(pa, pb));
        r = _mm_and_si128(_mm_or_si128(_mm_and_si128(takeC, c_), _mm_andnot_si128(takeC, r)), this->used());
        a_ = _mm_and_si128(_mm_add_epi16(x, r), _mm_set1_epi16(0xFF));
        c_ = b;
        return a_;
    }

private:
    static __m128i abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }
};

// The Average filter, all channels of a pixel at once: x + (a + b) / 2.
template <size_t B>
class AverageSse2 : public PixelLanesSse2<B> {
public:
    using PixelLanesSse2<B>::PixelLanesSse2;
    __m128i step(__m128i x, __m128i b) {
        const __m128i mean = _mm_and_si128(_mm_srli_epi16(_mm_add_epi16(this->a_, b), 1), this->used());
        this->a_ = _mm_and_si128(_mm_add_epi16(x, mean), _mm_set1_epi16(0xFF));
        return this->a_;
    }
};

template <class Filter, size_t B>
void rowSse2(uint8_t* row, const uint8_t* prev, size_t n) {
    Filter f(n);
    __m128i x = f.load(row, 0);
    for (size_t i = 0; i + B <= n; i += B) {
        const __m128i next = f.load(row, i + B);
        f.store(row, i, f.step(x, f.load(prev, i)));
        x = next;
    }
}

// Two rows of the same filter at once, the second one pixel behind the
// first and fed the first one's pixels from registers: each pixel waits
// for the one to its left, so one row alone leaves the processor idle most
// of the time, and two chains fill it.
template <class Filter, size_t B>
void rowPairSse2(uint8_t* first, const uint8_t* prev, uint8_t* second, size_t n) {
    if (n < B) return;
    Filter top(n), bottom(n);
    __m128i xTop = top.load(first, 0), xBottom = bottom.load(second, 0);
    __m128i above = top.step(xTop, top.load(prev, 0));  // the first row's pixel done last
    xTop = top.load(first, B);
    top.store(first, 0, above);
    size_t i = B;
    for (; i + B <= n; i += B) {
        const __m128i nextBottom = bottom.load(second, i);
        bottom.store(second, i - B, bottom.step(xBottom, above));
        xBottom = nextBottom;
        const __m128i nextTop = top.load(first, i + B);
        above = top.step(xTop, top.load(prev, i));
        top.store(first, i, above);
        xTop = nextTop;
    }
    bottom.store(second, i - B, bottom.step(xBottom, above));
}
#endif

// Two Paeth rows of 1-byte pixels at once, the second one byte behind the
// first and fed the first one's bytes from registers, for the same reason
// as the vector pair above.
void paethRowPairBytes(uint8_t* first, const uint8_t* prev, uint8_t* second, size_t n) {
    if (n == 0) return;
    // Left of the first byte, a and c are zero: paeth(0, b, 0) is b.
    int a0 = static_cast<uint8_t>(first[0] + prev[0]), c0 = prev[0];
    first[0] = static_cast<uint8_t>(a0);
    int a1 = 0, c1 = 0;
    for (size_t i = 1; i < n; ++i) {
        const int b1 = a0;  // the first row's byte i - 1, above the second row's
        a1 = static_cast<uint8_t>(second[i - 1] + paeth(a1, b1, c1));
        second[i - 1] = static_cast<uint8_t>(a1);
        c1 = b1;
        const int b0 = prev[i];
        a0 = static_cast<uint8_t>(first[i] + paeth(a0, b0, c0));
        first[i] = static_cast<uint8_t>(a0);
        c0 = b0;
    }
    second[n - 1] = static_cast<uint8_t>(second[n - 1] + paeth(a1, a0, c1));
}

// Row filters for a fixed pixel size, so the channel loops unroll.
template <size_t B>
void unfilterFixed(uint8_t* row, const uint8_t* prev, size_t n, PngFilter filter) {
    if (n < B) return;
    switch (filter) {
    case PngFilter::None:
    case PngFilter::Up: break;  // no pixel size involved: done by the caller
    case PngFilter::Sub:
        for (size_t i = B; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - B]);
        break;
    case PngFilter::Average:
#if defined(__SSE2__)
        if constexpr (B == 3 || B == 4) {
            rowSse2<AverageSse2<B>, B>(row, prev, n);
            break;
        }
#endif
        for (size_t i = 0; i < B; ++i) row[i] = static_cast<uint8_t>(row[i] + (prev[i] >> 1));
        for (size_t i = B; i + B <= n; i += B)
            for (size_t k = 0; k < B; ++k)
                row[i + k] = static_cast<uint8_t>(row[i + k] + ((row[i + k - B] + prev[i + k]) >> 1));
        break;
    case PngFilter::Paeth:
#if defined(__SSE2__)
        if constexpr (B == 3 || B == 4) {
            rowSse2<PaethSse2<B>, B>(row, prev, n);
            break;
        }
#endif
        for (size_t i = 0; i < B; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
        for (size_t i = B; i + B <= n; i += B)
            for (size_t k = 0; k < B; ++k)
                row[i + k] = static_cast<uint8_t>(row[i + k] + paeth(row[i + k - B], prev[i + k], prev[i + k - B]));
        break;
    }
}

}  // namespace

void PNGFileFormat::unfilterRow(uint8_t* row, const uint8_t* prev, size_t n, int bpp, PngFilter filter) {
    if (filter == PngFilter::Up) {
        for (size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
        return;
    }
    if (filter == PngFilter::None) return;
    // Rows hold whole pixels for bit depths of 8 and more; below 8 the
    // filter works on bytes (bpp 1), which is also whole.
    switch (bpp) {
    case 1: return unfilterFixed<1>(row, prev, n, filter);
    case 2: return unfilterFixed<2>(row, prev, n, filter);
    case 3: return unfilterFixed<3>(row, prev, n, filter);
    case 4: return unfilterFixed<4>(row, prev, n, filter);
    case 6: return unfilterFixed<6>(row, prev, n, filter);
    case 8: return unfilterFixed<8>(row, prev, n, filter);
    default: break;
    }
    const size_t b = std::min(static_cast<size_t>(bpp), n);
    switch (filter) {
    case PngFilter::None:
    case PngFilter::Up: break;  // done above
    case PngFilter::Sub:
        for (size_t i = b; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - b]);
        break;
    case PngFilter::Average:
        for (size_t i = 0; i < b; ++i) row[i] = static_cast<uint8_t>(row[i] + (prev[i] >> 1));
        for (size_t i = b; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + ((row[i - b] + prev[i]) >> 1));
        break;
    case PngFilter::Paeth:
        for (size_t i = 0; i < b; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
        for (size_t i = b; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + paeth(row[i - b], prev[i], prev[i - b]));
        break;
    }
}

namespace {

#if defined(__SSE2__)
// Rows of one-byte pixels, fifteen at a time. Each byte waits on the byte to
// its left, so one row at a time leaves the processor idle; here the rows
// run side by side in the 16-bit lanes of two vectors, each a byte behind
// the row above it, whose bytes it needs; the two vectors are two chains
// the processor overlaps. Lane 0 holds the row above the fifteen, already
// done (it passes through unchanged, as with no filter). The rows are laid
// out in a scratch area, lane k shifted right by k bytes (zeros before: a
// pixel left of the first has a, b and c zero, so each lane's lead-in stays
// zero), and every 8 x 8 block of it is transposed so that a vector holds
// one step of eight lanes.
class ByteRowGroup {
public:
    static constexpr size_t Lanes = 16;
    static constexpr size_t Rows = Lanes - 1;
    // Rows at least this long; shorter ones gain nothing from the set-up.
    static constexpr size_t MinLength = 16;

    explicit ByteRowGroup(size_t n) : n_(n), width_((n + Rows + 7) / 8 * 8), scratch_(Lanes * width_) {}

    // Undoes the filters of the rows of n bytes at rows[k * stride], each
    // after its filter byte, below the finished row `above`.
    void run(uint8_t* rows, size_t stride, const uint8_t* above) {
        alignas(16) uint16_t sub[Lanes] = {}, up[Lanes] = {}, average[Lanes] = {}, paeth[Lanes] = {};
        std::memcpy(lane(0), above, n_);
        std::memset(lane(0) + n_, 0, width_ - n_);
        for (size_t k = 1; k < Lanes; ++k) {
            const uint8_t* row = rows + (k - 1) * stride;
            switch (pngFilter(row[0])) {
            case PngFilter::None: break;
            case PngFilter::Sub: sub[k] = 0xFFFF; break;
            case PngFilter::Up: up[k] = 0xFFFF; break;
            case PngFilter::Average: average[k] = 0xFFFF; break;
            case PngFilter::Paeth: paeth[k] = 0xFFFF; break;
            }
            uint8_t* l = lane(k);
            std::memset(l, 0, k);
            std::memcpy(l + k, row + 1, n_);
            std::memset(l + k + n_, 0, width_ - k - n_);
        }
        Chain chains[2];
        for (int h = 0; h < 2; ++h) {
            const auto mask = [&](const uint16_t* m) {
                return _mm_load_si128(reinterpret_cast<const __m128i*>(m + 8 * h));
            };
            chains[h] = {mask(sub), mask(up), mask(average), mask(paeth), _mm_setzero_si128(), _mm_setzero_si128()};
        }
        const __m128i zero = _mm_setzero_si128();
        for (size_t t = 0; t < width_; t += 8) {
            __m128i in[Lanes];
            for (size_t k = 0; k < Lanes; ++k) in[k] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lane(k) + t));
            transpose(in);
            transpose(in + 8);
            __m128i out[2][8];
            for (size_t s = 0; s < 8; ++s) {
                const auto unpack = [&](__m128i v) {
                    return s % 2 ? _mm_unpackhi_epi8(v, zero) : _mm_unpacklo_epi8(v, zero);
                };
                // The second vector's first lane sits below the first
                // vector's last, as it was one step ago.
                const __m128i lastOfFirst = _mm_srli_si128(chains[0].a, 14);
                out[0][s] = chains[0].step(unpack(in[s / 2]), zero);
                out[1][s] = chains[1].step(unpack(in[8 + s / 2]), lastOfFirst);
            }
            // Back to bytes, a step's lanes in each half, and back to rows.
            for (int h = 0; h < 2; ++h) {
                for (size_t s = 0; s < 8; s += 2) {
                    const __m128i packed = _mm_packus_epi16(out[h][s], out[h][s + 1]);
                    in[8 * h + s] = packed;
                    in[8 * h + s + 1] = _mm_srli_si128(packed, 8);
                }
                transpose(in + 8 * h);
            }
            for (size_t k = 1; k < Lanes; ++k) {
                const __m128i pair = in[8 * (k / 8) + k % 8 / 2];
                const __m128i bytes = k % 2 ? _mm_unpackhi_epi64(pair, pair) : pair;
                _mm_storel_epi64(reinterpret_cast<__m128i*>(lane(k) + t), bytes);
            }
        }
        for (size_t k = 1; k < Lanes; ++k) std::memcpy(rows + (k - 1) * stride + 1, lane(k) + k, n_);
    }

private:
    // Eight lanes: their filters as masks, and their last two bytes.
    struct Chain {
        __m128i sub, up, average, paeth, a, c;

        // One byte of every lane: x the filtered bytes; a is the lane's own
        // last byte, b and c the lane above's last two (`above`: the lane
        // above the first, in its lowest 16 bits).
        __m128i step(__m128i x, __m128i above) {
            const __m128i b = _mm_or_si128(_mm_slli_si128(a, 2), above);
            const __m128i p = _mm_sub_epi16(b, c), q = _mm_sub_epi16(a, c);
            const __m128i pa = abs16(p), pb = abs16(q), pc = abs16(_mm_add_epi16(p, q));
            const __m128i takeB = _mm_cmplt_epi16(pb, pa);
            __m128i r = _mm_or_si128(_mm_and_si128(takeB, b), _mm_andnot_si128(takeB, a));
            const __m128i takeC = _mm_cmplt_epi16(pc, _mm_min_epi16(pa, pb));
            r = _mm_or_si128(_mm_and_si128(takeC, c), _mm_andnot_si128(takeC, r));
            const __m128i mean = _mm_srli_epi16(_mm_add_epi16(a, b), 1);
            const __m128i predicted = _mm_or_si128(_mm_or_si128(_mm_and_si128(sub, a), _mm_and_si128(up, b)),
                                                   _mm_or_si128(_mm_and_si128(average, mean), _mm_and_si128(paeth, r)));
            c = b;
            a = _mm_and_si128(_mm_add_epi16(x, predicted), _mm_set1_epi16(0xFF));
            return a;
        }
        static __m128i abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }
    };

    uint8_t* lane(size_t k) { return scratch_.data() + k * width_; }

    // Eight rows of eight bytes (the low halves of v[0..7]) become eight
    // columns, two to a vector: v[j] holds columns 2j and 2j + 1.
    static void transpose(__m128i* v) {
        const __m128i a0 = _mm_unpacklo_epi8(v[0], v[1]), a1 = _mm_unpacklo_epi8(v[2], v[3]);
        const __m128i a2 = _mm_unpacklo_epi8(v[4], v[5]), a3 = _mm_unpacklo_epi8(v[6], v[7]);
        const __m128i b0 = _mm_unpacklo_epi16(a0, a1), b1 = _mm_unpackhi_epi16(a0, a1);
        const __m128i b2 = _mm_unpacklo_epi16(a2, a3), b3 = _mm_unpackhi_epi16(a2, a3);
        v[0] = _mm_unpacklo_epi32(b0, b2);
        v[1] = _mm_unpackhi_epi32(b0, b2);
        v[2] = _mm_unpacklo_epi32(b1, b3);
        v[3] = _mm_unpackhi_epi32(b1, b3);
    }

    size_t n_, width_;
    std::vector<uint8_t> scratch_;
};
#endif

// Undoes two consecutive rows of the same filter (Paeth or Average)
// together where there is a routine for the filter and pixel size; false
// (nothing done) otherwise.
bool rowPair(PngFilter filter, uint8_t* first, const uint8_t* prev, uint8_t* second, size_t n, int bpp) {
    if (filter == PngFilter::Paeth) {
        switch (bpp) {
        case 1: paethRowPairBytes(first, prev, second, n); return true;
#if defined(__SSE2__)
        case 3: rowPairSse2<PaethSse2<3>, 3>(first, prev, second, n); return true;
        case 4: rowPairSse2<PaethSse2<4>, 4>(first, prev, second, n); return true;
#endif
        default: return false;
        }
    }
#if defined(__SSE2__)
    if (filter == PngFilter::Average) {
        switch (bpp) {
        case 3: rowPairSse2<AverageSse2<3>, 3>(first, prev, second, n); return true;
        case 4: rowPairSse2<AverageSse2<4>, 4>(first, prev, second, n); return true;
        default: return false;
        }
    }
#endif
    return false;
}

}  // namespace

void PNGFileFormat::unfilterImage(uint8_t* raw, size_t rows, size_t n, int bpp, const uint8_t* previous) {
    std::vector<uint8_t> zeros(previous ? 0 : n, 0);
    const size_t stride = n + 1;
    const uint8_t* prev = previous ? previous : zeros.data();
    size_t y = 0;
#if defined(__SSE2__)
    if (bpp == 1 && n >= ByteRowGroup::MinLength) {
        std::optional<ByteRowGroup> group;
        for (; y + ByteRowGroup::Rows <= rows; y += ByteRowGroup::Rows) {
            uint8_t* const first = raw + y * stride;
            // Rows without a filter or with Up (a byte each from above, no
            // wait) are quicker one by one.
            bool leftward = false;
            for (size_t k = 0; k < ByteRowGroup::Rows; ++k) {
                const PngFilter f = pngFilter(first[k * stride]);
                leftward = leftward || (f != PngFilter::None && f != PngFilter::Up);
            }
            if (leftward) {
                if (!group) group.emplace(n);
                group->run(first, stride, prev);
            } else {
                for (size_t k = 0; k < ByteRowGroup::Rows; ++k) {
                    unfilterRow(first + k * stride + 1, prev, n, bpp, pngFilter(first[k * stride]));
                    prev = first + k * stride + 1;
                }
            }
            prev = first + (ByteRowGroup::Rows - 1) * stride + 1;
        }
    }
#endif
    for (; y < rows; ++y) {
        uint8_t* row = raw + y * stride;
        if (y + 1 < rows && pngFilter(row[0]) == pngFilter(row[stride]) &&
            rowPair(pngFilter(row[0]), row + 1, prev, row + stride + 1, n, bpp)) {
            prev = row + stride + 1;
            ++y;
            continue;
        }
        unfilterRow(row + 1, prev, n, bpp, pngFilter(row[0]));
        prev = row + 1;
    }
}

namespace {

// Rows are unfiltered in groups of about this many bytes (they stay in the
// first level of cache), and a whole number of GroupRows rows (the groups
// of small pixels unfilterImage takes).
constexpr size_t GroupBytes = size_t(1) << 14, GroupRows = 15;

// Images whose inflated data is at most this many bytes are inflated whole
// into the memory that becomes the image (where their rows allow): a small
// image then takes no pages beyond its own, which a single decode pays for
// most. Larger ones go a group of rows at a time, in cache.
constexpr size_t WholeImageBytes = size_t(1) << 19;

// Pixels of Q bytes from src to every dx-th pixel of dest from x0 on.
template <size_t Q>
void scatter(uint8_t* dest, const uint8_t* src, size_t x0, size_t dx, size_t count) {
    for (size_t k = 0; k < count; ++k) std::memcpy(dest + (x0 + k * dx) * Q, src + k * Q, Q);
}

}  // namespace

void PNGFileFormat::readImageData(Ref<PngChunk> chunk, Ref<PngChunkReader> reader) {
    auto in = make<PngInputStream>(std::move(chunk), std::move(reader));
    PngDecodingDataStream stream(in, rawDataBytes());
    // The image is allocated once the data is known to be long enough to
    // fill it.
    stream.checkInputLength();
    const size_t width = static_cast<size_t>(header_->width), height = static_cast<size_t>(header_->height);
    const PngColorType color = header_->colorKind();
    wideKeyAlpha_ =
        header_->bitDepth == 16 && !wideKey_.empty() && (color == PngColorType::Gray || color == PngColorType::Rgb);
    // Alpha that transparency chunks give (a byte a pixel) is known only
    // now; it counts with the image as an alpha channel does.
    if (wideKeyAlpha_ || (color == PngColorType::Palette && !alphaPalette_.empty()))
        reserveBytes(static_cast<int64_t>(width * height));
    if (readWholeImage(stream)) {
        dataRead_ = true;
        if (Ref<PngChunk> following = in->takeFollowingChunk()) processChunk(*in->reader(), following);
        return;
    }
    // Room for the groups of rows of every pass: at most GroupBytes, or
    // GroupRows of the longest rows (no more rows than the image has).
    // Counted with the image, and the row before each group, before any of
    // them is allocated: an image of a few long rows holds twice as much
    // again for them.
    const size_t room = std::max(GroupBytes, std::min(GroupRows, height) * (rowBytes_ + 1));
    reserveBytes(static_cast<int64_t>(room + rowBytes_));
    // Zeros: each row's padding, and the bits that interlaced passes of
    // small pixels add up. Filling it whole also takes the first touch of
    // each of its pages in one pass before decoding: a large image whose
    // pages were first touched row by row inside the decoding loop decoded
    // slower in a fresh process.
    out_.assign(imageStride() * height, 0);
    alpha_.clear();
    if (wideKeyAlpha_) {
        // Pixels not decoded yet (shown between interlaced passes) hold
        // zeros, which are the key colour or not.
        const bool zeroKey = std::all_of(wideKey_.begin(), wideKey_.end(), [](uint16_t v) { return v == 0; });
        alpha_.assign(width * height, zeroKey ? 0 : 255);
    } else if (color == PngColorType::GrayAlpha || color == PngColorType::RgbAlpha) {
        alpha_.assign(width * height, 0);
    }
    rows_.reserve(room);
    if (header_->interlace() == PngInterlace::Adam7) {
        for (int i = 0; i < 7; ++i) {
            // Listeners see the picture grow pass by pass; without them the
            // image is made once, after the last pass.
            const Pass& p = adam7[i];
            if (readInterlacePass(stream, p.rowInterval, p.colInterval, p.startRow, p.startColumn) && passByPass()) {
                publishImage(false);
                notifyProgress(image_, i, i == 6 ? Progress::ImageDone : Progress::Partial);
            }
        }
    } else {
        readInterlacePass(stream, 1, 1, 0, 0);
    }
    stream.close();
    if (!passByPass()) publishImage(true);
    out_ = {};
    alpha_ = {};
    dataRead_ = true;
    if (Ref<PngChunk> following = in->takeFollowingChunk()) processChunk(*in->reader(), following);
}

bool PNGFileFormat::readWholeImage(PngDecodingDataStream& stream) {
    const size_t raw = rawDataBytes();
    const size_t stride = imageStride(), height = static_cast<size_t>(header_->height);
    const size_t n = rowBytes_, imageBytes = stride * height;
    // Rows whose bytes are the image's as they are: no pass to spread, no
    // sample to cut, no alpha to split off.
    const PngColorType color = header_->colorKind();
    const bool asStored = header_->bitDepth < 8 ||
                          (header_->bitDepth == 8 && (color == PngColorType::Gray || color == PngColorType::Palette ||
                                                      color == PngColorType::Rgb));
    if (header_->interlace() != PngInterlace::None || !asStored || raw > WholeImageBytes) return false;
    // The rows' filter bytes beyond the image are counted with it.
    reserveBytes(static_cast<int64_t>(raw > imageBytes ? raw - imageBytes : 0));
    // The inflated rows are unfiltered where they lie and then moved to
    // their places in the same memory, which becomes the image's: one
    // buffer in all.
    out_.assign(std::max(raw, imageBytes), 0);
    stream.inflateAll(out_.data());
    stream.close();
    uint8_t* const base = out_.data();
    unfilterImage(base, height, n, header_->filterByteOffset());
    // Each row moves to its place and its padding is cleared. Rows no
    // longer than their inflated bytes with the filter byte move towards
    // the start and go first to last; longer ones move towards the end and
    // go last to first: no row is written over before it has moved.
    const auto place = [&](size_t y) {
        uint8_t* const to = base + y * stride;
        std::memmove(to, base + y * (n + 1) + 1, n);
        std::memset(to + n, 0, stride - n);
    };
    if (stride <= n + 1) {
        for (size_t y = 0; y < height; ++y) place(y);
    } else {
        for (size_t y = height; y-- > 0;) place(y);
    }
    out_.resize(imageBytes);
    publishImage(true);
    out_ = {};
    return true;
}

bool PNGFileFormat::readInterlacePass(PngDecodingDataStream& stream, int rowInterval, int colInterval, int startRow,
                                      int startColumn) {
    // Widths and heights go up to 2^31 - 1: positions past them, and the
    // sums that round up to whole passes, are counted in 64 bits.
    const int64_t width = header_->width, height = header_->height;
    if (startRow >= height || startColumn >= width) return false;
    const size_t pixels = static_cast<size_t>((width - 1 + colInterval - startColumn) / colInterval);
    const size_t rows = static_cast<size_t>((height - startRow + rowInterval - 1) / rowInterval);
    const size_t n = rowBytesOfWidth(static_cast<int64_t>(pixels)), stride = n + 1;
    // Rows are unfiltered a group at a time (unfilterImage keeps several
    // in flight), in a copy: the inflated bytes stay as they are for the
    // data that refers back to them.
    const size_t group = std::min(rows, std::max<size_t>(GroupBytes / stride / GroupRows, 1) * GroupRows);
    rows_.resize(group * stride);  // within the room readImageData made
    previous_.assign(n, 0);
    if (header_->bitDepth >= 8) {
        line_.resize(3 * pixels);
        lineAlpha_.resize(pixels);
    }
    const int bpp = header_->filterByteOffset();
    for (size_t y = 0; y < rows;) {
        const size_t count = std::min(group, rows - y);
        stream.readBytes(rows_.data(), count * stride);
        unfilterImage(rows_.data(), count, n, bpp, previous_.data());
        std::memcpy(previous_.data(), rows_.data() + (count - 1) * stride + 1, n);
        for (size_t k = 0; k < count; ++k, ++y)
            placeRow(rows_.data() + k * stride + 1,
                     static_cast<size_t>(startRow) + y * static_cast<size_t>(rowInterval),
                     static_cast<size_t>(startColumn), static_cast<size_t>(colInterval), pixels);
    }
    return true;
}

void PNGFileFormat::placeRow(uint8_t* row, size_t y, size_t x0, size_t dx, size_t pixels) {
    const size_t width = static_cast<size_t>(header_->width);
    uint8_t* const dest = out_.data() + y * imageStride();
    const int depth = header_->bitDepth;
    if (depth < 8) {
        if (dx == 1) {
            std::memcpy(dest, row, rowBytes_);
            return;
        }
        const int perByte = 8 / depth, valueMask = (1 << depth) - 1;
        const size_t n = rowBytesOfWidth(static_cast<int64_t>(pixels));
        size_t column = x0;
        for (size_t i = 0; i < n && column < width; ++i) {
            for (int shift = 8 - depth; shift >= 0 && column < width; shift -= depth, column += dx) {
                const int v = (row[i] >> shift) & valueMask;
                const int place = 8 - depth - static_cast<int>(column % static_cast<size_t>(perByte)) * depth;
                dest[column * static_cast<size_t>(depth) / 8] |= static_cast<uint8_t>(v << place);
            }
        }
        return;
    }
    const PngColorType color = header_->colorKind();
    const size_t channels = color == PngColorType::RgbAlpha    ? 4
                            : color == PngColorType::Rgb       ? 3
                            : color == PngColorType::GrayAlpha ? 2
                                                               : 1;
    uint8_t* const alpha = alpha_.empty() ? nullptr : alpha_.data() + y * width;
    if (depth == 16) {
        // The key colour is found on all 16 bits of each sample, before the
        // samples are cut to their high bytes: colours that differ only in
        // their low bytes would look the same after.
        if (wideKeyAlpha_) {
            for (size_t k = 0; k < pixels; ++k) {
                const uint8_t* p = row + 2 * channels * k;
                bool key = true;
                for (size_t i = 0; i < channels && key; ++i) key = (p[2 * i] << 8 | p[2 * i + 1]) == wideKey_[i];
                alpha[x0 + k * dx] = key ? 0 : 255;
            }
        }
        compressSamples(row, row, pixels * channels);
    }
    if (channels == 1 || channels == 3) {
        if (dx == 1)
            std::memcpy(dest, row, pixels * channels);
        else if (channels == 1)
            scatter<1>(dest, row, x0, dx, pixels);
        else
            scatter<3>(dest, row, x0, dx, pixels);
        return;
    }
    // Colour to three bytes a pixel in the image, alpha to its own plane.
    uint8_t* const colour = dx == 1 ? dest : line_.data();
    uint8_t* const a = dx == 1 ? alpha : lineAlpha_.data();
    if (channels == 4) {
        splitRgbaRow(row, colour, a, static_cast<int>(pixels));
    } else {
        for (size_t k = 0; k < pixels; ++k) {
            colour[3 * k] = colour[3 * k + 1] = colour[3 * k + 2] = row[2 * k];
            a[k] = row[2 * k + 1];
        }
    }
    if (dx != 1) {
        scatter<3>(dest, colour, x0, dx, pixels);
        scatter<1>(alpha, a, x0, dx, pixels);
    }
}

void PNGFileFormat::compressSamples(const uint8_t* src, uint8_t* dst, size_t count) {
    for (size_t i = 0; i < count; ++i) dst[i] = src[2 * i];
}

namespace {

// One row of four-byte RGBA pixels to three-byte pixels at dst and alpha
// bytes at a. dst may be src itself or lie before it in the same buffer
// (rows shrink in place): no byte is written before the source bytes under
// it have been read.
void splitRgbaRow(const uint8_t* src, uint8_t* dst, uint8_t* a, int width) {
    int x = 0;
#if defined(__SSE2__)
    // Four pixels a step: alpha bytes gathered by shifts and packs, each
    // pair of pixels closed up to six bytes in a 64-bit lane and stored as
    // eight (the last two bytes land where the next pixels go, before any
    // source byte not yet read). Stops while a pixel is left after it.
    const __m128i low3 = _mm_set1_epi64x(0x0000000000FFFFFF);
    const __m128i high3 = _mm_set1_epi64x(0x0000FFFFFF000000);
    for (; x + 4 < width; x += 4, src += 16, dst += 12) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m128i alphas = _mm_srli_epi32(v, 24);
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(alphas, alphas), _mm_setzero_si128());
        const uint32_t four = static_cast<uint32_t>(_mm_cvtsi128_si32(packed));
        std::memcpy(a + x, &four, 4);
        const __m128i rgb = _mm_or_si128(_mm_and_si128(v, low3), _mm_and_si128(_mm_srli_epi64(v, 8), high3));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), rgb);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 6), _mm_srli_si128(rgb, 8));
    }
#endif
    // A pixel is moved as one four-byte word; its fourth byte lands where
    // the next pixel goes, so the last pixel is moved by bytes.
    for (; x + 1 < width; ++x, src += 4, dst += 3) {
        uint32_t v;
        std::memcpy(&v, src, 4);
        a[x] = src[3];
        std::memcpy(dst, &v, 4);
    }
    const uint8_t r = src[0], g = src[1], b = src[2];
    a[width - 1] = src[3];
    dst[0] = r;
    dst[1] = g;
    dst[2] = b;
}

}  // namespace

void PNGFileFormat::publishImage(bool last) {
    const int width = header_->width, height = header_->height;
    const int depth = header_->imageDepth();
    const size_t imageStride = this->imageStride();
    const size_t pixels = static_cast<size_t>(width) * height;
    std::vector<uint8_t> out = last ? std::move(out_) : out_;
    std::vector<uint8_t> alpha = last ? std::move(alpha_) : alpha_;
    Ref<PaletteData> palette;
    if (header_->colorKind() == PngColorType::Palette) {
        // Pixels may index past a short palette: the palette is padded
        // (black) to every value the bit depth can hold, and entries
        // without a tRNS value are opaque.
        palette = make<PaletteData>(paletteChunk_->colors(size_t(1) << header_->bitDepth));
        if (!alphaPalette_.empty()) {
            alpha.resize(pixels);
            const int perByte = 8 / depth, mask = (1 << depth) - 1;
            for (int y = 0; y < height; ++y) {
                const uint8_t* row = out.data() + y * imageStride;
                for (int x = 0; x < width; ++x) {
                    int v = depth == 8 ? row[x] : (row[x / perByte] >> (8 - depth * (x % perByte + 1))) & mask;
                    alpha[static_cast<size_t>(y) * width + x] =
                        static_cast<size_t>(v) < alphaPalette_.size() ? alphaPalette_[v] : 255;
                }
            }
        }
    }
    if (!palette) palette = header_->paletteData();
    if (!image_) {
        image_ = ImageData::createFull({.width = width,
                                        .height = height,
                                        .depth = depth,
                                        .palette = palette,
                                        .data = std::move(out),
                                        .alphaData = std::move(alpha),
                                        .transparentPixel = transparentPixel_,
                                        .type = ImageData::IMAGE_PNG});
    } else {
        image_->data = std::move(out);
        image_->alphaData = std::move(alpha);
    }
}

}  // namespace kit::internal::image
