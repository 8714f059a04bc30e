// A change of a styled text content has happened (TextChanged) or the whole
// text was replaced (TextSet). The source is the content.
#pragma once

#include <string>

#include "kit/events/TypedEvent.h"

namespace kit::custom {

class TextChangedEvent : public events::TypedEvent {
public:
    explicit TextChangedEvent(Ref<Object> content) : TypedEvent(std::move(content)) {}
    std::string getName() const override { return "TextChangedEvent"; }
};

}  // namespace kit::custom
