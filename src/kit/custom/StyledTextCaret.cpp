// The caret of the styled text: where it is drawn, keeping it in view, and
// the moves by line and page.
#include <algorithm>

#include "kit/KIT.h"
#include "kit/widgets/HeldResources.h"
#include "kit/graphics/Win32.h"  // windows.h without its RGB macro, before the accessibility headers
#include "kit/accessibility/Accessible.h"
#include "kit/custom/StyledText.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/Image.h"
#include "kit/internal/BidiUtil.h"
#include "kit/widgets/Caret.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/IME.h"

namespace kit::custom {

using graphics::Point;
using graphics::Rectangle;
using graphics::TextLayout;

namespace {

// Passed to doSelection to tell which way the selection grows.
constexpr int CARET_BACKWARD = StyledText::Action::COLUMN_PREVIOUS;  // selection growth directions
constexpr int CARET_FORWARD = StyledText::Action::COLUMN_NEXT;
// Also makes setCaretLocation drop the direction image.
constexpr int CARET_NONE = -1;  // caret direction: plain caret without an image
// Also the width given to the default caret once these bitmaps exist.
constexpr int BIDI_CARET_WIDTH = 3;  // room for the direction flag beside the line

}  // namespace

// 0 when no caret is set.
int StyledText::getCaretWidth() {
    checkWidget();
    widgets::Caret* caret = getCaret();
    return caret ? caret->getSize().x : 0;
}

// Resetting caretDirection_ to 0 makes the next placement treat its direction as new, so the image
// and keyboard language are chosen again for this caret.
void StyledText::setCaret(widgets::Caret* caret) {
    checkWidget();
    Canvas::setCaret(caret);
    caretDirection_ = 0;
    if (caret) setCaretLocation();
}

// The logical line holding the caret, not its wrapped visual line.
int StyledText::getCaretLine() { return content_->getLineAtOffset(caretOffset_); }

// An offset where a wrapped visual line starts is also the end of the visual line before it. The
// caret's drawn y, turned into layout coordinates by removing the top margin and the caret line's
// pixel top, decides: when that visual line's top lies below the caret, the earlier line is meant.
// This reads the current caret, so it fits the caret's own line.
int StyledText::getVisualLineIndex(TextLayout* layout, int offsetInLine) {
    int lineIndex = layout->getLineIndex(offsetInLine);
    const std::vector<int> offsets = layout->getLineOffsets();
    if (lineIndex != 0 && offsetInLine == offsets[static_cast<size_t>(lineIndex)]) {
        // At a wrap point the visual line is the one the caret is drawn on.
        if (widgets::Caret* caret = getCaret()) {
            const int lineY = layout->getLineBounds(lineIndex).y;
            const int caretY = caret->getLocation().y - topMargin_ - getLinePixel(getCaretLine());
            if (lineY > caretY) --lineIndex;
        }
    }
    return lineIndex;
}

// At the line end, or after the line start when caretAlignment_ is not 1, the point is the
// trailing edge of the previous cluster; otherwise it is the leading edge of the offset. At the
// end of "abc" that is the trailing edge of 'c'. The result is in widget coordinates: left margin
// less horizontal scroll, plus the line's pixel top.
Point StyledText::getPointAtOffset(int offset) {
    const int lineIndex = content_->getLineAtOffset(offset);
    const int lineLength = static_cast<int>(content_->getLine(lineIndex).size());
    int offsetInLine = offset - content_->getOffsetAtLine(lineIndex);
    if (offsetInLine > lineLength) offsetInLine = lineLength;  // inside the delimiter: the line end
    Point point(0, 0);
    {
        // The layout's scope ends at the closing brace, before getLinePixel runs.
        const LineLayout layout(*renderer_, lineIndex);
        if (lineLength == 0) {
            point = Point(layout->getIndent(), 0);
        } else if (offsetInLine == lineLength || (caretAlignment_ != 1 && offsetInLine > 0)) {
            point = layout->getLocation(layout->getPreviousOffset(offsetInLine, KIT::MOVEMENT_CLUSTER), true);
        } else {
            point = layout->getLocation(offsetInLine, false);
        }
    }
    point.x += leftMargin_ - horizontalScrollOffset_;
    point.y += getLinePixel(lineIndex);
    return point;
}

// Gives the zero-length bounds at an offset in widget coordinates; an empty line gets width 0 and
// the default line height. At a line end with caretAlignment_ 0, the caret's own offset is widened
// by the caret width, so bringing these bounds into view shows the whole caret.
Rectangle StyledText::getBoundsAtOffset(int offset) {
    const int lineIndex = content_->getLineAtOffset(offset);
    const int lineOffset = content_->getOffsetAtLine(lineIndex);
    const std::string line = content_->getLine(lineIndex);
    Rectangle bounds(0, 0, 0, 0);
    if (line.empty()) {
        bounds = Rectangle(0, 0, 0, renderer_->getLineHeight());
    } else {
        const int offsetInLine = std::min(offset - lineOffset, static_cast<int>(line.size()));
        bounds = LineLayout(*renderer_, lineIndex)->getBoundsOfRange(offsetInLine, offsetInLine);
        if (offset == caretOffset_ && offsetInLine == static_cast<int>(line.size()) && caretAlignment_ == 0)
            bounds.width += getCaretWidth();
    }
    bounds.x += leftMargin_ - horizontalScrollOffset_;
    bounds.y += getLinePixel(lineIndex);
    return bounds;
}

bool StyledText::isBidiCaret() { return internal::BidiUtil::isBidiPlatform(); }

// The cached caretDirection_ is returned unless an update was requested or the cache is 0.
// Otherwise the character beside the caret decides: with alignment 0 the one before it, and at the
// line end the last one. For caret 3 in "abc" with alignment 1, offset 3 steps back to 2, so the
// level of 'c' is used; an odd level means RIGHT.
int StyledText::getCaretDirection() {
    // Only a bidirectional keyboard gives the caret a direction image; a composition draws its own caret.
    if (!isBidiCaret() || (ime && ime->getCompositionOffset() != -1)) return CARET_NONE;
    if (!updateCaretDirection_ && caretDirection_ != 0) return caretDirection_;
    updateCaretDirection_ = false;
    const int line = getCaretLine();
    const std::string text = content_->getLine(line);
    const bool mirrored = (getStyle() & KIT::MIRRORED) != 0;
    if (text.empty()) return mirrored ? KIT::RIGHT : KIT::LEFT;
    int offset = caretOffset_ - content_->getOffsetAtLine(line);
    if (caretAlignment_ == 0 && offset > 0) --offset;
    if (offset == static_cast<int>(text.size()) && offset > 0) --offset;
    const LineLayout layout(*renderer_, line);
    const int level = getDirectionLevel(layout.get(), text, offset);
    return (level & 1) ? KIT::RIGHT : KIT::LEFT;
}

// Digits take the direction of the text before them: the scan steps back over digits to a
// non-digit. In "abc123" offset 4 steps back to 2, so the level of 'c' is used. A run of digits
// from the line start takes the widget's base level, 1 when mirrored. Callers must pass an offset
// inside the text.
int StyledText::getDirectionLevel(TextLayout* layout, const std::string& lineText, int offsetInLine) {
    const auto isDigit = [&](int at) {
        return lineText[static_cast<size_t>(at)] >= '0' && lineText[static_cast<size_t>(at)] <= '9';
    };
    while (offsetInLine > 0 && isDigit(offsetInLine)) --offsetInLine;
    if (offsetInLine == 0 && isDigit(0)) return mirrored_ ? 1 : 0;
    return layout->getLevel(offsetInLine);
}

// Both bitmaps are rebuilt at the current line height, at least 1 pixel. An old bitmap is first
// taken off the default caret, so the caret never holds an image that is then disposed. The left
// image has its line at x 0, the right one at the last column; both have a full top row.
void StyledText::createCaretBitmaps() {
    caretWidth_ = BIDI_CARET_WIDTH;
    const int lineHeight = std::max(1, renderer_->getLineHeight());
    widgets::Display* display = getDisplay();
    // The caret inverts what lies under the white pixels: a line with a flag
    // on the side the typed text runs to.
    const auto draw = [&](Ref<graphics::Image>& bitmap, int lineX, int flagX) {
        if (bitmap) {
            if (defaultCaret_ && !defaultCaret_->isDisposed() && defaultCaret_->getImage().get() == bitmap.get())
                defaultCaret_->setImage(nullptr);
            bitmap->dispose();
        }
        bitmap = graphics::Image::withSize(display, BIDI_CARET_WIDTH, lineHeight);
        const Ref<graphics::GC> gc = graphics::GC::create(bitmap.get());
        gc->setBackground(display->getSystemColor(KIT::COLOR_BLACK).get());
        gc->fillRectangle(0, 0, BIDI_CARET_WIDTH, lineHeight);
        gc->setForeground(display->getSystemColor(KIT::COLOR_WHITE).get());
        gc->drawLine(lineX, 0, lineX, lineHeight);
        gc->drawLine(0, 0, BIDI_CARET_WIDTH - 1, 0);
        gc->drawLine(lineX, 1, flagX, 1);
        gc->dispose();
    };
    draw(leftCaretBitmap_, 0, 1);
    draw(rightCaretBitmap_, BIDI_CARET_WIDTH - 1, 1);
}

// Ignored once disposed or before a renderer exists, when the direction is unchanged, or when a
// caret other than the default one is set.
void StyledText::keyboardLanguageChanged() {
    if (isDisposed() || !renderer_) return;
    const bool bidiKeyboard = internal::BidiUtil::getKeyboardLanguage() == internal::BidiUtil::KEYBOARD_BIDI;
    const int direction = bidiKeyboard ? KIT::RIGHT : KIT::LEFT;
    if (direction == caretDirection_ || getCaret() != defaultCaret_.get()) return;
    setCaretLocation(getPointAtOffset(caretOffset_), direction);
}

// Does nothing before the renderer exists.
void StyledText::setCaretLocation() {
    if (!renderer_) return;
    setCaretLocation(getPointAtOffset(caretOffset_), getCaretDirection());
}

// With variable line heights the default caret takes the height of the bounds at the caret; when
// that differs from the default line height, the direction image is dropped. On a mirrored widget
// the image side is swapped. A right-pointing default caret is moved left by its width less one,
// so its line stays at the location: width 3 moves it 2 pixels. columnX_ is updated even when no
// caret is set.
void StyledText::setCaretLocation(Point location, int direction) {
    widgets::Caret* caret = getCaret();
    if (caret) {
        const bool isDefault = caret == defaultCaret_.get();
        int height = renderer_->getLineHeight();
        if (!fixedLineHeight_ && isDefault) {
            height = getBoundsAtOffset(caretOffset_).height;
            if (height != renderer_->getLineHeight()) direction = CARET_NONE;
        }
        int imageDirection = direction;
        if (getStyle() & KIT::MIRRORED) {
            if (imageDirection == KIT::LEFT)
                imageDirection = KIT::RIGHT;
            else if (imageDirection == KIT::RIGHT)
                imageDirection = KIT::LEFT;
        }
        if (isDefault && imageDirection == KIT::RIGHT) location.x -= caret->getSize().x - 1;
        if (isDefault)
            caret->setBounds(location.x, location.y, caretWidth_, height);
        else
            caret->setLocation(location.x, location.y);
        // Sent on every placement, whether or not the offset changed.
        getAccessible()->textCaretMoved(caretOffset_);
        if (direction != caretDirection_) {
            caretDirection_ = direction;
            if (isDefault) {
                if (imageDirection == KIT::LEFT)
                    caret->setImage(leftCaretBitmap_.get());
                else if (imageDirection == KIT::RIGHT)
                    caret->setImage(rightCaretBitmap_.get());
                else
                    caret->setImage(nullptr);
            }
            // The keyboard follows the text the caret stands in.
            if (direction == KIT::LEFT)
                internal::BidiUtil::setKeyboardLanguage(internal::BidiUtil::KEYBOARD_NON_BIDI);
            else if (direction == KIT::RIGHT)
                internal::BidiUtil::setKeyboardLanguage(internal::BidiUtil::KEYBOARD_BIDI);
        }
    }
    columnX_ = location.x;
}

// When showLocation returns false, the caret is placed here.
void StyledText::showCaret() {
    if (!showLocation(getBoundsAtOffset(caretOffset_), true)) setCaretLocation();
}

// The caret end is kept in view: when the two ends lie farther apart than the visible width, only
// it is shown. Otherwise the other end is shown first; if that returns true the caret bounds are
// measured again before the caret end is shown with zero width.
void StyledText::showSelection() {
    checkWidget();
    const bool caretAtStart = caretOffset_ == selection_.x;
    const int caretEnd = caretAtStart ? selection_.x : selection_.y;
    const int otherEnd = caretAtStart ? selection_.y : selection_.x;
    Rectangle caretBounds = getBoundsAtOffset(caretEnd);
    const Rectangle otherBounds = getBoundsAtOffset(otherEnd);
    const int visibleWidth = clientAreaWidth_ - leftMargin_ - rightMargin_;
    if (std::abs(caretBounds.x - otherBounds.x) > visibleWidth) {
        showLocation(caretBounds, true);
        return;
    }
    if (showLocation(otherBounds, false)) caretBounds = getBoundsAtOffset(caretEnd);
    caretBounds.width = 0;
    showLocation(caretBounds, false);
}

// Falls back to the system selection colour while none is set.
Ref<graphics::Color> StyledText::getSelectionBackground() {
    checkWidget();
    // A colour disposed by its owner since counts as none.
    return widgets::live(selectionBackground_) ? selectionBackground_
                                               : getDisplay()->getSystemColor(KIT::COLOR_LIST_SELECTION);
}

Ref<graphics::Color> StyledText::getSelectionForeground() {
    checkWidget();
    return widgets::live(selectionForeground_) ? selectionForeground_
                                               : getDisplay()->getSystemColor(KIT::COLOR_LIST_SELECTION_TEXT);
}

// A disposed colour is rejected; null is accepted and brings back the system colour.
void StyledText::setSelectionBackground(graphics::Color* color) {
    checkWidget();
    if (color && color->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    selectionBackground_ = Ref<graphics::Color>(color);
    Canvas::redraw();
}

void StyledText::setSelectionForeground(graphics::Color* color) {
    checkWidget();
    if (color && color->isDisposed()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    selectionForeground_ = Ref<graphics::Color>(color);
    Canvas::redraw();
}

// Only after a double or multiple click: once the caret leaves the selected word, the anchor goes
// to the word's far end, so the word stays selected. With the word at 10–15 and the caret at 20,
// the anchor becomes 10; a caret inside the word leaves the anchor unchanged.
void StyledText::setMouseWordSelectionAnchor() {
    if (clickCount_ <= 1) return;
    if (caretOffset_ < doubleClickSelection_.x)
        selectionAnchor_ = doubleClickSelection_.y;
    else if (caretOffset_ > doubleClickSelection_.y)
        selectionAnchor_ = doubleClickSelection_.x;
}

// ---- Moves by visual position ----------------------------------------------------------

void StyledText::doVisualNext() {
    // Moves one cluster forward only within the line; at the line end the caret stays but is still
    // shown.
    const int line = getCaretLine();
    if (caretOffset_ < lineEndOffset(line)) moveCaret(getClusterNext(caretOffset_, line), 0);
    showCaret();
}

void StyledText::doVisualPrevious() {
    const int line = getCaretLine();
    if (caretOffset_ > content_->getOffsetAtLine(line)) moveCaret(getClusterPrevious(caretOffset_, line), 1);
    showCaret();
}

// With word wrap, a move inside the same logical line goes to the next visual line, whose top
// within the layout becomes y. On the last visual line of the last logical line the caret stays,
// unless selecting, when it goes to the text end. columnX_ keeps the goal column: with 120 before
// and the view scrolled 40 right, it becomes 80.
void StyledText::doLineDown(bool select) {
    int caretLine = getCaretLine();
    const int lineCount = content_->getLineCount();
    int y = 0;
    bool lastLine = false;
    if (wordWrap_) {
        const int lineOffset = content_->getOffsetAtLine(caretLine);
        const LineLayout layout(*renderer_, caretLine);
        const int visualLine = getVisualLineIndex(layout.get(), caretOffset_ - lineOffset);
        const int visualCount = layout->getLineCount();
        if (visualLine == visualCount - 1) {
            lastLine = caretLine == lineCount - 1;
            ++caretLine;
        } else {
            y = layout->getLineBounds(visualLine + 1).y;
        }
    } else {
        lastLine = caretLine == lineCount - 1;
        ++caretLine;
    }
    if (lastLine) {
        if (select) moveCaret(content_->getCharCount(), caretAlignment_);
    } else {
        // The offset is set directly; showCaret then places the caret.
        caretOffset_ = getOffsetAtPoint(columnX_, y, caretLine);
    }
    const int oldColumnX = columnX_;
    const int oldHScrollOffset = horizontalScrollOffset_;
    if (select) {
        setMouseWordSelectionAnchor();
        doSelection(CARET_FORWARD);
        if (isDisposed()) return;  // a Selection listener disposed the widget
    }
    showCaret();
    columnX_ = oldColumnX + oldHScrollOffset - horizontalScrollOffset_;
}

// Going into the previous logical line, y is its last pixel row, so the move lands on its last
// visual line. Unlike doLineDown, the caret is shown before the selection is updated.
void StyledText::doLineUp(bool select) {
    int caretLine = getCaretLine();
    int y = 0;
    bool firstLine = false;
    if (wordWrap_) {
        const int lineOffset = content_->getOffsetAtLine(caretLine);
        const LineLayout layout(*renderer_, caretLine);
        const int visualLine = getVisualLineIndex(layout.get(), caretOffset_ - lineOffset);
        if (visualLine == 0) {
            firstLine = caretLine == 0;
            if (!firstLine) {
                --caretLine;
                y = renderer_->getLineHeightAt(caretLine) - 1;
            }
        } else {
            y = layout->getLineBounds(visualLine - 1).y;
        }
    } else {
        firstLine = caretLine == 0;
        --caretLine;
    }
    if (firstLine) {
        if (select) moveCaret(0, caretAlignment_);
    } else {
        caretOffset_ = getOffsetAtPoint(columnX_, y, caretLine);
    }
    const int oldColumnX = columnX_;
    const int oldHScrollOffset = horizontalScrollOffset_;
    if (select) setMouseWordSelectionAnchor();
    showCaret();
    if (select) doSelection(CARET_BACKWARD);
    columnX_ = oldColumnX + oldHScrollOffset - horizontalScrollOffset_;
}

// The goal column is taken from the caret's own x before moving, and columnX_ is set back to that
// x afterwards.
void StyledText::doSelectionLineDown() {
    const int oldColumnX = columnX_ = getPointAtOffset(caretOffset_).x;
    doLineDown(true);
    columnX_ = oldColumnX;
}

void StyledText::doSelectionLineUp() {
    const int oldColumnX = columnX_ = getPointAtOffset(caretOffset_).x;
    doLineUp(true);
    columnX_ = oldColumnX;
}

// Gives the top and height of the visual line holding y, with x and width 0. Without word wrap, or
// when y falls in no visual line, the whole logical line is given.
Rectangle StyledText::visualLineAt(int lineIndex, int y) {
    const int lineTop = getLinePixel(lineIndex);
    Rectangle line(0, lineTop, 0, renderer_->getLineHeightAt(lineIndex));
    if (!wordWrap_) return line;
    const LineLayout layout(*renderer_, lineIndex);
    for (int i = 0; i < layout->getLineCount(); ++i) {
        const Rectangle bounds = layout->getLineBounds(i);
        if (y >= lineTop + bounds.y && y < lineTop + bounds.y + bounds.height)
            return Rectangle(0, lineTop + bounds.y, 0, bounds.height);
    }
    return line;
}

// A height of -1 asks for one page. For a given height with a top margin of 0, height 100 ending
// inside a visual line spanning 90–110 becomes 110.
int StyledText::pageHeightDown(int height) {
    const int clientBottom = clientAreaHeight_ - bottomMargin_;
    if (height == -1) {
        // A page reaches the bottom of the last line when it is in view;
        // else the (visual) line cut by the bottom becomes the new top line.
        const int bottom = getPartialBottomIndex();
        const int lineTop = getLinePixel(bottom);
        const int lineBottom = lineTop + renderer_->getLineHeightAt(bottom);
        if (lineBottom <= clientAreaHeight_) {
            height = lineBottom - topMargin_;
        } else {
            height = visualLineAt(bottom, clientBottom).y - topMargin_;
            // A line taller than the view is paged through by the view's height.
            if (height <= 0) height = clientBottom - topMargin_;
        }
        return height;
    }
    // A given height is made to end where a (visual) line ends, so the page
    // starts on a whole line.
    const int y = topMargin_ + height;
    const Rectangle line = visualLineAt(getLineIndex(y), y);
    return std::max(height, line.y + line.height - topMargin_);
}

// Already at the top, the page is the whole client height. Else a line cut by the top, with 12 of
// its pixels showing in a 300-pixel view, gives 288; the result is at least 1. A given height of
// 100 below a bottom of 300 reaching a line at 190–210 becomes 110.
int StyledText::pageHeightUp(int height) {
    const int clientBottom = clientAreaHeight_ - bottomMargin_;
    if (height == -1) {
        if (topIndexY_ == 0) return clientAreaHeight_;
        // The (visual) line cut by the top comes into view whole at the bottom.
        const Rectangle cut = visualLineAt(getLineIndex(topMargin_), topMargin_);
        const int visiblePart = cut.y + cut.height - topMargin_;
        return std::max(1, clientAreaHeight_ - visiblePart);
    }
    // Measured up from the bottom, a given height reaches the top of a
    // (visual) line, so the page ends on a whole line.
    const int y = clientBottom - height;
    const Rectangle line = visualLineAt(getLineIndex(y), y);
    return std::max(height, clientBottom - line.y);
}

void StyledText::doPageDown(bool select, int height) {
    if (isSingleLine()) return;
    const int oldColumnX = columnX_;
    const int oldHScrollOffset = horizontalScrollOffset_;
    const int lineCount = content_->getLineCount();
    if (fixedLineHeight_) {
        const int lineHeight = renderer_->getLineHeight();
        const int caretLine = getCaretLine();
        // A line height of 0 leaves nothing to page by.
        if (caretLine < lineCount - 1 && lineHeight > 0) {
            const int pageHeight = height == -1 ? clientAreaHeight_ : height;
            const int lines = std::max(1, std::min(lineCount - caretLine - 1, pageHeight / lineHeight));
            caretOffset_ = getOffsetAtPoint(columnX_, getLinePixel(caretLine + lines));
            if (select) {
                doSelection(CARET_FORWARD);
                if (isDisposed()) return;  // a Selection listener disposed the widget
            }
            const int verticalMaximum = lineCount * lineHeight;
            const int scrollOffset = getVerticalScrollOffset();
            int scrollLines = std::min(lineCount - caretLine - 1, lines);
            scrollLines =
                std::max(0, std::min(scrollLines * lineHeight, verticalMaximum - scrollOffset - clientAreaHeight_));
            if (scrollLines > 0) scrollVertical(scrollLines, Bar::adjust);
        }
    } else {
        // With variable heights y is counted from the caret line's top: its visual line's top plus
        // the page height. Lines are then stepped down while y passes each one, and y is kept
        // within the last line reached.
        int caretLine = getCaretLine();
        const int lineOffset = content_->getOffsetAtLine(caretLine);
        int offsetY = 0;
        {
            const LineLayout caretLayout(*renderer_, caretLine);
            const int visualLine = getVisualLineIndex(caretLayout.get(), caretOffset_ - lineOffset);
            offsetY = getLinePixel(caretLine) + caretLayout->getLineBounds(visualLine).y;
        }
        height = pageHeightDown(height);
        int y = offsetY - getLinePixel(caretLine) + height;
        int line = caretLine;
        while (line < lineCount - 1) {
            const int lineHeight = renderer_->getLineHeightAt(line);
            if (y < lineHeight) break;
            y -= lineHeight;
            ++line;
        }
        y = std::min(y, renderer_->getLineHeightAt(line) - 1);
        caretOffset_ = getOffsetAtPoint(columnX_, y, line);
        if (select) {
            doSelection(CARET_FORWARD);
            if (isDisposed()) return;  // a Selection listener disposed the widget
        }
        // Scrolls only as far as there is room below; when that is 0 no scroll moves the caret, so
        // it is placed here.
        height = getAvailableHeightBelow(height);
        scrollVertical(height, Bar::adjust);
        if (height == 0) setCaretLocation();
        caretLine = line;
    }
    showCaret();
    columnX_ = oldColumnX + oldHScrollOffset - horizontalScrollOffset_;
}

// The fixed-height case mirrors doPageDown; the scroll is the smaller of the current scroll offset
// and the lines moved, so it stops at the top.
void StyledText::doPageUp(bool select, int height) {
    if (isSingleLine()) return;
    const int oldColumnX = columnX_;
    const int oldHScrollOffset = horizontalScrollOffset_;
    if (fixedLineHeight_) {
        const int lineHeight = renderer_->getLineHeight();
        const int caretLine = getCaretLine();
        if (caretLine > 0 && lineHeight > 0) {
            const int pageHeight = height == -1 ? clientAreaHeight_ : height;
            const int lines = std::max(1, std::min(caretLine, pageHeight / lineHeight));
            caretOffset_ = getOffsetAtPoint(columnX_, getLinePixel(caretLine - lines));
            if (select) {
                doSelection(CARET_BACKWARD);
                if (isDisposed()) return;  // a Selection listener disposed the widget
            }
            const int scrollOffset = getVerticalScrollOffset();
            const int scrollPixels = std::min(scrollOffset, lines * lineHeight);
            if (scrollPixels > 0) scrollVertical(-scrollPixels, Bar::adjust);
        }
    } else {
        const int caretLine = getCaretLine();
        const int lineOffset = content_->getOffsetAtLine(caretLine);
        Rectangle bounds(0, 0, 0, 0);
        {
            const LineLayout caretLayout(*renderer_, caretLine);
            bounds = caretLayout->getLineBounds(getVisualLineIndex(caretLayout.get(), caretOffset_ - lineOffset));
        }
        height = pageHeightUp(height);
        int y = height - (bounds.y + bounds.height);
        int line = caretLine;
        while (line > 0 && y > 0) {
            --line;
            y -= renderer_->getLineHeightAt(line);
        }
        if (y > 0) y = 0;
        caretOffset_ = getOffsetAtPoint(columnX_, -y, line);
        if (select) {
            doSelection(CARET_BACKWARD);
            if (isDisposed()) return;  // a Selection listener disposed the widget
        }
        height = getAvailableHeightAbove(height);
        scrollVertical(-height, Bar::adjust);
        if (height == 0) setCaretLocation();
    }
    showCaret();
    columnX_ = oldColumnX + oldHScrollOffset - horizontalScrollOffset_;
}

void StyledText::doSelectionPageDown(int pixels) {
    const int oldColumnX = columnX_ = getPointAtOffset(caretOffset_).x;
    doPageDown(true, pixels);
    columnX_ = oldColumnX;
}

void StyledText::doSelectionPageUp(int pixels) {
    const int oldColumnX = columnX_ = getPointAtOffset(caretOffset_).x;
    doPageUp(true, pixels);
    columnX_ = oldColumnX;
}

// The caret only moves backward, to the start of the first line in view. With wrap and a partly
// hidden top line, y is the top of the line above it relative to the view; the first visual line
// not above the view supplies the offset, else the following line's start.
void StyledText::doPageStart() {
    int y = 0;
    int line = topIndex_;
    int offset = 0;
    if (!wordWrap_) {
        offset = content_->getOffsetAtLine(line);
    } else {
        if (topIndexY_ > 0) --line;
        y = topIndexY_ > 0 ? topIndexY_ - renderer_->getLineHeightAt(line) : topIndexY_;
        std::vector<int> offsets;
        int found = -1;
        {
            const LineLayout layout(*renderer_, line);
            offsets = layout->getLineOffsets();
            for (int i = 0; i < layout->getLineCount(); ++i) {
                if (y + layout->getLineBounds(i).y >= 0) {
                    found = i;
                    break;
                }
            }
        }
        if (found >= 0)
            offset = content_->getOffsetAtLine(line) + offsets[static_cast<size_t>(found)];
        else
            offset = content_->getOffsetAtLine(std::min(line + 1, content_->getLineCount() - 1));
    }
    if (offset < caretOffset_) moveCaret(offset, 1);
    showCaret();
}

// The caret only moves forward. With wrap, the last visual line of the partly shown bottom line
// that ends within the view gives the offset; inside the line it stops one before the next visual
// line's start, so the caret does not jump ahead. When no visual line fits, the end of the line
// before is used.
void StyledText::doPageEnd() {
    if (isSingleLine()) {
        doLineEnd();
        return;
    }
    int offset = -1;
    if (!wordWrap_) {
        offset = lineEndOffset(getBottomIndex());
    } else {
        const int bottom = clientAreaHeight_ - bottomMargin_;
        int line = getPartialBottomIndex();
        {
            const LineLayout layout(*renderer_, line);
            const int lineTop = getLinePixel(line);
            const std::vector<int> offsets = layout->getLineOffsets();
            const int lineOffset = content_->getOffsetAtLine(line);
            for (int i = layout->getLineCount() - 1; i >= 0; --i) {
                const Rectangle bounds = layout->getLineBounds(i);
                if (lineTop + bounds.y + bounds.height <= bottom) {
                    offset = lineOffset + offsets[static_cast<size_t>(i) + 1];
                    if (i < layout->getLineCount() - 1) --offset;  // before the next visual line's start
                    break;
                }
            }
        }
        if (offset == -1 && line > 0) offset = lineEndOffset(line - 1);
    }
    if (offset > caretOffset_) moveCaret(offset, 1);
    showCaret();
}

}  // namespace kit::custom
