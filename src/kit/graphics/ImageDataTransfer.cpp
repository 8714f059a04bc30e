// The pixel-transfer routines of ImageData.
//
// All four share one frame: a nearest-neighbour stepper in 16.16 fixed point
// walks the destination rectangle (mirrored when asked) and samples the
// source rectangle and the alpha data, which are always read left to right
// and top to bottom. Each routine supplies what to do with one sampled pixel.
//
// Positions in direct buffers count bytes; positions in index buffers count
// pixels (the byte stride is turned into a pixel stride). Before anything is
// written, every rectangle and alpha position the stepper will reach is
// checked against its buffer, so a bad request returns without writing
// instead of reading or writing outside the arrays.
#include <algorithm>
#include <mutex>

#include "kit/graphics/ImageData.h"

namespace kit::graphics {

namespace {

using Bytes = std::span<const uint8_t>;
using MutBytes = std::span<uint8_t>;

constexpr int OPAQUE = 0x10000;

// a * b + c, or -1 when that does not fit 64 bits. The positions the checks
// work out come from the caller's values, which may be at int's extremes;
// -1 is no position any check accepts.
int64_t mulAdd(int64_t a, int64_t b, int64_t c) {
    int64_t product = 0, sum = 0;
    if (__builtin_mul_overflow(a, b, &product) || __builtin_add_overflow(product, c, &sum)) return -1;
    return sum;
}

enum class DirectFormat { D8, D16Msb, D16Lsb, D24, D32Msb, D32Lsb, None };
enum class IndexFormat { I8, I4, I2, I1Msb, I1Lsb, None };

DirectFormat directFormat(int depth, int order) {
    switch (depth) {
    case 8: return DirectFormat::D8;
    case 16: return order == 1 ? DirectFormat::D16Msb : DirectFormat::D16Lsb;
    case 24: return DirectFormat::D24;
    case 32: return order == 1 ? DirectFormat::D32Msb : DirectFormat::D32Lsb;
    default: return DirectFormat::None;
    }
}

IndexFormat indexFormat(int depth, int order) {
    switch (depth) {
    case 8: return IndexFormat::I8;
    case 4: return IndexFormat::I4;
    case 2: return IndexFormat::I2;
    case 1: return order == 1 ? IndexFormat::I1Msb : IndexFormat::I1Lsb;
    default: return IndexFormat::None;
    }
}

uint32_t readDirect(DirectFormat f, const uint8_t* p) {
    switch (f) {
    case DirectFormat::D8: return p[0];
    case DirectFormat::D16Msb: return uint32_t{p[0]} << 8 | p[1];
    case DirectFormat::D16Lsb: return uint32_t{p[1]} << 8 | p[0];
    case DirectFormat::D24: return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    case DirectFormat::D32Msb: return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
    default: return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    }
}

void writeDirect(DirectFormat f, uint8_t* p, uint32_t v) {
    switch (f) {
    case DirectFormat::D8: p[0] = static_cast<uint8_t>(v); break;
    case DirectFormat::D16Msb:
        p[0] = static_cast<uint8_t>(v >> 8);
        p[1] = static_cast<uint8_t>(v);
        break;
    case DirectFormat::D16Lsb:
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        break;
    case DirectFormat::D24:
        p[0] = static_cast<uint8_t>(v >> 16);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v);
        break;
    case DirectFormat::D32Msb:
        p[0] = static_cast<uint8_t>(v >> 24);
        p[1] = static_cast<uint8_t>(v >> 16);
        p[2] = static_cast<uint8_t>(v >> 8);
        p[3] = static_cast<uint8_t>(v);
        break;
    default:
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
        p[3] = static_cast<uint8_t>(v >> 24);
        break;
    }
}

int indexShift(IndexFormat f, int64_t p) {
    switch (f) {
    case IndexFormat::I4: return (p & 1) ? 0 : 4;
    case IndexFormat::I2: return 6 - 2 * static_cast<int>(p & 3);
    case IndexFormat::I1Msb: return 7 - static_cast<int>(p & 7);
    case IndexFormat::I1Lsb: return static_cast<int>(p & 7);
    default: return 0;
    }
}

int64_t indexByte(IndexFormat f, int64_t p) {
    switch (f) {
    case IndexFormat::I8: return p;
    case IndexFormat::I4: return p >> 1;
    case IndexFormat::I2: return p >> 2;
    default: return p >> 3;
    }
}

int indexBits(IndexFormat f) {
    switch (f) {
    case IndexFormat::I8: return 0xFF;
    case IndexFormat::I4: return 0x0F;
    case IndexFormat::I2: return 0x03;
    default: return 0x01;
    }
}

int readIndex(IndexFormat f, const uint8_t* data, int64_t p) {
    return (data[indexByte(f, p)] >> indexShift(f, p)) & indexBits(f);
}

void writeIndex(IndexFormat f, uint8_t* data, int64_t p, int index) {
    uint8_t& b = data[indexByte(f, p)];
    int s = indexShift(f, p), bits = indexBits(f);
    b = static_cast<uint8_t>((b & ~(bits << s)) | ((index & bits) << s));
}

// One colour channel under a mask: contiguous run of at most 8 bits.
struct Channel {
    int shift = 0;
    int width = 0;
    bool valid = true;

    explicit Channel(uint32_t mask) {
        shift = ImageData::maskShift(mask);
        width = ImageData::maskWidth(mask, shift);
        valid = width <= 8;
    }
    int read(uint32_t pixel) const {
        uint32_t v = (pixel >> shift) & ((1u << width) - 1);
        return ImageData::widenToEight()[static_cast<size_t>(width)][v];
    }
    uint32_t write(int value) const {
        if (width == 0) return 0;
        return static_cast<uint32_t>(value >> (8 - width)) << shift;
    }
};

struct Masks {
    Channel r, g, b;
    explicit Masks(const ImageData::DirectColors& c) : r(c.redMask), g(c.greenMask), b(c.blueMask) {}
    bool valid() const { return r.valid && g.valid && b.valid; }
};

struct Color {
    int r = 0, g = 0, b = 0;
    friend bool operator==(const Color&, const Color&) = default;
};

// Three palette arrays; entries outside an array read as 0, so a palette
// shorter than its indexes cannot be read past its end.
struct Palette : ImageData::IndexColors {
    bool present() const { return !reds.empty(); }
    static int at(Bytes a, int i) {
        return i >= 0 && static_cast<size_t>(i) < a.size() ? a[static_cast<size_t>(i)] : 0;
    }
    Color color(int i) const { return {at(reds, i), at(greens, i), at(blues, i)}; }
    // 2 to the depth, lowered to the red array's length when that is shorter.
    int size(int depth) const {
        int n = 1 << depth;
        if (!reds.empty() && reds.size() < static_cast<size_t>(n)) n = static_cast<int>(reds.size());
        return n;
    }
    bool sameArrays(const Palette& o) const {
        auto same = [](Bytes a, Bytes b) { return a.data() == b.data() && a.size() == b.size(); };
        if (reds.empty() && greens.empty() && blues.empty() && o.reds.empty() && o.greens.empty() && o.blues.empty())
            return true;
        return same(reds, o.reds) && same(greens, o.greens) && same(blues, o.blues);
    }
};

Color blend(Color s, Color d, int weight) {
    auto mix = [weight](int sv, int dv) { return dv + (((sv - dv) * weight) >> 16); };
    return {mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b)};
}

int nearestIndex(const Palette& p, int size, Color c, int* distance = nullptr) {
    int best = 0, bestDistance = 0x7FFFFFFF;
    for (int j = 0; j < size; ++j) {
        Color e = p.color(j);
        int dr = e.r - c.r, dg = e.g - c.g, db = e.b - c.b;
        int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            best = j;
            bestDistance = d;
            if (d == 0) break;
        }
    }
    if (distance) *distance = bestDistance;
    return best;
}

// What the alpha mode makes of each pixel.
struct Alpha {
    int mode = 0;  // the mode in force, or 0 for a constant weight
    int weight = OPAQUE;  // the constant weight
    Bytes data;
    int64_t stride = 0;  // bytes, or bits in mode -4
    int64_t position = 0;  // of the first source pixel
    bool run = true;  // false: the routine returns without writing

    Alpha(int op, const ImageData::AlphaRule& rule, bool indexSource) : data(rule.data) {
        const int alphaMode = rule.mode, alphaStride = rule.bytesPerLine, ax = rule.x, ay = rule.y;
        if (alphaMode == 0) {
            run = false;
            return;
        }
        if (!(op & ImageData::TRANSFER_ALPHA)) return;
        switch (alphaMode) {
        case ImageData::ALPHA_SEPARATE_BYTES:
        case ImageData::ALPHA_MASK_BYTES:
            if (data.empty()) return;
            mode = alphaMode;
            stride = alphaStride;
            position = int64_t{ay} * alphaStride + ax;
            return;
        case ImageData::ALPHA_MASK_BITS:
            if (data.empty()) return;
            mode = alphaMode;
            stride = int64_t{alphaStride} * 8;
            position = mulAdd(ay, stride, ax);
            return;
        case ImageData::ALPHA_MASK_INDEXES:
            if (!indexSource) {
                run = false;
                return;
            }
            if (data.empty()) return;
            mode = alphaMode;
            return;
        case ImageData::ALPHA_MASK_COLORS:
            if (data.empty()) return;
            mode = alphaMode;
            return;
        case ImageData::ALPHA_FROM_SOURCE: mode = alphaMode; return;
        default:
            // A constant weight is 1..255; any other value names no mode,
            // and as a weight it would overflow the blend.
            if (alphaMode < 1 || alphaMode > 255) {
                run = false;
                return;
            }
            weight = alphaMode * 65536 / 255;
            return;
        }
    }

    bool perPixel() const { return mode != 0; }
    bool opaque() const { return mode == 0 && weight == OPAQUE; }
    bool isMaskMode() const {
        return mode == ImageData::ALPHA_MASK_BYTES || mode == ImageData::ALPHA_MASK_BITS ||
               mode == ImageData::ALPHA_MASK_INDEXES || mode == ImageData::ALPHA_MASK_COLORS;
    }

    // Whether every alpha position the stepper reaches lies inside the data.
    bool covers(int srcWidth, int srcHeight) const {
        if (mode != ImageData::ALPHA_SEPARATE_BYTES && mode != ImageData::ALPHA_MASK_BYTES &&
            mode != ImageData::ALPHA_MASK_BITS)
            return true;
        if (position < 0 || stride < 0) return false;
        int64_t last = mulAdd(srcHeight - 1, stride, position + srcWidth - 1);
        if (last < 0) return false;
        if (mode == ImageData::ALPHA_MASK_BITS) last /= 8;
        return last < static_cast<int64_t>(data.size());
    }

    // The weight of one pixel at alpha position `at`. `index` is the pixel's
    // palette index (-1 for a direct source), `c` its colour.
    int weightAt(int64_t at, int index, Color c) const {
        switch (mode) {
        case 0: return weight;
        case ImageData::ALPHA_SEPARATE_BYTES: return data[static_cast<size_t>(at)] * 65536 / 255;
        case ImageData::ALPHA_MASK_BYTES: return data[static_cast<size_t>(at)] != 0 ? OPAQUE : 0;
        case ImageData::ALPHA_MASK_BITS: return (data[static_cast<size_t>(at / 8)] >> (7 - (at & 7)) & 1) ? OPAQUE : 0;
        case ImageData::ALPHA_MASK_INDEXES:
            return std::find(data.begin(), data.end(), static_cast<uint8_t>(index)) != data.end() ? 0 : OPAQUE;
        case ImageData::ALPHA_MASK_COLORS:
            for (size_t i = 0; i + 2 < data.size(); i += 3)
                if (data[i] == c.r && data[i + 1] == c.g && data[i + 2] == c.b) return 0;
            return OPAQUE;
        default:
            // From the source's alpha channel: a direct source's alpha mask is
            // fixed at 0, so it reads 0; an index source has no alpha channel,
            // so its pixels count as opaque.
            return index < 0 ? 0 : OPAQUE;
        }
    }
};

int64_t scaleStep(int srcSize, int destSize) {
    if (destSize == 1) return 0;
    return (int64_t{srcSize} * 65536 - 1) / (destSize - 1);
}

// An index buffer: positions and the stride count pixels.
struct IndexSide {
    int64_t stride;  // pixels per row
    int depth;

    template <typename Region>
    explicit IndexSide(const Region& r) : stride(int64_t{r.bytesPerLine} * 8 / r.depth), depth(r.depth) {}

    // Whether the region's rectangle lies inside its buffer.
    template <typename Region>
    bool contains(const Region& r) const {
        if (r.x < 0 || r.y < 0 || r.width < 1 || r.height < 1 || stride < 0) return false;
        int64_t lastPixel = mulAdd(int64_t{r.y} + r.height - 1, stride, int64_t{r.x} + r.width - 1);
        int64_t lastBit = lastPixel < 0 ? -1 : mulAdd(lastPixel, depth, depth - 1);
        return lastBit >= 0 && lastBit / 8 < static_cast<int64_t>(r.data.size());
    }
    // Whether the region can take a rectangle of pixels: inside its buffer,
    // and with rows that do not overlap, so the work is bounded by the
    // buffer whatever height is asked.
    template <typename Region>
    bool receives(const Region& r) const {
        return contains(r) && (r.height == 1 || stride >= r.width);
    }
    // The position of the rectangle's first pixel.
    template <typename Region>
    int64_t start(const Region& r) const {
        return int64_t{r.y} * stride + r.x;
    }
};

// A direct buffer: positions and the stride count bytes.
struct DirectSide {
    int64_t bpp;  // bytes per pixel
    int64_t stride;  // bytes per row

    template <typename Region>
    explicit DirectSide(const Region& r) : bpp(r.depth / 8), stride(r.bytesPerLine) {}

    // Whether the region's rectangle lies inside its buffer.
    template <typename Region>
    bool contains(const Region& r) const {
        if (r.x < 0 || r.y < 0 || r.width < 1 || r.height < 1 || stride < 0) return false;
        int64_t end = mulAdd(int64_t{r.y} + r.height - 1, stride, (int64_t{r.x} + r.width) * bpp);
        return end >= 0 && end <= static_cast<int64_t>(r.data.size());
    }
    // As IndexSide::receives.
    template <typename Region>
    bool receives(const Region& r) const {
        return contains(r) && (r.height == 1 || stride >= r.width * bpp);
    }
    // The position of the rectangle's first byte.
    template <typename Region>
    int64_t start(const Region& r) const {
        return int64_t{r.y} * stride + int64_t{r.x} * bpp;
    }
};

// Runs the stepper and calls body(srcPos, alphaPos, destPos, counter) for
// every destination pixel; counter runs from the destination width down to 1
// in each row. Positions are in each side's units.
template <typename Body>
void step(int64_t srcPos, int64_t srcUnit, int64_t srcStride, int srcW, int srcH, const Alpha& alpha, int64_t destPos,
          int64_t pixelStep, int64_t rowStep, int destW, int destH, Body&& body) {
    int64_t xs = scaleStep(srcW, destW), ys = scaleStep(srcH, destH);
    int64_t srcRow = srcPos, alphaRow = alpha.position, destRow = destPos;
    int64_t yacc = ys;
    for (int dy = 0; dy < destH; ++dy) {
        int64_t sp = srcRow, ap = alphaRow, dp = destRow, xacc = xs;
        for (int c = destW; c >= 1; --c) {
            body(sp, ap, dp, c);
            int64_t n = xacc >> 16;
            sp += n * srcUnit;
            ap += n;
            xacc = (xacc & 0xFFFF) + xs;
            dp += pixelStep;
        }
        int64_t n = yacc >> 16;
        srcRow += n * srcStride;
        alphaRow += n * alpha.stride;
        yacc = (yacc & 0xFFFF) + ys;
        destRow += rowStep;
    }
}

// Destination start and steps, in the destination's units.
struct DestWalk {
    int64_t position, pixelStep, rowStep;
};

// `unit` is a pixel in the destination's units (bytes for a direct buffer,
// 1 for an index buffer); `stride` is a row in the same units.
template <typename Region>
DestWalk destWalk(int64_t unit, int64_t stride, const Region& dest, ImageData::Flip flip) {
    int64_t xx = flip.x ? int64_t{dest.x} + dest.width - 1 : dest.x;
    int64_t yy = flip.y ? int64_t{dest.y} + dest.height - 1 : dest.y;
    return {yy * stride + xx * unit, flip.x ? -unit : unit, flip.y ? -stride : stride};
}

// The matching path of a transfer into palette indexes: each pixel's colour
// is matched to the nearest destination colour, optionally diffusing the
// error (Floyd-Steinberg, following the order destination pixels are made).
class Matcher {
public:
    Matcher(const Palette& dest, int destSize, bool dither, int destWidth)
        : dest_(dest), size_(destSize), dither_(dither) {
        if (dither_)
            for (auto& row : errors_) row.assign(static_cast<size_t>(destWidth) + 2, 0);
    }

    void startRow() { running_ = {}; }

    // Colour of the pixel, already weighted and blended; c is the row counter.
    int match(Color color, int c) {
        size_t slot = static_cast<size_t>(c);
        int* channel[3] = {&color.r, &color.g, &color.b};
        if (dither_) {
            for (int i = 0; i < 3; ++i) {
                int v = *channel[i] + (errors_[i][slot] >> 4);
                *channel[i] = std::clamp(v, 0, 255);
                errors_[i][slot] = running_[i];
            }
        }
        if (!(color == cached_)) {
            cached_ = color;
            cachedIndex_ = nearestIndex(dest_, size_, color);
        }
        if (dither_) {
            Color chosen = dest_.color(cachedIndex_);
            int chosenChannel[3] = {chosen.r, chosen.g, chosen.b};
            for (int i = 0; i < 3; ++i) {
                int e = *channel[i] - chosenChannel[i];
                running_[i] = e;
                errors_[i][slot + 1] += 3 * e;
                errors_[i][slot] += 5 * e;
                errors_[i][slot - 1] += 7 * e;
            }
        }
        return cachedIndex_;
    }

private:
    const Palette& dest_;
    int size_;
    bool dither_;
    std::vector<int> errors_[3];
    std::array<int, 3> running_{};
    Color cached_{-1, -1, -1};
    int cachedIndex_ = 0;
};

}  // namespace

const std::array<std::vector<uint8_t>, 9>& ImageData::widenToEight() {
    static const std::array<std::vector<uint8_t>, 9> tables = [] {
        std::array<std::vector<uint8_t>, 9> t;
        for (int n = 0; n <= 8; ++n) {
            // inc repeats the n bits downwards from bit 16; k * inc >> 8 is
            // the n-bit value k with its bits repeated, cut to eight bits.
            int inc = 0;
            if (n > 0)
                for (int j = 1; (0x10000 >> (n * j)) != 0; ++j) inc |= 0x10000 >> (n * j);
            if (inc == 0) {
                t[0] = {0};
                continue;
            }
            for (int k = 0; k * inc < 0x10000; ++k)
                t[static_cast<size_t>(n)].push_back(static_cast<uint8_t>((k * inc) >> 8));
        }
        return t;
    }();
    return tables;
}

const std::vector<uint8_t>& ImageData::identityMapping() { return widenToEight()[8]; }

void ImageData::transferDirectToDirect(int op, const DirectSource& src, const AlphaRule& rule, const DirectTarget& dest,
                                       Flip flip) {
    widenToEight();
    if (dest.width < 1 || dest.height < 1 || rule.mode == 0) return;
    DirectFormat sf = directFormat(src.depth, src.byteOrder);
    DirectFormat df = directFormat(dest.depth, dest.byteOrder);
    if (sf == DirectFormat::None || df == DirectFormat::None) return;
    Alpha alpha(op, rule, false);
    if (!alpha.run) return;
    DirectSide from(src), to(dest);
    if (!from.contains(src) || !to.receives(dest) || !alpha.covers(src.width, src.height)) return;
    DestWalk walk = destWalk(to.bpp, to.stride, dest, flip);
    const uint8_t* in = src.data.data();
    uint8_t* out = dest.data.data();
    const int64_t sBpp = from.bpp;

    if (alpha.opaque() && sf == df && src.colors == dest.colors) {
        step(from.start(src), sBpp, from.stride, src.width, src.height, alpha, walk.position, walk.pixelStep,
             walk.rowStep, dest.width, dest.height,
             [&](int64_t sp, int64_t, int64_t dp, int) { std::copy_n(in + sp, sBpp, out + dp); });
        return;
    }

    Masks sm(src.colors), dm(dest.colors);
    if (!sm.valid() || !dm.valid()) return;
    step(from.start(src), sBpp, from.stride, src.width, src.height, alpha, walk.position, walk.pixelStep, walk.rowStep,
         dest.width, dest.height, [&](int64_t sp, int64_t ap, int64_t dp, int) {
             uint32_t p = readDirect(sf, in + sp);
             Color c{sm.r.read(p), sm.g.read(p), sm.b.read(p)};
             int w = alpha.weightAt(ap, -1, c);
             if (w == 0) return;
             uint8_t* pixel = out + dp;
             if (w != OPAQUE) {
                 uint32_t q = readDirect(df, pixel);
                 c = blend(c, {dm.r.read(q), dm.g.read(q), dm.b.read(q)}, w);
             }
             writeDirect(df, pixel, dm.r.write(c.r) | dm.g.write(c.g) | dm.b.write(c.b));
         });
}

void ImageData::transferIndexToIndex(int op, const IndexSource& src, const AlphaRule& rule, const IndexTarget& dest,
                                     Flip flip) {
    widenToEight();
    if (dest.width < 1 || dest.height < 1 || rule.mode == 0) return;
    IndexFormat sf = indexFormat(src.depth, src.byteOrder);
    IndexFormat df = indexFormat(dest.depth, dest.byteOrder);
    if (sf == IndexFormat::None || df == IndexFormat::None) return;
    Alpha alpha(op, rule, true);
    if (!alpha.run) return;
    IndexSide from(src), to(dest);
    if (!from.contains(src) || !to.receives(dest) || !alpha.covers(src.width, src.height)) return;
    const int64_t srcPos = from.start(src);
    DestWalk walk = destWalk(1, to.stride, dest, flip);
    const int srcDepth = src.depth, destDepth = dest.depth, destWidth = dest.width;

    Palette sp{src.colors}, dp{dest.colors};
    bool dither = (op & TRANSFER_DITHER) != 0;
    int destSize = dp.size(destDepth);

    // Palette mapping: a table from source index to destination index.
    const uint8_t* mapping = nullptr;
    std::vector<uint8_t> table;
    bool exact = true;
    auto nearestMapping = [&] {
        table.assign(size_t{1} << srcDepth, 0);
        int srcSize = sp.size(srcDepth);
        for (int i = 0; i < srcSize; ++i) {
            int distance = 0;
            table[static_cast<size_t>(i)] = static_cast<uint8_t>(nearestIndex(dp, destSize, sp.color(i), &distance));
            if (distance != 0) exact = false;
        }
        mapping = table.data();
    };
    if (alpha.opaque()) {
        if (sf == df && sp.sameArrays(dp)) {
            mapping = identityMapping().data();
        } else if (sp.present() && dp.present()) {
            nearestMapping();
        } else if (srcDepth > destDepth) {
            table.resize(size_t{1} << srcDepth);
            for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i & ((1u << destDepth) - 1));
            mapping = table.data();
        } else {
            mapping = identityMapping().data();
        }
    } else if (alpha.isMaskMode()) {
        nearestMapping();
    }

    uint8_t* out = dest.data.data();
    const uint8_t* in = src.data.data();
    if (!mapping || (!exact && dither)) {
        Matcher matcher(dp, destSize, dither, destWidth);
        step(srcPos, 1, from.stride, src.width, src.height, alpha, walk.position, walk.pixelStep, walk.rowStep,
             destWidth, dest.height, [&](int64_t s, int64_t a, int64_t d, int c) {
                 if (c == destWidth) matcher.startRow();
                 int index = readIndex(sf, in, s);
                 Color color = sp.color(index);
                 int w = alpha.weightAt(a, index, color);
                 if (w == 0) return;
                 if (w != OPAQUE) color = blend(color, dp.color(readIndex(df, out, d)), w);
                 writeIndex(df, out, d, matcher.match(color, c));
             });
        return;
    }
    if (sf == df && alpha.opaque()) {
        step(srcPos, 1, from.stride, src.width, src.height, alpha, walk.position, walk.pixelStep, walk.rowStep,
             destWidth, dest.height,
             [&](int64_t s, int64_t, int64_t d, int) { writeIndex(df, out, d, mapping[readIndex(sf, in, s)]); });
        return;
    }
    step(srcPos, 1, from.stride, src.width, src.height, alpha, walk.position, walk.pixelStep, walk.rowStep, destWidth,
         dest.height, [&](int64_t s, int64_t a, int64_t d, int) {
             int index = readIndex(sf, in, s);
             if (alpha.perPixel() && alpha.weightAt(a, index, sp.color(index)) == 0) return;
             writeIndex(df, out, d, mapping[index]);
         });
}

void ImageData::transferIndexToDirect(int op, const IndexSource& src, const AlphaRule& rule, const DirectTarget& dest,
                                      Flip flip) {
    widenToEight();
    if (dest.width < 1 || dest.height < 1 || rule.mode == 0) return;
    IndexFormat sf = indexFormat(src.depth, src.byteOrder);
    DirectFormat df = directFormat(dest.depth, dest.byteOrder);
    if (sf == IndexFormat::None || df == DirectFormat::None) return;
    Alpha alpha(op, rule, true);
    if (!alpha.run) return;
    Masks dm(dest.colors);
    if (!dm.valid()) return;
    IndexSide from(src);
    DirectSide to(dest);
    if (!from.contains(src) || !to.receives(dest) || !alpha.covers(src.width, src.height)) return;
    DestWalk walk = destWalk(to.bpp, to.stride, dest, flip);
    Palette sp{src.colors};
    const uint8_t* in = src.data.data();
    uint8_t* out = dest.data.data();
    step(from.start(src), 1, from.stride, src.width, src.height, alpha, walk.position, walk.pixelStep, walk.rowStep,
         dest.width, dest.height, [&](int64_t s, int64_t a, int64_t d, int) {
             int index = readIndex(sf, in, s);
             Color c = sp.color(index);
             int w = alpha.weightAt(a, index, c);
             if (w == 0) return;
             uint8_t* pixel = out + d;
             if (w != OPAQUE) {
                 uint32_t q = readDirect(df, pixel);
                 c = blend(c, {dm.r.read(q), dm.g.read(q), dm.b.read(q)}, w);
             }
             writeDirect(df, pixel, dm.r.write(c.r) | dm.g.write(c.g) | dm.b.write(c.b));
         });
}

void ImageData::transferDirectToIndex(int op, const DirectSource& src, const AlphaRule& rule, const IndexTarget& dest,
                                      Flip flip) {
    widenToEight();
    if (dest.width < 1 || dest.height < 1 || rule.mode == 0) return;
    DirectFormat sf = directFormat(src.depth, src.byteOrder);
    IndexFormat df = indexFormat(dest.depth, dest.byteOrder);
    if (sf == DirectFormat::None || df == IndexFormat::None) return;
    Alpha alpha(op, rule, false);
    if (!alpha.run) return;
    Masks sm(src.colors);
    if (!sm.valid()) return;
    DirectSide from(src);
    IndexSide to(dest);
    if (!from.contains(src) || !to.receives(dest) || !alpha.covers(src.width, src.height)) return;
    DestWalk walk = destWalk(1, to.stride, dest, flip);
    Palette dp{dest.colors};
    bool dither = (op & TRANSFER_DITHER) != 0;
    const int destWidth = dest.width;
    Matcher matcher(dp, dp.size(dest.depth), dither, destWidth);
    const uint8_t* in = src.data.data();
    uint8_t* out = dest.data.data();
    step(from.start(src), from.bpp, from.stride, src.width, src.height, alpha, walk.position, walk.pixelStep,
         walk.rowStep, destWidth, dest.height, [&](int64_t s, int64_t a, int64_t d, int c) {
             if (c == destWidth) matcher.startRow();
             uint32_t p = readDirect(sf, in + s);
             Color color{sm.r.read(p), sm.g.read(p), sm.b.read(p)};
             int w = alpha.weightAt(a, -1, color);
             if (w == 0) return;
             if (w != OPAQUE) color = blend(color, dp.color(readIndex(df, out, d)), w);
             writeIndex(df, out, d, matcher.match(color, c));
         });
}

}  // namespace kit::graphics
