/*
 * A text-editing canvas. The text lives in a StyledTextContent and drawing and styles in a
 * StyledTextRenderer. A ContentAdapter passes the content's notices back, so the widget can
 * scroll, redraw and move its caret and selection. Edits go through modifyContent or setText: a
 * Verify event may veto or change them, then the content is replaced and its notices run
 * handleTextChanging, handleTextChanged or handleTextSet. textGeneration_ counts content changes,
 * so code that sends events can tell whether a listener changed the text meanwhile. create builds
 * the object and then runs finishCreation. handleDispose takes everything apart in an order the
 * caret and content need.
 */
#include "kit/custom/StyledText.h"

#include <algorithm>

#include "kit/KIT.h"
#include "kit/graphics/Win32.h"  // windows.h without its RGB macro, before the accessibility headers
#include "kit/accessibility/Accessible.h"
#include "kit/custom/DefaultContent.h"
#include "kit/custom/StyledTextDropTargetEffect.h"
#include "kit/custom/StyledTextEvent.h"
#include "kit/custom/StyledTextListener.h"
#include "kit/custom/StyledTextListeners.h"
#include "kit/custom/TextChangeListener.h"
#include "kit/custom/TextChangingEvent.h"
#include "kit/events/ModifyListener.h"
#include "kit/events/VerifyListener.h"
#include "kit/dnd/Clipboard.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/Image.h"
#include "kit/internal/BidiUtil.h"
#include "kit/kithelper/Runnable.h"
#include "kit/layout/IntRange.h"
#include "kit/widgets/Caret.h"
#include "kit/widgets/IME.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Listener.h"
#include "kit/widgets/ScrollBar.h"

namespace kit::custom {

using graphics::Point;
using graphics::Rectangle;

// Passes the content's notices to the widget.
class StyledText::ContentAdapter : public Object, public TextChangeListener {
public:
    explicit ContentAdapter(StyledText* owner) : owner_(owner) {}
    void textChanging(TextChangingEvent* e) override {
        if (owner_) owner_->handleTextChanging(e);
    }
    void textChanged(TextChangedEvent*) override {
        if (!owner_) return;
        // The count rises before the handler runs, so a comparison around a call that reaches
        // listeners also sees changes made from inside this handler.
        ++owner_->textGeneration_;
        owner_->handleTextChanged();
    }
    void textSet(TextChangedEvent*) override {
        if (!owner_) return;
        ++owner_->textGeneration_;
        owner_->handleTextSet();
    }
    void detach() { owner_ = nullptr; }

private:
    StyledText* owner_;  // not owned; cleared when the widget is disposed
};

// For example, SINGLE | H_SCROLL | WRAP keeps only SINGLE. WRAP alone becomes MULTI | WRAP with
// any H_SCROLL removed. The three drawing flags are added in every case.
int StyledText::checkStyle(int style) {
    if (style & KIT::SINGLE) {
        style &= ~(KIT::H_SCROLL | KIT::V_SCROLL | KIT::WRAP | KIT::MULTI);
    } else {
        style |= KIT::MULTI;
        if (style & KIT::WRAP) style &= ~KIT::H_SCROLL;
    }
    return style | KIT::NO_REDRAW_RESIZE | KIT::DOUBLE_BUFFERED | KIT::NO_BACKGROUND;
}

StyledText::StyledText(widgets::Composite* parent, int style) : Canvas(parent, checkStyle(style)) {
    // Mirroring is read from the checked style the canvas holds. READ_ONLY, SINGLE, BORDER and the
    // alignment bits are read from the style as given.
    mirrored_ = (Canvas::getStyle() & KIT::MIRRORED) != 0;
    if (style & KIT::READ_ONLY) editable_ = false;
    // Room for the direction flag of the caret at either end of a line.
    if (isBidiCaret()) leftMargin_ = rightMargin_ = 2;
    if ((style & KIT::SINGLE) && (style & KIT::BORDER)) leftMargin_ = topMargin_ = rightMargin_ = bottomMargin_ = 2;
    // Only the alignment bits are kept; a style with none of them aligns left.
    alignment_ = style & (KIT::LEFT | KIT::CENTER | KIT::RIGHT);
    if (alignment_ == 0) alignment_ = KIT::LEFT;
}

Ref<StyledText> StyledText::create(widgets::Composite* parent, int style) {
    Ref<StyledText> text(new StyledText(parent, style));
    // Widget creation, listeners that capture this object, and calls to its members happen here,
    // once construction has finished.
    text->finishCreation();
    return text;
}

StyledText::~StyledText() = default;

void StyledText::finishCreation() {
    createWidget();
    // The widget detects drags itself; the control's own detection would hold the button press.
    Canvas::setDragDetect(false);
    Canvas::setForeground(getForeground().get());
    clipboard_ = make<dnd::Clipboard>(Ref<widgets::Display>(getDisplay()));
    // The content must exist before the renderer is given it on the next lines.
    installDefaultContent();
    renderer_ = make<StyledTextRenderer>(getDisplay(), this);
    renderer_->setContent(content_);
    renderer_->setFont(getFont(), tabLength_);
    // Read after createWidget, since it needs the window.
    const Rectangle client = getClientArea();
    clientAreaWidth_ = client.width;
    clientAreaHeight_ = client.height;
    widgets::IME::create(this, 0);  // installs itself on the widget
    defaultCaret_ = widgets::Caret::create(this, 0);
    if (getStyle() & KIT::WRAP) setWordWrap(true);
    StyledText* self = this;
    if (isBidiCaret()) {
        createCaretBitmaps();
        // Removed again when the widget is disposed, before its window goes.
        internal::BidiUtil::addLanguageListenerForWindow(
            getHandle(), kithelper::Runnable::fromDelegate([self] { self->keyboardLanguageChanged(); }));
        languageListener_ = true;
    }
    setCaret(defaultCaret_.get());
    calculateScrollBars();
    auto disposeListener = widgets::Listener::dgListener([self](widgets::Event* e) { self->handleDispose(e); });
    // Kept so handleDispose can remove this listener before it notifies the others.
    disposeListener_ = disposeListener.get();
    addListener(KIT::Dispose, disposeListener.get());
    // The widget's own handlers; see runOwnWork.
    const auto own = [self](void (StyledText::*handler)(widgets::Event*)) {
        return widgets::Listener::dgListener(
            [self, handler](widgets::Event* e) { self->runOwnWork([&] { (self->*handler)(e); }); });
    };
    addListener(KIT::Paint, own(&StyledText::handlePaint).get());
    addListener(KIT::KeyDown, own(&StyledText::handleKeyDown).get());
    addListener(KIT::KeyUp, own(&StyledText::handleKeyUp).get());
    addListener(KIT::Traverse, own(&StyledText::handleTraverse).get());
    addListener(KIT::MouseDown, own(&StyledText::handleMouseDown).get());
    addListener(KIT::MouseMove, own(&StyledText::handleMouseMove).get());
    addListener(KIT::MouseUp, own(&StyledText::handleMouseUp).get());
    addListener(KIT::Resize, own(&StyledText::handleResize).get());
    if (widgets::ScrollBar* bar = getVerticalBar())
        bar->addListener(KIT::Selection, own(&StyledText::handleVerticalScroll).get());
    if (widgets::ScrollBar* bar = getHorizontalBar())
        bar->addListener(KIT::Selection, own(&StyledText::handleHorizontalScroll).get());
    // getIME returns the IME created above.
    getIME()->addListener(KIT::ImeComposition, own(&StyledText::handleComposition).get());
    createKeyBindings();
    setCursor(nullptr);
    initializeAccessible();
    // Drop targets made on the widget take this effect.
    setKeyedData("DEFAULT_DROP_TARGET_EFFECT", make<StyledTextDropTargetEffect>(this));
}

void StyledText::installDefaultContent() {
    // One adapter serves the widget for its whole life; setContent moves it from one content to
    // the next.
    textChangeListener_ = make<ContentAdapter>(this);
    content_ = make<DefaultContent>();
    content_->addTextChangeListener(textChangeListener_.get());
}

bool StyledText::isSingleLine() const { return (getStyle() & KIT::SINGLE) != 0; }

Ref<StyledTextContent> StyledText::getContent() {
    checkWidget();
    return content_;
}

void StyledText::setContent(Ref<StyledTextContent> content) {
    checkWidget();
    // A null content is refused before the old content loses its listener.
    if (!content) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    content_->removeTextChangeListener(textChangeListener_.get());
    content_ = std::move(content);
    content_->addTextChangeListener(textChangeListener_.get());
    // The widget starts over on the new text: caret at 0, no selection, no scrolling.
    reset();
}

void StyledText::reset() {
    // The caret is set before resetSelection so that the selection collapses at offset 0.
    caretOffset_ = 0;
    caretAlignment_ = 0;
    topIndex_ = 0;
    topIndexY_ = 0;
    verticalScrollOffset_ = 0;
    horizontalScrollOffset_ = 0;
    resetSelection();
    renderer_->setContent(content_);
    if (widgets::ScrollBar* bar = getVerticalBar()) bar->setSelection(0);
    if (widgets::ScrollBar* bar = getHorizontalBar()) bar->setSelection(0);
    resetCache(0, 0);
    setCaretLocation();
    Canvas::redraw();
}

void StyledText::handleTextSet() { reset(); }

// The values are stored because handleTextChanged, which runs after the change, receives none of
// them. It compares lastLineBottom_ with where the changed lines really end.
void StyledText::handleTextChanging(TextChangingEvent* e) {
    if (e->replaceCharCount < 0) {
        // A content may announce a deletion backwards from its start.
        e->start += e->replaceCharCount;
        // For example, start 10 with replaceCharCount -3 becomes start 7 with count 3.
        e->replaceCharCount = -e->replaceCharCount;
    }
    lastTextChangeStart_ = e->start;
    lastTextChangeReplaceCharCount_ = e->replaceCharCount;
    lastTextChangeNewCharCount_ = e->newCharCount;
    lastTextChangeNewLineCount_ = e->newLineCount;
    lastTextChangeReplaceLineCount_ = e->replaceLineCount;
    const int lineIndex = content_->getLineAtOffset(e->start);
    // Where the text after the change begins now, and where it will begin.
    const int srcY = getLinePixel(lineIndex + e->replaceLineCount + 1);
    const int destY = getLinePixel(lineIndex + 1) + e->newLineCount * renderer_->getLineHeight();
    lastLineBottom_ = destY;
    if (srcY < 0 && destY < 0) {
        // Entirely above the view: only the offsets move.
        lastLineBottom_ += srcY - destY;
        verticalScrollOffset_ += destY - srcY;
        calculateTopIndex(destY - srcY);
        setScrollBars(true);
    } else {
        scrollText(srcY, destY);
    }
    renderer_->textChanging(e);
    // The content still holds the old text here, so the new length is the old count less the
    // replaced characters plus the new ones.
    const int newCount = content_->getCharCount() - e->replaceCharCount + e->newCharCount;
    caretOffset_ = std::min(caretOffset_, newCount);
}

void StyledText::handleTextChanged() {
    if (ime) {
        const int compositionOffset = ime->getCompositionOffset();
        // A change that starts before the composition moves it by the net length. For example,
        // offset 20 with a change at 5 that replaces 2 characters with 5 becomes 23.
        if (compositionOffset != -1 && lastTextChangeStart_ < compositionOffset)
            ime->setCompositionOffset(compositionOffset + lastTextChangeNewCharCount_ -
                                      lastTextChangeReplaceCharCount_);
    }
    const int firstLine = content_->getLineAtOffset(lastTextChangeStart_);
    resetCache(firstLine, 0);
    // With variable line heights, a change above the top line makes the top line's position
    // unknown: the view restarts at the changed line and everything is drawn again.
    if (!fixedLineHeight_ && topIndex_ > firstLine) {
        topIndex_ = firstLine;
        topIndexY_ = 0;
        Canvas::redraw();
    } else {
        const int lastLine = firstLine + lastTextChangeNewLineCount_;
        const int firstLineTop = getLinePixel(firstLine);
        const int newLastLineBottom = getLinePixel(lastLine + 1);
        // If the changed lines do not end where handleTextChanging predicted, the text below did
        // not land in place, so the whole client area is drawn again.
        if (lastLineBottom_ != newLastLineBottom) {
            Canvas::redraw();
        } else {
            // Only the changed lines are drawn again; the text below was moved.
            Canvas::redrawArea(0, firstLineTop, clientAreaWidth_, newLastLineBottom - firstLineTop, false);
            redrawLinesBullet(renderer_->redrawLines);
        }
    }
    // Cleared after every change, so the next change starts with no lines marked.
    renderer_->redrawLines.clear();
    // May send a Selection event.
    updateSelection(lastTextChangeStart_, lastTextChangeReplaceCharCount_, lastTextChangeNewCharCount_);
    if (isDisposed()) return;  // a Selection listener disposed the widget
    if (lastTextChangeReplaceLineCount_ > 0 || wordWrap_) claimBottomFreeSpace();
    if (lastTextChangeReplaceCharCount_ > 0) claimRightFreeSpace();
}

bool StyledText::isLineDelimiter(int offset) {
    const int line = content_->getLineAtOffset(offset);
    // An offset lies inside a delimiter when it is further from its line's start than the line's
    // text is long. For example, for "abc" followed by CR LF at offset 10, offset 13 is the line's
    // end and allowed, and 14 lies between CR and LF.
    return offset - content_->getOffsetAtLine(line) > static_cast<int>(content_->getLine(line).size());
}

void StyledText::setCaretOffset(int offset) {
    checkWidget();
    const int count = content_->getCharCount();
    // On an empty text, or for the current offset, the offset stays; the caret's place is still
    // worked out again.
    if (count > 0 && offset != caretOffset_) {
        offset = std::clamp(offset, 0, count);
        if (isLineDelimiter(offset)) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
        caretOffset_ = offset;
        caretAlignment_ = 0;
        // No Selection event is sent.
        clearSelection(false);
    }
    setCaretLocation();
}

Point StyledText::getSelection() {
    checkWidget();
    return selection_;
}

Point StyledText::getSelectionRange() {
    checkWidget();
    return Point(selection_.x, selection_.y - selection_.x);
}

int StyledText::getSelectionCount() {
    checkWidget();
    return selection_.y - selection_.x;
}

std::string StyledText::getSelectionText() {
    checkWidget();
    return content_->getTextRange(selection_.x, selection_.y - selection_.x);
}

void StyledText::setSelection(int start) { setSelection(start, start); }

void StyledText::setSelection(const Point* point) {
    checkWidget();
    if (!point) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    setSelection(point->x, point->y);
}

void StyledText::setSelection(int start, int end) {
    // A length beyond int's range is cut by the range check like any other.
    setSelectionRange(start, layout::clampToInt(int64_t{end} - start));
    showSelection();
}

void StyledText::setSelectionRange(int start, int length) {
    checkWidget();
    const int count = content_->getCharCount();
    start = std::clamp(start, 0, count);
    // For example, start 5 and length -3 give end 2 and length -3. setSelection then selects 2 to
    // 5 with the anchor at 5 and the caret at 2.
    const int end = static_cast<int>(std::clamp<int64_t>(int64_t{start} + length, 0, count));
    length = end - start;
    if (isLineDelimiter(start) || isLineDelimiter(end)) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    setSelection(start, length, false);
    setCaretLocation();
}

void StyledText::selectAll() {
    checkWidget();
    setSelection(0, std::max(0, content_->getCharCount()));
}

void StyledText::resetSelection() {
    selection_ = Point(caretOffset_, caretOffset_);
    // -1 stands for no anchor.
    selectionAnchor_ = -1;
}

void StyledText::clearSelection(bool sendEvent) {
    const Point old = selection_;
    resetSelection();
    if (old.y > old.x) {
        const int count = content_->getCharCount();
        // The old range is cut to the current length, since the text may have become shorter.
        const int start = std::min(old.x, count);
        internalRedrawRange(start, std::min(old.y, count) - start);
        // An event is sent only when something was selected.
        if (sendEvent) sendSelectionEvent();
    }
}

void StyledText::sendSelectionEvent() {
    getAccessible()->textSelectionChanged();
    auto event = make<widgets::Event>();
    event->x = selection_.x;
    event->y = selection_.y;
    sendEventRecord(KIT::Selection, event);
}

void StyledText::setSelection(int start, int length, bool sendEvent) {
    int end = content_->adjustOffset(start + length);
    start = content_->adjustOffset(start);
    const bool backward = length < 0;
    if (start > end) std::swap(start, end);
    // The same range with the anchor on the same side changes nothing and sends no event.
    if (selection_.x == start && selection_.y == end &&
        ((!backward && selectionAnchor_ == start) || (backward && selectionAnchor_ == end)))
        return;
    const unsigned generation = textGeneration_;
    clearSelection(sendEvent);
    if (isDisposed()) return;  // a Selection listener disposed the widget
    // A Selection listener that changed the text placed caret and selection
    // in the new text; the range asked for belongs to the old one.
    if (textGeneration_ != generation) return;
    // The caret sits at the end the selection was extended toward; the anchor sits at the other
    // end.
    if (backward) {
        selectionAnchor_ = end;
        caretOffset_ = start;
    } else {
        selectionAnchor_ = start;
        caretOffset_ = end;
    }
    selection_ = Point(start, end);
    caretAlignment_ = 0;
    internalRedrawRange(start, end - start);
}

// Moves the selection over a text change. With a selection of 10 to 20: a change at 15 that
// replaces 2 characters with 5 overlaps it, so it collapses at 20. A change at 2 that does the
// same shifts it to 13 to 23. A selection that ends at or before the change stays.
void StyledText::updateSelection(int start, int replacedLength, int newLength) {
    if (selection_.y <= start) {
        if (wordWrap_) setCaretLocation();
        return;
    }
    // The part of the selection before the change is drawn again.
    if (selection_.x < start) internalRedrawRange(selection_.x, start - selection_.x);
    if (selection_.y > start + replacedLength && selection_.x < start + replacedLength) {
        const int netNewLength = newLength - replacedLength;
        const int redrawStart = start + newLength;
        // When the selection runs past the replaced text, its part after the new text is drawn
        // again at its new place.
        internalRedrawRange(redrawStart, selection_.y + netNewLength - redrawStart);
    }
    if (selection_.y > start && selection_.x < start + replacedLength) {
        // The change overlaps the selection: it collapses behind the new text.
        setSelection(start + newLength, 0, true);
    } else {
        // The shifted selection is always set forward, with the anchor at its start.
        setSelection(selection_.x + newLength - replacedLength, selection_.y - selection_.x, true);
    }
    if (isDisposed()) return;  // a Selection listener disposed the widget
    setCaretLocation();
}

void StyledText::checkRange(int start, int length) {
    const int count = content_->getCharCount();
    // Compared without adding, so no sum overflows. For example, with 10 characters, start 8 and
    // length 3 fail because 8 > 10 - 3.
    if (start < 0 || length < 0 || start > count - length) KIT::error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
}

int StyledText::getCharCount() {
    checkWidget();
    return content_->getCharCount();
}

std::string StyledText::getText() {
    checkWidget();
    return content_->getTextRange(0, content_->getCharCount());
}

std::string StyledText::getText(int start, int end) {
    checkWidget();
    // Both ends are inclusive: an end before the start is out of range, not
    // an empty text. Compared before anything is added, so no end overflows.
    if (start < 0 || end < start || end >= content_->getCharCount()) KIT::error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    return content_->getTextRange(start, end - start + 1);
}

std::string StyledText::getTextRange(int start, int length) {
    checkWidget();
    checkRange(start, length);
    return content_->getTextRange(start, length);
}

std::string StyledText::getLine(int lineIndex) {
    checkWidget();
    if (lineIndex < 0 || lineIndex >= content_->getLineCount()) KIT::error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    return content_->getLine(lineIndex);
}

int StyledText::getLineCount() {
    checkWidget();
    return content_->getLineCount();
}

int StyledText::getLineAtOffset(int offset) {
    checkWidget();
    if (offset < 0 || offset > content_->getCharCount()) KIT::error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    return content_->getLineAtOffset(offset);
}

int StyledText::getOffsetAtLine(int lineIndex) {
    checkWidget();
    if (lineIndex < 0 || lineIndex >= content_->getLineCount()) KIT::error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    return content_->getOffsetAtLine(lineIndex);
}

std::string StyledText::getLineDelimiter() {
    checkWidget();
    return content_->getLineDelimiter();
}

int StyledText::getCaretOffset() {
    checkWidget();
    return caretOffset_;
}

bool StyledText::getEditable() {
    checkWidget();
    return editable_;
}

void StyledText::setEditable(bool editable) {
    checkWidget();
    editable_ = editable;
}

Ref<StyledTextEvent> StyledText::extendedModifyEvent(int start, int replacedLength, const std::string& newText) {
    // Built before the replacement, because the replaced text can be read only from the old
    // content. When nobody listens, null is returned and no text is copied.
    if (!isListening(StyledTextEvent::ExtendedModify)) return nullptr;
    auto event = make<StyledTextEvent>(content_.get());
    event->start = start;
    event->end = start + static_cast<int>(newText.size());
    event->text = content_->getTextRange(start, replacedLength);
    return event;
}

int StyledText::deletionCaretAlignment(int start, int end) {
    // The level of the text at an offset, read from its line's layout before
    // the deletion; an offset is held inside its line's text.
    const auto levelAt = [&](int offset) {
        const int line = content_->getLineAtOffset(offset);
        const LineLayout layout(*renderer_, line);
        const int inLine = offset - content_->getOffsetAtLine(line);
        return layout->getLevel(std::min(inLine, static_cast<int>(content_->getLine(line).size())));
    };
    // Where the two ends of the deleted text run the same way, the caret
    // sits before the character that follows.
    return levelAt(start) == levelAt(end) ? 1 : 0;
}

void StyledText::modifyContent(widgets::Event* event, bool updateCaret) {
    const auto alive = keepAlive(this);  // Verify and Modify listeners may dispose the widget
    event->doit = true;
    const unsigned verified = textGeneration_;
    sendEventRecord(KIT::Verify, Ref<widgets::Event>(event));
    // Listeners may change start, end and text; the change uses the values they leave.
    if (!event->doit || isDisposed()) return;
    // A Verify listener that changed the text itself leaves this change's
    // range pointing into a text that is no longer there.
    if (textGeneration_ != verified) return;
    const int replacedLength = event->end - event->start;
    Ref<StyledTextEvent> extended = extendedModifyEvent(event->start, replacedLength, event->text);
    // Only a deletion, where the new text is empty, sets the caret's alignment.
    if (updateCaret && event->text.empty()) caretAlignment_ = deletionCaretAlignment(event->start, event->end);
    // A change can set a bar's range and then scroll to the caret: each bar
    // is drawn once, as it stands at the end.
    const widgets::ScrollBar::DeferredDraw horizontalDraw(getHorizontalBar());
    const widgets::ScrollBar::DeferredDraw verticalDraw(getVerticalBar());
    const unsigned before = textGeneration_;
    content_->replaceTextRange(event->start, replacedLength, event->text);
    // Selection listeners, told while the content announces the change, may
    // have disposed the widget, or changed the text again: then the caret
    // they left stays where it is.
    if (isDisposed()) return;
    // The replacement itself raises the count by one. For example, before is 7 and the edit makes
    // it 8; a listener's further edit makes it 9, and then the caret stays where the listener left
    // it. The unsigned difference stays correct across wrap-around.
    if (updateCaret && textGeneration_ - before <= 1) {
        setSelection(event->start + static_cast<int>(event->text.size()), 0, true);
        if (isDisposed()) return;
        showCaret();
    }
    sendAccessibleTextChanged(event);
    if (extended && !isDisposed()) sendEventRecord(StyledTextEvent::ExtendedModify, extended);
}

// Unlike modifyContent, the whole text goes through the content's setText, whose notice reaches
// handleTextSet and resets caret, selection and scrolling.
void StyledText::setText(std::string_view text) {
    checkWidget();
    const auto alive = keepAlive(this);  // Verify and Modify listeners may dispose the widget
    auto event = make<widgets::Event>();
    event->start = 0;
    event->end = content_->getCharCount();
    event->text = std::string(text);
    sendEventRecord(KIT::Verify, event);
    if (!event->doit || isDisposed()) return;
    // The whole text is replaced, as a Verify listener may have left it.
    event->end = content_->getCharCount();
    // The ExtendedModify event carries the whole old text.
    Ref<StyledTextEvent> extended = extendedModifyEvent(0, event->end, event->text);
    content_->setText(event->text);
    sendAccessibleTextChanged(event.get());
    if (extended && !isDisposed()) sendEventRecord(StyledTextEvent::ExtendedModify, extended);
}

void StyledText::append(std::string_view text) {
    checkWidget();
    const int end = content_->getCharCount();
    // Uses the same path as insert: the event passes Verify, and the caret is not moved on purpose
    // (updateCaret false).
    replaceTextRange(end, 0, text);
}

void StyledText::insert(std::string_view text) {
    checkWidget();
    // Replaces the selection, or inserts at the caret when nothing is selected.
    replaceTextRange(selection_.x, selection_.y - selection_.x, text);
}

void StyledText::replaceTextRange(int start, int length, std::string_view text) {
    checkWidget();
    checkRange(start, length);
    auto event = make<widgets::Event>();
    event->start = start;
    event->end = start + length;
    event->text = std::string(text);
    modifyContent(event.get(), false);
}

// For example, "a\r\nb\nc" with the content's delimiter "\n" becomes "a\nb\nc". A single-line
// widget turns "ab\ncd" into "ab" and "\ncd" into "cd". Text without a break comes back whole.
std::string StyledText::toContentLineDelimiters(std::string_view text) {
    checkWidget();
    if (text.empty()) return std::string(text);
    const std::string delimiter = content_->getLineDelimiter();
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t brk = text.find_first_of("\r\n", i);
        if (brk == std::string_view::npos) break;
        out.append(text.substr(i, brk - i));
        i = brk + 1;
        if (text[brk] == '\r' && i < text.size() && text[i] == '\n') ++i;  // CR LF is one break
        if (isSingleLine()) break;
        out += delimiter;
    }
    // A single-line widget keeps its first line, or what follows the first
    // break when that line is empty.
    if (i < text.size() && (!isSingleLine() || out.empty())) out.append(text.substr(i));
    return out;
}

// Checks everything before any style changes. Given styles must be non-null, sorted and
// non-overlapping, with each span inside the text. The redraw span then grows to cover them. For
// example, start 10 and length 0 with one style at 12 of length 5 redraw 10 to 17.
void StyledText::setStyleRanges(int start, int length, const std::vector<int>* ranges,
                                const std::vector<Ref<StyleRange>>* styles, bool resetAll) {
    const int cutStart = start;  // the old styles cut out are those of the span given, before widening
    if (start < 0 || length < 0) KIT::error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    const int count = content_->getCharCount();
    // A span beyond the text: with styles an index error; without, the
    // content's answer for an offset it does not have (error 5), before
    // anything changes. Compared before adding, so no end overflows.
    if (start > count - length) KIT::error(styles ? KIT::ERROR_INDEX_OUT_OF_BOUNDS : KIT::ERROR_ARGUMENT_NOT_VALID);
    int end = start + length;
    // The span of each style: from the ranges when given, else its own.
    const auto spanOf = [&](size_t i) {
        return ranges ? std::pair((*ranges)[2 * i], (*ranges)[2 * i + 1])
                      : std::pair((*styles)[i]->start, (*styles)[i]->length);
    };
    if (styles) {
        if (ranges && ranges->size() != 2 * styles->size()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
        int previousEnd = 0;
        bool variableHeight = false;
        for (size_t i = 0; i < styles->size(); ++i) {
            if (!(*styles)[i]) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
            const auto [spanStart, spanLength] = spanOf(i);
            // spanStart < previousEnd refuses styles that are out of order or overlap.
            if (spanLength < 0 || spanStart < previousEnd || spanStart > count - spanLength)
                KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
            previousEnd = spanStart + spanLength;
            variableHeight = variableHeight || (*styles)[i]->isVariableHeight();
        }
        // A style that can change a line's height switches the whole widget to variable line
        // heights before any measuring.
        if (variableHeight) setVariableLineHeight();
        if (!styles->empty()) {
            start = std::min(start, spanOf(0).first);
            end = std::max(end, spanOf(styles->size() - 1).first + spanOf(styles->size() - 1).second);
        }
    }
    const int firstLine = content_->getLineAtOffset(start);
    const int lastLine = content_->getLineAtOffset(end);
    int expectedBottom = 0;
    // The bottom of the span's last line before the styles change. It is taken only when heights
    // vary, only part of the text is restyled, and that line is on screen. It is later compared
    // with the new bottom to move the text below.
    if (!fixedLineHeight_ && !resetAll && lastLine + 1 <= getPartialBottomIndex())
        expectedBottom = getLinePixel(lastLine + 1);
    if (resetAll)
        renderer_->setStyleRanges(std::nullopt, std::nullopt);
    else
        renderer_->updateRanges(cutStart, length, length);
    if (styles && !styles->empty()) {
        std::vector<Ref<StyleRange>> copies;
        for (const Ref<StyleRange>& s : *styles) copies.push_back(s->clone());  // the caller keeps its own objects
        if (ranges)
            renderer_->setStyleRanges(*ranges, copies);
        else
            renderer_->setStyleRanges(std::nullopt, copies);
    }
    if (resetAll) {
        resetCache(0, content_->getLineCount());
        Canvas::redraw();
    } else {
        // Only the lines of the span are drawn again.
        resetCache(firstLine, lastLine - firstLine + 1);
        const int partialTop = getPartialTopIndex();
        const int partialBottom = getPartialBottomIndex();
        // Only a span that overlaps the visible lines is drawn again.
        if (firstLine <= partialBottom && lastLine >= partialTop) {
            const int top = std::max(0, getLinePixel(std::max(firstLine, partialTop)));
            const int bottom = std::min(clientAreaHeight_, getLinePixel(lastLine + 1));
            // If the span's height changed, the text below is moved from the old bottom to the new
            // one.
            if (!fixedLineHeight_ && expectedBottom != 0) scrollText(expectedBottom, bottom);
            Canvas::redrawArea(0, top, clientAreaWidth_, bottom - top, false);
        }
    }
    setCaretLocation();
}

void StyledText::setStyleRange(Ref<StyleRange> range) {
    checkWidget();
    // While a LineGetStyle listener supplies the styles, stored ones are neither set nor read.
    if (isListening(StyledTextEvent::LineGetStyle)) return;
    // Null clears every style, and an unstyled range clears its own span. Any other range is
    // passed with a zero-length span, so nothing around it is cut and the style's own span is
    // used.
    if (!range) {
        setStyleRanges(0, 0, nullptr, nullptr, true);
    } else if (range->isUnstyled()) {
        setStyleRanges(range->start, range->length, nullptr, nullptr, false);
    } else {
        const std::vector<Ref<StyleRange>> one{range};
        setStyleRanges(range->start, 0, nullptr, &one, false);
    }
}

void StyledText::setStyleRanges(const std::vector<Ref<StyleRange>>& styles) {
    checkWidget();
    if (isListening(StyledTextEvent::LineGetStyle)) return;
    setStyleRanges(0, 0, nullptr, &styles, true);
}

void StyledText::setStyleRanges(const std::vector<int>& ranges, const std::vector<Ref<StyleRange>>& styles) {
    checkWidget();
    if (isListening(StyledTextEvent::LineGetStyle)) return;
    setStyleRanges(0, 0, &ranges, &styles, true);
}

void StyledText::setStyleRanges(int start, int length, const std::vector<int>* ranges,
                                const std::vector<Ref<StyleRange>>* styles) {
    checkWidget();
    if (isListening(StyledTextEvent::LineGetStyle)) return;
    // If either list is missing, the span is handled with no new styles.
    if (!ranges || !styles)
        setStyleRanges(start, length, nullptr, nullptr, false);
    else
        setStyleRanges(start, length, ranges, styles, false);
}

void StyledText::replaceStyleRanges(int start, int length, const std::vector<Ref<StyleRange>>& styles) {
    checkWidget();
    if (isListening(StyledTextEvent::LineGetStyle)) return;
    setStyleRanges(start, length, nullptr, &styles, false);
}

std::vector<Ref<StyleRange>> StyledText::getStyleRanges() {
    checkWidget();
    return getStyleRanges(0, content_->getCharCount(), StyledTextRenderer::Spans::include);
}

std::vector<Ref<StyleRange>> StyledText::getStyleRanges(StyledTextRenderer::Spans spans) {
    checkWidget();
    return getStyleRanges(0, content_->getCharCount(), spans);
}

std::vector<Ref<StyleRange>> StyledText::getStyleRanges(int start, int length) {
    checkWidget();
    return getStyleRanges(start, length, StyledTextRenderer::Spans::include);
}

std::vector<int> StyledText::getRanges() {
    checkWidget();
    return getRanges(0, content_->getCharCount());
}

std::vector<Ref<StyleRange>> StyledText::getStyleRanges(int start, int length, StyledTextRenderer::Spans spans) {
    checkWidget();
    checkRange(start, length);
    if (isListening(StyledTextEvent::LineGetStyle)) return {};
    return renderer_->getStyleRanges(start, length, spans);
}

std::vector<int> StyledText::getRanges(int start, int length) {
    checkWidget();
    checkRange(start, length);
    if (isListening(StyledTextEvent::LineGetStyle)) return {};
    return renderer_->getRanges(start, length);
}

Ref<StyleRange> StyledText::getStyleRangeAtOffset(int offset) {
    checkWidget();
    // Unlike the caret, the offset must name a character, so the text's length itself is refused.
    if (offset < 0 || offset >= content_->getCharCount()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // Listeners' styles replace the stored ones, which then do not count.
    if (isListening(StyledTextEvent::LineGetStyle)) return nullptr;
    const auto styles = renderer_->getStyleRanges(offset, 1, StyledTextRenderer::Spans::include);
    return styles.empty() ? nullptr : styles.front();
}

void StyledText::addModifyListener(events::ModifyListener* listener) { addTypedListeners(listener, {KIT::Modify}); }
void StyledText::removeModifyListener(events::ModifyListener* listener) {
    removeTypedListeners(listener, {KIT::Modify});
}
void StyledText::addVerifyListener(events::VerifyListener* listener) { addTypedListeners(listener, {KIT::Verify}); }
void StyledText::removeVerifyListener(events::VerifyListener* listener) {
    removeTypedListeners(listener, {KIT::Verify});
}

void StyledText::addExtendedModifyListener(ExtendedModifyListener* listener) {
    addStyledListener(listener, {StyledTextEvent::ExtendedModify});
}

void StyledText::removeExtendedModifyListener(ExtendedModifyListener* listener) {
    removeStyledListener(listener, {StyledTextEvent::ExtendedModify});
}

void StyledText::handleDispose(widgets::Event* event) {
    // The application's Dispose listeners come first, while the widget still
    // has its content and renderer; then the event goes no further.
    removeListener(KIT::Dispose, disposeListener_);
    disposeListener_ = nullptr;
    notifyListeners(KIT::Dispose, Ref<widgets::Event>(event));
    // Setting the type to None stops the event from going further.
    event->type = EventType::None;
    endAutoScroll();
    if (clipboard_) clipboard_->dispose();
    clipboard_ = nullptr;
    if (languageListener_) internal::BidiUtil::removeLanguageListenerForWindow(getHandle());
    languageListener_ = false;
    // The caret lets go of its image before the image goes.
    if (defaultCaret_ && !defaultCaret_->isDisposed() && defaultCaret_->getImage()) defaultCaret_->setImage(nullptr);
    defaultCaret_ = nullptr;  // the canvas disposes its caret with itself
    for (Ref<graphics::Image>* bitmap : {&leftCaretBitmap_, &rightCaretBitmap_}) {
        if (*bitmap) (*bitmap)->dispose();
        *bitmap = nullptr;
    }
    // Detached as well as removed, so any notice that still arrives reaches no widget.
    if (content_ && textChangeListener_) content_->removeTextChangeListener(textChangeListener_.get());
    if (textChangeListener_) textChangeListener_->detach();
    // The renderer and the content are let go last, after the listeners that used them.
    if (renderer_) renderer_->dispose();
    renderer_ = nullptr;
    content_ = nullptr;
    textChangeListener_ = nullptr;
}

}  // namespace kit::custom
