// Writes a range of a styled text as Rich Text Format: the widget's font and
// colours as the tables' first entries, each run's colours, font or font
// style, underline and strikeout, line backgrounds and paragraph attributes.
#pragma once

#include <vector>

#include "kit/custom/TextWriter.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Font.h"

namespace kit::custom {

class StyleRange;

// What the writer reads from the styled text that made it.
class RTFSource {
public:
    virtual ~RTFSource() = default;
    virtual Ref<graphics::Color> getForeground() const = 0;
    virtual Ref<graphics::Color> getBackground() const = 0;
    virtual Ref<graphics::Font> getFont() const = 0;
    // The paragraph attributes, styles and background of the line at `lineOffset`.
    struct Line {
        int alignment = 0;
        int indent = 0;
        bool justify = false;
        std::vector<int> ranges;  // (start, length) pairs; empty: the styles' own spans
        std::vector<Ref<StyleRange>> styles;
        Ref<graphics::Color> background;
    };
    virtual Line getLineAttributes(const std::string& line, int lineOffset) const = 0;
};

class RTFWriter : public TextWriter {
public:
    RTFWriter(const RTFSource& source, int start, int length);

    void close() override;
    void writeLine(const std::string& line, int lineOffset) override;
    void writeLineDelimiter(const std::string& delimiter) override;

    // Table positions, appending what is not there yet; a null colour gives `fallback`.
    int getColorIndex(const Ref<graphics::Color>& color, int fallback);
    int getFontIndex(const Ref<graphics::Font>& font);
    void setUnicode() { writeUnicode_ = true; }
    // text[start .. end] with RTF's special characters escaped and, while
    // Unicode is on, characters beyond ASCII as \u control words.
    void writeEscaped(const std::string& text, int start, int end);

private:
    void writeHeader();
    void writeStyledLine(const std::string& line, int lineOffset, const RTFSource::Line& attributes);

    const RTFSource& source_;
    std::vector<Ref<graphics::Color>> colorTable_;
    std::vector<Ref<graphics::Font>> fontTable_;
    bool writeUnicode_ = false;
};

}  // namespace kit::custom
