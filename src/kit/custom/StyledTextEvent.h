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
    static constexpr EventType ExtendedModify = EventType::ExtendedModify;
    static constexpr EventType LineGetBackground = EventType::LineGetBackground;
    static constexpr EventType LineGetStyle = EventType::LineGetStyle;
    static constexpr EventType TextChanging = EventType::TextChanging;
    static constexpr EventType TextSet = EventType::TextSet;
    static constexpr EventType VerifyKey = EventType::VerifyKey;
    static constexpr EventType TextChanged = EventType::TextChanged;
    static constexpr EventType LineGetSegments = EventType::LineGetSegments;
    static constexpr EventType PaintObject = EventType::PaintObject;
    static constexpr EventType WordNext = EventType::WordNext;
    static constexpr EventType WordPrevious = EventType::WordPrevious;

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
