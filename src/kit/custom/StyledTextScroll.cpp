// Line geometry, scrolling, sizing, painting and the appearance settings of
// the styled text.
#include <algorithm>
#include <climits>

#include "kit/KIT.h"
#include "kit/widgets/HeldResources.h"
#include "kit/custom/StyledText.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/FontMetrics.h"
#include "kit/graphics/GC.h"
#include "kit/layout/IntRange.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/ScrollBar.h"

namespace kit::custom {

using graphics::Point;
using graphics::Rectangle;
using graphics::TextLayout;

// ---- Positions of lines --------------------------------------------------------------

int StyledText::getVerticalScrollOffset() {
    if (verticalScrollOffset_ == -1) {
        renderer_->calculate(0, topIndex_);
        int64_t height = 0;
        for (int i = 0; i < topIndex_; ++i) height += renderer_->getLineHeightAt(i);
        // topIndexY_ is where the top line starts relative to the text area's top, so subtracting
        // it turns a partly hidden top line into extra scrolled pixels. The 64-bit sum goes back
        // to int through extent.
        verticalScrollOffset_ = extent(height - topIndexY_);
    }
    return verticalScrollOffset_;
}

// Returns the client y of a line's top edge. lineIndex may equal the line count, which gives the y
// just below the last line; callers use this as line + 1 to find a bottom edge.
int StyledText::getLinePixel(int lineIndex) {
    checkWidget();
    const int lineCount = content_->getLineCount();
    lineIndex = std::clamp(lineIndex, 0, lineCount);
    if (fixedLineHeight_)
        return extent(int64_t{lineIndex} * renderer_->getLineHeight() - getVerticalScrollOffset() + topMargin_);
    if (lineIndex == topIndex_) return topIndexY_ + topMargin_;
    int64_t height = topIndexY_;
    // Variable heights are walked from the top line, which is the one line whose position is
    // stored. Lines below add their heights and lines above subtract them.
    if (lineIndex > topIndex_) {
        for (int i = topIndex_; i < lineIndex; ++i) height += renderer_->getLineHeightAt(i);
    } else {
        for (int i = topIndex_ - 1; i >= lineIndex; --i) height -= renderer_->getLineHeightAt(i);
    }
    return extent(height + topMargin_);
}

// Maps a client y to the line under it. A y above the first line or below the last line is pinned
// to that end line, never to -1 or lineCount.
int StyledText::getLineIndex(int clientY) {
    checkWidget();
    // In 64 bits: any y is asked for.
    int64_t y = int64_t{clientY} - topMargin_;
    const int lineCount = content_->getLineCount();
    if (fixedLineHeight_) {
        const int lineHeight = renderer_->getLineHeight();
        // A font without height puts everything on the first line.
        if (lineHeight <= 0) return 0;
        const int64_t offset = y + getVerticalScrollOffset();
        // Division truncates toward zero, so negative offsets are floored by hand. For example,
        // -21 with height 20 gives -1 - 20/20 = -2, where -21 / 20 would give -1; -1 gives -1 and
        // is then clamped to 0.
        const int64_t line = offset < 0 ? -1 - (-offset - 1) / lineHeight : offset / lineHeight;  // floor
        return static_cast<int>(std::clamp<int64_t>(line, 0, lineCount - 1));
    }
    // y is made relative to the top line's start before the walk.
    y -= topIndexY_;
    int line = topIndex_;
    if (y >= 0) {
        // The downward walk never passes the last line, so a y below all text answers the last
        // line.
        while (line < lineCount - 1) {
            const int height = renderer_->getLineHeightAt(line);
            if (y < height) break;
            y -= height;
            ++line;
        }
    } else {
        while (line > 0 && y < 0) {
            --line;
            y += renderer_->getLineHeightAt(line);
        }
    }
    return line;
}

int StyledText::getTopIndex() {
    checkWidget();
    return topIndex_;
}

int StyledText::getTopPixel() {
    checkWidget();
    return getVerticalScrollOffset();
}

int StyledText::getHorizontalPixel() {
    checkWidget();
    return horizontalScrollOffset_;
}

// Converts the pixel offset to a count of average character widths, truncated. A font without
// width gives 0.
int StyledText::getHorizontalIndex() {
    checkWidget();
    const int increment = getHorizontalIncrement();
    return increment > 0 ? horizontalScrollOffset_ / increment : 0;
}

int StyledText::getVerticalIncrement() {
    checkWidget();
    return renderer_->getLineHeight();
}

int StyledText::getHorizontalIncrement() {
    checkWidget();
    return renderer_->getAverageCharWidth();
}

int StyledText::getPartialTopIndex() {
    checkWidget();
    if (fixedLineHeight_) {
        const int lineHeight = renderer_->getLineHeight();
        return lineHeight > 0 ? getVerticalScrollOffset() / lineHeight : 0;
    }
    // A positive topIndexY_ leaves a gap above the top line, which the line before it partly
    // fills.
    return topIndexY_ <= 0 ? topIndex_ : topIndex_ - 1;
}

int StyledText::getPartialBottomIndex() {
    checkWidget();
    if (fixedLineHeight_) {
        const int lineHeight = renderer_->getLineHeight();
        if (lineHeight <= 0) return 0;
        // The number of lines that touch the client area, rounded up and counted from topIndex_.
        // For example, height 100 with lines of 30 gives 4. With topIndex_ 2 and ten lines the
        // result is min(10, 6) - 1 = 5. The result is never below 0.
        const int visible = (clientAreaHeight_ + lineHeight - 1) / lineHeight;
        return std::max(0, std::min(content_->getLineCount(), topIndex_ + visible) - 1);
    }
    // Variable heights take the line under the text area's bottom edge.
    return getLineIndex(clientAreaHeight_ - bottomMargin_);
}

// Returns the last line shown in full. A line cut off at the bottom counts only when it is the
// sole line.
int StyledText::getBottomIndex() {
    checkWidget();
    const int lineCount = content_->getLineCount();
    if (fixedLineHeight_) {
        const int lineHeight = renderer_->getLineHeight();
        int n = 1;
        if (lineHeight != 0)
            n = static_cast<int>((clientAreaHeight_ - (int64_t{topIndex_} * lineHeight - getVerticalScrollOffset())) /
                                 lineHeight);
        return std::min(lineCount - 1, topIndex_ + std::max(0, n - 1));
    }
    const int clientBottom = clientAreaHeight_ - bottomMargin_;
    int line = getLineIndex(clientBottom);
    if (line > 0) {
        const int top = getLinePixel(line);
        const int height = renderer_->getLineHeightAt(line);
        // A bottom line that overhangs the text area is dropped, unless the line before it starts
        // above the top margin. In that case both are cut off and the lower one is kept.
        if (top + height > clientBottom && getLinePixel(line - 1) >= topMargin_) --line;
    }
    return line;
}

int StyledText::getFullyVisibleLineCount() {
    checkWidget();
    if (fixedLineHeight_) {
        const int lineHeight = renderer_->getLineHeight();
        // A font without height counts as one visible line.
        return lineHeight > 0 ? clientAreaHeight_ / lineHeight : 1;
    }
    return getBottomIndex() + 1 - topIndex_;
}

// Returns how far the view can move up, capped at height. A known offset is exactly that room.
int StyledText::getAvailableHeightAbove(int height) {
    int64_t maxHeight = verticalScrollOffset_;
    if (maxHeight == -1) {
        int line = topIndex_ - 1;
        // Without a known offset the room starts as the hidden part of the top line (-topIndexY_).
        // When the previous line is partly shown, the room is that line's hidden part.
        maxHeight = -topIndexY_;
        if (topIndexY_ > 0) maxHeight += renderer_->getLineHeightAt(line--);
        while (height > maxHeight && line >= 0) maxHeight += renderer_->getLineHeightAt(line--);
    }
    return static_cast<int>(std::min<int64_t>(height, maxHeight));
}

// Returns how far the view can move down, capped at height. It starts from the partial bottom
// line, the lowest line that is at least partly shown.
int StyledText::getAvailableHeightBelow(int height) {
    const int partialBottomIndex = getPartialBottomIndex();
    const int topY = getLinePixel(partialBottomIndex);
    const int lineHeight = renderer_->getLineHeightAt(partialBottomIndex);
    // The part of that line below the text area, which ends above the bottom margin.
    int64_t available = std::max(0, topY + lineHeight - (clientAreaHeight_ - bottomMargin_));
    const int lineCount = content_->getLineCount();
    int line = partialBottomIndex + 1;
    while (available < height && line < lineCount) available += renderer_->getLineHeightAt(line++);
    return static_cast<int>(std::min<int64_t>(height, available));
}

// ---- Hit testing ---------------------------------------------------------------------

int StyledText::getOffsetAtPoint(int x, int y) {
    // Finds the line under y and passes y on relative to that line's top.
    const int line = getLineIndex(y);
    return getOffsetAtPoint(x, y - getLinePixel(line), line);
}

// Returns the document offset for a point whose y is relative to the given line. It also sets
// caretAlignment_, which tells the caret which side of a visual line break or direction change to
// stand on.
int StyledText::getOffsetAtPoint(int x, int y, int lineIndex) {
    const LineLayout layout(*renderer_, lineIndex);
    // Moves x from client coordinates into layout coordinates by undoing the horizontal scroll and
    // the left margin.
    x = extent(int64_t{x} + horizontalScrollOffset_ - leftMargin_);
    std::vector<int> trailing(1, 0);
    int offset = layout->getOffset(x, y, &trailing);
    caretAlignment_ = 1;
    if (trailing[0] != 0) {
        // The layout flags the trailing half of the character at `offset`;
        // the caret goes behind the whole character, whatever its byte count.
        const int next = layout->getNextOffset(offset, KIT::MOVEMENT_CLUSTER);
        const std::vector<int> lineOffsets = layout->getLineOffsets();
        const int visualLine = layout->getLineIndex(next);
        // A next offset that starts a wrapped visual line (other than the first) would otherwise
        // draw the caret at the start of the lower visual line.
        if (next == lineOffsets[static_cast<size_t>(visualLine)] && visualLine > 0) {
            // The caret stays at the end of the upper visual line.
            caretAlignment_ = 0;
        } else {
            const std::string lineText = layout->getText();
            const int length = static_cast<int>(lineText.size());
            // The index is clamped into the text, so an offset at the line's end looks at the last
            // character and an empty line looks at 0.
            const int level = getDirectionLevel(layout.get(), lineText, std::min(offset, std::max(0, length - 1)));
            // At the line's end this is the line's own direction.
            const int nextLevel = layout->getLevel(next);
            // Alignment 0 is chosen when the characters on either side of the caret run in
            // opposite directions (odd against even level).
            caretAlignment_ = (level & 1) != (nextLevel & 1) ? 0 : 1;
        }
        offset = next;
    }
    // Adds the line's start offset to turn the in-line offset into a document offset.
    return offset + content_->getOffsetAtLine(lineIndex);
}

// Like the point overload, but with inTextOnly it answers -1 for a point outside the text. A point
// left of the scrolled origin answers -1 either way. trailing is filled by the layout for the
// caller.
int StyledText::getOffsetAtPoint(int x, int y, std::vector<int>* trailing, bool inTextOnly) {
    if (inTextOnly && int64_t{y} + getVerticalScrollOffset() < 0) return -1;
    if (int64_t{x} + horizontalScrollOffset_ < 0) return -1;
    const int bottomIndex = getPartialBottomIndex();
    // The top of the line after the partial bottom line is where the shown text ends. A y past it
    // is below all text.
    const int height = getLinePixel(bottomIndex + 1);
    if (inTextOnly && y > height) return -1;
    const int lineIndex = getLineIndex(y);
    const int lineOffset = content_->getOffsetAtLine(lineIndex);
    const LineLayout layout(*renderer_, lineIndex);
    x = extent(int64_t{x} + horizontalScrollOffset_ - leftMargin_);
    y = extent(int64_t{y} - getLinePixel(lineIndex));
    int offset = layout->getOffset(x, y, trailing);
    Rectangle rect = layout->getLineBounds(layout->getLineIndex(offset));
    // x must fall within the hit visual line's own bounds, so points beyond a short line's end
    // count as outside.
    if (inTextOnly && !(rect.x <= x && x <= rect.x + rect.width)) return -1;
    return offset + lineOffset;
}

// A null point and a point outside the text both raise errors instead of returning a value.
int StyledText::getOffsetAtLocation(const Point* point) {
    checkWidget();
    if (!point) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    std::vector<int> trailing(1, 0);
    const int offset = getOffsetAtPoint(point->x, point->y, &trailing, true);
    if (offset == -1) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // A hit on the trailing half of a character moves the offset behind its whole cluster.
    return trailing[0] != 0 ? getClusterNext(offset, content_->getLineAtOffset(offset)) : offset;
}

Point StyledText::getLocationAtOffset(int offset) {
    checkWidget();
    // The end offset equal to the character count is allowed, for a position after the last
    // character.
    if (offset < 0 || offset > content_->getCharCount()) KIT::error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    return getPointAtOffset(offset);
}

// Both start and end are inclusive character offsets below the character count. The result is the
// box of all lines between them, in client coordinates.
Rectangle StyledText::getTextBounds(int start, int end) {
    checkWidget();
    const int count = content_->getCharCount();
    if (start < 0 || start >= count || end < 0 || end >= count || start > end)
        KIT::error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    const int lineStart = content_->getLineAtOffset(start);
    const int lineEnd = content_->getLineAtOffset(end);
    int left = INT_MAX;
    int right = 0;
    int top = 0;
    int64_t bottom = 0;
    for (int i = lineStart; i <= lineEnd; ++i) {
        const int lineOffset = content_->getOffsetAtLine(i);
        const LineLayout layout(*renderer_, i);
        const int length = static_cast<int>(layout->getText().size());
        Rectangle rect(0, 0, 0, 0);
        if (length > 0) {
            // Inner lines span their whole text. The first and last lines are cut at start and
            // end, and both ends are clamped to the last character, so an end on a line delimiter
            // counts as that line's last character.
            const int from = i == lineStart ? start - lineOffset : 0;
            const int to = i == lineEnd ? end - lineOffset : length - 1;
            rect = layout->getBoundsOfRange(std::min(from, length - 1), std::min(to, length - 1));
            left = std::min(left, rect.x);
            right = std::max(right, rect.x + rect.width);
        } else {
            // An empty line adds the default line height and no horizontal extent.
            rect = Rectangle(0, 0, 0, renderer_->getLineHeight());
        }
        if (i == lineStart) top = getLinePixel(i) + rect.y;
        // The height is the sum of each line's piece, not the distance between the first and last
        // line tops.
        bottom += rect.height;
    }
    // When every line is empty no x was found, and left and right both end at 0, giving width 0.
    if (left == INT_MAX) left = 0;
    return Rectangle(left + leftMargin_ - horizontalScrollOffset_, top, right - left, extent(bottom));
}

int StyledText::getBaseline() {
    checkWidget();
    return renderer_->getBaseline();
}

// Returns the baseline of the visual line that holds offset. Uniform heights use the renderer's
// common baseline.
int StyledText::getBaseline(int offset) {
    checkWidget();
    if (offset < 0 || offset > content_->getCharCount()) KIT::error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    if (fixedLineHeight_) return renderer_->getBaseline();
    const int line = content_->getLineAtOffset(offset);
    const LineLayout layout(*renderer_, line);
    // An offset on the line delimiter is clamped to the line's text length.
    const int offsetInLine =
        std::min(offset - content_->getOffsetAtLine(line), static_cast<int>(layout->getText().size()));
    const Ref<graphics::FontMetrics> metrics = layout->getLineMetrics(layout->getLineIndex(offsetInLine));
    return metrics->getAscent() + metrics->getLeading();
}

int StyledText::getLineHeight() {
    checkWidget();
    return renderer_->getLineHeight();
}

// Returns the height of the visual line holding offset, which may differ between wrapped parts of
// one document line.
int StyledText::getLineHeight(int offset) {
    checkWidget();
    if (offset < 0 || offset > content_->getCharCount()) KIT::error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    if (fixedLineHeight_) return renderer_->getLineHeight();
    const int line = content_->getLineAtOffset(offset);
    const LineLayout layout(*renderer_, line);
    const int offsetInLine =
        std::min(offset - content_->getOffsetAtLine(line), static_cast<int>(layout->getText().size()));
    const int height = layout->getLineBounds(layout->getLineIndex(offsetInLine)).height;
    return height;
}

// ---- Scrolling -----------------------------------------------------------------------

bool StyledText::scrollVertical(int pixels, Bar bar) {
    // Positive pixels move the view down. The method answers false for no motion, so callers can
    // tell if anything moved.
    if (pixels == 0) return false;
    if (verticalScrollOffset_ != -1) {
        // Bar::adjust moves the scroll bar to the new offset. Bar::keep leaves it alone, for when
        // the bar itself caused the scroll.
        if (bar == Bar::adjust)
            if (widgets::ScrollBar* vertical = getVerticalBar()) vertical->setSelection(verticalScrollOffset_ + pixels);
        const int scrollWidth = clientAreaWidth_ - leftMargin_ - rightMargin_;
        const int visibleHeight = clientAreaHeight_ - topMargin_ - bottomMargin_;
        // Only the text area between the margins is moved, so margins keep their background. A
        // text area of no size skips the copy but still updates the state.
        if (scrollWidth > 0 && visibleHeight > 0) {
            if (pixels > 0) {
                const int sourceY = topMargin_ + pixels;
                const int scrollHeight = visibleHeight - pixels;
                if (scrollHeight > 0)
                    scroll(leftMargin_, topMargin_, leftMargin_, sourceY, scrollWidth, scrollHeight, true);
                if (sourceY > scrollHeight) {
                    const int redrawY = std::max(0, topMargin_ + scrollHeight);
                    const int redrawHeight = std::min(clientAreaHeight_, pixels - scrollHeight);
                    Canvas::redrawArea(leftMargin_, redrawY, scrollWidth, redrawHeight, true);
                }
            } else {
                const int destinationY = topMargin_ - pixels;
                const int scrollHeight = visibleHeight + pixels;
                if (scrollHeight > 0)
                    scroll(leftMargin_, destinationY, leftMargin_, topMargin_, scrollWidth, scrollHeight, true);
                if (destinationY > scrollHeight) {
                    const int redrawY = std::max(0, topMargin_ + scrollHeight);
                    const int redrawHeight = std::min(clientAreaHeight_, destinationY - scrollHeight);
                    Canvas::redrawArea(leftMargin_, redrawY, scrollWidth, redrawHeight, true);
                }
            }
        }
        // The offset is updated before calculateTopIndex, because with uniform heights that method
        // reads the offset back.
        verticalScrollOffset_ += pixels;
        calculateTopIndex(pixels);
    } else {
        // With an unknown offset nothing can be copied, so the top line is recomputed from the
        // delta and everything is redrawn. The offset stays unknown.
        calculateTopIndex(pixels);
        Canvas::redraw();
    }
    // The caret is placed again because its client position moved with the text.
    setCaretLocation();
    return true;
}

// Same as scrollVertical for the horizontal axis. Here the offset is always known, so the text
// area is always copied and the offset always advances.
bool StyledText::scrollHorizontal(int pixels, Bar bar) {
    if (pixels == 0) return false;
    if (bar == Bar::adjust)
        if (widgets::ScrollBar* horizontal = getHorizontalBar())
            horizontal->setSelection(horizontalScrollOffset_ + pixels);
    const int scrollHeight = clientAreaHeight_ - topMargin_ - bottomMargin_;
    const int visibleWidth = clientAreaWidth_ - leftMargin_ - rightMargin_;
    if (scrollHeight > 0 && visibleWidth > 0) {
        if (pixels > 0) {
            const int sourceX = leftMargin_ + pixels;
            const int scrollWidth = visibleWidth - pixels;
            if (scrollWidth > 0) scroll(leftMargin_, topMargin_, sourceX, topMargin_, scrollWidth, scrollHeight, true);
            if (sourceX > scrollWidth)
                Canvas::redrawArea(leftMargin_ + std::max(0, scrollWidth), topMargin_,
                                   pixels - std::max(0, scrollWidth), scrollHeight, true);
        } else {
            const int destinationX = leftMargin_ - pixels;
            const int scrollWidth = visibleWidth + pixels;
            if (scrollWidth > 0)
                scroll(destinationX, topMargin_, leftMargin_, topMargin_, scrollWidth, scrollHeight, true);
            if (destinationX > scrollWidth)
                Canvas::redrawArea(leftMargin_ + std::max(0, scrollWidth), topMargin_,
                                   -pixels - std::max(0, scrollWidth), scrollHeight, true);
        }
    }
    horizontalScrollOffset_ += pixels;
    setCaretLocation();
    return true;
}

// Moves the band of text from srcY to destY. The band's height is measured from the lower of the
// two so the copy ends at the text area's bottom. Children move with it.
void StyledText::scrollText(int srcY, int destY) {
    if (srcY == destY) return;
    const int deltaY = destY - srcY;
    const int scrollWidth = clientAreaWidth_ - leftMargin_ - rightMargin_;
    int scrollHeight = 0;
    // Moving down measures from destY and moving up from srcY.
    if (deltaY > 0)
        scrollHeight = clientAreaHeight_ - destY - bottomMargin_;
    else
        scrollHeight = clientAreaHeight_ - srcY - bottomMargin_;
    if (scrollWidth <= 0 || scrollHeight <= 0) return;
    scroll(leftMargin_, destY, leftMargin_, srcY, scrollWidth, scrollHeight, true);
    // The margins never show moved text.
    if (srcY + scrollHeight > clientAreaHeight_ - bottomMargin_ ||
        destY + scrollHeight > clientAreaHeight_ - bottomMargin_)
        Canvas::redrawArea(0, clientAreaHeight_ - bottomMargin_, clientAreaWidth_, bottomMargin_, false);
    if (srcY < topMargin_ || destY < topMargin_) Canvas::redrawArea(0, 0, clientAreaWidth_, topMargin_, false);
}

// Recomputes topIndex_ and topIndexY_ after the view moved by pixels. With uniform heights it
// works from the offset alone; otherwise it walks the lines crossed.
void StyledText::calculateTopIndex(int pixels) {
    const int oldTopIndex = topIndex_;
    const int oldTopIndexY = topIndexY_;
    const int lineCount = content_->getLineCount();
    if (fixedLineHeight_) {
        const int lineHeight = renderer_->getLineHeight();
        // A font without height leaves the top line as it was.
        if (lineHeight == 0) return;
        const int offset = getVerticalScrollOffset();
        // Rounds up, to the first line starting at or below the view top.
        topIndex_ = (offset + lineHeight - 1) / lineHeight;
        if (topIndex_ > 0) {
            if (clientAreaHeight_ > 0) {
                const int bottomPixel = offset + clientAreaHeight_;
                if (bottomPixel - topIndex_ * lineHeight < lineHeight) --topIndex_;  // less than one whole line below
            } else if (topIndex_ >= lineCount) {
                topIndex_ = lineCount - 1;
            }
        }
    } else {
        const int visibleHeight = clientAreaHeight_ - topMargin_ - bottomMargin_;
        int64_t delta = pixels;
        if (delta >= 0) {
            // delta becomes the distance from the current top line's start to the new view top.
            // For example, topIndexY_ -5 and pixels 10 give 15.
            delta -= topIndexY_;
            int index = topIndex_;
            while (index < lineCount) {
                if (delta <= 0) break;
                // Whole lines are consumed until the view top is reached. Then line index starts
                // -delta pixels below it: with a first line of 20, delta ends at -5.
                delta -= renderer_->getLineHeightAt(index++);
            }
            // The first line starting at or below the view top becomes the top, with positive
            // topIndexY_, if it still fits whole in the text area.
            if (index < lineCount && -delta + renderer_->getLineHeightAt(index) <= visibleHeight) {
                topIndex_ = index;
                topIndexY_ = extent(-delta);
            } else {
                // Otherwise the partly hidden line above is the top, with negative topIndexY_. In
                // the example, -20 + 5 = -15.
                topIndex_ = index - 1;
                topIndexY_ = extent(-renderer_->getLineHeightAt(topIndex_) - delta);
            }
        } else {
            // Moving up, delta is negative. For example, topIndexY_ 0 and pixels -30 give -30.
            delta -= topIndexY_;
            int index = topIndex_;
            while (index > 0) {
                const int lineHeight = renderer_->getLineHeightAt(index - 1);
                // A line is passed only when it lies wholly above the new view top. In the
                // example, lines of 20 leave delta at -10, so the line above is 10 pixels into
                // view.
                if (delta + lineHeight > 0) break;
                delta += lineHeight;
                --index;
            }
            if (index == 0 || -delta + renderer_->getLineHeightAt(index) <= visibleHeight) {
                topIndex_ = index;
                topIndexY_ = extent(-delta);
            } else {
                topIndex_ = index - 1;
                topIndexY_ = extent(-renderer_->getLineHeightAt(topIndex_) - delta);
            }
        }
    }
    if (topIndex_ < 0) {
        topIndex_ = 0;
        topIndexY_ = 0;
    }
    // The client area and bars are recomputed only on a real change. Passing false leaves a
    // fixed-height vertical bar alone.
    if (topIndex_ != oldTopIndex || oldTopIndexY != topIndexY_) {
        renderer_->calculateClientArea();
        setScrollBars(false);
    }
}

// Sizes the scroll bars from the renderer's content size. vertical forces the vertical bar even
// with uniform line heights.
void StyledText::setScrollBars(bool vertical) {
    // The content (which counts the margins) is compared with the client
    // area; a page is what the text area shows.
    const auto apply = [](widgets::ScrollBar* bar, int content, int client, int page) {
        // For example, content of 500 in a client of 200 gives maximum 500, thumb 200 and page
        // increment 200.
        if (content > client) {
            bar->setMaximum(content);
            bar->setThumb(page);
            bar->setPageIncrement(page);
        } else if (bar->getThumb() != 1 || bar->getMaximum() != 1) {
            // Content that fits disables the bar.
            bar->setValues(bar->getSelection(), bar->getMinimum(), 1, 1, bar->getIncrement(), 1);
        }
    };
    // The vertical bar is sized when asked for, or always when line heights vary.
    if (vertical || !fixedLineHeight_)
        if (widgets::ScrollBar* bar = getVerticalBar())
            apply(bar, renderer_->getHeight(), clientAreaHeight_, clientAreaHeight_);
    // A hidden horizontal bar, as in word wrap, is left untouched. Its page is the text area
    // width, not the client width.
    if (widgets::ScrollBar* bar = getHorizontalBar(); bar && bar->getVisible())
        apply(bar, renderer_->getWidth(), clientAreaWidth_, clientAreaWidth_ - leftMargin_ - rightMargin_);
}

// Sizes both bars, then sets their arrow steps to a line height and an average character width.
// Both are at least 1 so a font without size still steps.
void StyledText::calculateScrollBars() {
    setScrollBars(true);
    if (widgets::ScrollBar* bar = getVerticalBar()) bar->setIncrement(std::max(1, getVerticalIncrement()));
    if (widgets::ScrollBar* bar = getHorizontalBar()) bar->setIncrement(std::max(1, getHorizontalIncrement()));
}

// The bar already shows the new position, so only the text moves, with Bar::keep.
void StyledText::handleVerticalScroll(widgets::Event*) {
    const int scrollPixel = getVerticalBar()->getSelection() - getVerticalScrollOffset();
    scrollVertical(scrollPixel, Bar::keep);
}

void StyledText::handleHorizontalScroll(widgets::Event*) {
    const int scrollPixel = getHorizontalBar()->getSelection() - horizontalScrollOffset_;
    scrollHorizontal(scrollPixel, Bar::keep);
}

// Scrolls so a client rectangle becomes visible and tells whether anything moved. scrollPage makes
// horizontal jumps at least a quarter of the view.
bool StyledText::showLocation(Rectangle rect, bool scrollPage) {
    bool scrolled = false;
    const int visibleHeight = clientAreaHeight_ - bottomMargin_;
    if (rect.y <= topMargin_) {
        // A rect at or above the top margin scrolls up by the difference. For example, rect.y 2
        // with top margin 5 scrolls -3, and rect.y equal to the margin scrolls nothing.
        scrolled = scrollVertical(rect.y - topMargin_, Bar::adjust);
    } else if (rect.y + rect.height > visibleHeight) {
        // A rect past the bottom scrolls down by its overshoot. With no visible height, rect.y is
        // used as the distance.
        scrolled = scrollVertical(visibleHeight == 0 ? rect.y : rect.y + rect.height - visibleHeight, Bar::adjust);
    }
    const int visibleWidth = clientAreaWidth_ - rightMargin_;
    if (visibleWidth > 0) {
        // Typing past an edge jumps a quarter of the view.
        const int minScroll = scrollPage ? visibleWidth / 4 : 0;
        if (rect.x < leftMargin_) {
            const int scrollWidth = std::max(leftMargin_ - rect.x, minScroll);
            // Scrolling left never passes offset 0. The call comes before || so it always runs.
            scrolled = scrollHorizontal(-std::min(horizontalScrollOffset_, scrollWidth), Bar::adjust) || scrolled;
        } else if (rect.x + rect.width > visibleWidth) {
            const int scrollWidth = std::max(rect.x + rect.width - visibleWidth, minScroll);
            const int room = std::max(0, renderer_->getWidth() - horizontalScrollOffset_ - clientAreaWidth_);
            // Scrolling right stops at the text's right end. For example, a 400-pixel view with
            // scrollPage wants 100, but with 40 pixels of room left it scrolls 40.
            scrolled = scrollHorizontal(std::min(room, scrollWidth), Bar::adjust) || scrolled;
        }
    }
    return scrolled;
}

// Pulls the text down when blank space shows below the last line, as after deleting lines or
// growing the widget.
void StyledText::claimBottomFreeSpace() {
    if (fixedLineHeight_) {
        const int lineHeight = renderer_->getLineHeight();
        const int visibleHeight = clientAreaHeight_ - topMargin_ - bottomMargin_;
        // With uniform heights the largest offset is all lines minus the text area. For example,
        // ten lines of 20 in 150 give 50, so an offset of 80 scrolls -30.
        const int newVerticalOffset =
            extent(std::max<int64_t>(0, int64_t{content_->getLineCount()} * lineHeight - visibleHeight));
        if (newVerticalOffset < getVerticalScrollOffset())
            scrollVertical(newVerticalOffset - getVerticalScrollOffset(), Bar::adjust);
    } else {
        // The last line belongs at the text area's bottom, above the bottom margin.
        const int bottomIndex = getPartialBottomIndex();
        const int height = getLinePixel(bottomIndex + 1);
        const int textBottom = clientAreaHeight_ - bottomMargin_;
        // The gap below the last line is closed by scrolling up, limited by how much text lies
        // above.
        if (textBottom > height) scrollVertical(-getAvailableHeightAbove(textBottom - height), Bar::adjust);
    }
}

// Horizontal counterpart of claimBottomFreeSpace. The offset is cut back so the text's right end
// meets the text area's right edge, or to 0 when the text fits.
void StyledText::claimRightFreeSpace() {
    const int newHorizontalOffset =
        std::max(0, renderer_->getWidth() - (clientAreaWidth_ - leftMargin_ - rightMargin_));
    if (newHorizontalOffset < horizontalScrollOffset_) {
        scrollHorizontal(newHorizontalOffset - horizontalScrollOffset_, Bar::adjust);
    }
}

void StyledText::setTopIndex(int index) {
    checkWidget();
    // An empty text has nothing to scroll to.
    if (content_->getCharCount() == 0) return;
    const int lineCount = content_->getLineCount();
    int pixel = 0;
    // The line goes to the top of the text area, below the top margin, so it is the top line.
    if (fixedLineHeight_) {
        const int pageSize = std::max(1, std::min(lineCount, getFullyVisibleLineCount()));
        // With uniform heights the index is capped so a full page still shows. For example, ten
        // lines with four fitting allow at most index 6.
        index = std::clamp(index, 0, lineCount - pageSize);
        // pixel is the distance from the current view to the target line, which is the amount
        // scrollVertical needs.
        pixel = getLinePixel(index) - topMargin_;
    } else {
        index = std::clamp(index, 0, lineCount - 1);
        pixel = getLinePixel(index) - topMargin_;
        // Variable heights limit the move by the text that exists in that direction.
        pixel = pixel > 0 ? getAvailableHeightBelow(pixel) : -getAvailableHeightAbove(-pixel);
    }
    scrollVertical(pixel, Bar::adjust);
}

// Sets the absolute vertical offset and converts it into a scroll by the difference.
void StyledText::setTopPixel(int pixel) {
    checkWidget();
    if (content_->getCharCount() == 0) return;
    pixel = std::max(0, pixel);
    const int lineCount = content_->getLineCount();
    const int height = clientAreaHeight_ - topMargin_ - bottomMargin_;
    const int verticalOffset = getVerticalScrollOffset();
    if (fixedLineHeight_) {
        // With uniform heights the offset is capped at all lines minus the text area height.
        const int maxTopPixel = extent(std::max<int64_t>(0, int64_t{lineCount} * getVerticalIncrement() - height));
        pixel = std::min(pixel, maxTopPixel);
        pixel -= verticalOffset;
    } else {
        pixel -= verticalOffset;
        // Only a downward move needs capping, because the target is never below 0.
        if (pixel > 0) pixel = getAvailableHeightBelow(pixel);
    }
    scrollVertical(pixel, Bar::adjust);
}

void StyledText::setHorizontalIndex(int index) {
    checkWidget();
    if (content_->getCharCount() == 0) return;
    // The product is taken in 64 bits and clamped to int before it becomes a pixel offset.
    setHorizontalPixel(layout::clampToInt(int64_t{std::max(0, index)} * getHorizontalIncrement()));
}

void StyledText::setHorizontalPixel(int pixel) {
    checkWidget();
    if (content_->getCharCount() == 0) return;
    pixel = std::max(0, pixel);
    // With no client width yet any value is taken; the resize corrects it.
    if (clientAreaWidth_ > 0 && pixel > renderer_->getWidth() - clientAreaWidth_)
        pixel = std::max(0, renderer_->getWidth() - clientAreaWidth_);
    scrollHorizontal(pixel - horizontalScrollOffset_, Bar::adjust);
}

// Scrolls the canvas area, passing false for its last flag. When all is set, each child is moved
// by the same delta here, with every sum taken in 64 bits and clamped to int.
void StyledText::scroll(int destX, int destY, int x, int y, int width, int height, bool all) {
    Canvas::scroll(destX, destY, x, y, width, height, false);
    if (all) {
        const int64_t deltaX = int64_t{destX} - x;
        const int64_t deltaY = int64_t{destY} - y;
        for (const Ref<widgets::Control>& child : getChildren()) {
            const Rectangle rect = child->getBounds();
            child->setLocation(layout::clampToInt(rect.x + deltaX), layout::clampToInt(rect.y + deltaY));
        }
    }
}

// ---- Sizing and resizing ---------------------------------------------------------------

Point StyledText::computeSize(int wHint, int hHint, bool) {
    checkWidget();
    // A single-line widget measures one line only.
    const int lines = isSingleLine() ? 1 : content_->getLineCount();
    // In 64 bits: hints and margins may be as large as int goes.
    int64_t width = 0;
    int64_t height = 0;
    // Text is measured only when a hint is missing. Given hints replace the measured values
    // afterwards.
    if (wHint == KIT::DEFAULT || hHint == KIT::DEFAULT) {
        const int maxHeight = getDisplay()->getClientArea().height;
        for (int line = 0; line < lines; ++line) {
            const LineLayout layout(*renderer_, line);
            const int wrapWidth = layout->getWidth();
            // With word wrap each line is laid out at the width hint, and a hint of 0 is taken as
            // 1. The line's own wrap width is restored right after.
            if (wordWrap_) layout->setWidth(wHint == 0 ? 1 : wHint);
            const Rectangle bounds = layout->getBounds();
            height += bounds.height;
            width = std::max<int64_t>(width, bounds.width);
            layout->setWidth(wrapWidth);
            // Long texts are not laid out in full for a size query.
            if (fixedLineHeight_ && height > maxHeight) break;
        }
        // With uniform heights the height comes from the line count, so breaking out early does
        // not shorten it.
        if (fixedLineHeight_) height = int64_t{lines} * renderer_->getLineHeight();
    }
    // An empty widget still asks for some room.
    if (width == 0) width = 64;
    if (height == 0) height = 64;
    if (wHint != KIT::DEFAULT) width = wHint;
    if (hHint != KIT::DEFAULT) height = hHint;
    // What the trim adds to a size does not depend on it: taken for nothing,
    // and added here, where the sum stops at the largest int.
    const Rectangle trim = computeTrim(0, 0, 0, 0);
    // The caret's width is added so a caret at the end of the widest line still fits.
    return Point(layout::clampToInt(width + leftMargin_ + rightMargin_ + getCaretWidth() + trim.width),
                 layout::clampToInt(height + topMargin_ + bottomMargin_ + trim.height));
}

// Stores the new client size and repairs what the resize leaves behind: margin strips, wrapped
// layouts, scroll bars and free space.
void StyledText::handleResize(widgets::Event*) {
    const int oldHeight = clientAreaHeight_;
    const int oldWidth = clientAreaWidth_;
    const Rectangle client = getClientArea();
    clientAreaHeight_ = client.height;
    clientAreaWidth_ = client.width;
    if (oldWidth != clientAreaWidth_ && rightMargin_ > 0) {
        // The old margin strip lies at the narrower edge. For example, widening from 300 to 400
        // with a right margin of 10 redraws x 290 to 300.
        const int x = std::min(oldWidth, clientAreaWidth_) - rightMargin_;
        Canvas::redrawArea(x, 0, rightMargin_, oldHeight, false);
    }
    if (oldHeight != clientAreaHeight_ && bottomMargin_ > 0) {
        const int y = std::min(oldHeight, clientAreaHeight_) - bottomMargin_;
        Canvas::redrawArea(0, y, oldWidth, bottomMargin_, false);
    }
    if (wordWrap_) {
        // A new width rewraps every line, so all layouts are reset and the offset becomes unknown
        // until recomputed.
        if (oldWidth != clientAreaWidth_) {
            renderer_->reset(0, content_->getLineCount());
            verticalScrollOffset_ = -1;
            renderer_->calculateIdle();
            Canvas::redraw();
        }
        if (oldHeight != clientAreaHeight_) {
            // A widget that had no height before starts with its top line flush at the top.
            if (oldHeight == 0) topIndexY_ = 0;
            setScrollBars(true);
        }
        setCaretLocation();
    } else {
        renderer_->calculateClientArea();
        setScrollBars(true);
        claimRightFreeSpace();
        // The bar may refuse an offset outside its range, so the offset is read back from it to
        // keep the two equal.
        if (clientAreaWidth_ != 0)
            if (widgets::ScrollBar* bar = getHorizontalBar(); bar && bar->getVisible()) {
                if (bar->getSelection() != horizontalScrollOffset_) bar->setSelection(horizontalScrollOffset_);
                horizontalScrollOffset_ = bar->getSelection();
            }
    }
    // Runs in both modes, since a taller widget can show blank space below the text.
    claimBottomFreeSpace();
}

// ---- Painting and redrawing ----------------------------------------------------------

void StyledText::handlePaint(widgets::Event* event) {
    // Paints the damaged rectangle line by line, then the blank area below the text, then the four
    // margins over everything.
    if (event->width == 0 || event->height == 0) return;
    if (clientAreaWidth_ == 0 || clientAreaHeight_ == 0) return;
    graphics::GC* gc = event->gc.get();
    const int startLine = getLineIndex(event->y);
    // Painting starts at the top of the line under the damage's top, which may lie above the
    // damage.
    int y = getLinePixel(startLine);
    const int endY = event->y + event->height;
    const Ref<graphics::Color> background = getBackground();
    const Ref<graphics::Color> foreground = getForeground();
    if (endY > 0) {
        const int x = leftMargin_ - horizontalScrollOffset_;
        // A line's objects are painted by listeners, which may dispose the
        // widget or change its text: the line count is asked again each time.
        for (int i = startLine; y < endY && i < (isSingleLine() ? 1 : content_->getLineCount()); ++i) {
            // drawLine returns the height it painted, which moves y to the next line's top.
            y += renderer_->drawLine(i, x, y, gc, background.get(), foreground.get());
            if (isDisposed()) return;
        }
        // Below the last line the rest of the damage gets plain background.
        if (y < endY) {
            gc->setBackground(background.get());
            drawBackgroundOnGC(gc, 0, y, clientAreaWidth_, endY - y);
        }
    }
    gc->setBackground(background.get());
    // The margins are painted after the lines, so text that reaches into a margin is covered.
    if (topMargin_ > 0) drawBackgroundOnGC(gc, 0, 0, clientAreaWidth_, topMargin_);
    if (bottomMargin_ > 0)
        drawBackgroundOnGC(gc, 0, clientAreaHeight_ - bottomMargin_, clientAreaWidth_, bottomMargin_);
    if (leftMargin_ > 0) drawBackgroundOnGC(gc, 0, 0, leftMargin_, clientAreaHeight_);
    if (rightMargin_ > 0) drawBackgroundOnGC(gc, clientAreaWidth_ - rightMargin_, 0, rightMargin_, clientAreaHeight_);
}

// Redraws everything and resets the layouts of the shown lines, from the top line to the partial
// bottom line. It returns early while there is no renderer.
void StyledText::redraw() {
    Canvas::redraw();
    if (!renderer_) return;
    const int itemCount = getPartialBottomIndex() - topIndex_ + 1;
    renderer_->reset(topIndex_, itemCount);
    renderer_->calculate(topIndex_, itemCount);
    setScrollBars(false);
}

// Besides the canvas redraw, it resets the cache of every line from the area's top to its bottom.
void StyledText::redrawArea(int x, int y, int width, int height, bool all) {
    Canvas::redrawArea(x, y, width, height, all);
    if (height > 0 && renderer_) {
        const int firstLine = getLineIndex(y);
        const int lastLine = getLineIndex(layout::clampToInt(int64_t{y} + height));
        resetCache(firstLine, lastLine - firstLine + 1);
    }
}

// Redraws a horizontal band spanning only the text area between the left and right margins,
// without children.
void StyledText::redrawBand(int y, int height) {
    Canvas::redrawArea(leftMargin_, y, clientAreaWidth_ - rightMargin_ - leftMargin_, height, false);
}

// Redraws the shown part of a character range as tightly as the layouts allow: a piece of the
// start line, a piece of the end line and a full band between them.
void StyledText::internalRedrawRange(int start, int length) {
    if (length <= 0) return;
    int end = start + length;
    const int startLine = content_->getLineAtOffset(start);
    const int endLine = content_->getLineAtOffset(end);
    const int partialBottomIndex = getPartialBottomIndex();
    const int partialTopIndex = getPartialTopIndex();
    // A range wholly outside the partly visible lines needs no drawing.
    if (startLine > partialBottomIndex || endLine < partialTopIndex) return;
    int firstLine = startLine;
    int lastLine = endLine;
    if (partialTopIndex > startLine) {
        firstLine = partialTopIndex;
        start = content_->getOffsetAtLine(firstLine);
    }
    if (partialBottomIndex < endLine) {
        // A range running past the bottom is cut at the start of the line after the partial
        // bottom, or at the text end. The line index is then pinned to the last line.
        lastLine = partialBottomIndex + 1;
        end = lastLine < content_->getLineCount() ? content_->getOffsetAtLine(lastLine) : content_->getCharCount();
        if (lastLine >= content_->getLineCount()) lastLine = content_->getLineCount() - 1;
    }
    const int x = leftMargin_ - horizontalScrollOffset_;
    const int right = clientAreaWidth_ - rightMargin_;
    // The start line from start to its end (or all of it when the range goes on).
    Rectangle startRect(0, 0, 0, 0);
    {
        const LineLayout layout(*renderer_, firstLine);
        const int offsetInLine = start - content_->getOffsetAtLine(firstLine);
        const int firstLength = static_cast<int>(layout->getText().size());
        const int lineTop = getLinePixel(firstLine);
        const int visualLine = layout->getLineIndex(std::min(offsetInLine, firstLength));
        const std::vector<int> offsets = layout->getLineOffsets();
        // A start at the beginning of a wrapped visual line also redraws the rest of the visual
        // line above, from its end to the right edge.
        if (wordWrap_ && visualLine > 0 && offsetInLine == offsets[static_cast<size_t>(visualLine)]) {
            const Rectangle previous = layout->getLineBounds(visualLine - 1);
            Canvas::redrawArea(previous.x + previous.width + x, previous.y + lineTop,
                               right - (previous.x + previous.width + x), previous.height, false);
        }
        if (firstLine == lastLine) {
            const int endInLine = end - content_->getOffsetAtLine(firstLine);
            const int endVisual = layout->getLineIndex(std::min(std::max(0, endInLine - 1), firstLength));
            // A range that stays in one visual line is redrawn as exactly its own bounds, and
            // nothing more is needed.
            if (endVisual == visualLine && endInLine <= firstLength && firstLength > 0 && endInLine > offsetInLine) {
                const Rectangle rect = layout->getBoundsOfRange(offsetInLine, endInLine - 1);
                Canvas::redrawArea(rect.x + x, rect.y + lineTop, rect.width, rect.height, false);
                return;
            }
        }
        const Rectangle lineBounds = layout->getLineBounds(visualLine);
        const int visualEnd = visualLine + 1 < static_cast<int>(offsets.size())
                                  ? offsets[static_cast<size_t>(visualLine) + 1]
                                  : firstLength;
        if (firstLength > 0 && offsetInLine < visualEnd) {
            startRect = layout->getBoundsOfRange(offsetInLine, visualEnd - 1);
        } else {
            // With nothing to cover on the start line, a zero-width box at the end of the visual
            // line still marks its height.
            startRect = Rectangle(lineBounds.x + lineBounds.width, lineBounds.y, 0, lineBounds.height);
        }
        startRect.x += x;
        startRect.y += lineTop;
    }
    // The start piece always stretches to the text area's right edge.
    startRect.width = std::max(0, right - startRect.x);
    Canvas::redrawArea(startRect.x, startRect.y, startRect.width, startRect.height, false);
    // The end line from the start of end's visual line to end.
    Rectangle endRect(0, 0, 0, 0);
    {
        const LineLayout layout(*renderer_, lastLine);
        const int lastLength = static_cast<int>(layout->getText().size());
        // The end line is covered from the start of end's visual line up to end. An end at a
        // visual line's start covers nothing there.
        const int offsetInLine = std::min(end - content_->getOffsetAtLine(lastLine), lastLength);
        const int lineTop = getLinePixel(lastLine);
        const int visualLine = layout->getLineIndex(offsetInLine);
        const int visualStart = layout->getLineOffsets()[static_cast<size_t>(visualLine)];
        if (offsetInLine > visualStart) {
            endRect = layout->getBoundsOfRange(visualStart, offsetInLine - 1);
        } else {
            const Rectangle bounds = layout->getLineBounds(visualLine);
            endRect = Rectangle(0, bounds.y, 0, bounds.height);
        }
        endRect.x += x;
        endRect.y += lineTop;
    }
    if (endRect.width > 0) Canvas::redrawArea(endRect.x, endRect.y, endRect.width, endRect.height, false);
    const int startBottom = startRect.y + startRect.height;
    // Everything between the start piece's bottom and the end piece's top is redrawn across the
    // full text area.
    if (endRect.y > startBottom) redrawBand(startBottom, endRect.y - startBottom);
}

void StyledText::redrawRange(int start, int length, bool) {
    checkWidget();
    // Checks the range first, then resets the line caches before internalRedrawRange so its
    // rectangles come from fresh layouts.
    checkRange(start, length);
    const int end = start + length;
    const int firstLine = content_->getLineAtOffset(start);
    const int lastLine = content_->getLineAtOffset(end);
    resetCache(firstLine, lastLine - firstLine + 1);
    internalRedrawRange(start, length);
}

void StyledText::redrawLines(int startLine, int lineCount) {
    const int partialBottom = getPartialBottomIndex();
    const int partialTop = getPartialTopIndex();
    // The last line is computed in 64 bits so a large count cannot overflow.
    const int64_t lastLine = int64_t{startLine} + lineCount - 1;
    if (startLine > partialBottom || lastLine < partialTop) return;
    const int first = std::max(startLine, partialTop);
    const int last = static_cast<int>(std::min<int64_t>(lastLine, partialBottom));
    const int top = getLinePixel(first);
    const int bottom = getLinePixel(last + 1);
    // Redraws from the first shown line's top to the top of the line after the last shown line,
    // including children.
    Canvas::redrawArea(leftMargin_, top, clientAreaWidth_ - leftMargin_ - rightMargin_, bottom - top, true);
}

// Resets the renderer's cached layouts for count lines from firstLine and brings sizes and bars up
// to date.
void StyledText::resetCache(int firstLine, int count) {
    // The widest line is remembered before the reset and measured again afterwards, so the content
    // width stays known. It is skipped if that line no longer exists.
    const int maxLineIndex = renderer_->getMaxWidthLineIndex();
    renderer_->reset(firstLine, count);
    renderer_->calculateClientArea();
    if (0 <= maxLineIndex && maxLineIndex < content_->getLineCount()) renderer_->calculate(maxLineIndex, 1);
    setScrollBars(true);
    if (!fixedLineHeight_) {
        // Changed lines above the top line may change the heights above it, so the vertical offset
        // becomes unknown.
        if (topIndex_ > firstLine) verticalScrollOffset_ = -1;
        renderer_->calculateIdle();
    }
}

// ---- Appearance ------------------------------------------------------------------------

void StyledText::relayout() {
    // Every line is laid out again, and the caret is placed in the new layout before everything is
    // redrawn.
    resetCache(0, content_->getLineCount());
    setCaretLocation();
    Canvas::redraw();
}

Ref<graphics::Color> StyledText::getBackground() {
    checkWidget();
    // A colour disposed by its owner since counts as none.
    return widgets::live(background_) ? background_ : getDisplay()->getSystemColor(KIT::COLOR_LIST_BACKGROUND);
}

Ref<graphics::Color> StyledText::getForeground() {
    checkWidget();
    return widgets::live(foreground_) ? foreground_ : getDisplay()->getSystemColor(KIT::COLOR_LIST_FOREGROUND);
}

void StyledText::setBackground(graphics::Color* color) {
    checkWidget();
    background_ = Ref<graphics::Color>(color);
    // The canvas gets the same colour that is stored.
    Canvas::setBackground(color);
    Canvas::redraw();
}

void StyledText::setForeground(graphics::Color* color) {
    checkWidget();
    foreground_ = Ref<graphics::Color>(color);
    // The canvas gets the resolved colour, so a colour that is not live falls back to the system
    // list foreground.
    Canvas::setForeground(getForeground().get());
    Canvas::redraw();
}

void StyledText::setFont(graphics::Font* font) {
    checkWidget();
    // The old line height is read before the font changes, so the offset can be rescaled.
    const int oldLineHeight = renderer_->getLineHeight();
    Canvas::setFont(font);
    renderer_->setFont(getFont(), tabLength_);
    if (fixedLineHeight_) {
        const int lineHeight = renderer_->getLineHeight();
        if (lineHeight != oldLineHeight && oldLineHeight > 0) {
            // The same line stays on top.
            const int offset = getVerticalScrollOffset();
            // The offset is rescaled in proportion to the line heights, so the same line stays on
            // top. For example, offset 100 with heights 20 to 25 becomes 125, a scroll of 25.
            scrollVertical(extent(int64_t{offset} * lineHeight / oldLineHeight - offset), Bar::adjust);
        }
    }
    resetCache(0, content_->getLineCount());
    claimBottomFreeSpace();
    // The bars are recomputed because their arrow steps depend on the font's line height and
    // character width.
    calculateScrollBars();
    if (isBidiCaret()) createCaretBitmaps();  // as tall as the new lines
    caretDirection_ = 0;
    setCaretLocation();
    Canvas::redraw();
}

int StyledText::getTabs() {
    checkWidget();
    return tabLength_;
}

void StyledText::setTabs(int tabs) {
    checkWidget();
    tabLength_ = tabs;
    // The renderer receives the new tab length with a null font, then every line is laid out
    // again.
    renderer_->setFont(nullptr, tabs);
    relayout();
}

int StyledText::getLineSpacing() {
    checkWidget();
    return lineSpacing_;
}

void StyledText::setLineSpacing(int spacing) {
    checkWidget();
    // A negative spacing or the same spacing is ignored.
    if (spacing == lineSpacing_ || spacing < 0) return;
    lineSpacing_ = spacing;
    // Any change in spacing switches to variable line heights. setVariableLineHeight only ever
    // clears that flag.
    setVariableLineHeight();
    relayout();
}

void StyledText::setMargins(int left, int top, int right, int bottom) {
    checkWidget();
    // A margin counts up to MAX_MARGIN either way.
    const auto margin = [](int value) { return std::clamp(value, -MAX_MARGIN, MAX_MARGIN); };
    leftMargin_ = margin(left);
    topMargin_ = margin(top);
    rightMargin_ = margin(right);
    bottomMargin_ = margin(bottom);
    setCaretLocation();
}

bool StyledText::getWordWrap() {
    checkWidget();
    return wordWrap_;
}

void StyledText::setWordWrap(bool wrap) {
    checkWidget();
    // Single-line widgets never wrap, and setting the same value does nothing.
    if (isSingleLine() || wrap == wordWrap_) return;
    wordWrap_ = wrap;
    setVariableLineHeight();
    resetCache(0, content_->getLineCount());
    // Wrapped text has no horizontal scrolling, so the offset returns to 0 and the horizontal bar
    // is shown only without wrap.
    horizontalScrollOffset_ = 0;
    if (widgets::ScrollBar* bar = getHorizontalBar()) bar->setVisible(!wordWrap_);
    setScrollBars(true);
    setCaretLocation();
    Canvas::redraw();
}

// Returns -1 when lines are not wrapped. Otherwise it returns the text area minus the caret, at
// least 1. For example, a client of 300 with margins of 10 and 10 and caret width 1 gives 279.
int StyledText::getWrapWidth() {
    if (wordWrap_ && !isSingleLine()) {
        const int width = clientAreaWidth_ - leftMargin_ - rightMargin_ - caretWidth_;
        return std::max(1, width);
    }
    return -1;
}

bool StyledText::isFixedLineHeight() {
    checkWidget();
    return fixedLineHeight_;
}

// Clearing the flag has the renderer start calculating line heights with calculateIdle. A second
// call does nothing.
void StyledText::setVariableLineHeight() {
    if (!fixedLineHeight_) return;
    fixedLineHeight_ = false;
    renderer_->calculateIdle();
}

int StyledText::getAlignment() {
    checkWidget();
    return alignment_;
}

void StyledText::setAlignment(int alignment) {
    checkWidget();
    // Bits other than LEFT, RIGHT and CENTER are dropped. A value left with none of them, or equal
    // to the current one, is ignored.
    alignment &= KIT::LEFT | KIT::RIGHT | KIT::CENTER;
    if (alignment == 0 || alignment_ == alignment) return;
    alignment_ = alignment;
    relayout();
}

int StyledText::getIndent() {
    checkWidget();
    return indent_;
}

void StyledText::setIndent(int indent) {
    checkWidget();
    // A negative indent or the same indent is ignored. Any other value lays out every line again.
    if (indent_ == indent || indent < 0) return;
    indent_ = indent;
    relayout();
}

bool StyledText::getJustify() {
    checkWidget();
    return justify_;
}

void StyledText::setJustify(bool justify) {
    checkWidget();
    // Only a change triggers the full relayout.
    if (justify_ == justify) return;
    justify_ = justify;
    relayout();
}

}  // namespace kit::custom
