// The look of a run of text in a styled text: a TextStyle with the run's
// position (UTF-8 units) and a font style used when no font is set.
#pragma once

#include <string>

#include "kit/graphics/TextStyle.h"
#include "kit/kithelper/utils.h"

namespace kit::custom {

class StyleRange : public graphics::TextStyle, public kithelper::Cloneable {
public:
    StyleRange() = default;
    StyleRange(int start_, int length_, Ref<graphics::Color> foreground_, Ref<graphics::Color> background_,
               int fontStyle_ = 0);
    explicit StyleRange(const StyleRange& other);
    StyleRange& operator=(const StyleRange&) = delete;

    // "StyleRange {start, length, fontStyle=bold}" and the TextStyle fields.
    std::string toString() const override;
    uint32_t toHash() const override;
    // Same span and similarTo.
    bool opEquals(const Object* other) const override;

    // A set font or metrics, or a rise, can change the height of the line.
    virtual bool isVariableHeight() const;
    // Nothing that shows is set (decoration colours alone do not show).
    virtual bool isUnstyled() const;
    // Same look (TextStyle equality and font style), whatever the span.
    virtual bool similarTo(const StyleRange* other) const;
    virtual Ref<StyleRange> clone() const;

    int start = 0;
    int length = 0;
    int fontStyle = 0;  // KIT::NORMAL, BOLD, ITALIC or BOLD | ITALIC
};

}  // namespace kit::custom
