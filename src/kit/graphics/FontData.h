// A description of a font: a copy of a LOGFONTW, the height in points and an
// optional locale.
//
// The height in points, not lfHeight, is what a description means; lfHeight
// is replaced by the device's pixel height only while a font is created.
// toString gives a one-line text form that settings store and the text
// constructor reads back:
//
//   1|Arial|10.00|3|WINDOWS|1|0|0|0|0|700|1|0|0|1|0|0|0|0|Arial
//
// a portable part (version, name, points, style) and a Windows part (version
// and the thirteen LOGFONT numbers, then the face name). An error in the
// portable part is error 5, and so is a height no float holds (infinite, not
// a number, or beyond float's range); one in the Windows part only drops
// that part.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kit/graphics/Win32.h"
#include "kit/kithelper/Object.h"

namespace kit::graphics {

class FontData : public Object {
public:
    // An empty face name, 12 points, the default character set.
    FontData();
    // Error 5 for a negative height.
    FontData(std::string_view name, int height, int style);
    // A copy of `logFont`; `height` is stored unchanged.
    FontData(const LOGFONTW& logFont, float height) : data(logFont), height(height) {}
    static Ref<FontData> createFromLogFont(const LOGFONTW& logFont, float height) {
        return make<FontData>(logFont, height);
    }
    // Reads the text form; see the header comment.
    static Ref<FontData> fromString(std::string_view text);

    // The height rounded to the nearest point (an exact half goes up), held
    // to int's range; 0 for a NaN height.
    int getHeight() const;
    float getHeightF() const { return height; }
    // Error 5 for a negative height (NaN is stored).
    void setHeight(int height);
    void setHeightF(float height);
    // The face name, up to its first zero.
    std::string getName() const;
    // Keeps at most the first 31 UTF-16 units.
    void setName(std::string_view name);
    // KIT::BOLD when the weight is exactly 700, plus KIT::ITALIC.
    int getStyle() const;
    void setStyle(int style);
    // "lang_country_variant", each part only when present.
    std::string getLocale() const;
    // Splits the locale at "_" and, with a language, sets the character set
    // of the first installed locale of that language (and country).
    void setLocale(std::optional<std::string_view> locale);

    std::string toString() const override;
    uint32_t toHash() const override;
    // Equal character set, height, width, escapement, orientation, weight,
    // style bytes, precisions, quality, pitch and face name; lfHeight is not
    // compared (the height in points is).
    bool opEquals(const Object* other) const override;

    LOGFONTW data{};
    float height = 12.0f;
    std::optional<std::string> lang;
    std::optional<std::string> country;
    std::optional<std::string> variant;

    // One installed locale, while setLocale looks for a match; 1 to go on,
    // 0 once the character set is found.
    static BOOL CALLBACK enumLocalesProc(LPWSTR localeId);

private:
    int matchLocale(const wchar_t* localeId);
};

}  // namespace kit::graphics
