// A copy of an installed TrueType font under another family name, for tests
// that need a face whose name no ANSI code page can spell.
//
// Only the 'name' table is replaced (appended at the end, its directory
// entry pointed at it); the font's checksum adjustment is left stale, which
// the rasteriser does not check.
#pragma once

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testing_support {

inline uint32_t readBE32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

inline void writeBE32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

inline void putBE16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// Writes `source` with the family name `family` to `target`; false when the
// source cannot be read or is not a TrueType file.
inline bool writeRenamedFont(const std::wstring& source, const std::wstring& target, const std::wstring& family) {
    std::ifstream in(std::filesystem::path(source), std::ios::binary);
    std::vector<uint8_t> font((std::istreambuf_iterator<char>(in)), {});
    if (font.size() < 12) return false;
    size_t tables = size_t{font[4]} << 8 | font[5];
    if (font.size() < 12 + 16 * tables) return false;

    // Family, subfamily, full name and PostScript name, Windows Unicode
    // English, in the order the table requires.
    std::vector<std::pair<unsigned, std::wstring>> names = {
        {1, family}, {2, L"Regular"}, {4, family}, {6, L"RenamedTestFace"}};
    std::vector<uint8_t> table, strings;
    putBE16(table, 0);
    putBE16(table, static_cast<unsigned>(names.size()));
    putBE16(table, static_cast<unsigned>(6 + 12 * names.size()));
    for (const auto& [id, text] : names) {
        putBE16(table, 3);
        putBE16(table, 1);
        putBE16(table, 0x409);
        putBE16(table, id);
        putBE16(table, static_cast<unsigned>(text.size() * 2));
        putBE16(table, static_cast<unsigned>(strings.size()));
        for (wchar_t c : text) putBE16(strings, static_cast<unsigned>(c));
    }
    table.insert(table.end(), strings.begin(), strings.end());

    while (font.size() % 4) font.push_back(0);
    size_t offset = font.size();
    uint32_t sum = 0;
    std::vector<uint8_t> padded = table;
    while (padded.size() % 4) padded.push_back(0);
    for (size_t i = 0; i < padded.size(); i += 4) sum += readBE32(padded, i);
    bool found = false;
    for (size_t t = 0; t < tables; ++t) {
        size_t entry = 12 + 16 * t;
        if (font[entry] == 'n' && font[entry + 1] == 'a' && font[entry + 2] == 'm' && font[entry + 3] == 'e') {
            writeBE32(font, entry + 4, sum);
            writeBE32(font, entry + 8, static_cast<uint32_t>(offset));
            writeBE32(font, entry + 12, static_cast<uint32_t>(table.size()));
            found = true;
        }
    }
    if (!found) return false;
    font.insert(font.end(), padded.begin(), padded.end());
    std::ofstream out(std::filesystem::path(target), std::ios::binary);
    out.write(reinterpret_cast<const char*>(font.data()), static_cast<std::streamsize>(font.size()));
    return static_cast<bool>(out);
}

}  // namespace testing_support
