// Mouse selection of the styled text, with automatic scrolling while the
// pointer is dragged outside the text.
#include <algorithm>
#include <functional>
#include <memory>

#include "kit/KIT.h"
#include "kit/custom/StyledText.h"
#include "kit/dnd/DND.h"
#include "kit/graphics/Cursor.h"
#include "kit/kithelper/Runnable.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/MouseButtons.h"

namespace kit::custom {

using graphics::Point;

namespace {

// These reuse the caret action codes as directions. They must differ from KIT::UP and KIT::DOWN,
// because the auto-scroll step's switch tells the four directions apart by value.
constexpr int GROW_BACKWARD = StyledText::Action::COLUMN_PREVIOUS;  // selection growth directions
constexpr int GROW_FORWARD = StyledText::Action::COLUMN_NEXT;
// Auto-scroll directions beside GROW_BACKWARD and GROW_FORWARD.
constexpr int SCROLL_UP = KIT::UP;
constexpr int SCROLL_DOWN = KIT::DOWN;
// Milliseconds between auto-scroll steps: lines move slower than characters.
constexpr int V_SCROLL_PERIOD = 50;
constexpr int H_SCROLL_PERIOD = 10;
constexpr int CURSOR_IBEAM = 19;  // the display's system cursor of text input

}  // namespace

bool StyledText::getDoubleClickEnabled() {
    checkWidget();
    return doubleClickEnabled_;
}

void StyledText::setDoubleClickEnabled(bool enabled) {
    checkWidget();
    doubleClickEnabled_ = enabled;
}

bool StyledText::getDragDetect() {
    checkWidget();
    return dragDetect_;
}

void StyledText::setDragDetect(bool dragDetect) {
    checkWidget();
    dragDetect_ = dragDetect;
}

// A null cursor brings back the display's text input cursor rather than clearing it.
void StyledText::setCursor(graphics::Cursor* cursor) {
    checkWidget();
    if (cursor)
        Canvas::setCursor(cursor);
    else
        Canvas::setCursor(getDisplay()->getSystemCursor(CURSOR_IBEAM).get());
}

// Growth is backward when the caret is at or before the selection start. It is also backward when
// the caret lies inside a selection anchored at its start. Example: selection 5 to 10, anchor 5,
// caret moved to 7 gives backward. Anything else grows forward.
void StyledText::doMouseSelection() {
    const bool backward = caretOffset_ <= selection_.x || (caretOffset_ > selection_.x && caretOffset_ < selection_.y &&
                                                           selectionAnchor_ == selection_.x);
    doSelection(backward ? GROW_BACKWARD : GROW_FORWARD);
}

// Snaps a dragged offset after a multi-click. Even click counts snap to words, odd counts to whole
// lines. With the caret at the selection start, the snap goes back to a word start or line start.
// Otherwise it goes forward to a word end, or to the next line's start, which is the char count on
// the last line. Outside the client width, the offset stays as hit.
int StyledText::doMouseWordSelect(int x, int newOffset, int line) {
    // The anchor flips to the other end of the double-clicked word when the pointer crosses it.
    if (newOffset < selectionAnchor_ && selectionAnchor_ == selection_.x)
        selectionAnchor_ = doubleClickSelection_.y;
    else if (newOffset > selectionAnchor_ && selectionAnchor_ == selection_.y)
        selectionAnchor_ = doubleClickSelection_.x;
    // Example of the anchor flip above: after a double click on the word 10 to 15 with anchor 10,
    // dragging to 4 moves the anchor to 15, so the word stays selected.
    if (x >= 0 && x < clientAreaWidth_) {
        const bool wordSelect = clickCount_ % 2 == 0;
        if (caretOffset_ == selection_.x) {
            if (wordSelect)
                newOffset = getWordPrevious(newOffset, KIT::MOVEMENT_WORD_START);
            else
                newOffset = content_->getOffsetAtLine(line);
        } else {
            if (wordSelect) {
                newOffset = getWordNext(newOffset, KIT::MOVEMENT_WORD_END);
            } else {
                const int lineEnd = line + 1 < content_->getLineCount() ? content_->getOffsetAtLine(line + 1)
                                                                        : content_->getCharCount();
                newOffset = lineEnd;
            }
        }
    }
    return newOffset;
}

void StyledText::doMouseLocationChange(int x, int y, bool select) {
    const int line = getLineIndex(y);
    updateCaretDirection_ = true;
    // Points above the text, and any line past the first in a single-line widget, are ignored.
    // updateCaretDirection_ has already been set by then.
    if (line < 0 || (isSingleLine() && line > 0)) return;
    const int oldAlignment = caretAlignment_;
    int newOffset = getOffsetAtPoint(x, y);
    if (doubleClickEnabled_ && clickCount_ > 1) newOffset = doMouseWordSelect(x, newOffset, line);
    // The caret follows only when the pointer is within the client height, and then only if it is
    // within the width, or wrapping is on, or the hit offset is on another line than the caret. A
    // sideways drag past the edge on the same line is left to auto-scrolling.
    const bool inside = y >= 0 && y < clientAreaHeight_ &&
                        ((x >= 0 && x < clientAreaWidth_) || wordWrap_ ||
                         content_->getLineAtOffset(newOffset) != content_->getLineAtOffset(caretOffset_));
    if (inside && (newOffset != caretOffset_ || caretAlignment_ != oldAlignment)) {
        caretOffset_ = newOffset;
        if (select) doMouseSelection();
        if (isDisposed()) return;  // a Selection listener disposed the widget
        showCaret();
    }
    // Without selecting, the caret always moves and the selection is cleared, even for a point
    // outside the client area.
    if (!select) {
        caretOffset_ = newOffset;
        clearSelection(true);
    }
}

bool StyledText::checkDragDetect(widgets::Event* event) {
    // A drag can begin only with a DragDetect listener, a left press and a non-empty selection.
    if (!isListening(KIT::DragDetect) || event->button != widgets::mouse::LEFT || selection_.x == selection_.y)
        return false;
    const int offset = getOffsetAtPoint(event->x, event->y, nullptr, true);
    // The press must fall in the selection's half-open range from x up to, but not including, y.
    if (offset < selection_.x || offset >= selection_.y) return false;
    return dragDetectEvent(event);
}

void StyledText::handleMouseDown(widgets::Event* event) {
    // Holds a reference so that the isDisposed checks after each listener call still run on a live
    // object.
    const auto alive = keepAlive(this);  // Focus, DragDetect and Selection listeners may dispose the widget
    forceFocus();
    if (isDisposed()) return;
    if (dragDetect_ && checkDragDetect(event)) return;
    if (isDisposed()) return;
    // A middle press pastes the selection clipboard at the pointer. An empty clipboard does
    // nothing, not even a caret move.
    if (event->button == widgets::mouse::MIDDLE) {
        const std::string text = getClipboardContent(dnd::DND::SelectionClipboard);
        if (!text.empty()) {
            doMouseLocationChange(event->x, event->y, false);
            if (!isDisposed()) pasteText(text);
        }
        return;
    }
    if (event->button != widgets::mouse::LEFT) return;
    // The press count drives every later step: 1 places the caret, even counts select words, and
    // odd counts above 1 select lines.
    clickCount_ = event->count;
    if (clickCount_ == 1) {
        // Shift extends the selection instead of clearing it.
        doMouseLocationChange(event->x, event->y, (event->stateMask & KIT::SHIFT) != 0);
        return;
    }
    if (!doubleClickEnabled_) return;
    clearSelection(false);
    const int offset = getOffsetAtPoint(event->x, event->y);
    const int line = content_->getLineAtOffset(offset);
    const int lineStart = content_->getOffsetAtLine(line);
    const int nextStart =
        line + 1 < content_->getLineCount() ? content_->getOffsetAtLine(line + 1) : content_->getCharCount();
    int start = 0;
    int end = 0;
    if (clickCount_ % 2 == 0) {
        // Both word ends are clamped into 0 to char count.
        start = std::max(0, getWordPrevious(offset, KIT::MOVEMENT_WORD_START));
        end = std::min(content_->getCharCount(), getWordNext(start, KIT::MOVEMENT_WORD_END));
    } else {
        start = lineStart;  // a triple click takes the whole line with its delimiter
        end = nextStart;
    }
    // The anchor is reset at start, then the caret goes to end, and doMouseSelection grows the
    // selection over the range. doubleClickSelection_ keeps this range for the anchor flip in
    // doMouseWordSelect.
    caretOffset_ = start;
    resetSelection();
    caretOffset_ = end;
    showCaret();
    doMouseSelection();
    doubleClickSelection_ = selection_;
}

void StyledText::handleMouseMove(widgets::Event* event) {
    // Moves act only during a press: a left press sets clickCount_, and release zeroes it.
    if (clickCount_ <= 0) return;
    const auto alive = keepAlive(this);  // Selection and Paint listeners may dispose the widget
    doMouseLocationChange(event->x, event->y, true);
    if (isDisposed()) return;
    update();
    // After the repaint, the pointer position decides whether auto-scrolling starts, changes or
    // stops.
    doAutoScroll(event);
}

void StyledText::handleMouseUp(widgets::Event* event) {
    clickCount_ = 0;
    endAutoScroll();
    if (event->button == widgets::mouse::LEFT) offerSelection();
}

// Vertical scrolling takes precedence, and horizontal scrolling applies only without wrapping.
// Example: width 400 with margins 5 and 5 scrolls forward for x above 390, by x - 390.
void StyledText::doAutoScroll(widgets::Event* event) {
    if (event->y > clientAreaHeight_) {
        doAutoScroll(SCROLL_DOWN, event->y - clientAreaHeight_);
    } else if (event->y < 0) {
        doAutoScroll(SCROLL_UP, -event->y);
    } else if (event->x < leftMargin_ && !wordWrap_) {
        doAutoScroll(GROW_BACKWARD, leftMargin_ - event->x);
    } else if (event->x > clientAreaWidth_ - leftMargin_ - rightMargin_ && !wordWrap_) {
        doAutoScroll(GROW_FORWARD, event->x - (clientAreaWidth_ - leftMargin_ - rightMargin_));
    } else {
        endAutoScroll();
    }
}

// The distance is refreshed on every move, so the running step uses the latest one. The same
// direction returns early, keeping a single timer chain. A new direction bumps autoScrollRun_, so
// steps of the older chain find another run and stop.
void StyledText::doAutoScroll(int direction, int distance) {
    autoScrollDistance_ = distance;
    if (autoScrollDirection_ == direction) return;
    autoScrollDirection_ = direction;
    const unsigned run = ++autoScrollRun_;
    const int period = direction == SCROLL_UP || direction == SCROLL_DOWN ? V_SCROLL_PERIOD : H_SCROLL_PERIOD;
    // Each step reschedules itself while its run holds; the widget is watched weakly.
    WeakRef<StyledText> watched(this);
    // The timer's lambda owns the step through a shared_ptr, while the step refers to itself only
    // weakly. Each reschedule takes a strong copy, and once no timer holds the step it is freed.
    auto step = std::make_shared<std::function<void()>>();
    *step = [watched, direction, run, period, weakStep = std::weak_ptr<std::function<void()>>(step)] {
        const Ref<StyledText> self = watched.lock();
        // A step stops when the widget is gone or disposed, when endAutoScroll has set the
        // direction to 0, or when a newer run has begun.
        if (!self || self->isDisposed() || self->autoScrollDirection_ != direction || self->autoScrollRun_ != run)
            return;
        switch (direction) {
        case SCROLL_UP: self->doSelectionPageUp(self->autoScrollDistance_); break;
        case SCROLL_DOWN: self->doSelectionPageDown(self->autoScrollDistance_); break;
        case GROW_FORWARD:
            self->doVisualNext();
            self->setMouseWordSelectionAnchor();
            self->doMouseSelection();
            break;
        default:
            self->doVisualPrevious();
            self->setMouseWordSelectionAnchor();
            self->doMouseSelection();
            break;
        }
        if (self->isDisposed()) return;  // a Selection listener disposed the widget
        if (const auto next = weakStep.lock())
            self->getDisplay()->timerExec(period, kithelper::Runnable::fromDelegate([next] { (*next)(); }));
    };
    getDisplay()->timerExec(period, kithelper::Runnable::fromDelegate([step] { (*step)(); }));
}

void StyledText::endAutoScroll() {
    // No timer is cancelled: the pending step returns at its next firing.
    autoScrollDirection_ = 0;  // a pending step sees this and stops
}

}  // namespace kit::custom
