/*
 * Holds a font description: a LOGFONTW with face name, style and the Windows fields, a height in
 * points kept apart from lfHeight, and optional language, country and variant parts of a locale.
 * setLocale splits the locale text and, when it names a language, walks the system locales through
 * enumLocalesProc and matchLocale under one process-wide lock, setting lfCharSet from the first
 * matching locale's ANSI code page. toString writes and fromString reads a |-separated text:
 * version 1, name, points, style, then optionally WINDOWS, 1, thirteen numeric LOGFONTW fields and
 * the face name. opEquals compares the points height, the name and every LOGFONTW field but
 * lfHeight.
 */
#include "kit/graphics/FontData.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "kit/kithelper/Scopes.h"
#include "kit/KIT.h"
#include "kit/kithelper/NativeGuard.h"
#include "kit/kithelper/exceptions.h"
#include "kit/kithelper/strings.h"
#include "kit/kithelper/values.h"

namespace kit::graphics {

using internal::win32::OS;

namespace {

// One unit short of the field, so the face name keeps a terminating NUL.
constexpr size_t MAX_FACE = LF_FACESIZE - 1;

// A whole decimal integer with an optional sign.
std::optional<int> parseInt(std::string_view s) {
    // std::from_chars takes no '+', so one is stripped first; the rest must be wholly digits with
    // an optional '-'. An empty text, trailing characters or a value beyond int give nullopt: +7
    // gives 7, while 7x and a lone + give nullopt.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    int v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// A parse failure becomes nullopt, so callers test instead of catching.
std::optional<float> parseFloat(std::string_view s) {
    try {
        return kithelper::Float::parse(s);
    } catch (const kithelper::NumberFormatException&) {
        return std::nullopt;
    }
}

// Copies at most 31 units and zeroes the rest of the 32.
void copyFaceName(WCHAR (&face)[LF_FACESIZE], std::string_view name) {
    // The limit counts UTF-16 units, so a long name is cut to its first 31 units.
    std::wstring wide = OS::toWide(name);
    size_t n = std::min(wide.size(), MAX_FACE);
    std::fill(std::begin(face), std::end(face), L'\0');
    std::copy_n(wide.begin(), n, face);
}

// The FontData whose locale EnumSystemLocalesW is resolving, and the lock
// that makes one resolution run at a time.
std::mutex& localeLock() {
    static std::mutex m;
    return m;
}
// Read by enumLocalesProc, which the system calls with only a locale id; set only while localeLock
// is held.
FontData* localeTarget = nullptr;

}  // namespace

FontData::FontData() { data.lfCharSet = DEFAULT_CHARSET; }

// setHeight raises error 5 for a negative height before the style is applied.
FontData::FontData(std::string_view name, int height, int style) {
    setName(name);
    setHeight(height);
    setStyle(style);
    data.lfCharSet = DEFAULT_CHARSET;
}

int FontData::getHeight() const {
    // In double: a float height beyond int's range still rounds and holds there.
    const double rounded = 0.5 + static_cast<double>(height);
    // Rounds half up: 11.5 becomes 12.0 and returns 12, 11.4 becomes 11.9 and returns 11; NaN
    // returns 0.
    if (std::isnan(rounded)) return 0;
    if (rounded >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (rounded <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(rounded);
}

void FontData::setHeight(int h) {
    // Zero is accepted; only a negative height raises error 5.
    if (h < 0) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    height = static_cast<float>(h);
}

void FontData::setHeightF(float h) {
    if (h < 0) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    height = h;
}

// Stops at the first NUL or after all 32 units, so a face name filling the field without a
// terminator still converts.
std::string FontData::getName() const {
    size_t n = 0;
    while (n < LF_FACESIZE && data.lfFaceName[n]) ++n;
    return OS::fromWide(data.lfFaceName, static_cast<int>(n));
}

void FontData::setName(std::string_view name) { copyFaceName(data.lfFaceName, name); }

// Only a weight of exactly FW_BOLD reads as bold; 600 or 800 give a non-bold style.
int FontData::getStyle() const {
    int style = KIT::NORMAL;
    if (data.lfWeight == FW_BOLD) style |= KIT::BOLD;
    if (data.lfItalic != 0) style |= KIT::ITALIC;
    return style;
}

void FontData::setStyle(int style) {
    // A non-bold style sets weight 0, leaving the weight to the font mapper and dropping any other
    // weight held before.
    data.lfWeight = (style & KIT::BOLD) ? FW_BOLD : 0;
    data.lfItalic = (style & KIT::ITALIC) ? 1 : 0;
}

// Joins the present parts with _, e.g. lang en and country US give en_US; an absent part is
// skipped rather than left empty.
std::string FontData::getLocale() const {
    std::string s;
    for (const auto* part : {&lang, &country, &variant})
        if (*part) s += **part + "_";
    if (!s.empty() && s.back() == '_') s.pop_back();
    return s;
}

// Splits on the first two underscores: en_US gives lang en and country US, fr gives lang fr alone,
// and _US gives no language, so the charset falls back to DEFAULT_CHARSET. Empty parts stay unset,
// and everything after the second underscore is the variant.
void FontData::setLocale(std::optional<std::string_view> locale) {
    lang.reset();
    country.reset();
    variant.reset();
    if (locale) {
        std::string_view t = *locale;
        size_t first = std::min(t.find('_'), t.size());
        size_t second = first < t.size() ? std::min(t.find('_', first + 1), t.size()) : t.size();
        if (first > 0) lang = std::string(t.substr(0, first));
        if (second > first + 1) country = std::string(t.substr(first + 1, second - first - 1));
        if (second + 1 < t.size()) variant = std::string(t.substr(second + 1));
    }
    if (!lang) {
        data.lfCharSet = DEFAULT_CHARSET;
        return;
    }
    OS::initialize();  // binds the locale enumeration; later calls return at once
    // When the enumeration cannot be bound, lfCharSet keeps whatever value it had.
    if (!OS::EnumSystemLocalesW) return;
    {
        // One resolution at a time, since localeTarget is a single pointer for the whole process.
        std::lock_guard<std::mutex> g(localeLock());
        kithelper::FlagScope target(localeTarget, this, kithelper::atExit, nullptr);
        // LCID_SUPPORTED lists every locale the system supports, not only the installed ones.
        OS::EnumSystemLocalesW(enumLocalesProc, LCID_SUPPORTED);
    }
    // Runs after the lock is released, so an exception raised inside matchLocale reaches the
    // caller without the lock held.
    kithelper::NativeGuard::rethrowPending();
}

BOOL CALLBACK FontData::enumLocalesProc(LPWSTR localeId) {
    // FALSE is also the value that ends EnumSystemLocalesW, so a failed step stops the walk.
    return kithelper::NativeGuard::run(FALSE, [&] { return localeTarget->matchLocale(localeId); });
}

// Returns 1 to go on to the next locale and 0 on the first whose ISO language equals lang and,
// when country is set, whose ISO country equals it; lfCharSet then comes from that locale's
// default ANSI code page. A locale lacking any of these answers is passed over.
int FontData::matchLocale(const wchar_t* localeId) {
    // The identifier comes as (at least) eight hexadecimal digits.
    std::string digits = OS::fromWide(localeId, static_cast<int>(wcsnlen(localeId, 8)));
    unsigned long id = std::strtoul(digits.c_str(), nullptr, 16);
    auto info = [&](LCTYPE type) -> std::optional<std::string> {
        WCHAR buffer[8] = {};
        int n = GetLocaleInfoW(static_cast<LCID>(id), type, buffer, 8);
        if (n <= 0) return std::nullopt;
        // GetLocaleInfoW counts the terminating NUL, hence n - 1.
        return OS::fromWide(buffer, n - 1);
    };
    auto language = info(LOCALE_SISO639LANGNAME);
    if (!language || *language != *lang) return 1;
    if (country) {
        auto c = info(LOCALE_SISO3166CTRYNAME);
        if (!c || *c != *country) return 1;
    }
    auto codePage = info(LOCALE_IDEFAULTANSICODEPAGE);
    if (!codePage) return 1;
    CHARSETINFO cs{};
    auto cp = static_cast<uintptr_t>(std::strtoul(codePage->c_str(), nullptr, 10));
    // With TCI_SRCCODEPAGE the code page number itself travels in the pointer argument, e.g. code
    // page 1252 is passed as the address value 1252.
    TranslateCharsetInfo(reinterpret_cast<DWORD*>(cp), &cs, TCI_SRCCODEPAGE);
    data.lfCharSet = static_cast<BYTE>(cs.ciCharset);
    return 0;
}

// Reads the text toString writes. The first four parts are required and each must end in |:
// 1|Arial|12.0|1| gives face Arial, 12 points and style 1, while 1|Arial|12.0|1 fails for the
// missing final |. A version other than 1, or any required part missing or unparsable, raises
// error 5.
Ref<FontData> FontData::fromString(std::string_view text) {
    auto fd = make<FontData>();
    auto bad = [] { KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID); };
    // The part from `start` to the next "|", and where the part after it
    // begins; nullopt without a further "|".
    size_t start = 0;
    auto next = [&]() -> std::optional<std::string_view> {
        size_t sep = text.find('|', start);
        if (sep == std::string_view::npos) return std::nullopt;
        std::string_view part = text.substr(start, sep - start);
        start = sep + 1;
        return part;
    };

    auto version = next();
    if (!version) bad();
    if (parseInt(*version) != 1) bad();
    auto name = next();
    if (!name) bad();
    auto heightPart = next();
    if (!heightPart) bad();
    auto h = parseFloat(*heightPart);
    // Only a number of points makes a font: a damaged text may say "inf",
    // "nan" or more than a float holds.
    if (!h || !std::isfinite(*h)) bad();
    auto stylePart = next();
    if (!stylePart) bad();
    auto style = parseInt(*stylePart);
    if (!style) bad();

    auto applyPortable = [&] {
        fd->setName(*name);
        fd->setHeightF(*h);
        fd->setStyle(*style);
    };
    fd->data.lfCharSet = DEFAULT_CHARSET;
    applyPortable();

    auto platform = next();
    // The Windows part is optional: a text that ends after the style, or names another platform or
    // platform version, keeps the portable state.
    if (!platform) return fd;
    auto platformVersion = next();
    if (!platformVersion) return fd;
    if (*platform != "WINDOWS" || *platformVersion != "1") return fd;

    LOGFONTW lf{};
    LONG* longs[] = {&lf.lfHeight, &lf.lfWidth, &lf.lfEscapement, &lf.lfOrientation, &lf.lfWeight};
    BYTE* bytes[] = {&lf.lfItalic,       &lf.lfUnderline,     &lf.lfStrikeOut, &lf.lfCharSet,
                     &lf.lfOutPrecision, &lf.lfClipPrecision, &lf.lfQuality,   &lf.lfPitchAndFamily};
    // Five LONG fields, then eight BYTE fields. Byte values from -128 to 255 keep their low 8
    // bits, so -1 is stored as 255; anything outside that range or not a number drops the Windows
    // part, and a text that simply ends early keeps the portable state too.
    for (int i = 0; i < 13; ++i) {
        auto part = next();
        if (!part) return fd;
        auto v = parseInt(*part);
        if (i >= 5 && v && (*v < -128 || *v > 255)) v.reset();
        if (!v) {
            // The Windows part is dropped; the portable state stands.
            applyPortable();
            return fd;
        }
        if (i < 5)
            *longs[i] = *v;
        else
            *bytes[i - 5] = static_cast<BYTE>(*v & 0xFF);
    }
    // Everything after the thirteenth field is the face name, | included; the whole LOGFONTW then
    // replaces the portable one, while the height in points stays from the portable part.
    copyFaceName(lf.lfFaceName, text.substr(start));
    fd->data = lf;
    return fd;
}

std::string FontData::toString() const {
    char points[64];
    // Two decimals: 12 is written as 12.00 and 12.345 as 12.35.
    std::snprintf(points, sizeof points, "%.2f", static_cast<double>(getHeightF()));
    std::string name = getName();
    const LOGFONTW& d = data;
    // The layout fromString reads, with the face name last and no | after it.
    std::string s = "1|" + name + "|" + points + "|" + std::to_string(getStyle()) + "|WINDOWS|1|";
    for (LONG v : {d.lfHeight, d.lfWidth, d.lfEscapement, d.lfOrientation, d.lfWeight}) s += std::to_string(v) + "|";
    for (BYTE v : {d.lfItalic, d.lfUnderline, d.lfStrikeOut, d.lfCharSet, d.lfOutPrecision, d.lfClipPrecision,
                   d.lfQuality, d.lfPitchAndFamily})
        s += std::to_string(static_cast<unsigned>(v)) + "|";
    return s + name;
}

uint32_t FontData::toHash() const {
    const LOGFONTW& d = data;
    // Uses the rounded height and leaves out lfHeight and lfCharSet; every field it reads is also
    // compared by opEquals, so equal descriptions hash alike.
    uint32_t h = static_cast<uint32_t>(getHeight()) ^ static_cast<uint32_t>(d.lfWidth) ^
                 static_cast<uint32_t>(d.lfEscapement) ^ static_cast<uint32_t>(d.lfOrientation) ^
                 static_cast<uint32_t>(d.lfWeight);
    for (BYTE v : {d.lfItalic, d.lfUnderline, d.lfStrikeOut, d.lfOutPrecision, d.lfClipPrecision, d.lfQuality,
                   d.lfPitchAndFamily})
        h ^= v;
    return h ^ kithelper::utils::getHashCode(getName());
}

// lfHeight is not compared: two descriptions with the same height in points are equal whatever
// pixel height their LOGFONTW holds.
bool FontData::opEquals(const Object* other) const {
    if (other == this) return true;
    auto* f = dynamic_cast<const FontData*>(other);
    if (!f) return false;
    const LOGFONTW& a = data;
    const LOGFONTW& b = f->data;
    return a.lfCharSet == b.lfCharSet && height == f->height && a.lfWidth == b.lfWidth &&
           a.lfEscapement == b.lfEscapement && a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight &&
           a.lfItalic == b.lfItalic && a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut &&
           a.lfOutPrecision == b.lfOutPrecision && a.lfClipPrecision == b.lfClipPrecision &&
           a.lfQuality == b.lfQuality && a.lfPitchAndFamily == b.lfPitchAndFamily && getName() == f->getName();
}

}  // namespace kit::graphics
