#include "kit/internal/image/PngDecodingDataStream.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "kit/KIT.h"
#include "kit/internal/image/PngLzBlockReader.h"
#include "kit/internal/image/Processor.h"
#include "kit/kithelper/Invariant.h"

namespace kit::internal::image {

PngDecodingDataStream::PngDecodingDataStream(Ref<PngInputStream> source, size_t expectedBytes)
    : source_(std::move(source)), chunks_(source_), expected_(expectedBytes) {
    readHeader();
}

PngDecodingDataStream::PngDecodingDataStream(std::span<const uint8_t> zlibStream, size_t expectedBytes)
    : memoryBytes_(zlibStream.size()), in_(zlibStream.data()), expected_(expectedBytes) {
    if (zlibStream.size() > static_cast<size_t>(INT32_MAX)) fail();
    inLeft_ = static_cast<int>(zlibStream.size());
    readHeader();
}

void PngDecodingDataStream::checkInputLength() {
    const size_t needed = expected_ / MaxExpansion;
    if (chunks_ ? !chunks_->holdsAtLeast(needed) : memoryBytes_ < needed) fail();
}

std::vector<uint8_t> PngDecodingDataStream::inflate(std::span<const uint8_t> zlibStream, size_t size) {
    PngDecodingDataStream stream(zlibStream, size);
    stream.checkInputLength();
    std::vector<uint8_t> out(size);
    stream.inflateAll(out.data());
    stream.close();
    return out;
}

void PngDecodingDataStream::readHeader() {
    int cmf = readAlignedByte();
    int flg = readAlignedByte();
    if ((cmf * 256 + flg) % 31 != 0) fail();
    if ((cmf & 0x0F) != 8) fail();
    int cinfo = cmf >> 4;
    if (cinfo > 7) fail();  // 32 KiB is the largest window the format has
    windowSize_ = size_t(1) << (cinfo + 8);
    if (flg & 0x20) fail();  // preset dictionaries are not part of PNG
    inflater_.emplace(*this, windowSize_);
}

void PngDecodingDataStream::fail(std::source_location where) { KIT::error(KIT::ERROR_INVALID_IMAGE, where); }

void PngDecodingDataStream::refillSlow() {
    while (count_ <= 56) {
        if (inLeft_ >= 8 && count_ <= 55) {
            uint64_t v = 0;
            for (int i = 7; i >= 0; --i) v = (v << 8) | in_[i];
            int bytes = (63 - count_) >> 3;
            bits_ |= v << count_;
            in_ += bytes;
            inLeft_ -= bytes;
            count_ += bytes * 8;
            continue;
        }
        if (inLeft_ == 0 && source_) {
            inLeft_ = source_->nextRun(&in_, 1 << 16);
            if (inLeft_ == 0) source_ = nullptr;  // the data has ended; never ask again
        }
        if (inLeft_ == 0) {
            // Past the end: zero bits that may be looked at but not used.
            count_ += 8;
            padding_ += 8;
            continue;
        }
        bits_ |= static_cast<uint64_t>(*in_++) << count_;
        --inLeft_;
        count_ += 8;
    }
}

namespace {

#if defined(__x86_64__) && defined(__GNUC__)
// The sum of the eight 32-bit lanes.
[[gnu::target("avx2")]] uint32_t sum256(__m256i v) {
    __m128i h = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    h = _mm_add_epi32(h, _mm_shuffle_epi32(h, _MM_SHUFFLE(1, 0, 3, 2)));
    h = _mm_add_epi32(h, _mm_shuffle_epi32(h, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(h));
}

// Adds the whole 32-byte steps of the k bytes at p to the two sums, as the
// SSE2 steps in adler32 do, a step's 32 bytes in one register: s1 gains their sum, s2
// gains 32 * s1 (s1 before the step) plus each byte weighted by 32 down to
// 1, the weighted pairs summed in 16 bits (255 * 63 fits). Leaves p and k
// after the steps. Both sums must fit 32 bits over the k bytes.
[[gnu::target("avx2")]] void adlerSteps256(uint32_t& s1, uint32_t& s2, const uint8_t*& p, size_t& k) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14,
                                             13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m256i ones = _mm256_set1_epi16(1);
    __m256i v1 = _mm256_setr_epi32(static_cast<int>(s1), 0, 0, 0, 0, 0, 0, 0);
    __m256i v2 = _mm256_setr_epi32(static_cast<int>(s2), 0, 0, 0, 0, 0, 0, 0);
    __m256i before = zero;  // the sum of s1 before every step
    for (; k >= 32; k -= 32, p += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        before = _mm256_add_epi32(before, v1);
        v1 = _mm256_add_epi32(v1, _mm256_sad_epu8(bytes, zero));
        v2 = _mm256_add_epi32(v2, _mm256_madd_epi16(_mm256_maddubs_epi16(bytes, weights), ones));
    }
    v2 = _mm256_add_epi32(v2, _mm256_slli_epi32(before, 5));
    s1 = sum256(v1);
    s2 = sum256(v2);
}
#endif

}  // namespace

uint32_t PngDecodingDataStream::adler32(const uint8_t* p, size_t n, uint32_t a) {
    constexpr uint32_t Base = 65521;
    // The longest run after which both sums still fit 32 bits before the
    // modulo, whatever the bytes.
    constexpr size_t MaxRun = 5552;
    uint32_t s1 = a & 0xFFFF, s2 = a >> 16;
    while (n) {
        size_t k = std::min(n, MaxRun);
        n -= k;
#if defined(__x86_64__) && defined(__GNUC__)
        if (k >= 32 && processorHasAvx2()) adlerSteps256(s1, s2, p, k);
#endif
#if defined(__SSE2__)
        // 32 bytes a step: s1 gains their sum, s2 gains 32 * s1 (s1 before
        // the step) plus each byte weighted by 32 down to 1. The two halves'
        // weighted sums go to two accumulators, two chains that overlap.
        if (k >= 32) {
            const __m128i zero = _mm_setzero_si128();
            const __m128i weights[4] = {
                _mm_setr_epi16(32, 31, 30, 29, 28, 27, 26, 25), _mm_setr_epi16(24, 23, 22, 21, 20, 19, 18, 17),
                _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9), _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1)};
            __m128i v1 = _mm_cvtsi32_si128(static_cast<int>(s1));
            __m128i v2 = _mm_cvtsi32_si128(static_cast<int>(s2)), v2b = zero;
            __m128i before = zero;  // the sum of s1 before every step
            for (; k >= 32; k -= 32, p += 32) {
                const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
                before = _mm_add_epi32(before, v1);
                v1 = _mm_add_epi32(v1, _mm_add_epi32(_mm_sad_epu8(first, zero), _mm_sad_epu8(second, zero)));
                v2 = _mm_add_epi32(v2, _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(first, zero), weights[0]),
                                                     _mm_madd_epi16(_mm_unpackhi_epi8(first, zero), weights[1])));
                v2b = _mm_add_epi32(v2b, _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(second, zero), weights[2]),
                                                       _mm_madd_epi16(_mm_unpackhi_epi8(second, zero), weights[3])));
            }
            v2 = _mm_add_epi32(_mm_add_epi32(v2, v2b), _mm_slli_epi32(before, 5));
            const auto sum = [](__m128i v) {
                v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
                v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
                return static_cast<uint32_t>(_mm_cvtsi128_si32(v));
            };
            s1 = sum(v1);
            s2 = sum(v2);
        }
#endif
        for (; k >= 8; k -= 8, p += 8) {
            s1 += p[0];
            s2 += s1;
            s1 += p[1];
            s2 += s1;
            s1 += p[2];
            s2 += s1;
            s1 += p[3];
            s2 += s1;
            s1 += p[4];
            s2 += s1;
            s1 += p[5];
            s2 += s1;
            s1 += p[6];
            s2 += s1;
            s1 += p[7];
            s2 += s1;
        }
        while (k--) {
            s1 += *p++;
            s2 += s1;
        }
        s1 %= Base;
        s2 %= Base;
    }
    return (s2 << 16) | s1;
}

namespace {

// The largest window the format has: bytes kept before new output.
constexpr size_t History = 32768;
// Bytes inflated a call at least: the window moves to the buffer's start
// once for each, and all of it stays in cache for the reader. A sixteenth
// of the image within these bounds: a large image moves its window seldom,
// and a small one's buffer adds few pages to the image's own (a page's
// first touch costs more than moving the window a few more times).
constexpr size_t MinRoom = size_t(1) << 14, MaxRoom = size_t(1) << 16;

}  // namespace

void PngDecodingDataStream::fill(size_t n) {
    while (end_ - ready_ < n) {
        if (finished_) fail();  // the reader asks for more than the image holds
        inflateMore(n);
    }
}

void PngDecodingDataStream::inflateMore(size_t n) {
    // The window and the bytes not yet read move to the buffer's start
    // (once it holds more than the window, a window's worth always lies
    // before new output, so a match never reaches past the buffer's start).
    const size_t keepFrom = end_ > History ? std::min(ready_, end_ - History) : 0;
    if (keepFrom > 0) {
        std::memmove(buffer_.get(), buffer_.get() + keepFrom, end_ - keepFrom);
        ready_ -= keepFrom;
        end_ -= keepFrom;
    }
    const size_t left = expected_ - produced_;
    const size_t room = std::clamp(expected_ / 16, MinRoom, MaxRoom);
    const size_t need = end_ + std::min(std::max(n, room), left) + PngLzBlockReader::PauseRoom;
    if (size_ < need) {
        // Sized for every later call that asks for no more (what stays at
        // the start is the window, or bytes not read yet, fewer than
        // asked), or for the rest of a small image; not cleared, as only
        // bytes written are read, so pages it never needs are never touched.
        const size_t size = std::max(
            need, std::min(std::max(History, n) + std::max(n, room), end_ + left) + PngLzBlockReader::PauseRoom);
        auto larger = std::make_unique_for_overwrite<uint8_t[]>(size);
        if (end_ > 0) std::memcpy(larger.get(), buffer_.get(), end_);
        buffer_ = std::move(larger);
        size_ = size;
    }
    uint8_t* const base = buffer_.get();
    uint8_t* const from = base + end_;
    uint8_t* const end = left <= size_ - end_ ? from + left : base + size_;
    // The rest of the image fits: the data must end exactly at its end.
    uint8_t* const pause = end == from + left ? end : end - PngLzBlockReader::PauseRoom;
    uint8_t* const to = inflater_->inflate(base, from, pause, end);
    const size_t made = static_cast<size_t>(to - from);
    adler_ = adler32(from, made, adler_);
    produced_ += made;
    end_ += made;
    if (inflater_->finished()) finish();
}

void PngDecodingDataStream::finish() {
    if (produced_ != expected_) fail();  // the data ended before the image did
    uint32_t stored = 0;
    for (int i = 0; i < 4; ++i) stored = (stored << 8) | static_cast<uint32_t>(readAlignedByte());
    if (stored != adler_) fail();
    finished_ = true;
}

void PngDecodingDataStream::inflateAll(uint8_t* to) {
    QL_INVARIANT(produced_ == 0 && end_ == 0);
    // Up to the final block, and never past the image's end.
    uint8_t* const end = to + expected_;
    const size_t made = static_cast<size_t>(inflater_->inflate(to, to, end, end) - to);
    adler_ = adler32(to, made, adler_);
    produced_ = made;
    if (!inflater_->finished()) fail();
    finish();
}

const uint8_t* PngDecodingDataStream::next(size_t n) {
    if (end_ - ready_ < n) fill(n);
    const uint8_t* p = buffer_.get() + ready_;
    ready_ += n;
    return p;
}

void PngDecodingDataStream::readBytes(uint8_t* to, size_t n) {
    while (n > 0) {
        // Pieces no longer than the window: what stays at the buffer's
        // start is then never longer than the window either, and the
        // buffer keeps its first size.
        const size_t k = std::min(n, History);
        std::memcpy(to, next(k), k);
        to += k;
        n -= k;
    }
}

int PngDecodingDataStream::read() { return *next(1); }

int PngDecodingDataStream::readRange(std::span<uint8_t> b, int off, int len) {
    checkRange(b, off, len);
    if (len == 0) return 0;
    readBytes(b.data() + off, static_cast<size_t>(len));
    return len;
}

void PngDecodingDataStream::close() {
    // Taking every byte ends the data; with nothing to take (an empty
    // image) the data is still read to its end.
    if (!finished_ && produced_ == expected_) inflateMore(0);
    if (!finished_ || ready_ != end_) fail();
}

}  // namespace kit::internal::image
