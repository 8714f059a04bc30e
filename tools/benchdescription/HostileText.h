// Descriptions built to be slow or deep for the Markdown converter, shared by
// the benchmark and the tests.
#pragma once

#include <string>

namespace hostile {

// `piece` repeated as often as it fits whole into `bytes`.
inline std::string repeat(const std::string& piece, size_t bytes) {
    std::string out;
    while (out.size() + piece.size() <= bytes) out += piece;
    return out;
}

// A list whose every item is indented one level (four blanks) deeper.
inline std::string indentedList(int levels) {
    std::string out;
    for (int i = 0; i < levels; ++i) out += std::string(static_cast<size_t>(4 * i), ' ') + "- item\n";
    return out;
}

}  // namespace hostile
