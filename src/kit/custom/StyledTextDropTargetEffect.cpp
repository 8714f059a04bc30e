/*
 * Shows a drop caret inside a styled text during drag and drop, and scrolls the text when the
 * pointer rests near an edge. dragEnter resets the state and registers this object as a Paint
 * listener. dragOver tracks the scroll wait and the caret offset, redrawing the old and new caret
 * areas, and the Paint handler then fills a black bar at currentOffset_. dragLeave unregisters and
 * erases the caret, and dropAccept moves the selection to the caret offset. The shared state is
 * currentOffset_ (-1 for no caret) plus scrollX_, scrollY_ and scrollBeginTime_ (-1 and the
 * default time for no pending scroll).
 */
#include "kit/custom/StyledTextDropTargetEffect.h"

#include <utility>

#include "kit/graphics/Win32.h"  // windows.h without its RGB macro, before the dnd headers

#include "kit/KIT.h"
#include "kit/custom/StyledText.h"
#include "kit/dnd/DND.h"
#include "kit/dnd/DropTargetEvent.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/FontMetrics.h"
#include "kit/graphics/GC.h"
#include "kit/widgets/Display.h"

namespace kit::custom {

using graphics::Point;
using graphics::Rectangle;

StyledTextDropTargetEffect::StyledTextDropTargetEffect(StyledText* styledText) : DropTargetEffect(styledText) {}

StyledText* StyledTextDropTargetEffect::text() const { return static_cast<StyledText*>(getControl()); }

void StyledTextDropTargetEffect::endScrollWait() {
    scrollBeginTime_ = {};
    scrollX_ = scrollY_ = -1;
}

void StyledTextDropTargetEffect::dragEnter(dnd::DropTargetEvent*) {
    currentOffset_ = -1;
    endScrollWait();
    text()->removeListener(KIT::Paint, this);
    // Removing first means a repeated dragEnter leaves a single registration.
    text()->addListener(KIT::Paint, this);
}

void StyledTextDropTargetEffect::dragLeave(dnd::DropTargetEvent*) {
    StyledText* t = text();
    t->removeListener(KIT::Paint, this);
    endScrollWait();
    // Redraws the old caret area to erase it; the new offset -1 fails inText and is skipped.
    if (currentOffset_ != -1) refreshCaret(t, currentOffset_, -1);
}

// The text may have changed since the drop offset was found: an offset it no
// longer has shows no caret.
bool StyledTextDropTargetEffect::inText(StyledText* t, int offset) {
    return offset >= 0 && offset <= t->getCharCount() && !t->isLineDelimiter(offset);
}

void StyledTextDropTargetEffect::dragOver(dnd::DropTargetEvent* event) {
    StyledText* t = text();
    const Point display(event->x, event->y);
    const Point pt = t->toControlPoint(&display);
    // No scroll feedback or an empty text cancels any wait. A pending wait continues while the
    // pointer stays at or up to SCROLL_TOLERANCE pixels right of, or below, where it began.
    // Otherwise a new wait starts.
    if (!(event->feedback & dnd::DND::FeedbackScroll) || t->getCharCount() == 0) {
        endScrollWait();
    } else if (scrollX_ != -1 && scrollY_ != -1 && scrollBeginTime_ != std::chrono::steady_clock::time_point{} &&
               ((scrollX_ <= pt.x && pt.x <= scrollX_ + SCROLL_TOLERANCE) ||
                (scrollY_ <= pt.y && pt.y <= scrollY_ + SCROLL_TOLERANCE))) {
        if (std::chrono::steady_clock::now() >= scrollBeginTime_) {
            const Rectangle area = t->getClientArea();
            const Ref<graphics::GC> gc = graphics::GC::create(t);
            const int charWidth = gc->getFontMetrics()->getAverageCharWidth();
            gc->dispose();
            // With an average char width of 7, the text scrolls 70 pixels sideways when the
            // pointer is within 21 pixels of the left or right edge, and one line height
            // vertically within a line of the top or bottom.
            const int scrollAmount = 10 * charWidth;
            if (pt.x < area.x + 3 * charWidth) t->setHorizontalPixel(t->getHorizontalPixel() - scrollAmount);
            if (pt.x > area.width - 3 * charWidth) t->setHorizontalPixel(t->getHorizontalPixel() + scrollAmount);
            const int lineHeight = t->getLineHeight();
            if (pt.y < area.y + lineHeight) t->setTopPixel(t->getTopPixel() - lineHeight);
            if (pt.y > area.height - lineHeight) t->setTopPixel(t->getTopPixel() + lineHeight);
            // Ending the wait makes the next dragOver start a new one, so scrolling repeats at
            // most once per SCROLL_HYSTERESIS.
            endScrollWait();
        }
    } else {
        scrollBeginTime_ = std::chrono::steady_clock::now() + SCROLL_HYSTERESIS;
        scrollX_ = pt.x;
        scrollY_ = pt.y;
    }
    if (event->feedback & dnd::DND::FeedbackSelect) {
        std::vector<int> trailing(1, 0);
        int newOffset = t->getOffsetAtPoint(pt.x, pt.y, &trailing, false);
        // On the trailing half the caret goes behind the whole character,
        // whatever its byte count.
        if (trailing[0] != 0) newOffset = t->getClusterNext(newOffset, t->content_->getLineAtOffset(newOffset));
        if (newOffset != currentOffset_) {
            // Only invalidates both caret areas; the drawing itself happens in handleEvent on the
            // next paint.
            refreshCaret(t, currentOffset_, newOffset);
            currentOffset_ = newOffset;
        }
    }
}

void StyledTextDropTargetEffect::dropAccept(dnd::DropTargetEvent*) {
    if (currentOffset_ == -1) return;
    // currentOffset_ becomes -1 so the Paint handler draws no caret afterwards.
    const int offset = std::exchange(currentOffset_, -1);
    if (inText(text(), offset)) text()->setSelection(offset);
}

void StyledTextDropTargetEffect::refreshCaret(StyledText* t, int oldOffset, int newOffset) {
    if (oldOffset == newOffset) return;
    for (const int offset : {oldOffset, newOffset}) {
        // The widget drew itself anew when its text changed: a caret at an
        // offset it no longer has is gone already.
        if (!inText(t, offset)) continue;
        const Point location = t->getLocationAtOffset(offset);
        t->redrawArea(location.x, location.y, CARET_WIDTH, t->getLineHeight(offset), false);
    }
}

void StyledTextDropTargetEffect::handleEvent(widgets::Event* event) {
    StyledText* t = text();
    // With no caret (-1) or a stale offset, nothing is painted.
    if (!inText(t, currentOffset_)) return;
    const Point location = t->getLocationAtOffset(currentOffset_);
    graphics::GC* gc = event->gc.get();
    gc->setBackground(t->getDisplay()->getSystemColor(KIT::COLOR_BLACK).get());
    gc->fillRectangle(location.x, location.y, CARET_WIDTH, t->getLineHeight(currentOffset_));
}

}  // namespace kit::custom
