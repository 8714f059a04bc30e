/*
 * Collects into a buffer the part of each written line that falls in the range
 * startOffset..endOffset, together with delimiters and free writes. close only sets a flag; after
 * it, writeLine and writeLineDelimiter raise an i/o error while write and insert still work.
 */
#include "kit/custom/TextWriter.h"

#include <algorithm>

#include "kit/KIT.h"

namespace kit::custom {

// The saturating add keeps the end at int's limit if start + length overflows; a negative length
// reserves nothing.
TextWriter::TextWriter(int start, int length) : startOffset(start), endOffset(kithelper::saturatingAdd(start, length)) {
    buffer.reserve(static_cast<size_t>(std::max(0, length)));
}

void TextWriter::close() { closed_ = true; }

void TextWriter::checkOpen() const {
    if (closed_) KIT::error(KIT::ERROR_IO);
}

void TextWriter::insert(const std::string& text, int offset) {
    if (offset < 0 || offset > static_cast<int>(buffer.size())) return;
    buffer.insert(static_cast<size_t>(offset), text);
}

void TextWriter::writeLine(const std::string& line, int lineOffset) {
    checkOpen();
    const int lineLength = static_cast<int>(line.size());
    // Example: range 10..15 and line "abcdefgh" at offset 8 give lineIndex 2 and to 7, appending
    // "cdefg". A line at offset 0 of length 5 has lineIndex 10 and adds nothing.
    const int lineIndex = kithelper::saturatingSub(startOffset, lineOffset);
    if (lineIndex >= lineLength) return;
    const int from = std::max(0, lineIndex);
    const int to = std::min(lineLength, kithelper::saturatingSub(endOffset, lineOffset));
    if (to > from) buffer.append(line, static_cast<size_t>(from), static_cast<size_t>(to - from));
}

void TextWriter::writeLineDelimiter(const std::string& delimiter) {
    checkOpen();
    buffer += delimiter;
}

}  // namespace kit::custom
