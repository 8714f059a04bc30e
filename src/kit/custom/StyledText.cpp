#include "kit/custom/StyledText.h"

#include <algorithm>

#include "kit/KIT.h"
#include "kit/custom/DefaultContent.h"
#include "kit/custom/StyledTextEvent.h"
#include "kit/custom/StyledTextListener.h"
#include "kit/custom/StyledTextListeners.h"
#include "kit/custom/TextChangeListener.h"
#include "kit/custom/TextChangingEvent.h"
#include "kit/events/ModifyListener.h"
#include "kit/events/VerifyListener.h"
#include "kit/graphics/GC.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Listener.h"

namespace kit::custom {

using graphics::Point;
using graphics::Rectangle;

// Passes the content's notices to the widget.
class StyledText::ContentAdapter : public Object, public TextChangeListener {
public:
    explicit ContentAdapter(StyledText* owner) : owner_(owner) {}
    void textChanging(TextChangingEvent* e) override { if (owner_) owner_->handleTextChanging(e); }
    void textChanged(TextChangedEvent*) override { if (owner_) owner_->handleTextChanged(); }
    void textSet(TextChangedEvent*) override { if (owner_) owner_->handleTextSet(); }
    void detach() { owner_ = nullptr; }

private:
    StyledText* owner_;  // not owned; cleared when the widget is disposed
};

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
    if (style & KIT::READ_ONLY) editable_ = false;
    if ((style & KIT::SINGLE) && (style & KIT::BORDER)) leftMargin_ = topMargin_ = rightMargin_ = bottomMargin_ = 2;
    alignment_ = style & (KIT::LEFT | KIT::CENTER | KIT::RIGHT);
    if (alignment_ == 0) alignment_ = KIT::LEFT;
}

Ref<StyledText> StyledText::create(widgets::Composite* parent, int style) {
    Ref<StyledText> text(new StyledText(parent, style));
    text->finishCreation();
    return text;
}

StyledText::~StyledText() = default;

void StyledText::finishCreation() {
    createWidget();
    // The widget detects drags itself; the control's own detection would hold the button press.
    Canvas::setDragDetect(false);
    installDefaultContent();
    renderer_ = make<StyledTextRenderer>(getDisplay());
    renderer_->setContent(content_);
    renderer_->setFont(getFont(), tabLength_);
    StyledText* self = this;
    addListener(KIT::Dispose, widgets::Listener::dgListener([self](widgets::Event* e) { self->handleDispose(e); }).get());
    addListener(KIT::Paint, widgets::Listener::dgListener([self](widgets::Event* e) { self->handlePaint(e); }).get());
    addListener(KIT::KeyDown, widgets::Listener::dgListener([self](widgets::Event* e) { self->handleKeyDown(e); }).get());
    addListener(KIT::Traverse, widgets::Listener::dgListener([self](widgets::Event* e) { self->handleTraverse(e); }).get());
    addListener(KIT::MouseDown, widgets::Listener::dgListener([self](widgets::Event* e) { self->handleMouseDown(e); }).get());
    addListener(KIT::MouseMove, widgets::Listener::dgListener([self](widgets::Event* e) { self->handleMouseMove(e); }).get());
    addListener(KIT::MouseUp, widgets::Listener::dgListener([self](widgets::Event* e) { self->handleMouseUp(e); }).get());
    createKeyBindings();
}

void StyledText::installDefaultContent() {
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
    if (!content) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    content_->removeTextChangeListener(textChangeListener_.get());
    content_ = std::move(content);
    content_->addTextChangeListener(textChangeListener_.get());
    reset();
}

void StyledText::reset() {
    caretOffset_ = 0;
    caretAlignment_ = 0;
    selection_ = Point(0, 0);
    selectionAnchor_ = -1;
    renderer_->setContent(content_);
    redraw();
}

void StyledText::handleTextSet() { reset(); }

void StyledText::handleTextChanging(TextChangingEvent* e) {
    lastTextChangeStart_ = e->start;
    lastTextChangeReplaceCharCount_ = e->replaceCharCount;
    lastTextChangeNewCharCount_ = e->newCharCount;
    renderer_->textChanging(e);
    const int newCount = content_->getCharCount() - e->replaceCharCount + e->newCharCount;
    caretOffset_ = std::min(caretOffset_, newCount);
}

void StyledText::handleTextChanged() {
    // Until scrolling and line geometry exist the whole client area is drawn again.
    redraw();
    updateSelection(lastTextChangeStart_, lastTextChangeReplaceCharCount_, lastTextChangeNewCharCount_);
}

bool StyledText::isLineDelimiter(int offset) {
    const int line = content_->getLineAtOffset(offset);
    return offset - content_->getOffsetAtLine(line) > static_cast<int>(content_->getLine(line).size());
}

void StyledText::setCaretOffset(int offset) {
    checkWidget();
    const int count = content_->getCharCount();
    if (count > 0 && offset != caretOffset_) {
        offset = std::clamp(offset, 0, count);
        if (isLineDelimiter(offset)) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
        caretOffset_ = offset;
        caretAlignment_ = 0;
        clearSelection(false);
    }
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

// Scrolling the selection into view comes with the line geometry.
void StyledText::setSelection(int start, int end) { setSelectionRange(start, end - start); }

void StyledText::setSelectionRange(int start, int length) {
    checkWidget();
    const int count = content_->getCharCount();
    start = std::clamp(start, 0, count);
    const int end = std::clamp(start + length, 0, count);
    length = end - start;
    if (isLineDelimiter(start) || isLineDelimiter(end)) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    setSelection(start, length, false);
}

void StyledText::selectAll() {
    checkWidget();
    setSelection(0, std::max(0, content_->getCharCount()));
}

void StyledText::resetSelection() {
    selection_ = Point(caretOffset_, caretOffset_);
    selectionAnchor_ = -1;
}

void StyledText::clearSelection(bool sendEvent) {
    const Point old = selection_;
    resetSelection();
    if (old.y > old.x) {
        redraw();
        if (sendEvent) sendSelectionEvent();
    }
}

void StyledText::sendSelectionEvent() {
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
    if (selection_.x == start && selection_.y == end &&
        ((!backward && selectionAnchor_ == start) || (backward && selectionAnchor_ == end)))
        return;
    clearSelection(sendEvent);
    if (backward) {
        selectionAnchor_ = end;
        caretOffset_ = start;
    } else {
        selectionAnchor_ = start;
        caretOffset_ = end;
    }
    selection_ = Point(start, end);
    caretAlignment_ = 0;
    redraw();
}

void StyledText::updateSelection(int start, int replacedLength, int newLength) {
    if (selection_.y <= start) return;
    if (selection_.x < start + replacedLength) {
        // The change overlaps the selection: it collapses behind the new text.
        setSelection(start + newLength, 0, true);
    } else {
        setSelection(selection_.x + newLength - replacedLength, selection_.y - selection_.x, true);
    }
}

void StyledText::checkRange(int start, int length) {
    const int count = content_->getCharCount();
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
    checkRange(start, end - start + 1);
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
    if (!isListening(StyledTextEvent::ExtendedModify)) return nullptr;
    auto event = make<StyledTextEvent>(content_.get());
    event->start = start;
    event->end = start + static_cast<int>(newText.size());
    event->text = content_->getTextRange(start, replacedLength);
    return event;
}

void StyledText::modifyContent(widgets::Event* event, bool updateCaret) {
    const auto alive = keepAlive(this);  // Verify and Modify listeners may dispose the widget
    event->doit = true;
    sendEventRecord(KIT::Verify, Ref<widgets::Event>(event));
    if (!event->doit || isDisposed()) return;
    const int replacedLength = event->end - event->start;
    Ref<StyledTextEvent> extended = extendedModifyEvent(event->start, replacedLength, event->text);
    content_->replaceTextRange(event->start, replacedLength, event->text);
    if (updateCaret) setSelection(event->start + static_cast<int>(event->text.size()), 0, true);
    sendEventRecord(KIT::Modify, Ref<widgets::Event>(event));
    if (extended && !isDisposed()) sendEventRecord(StyledTextEvent::ExtendedModify, extended);
}

void StyledText::setText(std::string_view text) {
    checkWidget();
    const auto alive = keepAlive(this);  // Verify and Modify listeners may dispose the widget
    auto event = make<widgets::Event>();
    event->start = 0;
    event->end = content_->getCharCount();
    event->text = std::string(text);
    sendEventRecord(KIT::Verify, event);
    if (!event->doit || isDisposed()) return;
    Ref<StyledTextEvent> extended = extendedModifyEvent(0, event->end, event->text);
    content_->setText(event->text);
    sendEventRecord(KIT::Modify, event);
    if (extended && !isDisposed()) sendEventRecord(StyledTextEvent::ExtendedModify, extended);
}

void StyledText::append(std::string_view text) {
    checkWidget();
    const int end = content_->getCharCount();
    replaceTextRange(end, 0, text);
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
        if (isSingleLine()) return out;
        out += delimiter;
    }
    if (i < text.size()) out.append(text.substr(i));
    return out;
}

void StyledText::setStyleRangesIn(int start, int length, const std::vector<Ref<StyleRange>>* styles, bool resetAll) {
    const int end = start + length;
    if (start < 0 || start > end) KIT::error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    if (styles) {
        if (end > content_->getCharCount()) KIT::error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
        int previousEnd = 0;
        for (const Ref<StyleRange>& s : *styles) {
            if (!s || s->length < 0 || s->start < previousEnd || s->start > content_->getCharCount() - s->length)
                KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
            previousEnd = s->start + s->length;
        }
    }
    if (resetAll) renderer_->setStyleRanges(std::nullopt, std::nullopt);
    else renderer_->updateRanges(start, length, length);
    if (styles && !styles->empty()) {
        std::vector<Ref<StyleRange>> copies;
        for (const Ref<StyleRange>& s : *styles) copies.push_back(s->clone());  // the caller keeps its own objects
        renderer_->setStyleRanges(std::nullopt, copies);
    }
    renderer_->reset(0, renderer_->getLineCount());
    redraw();
}

void StyledText::setStyleRange(Ref<StyleRange> range) {
    checkWidget();
    if (isListening(StyledTextEvent::LineGetStyle)) return;
    if (!range) {
        setStyleRangesIn(0, 0, nullptr, true);
    } else if (range->isUnstyled()) {
        setStyleRangesIn(range->start, range->length, nullptr, false);
    } else {
        const std::vector<Ref<StyleRange>> one{range};
        setStyleRangesIn(range->start, 0, &one, false);
    }
}

void StyledText::setStyleRanges(const std::vector<Ref<StyleRange>>& styles) {
    checkWidget();
    if (isListening(StyledTextEvent::LineGetStyle)) return;
    setStyleRangesIn(0, 0, &styles, true);
}

std::vector<Ref<StyleRange>> StyledText::getStyleRanges() {
    checkWidget();
    return renderer_->getStyleRanges(0, content_->getCharCount(), StyledTextRenderer::Spans::include);
}

Ref<StyleRange> StyledText::getStyleRangeAtOffset(int offset) {
    checkWidget();
    if (offset < 0 || offset >= content_->getCharCount()) KIT::error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    const auto styles = renderer_->getStyleRanges(offset, 1, StyledTextRenderer::Spans::include);
    return styles.empty() ? nullptr : styles.front();
}

void StyledText::addModifyListener(events::ModifyListener* listener) { addTypedListeners(listener, {KIT::Modify}); }
void StyledText::removeModifyListener(events::ModifyListener* listener) { removeTypedListeners(listener, {KIT::Modify}); }
void StyledText::addVerifyListener(events::VerifyListener* listener) { addTypedListeners(listener, {KIT::Verify}); }
void StyledText::removeVerifyListener(events::VerifyListener* listener) { removeTypedListeners(listener, {KIT::Verify}); }

void StyledText::addExtendedModifyListener(ExtendedModifyListener* listener) {
    checkWidget();
    if (!listener) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    addListener(StyledTextEvent::ExtendedModify, make<StyledTextListener>(listener).get());
}

void StyledText::removeExtendedModifyListener(ExtendedModifyListener* listener) {
    checkWidget();
    if (!listener) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    removeTypedListeners(listener, {StyledTextEvent::ExtendedModify});
}

Point StyledText::computeSize(int wHint, int hHint, bool) {
    checkWidget();
    const int lines = isSingleLine() ? 1 : content_->getLineCount();
    int width = 0;
    int height = 0;
    if (wHint == KIT::DEFAULT || hHint == KIT::DEFAULT) {
        renderer_->calculate(0, lines);
        width = renderer_->getWidth();
        height = lines * renderer_->getLineHeight();
    }
    // An empty widget still asks for some room.
    if (width == 0) width = 64;
    if (height == 0) height = 64;
    if (wHint != KIT::DEFAULT) width = wHint;
    if (hHint != KIT::DEFAULT) height = hHint;
    const Rectangle trim = computeTrim(0, 0, width + leftMargin_ + rightMargin_, height + topMargin_ + bottomMargin_);
    return Point(trim.width, trim.height);
}

void StyledText::setFont(graphics::Font* font) {
    checkWidget();
    Canvas::setFont(font);
    renderer_->setFont(getFont(), tabLength_);
    renderer_->reset(0, renderer_->getLineCount());
    redraw();
}

void StyledText::handlePaint(widgets::Event* event) {
    const Rectangle client = getClientArea();
    if (event->width == 0 || event->height == 0 || client.width == 0 || client.height == 0) return;
    graphics::GC* gc = event->gc.get();
    const Ref<graphics::Color> background = getBackground();
    const Ref<graphics::Color> foreground = getForeground();
    gc->setBackground(background.get());
    gc->fillRectangle(client.x, client.y, client.width, client.height);
    gc->setForeground(foreground.get());
    const int endY = event->y + event->height;
    const int lines = isSingleLine() ? 1 : content_->getLineCount();
    int y = topMargin_;
    for (int line = 0; line < lines && y < endY; ++line) {
        const Ref<graphics::TextLayout> layout = renderer_->getTextLayoutWith(line, KIT::LEFT_TO_RIGHT, -1, 0);
        const int height = layout->getBounds().height;
        if (y + height > event->y) {
            if (const Ref<graphics::Color> lineBackground = renderer_->getLineBackground(line, nullptr)) {
                gc->setBackground(lineBackground.get());
                gc->fillRectangle(client.x, y, client.width, height);
                gc->setBackground(background.get());
            }
            const int lineOffset = content_->getOffsetAtLine(line);
            const int selectionStart = selection_.x - lineOffset;
            const int selectionEnd = selection_.y - lineOffset;
            const int lineLength = static_cast<int>(layout->getText().size());
            if (selectionStart == selectionEnd || selectionEnd <= 0 || selectionStart > lineLength - 1) {
                layout->draw(gc, leftMargin_, y);
            } else {
                const Ref<graphics::Color> selectionForeground = getDisplay()->getSystemColor(KIT::COLOR_LIST_SELECTION_TEXT);
                const Ref<graphics::Color> selectionBackground = getDisplay()->getSystemColor(KIT::COLOR_LIST_SELECTION);
                layout->drawWithSelection(gc, leftMargin_, y, std::max(0, selectionStart),
                                          std::min(lineLength, selectionEnd) - 1, selectionForeground.get(),
                                          selectionBackground.get());
            }
        }
        renderer_->disposeTextLayout(layout);
        y += height;
    }
}

void StyledText::handleDispose(widgets::Event*) {
    if (content_ && textChangeListener_) content_->removeTextChangeListener(textChangeListener_.get());
    if (textChangeListener_) textChangeListener_->detach();
    if (renderer_) renderer_->dispose();
    renderer_ = nullptr;
    content_ = nullptr;
    textChangeListener_ = nullptr;
}

}  // namespace kit::custom
