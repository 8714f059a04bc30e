// A bullet of a styled text: a dot, number, letter or custom mark drawn in
// front of each line it lists. A line's bullet index is its position in the
// sorted list of marked lines; numbers and letters are drawn from it.
#pragma once

#include <vector>

#include "kit/custom/StyleRange.h"

namespace kit::custom {

class Bullet : public Object {
public:
    // Type bits.
    static constexpr int DOT = 1;
    static constexpr int NUMBER = 2;
    static constexpr int LETTER_LOWER = 4;
    static constexpr int LETTER_UPPER = 8;
    static constexpr int TEXT = 0x10;  // append `text` to the bullet text
    static constexpr int CUSTOM = 0x20;  // painted by the widget's PaintObject listeners

    // Error 4 for a null style; the style's glyph metrics width is the room
    // the bullet takes in front of each line.
    explicit Bullet(Ref<StyleRange> style_, int type_ = DOT);

    uint32_t toHash() const override;

    // Marks lines startLine .. startLine + lineCount - 1 (already marked ones stay once).
    virtual void addIndices(int startLine, int lineCount);
    // Position of `line` among the marked lines, -1 when it is not marked.
    virtual int indexOf(int line) const;
    // Follows a text change: lines inside the replaced ones leave the list and,
    // with Update::shift, later lines move by newLineCount - replaceLineCount.
    // Answers the (moved) later lines, whose numbers change; empty when none.
    enum class Update { keep, shift };
    virtual std::vector<int> removeIndices(int startLine, int replaceLineCount, int newLineCount, Update update);
    virtual int size() const;

    int type;
    Ref<StyleRange> style;
    std::string text;
    std::vector<int> linesIndices;  // sorted, distinct
};

}  // namespace kit::custom
