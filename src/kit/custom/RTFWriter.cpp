/*
 * Builds an RTF document in the writer's buffer. Lines and delimiters are written as they arrive,
 * and the colour and font tables grow whenever a run names an entry they lack. close() then puts
 * the header, holding both tables, in front of the body, so every index the body used is already
 * listed. The constructor makes colour 0 the source's foreground, colour 1 its background and font
 * 0 its font, and it turns Unicode output on. Each line writes its paragraph attributes, an
 * optional highlight group and one brace group per style run, with the text between runs written
 * plain.
 */
#include "kit/custom/RTFWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "kit/KIT.h"
#include "kit/custom/StyleRange.h"
#include "kit/graphics/FontData.h"
#include "kit/kithelper/strings.h"

namespace kit::custom {

namespace {

// Raises ERROR_ARGUMENT_NOT_VALID when the font has no data; otherwise the first entry stands for
// the whole font, for both its name and its size.
Ref<graphics::FontData> firstData(const Ref<graphics::Font>& font) {
    const auto data = font->getFontData();
    if (data.empty()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    return data.front();
}

// RTF font sizes are in half points.
int halfPoints(const Ref<graphics::Font>& font) {
    // Doubles the height and rounds to nearest, so a height of 10.5 gives 21.
    return static_cast<int>(std::lround(firstData(font)->getHeightF() * 2));
}

}  // namespace

RTFWriter::RTFWriter(const RTFSource& source, int start, int length) : TextWriter(start, length), source_(source) {
    colorTable_.push_back(source.getForeground());
    colorTable_.push_back(source.getBackground());
    fontTable_.push_back(source.getFont());
    setUnicode();
}

// Looks the colour up with the Ref's own equality and appends it when it is absent. With the
// seeded table, the first new colour gets index 2.
int RTFWriter::getColorIndex(const Ref<graphics::Color>& color, int fallback) {
    if (!color) return fallback;
    const auto it = std::find(colorTable_.begin(), colorTable_.end(), color);
    if (it != colorTable_.end()) return static_cast<int>(it - colorTable_.begin());
    colorTable_.push_back(color);
    return static_cast<int>(colorTable_.size()) - 1;
}

// Fonts are matched with objectsEqual, so a font found equal to a listed one reuses that entry's
// \f number.
int RTFWriter::getFontIndex(const Ref<graphics::Font>& font) {
    for (size_t i = 0; i < fontTable_.size(); ++i)
        if (objectsEqual(fontTable_[i].get(), font.get())) return static_cast<int>(i);
    fontTable_.push_back(font);
    return static_cast<int>(fontTable_.size()) - 1;
}

// Both ends are held to [0, size]. For a 5-byte text, start -3 and end 9 write bytes 0 to 4, and
// an end at or before the start writes nothing.
void RTFWriter::writeEscaped(const std::string& text, int start, int end) {
    const std::string_view s(text);
    // Only the part of the range that lies in the text.
    const size_t first = static_cast<size_t>(std::max(0, start));
    const size_t last = std::min(s.size(), static_cast<size_t>(std::max(0, end)));
    for (size_t i = first; i < last;) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // Backslash and the braces are RTF's control characters, so each one gets a backslash in
        // front, whether Unicode is on or off.
        if (c == '\\' || c == '{' || c == '}') {
            buffer += '\\';
            buffer += static_cast<char>(c);
            ++i;
            continue;
        }
        // ASCII bytes, and every byte while Unicode is off, are copied as they are.
        if (c < 0x80 || !writeUnicode_) {
            buffer += static_cast<char>(c);
            ++i;
            continue;
        }
        uint32_t cp = 0;
        int length = 0;
        // On a failed decode the writer moves on by one byte, so the next byte starts a fresh
        // decode.
        if (!kithelper::utils::decodeUtf8(s, i, cp, length)) {
            cp = 0xFFFD;  // malformed input reads as the replacement character
            length = 1;
        }
        // Readers take \uN as a signed 16-bit UTF-16 unit: beyond U+FFFF, two of them.
        const auto unit = [&](uint32_t u) { buffer += "\\u" + std::to_string(static_cast<int16_t>(u)) + " "; };
        if (cp > 0xFFFF) {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(cp);
        }
        i += static_cast<size_t>(length);
    }
}

void RTFWriter::writeHeader() {
    std::string header = "{\\rtf1\\ansi\\uc0\\deff0{\\fonttbl{\\f0\\fnil " + firstData(fontTable_[0])->getName() + ";";
    for (size_t i = 1; i < fontTable_.size(); ++i)
        header += "\\f" + std::to_string(i) + " " + firstData(fontTable_[i])->getName() + ";";
    header += "}}\n{\\colortbl";
    for (const Ref<graphics::Color>& c : colorTable_)
        header += "\\red" + std::to_string(c->getRed()) + "\\green" + std::to_string(c->getGreen()) + "\\blue" +
                  std::to_string(c->getBlue()) + ";";
    // Opens the body's group with font 0 at its own size.
    header += "}\n{\\f0\\fs" + std::to_string(halfPoints(fontTable_[0])) + " ";
    // Runs only at close, after every line, so the tables already hold all that the body named;
    // inserting at 0 puts them ahead of it.
    insert(header, 0);
}

void RTFWriter::close() {
    // A second close does nothing. Otherwise the header is built now, and the closing brace
    // follows the body.
    if (isClosed()) return;
    writeHeader();
    write("\n}");
    TextWriter::close();
}

void RTFWriter::writeLineDelimiter(const std::string& delimiter) {
    checkOpen();
    // The delimiter's own bytes are written escaped, and \par after them ends the paragraph.
    writeEscaped(delimiter, 0, static_cast<int>(delimiter.size()));
    write("\\par ");
}

void RTFWriter::writeLine(const std::string& line, int lineOffset) {
    checkOpen();
    // The source supplies the line's alignment, indent, styles and background.
    writeStyledLine(line, lineOffset, source_.getLineAttributes(line, lineOffset));
}

void RTFWriter::writeStyledLine(const std::string& line, int lineOffset, const RTFSource::Line& a) {
    const int lineLength = static_cast<int>(line.size());
    // Where the written range starts within this line; it is negative when the range began on an
    // earlier line. saturatingSub keeps extreme offsets from overflowing.
    const int lineIndex = kithelper::saturatingSub(startOffset, lineOffset);
    // A range that starts at or past this line's end writes nothing, not even paragraph
    // attributes.
    if (lineIndex >= lineLength) return;
    int p = std::max(0, lineIndex);
    write("\\fi" + std::to_string(a.indent));
    if (a.alignment == KIT::LEFT)
        write("\\ql");
    else if (a.alignment == KIT::CENTER)
        write("\\qc");
    else if (a.alignment == KIT::RIGHT)
        write("\\qr");
    if (a.justify) write("\\qj");
    write(' ');
    if (a.background) write("{\\highlight" + std::to_string(getColorIndex(a.background, 1)) + " ");
    // Where the range ends within this line, capped at the line's length.
    const int lineEnd = std::min(lineLength, kithelper::saturatingSub(endOffset, lineOffset));
    // The loop stops at the first style that starts at or past lineEnd, so entries after it are
    // not read.
    for (size_t i = 0; i < a.styles.size(); ++i) {
        const StyleRange* style = a.styles[i].get();
        if (!style) continue;
        // A (start, length) pair in ranges overrides the style's own span. When ranges runs short,
        // the style's own start and length are used.
        const bool spansGiven = 2 * i + 1 < a.ranges.size();
        // Spans from style callbacks may reach past the ends of int: worked
        // out wide, then held within int, where they lie outside every line.
        const int64_t wideStart = int64_t{spansGiven ? a.ranges[2 * i] : style->start} - lineOffset;
        const int start = kithelper::clampToInt(wideStart);
        const int end = kithelper::clampToInt(wideStart + (spansGiven ? a.ranges[2 * i + 1] : style->length));
        // A run that ends before the range's start is skipped.
        if (end < lineIndex) continue;
        if (start >= lineEnd) break;
        if (p < start) {
            writeEscaped(line, p, start);
            p = start;
        }
        // A null foreground falls back to index 0, the widget's foreground.
        write("{\\cf" + std::to_string(getColorIndex(style->foreground, 0)));
        const int highlight = getColorIndex(style->background, 1);
        // A null or widget background gives index 1, which is left unwritten, so the line's
        // highlight group stays in force.
        if (highlight != 1) write("\\highlight" + std::to_string(highlight));
        // An explicit font sets both face and size, and the fontStyle bits apply only when there
        // is none.
        if (style->font) {
            write("\\f" + std::to_string(getFontIndex(style->font)) + "\\fs" + std::to_string(halfPoints(style->font)));
        } else {
            if (style->fontStyle & KIT::BOLD) write("\\b");
            if (style->fontStyle & KIT::ITALIC) write("\\i");
        }
        if (style->underline) write("\\ul");
        if (style->strikeout) write("\\strike");
        write(' ');
        // Text is copied from p, never from the run's start, so overlapping runs do not repeat
        // text. For p 4, run end 10 and lineEnd 7, bytes 4 to 7 are written.
        const int copyEnd = std::max(p, std::min(end, lineEnd));
        writeEscaped(line, p, copyEnd);
        // Turns off inside the group exactly what was turned on above.
        if (!style->font) {
            if (style->fontStyle & KIT::BOLD) write("\\b0");
            if (style->fontStyle & KIT::ITALIC) write("\\i0");
        }
        if (style->underline) write("\\ul0");
        if (style->strikeout) write("\\strike0");
        write('}');
        p = copyEnd;
    }
    // The text after the last run goes out plain, up to the range's end in this line.
    if (p < lineEnd) writeEscaped(line, p, lineEnd);
    // Closes the group opened for the line background.
    if (a.background) write('}');
}

}  // namespace kit::custom
