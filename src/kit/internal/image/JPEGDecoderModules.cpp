#include "kit/internal/image/JPEGDecoderModules.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>

#include "kit/internal/image/FileFormat.h"
#include "kit/internal/image/JPEGSegment.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__)
// AVX2 forms of the vector routines, compiled for AVX2 one function at a
// time and called only when the processor has it.
#include <immintrin.h>
#define QL_JPEG_AVX2 1
#define QL_AVX2 __attribute__((target("avx2")))
#endif

namespace kit::internal::image {

namespace {

// Integer inverse DCT: 13 fraction bits in the constants, 2 extra bits kept
// between the column and the row pass.
constexpr int CONST_BITS = 13;
constexpr int PASS1_BITS = 2;
// The arithmetic wraps at 32 bits (unsigned) so that damaged coefficients
// give wrong samples rather than undefined behaviour; valid data never wraps.
using W = uint32_t;
constexpr W FIX_0_298631336 = 2446, FIX_0_390180644 = 3196, FIX_0_541196100 = 4433, FIX_0_765366865 = 6270,
            FIX_0_899976223 = 7373, FIX_1_175875602 = 9633, FIX_1_501321110 = 12299, FIX_1_847759065 = 15137,
            FIX_1_961570560 = 16069, FIX_2_053119869 = 16819, FIX_2_562915447 = 20995, FIX_3_072711026 = 25172;
// Samples are looked up at 256 + 128 + (v & 1023) in the range-limit table.
constexpr int RangeLimitOffset = 256;
constexpr int RangeCenter = 128;
constexpr int RangeMask = 1023;

// YCbCr to RGB with 16 fraction bits: 1.402, 1.772, 0.71414, 0.34414.
constexpr int ColorFraction = 16;
constexpr int ColorHalf = 1 << (ColorFraction - 1);
constexpr int CrToR = 91881, CbToB = 116130, CrToG = 46802, CbToG = 22554;

// Rounded arithmetic shift right of a wrapped value.
inline int descale(W x, int n) { return static_cast<int32_t>(x + (W(1) << (n - 1))) >> n; }

jpeg_component_info& scanComponentAt(jpeg_decompress_struct& cinfo, int i) {
    return cinfo.comp_info[static_cast<size_t>(cinfo.cur_comp_info[static_cast<size_t>(i)])];
}

// The even and odd butterflies of one column or row; `in` are the eight
// (dequantized) inputs, `out` the eight results before descaling.
inline void butterflies(const W in[8], W out[8]) {
    W z2 = in[2], z3 = in[6];
    W z1 = (z2 + z3) * FIX_0_541196100;
    const W tmp2 = z1 - z3 * FIX_1_847759065;
    const W tmp3 = z1 + z2 * FIX_0_765366865;
    const W tmp0e = (in[0] + in[4]) << CONST_BITS;
    const W tmp1e = (in[0] - in[4]) << CONST_BITS;
    const W tmp10 = tmp0e + tmp3, tmp13 = tmp0e - tmp3, tmp11 = tmp1e + tmp2, tmp12 = tmp1e - tmp2;

    W t0 = in[7], t1 = in[5], t2 = in[3], t3 = in[1];
    z1 = t0 + t3;
    z2 = t1 + t2;
    z3 = t0 + t2;
    W z4 = t1 + t3;
    const W z5 = (z3 + z4) * FIX_1_175875602;
    t0 *= FIX_0_298631336;
    t1 *= FIX_2_053119869;
    t2 *= FIX_3_072711026;
    t3 *= FIX_1_501321110;
    z1 *= W(0) - FIX_0_899976223;
    z2 *= W(0) - FIX_2_562915447;
    z3 = z3 * (W(0) - FIX_1_961570560) + z5;
    z4 = z4 * (W(0) - FIX_0_390180644) + z5;
    t0 += z1 + z3;
    t1 += z2 + z4;
    t2 += z2 + z3;
    t3 += z1 + z4;
    out[0] = tmp10 + t3;
    out[7] = tmp10 - t3;
    out[1] = tmp11 + t2;
    out[6] = tmp11 - t2;
    out[2] = tmp12 + t1;
    out[5] = tmp12 - t1;
    out[3] = tmp13 + t0;
    out[4] = tmp13 - t0;
}

#if defined(__SSE2__)
// The inverse DCT with four columns, then four rows, per vector: the same
// wrapped 32-bit arithmetic as the plain code, lane by lane, including its
// shortcut for a column or row whose AC terms are zero (the shortcut and
// the full path differ only where values wrap, so both are kept).

// Four wrapped 32-bit products by a constant (SSE2 multiplies two lanes
// at a time into 64 bits).
inline __m128i mulConst(__m128i a, __m128i k) {
    const __m128i even = _mm_mul_epu32(a, k);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), k);
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

inline __m128i k32(W c) { return _mm_set1_epi32(static_cast<int>(c)); }

// The last step of both vector transforms: even part plus and minus odd part.
inline void joinHalves(__m128i tmp10, __m128i tmp11, __m128i tmp12, __m128i tmp13, __m128i t0, __m128i t1, __m128i t2,
                       __m128i t3, __m128i out[8]) {
    out[0] = _mm_add_epi32(tmp10, t3);
    out[7] = _mm_sub_epi32(tmp10, t3);
    out[1] = _mm_add_epi32(tmp11, t2);
    out[6] = _mm_sub_epi32(tmp11, t2);
    out[2] = _mm_add_epi32(tmp12, t1);
    out[5] = _mm_sub_epi32(tmp12, t1);
    out[3] = _mm_add_epi32(tmp13, t0);
    out[4] = _mm_sub_epi32(tmp13, t0);
}

inline void butterfliesVector(const __m128i in[8], __m128i out[8]) {
    const auto add = [](__m128i a, __m128i b) { return _mm_add_epi32(a, b); };
    const auto sub = [](__m128i a, __m128i b) { return _mm_sub_epi32(a, b); };
    __m128i z2 = in[2], z3 = in[6];
    __m128i z1 = mulConst(add(z2, z3), k32(FIX_0_541196100));
    const __m128i tmp2 = sub(z1, mulConst(z3, k32(FIX_1_847759065)));
    const __m128i tmp3 = add(z1, mulConst(z2, k32(FIX_0_765366865)));
    const __m128i tmp0e = _mm_slli_epi32(add(in[0], in[4]), CONST_BITS);
    const __m128i tmp1e = _mm_slli_epi32(sub(in[0], in[4]), CONST_BITS);
    const __m128i tmp10 = add(tmp0e, tmp3), tmp13 = sub(tmp0e, tmp3);
    const __m128i tmp11 = add(tmp1e, tmp2), tmp12 = sub(tmp1e, tmp2);

    __m128i t0 = in[7], t1 = in[5], t2 = in[3], t3 = in[1];
    z1 = add(t0, t3);
    z2 = add(t1, t2);
    z3 = add(t0, t2);
    __m128i z4 = add(t1, t3);
    const __m128i z5 = mulConst(add(z3, z4), k32(FIX_1_175875602));
    t0 = mulConst(t0, k32(FIX_0_298631336));
    t1 = mulConst(t1, k32(FIX_2_053119869));
    t2 = mulConst(t2, k32(FIX_3_072711026));
    t3 = mulConst(t3, k32(FIX_1_501321110));
    z1 = mulConst(z1, k32(W(0) - FIX_0_899976223));
    z2 = mulConst(z2, k32(W(0) - FIX_2_562915447));
    z3 = add(mulConst(z3, k32(W(0) - FIX_1_961570560)), z5);
    z4 = add(mulConst(z4, k32(W(0) - FIX_0_390180644)), z5);
    t0 = add(t0, add(z1, z3));
    t1 = add(t1, add(z2, z4));
    t2 = add(t2, add(z2, z3));
    t3 = add(t3, add(z1, z4));
    joinHalves(tmp10, tmp11, tmp12, tmp13, t0, t1, t2, t3, out);
}

inline __m128i descaleVector(__m128i x, int n) {
    return _mm_srai_epi32(_mm_add_epi32(x, _mm_set1_epi32(1 << (n - 1))), n);
}

inline __m128i select(__m128i mask, __m128i ifSet, __m128i otherwise) {
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, otherwise));
}

// Rows of a 4 x 4 block of 32-bit lanes become its columns.
inline void transpose4(__m128i& r0, __m128i& r1, __m128i& r2, __m128i& r3) {
    const __m128i t0 = _mm_unpacklo_epi32(r0, r1), t1 = _mm_unpacklo_epi32(r2, r3);
    const __m128i t2 = _mm_unpackhi_epi32(r0, r1), t3 = _mm_unpackhi_epi32(r2, r3);
    r0 = _mm_unpacklo_epi64(t0, t1);
    r1 = _mm_unpackhi_epi64(t0, t1);
    r2 = _mm_unpacklo_epi64(t2, t3);
    r3 = _mm_unpackhi_epi64(t2, t3);
}

// The range-limit lookup range[v & RangeMask] as arithmetic: the low ten
// bits as a signed value, moved up by RangeCenter and clamped to 0..255
// when packed to bytes.
inline __m128i rangeLimitVector(__m128i v) {
    return _mm_add_epi32(_mm_srai_epi32(_mm_slli_epi32(v, 22), 22), _mm_set1_epi32(RangeCenter));
}

void inverseDctVector(const JBLOCK& block, const int* q, const SampleRows& out, int col) {
    __m128i rows16[8], q16[8];
    for (int r = 0; r < 8; ++r) {
        rows16[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block.data() + 8 * r));
        // Quantization values are 16-bit patterns (table entries or bytes).
        q16[r] = _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 8 * r)),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 8 * r + 4)));
    }
    __m128i acColumns = rows16[1];
    for (int r = 2; r < 8; ++r) acColumns = _mm_or_si128(acColumns, rows16[r]);
    const __m128i flatColumns16 = _mm_cmpeq_epi16(acColumns, _mm_setzero_si128());

    // Column pass: ws[h][r] holds row r of columns 4h .. 4h + 3.
    __m128i ws[2][8];
    for (int h = 0; h < 2; ++h) {
        __m128i in[8], res[8];
        for (int r = 0; r < 8; ++r) {
            // 16 x 16-bit products, whole, from their low and high halves.
            const __m128i lo = _mm_mullo_epi16(rows16[r], q16[r]), hi = _mm_mulhi_epi16(rows16[r], q16[r]);
            in[r] = h == 0 ? _mm_unpacklo_epi16(lo, hi) : _mm_unpackhi_epi16(lo, hi);
        }
        const __m128i flat = h == 0 ? _mm_unpacklo_epi16(flatColumns16, flatColumns16)
                                    : _mm_unpackhi_epi16(flatColumns16, flatColumns16);
        butterfliesVector(in, res);
        const __m128i flatValue = _mm_slli_epi32(in[0], PASS1_BITS);
        for (int r = 0; r < 8; ++r) ws[h][r] = select(flat, flatValue, descaleVector(res[r], CONST_BITS - PASS1_BITS));
    }

    // Row pass, four rows at a time with one row per lane.
    for (int g = 0; g < 2; ++g) {
        __m128i in[8], res[8];
        for (int h = 0; h < 2; ++h) {
            for (int i = 0; i < 4; ++i) in[4 * h + i] = ws[h][4 * g + i];
            transpose4(in[4 * h], in[4 * h + 1], in[4 * h + 2], in[4 * h + 3]);
        }
        __m128i ac = in[1];
        for (int i = 2; i < 8; ++i) ac = _mm_or_si128(ac, in[i]);
        const __m128i flat = _mm_cmpeq_epi32(ac, _mm_setzero_si128());
        butterfliesVector(in, res);
        const __m128i flatValue = rangeLimitVector(descaleVector(in[0], PASS1_BITS + 3));
        for (int i = 0; i < 8; ++i)
            res[i] = select(flat, flatValue, rangeLimitVector(descaleVector(res[i], CONST_BITS + PASS1_BITS + 3)));
        // Back to one row per vector, then to bytes.
        transpose4(res[0], res[1], res[2], res[3]);
        transpose4(res[4], res[5], res[6], res[7]);
        for (int i = 0; i < 4; ++i) {
            const __m128i words = _mm_packs_epi32(res[i], res[4 + i]);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out.row(4 * g + i) + col), _mm_packus_epi16(words, words));
        }
    }
}

// The same transform with 16-bit inputs, eight lanes at a time, for blocks
// whose dequantized coefficients and intermediate values fit 16 bits (all
// of them in ordinary files). Each output is the same integer combination
// of the inputs as above, regrouped per input so that pmaddwd forms it;
// with wrapped 32-bit sums that gives the same result, and with inputs
// this small the shortcuts for zero AC terms agree with the full path.
// Answers false, having written nothing, when a value does not fit.

// Two 16-bit multipliers side by side, for pmaddwd: a * lane 0 + b * lane 1.
inline __m128i pairConst(int a, int b) {
    return _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(b) << 16 | (static_cast<uint32_t>(a) & 0xFFFF)));
}

// The multipliers as signed values (all below 2^15).
constexpr int M(W c) { return static_cast<int>(c); }
constexpr int C541 = M(FIX_0_541196100), C765 = M(FIX_0_765366865), C1847 = M(FIX_1_847759065);
constexpr int C0 = M(FIX_0_298631336), C1 = M(FIX_2_053119869), C2 = M(FIX_3_072711026), C3 = M(FIX_1_501321110);
constexpr int Z1 = -M(FIX_0_899976223), Z2 = -M(FIX_2_562915447), Z3 = -M(FIX_1_961570560);
constexpr int Z4 = -M(FIX_0_390180644), Z5 = M(FIX_1_175875602);

// The eight outputs for the four lanes of half h (0: lanes 0-3).
inline void butterflies16(const __m128i in[8], int h, __m128i out[8]) {
    const auto pairs = [h](__m128i a, __m128i b) {
        return h == 0 ? _mm_unpacklo_epi16(a, b) : _mm_unpackhi_epi16(a, b);
    };
    const auto add = [](__m128i a, __m128i b) { return _mm_add_epi32(a, b); };
    const auto sub = [](__m128i a, __m128i b) { return _mm_sub_epi32(a, b); };
    constexpr int One = 1 << CONST_BITS;
    const __m128i p04 = pairs(in[0], in[4]), p26 = pairs(in[2], in[6]);
    const __m128i tmp0e = _mm_madd_epi16(p04, pairConst(One, One)), tmp1e = _mm_madd_epi16(p04, pairConst(One, -One));
    const __m128i tmp2 = _mm_madd_epi16(p26, pairConst(C541, C541 - C1847));
    const __m128i tmp3 = _mm_madd_epi16(p26, pairConst(C541 + C765, C541));
    const __m128i tmp10 = add(tmp0e, tmp3), tmp13 = sub(tmp0e, tmp3);
    const __m128i tmp11 = add(tmp1e, tmp2), tmp12 = sub(tmp1e, tmp2);
    // The odd part, multiplier per input (in1, in3, in5, in7 are t3, t2,
    // t1, t0 above): z1 .. z5 expanded into the inputs they sum.
    const __m128i p13 = pairs(in[1], in[3]), p57 = pairs(in[5], in[7]);
    const auto odd = [&](int m1, int m3, int m5, int m7) {
        return add(_mm_madd_epi16(p13, pairConst(m1, m3)), _mm_madd_epi16(p57, pairConst(m5, m7)));
    };
    const __m128i t0 = odd(Z1 + Z5, Z3 + Z5, Z5, C0 + Z1 + Z3 + Z5);
    const __m128i t1 = odd(Z4 + Z5, Z2 + Z5, C1 + Z2 + Z4 + Z5, Z5);
    const __m128i t2 = odd(Z5, C2 + Z2 + Z3 + Z5, Z2 + Z5, Z3 + Z5);
    const __m128i t3 = odd(C3 + Z1 + Z4 + Z5, Z5, Z4 + Z5, Z1 + Z5);
    joinHalves(tmp10, tmp11, tmp12, tmp13, t0, t1, t2, t3, out);
}

// Rows of an 8 x 8 block of 16-bit lanes become its columns.
inline void transpose8(__m128i r[8]) {
    __m128i a[8], b[8];
    for (int i = 0; i < 4; ++i) {
        a[2 * i] = _mm_unpacklo_epi16(r[2 * i], r[2 * i + 1]);
        a[2 * i + 1] = _mm_unpackhi_epi16(r[2 * i], r[2 * i + 1]);
    }
    for (int i = 0; i < 2; ++i) {
        b[4 * i] = _mm_unpacklo_epi32(a[4 * i], a[4 * i + 2]);
        b[4 * i + 1] = _mm_unpackhi_epi32(a[4 * i], a[4 * i + 2]);
        b[4 * i + 2] = _mm_unpacklo_epi32(a[4 * i + 1], a[4 * i + 3]);
        b[4 * i + 3] = _mm_unpackhi_epi32(a[4 * i + 1], a[4 * i + 3]);
    }
    for (int i = 0; i < 4; ++i) {
        r[2 * i] = _mm_unpacklo_epi64(b[i], b[4 + i]);
        r[2 * i + 1] = _mm_unpackhi_epi64(b[i], b[4 + i]);
    }
}

// Nonzero unless every 32-bit lane of x lies in the 16-bit range.
inline __m128i outside16(__m128i x) { return _mm_srli_epi32(_mm_add_epi32(x, _mm_set1_epi32(0x8000)), 16); }

bool inverseDct16(const JBLOCK& block, const int16_t* q, const SampleRows& out, int col) {
    __m128i in[8];
    __m128i wide = _mm_setzero_si128();
    for (int r = 0; r < 8; ++r) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block.data() + 8 * r));
        const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 8 * r));
        in[r] = _mm_mullo_epi16(c, k);
        // The product fits 16 bits when its high half is the low half's sign.
        wide = _mm_or_si128(wide, _mm_xor_si128(_mm_mulhi_epi16(c, k), _mm_srai_epi16(in[r], 15)));
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(wide, _mm_setzero_si128())) != 0xFFFF) return false;

    __m128i ws[8], res[2][8];
    for (int h = 0; h < 2; ++h) butterflies16(in, h, res[h]);
    wide = _mm_setzero_si128();
    for (int r = 0; r < 8; ++r) {
        const __m128i lo = descaleVector(res[0][r], CONST_BITS - PASS1_BITS);
        const __m128i hi = descaleVector(res[1][r], CONST_BITS - PASS1_BITS);
        wide = _mm_or_si128(wide, _mm_or_si128(outside16(lo), outside16(hi)));
        ws[r] = _mm_packs_epi32(lo, hi);
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(wide, _mm_setzero_si128())) != 0xFFFF) return false;

    transpose8(ws);  // ws[i]: column i of rows 0-7
    for (int h = 0; h < 2; ++h) butterflies16(ws, h, res[h]);
    __m128i rows[8];
    for (int i = 0; i < 8; ++i)
        rows[i] = _mm_packs_epi32(rangeLimitVector(descaleVector(res[0][i], CONST_BITS + PASS1_BITS + 3)),
                                  rangeLimitVector(descaleVector(res[1][i], CONST_BITS + PASS1_BITS + 3)));
    transpose8(rows);
    for (int r = 0; r < 8; ++r)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out.row(r) + col), _mm_packus_epi16(rows[r], rows[r]));
    return true;
}
#endif

#if defined(QL_JPEG_AVX2)
// inverseDct16 with both halves of a row in one 256-bit register: lanes
// 0-3 in the low 128 bits, 4-7 in the high ones. The products and sums are
// the same pmaddwd steps lane for lane, so the samples are too. (No lambdas
// here: they would not inherit the AVX2 target.)

QL_AVX2 inline __m256i pairConst256(int a, int b) {
    return _mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(b) << 16 | (static_cast<uint32_t>(a) & 0xFFFF)));
}

// Eight 16-bit lanes with lanes 0-3 at the bottom of the low half and 4-7
// at the bottom of the high half, where 256-bit unpacklo takes them from.
QL_AVX2 inline __m256i spread(__m128i x) { return _mm256_permute4x64_epi64(_mm256_castsi128_si256(x), 0x50); }

// Eight 32-bit lanes packed, saturated, to eight 16-bit lanes.
QL_AVX2 inline __m128i narrow(__m256i v) {
    return _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

QL_AVX2 inline __m256i oddPart(__m256i p13, __m256i p57, int m1, int m3, int m5, int m7) {
    return _mm256_add_epi32(_mm256_madd_epi16(p13, pairConst256(m1, m3)), _mm256_madd_epi16(p57, pairConst256(m5, m7)));
}

QL_AVX2 inline void butterflies16x2(const __m256i in[8], __m256i out[8]) {
    constexpr int One = 1 << CONST_BITS;
    const __m256i p04 = _mm256_unpacklo_epi16(in[0], in[4]), p26 = _mm256_unpacklo_epi16(in[2], in[6]);
    const __m256i tmp0e = _mm256_madd_epi16(p04, pairConst256(One, One));
    const __m256i tmp1e = _mm256_madd_epi16(p04, pairConst256(One, -One));
    const __m256i tmp2 = _mm256_madd_epi16(p26, pairConst256(C541, C541 - C1847));
    const __m256i tmp3 = _mm256_madd_epi16(p26, pairConst256(C541 + C765, C541));
    const __m256i tmp10 = _mm256_add_epi32(tmp0e, tmp3), tmp13 = _mm256_sub_epi32(tmp0e, tmp3);
    const __m256i tmp11 = _mm256_add_epi32(tmp1e, tmp2), tmp12 = _mm256_sub_epi32(tmp1e, tmp2);
    const __m256i p13 = _mm256_unpacklo_epi16(in[1], in[3]), p57 = _mm256_unpacklo_epi16(in[5], in[7]);
    const __m256i t0 = oddPart(p13, p57, Z1 + Z5, Z3 + Z5, Z5, C0 + Z1 + Z3 + Z5);
    const __m256i t1 = oddPart(p13, p57, Z4 + Z5, Z2 + Z5, C1 + Z2 + Z4 + Z5, Z5);
    const __m256i t2 = oddPart(p13, p57, Z5, C2 + Z2 + Z3 + Z5, Z2 + Z5, Z3 + Z5);
    const __m256i t3 = oddPart(p13, p57, C3 + Z1 + Z4 + Z5, Z5, Z4 + Z5, Z1 + Z5);
    out[0] = _mm256_add_epi32(tmp10, t3);
    out[7] = _mm256_sub_epi32(tmp10, t3);
    out[1] = _mm256_add_epi32(tmp11, t2);
    out[6] = _mm256_sub_epi32(tmp11, t2);
    out[2] = _mm256_add_epi32(tmp12, t1);
    out[5] = _mm256_sub_epi32(tmp12, t1);
    out[3] = _mm256_add_epi32(tmp13, t0);
    out[4] = _mm256_sub_epi32(tmp13, t0);
}

QL_AVX2 inline __m256i descale256(__m256i x, int n) {
    return _mm256_srai_epi32(_mm256_add_epi32(x, _mm256_set1_epi32(1 << (n - 1))), n);
}

QL_AVX2 bool inverseDct16Avx2(const JBLOCK& block, const int16_t* q, const SampleRows& out, int col) {
    __m128i in[8];
    __m128i wide = _mm_setzero_si128();
    for (int r = 0; r < 8; ++r) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block.data() + 8 * r));
        const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 8 * r));
        in[r] = _mm_mullo_epi16(c, k);
        wide = _mm_or_si128(wide, _mm_xor_si128(_mm_mulhi_epi16(c, k), _mm_srai_epi16(in[r], 15)));
    }
    if (!_mm_testz_si128(wide, wide)) return false;

    __m256i spreadRows[8], res[8];
    for (int r = 0; r < 8; ++r) spreadRows[r] = spread(in[r]);
    butterflies16x2(spreadRows, res);
    __m256i outside = _mm256_setzero_si256();
    __m128i ws[8];
    const __m256i half16 = _mm256_set1_epi32(0x8000);
    for (int r = 0; r < 8; ++r) {
        const __m256i v = descale256(res[r], CONST_BITS - PASS1_BITS);
        outside = _mm256_or_si256(outside, _mm256_srli_epi32(_mm256_add_epi32(v, half16), 16));
        ws[r] = narrow(v);
    }
    if (!_mm256_testz_si256(outside, outside)) return false;

    transpose8(ws);
    for (int r = 0; r < 8; ++r) spreadRows[r] = spread(ws[r]);
    butterflies16x2(spreadRows, res);
    const __m256i center = _mm256_set1_epi32(RangeCenter);
    __m128i rows[8];
    for (int i = 0; i < 8; ++i) {
        const __m256i v = descale256(res[i], CONST_BITS + PASS1_BITS + 3);
        rows[i] = narrow(_mm256_add_epi32(_mm256_srai_epi32(_mm256_slli_epi32(v, 22), 22), center));
    }
    transpose8(rows);
    for (int r = 0; r < 8; ++r)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out.row(r) + col), _mm_packus_epi16(rows[r], rows[r]));
    return true;
}

// inverseDct16 for two blocks at once, block a in the low 128 bits of each
// register and block b in the high ones: every step is the 128-bit step
// with both halves side by side (256-bit unpacks and packs work per half),
// so each block gets inverseDct16's samples. Answers false, having written
// nothing, when a value of either block does not fit 16 bits.

QL_AVX2 inline __m256i loadHalves(const void* a, const void* b) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(a))),
                                   _mm_loadu_si128(static_cast<const __m128i*>(b)), 1);
}

QL_AVX2 inline __m256i pairLanes(__m256i a, __m256i b, int h) {
    return h == 0 ? _mm256_unpacklo_epi16(a, b) : _mm256_unpackhi_epi16(a, b);
}

QL_AVX2 inline void butterfliesPair(const __m256i in[8], int h, __m256i out[8]) {
    constexpr int One = 1 << CONST_BITS;
    const __m256i p04 = pairLanes(in[0], in[4], h), p26 = pairLanes(in[2], in[6], h);
    const __m256i tmp0e = _mm256_madd_epi16(p04, pairConst256(One, One));
    const __m256i tmp1e = _mm256_madd_epi16(p04, pairConst256(One, -One));
    const __m256i tmp2 = _mm256_madd_epi16(p26, pairConst256(C541, C541 - C1847));
    const __m256i tmp3 = _mm256_madd_epi16(p26, pairConst256(C541 + C765, C541));
    const __m256i tmp10 = _mm256_add_epi32(tmp0e, tmp3), tmp13 = _mm256_sub_epi32(tmp0e, tmp3);
    const __m256i tmp11 = _mm256_add_epi32(tmp1e, tmp2), tmp12 = _mm256_sub_epi32(tmp1e, tmp2);
    const __m256i p13 = pairLanes(in[1], in[3], h), p57 = pairLanes(in[5], in[7], h);
    const __m256i t0 = oddPart(p13, p57, Z1 + Z5, Z3 + Z5, Z5, C0 + Z1 + Z3 + Z5);
    const __m256i t1 = oddPart(p13, p57, Z4 + Z5, Z2 + Z5, C1 + Z2 + Z4 + Z5, Z5);
    const __m256i t2 = oddPart(p13, p57, Z5, C2 + Z2 + Z3 + Z5, Z2 + Z5, Z3 + Z5);
    const __m256i t3 = oddPart(p13, p57, C3 + Z1 + Z4 + Z5, Z5, Z4 + Z5, Z1 + Z5);
    out[0] = _mm256_add_epi32(tmp10, t3);
    out[7] = _mm256_sub_epi32(tmp10, t3);
    out[1] = _mm256_add_epi32(tmp11, t2);
    out[6] = _mm256_sub_epi32(tmp11, t2);
    out[2] = _mm256_add_epi32(tmp12, t1);
    out[5] = _mm256_sub_epi32(tmp12, t1);
    out[3] = _mm256_add_epi32(tmp13, t0);
    out[4] = _mm256_sub_epi32(tmp13, t0);
}

QL_AVX2 inline void transpose8Pair(__m256i r[8]) {
    __m256i a[8], b[8];
    for (int i = 0; i < 4; ++i) {
        a[2 * i] = _mm256_unpacklo_epi16(r[2 * i], r[2 * i + 1]);
        a[2 * i + 1] = _mm256_unpackhi_epi16(r[2 * i], r[2 * i + 1]);
    }
    for (int i = 0; i < 2; ++i) {
        b[4 * i] = _mm256_unpacklo_epi32(a[4 * i], a[4 * i + 2]);
        b[4 * i + 1] = _mm256_unpackhi_epi32(a[4 * i], a[4 * i + 2]);
        b[4 * i + 2] = _mm256_unpacklo_epi32(a[4 * i + 1], a[4 * i + 3]);
        b[4 * i + 3] = _mm256_unpackhi_epi32(a[4 * i + 1], a[4 * i + 3]);
    }
    for (int i = 0; i < 4; ++i) {
        r[2 * i] = _mm256_unpacklo_epi64(b[i], b[4 + i]);
        r[2 * i + 1] = _mm256_unpackhi_epi64(b[i], b[4 + i]);
    }
}

QL_AVX2 bool inverseDct16Pair(const JBLOCK& a, const int16_t* qa, const SampleRows& outA, int colA, const JBLOCK& b,
                              const int16_t* qb, const SampleRows& outB, int colB) {
    __m256i in[8];
    __m256i wide = _mm256_setzero_si256();
    for (int r = 0; r < 8; ++r) {
        const __m256i c = loadHalves(a.data() + 8 * r, b.data() + 8 * r);
        const __m256i k = loadHalves(qa + 8 * r, qb + 8 * r);
        in[r] = _mm256_mullo_epi16(c, k);
        wide = _mm256_or_si256(wide, _mm256_xor_si256(_mm256_mulhi_epi16(c, k), _mm256_srai_epi16(in[r], 15)));
    }
    if (!_mm256_testz_si256(wide, wide)) return false;

    __m256i ws[8], res[2][8];
    for (int h = 0; h < 2; ++h) butterfliesPair(in, h, res[h]);
    const __m256i half16 = _mm256_set1_epi32(0x8000);
    wide = _mm256_setzero_si256();
    for (int r = 0; r < 8; ++r) {
        const __m256i lo = descale256(res[0][r], CONST_BITS - PASS1_BITS);
        const __m256i hi = descale256(res[1][r], CONST_BITS - PASS1_BITS);
        wide = _mm256_or_si256(wide, _mm256_or_si256(_mm256_srli_epi32(_mm256_add_epi32(lo, half16), 16),
                                                     _mm256_srli_epi32(_mm256_add_epi32(hi, half16), 16)));
        ws[r] = _mm256_packs_epi32(lo, hi);
    }
    if (!_mm256_testz_si256(wide, wide)) return false;

    transpose8Pair(ws);
    for (int h = 0; h < 2; ++h) butterfliesPair(ws, h, res[h]);
    const __m256i center = _mm256_set1_epi32(RangeCenter);
    __m256i rows[8];
    for (int i = 0; i < 8; ++i) {
        const __m256i lo = descale256(res[0][i], CONST_BITS + PASS1_BITS + 3);
        const __m256i hi = descale256(res[1][i], CONST_BITS + PASS1_BITS + 3);
        rows[i] = _mm256_packs_epi32(_mm256_add_epi32(_mm256_srai_epi32(_mm256_slli_epi32(lo, 22), 22), center),
                                     _mm256_add_epi32(_mm256_srai_epi32(_mm256_slli_epi32(hi, 22), 22), center));
    }
    transpose8Pair(rows);
    for (int r = 0; r < 8; r += 2) {
        const __m256i bytes = _mm256_packus_epi16(rows[r], rows[r + 1]);
        const __m128i forA = _mm256_castsi256_si128(bytes), forB = _mm256_extracti128_si256(bytes, 1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(outA.row(r) + colA), forA);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(outA.row(r + 1) + colA), _mm_unpackhi_epi64(forA, forA));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(outB.row(r) + colB), forB);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(outB.row(r + 1) + colB), _mm_unpackhi_epi64(forB, forB));
    }
    return true;
}
#endif

}  // namespace

// --- Inverse DCT ------------------------------------------------------------------------

namespace {

bool onlyDc(const JBLOCK& block) {
    uint64_t ac = static_cast<uint16_t>(block[1] | block[2] | block[3]);
    for (size_t i = 4; i < 64; i += 4) {
        uint64_t word;
        std::memcpy(&word, &block[i], sizeof word);
        ac |= word;
    }
    return ac == 0;
}

}  // namespace

void jpeg_inverse_dct::Batch::add(const jpeg_component_info& c, const JBLOCK& block, const SampleRows& out, int col) {
    add(c, block, out, col, onlyDc(block));
}

void jpeg_inverse_dct::Batch::add(const jpeg_component_info& c, const JBLOCK& block, const SampleRows& out, int col,
                                  bool flat) {
    // Flat blocks have their own shortcut and are not worth a half.
    if (flat) {
        flatBlock(cinfo_, c, block, out, col);
        return;
    }
#if defined(QL_JPEG_AVX2)
    if (cinfo_.wide_vector_code) {
        if (!holding_) {
            held_ = Job{&c, &block, out, col};
            holding_ = true;
            return;
        }
        holding_ = false;
        if (inverseDct16Pair(*held_.block, held_.c->dct_table16.data(), held_.out, held_.col, block,
                             c.dct_table16.data(), out, col))
            return;
        transform(cinfo_, *held_.c, *held_.block, held_.out, held_.col);
    }
#endif
    transform(cinfo_, c, block, out, col);
}

void jpeg_inverse_dct::Batch::flushIfHeldIn(const JBLOCK* first, const JBLOCK* last) {
    if (holding_ && std::less_equal<>()(first, held_.block) && std::less<>()(held_.block, last)) flush();
}

void jpeg_inverse_dct::Batch::flush() {
    if (!holding_) return;
    holding_ = false;
    transform(cinfo_, *held_.c, *held_.block, held_.out, held_.col);
}

jpeg_inverse_dct::jpeg_inverse_dct(jpeg_decompress_struct& cinfo)
    : cur_method(static_cast<size_t>(cinfo.num_components), -1) {
    for (auto& c : cinfo.comp_info) {
        c.dct_table.fill(0);
        c.dct_table16.fill(0);
    }
}

void jpeg_inverse_dct::start_pass(jpeg_decompress_struct& cinfo) {
    for (auto& c : cinfo.comp_info) {
        auto& method = cur_method[static_cast<size_t>(c.component_index)];
        if (!c.component_needed || method != -1 || !c.quant_table) continue;
        c.dct_table = c.quant_table->quantval;
        // Entries are 16-bit patterns already; the clamp cuts nothing.
        for (size_t i = 0; i < 64; ++i)
            c.dct_table16[i] = static_cast<int16_t>(std::clamp(c.dct_table[i], -32768, 32767));
        method = 0;
    }
}

void jpeg_inverse_dct::inverse_dct(const jpeg_decompress_struct& cinfo, const jpeg_component_info& c,
                                   const JBLOCK& block, const SampleRows& out, int col) {
    if (onlyDc(block))
        flatBlock(cinfo, c, block, out, col);
    else
        transform(cinfo, c, block, out, col);
}

void jpeg_inverse_dct::flatBlock(const jpeg_decompress_struct& cinfo, const jpeg_component_info& c, const JBLOCK& block,
                                 const SampleRows& out, int col) {
    // A block with only its DC term is flat: the two passes of the
    // transform give every sample this value, so it is worked out once.
    const uint8_t* range = cinfo.sample_range_limit.data() + RangeLimitOffset + RangeCenter;
    const uint8_t v =
        range[descale(static_cast<W>(block[0] * c.dct_table[0]) << PASS1_BITS, PASS1_BITS + 3) & RangeMask];
    for (int r = 0; r < 8; ++r) std::memset(out.row(r) + col, v, 8);
}

void jpeg_inverse_dct::transform(const jpeg_decompress_struct& cinfo, const jpeg_component_info& c, const JBLOCK& block,
                                 const SampleRows& out, int col) {
    const uint8_t* range = cinfo.sample_range_limit.data() + RangeLimitOffset + RangeCenter;
    const int* q = c.dct_table.data();
#if defined(QL_JPEG_AVX2)
    if (cinfo.wide_vector_code) {
        if (!inverseDct16Avx2(block, c.dct_table16.data(), out, col)) inverseDctVector(block, q, out, col);
        return;
    }
#endif
#if defined(__SSE2__)
    if (cinfo.vector_code) {
        if (!inverseDct16(block, c.dct_table16.data(), out, col)) inverseDctVector(block, q, out, col);
        return;
    }
#endif
    std::array<int, 64> ws;
    for (int x = 0; x < 8; ++x) {
        const auto at = [&](int r) { return static_cast<size_t>(8 * r + x); };
        // 16-bit coefficients times 16-bit multipliers fit 32 bits.
        const auto dequantized = [&](int r) { return static_cast<W>(block[at(r)] * q[at(r)]); };
        if (block[at(1)] == 0 && block[at(2)] == 0 && block[at(3)] == 0 && block[at(4)] == 0 && block[at(5)] == 0 &&
            block[at(6)] == 0 && block[at(7)] == 0) {
            const int v = static_cast<int32_t>(dequantized(0) << PASS1_BITS);
            for (int r = 0; r < 8; ++r) ws[at(r)] = v;
            continue;
        }
        W in[8], res[8];
        for (int r = 0; r < 8; ++r) in[r] = dequantized(r);
        butterflies(in, res);
        for (int r = 0; r < 8; ++r) ws[at(r)] = descale(res[r], CONST_BITS - PASS1_BITS);
    }
    for (int r = 0; r < 8; ++r) {
        const int* w = &ws[static_cast<size_t>(8 * r)];
        uint8_t* o = out.row(r) + col;
        if (w[1] == 0 && w[2] == 0 && w[3] == 0 && w[4] == 0 && w[5] == 0 && w[6] == 0 && w[7] == 0) {
            const uint8_t v = range[descale(static_cast<W>(w[0]), PASS1_BITS + 3) & RangeMask];
            std::fill(o, o + 8, v);
            continue;
        }
        W in[8], res[8];
        for (int i = 0; i < 8; ++i) in[i] = static_cast<W>(w[i]);
        butterflies(in, res);
        for (int i = 0; i < 8; ++i) o[i] = range[descale(res[i], CONST_BITS + PASS1_BITS + 3) & RangeMask];
    }
}

// --- Coefficient controller -------------------------------------------------------------

jpeg_d_coef_controller::jpeg_d_coef_controller(jpeg_decompress_struct& cinfo, Storage storage, FileFormat& codec)
    : storage_(storage) {
    if (storage == Storage::SinglePass) {
        output_ = Output::SinglePass;
        return;
    }
    constexpr int BitsPerCoefficient = 16;
    for (const auto& c : cinfo.comp_info) {
        const int rows = JPEGFrameHeader::roundUp(c.height_in_blocks, c.v_samp_factor);
        const int cols = JPEGFrameHeader::roundUp(c.width_in_blocks, c.h_samp_factor);
        (void)codec.reserveImageBytes(int64_t(cols) * 64, rows, BitsPerCoefficient);
        const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(cols);
        static_assert(std::is_trivial_v<JBLOCK>);  // zeroed bytes are zeroed blocks
        auto* blocks = static_cast<JBLOCK*>(std::calloc(std::max<size_t>(count, 1), sizeof(JBLOCK)));
        if (!blocks) throw std::bad_alloc();
        whole_image.emplace_back(blocks);
        columns_.push_back(static_cast<size_t>(cols));
    }
    coef_bits_latch.assign(static_cast<size_t>(cinfo.num_components), {});
}

void jpeg_d_coef_controller::start_iMCU_row(jpeg_decompress_struct& cinfo) {
    if (cinfo.comps_in_scan > 1) {
        MCU_rows_per_iMCU_row = 1;
    } else {
        const jpeg_component_info& c = scanComponentAt(cinfo, 0);
        MCU_rows_per_iMCU_row = cinfo.input_iMCU_row < cinfo.total_iMCU_rows - 1 ? c.v_samp_factor : c.last_row_height;
    }
    MCU_ctr = 0;
    MCU_vert_offset = 0;
}

void jpeg_d_coef_controller::start_input_pass(jpeg_decompress_struct& cinfo) {
    cinfo.input_iMCU_row = 0;
    start_iMCU_row(cinfo);
}

JPEGDecoder::Result jpeg_d_coef_controller::consume_data(jpeg_decompress_struct& cinfo) {
    // Once the data has run into a marker that no restart can clear, every
    // further MCU of the scan would be left as it is: end the scan at once,
    // so that a small file of many empty scans costs no pass over the image.
    // A restart keeps a marker from 0xC0 up pending unless it is an RST; one
    // below 0xC0 it drops and reads on, so the data may go on after it.
    constexpr int RST0 = 0xD0, RST7 = 0xD7, KeptFrom = 0xC0;
    const int m = cinfo.unread_marker;
    if (cinfo.entropy->insufficient_data &&
        (cinfo.restart_interval == 0 || (m >= KeptFrom && (m < RST0 || m > RST7)))) {
        cinfo.input_iMCU_row = cinfo.total_iMCU_rows;
        cinfo.consume = jpeg_decompress_struct::Consume::Markers;
        return JPEGDecoder::SCAN_COMPLETED;
    }
    std::array<JBLOCK*, 10> blocks{};
    if (cinfo.comps_in_scan == 1) {
        // A scan of one component has an MCU of one block, and a row of
        // MCUs is a row of the component's blocks, side by side.
        const jpeg_component_info& c = scanComponentAt(cinfo, 0);
        for (int yoffset = MCU_vert_offset; yoffset < MCU_rows_per_iMCU_row; ++yoffset) {
            JBLOCK* const row = &blockAt(c.component_index, cinfo.input_iMCU_row * c.v_samp_factor + yoffset, 0);
            for (int mcu = MCU_ctr; mcu < cinfo.MCUs_per_row; ++mcu) {
                blocks[0] = row + mcu;
                (void)cinfo.entropy->decode_mcu(cinfo, std::span<JBLOCK*>(blocks.data(), 1));
            }
            MCU_ctr = 0;
        }
    } else {
        for (int yoffset = MCU_vert_offset; yoffset < MCU_rows_per_iMCU_row; ++yoffset) {
            for (int mcu = MCU_ctr; mcu < cinfo.MCUs_per_row; ++mcu) {
                size_t n = 0;
                for (int ci = 0; ci < cinfo.comps_in_scan; ++ci) {
                    const jpeg_component_info& c = scanComponentAt(cinfo, ci);
                    const int startCol = mcu * c.MCU_width;
                    for (int y = 0; y < c.MCU_height; ++y)
                        for (int x = 0; x < c.MCU_width; ++x)
                            blocks[n++] = &blockAt(c.component_index,
                                                   cinfo.input_iMCU_row * c.v_samp_factor + yoffset + y, startCol + x);
                }
                (void)cinfo.entropy->decode_mcu(cinfo, std::span<JBLOCK*>(blocks.data(), n));
            }
            MCU_ctr = 0;
        }
    }
    if (++cinfo.input_iMCU_row < cinfo.total_iMCU_rows) {
        start_iMCU_row(cinfo);
        return JPEGDecoder::ROW_COMPLETED;
    }
    cinfo.consume = jpeg_decompress_struct::Consume::Markers;
    return JPEGDecoder::SCAN_COMPLETED;
}

void jpeg_d_coef_controller::start_output_pass(jpeg_decompress_struct& cinfo) {
    if (storage_ == Storage::WholeImage) output_ = smoothing_ok(cinfo) ? Output::Smoothed : Output::WholeImage;
    cinfo.output_iMCU_row = 0;
}

bool jpeg_d_coef_controller::smoothing_ok(jpeg_decompress_struct& cinfo) {
    if (!cinfo.progressive_mode || cinfo.coef_bits.empty()) return false;
    bool useful = false;
    for (const auto& c : cinfo.comp_info) {
        if (!c.quant_table) return false;
        const auto& q = c.quant_table->quantval;
        // Natural positions of the DC and the five lowest AC coefficients.
        for (int pos : {0, 1, 8, 16, 9, 2})
            if (q[static_cast<size_t>(pos)] == 0) return false;
        const auto& bits = cinfo.coef_bits[static_cast<size_t>(c.component_index)];
        if (bits[0] < 0) return false;
        auto& latch = coef_bits_latch[static_cast<size_t>(c.component_index)];
        for (size_t k = 1; k < latch.size(); ++k) {
            latch[k] = bits[k];
            if (bits[k] != 0) useful = true;
        }
    }
    return useful;
}

JPEGDecoder::Result jpeg_d_coef_controller::decompress(jpeg_decompress_struct& cinfo, std::span<const SampleRows> out) {
    if (output_ == Output::SinglePass) return decompressOnePass(cinfo, out);
    const bool smooth = output_ == Output::Smoothed;
    // Read input until the rows this output row needs are in.
    for (;;) {
        if (cinfo.eoi_reached) break;
        if (smooth) {
            if (cinfo.input_scan_number > cinfo.output_scan_number) break;
            const int delta = cinfo.Ss == 0 ? 1 : 0;
            if (cinfo.input_scan_number == cinfo.output_scan_number &&
                cinfo.input_iMCU_row > cinfo.output_iMCU_row + delta)
                break;
        } else if (!(cinfo.input_scan_number < cinfo.output_scan_number ||
                     (cinfo.input_scan_number == cinfo.output_scan_number &&
                      cinfo.input_iMCU_row <= cinfo.output_iMCU_row))) {
            break;
        }
        (void)JPEGDecoder::consumeInput(cinfo);
    }
    decompressWhole(cinfo, out, smooth);
    return ++cinfo.output_iMCU_row < cinfo.total_iMCU_rows ? JPEGDecoder::ROW_COMPLETED : JPEGDecoder::SCAN_COMPLETED;
}

void jpeg_d_coef_controller::decompressWhole(jpeg_decompress_struct& cinfo, std::span<const SampleRows> out,
                                             bool smooth) {
    const bool lastRow = cinfo.output_iMCU_row == cinfo.total_iMCU_rows - 1;
    JBLOCK work;
    jpeg_inverse_dct::Batch batch(cinfo);
    for (const auto& c : cinfo.comp_info) {
        if (!c.component_needed) continue;
        int blockRows = c.v_samp_factor;
        if (lastRow) {
            blockRows = c.height_in_blocks % c.v_samp_factor;
            if (blockRows == 0) blockRows = c.v_samp_factor;
        }
        const SampleRows& dst = out[static_cast<size_t>(c.component_index)];
        for (int br = 0; br < blockRows; ++br) {
            const int row = cinfo.output_iMCU_row * c.v_samp_factor + br;
            const SampleRows at{dst.row(br * 8), dst.stride};
            for (int col = 0; col < c.width_in_blocks; ++col) {
                const JBLOCK& b = blockAt(c.component_index, row, col);
                if (smooth) {
                    work = b;
                    smoothBlock(cinfo, c.component_index, row, col, work);
                    jpeg_inverse_dct::inverse_dct(cinfo, c, work, at, col * 8);
                } else {
                    batch.add(c, b, at, col * 8);
                }
            }
        }
    }
    batch.flush();
}

void jpeg_d_coef_controller::smoothBlock(const jpeg_decompress_struct& cinfo, int ci, int row, int col,
                                         JBLOCK& work) const {
    const jpeg_component_info& c = cinfo.comp_info[static_cast<size_t>(ci)];
    const auto& q = c.quant_table->quantval;
    const auto& latch = coef_bits_latch[static_cast<size_t>(ci)];
    const int above = std::max(row - 1, 0), below = std::min(row + 1, c.height_in_blocks - 1);
    const int left = std::max(col - 1, 0), right = std::min(col + 1, c.width_in_blocks - 1);
    const auto dc = [&](int r, int x) { return int64_t(blockAt(ci, r, x)[0]); };
    const int64_t DC1 = dc(above, left), DC2 = dc(above, col), DC3 = dc(above, right);
    const int64_t DC4 = dc(row, left), DC5 = dc(row, col), DC6 = dc(row, right);
    const int64_t DC7 = dc(below, left), DC8 = dc(below, col), DC9 = dc(below, right);
    const int64_t Q00 = q[0];
    struct Prediction {
        size_t latchIndex, position;
        int64_t num;
    };
    const Prediction predictions[] = {
        {1, 1, 36 * Q00 * (DC4 - DC6)},           {2, 8, 36 * Q00 * (DC2 - DC8)},
        {3, 16, 9 * Q00 * (DC2 + DC8 - 2 * DC5)}, {4, 9, 5 * Q00 * (DC1 - DC3 - DC7 + DC9)},
        {5, 2, 9 * Q00 * (DC4 + DC6 - 2 * DC5)},
    };
    for (const Prediction& p : predictions) {
        const int Al = latch[p.latchIndex];
        if (Al == 0 || work[p.position] != 0) continue;
        const int64_t Q = q[p.position];
        int64_t pred = (Q * 128 + std::abs(p.num)) / (Q * 256);
        if (Al > 0 && pred >= (int64_t(1) << Al)) pred = (int64_t(1) << Al) - 1;
        work[p.position] = static_cast<int16_t>(p.num < 0 ? -pred : pred);
    }
}

JPEGDecoder::Result jpeg_d_coef_controller::decompressOnePass(jpeg_decompress_struct& cinfo,
                                                              std::span<const SampleRows> out) {
    const int lastMCUCol = cinfo.MCUs_per_row - 1;
    const bool lastRow = cinfo.input_iMCU_row == cinfo.total_iMCU_rows - 1;
    const auto n = static_cast<size_t>(cinfo.blocks_in_MCU);
    std::array<std::array<JBLOCK*, MaxBlocksInMCU>, 2> blocks{};
    for (size_t half = 0; half < 2; ++half)
        for (size_t i = 0; i < n; ++i) blocks[half][i] = &MCU_buffer[half * MaxBlocksInMCU + i];
    jpeg_inverse_dct::Batch batch(cinfo);
    size_t half = 0;
    // Where each block of an MCU goes, worked out once per row of MCUs:
    // its component, rows and column within the MCU (blocks of components
    // not wanted, or below the image, go nowhere).
    struct Placement {
        const jpeg_component_info* c;
        SampleRows at;
        size_t block;
        int x;
    };
    std::array<Placement, MaxBlocksInMCU> placements{};
    for (int yoffset = MCU_vert_offset; yoffset < MCU_rows_per_iMCU_row; ++yoffset) {
        size_t placed = 0, blkn = 0;
        for (int ci = 0; ci < cinfo.comps_in_scan; ++ci) {
            const jpeg_component_info& c = scanComponentAt(cinfo, ci);
            const SampleRows& dst = out[static_cast<size_t>(c.component_index)];
            for (int y = 0; y < c.MCU_height; ++y)
                for (int x = 0; x < c.MCU_width; ++x, ++blkn)
                    if (c.component_needed && (!lastRow || yoffset + y < c.last_row_height))
                        placements[placed++] = {&c, {dst.row((yoffset + y) * 8), dst.stride}, blkn, x};
        }
        for (int mcu = MCU_ctr; mcu <= lastMCUCol; ++mcu, half ^= 1) {
            JBLOCK* const buffer = &MCU_buffer[half * MaxBlocksInMCU];
            batch.flushIfHeldIn(buffer, buffer + MaxBlocksInMCU);
            std::memset(static_cast<void*>(buffer), 0, n * sizeof(JBLOCK));
            (void)cinfo.entropy->decode_mcu(cinfo, std::span<JBLOCK*>(blocks[half].data(), n));
            // The blocks were zeroed: those the decoder gave no AC
            // coefficient are flat, and are known so without a look.
            const unsigned withAc = cinfo.entropy->blocks_with_ac;
            for (size_t i = 0; i < placed; ++i) {
                const Placement& p = placements[i];
                // The last MCU of a row may hang over the image's right edge.
                if (mcu == lastMCUCol && p.x >= p.c->last_col_width) continue;
                batch.add(*p.c, buffer[p.block], p.at, (mcu * p.c->MCU_width + p.x) * 8,
                          ((withAc >> p.block) & 1) == 0);
            }
        }
        MCU_ctr = 0;
    }
    batch.flush();
    ++cinfo.output_iMCU_row;
    if (++cinfo.input_iMCU_row < cinfo.total_iMCU_rows) {
        start_iMCU_row(cinfo);
        return JPEGDecoder::ROW_COMPLETED;
    }
    cinfo.consume = jpeg_decompress_struct::Consume::Markers;
    return JPEGDecoder::SCAN_COMPLETED;
}

// --- Main controller --------------------------------------------------------------------

jpeg_d_main_controller::jpeg_d_main_controller(jpeg_decompress_struct& cinfo) {
    const bool ahead = cinfo.upsample->need_context_rows;
    for (const auto& c : cinfo.comp_info) {
        const int rows = 8 * c.v_samp_factor;
        const int width = c.width_in_blocks * 8;
        const int kept = !ahead ? 1 : cinfo.upsample->usesNeighbourRows(static_cast<size_t>(c.component_index)) ? 3 : 2;
        groupRows.push_back(rows);
        stride.push_back(width);
        slots.push_back(kept);
        buffer.emplace_back(static_cast<size_t>(kept) * static_cast<size_t>(rows) * static_cast<size_t>(width));
    }
}

void jpeg_d_main_controller::start_pass() { iMCU_rows_done = 0; }

void jpeg_d_main_controller::ensure(jpeg_decompress_struct& cinfo, int k, bool needNext) {
    const int want = std::min(needNext ? k + 1 : k, cinfo.total_iMCU_rows - 1);
    if (iMCU_rows_done > want) return;
    std::array<SampleRows, 10> out{};
    while (iMCU_rows_done <= want) {
        for (size_t ci = 0; ci < buffer.size(); ++ci) {
            const int slot = iMCU_rows_done % slots[ci];
            out[ci] = {buffer[ci].data() + static_cast<ptrdiff_t>(slot) * groupRows[ci] * stride[ci], stride[ci]};
        }
        (void)cinfo.coef->decompress(cinfo, std::span<const SampleRows>(out.data(), buffer.size()));
        ++iMCU_rows_done;
    }
}

const uint8_t* jpeg_d_main_controller::row(const jpeg_decompress_struct& cinfo, int ci, int r) const {
    const auto i = static_cast<size_t>(ci);
    r = std::clamp(r, 0, cinfo.comp_info[i].downsampled_height - 1);
    const int slot = (r / groupRows[i]) % slots[i];
    return buffer[i].data() + static_cast<ptrdiff_t>(slot * groupRows[i] + r % groupRows[i]) * stride[i];
}

namespace {

#if defined(__SSE2__)
// The SSE2 forms of the loops below. Each does what it can in whole steps
// and answers where it stopped; the plain loop does the rest, so both give
// the same bytes.

// Eight bytes from p as eight 16-bit lanes.
inline __m128i widen8(const uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

// Even and odd outputs of eight inputs, as 16 bytes in output order.
inline void storePairs(uint8_t* o, __m128i even, __m128i odd) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                     _mm_packus_epi16(_mm_unpacklo_epi16(even, odd), _mm_unpackhi_epi16(even, odd)));
}

// Triangle filter across a row, doubled in width: outputs 2j and 2j + 1
// from the given j while j + 8 < n (the loads reach in[j + 8]).
int fancyHVector(const uint8_t* in, uint8_t* o, int n, int j) {
    const __m128i one = _mm_set1_epi16(1), two = _mm_set1_epi16(2);
    for (; j + 8 < n; j += 8) {
        const __m128i cur = widen8(in + j);
        const __m128i v = _mm_add_epi16(_mm_add_epi16(cur, cur), cur);
        const __m128i even = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, widen8(in + j - 1)), one), 2);
        const __m128i odd = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, widen8(in + j + 1)), two), 2);
        storePairs(o + 2 * j, even, odd);
    }
    return j;
}

// Three quarters of the row plus a quarter of its neighbour row, for
// columns j - 1, j and j + 1.
inline __m128i columnSums(const uint8_t* in, const uint8_t* nb, int j) {
    const __m128i a = widen8(in + j);
    return _mm_add_epi16(_mm_add_epi16(_mm_add_epi16(a, a), a), widen8(nb + j));
}

// Triangle filter in both directions: outputs 2j and 2j + 1 from the
// given j while j + 8 < n.
int fancyHVVector(const uint8_t* in, const uint8_t* nb, uint8_t* o, int n, int j) {
    const __m128i seven = _mm_set1_epi16(7), eight = _mm_set1_epi16(8);
    for (; j + 8 < n; j += 8) {
        const __m128i cur = columnSums(in, nb, j);
        const __m128i v = _mm_add_epi16(_mm_add_epi16(cur, cur), cur);
        const __m128i even = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, columnSums(in, nb, j - 1)), eight), 4);
        const __m128i odd = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, columnSums(in, nb, j + 1)), seven), 4);
        storePairs(o + 2 * j, even, odd);
    }
    return j;
}

// (pair . k + round) >> 16 for eight pairs of 16-bit factors (lanes 0-3 in
// `lo`, 4-7 in `hi`) and the two multipliers in k, as eight 16-bit lanes.
inline __m128i mulHigh(__m128i lo, __m128i hi, __m128i k, __m128i round) {
    const __m128i a = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(lo, k), round), 16);
    const __m128i b = _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(hi, k), round), 16);
    return _mm_packs_epi32(a, b);
}

// YCbCr to blue-green-red from pixel x while x + 16 < w: the last
// store of each step writes two bytes past its pixels, into the next one.
// The table multipliers do not fit 16 bits, so each is split into whole
// units, applied by additions, and a 16-bit rest (Cr to red: 1 unit plus
// the rest; Cb to blue: 2 units plus a negative rest; Cr to green: -1 unit
// plus the rest); the results are those of the tables exactly, clamped as
// the range table clamps. The rounding half rides in the pair (value, 2).
int yccToBgrVector(const uint8_t* Y, const uint8_t* Cb, const uint8_t* Cr, uint8_t* out, int w, int x) {
    constexpr int Unit = 1 << ColorFraction;
    const __m128i zero = _mm_setzero_si128(), center = _mm_set1_epi16(128);
    const __m128i kR = pairConst(CrToR - Unit, ColorHalf / 2), kB = pairConst(CbToB - 2 * Unit, ColorHalf / 2);
    const __m128i kG = pairConst(-CbToG, Unit - CrToG);
    const __m128i two = _mm_set1_epi16(2), half = _mm_set1_epi32(ColorHalf);
    const __m128i low3 = _mm_set1_epi64x(0x0000000000FFFFFF), high3 = _mm_set1_epi64x(0x0000FFFFFF000000);
    for (; x + 16 < w; x += 16) {
        __m128i planes[3][2];  // blue, green, red; pixels 0-7 and 8-15
        const __m128i y16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Y + x));
        const __m128i cb16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Cb + x));
        const __m128i cr16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Cr + x));
        for (int h = 0; h < 2; ++h) {
            const __m128i y = h == 0 ? _mm_unpacklo_epi8(y16, zero) : _mm_unpackhi_epi8(y16, zero);
            const __m128i cb =
                _mm_sub_epi16(h == 0 ? _mm_unpacklo_epi8(cb16, zero) : _mm_unpackhi_epi8(cb16, zero), center);
            const __m128i cr =
                _mm_sub_epi16(h == 0 ? _mm_unpacklo_epi8(cr16, zero) : _mm_unpackhi_epi8(cr16, zero), center);
            const __m128i r = mulHigh(_mm_unpacklo_epi16(cr, two), _mm_unpackhi_epi16(cr, two), kR, zero);
            const __m128i b = mulHigh(_mm_unpacklo_epi16(cb, two), _mm_unpackhi_epi16(cb, two), kB, zero);
            const __m128i g = mulHigh(_mm_unpacklo_epi16(cb, cr), _mm_unpackhi_epi16(cb, cr), kG, half);
            planes[0][h] = _mm_add_epi16(_mm_add_epi16(y, b), _mm_add_epi16(cb, cb));
            planes[1][h] = _mm_sub_epi16(_mm_add_epi16(y, g), cr);
            planes[2][h] = _mm_add_epi16(_mm_add_epi16(y, r), cr);
        }
        const __m128i B = _mm_packus_epi16(planes[0][0], planes[0][1]);
        const __m128i G = _mm_packus_epi16(planes[1][0], planes[1][1]);
        const __m128i R = _mm_packus_epi16(planes[2][0], planes[2][1]);
        const __m128i bg[2] = {_mm_unpacklo_epi8(B, G), _mm_unpackhi_epi8(B, G)};
        const __m128i r0[2] = {_mm_unpacklo_epi8(R, zero), _mm_unpackhi_epi8(R, zero)};
        uint8_t* o = out + 3 * x;
        for (int h = 0; h < 2; ++h) {
            // Four pixels of four bytes, then each pair of pixels to six bytes.
            for (const __m128i quad : {_mm_unpacklo_epi16(bg[h], r0[h]), _mm_unpackhi_epi16(bg[h], r0[h])}) {
                const __m128i packed =
                    _mm_or_si128(_mm_and_si128(quad, low3), _mm_and_si128(_mm_srli_epi64(quad, 8), high3));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(o), packed);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 6), _mm_srli_si128(packed, 8));
                o += 12;
            }
        }
    }
    return x;
}
#endif

#if defined(QL_JPEG_AVX2)
// The same three routines sixteen columns or pixels at a time in 256-bit
// registers, with the same arithmetic lane for lane. Each starts at the
// first column it is given and answers where it stopped.

QL_AVX2 inline __m256i widen16(const uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Even and odd outputs of sixteen inputs, as 32 bytes in output order
// (256-bit unpack and pack work per 128-bit half, which keeps the order).
QL_AVX2 inline void storePairs256(uint8_t* o, __m256i even, __m256i odd) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o),
                        _mm256_packus_epi16(_mm256_unpacklo_epi16(even, odd), _mm256_unpackhi_epi16(even, odd)));
}

QL_AVX2 int fancyHAvx2(const uint8_t* in, uint8_t* o, int n, int j) {
    const __m256i one = _mm256_set1_epi16(1), two = _mm256_set1_epi16(2);
    for (; j + 16 < n; j += 16) {
        const __m256i cur = widen16(in + j);
        const __m256i v = _mm256_add_epi16(_mm256_add_epi16(cur, cur), cur);
        const __m256i even = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(v, widen16(in + j - 1)), one), 2);
        const __m256i odd = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(v, widen16(in + j + 1)), two), 2);
        storePairs256(o + 2 * j, even, odd);
    }
    return j;
}

QL_AVX2 inline __m256i columnSums256(const uint8_t* in, const uint8_t* nb, int j) {
    const __m256i a = widen16(in + j);
    return _mm256_add_epi16(_mm256_add_epi16(_mm256_add_epi16(a, a), a), widen16(nb + j));
}

QL_AVX2 int fancyHVAvx2(const uint8_t* in, const uint8_t* nb, uint8_t* o, int n, int j) {
    const __m256i seven = _mm256_set1_epi16(7), eight = _mm256_set1_epi16(8);
    for (; j + 16 < n; j += 16) {
        const __m256i cur = columnSums256(in, nb, j);
        const __m256i v = _mm256_add_epi16(_mm256_add_epi16(cur, cur), cur);
        const __m256i even =
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(v, columnSums256(in, nb, j - 1)), eight), 4);
        const __m256i odd =
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(v, columnSums256(in, nb, j + 1)), seven), 4);
        storePairs256(o + 2 * j, even, odd);
    }
    return j;
}

QL_AVX2 inline __m256i mulHigh256(__m256i lo, __m256i hi, __m256i k, __m256i round) {
    const __m256i a = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(lo, k), round), 16);
    const __m256i b = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(hi, k), round), 16);
    return _mm256_packs_epi32(a, b);
}

// Sixteen 16-bit lanes to sixteen bytes, clamped to 0..255.
QL_AVX2 inline __m128i packBytes(__m256i v) {
    return _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

// Byte picks for pshufb that interleave planes of sixteen bytes into 48
// bytes of blue-green-red: entry [chunk][plane] selects, for each byte of
// that 16-byte chunk of the output, the plane's byte or zero (0x80).
struct InterleaveMasks {
    alignas(16) uint8_t pick[3][3][16];
    constexpr InterleaveMasks() : pick{} {
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 16; ++k)
                for (int plane = 0; plane < 3; ++plane) {
                    const int at = 16 * c + k;
                    pick[c][plane][k] = static_cast<uint8_t>(at % 3 == plane ? at / 3 : 0x80);
                }
    }
};
constexpr InterleaveMasks Interleave;

// Blue, green and red of sixteen pixels as 16-bit lanes: yccToBgrVector's
// arithmetic.
struct BgrLanes {
    __m256i b, g, r;
};

QL_AVX2 inline BgrLanes yccLanes(const uint8_t* Y, const uint8_t* Cb, const uint8_t* Cr, int x) {
    constexpr int Unit = 1 << ColorFraction;
    const __m256i zero = _mm256_setzero_si256(), center = _mm256_set1_epi16(128);
    const __m256i kR = pairConst256(CrToR - Unit, ColorHalf / 2), kB = pairConst256(CbToB - 2 * Unit, ColorHalf / 2);
    const __m256i kG = pairConst256(-CbToG, Unit - CrToG);
    const __m256i two = _mm256_set1_epi16(2), half = _mm256_set1_epi32(ColorHalf);
    const __m256i y = widen16(Y + x);
    const __m256i cb = _mm256_sub_epi16(widen16(Cb + x), center);
    const __m256i cr = _mm256_sub_epi16(widen16(Cr + x), center);
    const __m256i r = mulHigh256(_mm256_unpacklo_epi16(cr, two), _mm256_unpackhi_epi16(cr, two), kR, zero);
    const __m256i b = mulHigh256(_mm256_unpacklo_epi16(cb, two), _mm256_unpackhi_epi16(cb, two), kB, zero);
    const __m256i g = mulHigh256(_mm256_unpacklo_epi16(cb, cr), _mm256_unpackhi_epi16(cb, cr), kG, half);
    return {_mm256_add_epi16(_mm256_add_epi16(y, b), _mm256_add_epi16(cb, cb)),
            _mm256_sub_epi16(_mm256_add_epi16(y, g), cr), _mm256_add_epi16(_mm256_add_epi16(y, r), cr)};
}

// Two planes of sixteen 16-bit lanes (pixels 0-15 and 16-31) as 32 bytes
// in pixel order, clamped to 0..255: the pack works per 128-bit half, so
// its quarters come out as pixels 0-7, 16-23, 8-15, 24-31 and are put back.
QL_AVX2 inline __m256i packPixels32(__m256i first, __m256i second) {
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
}

// yccToBgrVector thirty-two pixels per step while as many remain, then
// sixteen, stopping where fewer remain; the stores write exactly each
// step's bytes. The interleaving picks work per 128-bit half, so a step of
// 32 makes the 48 bytes of pixels 0-15 in the low halves of three
// registers and those of pixels 16-31 in the high halves.
QL_AVX2 int yccToBgrAvx2(const uint8_t* Y, const uint8_t* Cb, const uint8_t* Cr, uint8_t* out, int w) {
    __m128i pick[3][3];
    __m256i pick2[3][3];
    for (int c = 0; c < 3; ++c)
        for (int plane = 0; plane < 3; ++plane) {
            pick[c][plane] = _mm_load_si128(reinterpret_cast<const __m128i*>(Interleave.pick[c][plane]));
            pick2[c][plane] = _mm256_broadcastsi128_si256(pick[c][plane]);
        }
    int x = 0;
    for (; x + 32 <= w; x += 32) {
        const BgrLanes a = yccLanes(Y, Cb, Cr, x), b = yccLanes(Y, Cb, Cr, x + 16);
        const __m256i planes[3] = {packPixels32(a.b, b.b), packPixels32(a.g, b.g), packPixels32(a.r, b.r)};
        __m256i chunk[3];
        for (int c = 0; c < 3; ++c)
            chunk[c] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(planes[0], pick2[c][0]),
                                                       _mm256_shuffle_epi8(planes[1], pick2[c][1])),
                                       _mm256_shuffle_epi8(planes[2], pick2[c][2]));
        uint8_t* o = out + 3 * x;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm256_permute2x128_si256(chunk[0], chunk[1], 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 32), _mm256_permute2x128_si256(chunk[2], chunk[0], 0x30));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 64), _mm256_permute2x128_si256(chunk[1], chunk[2], 0x31));
    }
    for (; x + 16 <= w; x += 16) {
        const BgrLanes v = yccLanes(Y, Cb, Cr, x);
        const __m128i planes[3] = {packBytes(v.b), packBytes(v.g), packBytes(v.r)};
        for (int c = 0; c < 3; ++c) {
            const __m128i chunk = _mm_or_si128(
                _mm_or_si128(_mm_shuffle_epi8(planes[0], pick[c][0]), _mm_shuffle_epi8(planes[1], pick[c][1])),
                _mm_shuffle_epi8(planes[2], pick[c][2]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x + 16 * c), chunk);
        }
    }
    return x;
}
#endif

}  // namespace

// --- Upsampling and colour conversion ---------------------------------------------------

jpeg_upsampler::jpeg_upsampler(jpeg_decompress_struct& cinfo)
    : vector_(cinfo.vector_code), wide_(cinfo.wide_vector_code) {
    using CS = JpegColorSpace;
    const int n = cinfo.num_components;
    switch (cinfo.jpeg_color_space) {
    case CS::Grayscale:
        if (n != 1) invalidImage();
        break;
    case CS::Rgb:
    case CS::YCbCr:
        if (n != 3) invalidImage();
        break;
    case CS::Cmyk:
    case CS::Ycck:
        if (n != 4) invalidImage();
        break;
    case CS::Unknown:
        if (n < 1) invalidImage();
        break;
    }
    switch (cinfo.out_color_space) {
    case CS::Grayscale:
        cinfo.out_color_components = 1;
        if (cinfo.jpeg_color_space != CS::Grayscale && cinfo.jpeg_color_space != CS::YCbCr) invalidImage();
        convert_ = Convert::Gray;
        for (size_t i = 1; i < cinfo.comp_info.size(); ++i) cinfo.comp_info[i].component_needed = false;
        break;
    case CS::Rgb:
        cinfo.out_color_components = 3;
        if (cinfo.jpeg_color_space == CS::YCbCr)
            convert_ = Convert::YCbCrToRgb;
        else if (cinfo.jpeg_color_space == CS::Grayscale)
            convert_ = Convert::GrayToRgb;
        else if (cinfo.jpeg_color_space == CS::Rgb)
            convert_ = Convert::Copy;
        else
            invalidImage();
        break;
    default: invalidImage();  // four-component output is refused before any row
    }
    if (convert_ == Convert::YCbCrToRgb) {
        for (int i = 0; i < 256; ++i) {
            const int x = i - 128;
            Cr_r_tab[static_cast<size_t>(i)] = (CrToR * x + ColorHalf) >> ColorFraction;
            Cb_b_tab[static_cast<size_t>(i)] = (CbToB * x + ColorHalf) >> ColorFraction;
            Cr_g_tab[static_cast<size_t>(i)] = -CrToG * x;
            Cb_g_tab[static_cast<size_t>(i)] = -CbToG * x + ColorHalf;
        }
    }
    const int maxH = cinfo.max_h_samp_factor, maxV = cinfo.max_v_samp_factor;
    const size_t bufWidth = static_cast<size_t>(JPEGFrameHeader::roundUp(cinfo.output_width, maxH)) + 16;
    for (const auto& c : cinfo.comp_info) {
        const int H = c.h_samp_factor, V = c.v_samp_factor;
        Method m;
        if (!c.component_needed)
            m = Method::None;
        else if (H == maxH && V == maxV)
            m = Method::FullSize;
        else if (2 * H == maxH && V == maxV)
            m = c.downsampled_width > 2 ? Method::FancyH : Method::DoubleH;
        else if (2 * H == maxH && 2 * V == maxV) {
            m = c.downsampled_width > 2 ? Method::FancyHV : Method::DoubleHV;
            if (m == Method::FancyHV) need_context_rows = true;
        } else if (maxH % H == 0 && maxV % V == 0)
            m = Method::Integral;
        else
            invalidImage();
        methods.push_back(m);
        h_expand.push_back(maxH / H);
        v_expand.push_back(maxV / V);
        color_buf.emplace_back(m == Method::None || m == Method::FullSize ? 0 : bufWidth);
    }
}

void jpeg_upsampler::upsample_row(jpeg_decompress_struct& cinfo, int y, uint8_t* out) {
    const int k = y / (8 * cinfo.max_v_samp_factor);
    cinfo.main->ensure(cinfo, k, need_context_rows);
    std::array<const uint8_t*, 4> rows{};
    const size_t used = std::min<size_t>(methods.size(), rows.size());
    for (size_t ci = 0; ci < used; ++ci) {
        const jpeg_component_info& c = cinfo.comp_info[ci];
        const int cidx = static_cast<int>(ci);
        const int n = c.downsampled_width;
        uint8_t* o = color_buf[ci].data();
        switch (methods[ci]) {
        case Method::None: rows[ci] = nullptr; continue;
        case Method::FullSize: rows[ci] = cinfo.main->row(cinfo, cidx, y); continue;
        case Method::FancyH: {
            const uint8_t* in = cinfo.main->row(cinfo, cidx, y);
            o[0] = in[0];
            o[1] = static_cast<uint8_t>((in[0] * 3 + in[1] + 2) >> 2);
            int j = 1;
#if defined(QL_JPEG_AVX2)
            if (wide_) j = fancyHAvx2(in, o, n, j);
#endif
#if defined(__SSE2__)
            if (vector_) j = fancyHVector(in, o, n, j);
#endif
            for (; j < n - 1; ++j) {
                const int v = in[j] * 3;
                o[2 * j] = static_cast<uint8_t>((v + in[j - 1] + 1) >> 2);
                o[2 * j + 1] = static_cast<uint8_t>((v + in[j + 1] + 2) >> 2);
            }
            o[2 * n - 2] = static_cast<uint8_t>((in[n - 1] * 3 + in[n - 2] + 1) >> 2);
            o[2 * n - 1] = in[n - 1];
            break;
        }
        case Method::DoubleH: {
            const uint8_t* in = cinfo.main->row(cinfo, cidx, y);
            for (int j = 0; j < n; ++j) o[2 * j] = o[2 * j + 1] = in[j];
            break;
        }
        case Method::FancyHV: {
            const int i = y / 2;
            const uint8_t* in = cinfo.main->row(cinfo, cidx, i);
            const uint8_t* nb = cinfo.main->row(cinfo, cidx, y % 2 == 0 ? i - 1 : i + 1);
            const auto col = [&](int j) { return in[j] * 3 + nb[j]; };
            o[0] = static_cast<uint8_t>((col(0) * 4 + 8) >> 4);
            o[1] = static_cast<uint8_t>((col(0) * 3 + col(1) + 7) >> 4);
            int j = 1;
#if defined(QL_JPEG_AVX2)
            if (wide_) j = fancyHVAvx2(in, nb, o, n, j);
#endif
#if defined(__SSE2__)
            if (vector_) j = fancyHVVector(in, nb, o, n, j);
#endif
            for (; j < n - 1; ++j) {
                const int cur = col(j);
                o[2 * j] = static_cast<uint8_t>((cur * 3 + col(j - 1) + 8) >> 4);
                o[2 * j + 1] = static_cast<uint8_t>((cur * 3 + col(j + 1) + 7) >> 4);
            }
            o[2 * n - 2] = static_cast<uint8_t>((col(n - 1) * 3 + col(n - 2) + 8) >> 4);
            o[2 * n - 1] = static_cast<uint8_t>((col(n - 1) * 4 + 7) >> 4);
            break;
        }
        case Method::DoubleHV: {
            const uint8_t* in = cinfo.main->row(cinfo, cidx, y / 2);
            for (int j = 0; j < n; ++j) o[2 * j] = o[2 * j + 1] = in[j];
            break;
        }
        case Method::Integral: {
            const uint8_t* in = cinfo.main->row(cinfo, cidx, y / v_expand[ci]);
            const int h = h_expand[ci];
            if (h == 1) {  // rows repeated, none widened (4:4:0): the row as it is
                rows[ci] = in;
                continue;
            }
            for (int j = 0; j < n; ++j) std::fill(o + j * h, o + (j + 1) * h, in[j]);
            break;
        }
        }
        rows[ci] = o;
    }

    const uint8_t* r = cinfo.sample_range_limit.data() + RangeLimitOffset;
    const int w = cinfo.output_width;
    switch (convert_) {
    case Convert::Gray: std::copy(rows[0], rows[0] + w, out); break;
    case Convert::GrayToRgb:
        for (int x = 0; x < w; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = rows[0][x];
        break;
    case Convert::Copy:
        for (int x = 0; x < w; ++x) {
            out[3 * x + 2] = rows[0][x];
            out[3 * x + 1] = rows[1][x];
            out[3 * x] = rows[2][x];
        }
        break;
    case Convert::YCbCrToRgb: {
        const uint8_t* Y = rows[0];
        const uint8_t* Cb = rows[1];
        const uint8_t* Cr = rows[2];
        int x = 0;
#if defined(QL_JPEG_AVX2)
        if (wide_) x = yccToBgrAvx2(Y, Cb, Cr, out, w);
#endif
#if defined(__SSE2__)
        if (vector_) x = yccToBgrVector(Y, Cb, Cr, out, w, x);
#endif
        for (; x < w; ++x) {
            const int yy = Y[x];
            const auto cb = static_cast<size_t>(Cb[x]), cr = static_cast<size_t>(Cr[x]);
            out[3 * x + 2] = r[yy + Cr_r_tab[cr]];
            out[3 * x + 1] = r[yy + ((Cb_g_tab[cb] + Cr_g_tab[cr]) >> 16)];
            out[3 * x] = r[yy + Cb_b_tab[cb]];
        }
        break;
    }
    }
}

}  // namespace kit::internal::image

// Sources compiled after this one in the same unit do not see these.
#undef QL_AVX2
#undef QL_JPEG_AVX2
