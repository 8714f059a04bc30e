/*
 * Provides byte-offset string helpers over UTF-8 text: stepping by code points, case mapping,
 * searching, slicing and UTF-16 conversion. Code points are read in two ways. getFirstCodePoint,
 * getCodePointOffset and toWideString trust the lead byte alone through leadLength and
 * decodeLenient. Case mapping uses the strict utf::decodeUtf8 through the decodeUtf8 wrapper. Case
 * tables from UnicodeCase.inc are binary-searched, so each must be sorted by from. Bad indexes
 * raise IndexOutOfBoundsException through checkIndex, and undecodable input is reported through an
 * atomic printer pointer that falls back to stdErr when null.
 */
#include "kit/kithelper/strings.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "kit/kithelper/utf.h"
#include "kit/kithelper/utils.h"

namespace kit::kithelper::utils {

namespace {

// One-to-one mapping entry; every table of these must be sorted ascending by from for lower_bound
// to find entries.
struct CasePair {
    uint32_t from, to;
};
// Entry mapping one code point to count code points, of which the first count slots of to are
// used.
struct CaseMulti {
    uint32_t from;
    uint8_t count;
    uint32_t to[3];
};

#include "kit/kithelper/UnicodeCase.inc"

// Binary search by from; gives null when cp is absent or the span is empty, such as the empty
// simple table that case folding passes.
const CaseMulti* findCase(std::span<const CaseMulti> table, uint32_t cp) {
    auto it =
        std::lower_bound(table.begin(), table.end(), cp, [](const CaseMulti& e, uint32_t c) { return e.from < c; });
    return (it != table.end() && it->from == cp) ? &*it : nullptr;
}

// Gives cp itself when it has no entry, including over an empty range where table equals end.
uint32_t simpleMap(const CasePair* table, const CasePair* end, uint32_t cp) {
    const CasePair* it = std::lower_bound(table, end, cp, [](const CasePair& e, uint32_t c) { return e.from < c; });
    return (it != end && it->from == cp) ? it->to : cp;
}

// Null means the standard error printer; the release store in setDiagnosticPrinter pairs with the
// acquire load in diagnosticPrinter.
std::atomic<Printer*> diagnostics{nullptr};

// Upper-case hex pairs separated by spaces, for example the bytes C3 A9 give "C3 A9".
std::string hexBytes(std::string_view bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i) out += ' ';
        auto b = static_cast<unsigned char>(bytes[i]);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// sourceLine is the caller's __LINE__, so each report names the place that gave up.
void reportUndecodable(int sourceLine, std::string_view text) {
    diagnosticPrinter().writeLine("kithelper.utils " + std::to_string(sourceLine) +
                                  ": str.length=" + std::to_string(text.size()) + " str=" + hexBytes(text));
}

inline unsigned byteAt(std::string_view s, size_t i) { return static_cast<unsigned char>(s[i]); }
// Continuation bytes have the bit pattern 10xxxxxx.
inline bool isContinuation(unsigned b) { return (b & 0xC0) == 0x80; }

// Size of the sequence a lead byte announces, as the runtime has always read
// it: no look at the bytes that follow. 0 for a lead of 0xF8 or above.
inline int leadLength(unsigned b) {
    if (b < 0x80) return 1;
    // Continuation bytes 0x80..0xBF and 0xC0/0xC1 fall in this range too and count as 2.
    if (b < 0xE0) return 2;
    if (b < 0xF0) return 3;
    if (b < 0xF8) return 4;
    return 0;
}

// Decodes the sequence at i the lenient way (the low 6 bits of each following
// byte, unchecked). The caller has made sure n bytes are there.
uint32_t decodeLenient(std::string_view s, size_t i, int n) {
    // Example for n = 2 over C3 A9: (0xC3 & 0x1F) << 6 = 0xC0, 0xA9 & 0x3F = 0x29, giving 0xE9.
    unsigned b0 = byteAt(s, i);
    switch (n) {
    case 1: return b0;
    case 2: return ((b0 & 0x1F) << 6) | (byteAt(s, i + 1) & 0x3F);
    case 3: return ((b0 & 0x0F) << 12) | ((byteAt(s, i + 1) & 0x3F) << 6) | (byteAt(s, i + 2) & 0x3F);
    default:
        return ((b0 & 0x07) << 18) | ((byteAt(s, i + 1) & 0x3F) << 12) | ((byteAt(s, i + 2) & 0x3F) << 6) |
               (byteAt(s, i + 3) & 0x3F);
    }
}

// Maps every code point through a full table (several code points per entry),
// falling back to a simple one (none for case folding, which leaves every
// other code point as it is); bytes that do not decode pass unchanged.
std::string mapText(std::string_view text, std::span<const CaseMulti> full, std::span<const CasePair> simple) {
    std::string out;
    // Only a guess, since mapped text may grow or shrink.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        uint32_t cp;
        int n;
        // On failure one byte is copied and decoding resumes at the very next byte, so every byte
        // of an ill-formed run passes through on its own.
        if (!decodeUtf8(text, i, cp, n)) {
            out += text[i++];
            continue;
        }
        // The full table is checked first because its entries may expand to up to three code
        // points; only without one does the simple table apply.
        if (const CaseMulti* m = findCase(full, cp)) {
            for (int k = 0; k < m->count; ++k) appendUtf8(out, m->to[k]);
        } else {
            appendUtf8(out, simpleMap(simple.data(), simple.data() + simple.size(), cp));
        }
        i += static_cast<size_t>(n);
    }
    return out;
}

// With an empty simple table, simpleMap leaves every code point missing from kFold unchanged.
std::string foldText(std::string_view text) { return mapText(text, kFold, {}); }

// Clamped so the cast to int cannot overflow on texts longer than INT32_MAX bytes.
int size32(std::string_view s) { return static_cast<int>(std::min<size_t>(s.size(), INT32_MAX)); }

void checkIndex(bool ok, const char* what) {
    if (!ok) throw IndexOutOfBoundsException(what);
}

// Space and 0x09..0x0D: tab, LF, VT, FF and CR.
bool isTrimmed(char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

}  // namespace

// ---- Diagnostics ---------------------------------------------------------------

Printer& diagnosticPrinter() {
    Printer* p = diagnostics.load(std::memory_order_acquire);
    return p ? *p : stdErr();
}

void setDiagnosticPrinter(Printer* printer) { diagnostics.store(printer, std::memory_order_release); }

// ---- Code points -------------------------------------------------------------------

int getCodePointOffset(std::string_view text, int count) {
    // A count of zero or less skips the loop and gives 0. Example: "a" followed by C3 A9 with
    // count 2 steps 0 to 1 to 3, and 3 <= 3 passes.
    size_t off = 0;
    for (int k = 0; k < count; ++k) {
        checkIndex(off < text.size(), "utils.getCodePointOffset: count beyond the text");
        int n = leadLength(byteAt(text, off));
        // A lead of 0xF8 or above still advances 4 bytes rather than stalling the loop.
        off += static_cast<size_t>(n ? n : 4);
    }
    // Catches a last sequence whose announced length runs past the end.
    checkIndex(off <= text.size(), "utils.getCodePointOffset: count beyond the text");
    return static_cast<int>(off);
}

uint32_t getFirstCodePointAndLength(std::string_view text, int& length) {
    length = 0;
    if (text.empty()) {
        reportUndecodable(__LINE__, text);
        return 0xFFFF;
    }
    int n = leadLength(byteAt(text, 0));
    if (n == 0) throw UnicodeException("Unicode.toString32 : invalid utf8 input", 0);
    // For example, E2 82 announces 3 bytes but only 2 are there, giving 0xFFFF with length 0.
    if (static_cast<size_t>(n) > text.size()) {
        // Cut off by the end: the rest of the sequence is not ours to read.
        reportUndecodable(__LINE__, text);
        return 0xFFFF;
    }
    length = n;
    // Following bytes are not checked to be continuation bytes.
    return decodeLenient(text, 0, n);
}

uint32_t getFirstCodePoint(std::string_view text) {
    int length;
    return getFirstCodePointAndLength(text, length);
}

uint32_t getFirstCodePointWide(std::u16string_view text, int& length) {
    length = 0;
    if (text.empty()) {
        reportUndecodable(__LINE__, {});
        return 0xFFFF;
    }
    uint32_t first = text[0];
    if (first < 0xD800 || first > 0xDFFF) {
        length = 1;
        return first;
    }
    // A low surrogate cannot start a pair, so one in first place throws.
    if (first >= 0xDC00) throw UnicodeException("Unicode.toString32 : invalid utf16 input", 0);
    if (text.size() < 2 || text[1] < 0xDC00 || text[1] > 0xDFFF) {
        // A high surrogate without its partner stands for itself, one unit
        // long, rather than pulling in whatever unit follows.
        length = 1;
        return first;
    }
    length = 2;
    // (first - 0xD7C0) * 1024 equals 0x10000 + ((first - 0xD800) << 10). Example: D83D DE00 gives
    // 0x7D * 0x400 + 0x200 = 0x1F600.
    return (first - 0xD7C0) * 1024 + (text[1] - 0xDC00);
}

bool decodeUtf8(std::string_view s, size_t i, uint32_t& cp, int& n) {
    // Needs i < s.size(). On failure cp is U+FFFD and n is the length of the ill-formed subpart,
    // at least 1.
    const utf::Step step = utf::decodeUtf8(s, i);
    cp = step.cp;
    n = step.length;
    return step.ok;
}

void appendUtf8(std::string& out, uint32_t cp) {
    // No range check here; encodeCodePoint does it. Example: 0xE9 gives 0xC0 | 3 = C3, then 0x80 |
    // 0x29 = A9.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string encodeCodePoint(uint32_t cp) {
    // Surrogate code points below this limit are encoded like any other.
    if (cp >= 0x110000) throw UnicodeException("Unicode.toString : invalid dchar", 0);
    std::string out;
    appendUtf8(out, cp);
    return out;
}

int offsetByCodePoints(std::string_view text, int index, int count) {
    // index may equal the length, the position just past the last byte.
    checkIndex(index >= 0 && static_cast<size_t>(index) <= text.size(), "utils.offsetByCodePoints: index");
    const size_t len = text.size();
    // Count zero returns index without reading any byte.
    if (count == 0) return index;
    if (count > 0) {
        size_t i = static_cast<size_t>(index);
        auto cont = [&](size_t k) { return k < len && isContinuation(byteAt(text, k)); };
        for (int step = 0; step < count; ++step) {
            // Past the end, b is 0xFF so no branch matches and the step throws.
            unsigned b = i < len ? byteAt(text, i) : 0xFF;
            // Only lead patterns and continuation bytes are checked, so an overlong pair such as
            // C0 80 is stepped over as 2 bytes.
            if (i < len && b < 0x80) {
                i += 1;
            } else if (i + 1 < len && (b & 0xE0) == 0xC0 && cont(i + 1)) {
                i += 2;
            } else if (i + 2 < len && (b & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2)) {
                i += 3;
            } else if (i + 3 < len && (b & 0xF8) == 0xF0 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
                i += 4;
            } else {
                diagnosticPrinter().writeLine("invalid utf8 characters:  " + hexBytes(text));
                throw UnicodeException("invalid utf8 input", static_cast<int64_t>(i));
            }
        }
        return static_cast<int>(i);
    }
    // Each backward step moves to the previous byte that is not a continuation byte. Running past
    // the start gives index - 1 however many steps were taken; index 0 with count -1 gives -1.
    int i = index;
    for (int step = count; step < 0; ++step) {
        do {
            if (--i < 0) return index - 1;
        } while (isContinuation(byteAt(text, static_cast<size_t>(i))));
    }
    return i;
}

int getCodePointDistance(std::string_view text, int index, int count) {
    // Negative for a negative count.
    return offsetByCodePoints(text, index, count) - index;
}

// ---- Case ---------------------------------------------------------------------------

uint32_t toLowerCaseChar(uint32_t cp) { return simpleMap(std::begin(kSimpleLower), std::end(kSimpleLower), cp); }
// Maps one code point only; mappings that give several code points are not applied here.
uint32_t toUpperCaseChar(uint32_t cp) { return simpleMap(std::begin(kSimpleUpper), std::end(kSimpleUpper), cp); }

// The 0xFFFF from empty or cut-off text goes through the table like any other code point.
uint32_t getFirstCodePointLower(std::string_view text) { return toLowerCaseChar(getFirstCodePoint(text)); }

uint32_t getFirstCodePointLowerAndLength(std::string_view text, int& length) {
    return toLowerCaseChar(getFirstCodePointAndLength(text, length));
}

std::string toLowerCase(std::string_view text) { return mapText(text, kFullLower, kSimpleLower); }
std::string toUpperCase(std::string_view text) { return mapText(text, kFullUpper, kSimpleUpper); }

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    // Byte-equal texts skip folding.
    if (a == b) return true;
    // Ill-formed bytes survive folding unchanged, so they compare as raw bytes.
    return foldText(a) == foldText(b);
}

// ---- Search, slices, comparison ---------------------------------------------------------

int indexOfChar(std::string_view text, char c) { return indexOfCharFrom(text, c, 0); }

int indexOfCharFrom(std::string_view text, char c, int start) {
    // A start equal to the length also gives -1.
    if (start < 0 || static_cast<size_t>(start) >= text.size()) return -1;
    size_t p = text.find(c, static_cast<size_t>(start));
    return p == std::string_view::npos ? -1 : static_cast<int>(p);
}

int indexOf(std::string_view text, std::string_view search) { return indexOfFrom(text, search, 0); }

int indexOfFrom(std::string_view text, std::string_view search, int start) {
    // A start equal to the length is accepted, but a non-empty search can then only give npos.
    if (search.empty() || start < 0 || static_cast<size_t>(start) > text.size()) return -1;
    size_t p = text.find(search, static_cast<size_t>(start));
    return p == std::string_view::npos ? -1 : static_cast<int>(p);
}

int lastIndexOfChar(std::string_view text, char c) { return lastIndexOfCharFrom(text, c, size32(text)); }

int lastIndexOfCharFrom(std::string_view text, char c, int limit) {
    // The limit is exclusive, so limit 0 gives -1 without looking at any byte.
    size_t end = (limit < 0 || static_cast<size_t>(limit) > text.size()) ? text.size() : static_cast<size_t>(limit);
    for (size_t i = end; i > 0; --i)
        if (text[i - 1] == c) return static_cast<int>(i - 1);
    return -1;
}

std::string substringFrom(std::string_view text, int begin) { return substring(text, begin, size32(text)); }

std::string substring(std::string_view text, int begin, int end) {
    // begin <= end is checked first, so end - begin cannot be negative.
    checkIndex(begin >= 0 && begin <= end && static_cast<size_t>(end) <= text.size(), "utils.substring");
    return std::string(text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin)));
}

char getCharAt(std::string_view text, int index) {
    checkIndex(index >= 0 && static_cast<size_t>(index) < text.size(), "utils.getCharAt");
    return text[static_cast<size_t>(index)];
}

void copyChars(std::string_view source, int begin, int end, std::span<char> destination, int destStart) {
    checkIndex(begin >= 0 && begin <= end && static_cast<size_t>(end) <= source.size(), "utils.copyChars: source");
    // Free space is computed by subtraction so destStart plus the length cannot overflow.
    checkIndex(destStart >= 0 && static_cast<size_t>(destStart) <= destination.size() &&
                   static_cast<size_t>(end - begin) <= destination.size() - static_cast<size_t>(destStart),
               "utils.copyChars: destination");
    // memmove keeps the copy right when source and destination overlap.
    if (end > begin)
        std::memmove(destination.data() + destStart, source.data() + begin, static_cast<size_t>(end - begin));
}

bool endsWith(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }

bool equals(std::string_view a, std::string_view b) { return a == b; }

uint32_t getHashCode(std::string_view text) {
    uint32_t h = 0;
    // Wraps modulo 2^32; "ab" gives 97, then 97 * 11 + 98 = 1165.
    for (char c : text) h = h * 11u + static_cast<unsigned char>(c);
    return h;
}

std::string trim(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && isTrimmed(text[b])) ++b;
    while (e > b && isTrimmed(text[e - 1])) --e;
    // An all-whitespace text leaves b == e and gives an empty string.
    return std::string(text.substr(b, e - b));
}

std::vector<std::string> split(std::string_view text, std::string_view delimiters) {
    std::vector<std::string> pieces;
    if (text.empty()) return pieces;
    size_t start = 0;
    for (;;) {
        // With no delimiters nothing is cut and the whole text is one piece.
        size_t cut = delimiters.empty() ? std::string_view::npos : text.find_first_of(delimiters, start);
        if (cut == std::string_view::npos) break;
        pieces.emplace_back(text.substr(start, cut - start));
        // Every delimiter is one byte, so the next piece starts right after it; "a,,b" cut at ","
        // gives "a", "" and "b".
        start = cut + 1;
    }
    // A trailing delimiter leaves a last empty piece.
    pieces.emplace_back(text.substr(start));
    return pieces;
}

std::u16string toWideString(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        int n = leadLength(byteAt(text, i));
        // Sequence lengths are checked against the end, but following bytes are not checked to be
        // continuation bytes.
        if (n == 0 || i + static_cast<size_t>(n) > text.size())
            throw UnicodeException("invalid utf8 input", static_cast<int64_t>(i));
        uint32_t cp = decodeLenient(text, i, n);
        // Only leads 0xF4..0xF7 can decode this high.
        if (cp >= 0x110000) throw UnicodeException("invalid utf8 input", static_cast<int64_t>(i));
        if (cp >= 0x10000) {
            // Surrogate pair: 0x1F600 - 0x10000 = 0xF600, giving 0xD800 + 0x3D and 0xDC00 + 0x200.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += static_cast<size_t>(n);
    }
    return out;
}

std::string formatInteger(int32_t value, bool, int radix) {
    // Negative values print as two's complement, so -1 in radix 16 gives "ffffffff".
    auto v = static_cast<uint32_t>(value);
    unsigned base = (radix == 8 || radix == 16) ? static_cast<unsigned>(radix) : 10u;
    static const char* digits = "0123456789abcdef";
    // 16 bytes are enough for the widest form, 11 octal digits.
    char buf[16];
    int p = sizeof buf;
    // do/while so zero still prints "0".
    do {
        buf[--p] = digits[v % base];
        v /= base;
    } while (v);
    return std::string(buf + p, buf + sizeof buf);
}

}  // namespace kit::kithelper::utils
