/*
 * Turns clipboard byte blocks into values by format number and back, and converts texts between
 * ANSI, UTF-16 and UTF-8. fromBytes chooses a reader by number: zero-terminated text for CF_TEXT,
 * CF_UNICODETEXT and the registered UTF-8 format, a DROPFILES block for CF_HDROP, and plain bytes
 * for anything else. toBytes chooses a writer from the number and the value's kind, and adds the
 * zero unit that texts carry. convertText is what DataObject uses to fill a placeholder when it is
 * read. ANSI always means the system code page (CP_ACP).
 */
#include "forms/data/DataConvert.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "forms/base/FormsException.h"
#include "forms/data/DataFormats.h"
#include "forms/internal/utf.h"
#include "forms/internal/win.h"

namespace forms::data {

namespace {

using Bytes = std::vector<uint8_t>;

// UTF-8 is a registered format, so its number is looked up by name on each call instead of being a
// constant like CF_TEXT.
int32_t utf8FormatId() { return DataFormats::getFormat(DataFormats::UTF8).id; }

// The text before the first zero unit; a text without one is not a clipboard text.
template <typename Unit>
std::basic_string<Unit> terminated(const Unit* units, size_t count) {
    // Example: bytes "ab\0cd" with count 5 give "ab"; "ab" with no zero unit throws.
    const Unit* end = std::find(units, units + count, Unit{0});
    if (end == units + count) throw base::FormsException("Invalid data");
    return std::basic_string<Unit>(units, end);
}

std::u16string unitsOf(const Bytes& bytes) {
    // Example: 5 bytes throw, and 4 bytes give 2 units; an empty block gives an empty string
    // without copying.
    if (bytes.size() % sizeof(char16_t)) throw kit::kithelper::Exception("array cast misalignment");
    std::u16string units(bytes.size() / sizeof(char16_t), u'\0');
    if (!units.empty()) std::memcpy(units.data(), bytes.data(), bytes.size());
    return units;
}

std::u16string ansiToUtf16(const Bytes& ansi) {
    if (ansi.empty()) return {};
    const auto* text = reinterpret_cast<const char*>(ansi.data());
    // The first call, with no output buffer, returns the needed unit count, and the second fills
    // it. The length is passed, so no terminator is needed and zeros inside are converted too; a
    // failure gives an empty text.
    const int n = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(ansi.size()), nullptr, 0);
    if (n <= 0) return {};
    std::u16string out(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(ansi.size()), reinterpret_cast<wchar_t*>(out.data()), n);
    return out;
}

Bytes ansiOf(std::string ansi) { return Bytes(ansi.begin(), ansi.end()); }

// The names of a DROPFILES block, read no further than the block.
DataValue::FileList fileList(const Bytes& block) {
    DataValue::FileList names;
    DROPFILES header{};
    // A block no bigger than the header holds no names, and an offset inside the header or past
    // the end gives an empty list instead of a read out of bounds.
    if (block.size() <= sizeof header) return names;
    std::memcpy(&header, block.data(), sizeof header);
    if (header.pFiles < sizeof header || header.pFiles >= block.size()) return names;
    if (header.fWide) {
        (void)unitsOf(block);  // an odd-sized block is no array of units
        // The names start at the list's own offset, odd or not.
        std::u16string units((block.size() - header.pFiles) / sizeof(char16_t), u'\0');
        // The unit count rounds down, so a stray last byte is dropped; example: size 30 and pFiles
        // 20 give 5 units.
        if (!units.empty()) std::memcpy(units.data(), block.data() + header.pFiles, units.size() * sizeof(char16_t));
        size_t i = 0;
        while (i < units.size() && units[i] != 0) {
            // find returns npos when no zero is left, and min clamps it so the last name runs to
            // the end; the loop stops at the empty name that ends the list.
            const size_t end = std::min(units.find(u'\0', i), units.size());
            names.push_back(internal::utf::fromUtf16(std::u16string_view(units).substr(i, end - i)));
            i = end + 1;
        }
    } else {
        size_t i = header.pFiles;
        // Each ANSI name ends at its zero or at the block's end, and goes through UTF-16 into
        // UTF-8.
        while (i < block.size() && block[i] != 0) {
            const auto zero = std::find(block.begin() + static_cast<std::ptrdiff_t>(i), block.end(), uint8_t{0});
            const Bytes name(block.begin() + static_cast<std::ptrdiff_t>(i), zero);
            names.push_back(internal::utf::fromUtf16(ansiToUtf16(name)));
            i = static_cast<size_t>(zero - block.begin()) + 1;
        }
    }
    return names;
}

template <typename Unit>
void appendUnits(Bytes& out, const std::basic_string<Unit>& text) {
    // c_str guarantees a zero unit after the text, so copying size+1 units includes the
    // terminator; for a std::string one unit is one byte.
    const auto* p = reinterpret_cast<const uint8_t*>(text.c_str());
    out.insert(out.end(), p, p + (text.size() + 1) * sizeof(Unit));  // with the zero unit
}

Bytes dropFiles(const DataValue::FileList& names) {
    DROPFILES header{};
    // The names follow the header directly, as UTF-16; example: {"a"} gives the header, then 'a'
    // and 0 (4 bytes), then the final 0 (2 bytes).
    header.pFiles = sizeof header;
    header.fWide = TRUE;
    Bytes out(sizeof header);
    std::memcpy(out.data(), &header, sizeof header);
    for (const std::string& name : names) appendUnits(out, internal::utf::toUtf16(name));
    out.insert(out.end(), sizeof(char16_t), 0);  // the empty name that ends the list
    return out;
}

// The bytes of a value's own storage.
Bytes rawBytes(const DataValue& v) {
    // FileList, Object, Convert and None values have no storage bytes here and reach the throw.
    switch (v.kind()) {
    case DataKind::Utf8Text: return Bytes(v.utf8().begin(), v.utf8().end());
    case DataKind::Utf16Text: {
        const auto* p = reinterpret_cast<const uint8_t*>(v.utf16().data());
        return Bytes(p, p + v.utf16().size() * sizeof(char16_t));
    }
    case DataKind::Utf32Text: {
        const auto* p = reinterpret_cast<const uint8_t*>(v.utf32().data());
        return Bytes(p, p + v.utf32().size() * sizeof(char32_t));
    }
    case DataKind::AnsiText:
    case DataKind::Bytes:
    case DataKind::SignedBytes:
    case DataKind::Other: return v.byteArray();
    default: break;
    }
    throw base::FormsException("Unknown data format");
}

std::string utf8Of(const DataValue& v) {
    switch (v.kind()) {
    case DataKind::Utf8Text: return v.utf8();
    case DataKind::Utf16Text: return internal::utf::fromUtf16(v.utf16());
    case DataKind::AnsiText: return internal::utf::fromUtf16(ansiToUtf16(v.byteArray()));
    default: break;
    }
    // Any other kind's storage bytes are copied into the string unchanged.
    const Bytes b = rawBytes(v);
    return std::string(b.begin(), b.end());
}

std::u16string utf16Of(const DataValue& v) {
    switch (v.kind()) {
    case DataKind::Utf16Text: return v.utf16();
    case DataKind::AnsiText: return ansiToUtf16(v.byteArray());
    default: return internal::utf::toUtf16(utf8Of(v));
    }
}

}  // namespace

DataValue DataConvert::fromBytes(const Bytes& bytes, int32_t id) {
    const auto* chars = reinterpret_cast<const char*>(bytes.data());
    if (id == CF_TEXT) {
        // CF_TEXT stays as ANSI bytes, cut at the first zero, and is not decoded here.
        const std::string text = terminated(chars, bytes.size());
        return DataValue::ansiText(Bytes(text.begin(), text.end()));
    }
    if (id == CF_UNICODETEXT) {
        const std::u16string units = unitsOf(bytes);
        return DataValue::utf16Text(terminated(units.data(), units.size()));
    }
    if (id == CF_HDROP) return DataValue::fileList(fileList(bytes));
    if (id == utf8FormatId()) return DataValue::utf8Text(terminated(chars, bytes.size()));
    return DataValue::bytes(bytes);
}

Bytes DataConvert::toBytes(int32_t id, const DataValue& value) {
    const DataKind kind = value.kind();
    Bytes out;
    // For CF_TEXT the value's storage bytes are written as they are, whatever its kind, followed
    // by one zero byte.
    if (id == CF_TEXT) {
        out = rawBytes(value);
        out.push_back(0);
    } else if (kind == DataKind::Utf8Text || id == utf8FormatId()) {
        appendUnits(out, utf8Of(value));
    } else if (kind == DataKind::Utf16Text || id == CF_UNICODETEXT) {
        appendUnits(out, utf16Of(value));
    } else if (kind == DataKind::Utf32Text) {
        appendUnits(out, value.utf32());
    } else if (id == CF_HDROP) {
        // Only a file list can be written as CF_HDROP.
        if (kind != DataKind::FileList) throw base::FormsException("Invalid data");
        out = dropFiles(value.files());
    } else {
        out = rawBytes(value);
    }
    return out;
}

DataValue DataConvert::convertText(std::string_view formatName, const DataValue& source) {
    const DataKind kind = source.kind();
    // A value is converted only from another text kind; the same kind, Utf32Text or a file list
    // yields no value.
    if (formatName == DataFormats::UTF8) {
        if (kind == DataKind::Utf16Text || kind == DataKind::AnsiText) return DataValue::utf8Text(utf8Of(source));
    } else if (formatName == DataFormats::UNICODE_TEXT) {
        if (kind == DataKind::Utf8Text || kind == DataKind::AnsiText) return DataValue::utf16Text(utf16Of(source));
    } else if (formatName == DataFormats::TEXT) {
        if (kind == DataKind::Utf8Text) return DataValue::ansiText(ansiOf(internal::utf::utf8ToAnsiz(source.utf8())));
        if (kind == DataKind::Utf16Text) {
            const auto& u = source.utf16();
            // The UTF-16 units are widened into a wstring; the size+1 passed below includes the
            // terminating zero in the conversion.
            const std::wstring w(u.begin(), u.end());
            return DataValue::ansiText(ansiOf(internal::utf::wideToAnsi(w.c_str(), static_cast<int>(w.size()) + 1)));
        }
    }
    return {};
}

}  // namespace forms::data
