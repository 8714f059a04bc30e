// Small helpers the graphics context, the text layout, the image loader and
// the codecs share: integer trigonometry for arcs, powers of two, character
// classes and a case-insensitive comparison.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kit/kithelper/InputStream.h"
#include "kit/kithelper/OutputStream.h"

namespace kit::internal {

class Compatibility : public Object {
public:
    Compatibility() = delete;

    // cos / sin of `angle` degrees times `length`, truncated toward zero.
    static int cos(int angle, int length);
    static int sin(int angle, int length);
    // The ceiling of p / q, clamped to the int range. A zero q raises
    // "Argument cannot be zero".
    static int ceil(int p, int q);
    // 2 to the power n for n from 0 to 30; any other n raises "Index out of bounds".
    static int pow2(int n);

    // Not available in this system: stops the process.
    [[noreturn]] static void newDeflateStream();
    // Streams on a file by its UTF-8 name; failure raises IOException.
    static Ref<kithelper::InputStream> newFileInputStream(const std::string& name);
    static Ref<kithelper::OutputStream> newFileOutputStream(const std::string& name);

    // Unicode general categories Lu, Ll, Lt, Lm and Lo.
    static bool isLetter(char32_t c);
    // A letter, or a decimal digit (Nd).
    static bool isLetterOrDigit(char32_t c);
    // 9 to 13, 28 to 31, or a space, line or paragraph separator (Zs, Zl,
    // Zp) other than the no-break spaces U+00A0, U+202F and U+FEFF.
    static bool isWhitespace(char32_t c);
    // True when the Unicode case foldings of both texts are equal.
    static bool equalsIgnoreCase(std::string_view a, std::string_view b);

    // A request to interrupt the current thread; there is nothing to interrupt.
    static void interrupt() {}
};

}  // namespace kit::internal
