// Mouse selection of the styled text and the line geometry it needs.
#include <algorithm>

#include "kit/KIT.h"
#include "kit/custom/StyledText.h"

namespace kit::custom {

using graphics::Point;
using graphics::Rectangle;

namespace {

constexpr int BACKWARD = StyledText::Action::COLUMN_PREVIOUS;  // selection growth directions
constexpr int FORWARD = StyledText::Action::COLUMN_NEXT;

}  // namespace

bool StyledText::getDoubleClickEnabled() {
    checkWidget();
    return doubleClickEnabled_;
}

void StyledText::setDoubleClickEnabled(bool enabled) {
    checkWidget();
    doubleClickEnabled_ = enabled;
}

int StyledText::getLineHeight() {
    checkWidget();
    return renderer_->getLineHeight();
}

int StyledText::getLinePixel(int lineIndex) {
    lineIndex = std::clamp(lineIndex, 0, content_->getLineCount());
    return lineIndex * renderer_->getLineHeight() + topMargin_;
}

int StyledText::getLineIndex(int y) {
    const int lineHeight = renderer_->getLineHeight();
    // A font without height puts everything on the first line.
    if (lineHeight <= 0) return 0;
    return std::clamp((y - topMargin_) / lineHeight, 0, content_->getLineCount() - 1);
}

int StyledText::getOffsetAtPoint(int x, int y) {
    const int line = getLineIndex(y);
    const Ref<graphics::TextLayout> layout = renderer_->getTextLayoutWith(line, KIT::LEFT_TO_RIGHT, -1, 0);
    std::vector<int> trailing(1, 0);
    int offset = layout->getOffset(x - leftMargin_, y - getLinePixel(line), &trailing);
    caretAlignment_ = 1;
    if (trailing[0] != 0) {
        offset += trailing[0];
        caretAlignment_ = 0;
    }
    renderer_->disposeTextLayout(layout);
    return offset + content_->getOffsetAtLine(line);
}

void StyledText::doMouseSelection() {
    const bool backward = caretOffset_ <= selection_.x ||
                          (caretOffset_ < selection_.y && selectionAnchor_ == selection_.x);
    doSelection(backward ? BACKWARD : FORWARD);
}

void StyledText::doMouseLocationChange(int x, int y, bool select) {
    const Rectangle client = getClientArea();
    const int oldAlignment = caretAlignment_;
    const int newOffset = getOffsetAtPoint(x, y);
    const bool inside = y >= 0 && y < client.height && x >= 0 && x < client.width;
    const bool otherLine = content_->getLineAtOffset(newOffset) != content_->getLineAtOffset(caretOffset_);
    if ((inside || otherLine) && (newOffset != caretOffset_ || caretAlignment_ != oldAlignment)) {
        caretOffset_ = newOffset;
        if (select) doMouseSelection();
        else clearSelection(true);
    }
}

void StyledText::handleMouseDown(widgets::Event* event) {
    forceFocus();
    if (event->button != 1) return;
    clickCount_ = event->count;
    if (clickCount_ == 1) {
        doMouseLocationChange(event->x, event->y, (event->stateMask & KIT::SHIFT) != 0);
        return;
    }
    if (!doubleClickEnabled_) return;
    clearSelection(false);
    const int offset = getOffsetAtPoint(event->x, event->y);
    const int line = content_->getLineAtOffset(offset);
    const int lineStart = content_->getOffsetAtLine(line);
    const int nextStart = line + 1 < content_->getLineCount() ? content_->getOffsetAtLine(line + 1) : content_->getCharCount();
    int start = 0;
    int end = 0;
    if (clickCount_ % 2 == 0) {
        start = std::max(0, getWordPrevious(offset, KIT::MOVEMENT_WORD_START));
        end = std::min(content_->getCharCount(), getWordNext(start, KIT::MOVEMENT_WORD_END));
    } else {
        start = lineStart;  // a triple click takes the whole line with its delimiter
        end = nextStart;
    }
    caretOffset_ = start;
    resetSelection();
    caretOffset_ = end;
    doMouseSelection();
}

void StyledText::handleMouseMove(widgets::Event* event) {
    if (clickCount_ <= 0) return;
    doMouseLocationChange(event->x, event->y, true);
    update();
}

void StyledText::handleMouseUp(widgets::Event*) { clickCount_ = 0; }

}  // namespace kit::custom
