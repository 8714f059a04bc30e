// Text where it meets the system: letters of several scripts, and a
// character beyond one UTF-16 unit, for every place where the toolkit's
// UTF-8 text and the system's UTF-16 units are counted against each other
// (mnemonics, cut fields, the clipboard). Each script's first letter is the
// mnemonic; `keys` are the keys that must match it, `others` keys that must
// not: ones that share its first UTF-8 byte, or whose low byte is that byte.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstring>
#include <string>
#include <vector>

#include "kit/kithelper/utf.h"

namespace text_units {

struct Script {
    const char* name;
    std::string word;  // UTF-8; its first character is the mnemonic
    char32_t first;  // that character
    std::u16string keys;  // typed keys that match it
    std::u16string others;  // typed keys that must not
};

inline const std::vector<Script>& scripts() {
    static const std::vector<Script> all = {
        {"ASCII", "Go on", U'G', u"gG", u"\u0147\u0167"},  // Ň ŧ: low byte 'G', 'g'
        {"Latin-1",
         "\xC3\x9C"
         "bernehmen",
         U'\u00DC', u"\u00FC\u00DC", u"\u00E3\u00C3"},  // Übernehmen: ü Ü; not ã Ã (lead byte 0xC3)
        {"Greek", "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1", U'\u03A9', u"\u03C9\u03A9",
         u"\u00CE\u03B1\u0399"},  // Ωμέγα: ω Ω; not Î α Ι (lead byte 0xCE)
        {"Cyrillic", "\xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB", U'\u0424', u"\u0444\u0424",
         u"\u00D0\u0430"},  // Файл: ф Ф; not Ð а (lead byte 0xD0)
        {"CJK", "\xE6\xBC\xA2\xE5\xAD\x97", U'\u6F22', u"\u6F22", u"\u6587\u00E6"},  // 漢字: 漢; not 文 æ
        {"surrogate pair", "\xF0\x9F\x98\x80 smile", U'\U0001F600', u"",
         u"\xD83D\xDE00\u00F0"},  // 😀: no one key is it, neither half nor ð (lead byte 0xF0)
    };
    return all;
}

// Characters beyond one UTF-16 unit: what arrives as two halves from the
// keyboard, the input method and the clipboard.
struct Beyond {
    const char* name;
    std::string utf8;
    std::wstring units;  // its two UTF-16 units
};

inline const std::vector<Beyond>& beyondOneUnit() {
    static const std::vector<Beyond> all = {
        {"emoji U+1F600", "\xF0\x9F\x98\x80", L"\xD83D\xDE00"},
        {"CJK Extension B U+2000B", "\xF0\xA0\x80\x8B", L"\xD840\xDC0B"},
    };
    return all;
}

// Whether `text` is well-formed UTF-8: no encoded surrogate half among it.
inline bool wellFormed(const std::string& text) { return kit::kithelper::utf::wellFormedUtf8(text) == text; }

#ifdef _WIN32
inline std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// Whether `units` are whole UTF-16: no half of a pair alone.
inline bool whole(const std::wstring& units) {
    for (size_t i = 0; i < units.size(); ++i) {
        const wchar_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

// Whether `field` is what a field of `limit` units (its terminator among
// them) holds of `full`: the longest run of whole characters that fits.
inline bool cutWhole(const std::wstring& field, const std::wstring& full, size_t limit) {
    if (full.size() < limit) return field == full;
    if (full.compare(0, field.size(), field) != 0 || !whole(field)) return false;
    // One unit less than the room only when the next character is a pair.
    const size_t room = limit - 1;
    return field.size() == room || (field.size() + 1 == room && full[room - 1] >= 0xD800 && full[room - 1] <= 0xDBFF);
}

// Puts `units` on the clipboard as the system's text; false when the
// clipboard cannot be opened.
inline bool putOnClipboard(const std::wstring& units) {
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    const size_t bytes = (units.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory) {
        memcpy(GlobalLock(memory), units.c_str(), bytes);
        GlobalUnlock(memory);
        SetClipboardData(CF_UNICODETEXT, memory);  // the clipboard owns it now
    }
    CloseClipboard();
    return memory != nullptr;
}

#endif  // _WIN32

}  // namespace text_units
