// Receives the content's change notices: one TextChanging before and one
// TextChanged after every replacement, and one TextSet after a new text.
#pragma once

#include "kit/internal/KITEventListener.h"

namespace kit::custom {

class TextChangingEvent;
class TextChangedEvent;

class TextChangeListener : public virtual internal::KITEventListener {
public:
    virtual void textChanging(TextChangingEvent* event) = 0;
    virtual void textChanged(TextChangedEvent* event) = 0;
    virtual void textSet(TextChangedEvent* event) = 0;
};

}  // namespace kit::custom
