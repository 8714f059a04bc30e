#include "kit/internal/image/PngChunk.h"

#include <cstdio>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "kit/internal/image/FileFormat.h"
#include "kit/internal/image/PngIdatChunk.h"
#include "kit/internal/image/PngIendChunk.h"
#include "kit/internal/image/PngIhdrChunk.h"
#include "kit/internal/image/PngPlteChunk.h"
#include "kit/internal/image/PngTrnsChunk.h"
#include "kit/internal/image/Processor.h"

namespace kit::internal::image {

namespace {

// Eight tables: the CRC of a byte followed by k zero bytes, so eight bytes
// are folded in per step.
struct CrcTable {
    uint32_t t[256];
    uint32_t s[8][256];
    CrcTable() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            t[i] = c;
            s[0][i] = c;
        }
        for (int k = 1; k < 8; ++k)
            for (int i = 0; i < 256; ++i) s[k][i] = (s[k - 1][i] >> 8) ^ t[s[k - 1][i] & 0xFF];
    }
};
const CrcTable crcTable;

bool isUpper(uint8_t c) { return c >= 'A' && c <= 'Z'; }
bool isLetter(uint8_t c) { return isUpper(c) || (c >= 'a' && c <= 'z'); }

}  // namespace

namespace {

uint32_t crc32Tables(uint32_t crc, const uint8_t* p, size_t n) {
    const auto& s = crcTable.s;
    for (; n >= 8; n -= 8, p += 8) {
        uint32_t lo = crc ^ (p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
        crc = s[7][lo & 0xFF] ^ s[6][(lo >> 8) & 0xFF] ^ s[5][(lo >> 16) & 0xFF] ^ s[4][lo >> 24] ^ s[3][p[4]] ^
              s[2][p[5]] ^ s[1][p[6]] ^ s[0][p[7]];
    }
    for (; n; --n) crc = crcTable.t[(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return crc;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Carry-less multiplication folds sixteen bytes at a time into a 128-bit
// remainder with the same CRC. Bit j of a 128-bit block as loaded is the
// coefficient of x^(127 - j) (the CRC takes each byte's low bit first). A
// block x = H x^64 + L (H its first eight bytes) followed by d more bits
// has the CRC of H (x^(d+64) mod P) + L (x^d mod P) placed d bits on: the
// product of a 64-bit half and a constant stored as bits 1..32 (bit j the
// coefficient of x^(32 - j)) lands 32 bits short of that place, so the
// constants are x^(d+32) and x^(d-32) mod P.
struct FoldConstants {
    uint64_t next[2], fourAhead[2];
    // x^k mod P, stored as above.
    static constexpr uint64_t power(int k) {
        uint64_t r = 1;
        for (int i = 0; i < k; ++i) {
            r <<= 1;
            if (r & 0x100000000u) r ^= 0x104C11DB7u;  // P, highest power first
        }
        uint64_t reflected = 0;
        for (int b = 0; b < 32; ++b) reflected |= ((r >> b) & 1) << (31 - b);
        return reflected << 1;
    }
    constexpr FoldConstants() : next{power(128 + 32), power(128 - 32)}, fourAhead{power(512 + 32), power(512 - 32)} {}
};
constexpr FoldConstants foldConstants;

[[gnu::target("pclmul")]] __m128i fold(__m128i x, __m128i constants, __m128i following) {
    const __m128i h = _mm_clmulepi64_si128(x, constants, 0x00);
    const __m128i l = _mm_clmulepi64_si128(x, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(h, l), following);
}

// The CRC of n bytes (64 or more), folded four blocks at a time while 64
// bytes follow (four chains the processor overlaps), then one at a time;
// the last remainder and the bytes after the last whole block go through
// the tables.
[[gnu::target("pclmul")]] uint32_t crc32Folded(uint32_t crc, const uint8_t* p, size_t n) {
    const auto load = [](const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
    const __m128i next =
        _mm_set_epi64x(static_cast<long long>(foldConstants.next[1]), static_cast<long long>(foldConstants.next[0]));
    const __m128i fourAhead = _mm_set_epi64x(static_cast<long long>(foldConstants.fourAhead[1]),
                                             static_cast<long long>(foldConstants.fourAhead[0]));
    __m128i x[4] = {_mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc))), load(p + 16), load(p + 32),
                    load(p + 48)};
    p += 64;
    n -= 64;
    for (; n >= 64; p += 64, n -= 64)
        for (int k = 0; k < 4; ++k) x[k] = fold(x[k], fourAhead, load(p + 16 * k));
    __m128i r = fold(fold(fold(x[0], next, x[1]), next, x[2]), next, x[3]);
    for (; n >= 16; p += 16, n -= 16) r = fold(r, next, load(p));
    alignas(16) uint8_t rest[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(rest), r);
    return crc32Tables(crc32Tables(0, rest, 16), p, n);
}
#endif

}  // namespace

uint32_t PngChunk::crc32(uint32_t crc, const uint8_t* p, size_t n) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // Shorter runs are not worth the set-up.
    if (n >= 64 && processorHasPclmul()) return crc32Folded(crc, p, n);
#endif
    return crc32Tables(crc, p, n);
}

PngChunk::PngChunk(std::vector<uint8_t> reference) : reference_(std::move(reference)) {
    if (reference_.size() < 4) KIT::error(KIT::ERROR_INVALID_IMAGE);
    length_ = getInt32(0);
}

Ref<PngChunk> PngChunk::withLength(int n) {
    if (n < 0) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    auto c = make<PngChunk>(std::vector<uint8_t>(static_cast<size_t>(n) + 12, 0));
    c->setLength(n);
    return c;
}

int PngChunk::getInt16(size_t o) const {
    if (o + 2 > reference_.size()) KIT::error(KIT::ERROR_INVALID_IMAGE);
    return static_cast<int16_t>((reference_[o] << 8) | reference_[o + 1]);
}
void PngChunk::setByte(size_t o, int v) {
    if (o >= reference_.size()) KIT::error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    reference_[o] = static_cast<uint8_t>(v);
}
void PngChunk::setInt16(size_t o, int v) {
    setByte(o, v >> 8);
    setByte(o + 1, v);
}
int PngChunk::getInt32(size_t o) const {
    if (o + 4 > reference_.size()) KIT::error(KIT::ERROR_INVALID_IMAGE);
    return static_cast<int>((static_cast<uint32_t>(reference_[o]) << 24) | (reference_[o + 1] << 16) |
                            (reference_[o + 2] << 8) | reference_[o + 3]);
}
void PngChunk::setInt32(size_t o, int v) {
    for (int i = 0; i < 4; ++i) setByte(o + i, static_cast<int>(static_cast<uint32_t>(v) >> (24 - 8 * i)));
}
void PngChunk::setLength(int n) {
    setInt32(0, n);
    length_ = n;
}
PngChunk::Type PngChunk::getTypeBytes() const {
    if (reference_.size() < 8) KIT::error(KIT::ERROR_INVALID_IMAGE);
    return {reference_[4], reference_[5], reference_[6], reference_[7]};
}
void PngChunk::setTypeBytes(const std::vector<uint8_t>& type) {
    if (type.size() != 4) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    for (int i = 0; i < 4; ++i) setByte(4 + static_cast<size_t>(i), type[i]);
}
std::span<const uint8_t> PngChunk::dataBytes() const {
    if (length_ < 0 || reference_.size() < static_cast<size_t>(length_) + 12)
        KIT::error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    return std::span<const uint8_t>(reference_).subspan(8, static_cast<size_t>(length_));
}
std::vector<uint8_t> PngChunk::getData() const {
    const std::span<const uint8_t> d = dataBytes();
    return std::vector<uint8_t>(d.begin(), d.end());
}
void PngChunk::setData(const std::vector<uint8_t>& data) {
    if (data.size() > static_cast<size_t>(INT32_MAX)) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // Longer data grows the array and shorter data shrinks it: what follows
    // the CRC would otherwise be taken for part of the chunk.
    reference_.resize(data.size() + 12);
    setLength(static_cast<int>(data.size()));
    std::copy(data.begin(), data.end(), reference_.begin() + 8);
    setCrc(computeCrc());
}
uint32_t PngChunk::getCrc() const { return static_cast<uint32_t>(getInt32(8 + static_cast<size_t>(length_))); }
void PngChunk::setCrc(uint32_t crc) { setInt32(8 + static_cast<size_t>(length_), static_cast<int>(crc)); }

uint32_t PngChunk::computeCrc() const {
    if (length_ < 0 || reference_.size() < static_cast<size_t>(length_) + 8) KIT::error(KIT::ERROR_INVALID_IMAGE);
    return crc32(0xFFFFFFFFu, reference_.data() + 4, static_cast<size_t>(length_) + 4) ^ 0xFFFFFFFFu;
}

bool PngChunk::typeIs(const Type& t) const { return getTypeBytes() == t; }
bool PngChunk::isCritical() const { return isUpper(getTypeBytes()[0]); }

int PngChunk::getKind() const {
    Type t = getTypeBytes();
    if (t == Type{'I', 'H', 'D', 'R'}) return IHDR;
    if (t == Type{'P', 'L', 'T', 'E'}) return PLTE;
    if (t == Type{'I', 'D', 'A', 'T'}) return IDAT;
    if (t == Type{'I', 'E', 'N', 'D'}) return IEND;
    if (t == Type{'t', 'R', 'N', 'S'}) return TRNS;
    return OTHER;
}

void PngChunk::validateGeneric() {
    if (reference_.size() < 12) KIT::error(KIT::ERROR_INVALID_IMAGE);
    Type t = getTypeBytes();
    if (!isUpper(t[2])) KIT::error(KIT::ERROR_INVALID_IMAGE);
    for (uint8_t c : t)
        if (!isLetter(c)) KIT::error(KIT::ERROR_INVALID_IMAGE);
    if (!crcMatches()) KIT::error(KIT::ERROR_INVALID_IMAGE);
}

void PngChunk::validate(PngFileReadState&, const PngIhdrChunk*) { validateGeneric(); }

std::string PngChunk::toString() const {
    Type t = getTypeBytes();
    char crc[16];
    std::snprintf(crc, sizeof crc, "%X", getCrc());
    return "{\n\tLength: " + std::to_string(length_) + "\n\tType: " + std::string(t.begin(), t.end()) +
           describeContents() + "\n\tCRC: " + crc + "\n}";
}

Ref<PngChunk> PngChunk::readNext(LEDataInputStream& stream) {
    try {
        std::vector<uint8_t> head(8);
        int n = stream.readRange(head, 0, 8);
        if (n > 0) stream.unread(std::vector<uint8_t>(head.begin(), head.begin() + n));
        if (n != 8) return nullptr;
        PngChunk probe(head);
        // A negative or oversized length cannot be a real chunk; the data is
        // read in bounded pieces so a lying length costs no more memory than
        // the bytes that are really there.
        int64_t size = static_cast<int64_t>(probe.length_) + 12;
        if (probe.length_ < 0 || size > FileFormat::maxImageBytes) return nullptr;
        std::vector<uint8_t> whole = stream.readUpTo(static_cast<size_t>(size));
        if (static_cast<int64_t>(whole.size()) != size) return nullptr;
        switch (probe.getKind()) {
        case IHDR: return make<PngIhdrChunk>(std::move(whole));
        case PLTE: return make<PngPlteChunk>(std::move(whole));
        case IDAT: return make<PngIdatChunk>(std::move(whole));
        case IEND: return make<PngIendChunk>(std::move(whole));
        case TRNS: return make<PngTrnsChunk>(std::move(whole));
        default: return make<PngChunk>(std::move(whole));
        }
    } catch (const kithelper::IOException&) {
        return nullptr;
    }
}

// --- IDAT and IEND -------------------------------------------------------------

void PngIdatChunk::validate(PngFileReadState& s, const PngIhdrChunk* h) {
    if (!s.seenHeader || !h || (h->requiresPalette() && !s.seenPalette) || s.seenEnd)
        KIT::error(KIT::ERROR_INVALID_IMAGE);
    s.seenData = true;
    validateGeneric();
}

PngIendChunk::PngIendChunk() : PngChunk(std::vector<uint8_t>(12, 0)) {
    setLength(0);
    setTypeBytes({'I', 'E', 'N', 'D'});
    setCrc(computeCrc());
}

void PngIendChunk::validate(PngFileReadState& s, const PngIhdrChunk* h) {
    if (!s.seenHeader || !h || (h->requiresPalette() && !s.seenPalette) || !s.seenData || s.seenEnd)
        KIT::error(KIT::ERROR_INVALID_IMAGE);
    s.seenEnd = true;
    validateGeneric();
    if (length_ != 0) KIT::error(KIT::ERROR_INVALID_IMAGE);
}

}  // namespace kit::internal::image
