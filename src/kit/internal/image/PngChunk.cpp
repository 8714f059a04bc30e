#include "kit/internal/image/PngChunk.h"

#include <cstdio>

#include "kit/internal/image/FileFormat.h"
#include "kit/internal/image/PngIdatChunk.h"
#include "kit/internal/image/PngIendChunk.h"
#include "kit/internal/image/PngIhdrChunk.h"
#include "kit/internal/image/PngPlteChunk.h"
#include "kit/internal/image/PngTrnsChunk.h"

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

uint32_t PngChunk::crc32(uint32_t crc, const uint8_t* p, size_t n) {
    const auto& s = crcTable.s;
    for (; n >= 8; n -= 8, p += 8) {
        uint32_t lo = crc ^ (p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
        crc = s[7][lo & 0xFF] ^ s[6][(lo >> 8) & 0xFF] ^ s[5][(lo >> 16) & 0xFF] ^ s[4][lo >> 24] ^ s[3][p[4]] ^
              s[2][p[5]] ^ s[1][p[6]] ^ s[0][p[7]];
    }
    for (; n; --n) crc = crcTable.t[(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return crc;
}

PngChunk::PngChunk(std::vector<uint8_t> reference) : reference_(std::move(reference)) {
    if (reference_.size() < 4) KIT::error(KIT::ERROR_INVALID_IMAGE);
    length_ = getInt32(0);
}

Ref<PngChunk> PngChunk::withLength(int n) {
    auto c = make<PngChunk>(std::vector<uint8_t>(static_cast<size_t>(n) + 12, 0));
    c->setLength(n);
    return c;
}

int PngChunk::getInt16(size_t o) const {
    if (o + 2 > reference_.size()) KIT::error(KIT::ERROR_INVALID_IMAGE);
    return static_cast<int16_t>((reference_[o] << 8) | reference_[o + 1]);
}
void PngChunk::setInt16(size_t o, int v) {
    reference_.at(o) = static_cast<uint8_t>(v >> 8);
    reference_.at(o + 1) = static_cast<uint8_t>(v);
}
int PngChunk::getInt32(size_t o) const {
    if (o + 4 > reference_.size()) KIT::error(KIT::ERROR_INVALID_IMAGE);
    return static_cast<int>((static_cast<uint32_t>(reference_[o]) << 24) | (reference_[o + 1] << 16) |
                            (reference_[o + 2] << 8) | reference_[o + 3]);
}
void PngChunk::setInt32(size_t o, int v) {
    for (int i = 0; i < 4; ++i) reference_.at(o + i) = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (24 - 8 * i));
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
    for (int i = 0; i < 4; ++i) reference_.at(4 + i) = type[i];
}
std::vector<uint8_t> PngChunk::getData() const {
    if (length_ < 0 || reference_.size() < static_cast<size_t>(length_) + 12) KIT::error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    return std::vector<uint8_t>(reference_.begin() + 8, reference_.begin() + 8 + length_);
}
void PngChunk::setData(const std::vector<uint8_t>& data) {
    if (reference_.size() < data.size() + 12) reference_.resize(data.size() + 12);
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
