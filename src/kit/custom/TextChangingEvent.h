// A change of a styled text content is about to happen: `replaceCharCount`
// units at `start` become `newText`, and `replaceLineCount` line breaks become
// `newLineCount`. The source is the content.
#pragma once

#include <string>

#include "kit/events/TypedEvent.h"

namespace kit::custom {

class TextChangingEvent : public events::TypedEvent {
public:
    explicit TextChangingEvent(Ref<Object> content) : TypedEvent(std::move(content)) {}
    std::string getName() const override { return "TextChangingEvent"; }

    int start = 0;
    std::string newText;
    int replaceCharCount = 0;
    int newCharCount = 0;
    int replaceLineCount = 0;
    int newLineCount = 0;
};

}  // namespace kit::custom
