// Per-line attributes of the styled text: alignment, indent, justification,
// background and bullets.
#include <algorithm>

#include "kit/KIT.h"
#include "kit/custom/StyledText.h"
#include "kit/custom/StyledTextEvent.h"
#include "kit/graphics/GlyphMetrics.h"

namespace kit::custom {

// Raises an argument error unless lines startLine to startLine + lineCount - 1 lie within the
// content. The bound is written as startLine > count - lineCount, so no sum is formed. Example:
// with 10 lines, start 8 and count 3 gives 8 > 7, an error. Start 10 with count 0 passes as an
// empty range.
void StyledText::checkLines(int startLine, int lineCount) {
    if (startLine < 0 || lineCount < 0 || startLine > content_->getLineCount() - lineCount)
        KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
}

// Drops the cached layouts of the range and repaints it. The caret is placed again only when its
// line lies inside the range, because its position there may have moved.
void StyledText::lineAttributesChanged(int startLine, int lineCount) {
    resetCache(startLine, lineCount);
    redrawLines(startLine, lineCount);
    const int caretLine = getCaretLine();
    if (startLine <= caretLine && caretLine < startLine + lineCount) setCaretLocation();
}

// The getters take the line count itself too (an empty range there): that
// index has no entry and answers the default.

int StyledText::getLineAlignment(int index) {
    checkWidget();
    checkLines(index, 0);
    // Unlike the other getters, this one answers the stored alignment even while a LineGetStyle
    // listener is registered.
    return renderer_->getLineAlignment(index, alignment_);
}

int StyledText::getLineIndent(int index) {
    checkWidget();
    checkLines(index, 0);
    // While a listener supplies line styles, the stored indent is not consulted and 0 is answered.
    if (isListening(StyledTextEvent::LineGetStyle)) return 0;
    return renderer_->getLineIndent(index, indent_);
}

bool StyledText::getLineJustify(int index) {
    checkWidget();
    checkLines(index, 0);
    if (isListening(StyledTextEvent::LineGetStyle)) return false;
    return renderer_->getLineJustify(index, justify_);
}

Ref<graphics::Color> StyledText::getLineBackground(int index) {
    checkWidget();
    checkLines(index, 0);
    if (isListening(StyledTextEvent::LineGetBackground)) return nullptr;
    return renderer_->getLineBackground(index, nullptr);
}

Ref<Bullet> StyledText::getLineBullet(int index) {
    checkWidget();
    checkLines(index, 0);
    if (isListening(StyledTextEvent::LineGetStyle)) return nullptr;
    return renderer_->getLineBullet(index, nullptr);
}

void StyledText::setLineAlignment(int startLine, int lineCount, int alignment) {
    checkWidget();
    // A setter returns silently while a listener supplies line styles. This happens before the
    // argument check, so a bad range raises no error in that case.
    if (isListening(StyledTextEvent::LineGetStyle)) return;
    checkLines(startLine, lineCount);
    renderer_->setLineAlignment(startLine, lineCount, alignment);
    lineAttributesChanged(startLine, lineCount);
}

void StyledText::setLineIndent(int startLine, int lineCount, int indent) {
    checkWidget();
    if (isListening(StyledTextEvent::LineGetStyle)) return;
    checkLines(startLine, lineCount);
    renderer_->setLineIndent(startLine, lineCount, indent);
    lineAttributesChanged(startLine, lineCount);
}

void StyledText::setLineJustify(int startLine, int lineCount, bool justify) {
    checkWidget();
    if (isListening(StyledTextEvent::LineGetStyle)) return;
    checkLines(startLine, lineCount);
    renderer_->setLineJustify(startLine, lineCount, justify);
    lineAttributesChanged(startLine, lineCount);
}

void StyledText::setLineBullet(int startLine, int lineCount, Ref<Bullet> bullet) {
    checkWidget();
    if (isListening(StyledTextEvent::LineGetStyle)) return;
    checkLines(startLine, lineCount);
    renderer_->setLineBullet(startLine, lineCount, std::move(bullet));
    lineAttributesChanged(startLine, lineCount);
    // The lines the renderer recorded in redrawLines are repainted over their bullet area. The
    // list is then cleared, so the next call starts from an empty one.
    redrawLinesBullet(renderer_->redrawLines);
    renderer_->redrawLines.clear();
}

void StyledText::setLineBackground(int startLine, int lineCount, Ref<graphics::Color> background) {
    checkWidget();
    if (isListening(StyledTextEvent::LineGetBackground)) return;
    checkLines(startLine, lineCount);
    // A null colour removes the range's background rather than storing null.
    if (background)
        renderer_->setLineBackground(startLine, lineCount, std::move(background));
    else
        renderer_->clearLineBackground(startLine, lineCount);
    // Only repaints: unlike the other setters, this neither resets the cache nor moves the caret.
    redrawLines(startLine, lineCount);
}

// Skips lines outside the partially visible rows and lines past the content. Each remaining line
// is repainted from x 0 over the bullet's glyph width, or over the whole client width when the
// bullet has no metrics. Example: metrics width 20 repaints a 20-pixel strip at the line's y and
// height.
void StyledText::redrawLinesBullet(const std::vector<int>& lines) {
    const int lineCount = content_->getLineCount();
    const int partialBottom = getPartialBottomIndex();
    const int partialTop = getPartialTopIndex();
    for (const int line : lines) {
        if (line < partialTop || line > partialBottom || line >= lineCount) continue;
        int width = -1;
        if (const Ref<Bullet> bullet = renderer_->getLineBullet(line, nullptr); bullet && bullet->style->metrics)
            width = bullet->style->metrics->width;
        if (width == -1) width = clientAreaWidth_;
        Canvas::redrawArea(0, getLinePixel(line), width, renderer_->getLineHeightAt(line), false);
    }
}

}  // namespace kit::custom
