// UTF-8 text helpers of the runtime.
//
// All text is UTF-8 bytes. Every index and length here is a byte offset, and
// every "character" argument of the search functions is one byte. Results
// that are texts are new copies.
//
// Indexes and counts that callers pass are checked at the entry points: an
// index outside the text raises IndexOutOfBoundsException instead of reading
// past the end. Searches keep their own rules for starts outside the text
// (they answer -1 or search the whole text, as each says).
//
// Diagnostics (undecodable input) go to the diagnostic printer, the standard
// error stream unless a test replaced it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kit::kithelper {
class Printer;
}

namespace kit::kithelper::utils {

// ---- Code points -----------------------------------------------------------

// Byte offset just after the first `count` code points (0 for count <= 0),
// stepping by the lead bytes alone. Throws IndexOutOfBoundsException when the
// text has fewer code points (or ends inside the last one).
int getCodePointOffset(std::string_view text, int count);

// The first code point and its size in bytes. Empty text, or text that ends
// inside its first sequence, gives 0xFFFF with length 0 and one diagnostic
// line. A lead byte of 0xF8 or above throws UnicodeException.
uint32_t getFirstCodePointAndLength(std::string_view text, int& length);
uint32_t getFirstCodePoint(std::string_view text);
// The same over UTF-16; length counts 16-bit units (2 for a surrogate pair).
uint32_t getFirstCodePointWide(std::u16string_view text, int& length);
// The same two with the length first, as the toolkit's binding calls them.
inline uint32_t getFirstCodePointAndLength(int& length, std::string_view text) {
    return getFirstCodePointAndLength(text, length);
}
inline uint32_t getFirstCodePointWide(int& length, std::u16string_view text) {
    return getFirstCodePointWide(text, length);
}

// The UTF-8 form of a code point; 0x110000 and above throw UnicodeException.
std::string encodeCodePoint(uint32_t cp);

// The byte index reached by moving `count` code points from `index`, forward
// for a positive and backward for a negative count. Moving forward over bad
// UTF-8 (or past the end) writes a diagnostic line and throws
// UnicodeException "invalid utf8 input" with the index where it failed.
// Moving back past the start gives index - 1. An index outside 0..length
// throws IndexOutOfBoundsException.
int offsetByCodePoints(std::string_view text, int index, int count);
int getCodePointDistance(std::string_view text, int index, int count);

// ---- Case --------------------------------------------------------------------

uint32_t toLowerCaseChar(uint32_t cp);
uint32_t toUpperCaseChar(uint32_t cp);
uint32_t getFirstCodePointLower(std::string_view text);
uint32_t getFirstCodePointLowerAndLength(std::string_view text, int& length);
// Whole-text case conversion (the byte length may change). Bytes that are not
// valid UTF-8 are copied unchanged.
std::string toLowerCase(std::string_view text);
std::string toUpperCase(std::string_view text);
// True when the Unicode case foldings of both texts are equal.
bool equalsIgnoreCase(std::string_view a, std::string_view b);

// ---- Search, slices, comparison --------------------------------------------------

int indexOfChar(std::string_view text, char c);
// A start outside the text (negative included) gives -1.
int indexOfCharFrom(std::string_view text, char c, int start);
// An empty search text is never found.
int indexOf(std::string_view text, std::string_view search);
int indexOfFrom(std::string_view text, std::string_view search, int start);
int lastIndexOfChar(std::string_view text, char c);
// Last index strictly below limit; a limit outside the text counts as its length.
int lastIndexOfCharFrom(std::string_view text, char c, int limit);

std::string substringFrom(std::string_view text, int begin);
std::string substring(std::string_view text, int begin, int end);
char getCharAt(std::string_view text, int index);
// Copies source[begin, end) into destination at destStart.
void copyChars(std::string_view source, int begin, int end, std::span<char> destination, int destStart);

bool endsWith(std::string_view text, std::string_view suffix);
bool equals(std::string_view a, std::string_view b);
// h = h * 11 + byte over the bytes, in unsigned 32-bit arithmetic.
uint32_t getHashCode(std::string_view text);
// Without leading and trailing space, tab, LF, VT, FF and CR.
std::string trim(std::string_view text);

// The pieces between the delimiters, in order: the text is cut at every byte
// that occurs in `delimiters`, which are not part of any piece. Adjacent
// delimiters give empty pieces, so n delimiters give n + 1 pieces; an empty
// text gives none.
std::vector<std::string> split(std::string_view text, std::string_view delimiters);

// UTF-16 form of a text; throws UnicodeException for a lead byte of 0xF8 or
// above, a code point beyond U+10FFFF or a sequence cut off by the end.
std::u16string toWideString(std::string_view text);

// The value as an unsigned 32-bit number in radix 8, 10 or 16 (lower-case
// digits; any other radix gives decimal). The flag is accepted and ignored.
std::string formatInteger(int32_t value, bool flag, int radix);

// ---- Diagnostics ---------------------------------------------------------------

// The printer that receives the helpers' diagnostic lines. Setting null goes
// back to the standard error stream.
Printer& diagnosticPrinter();
void setDiagnosticPrinter(Printer* printer);

}  // namespace kit::kithelper::utils
