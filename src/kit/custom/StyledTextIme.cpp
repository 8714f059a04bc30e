// Inline input-method composition in the styled text: the text being
// composed is kept in the content until it is committed.
#include <algorithm>

#include "kit/KIT.h"
#include "kit/custom/StyledText.h"
#include "kit/widgets/IME.h"

namespace kit::custom {

void StyledText::handleComposition(widgets::Event* event) {
    switch (event->detail) {
    case KIT::COMPOSITION_CHANGED: handleCompositionChanged(event); break;
    case KIT::COMPOSITION_OFFSET: handleCompositionOffset(event); break;
    case KIT::COMPOSITION_SELECTION: handleCompositionSelection(event); break;
    default: break;
    }
}

void StyledText::handleCompositionChanged(widgets::Event* event) {
    const std::string text = event->text;
    const int start = std::clamp(event->start, 0, content_->getCharCount());
    const int end = std::clamp(event->end, start, content_->getCharCount());
    // The composition goes to the content directly: no Verify or Modify, and read-only does not matter.
    if (static_cast<int>(text.size()) == ime->getCommitCount()) {
        // Committed: the text itself arrives as typed characters next.
        content_->replaceTextRange(start, end - start, "");
        caretOffset_ = std::clamp(ime->getCompositionOffset(), 0, content_->getCharCount());
        caretWidth_ = 0;
        caretDirection_ = 0;
    } else {
        content_->replaceTextRange(start, end - start, text);
        caretOffset_ = std::clamp(ime->getCaretOffset(), 0, content_->getCharCount());
        if (ime->isKoreanLayout()) {
            // The Korean caret covers the composed character.
            const int line = getCaretLine();
            const int lineOffset = content_->getOffsetAtLine(line);
            const LineLayout layout(*renderer_, line);
            const int from = std::max(0, ime->getCompositionOffset() - lineOffset);
            caretWidth_ = layout->getBoundsOfRange(from, from + static_cast<int>(text.size()) - 1).width;
        }
    }
    resetSelection();
    showCaret();
}

void StyledText::handleCompositionOffset(widgets::Event* event) {
    std::vector<int> trailing(1, 0);
    event->index = getOffsetAtPoint(event->x, event->y, &trailing, true);
    event->count = trailing[0];
}

void StyledText::handleCompositionSelection(widgets::Event* event) {
    event->start = selection_.x;
    event->end = selection_.y;
    event->text = content_->getTextRange(selection_.x, selection_.y - selection_.x);
}

}  // namespace kit::custom
