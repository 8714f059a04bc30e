// Registration of the styled text's own listeners and the events it sends to
// ask them for line styles, backgrounds, word boundaries and painted objects.
#include <algorithm>

#include "kit/KIT.h"
#include "kit/custom/StyledText.h"
#include "kit/custom/StyledTextEvent.h"
#include "kit/custom/StyledTextListener.h"
#include "kit/custom/StyledTextListeners.h"
#include "kit/events/SelectionListener.h"
#include "kit/graphics/GC.h"

namespace kit::custom {

// Each event type gets its own StyledTextListener made around the same listener, and that wrapper
// is what gets registered. A null listener raises ERROR_ARGUMENT_NULL before any type is added.
void StyledText::addStyledListener(internal::KITEventListener* listener, std::initializer_list<EventType> types) {
    checkWidget();
    if (!listener) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    for (const EventType type : types) addListener(type, make<StyledTextListener>(listener).get());
}

// Removal passes the caller's listener to removeTypedListeners for each type, not the wrappers
// that addStyledListener registered.
void StyledText::removeStyledListener(internal::KITEventListener* listener, std::initializer_list<EventType> types) {
    checkWidget();
    if (!listener) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    removeTypedListeners(listener, types);
}

void StyledText::addLineStyleListener(LineStyleListener* listener) {
    checkWidget();
    if (!listener) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    // Only the first LineGetStyle listener does this: the stored style ranges are emptied and the
    // renderer's per-line styles for every line are dropped. Later listeners skip the clearing.
    if (!isListening(StyledTextEvent::LineGetStyle)) {
        // Styles from listeners replace the stored ones.
        setStyleRanges(0, 0, nullptr, nullptr, true);
        renderer_->clearLineStyle(0, content_->getLineCount());
    }
    addStyledListener(listener, {StyledTextEvent::LineGetStyle});
    // Layouts made before the listener came have the stored styles.
    resetCache(0, content_->getLineCount());
    Canvas::redraw();
}

// checkWidget and the null check happen inside removeStyledListener, before the cache is reset and
// the widget redrawn.
void StyledText::removeLineStyleListener(LineStyleListener* listener) {
    removeStyledListener(listener, {StyledTextEvent::LineGetStyle});
    resetCache(0, content_->getLineCount());
    Canvas::redraw();
}

void StyledText::addLineBackgroundListener(LineBackgroundListener* listener) {
    checkWidget();
    if (!listener) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    // As with line styles, only the first background listener clears the renderer's per-line
    // backgrounds, for all lines.
    if (!isListening(StyledTextEvent::LineGetBackground)) renderer_->clearLineBackground(0, content_->getLineCount());
    addStyledListener(listener, {StyledTextEvent::LineGetBackground});
}

void StyledText::removeLineBackgroundListener(LineBackgroundListener* listener) {
    removeStyledListener(listener, {StyledTextEvent::LineGetBackground});
}

void StyledText::addBidiSegmentListener(BidiSegmentListener* listener) {
    addStyledListener(listener, {StyledTextEvent::LineGetSegments});
}

void StyledText::removeBidiSegmentListener(BidiSegmentListener* listener) {
    removeStyledListener(listener, {StyledTextEvent::LineGetSegments});
}

void StyledText::addPaintObjectListener(PaintObjectListener* listener) {
    addStyledListener(listener, {StyledTextEvent::PaintObject});
}

void StyledText::removePaintObjectListener(PaintObjectListener* listener) {
    removeStyledListener(listener, {StyledTextEvent::PaintObject});
}

void StyledText::addVerifyKeyListener(VerifyKeyListener* listener) {
    addStyledListener(listener, {StyledTextEvent::VerifyKey});
}

void StyledText::removeVerifyKeyListener(VerifyKeyListener* listener) {
    removeStyledListener(listener, {StyledTextEvent::VerifyKey});
}

void StyledText::addWordMovementListener(MovementListener* listener) {
    addStyledListener(listener, {StyledTextEvent::WordNext, StyledTextEvent::WordPrevious});
}

void StyledText::removeWordMovementListener(MovementListener* listener) {
    removeStyledListener(listener, {StyledTextEvent::WordNext, StyledTextEvent::WordPrevious});
}

void StyledText::addSelectionListener(events::SelectionListener* listener) {
    addTypedListeners(listener, {KIT::Selection});
}

void StyledText::removeSelectionListener(events::SelectionListener* listener) {
    removeTypedListeners(listener, {KIT::Selection});
}

// Returns nullptr when nobody listens for eventType, so callers must handle a null result. The
// event carries the line's offset in detail, its text, and the widget's alignment, indent and
// justify as starting values a listener may change.
Ref<StyledTextEvent> StyledText::sendLineEvent(EventType eventType, int lineOffset, const std::string& line) {
    if (!isListening(eventType)) return nullptr;
    auto event = make<StyledTextEvent>(content_.get());
    event->detail = lineOffset;
    event->text = line;
    event->alignment = alignment_;
    event->indent = indent_;
    event->justify = justify_;
    sendEventRecord(eventType, event);
    // Lines are asked for in the middle of a paint, a measurement or an edit,
    // which cannot go on without the widget.
    if (isDisposed()) KIT::error(KIT::ERROR_WIDGET_DISPOSED);
    return event;
}

Ref<StyledTextEvent> StyledText::getLineStyleData(int lineOffset, const std::string& line) {
    return sendLineEvent(StyledTextEvent::LineGetStyle, lineOffset, line);
}

Ref<StyledTextEvent> StyledText::getLineBackgroundData(int lineOffset, const std::string& line) {
    return sendLineEvent(StyledTextEvent::LineGetBackground, lineOffset, line);
}

// With no listener the offset the caller computed is returned as is. A listener's answer in end is
// clamped to 0..char count: in a 120-character text, 500 becomes 120 and -3 becomes 0. An answer
// that lands inside a line delimiter raises ERROR_ARGUMENT_NOT_VALID.
int StyledText::sendWordBoundaryEvent(EventType type, int movement, int offset, int newOffset,
                                      const std::string& lineText, int lineOffset) {
    if (!isListening(type)) return newOffset;
    auto event = make<StyledTextEvent>(content_.get());
    event->detail = lineOffset;
    event->text = lineText;
    event->count = movement;
    event->start = offset;
    event->end = newOffset;
    sendEventRecord(type, event);
    // Asked in the middle of a caret move or a deletion, which cannot go on
    // without the widget.
    if (isDisposed()) KIT::error(KIT::ERROR_WIDGET_DISPOSED);
    newOffset = std::clamp(event->end, 0, content_->getCharCount());
    if (isLineDelimiter(newOffset)) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    return newOffset;
}

// Does nothing without a PaintObject listener. Otherwise the listener gets the GC, the position,
// ascent and descent, and the style or bullet of the object to draw.
void StyledText::paintObject(graphics::GC* gc, int x, int y, int ascent, int descent, Ref<StyleRange> style,
                             Ref<Bullet> bullet, int bulletIndex) {
    if (!isListening(StyledTextEvent::PaintObject)) return;
    auto event = make<StyledTextEvent>(content_.get());
    event->gc = Ref<graphics::GC>(gc);
    event->x = x;
    event->y = y;
    event->ascent = ascent;
    event->descent = descent;
    event->style = std::move(style);
    event->bullet = std::move(bullet);
    event->bulletIndex = bulletIndex;
    sendEventRecord(StyledTextEvent::PaintObject, event);
}

}  // namespace kit::custom
