// The record a styled text and its content send through the toolkit's
// untyped listeners: an Event with the answers and values of the styled
// text's own event kinds. Its data is the content that sent it.
#pragma once

#include <vector>

#include "kit/custom/Bullet.h"
#include "kit/custom/StyleRange.h"
#include "kit/graphics/Color.h"
#include "kit/widgets/Event.h"

namespace kit::custom {

class StyledTextContent;

class StyledTextEvent : public widgets::Event {
public:
    // Event types of the styled text.
    static constexpr int ExtendedModify = 3000;
    static constexpr int LineGetBackground = 3001;
    static constexpr int LineGetStyle = 3002;
    static constexpr int TextChanging = 3003;
    static constexpr int TextSet = 3004;
    static constexpr int VerifyKey = 3005;
    static constexpr int TextChanged = 3006;
    static constexpr int LineGetSegments = 3007;
    static constexpr int PaintObject = 3008;
    static constexpr int WordNext = 3009;
    static constexpr int WordPrevious = 3010;

    explicit StyledTextEvent(StyledTextContent* content);

    std::vector<int> ranges;
    std::vector<Ref<StyleRange>> styles;
    int alignment = 0;
    int indent = 0;
    bool justify = false;
    Ref<Bullet> bullet;
    int bulletIndex = 0;
    Ref<graphics::Color> lineBackground;
    std::vector<int> segments;
    int replaceCharCount = 0;
    int newCharCount = 0;
    int replaceLineCount = 0;
    int newLineCount = 0;
    int x = 0;
    int y = 0;
    int ascent = 0;
    int descent = 0;
    Ref<StyleRange> style;
};

}  // namespace kit::custom
