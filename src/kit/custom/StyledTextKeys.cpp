// Keys, key bindings and the editing actions of the styled text.
#include <algorithm>
#include <utility>

#include "kit/KIT.h"
#include "kit/custom/StyledText.h"
#include "kit/custom/StyledTextEvent.h"
#include "kit/internal/Compatibility.h"
#include "kit/kithelper/strings.h"

namespace kit::custom {

namespace {

// These bits split a key into its modifiers and its character in setKeyBinding. In handleKey they
// pick out the bare Alt or Ctrl chords that type nothing.
constexpr int MODIFIER_MASK = KIT::ALT | KIT::SHIFT | KIT::CTRL | KIT::COMMAND;
constexpr int CLUSTER = KIT::MOVEMENT_CLUSTER;
constexpr int WORD = KIT::MOVEMENT_WORD;
// Action values reused only as direction tokens for doSelection. They are compared for equality
// and never invoked.
constexpr int BACKWARD = StyledText::Action::COLUMN_PREVIOUS;  // selection growth directions
constexpr int FORWARD = StyledText::Action::COLUMN_NEXT;

}  // namespace

// In a MIRRORED widget next and previous swap, so the right arrow moves back. Every pair goes
// through setKeyBinding, which is how Ctrl+X, Ctrl+C and Ctrl+V end up bound in both letter cases.
void StyledText::createKeyBindings() {
    using A = Action;
    const bool mirrored = (getStyle() & KIT::MIRRORED) != 0;
    const int next = mirrored ? KIT::ARROW_LEFT : KIT::ARROW_RIGHT;
    const int previous = mirrored ? KIT::ARROW_RIGHT : KIT::ARROW_LEFT;
    const std::pair<int, int> bindings[] = {
        {KIT::ARROW_UP, A::LINE_UP},
        {KIT::ARROW_DOWN, A::LINE_DOWN},
        {KIT::HOME, A::LINE_START},
        {KIT::END, A::LINE_END},
        {KIT::HOME | KIT::CTRL, A::TEXT_START},
        {KIT::END | KIT::CTRL, A::TEXT_END},
        {next | KIT::CTRL, A::WORD_NEXT},
        {previous | KIT::CTRL, A::WORD_PREVIOUS},
        {KIT::PAGE_UP, A::PAGE_UP},
        {KIT::PAGE_DOWN, A::PAGE_DOWN},
        {KIT::PAGE_UP | KIT::CTRL, A::WINDOW_START},
        {KIT::PAGE_DOWN | KIT::CTRL, A::WINDOW_END},
        {next, A::COLUMN_NEXT},
        {previous, A::COLUMN_PREVIOUS},
        {KIT::ARROW_UP | KIT::SHIFT, A::SELECT_LINE_UP},
        {KIT::ARROW_DOWN | KIT::SHIFT, A::SELECT_LINE_DOWN},
        {KIT::HOME | KIT::SHIFT, A::SELECT_LINE_START},
        {KIT::END | KIT::SHIFT, A::SELECT_LINE_END},
        {KIT::HOME | KIT::CTRL | KIT::SHIFT, A::SELECT_TEXT_START},
        {KIT::END | KIT::CTRL | KIT::SHIFT, A::SELECT_TEXT_END},
        {next | KIT::CTRL | KIT::SHIFT, A::SELECT_WORD_NEXT},
        {previous | KIT::CTRL | KIT::SHIFT, A::SELECT_WORD_PREVIOUS},
        {KIT::PAGE_UP | KIT::SHIFT, A::SELECT_PAGE_UP},
        {KIT::PAGE_DOWN | KIT::SHIFT, A::SELECT_PAGE_DOWN},
        {KIT::PAGE_UP | KIT::CTRL | KIT::SHIFT, A::SELECT_WINDOW_START},
        {KIT::PAGE_DOWN | KIT::CTRL | KIT::SHIFT, A::SELECT_WINDOW_END},
        {next | KIT::SHIFT, A::SELECT_COLUMN_NEXT},
        {previous | KIT::SHIFT, A::SELECT_COLUMN_PREVIOUS},
        {'X' | KIT::CTRL, A::CUT},
        {'C' | KIT::CTRL, A::COPY},
        {'V' | KIT::CTRL, A::PASTE},
        {KIT::DEL | KIT::SHIFT, A::CUT},
        {KIT::INSERT | KIT::CTRL, A::COPY},
        {KIT::INSERT | KIT::SHIFT, A::PASTE},
        {KIT::BS | KIT::SHIFT, A::DELETE_PREVIOUS},
        {KIT::BS, A::DELETE_PREVIOUS},
        {KIT::DEL, A::DELETE_NEXT},
        {KIT::BS | KIT::CTRL, A::DELETE_WORD_PREVIOUS},
        {KIT::DEL | KIT::CTRL, A::DELETE_WORD_NEXT},
        {KIT::INSERT, A::TOGGLE_OVERWRITE},
    };
    for (const auto& [key, action] : bindings) setKeyBinding(key, action);
}

// An action of 0 removes the binding instead of storing it. Example: 'x'|CTRL gives character 'x'
// and ch 'x', a letter, so both 'X'|CTRL and 'x'|CTRL are bound.
void StyledText::setKeyBinding(int key, int action) {
    checkWidget();
    const int modifiers = key & MODIFIER_MASK;
    // The letter rule is for characters that are their own low byte: a key
    // code (KEYPAD_CR's low byte is 'P') or a wider character binds as given.
    const int character = key & ~MODIFIER_MASK;
    const char32_t ch = static_cast<char32_t>(character & 0xFF);
    std::vector<int> keys;
    // The first test fails when the character has bits above its low byte. Such a key is bound
    // only as given, even if its low byte happens to be a letter.
    if (character == static_cast<int>(ch) && internal::Compatibility::isLetter(ch)) {
        keys = {static_cast<int>(kithelper::utils::toUpperCaseChar(ch)) | modifiers,
                static_cast<int>(kithelper::utils::toLowerCaseChar(ch)) | modifiers};
    } else {
        keys = {key};
    }
    for (int k : keys) {
        if (action == 0)
            keyActionMap_.erase(k);
        else
            keyActionMap_[k] = action;
    }
}

// 0 means unbound. handleKey takes 0 as "no action" and goes on to type the character.
int StyledText::getKeyBinding(int key) {
    checkWidget();
    const auto it = keyActionMap_.find(key);
    return it == keyActionMap_.end() ? 0 : it->second;
}

void StyledText::setTextLimit(int limit) {
    checkWidget();
    // Only 0 is refused. doContent enforces the limit only when it is positive, so a negative
    // limit means no limit.
    if (limit == 0) KIT::error(KIT::ERROR_ARGUMENT_ZERO);
    textLimit_ = limit;
}

int StyledText::getTextLimit() {
    checkWidget();
    return textLimit_;
}

// clipboardSelection_ is taken only when it is empty, so it holds the selection from the first key
// down until the next key up. A VerifyKey listener can set doit to false to swallow the key. If a
// listener disposed the widget, the key is dropped as well.
void StyledText::handleKeyDown(widgets::Event* event) {
    if (!clipboardSelection_) clipboardSelection_ = selection_;
    auto verify = make<StyledTextEvent>(content_.get());
    verify->character = event->character;
    verify->keyCode = event->keyCode;
    verify->stateMask = event->stateMask;
    sendEventRecord(StyledTextEvent::VerifyKey, verify);
    if (verify->doit && !isDisposed()) handleKey(event);
}

// The reset runs on every key up, so the next key down records a fresh starting selection.
void StyledText::handleKeyUp(widgets::Event*) {
    // A selection made with keys is offered to the selection clipboard (where the platform has one).
    if (clipboardSelection_ && *clipboardSelection_ != selection_) offerSelection();
    clipboardSelection_.reset();
}

void StyledText::handleKey(widgets::Event* event) {
    caretAlignment_ = 0;
    // The first half of a pair waits only for the very next key.
    const char16_t highHalf = std::exchange(highHalf_, u'\0');
    int action = 0;
    // A keyCode of 0 means a character key, so the binding is looked up by character plus state
    // mask.
    if (event->keyCode == 0) {
        action = getKeyBinding(event->character | event->stateMask);
        // Ctrl with a letter arrives as a control character: look up the letter.
        if (action == 0 && (event->stateMask & KIT::CTRL) && event->character < 0x20)
            action = getKeyBinding((event->character + 0x40) | event->stateMask);
    } else {
        action = getKeyBinding(event->keyCode | event->stateMask);
    }
    if (action != 0) {
        invokeAction(action);
        return;
    }
    // Unbound chords of exactly Alt, Ctrl, Alt+Shift or Ctrl+Shift type nothing. Other mixes such
    // as Ctrl+Alt fall through and may still insert a character.
    const int modifiers = event->stateMask & MODIFIER_MASK;
    if (modifiers == KIT::ALT || modifiers == KIT::CTRL || modifiers == (KIT::ALT | KIT::SHIFT) ||
        modifiers == (KIT::CTRL | KIT::SHIFT))
        return;
    char32_t c = event->character;
    // A character beyond one UTF-16 unit comes as two keys, its halves (two
    // WM_CHARs, or one KeyDown per unit from the input method's commit): it
    // is typed once, whole, at its second half. A half alone is no character.
    if (c >= 0xD800 && c <= 0xDBFF) {
        highHalf_ = static_cast<char16_t>(c);
        return;
    }
    if (c >= 0xDC00 && c <= 0xDFFF) {
        if (highHalf == 0) return;
        // Example: halves 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x10000 + 0xF400
        // + 0x200 = 0x1F600.
        c = 0x10000 + ((char32_t{highHalf} - 0xD800) << 10) + (c - 0xDC00);
    }
    // Only characters above 0x1F other than DEL, plus CR, LF and TAB, are typed. Other control
    // characters are dropped.
    if ((c > 0x1F && c != KIT::DEL) || c == KIT::CR || c == KIT::LF || c == KIT::TAB) {
        // keepAlive holds the widget across doContent, so isDisposed can still be asked before
        // update.
        const auto alive = keepAlive(this);  // Verify, Modify and Selection listeners may dispose the widget
        doContent(c);
        if (!isDisposed()) update();
    }
}

// Escape and page traversal always go ahead. Return and Tab traverse only in a single-line or
// non-editable widget, or with a modifier held. Otherwise doit is left untouched.
void StyledText::handleTraverse(widgets::Event* event) {
    switch (event->detail) {
    case KIT::TRAVERSE_ESCAPE:
    case KIT::TRAVERSE_PAGE_NEXT:
    case KIT::TRAVERSE_PAGE_PREVIOUS: event->doit = true; break;
    case KIT::TRAVERSE_RETURN:
    case KIT::TRAVERSE_TAB_NEXT:
    case KIT::TRAVERSE_TAB_PREVIOUS:
        if (isSingleLine() || !editable_ || (event->stateMask & MODIFIER_MASK)) event->doit = true;
        break;
    default: break;
    }
}

// In a non-editable widget the edit is dropped with no sign to the caller.
void StyledText::sendKeyEvent(widgets::Event* event) {
    if (editable_) modifyContent(event, true);
}

// start and end default to the selection, so a typed character replaces the selected text. A line
// break in a single-line widget is ignored. Otherwise it inserts the content's line delimiter.
void StyledText::doContent(char32_t character) {
    auto event = make<widgets::Event>();
    event->start = selection_.x;
    event->end = selection_.y;
    if (character == KIT::CR || character == KIT::LF) {
        if (isSingleLine()) return;
        event->text = content_->getLineDelimiter();
    } else {
        event->text = kithelper::utils::encodeCodePoint(character);
        const int line = content_->getLineAtOffset(caretOffset_);
        const int lineEnd = lineEndOffset(line);
        // Overwrite replaces the whole character after the caret, whatever its encoded length.
        if (selection_.x == selection_.y && overwrite_ && character != KIT::TAB && caretOffset_ < lineEnd)
            event->end = getClusterNext(caretOffset_, line);
    }
    // The check is on the count left after the replaced range is taken out. Limit 10 with 10
    // characters and no selection: 10 >= 10, dropped. With a 2-character selection: 8 < 10, it
    // goes ahead.
    if (textLimit_ > 0 && content_->getCharCount() - (event->end - event->start) >= textLimit_) return;
    sendKeyEvent(event.get());
}

// Empty or inverted ranges do nothing. Deletion is an event with only start and end set.
void StyledText::deleteRange(int start, int end) {
    if (start >= end) return;
    auto event = make<widgets::Event>();
    event->start = start;
    event->end = end;
    sendKeyEvent(event.get());
}

// A non-empty selection is deleted first. At offset 0 with no selection nothing happens.
void StyledText::doBackspace() {
    if (selection_.y > selection_.x) return deleteRange(selection_.x, selection_.y);
    if (caretOffset_ == 0) return;
    const int line = content_->getLineAtOffset(caretOffset_);
    const int lineOffset = content_->getOffsetAtLine(line);
    // Deleting from the previous line's text end removes the whole delimiter, even a two-character
    // one.
    if (caretOffset_ == lineOffset) {
        // At a line start the whole delimiter before it goes.
        deleteRange(lineEndOffset(line - 1), caretOffset_);
    } else {
        deleteRange(getClusterPrevious(caretOffset_, line), caretOffset_);
    }
}

// At a line end the range runs to the next line's start, which removes the delimiter. At the end
// of the text nothing is deleted.
void StyledText::doDelete() {
    if (selection_.y > selection_.x) return deleteRange(selection_.x, selection_.y);
    if (caretOffset_ >= content_->getCharCount()) return;
    const int line = content_->getLineAtOffset(caretOffset_);
    const int lineEnd = lineEndOffset(line);
    if (caretOffset_ == lineEnd)
        deleteRange(caretOffset_, content_->getOffsetAtLine(line + 1));
    else
        deleteRange(caretOffset_, getClusterNext(caretOffset_, line));
}

// With a selection this deletes the selection, not a word.
void StyledText::doDeleteWordNext() {
    if (selection_.y > selection_.x) return doDelete();
    deleteRange(caretOffset_, getWordNext(caretOffset_, WORD));
}

void StyledText::doDeleteWordPrevious() {
    if (selection_.y > selection_.x) return doBackspace();
    deleteRange(getWordPrevious(caretOffset_, WORD), caretOffset_);
}

// Turns the text offset into one within the line, asks that line's layout for the next or previous
// stop of the given movement, and turns it back.
int StyledText::layoutOffset(int offset, int lineIndex, int movement, Direction direction) {
    const int lineOffset = content_->getOffsetAtLine(lineIndex);
    const LineLayout layout(*renderer_, lineIndex);
    const int inLine = direction == Direction::next ? layout->getNextOffset(offset - lineOffset, movement)
                                                    : layout->getPreviousOffset(offset - lineOffset, movement);
    return inLine + lineOffset;
}

// Line start plus the length of the text getLine returns. doDelete and doCursorNext treat it as
// the point before the delimiter.
int StyledText::lineEndOffset(int lineIndex) {
    return content_->getOffsetAtLine(lineIndex) + static_cast<int>(content_->getLine(lineIndex).size());
}

int StyledText::getClusterNext(int offset, int lineIndex) {
    return layoutOffset(offset, lineIndex, CLUSTER, Direction::next);
}

int StyledText::getClusterPrevious(int offset, int lineIndex) {
    return layoutOffset(offset, lineIndex, CLUSTER, Direction::previous);
}

// At or past the end the offset stays and the last line is reported. At a line end it jumps to the
// next line's start. Otherwise the layout decides. The result is then offered to WordNext
// listeners.
int StyledText::getWordNext(int offset, int movement) {
    int line = 0;
    int newOffset = offset;
    if (offset >= content_->getCharCount()) {
        line = content_->getLineCount() - 1;
    } else {
        line = content_->getLineAtOffset(offset);
        newOffset = offset >= lineEndOffset(line) ? content_->getOffsetAtLine(line + 1)
                                                  : layoutOffset(offset, line, movement, Direction::next);
    }
    return sendWordBoundaryEvent(StyledTextEvent::WordNext, movement, offset, newOffset, content_->getLine(line),
                                 content_->getOffsetAtLine(line));
}

int StyledText::getWordPrevious(int offset, int movement) {
    int line = 0;
    int newOffset = 0;
    if (offset > 0) {
        line = content_->getLineAtOffset(offset);
        newOffset = offset == content_->getOffsetAtLine(line)
                        ? lineEndOffset(line - 1)
                        : layoutOffset(offset, line, movement, Direction::previous);
    }
    return sendWordBoundaryEvent(StyledTextEvent::WordPrevious, movement, offset, newOffset, content_->getLine(line),
                                 content_->getOffsetAtLine(line));
}

// Only stores the caret offset and alignment; redrawing and showing the caret are left to the
// caller. Backward moves and wrap starts pass 1, others 0.
void StyledText::moveCaret(int offset, int alignment) {
    caretOffset_ = offset;
    caretAlignment_ = alignment;
}

// The anchor is taken from selection_.x on the first selecting move. Example: selection [5,5]
// gives anchor 5. A backward move to 3 gives [3,5]. A forward move to 8 then resets x to the
// anchor and gives [5,8].
void StyledText::doSelection(int direction) {
    const graphics::Point old = selection_;
    if (selectionAnchor_ == -1) selectionAnchor_ = selection_.x;
    if (direction == BACKWARD) {
        if (caretOffset_ < selection_.x) {
            if (selection_.y != selectionAnchor_) selection_.y = selectionAnchor_;  // direction reversal
            selection_.x = caretOffset_;
        } else if (selectionAnchor_ == selection_.x && caretOffset_ < selection_.y) {
            selection_.y = caretOffset_;
        }
    } else {
        if (caretOffset_ > selection_.y) {
            if (selection_.x != selectionAnchor_) selection_.x = selectionAnchor_;
            selection_.y = caretOffset_;
        } else if (selectionAnchor_ == selection_.y && caretOffset_ > selection_.x) {
            selection_.x = caretOffset_;
        }
    }
    // For [3,5] becoming [5,8], the start redraw covers 3..5 (length 2) and the end redraw covers
    // 5..8 (length 3).
    if (!(old == selection_)) {
        // Only the ends that moved are drawn again.
        const int startFrom = std::min(old.x, selection_.x);
        const int endFrom = std::min(old.y, selection_.y);
        internalRedrawRange(startFrom, std::max(old.x, selection_.x) - startFrom);
        internalRedrawRange(endFrom, std::max(old.y, selection_.y) - endFrom);
        sendSelectionEvent();
    }
}

void StyledText::doCursorPrevious(bool select) {
    if (!select && selection_.y > selection_.x) return moveCaret(selection_.x, 1);
    const int line = content_->getLineAtOffset(caretOffset_);
    const int lineOffset = content_->getOffsetAtLine(line);
    if (caretOffset_ > lineOffset)
        moveCaret(getClusterPrevious(caretOffset_, line), 1);
    else if (line > 0)
        moveCaret(lineEndOffset(line - 1), 1);
}

// Without select, an existing selection collapses to its end. On the last line, or in a
// single-line widget, the caret stops at the line end.
void StyledText::doCursorNext(bool select) {
    if (!select && selection_.y > selection_.x) return moveCaret(selection_.y, 0);
    const int line = content_->getLineAtOffset(caretOffset_);
    const int lineEnd = lineEndOffset(line);
    if (caretOffset_ < lineEnd) {
        const int next = getClusterNext(caretOffset_, line);
        // At a wrap point the caret goes to the start of the next visual line.
        const std::vector<int> offsets = LineLayout(*renderer_, line)->getLineOffsets();
        const int inLine = next - content_->getOffsetAtLine(line);
        // The search skips the first and last line offsets, so only inner wrap points count.
        // Example: offsets {0,40,75} with next at 40 gives alignment 1.
        const bool startsVisualLine = std::find(offsets.begin() + 1, offsets.end() - 1, inLine) != offsets.end() - 1;
        moveCaret(next, startsVisualLine ? 1 : 0);
    } else if (!isSingleLine() && line + 1 < content_->getLineCount())
        moveCaret(content_->getOffsetAtLine(line + 1), 0);
}

void StyledText::doWordPrevious(bool select) {
    if (!select && selection_.y > selection_.x) return moveCaret(selection_.x, 1);
    moveCaret(getWordPrevious(caretOffset_, WORD), 1);
}

void StyledText::doWordNext(bool select) {
    if (!select && selection_.y > selection_.x) return moveCaret(selection_.y, 0);
    const int next = getWordNext(caretOffset_, WORD);
    // A single-line widget never moves to another line.
    if (isSingleLine() && content_->getLineAtOffset(next) != content_->getLineAtOffset(caretOffset_)) return;
    moveCaret(next, 1);
}

void StyledText::doLineStart() {
    const int line = content_->getLineAtOffset(caretOffset_);
    int start = content_->getOffsetAtLine(line);
    // With word wrap, the start is that of the visual line holding the caret, not of the whole
    // line.
    if (wordWrap_) {
        const LineLayout layout(*renderer_, line);
        const int visualLine = getVisualLineIndex(layout.get(), caretOffset_ - start);
        start += layout->getLineOffsets()[static_cast<size_t>(visualLine)];
    }
    if (caretOffset_ > start) moveCaret(start, 1);
}

void StyledText::doLineEnd() {
    const int line = content_->getLineAtOffset(caretOffset_);
    int end = lineEndOffset(line);
    if (wordWrap_) {
        const int lineOffset = content_->getOffsetAtLine(line);
        const LineLayout layout(*renderer_, line);
        const int visualLine = getVisualLineIndex(layout.get(), caretOffset_ - lineOffset);
        end = lineOffset + layout->getLineOffsets()[static_cast<size_t>(visualLine) + 1];
        // Inside the line the end of a visual line is the next one's start, after its last character.
        if (visualLine + 1 < layout->getLineCount()) end = std::min(end, lineEndOffset(line));
    }
    if (caretOffset_ < end) moveCaret(end, 0);
}

// updateCaretDirection_ is set before every action. Plain moves clear the selection afterwards;
// selecting moves pass BACKWARD or FORWARD to doSelection. Unknown actions are ignored.
void StyledText::invokeAction(int action) {
    checkWidget();
    updateCaretDirection_ = true;
    using A = Action;
    // Moves that only place the caret; the selection follows after.
    const auto textEnd = [this] {
        if (isSingleLine())
            doLineEnd();
        else if (caretOffset_ < content_->getCharCount())
            moveCaret(content_->getCharCount(), 0);
    };
    switch (action) {
    case A::LINE_UP:
        doLineUp(false);
        clearSelection(true);
        break;
    case A::LINE_DOWN:
        doLineDown(false);
        clearSelection(true);
        break;
    case A::PAGE_UP:
        doPageUp(false, -1);
        clearSelection(true);
        break;
    case A::PAGE_DOWN:
        doPageDown(false, -1);
        clearSelection(true);
        break;
    case A::WINDOW_START:
        doPageStart();
        clearSelection(true);
        break;
    case A::WINDOW_END:
        doPageEnd();
        clearSelection(true);
        break;
    // Only the column, word, line-end and text moves call showCaret in this switch; the line, page
    // and window moves do not.
    case A::COLUMN_PREVIOUS:
        doCursorPrevious(false);
        showCaret();
        clearSelection(true);
        break;
    case A::COLUMN_NEXT:
        doCursorNext(false);
        showCaret();
        clearSelection(true);
        break;
    case A::WORD_PREVIOUS:
        doWordPrevious(false);
        showCaret();
        clearSelection(true);
        break;
    case A::WORD_NEXT:
        doWordNext(false);
        showCaret();
        clearSelection(true);
        break;
    case A::LINE_START:
        doLineStart();
        showCaret();
        clearSelection(true);
        break;
    case A::LINE_END:
        doLineEnd();
        showCaret();
        clearSelection(true);
        break;
    case A::TEXT_START:
        if (caretOffset_ > 0) moveCaret(0, 0);
        showCaret();
        clearSelection(true);
        break;
    case A::TEXT_END:
        textEnd();
        showCaret();
        clearSelection(true);
        break;
    // These helpers do their own selection update; the switch adds no doSelection for them.
    case A::SELECT_LINE_UP: doSelectionLineUp(); break;
    case A::SELECT_LINE_DOWN: doSelectionLineDown(); break;
    case A::SELECT_PAGE_UP: doSelectionPageUp(-1); break;
    case A::SELECT_PAGE_DOWN: doSelectionPageDown(-1); break;
    case A::SELECT_WINDOW_START:
        doPageStart();
        doSelection(BACKWARD);
        break;
    case A::SELECT_WINDOW_END:
        doPageEnd();
        doSelection(FORWARD);
        break;
    case A::SELECT_COLUMN_PREVIOUS:
        doCursorPrevious(true);
        showCaret();
        doSelection(BACKWARD);
        break;
    case A::SELECT_COLUMN_NEXT:
        doCursorNext(true);
        showCaret();
        doSelection(FORWARD);
        break;
    case A::SELECT_WORD_PREVIOUS:
        doWordPrevious(true);
        showCaret();
        doSelection(BACKWARD);
        break;
    case A::SELECT_WORD_NEXT:
        doWordNext(true);
        showCaret();
        doSelection(FORWARD);
        break;
    case A::SELECT_LINE_START:
        doLineStart();
        showCaret();
        doSelection(BACKWARD);
        break;
    case A::SELECT_LINE_END:
        doLineEnd();
        showCaret();
        doSelection(FORWARD);
        break;
    case A::SELECT_TEXT_START:
        if (caretOffset_ > 0) moveCaret(0, 0);
        showCaret();
        doSelection(BACKWARD);
        break;
    case A::SELECT_TEXT_END:
        textEnd();
        showCaret();
        doSelection(FORWARD);
        break;
    case A::SELECT_ALL: selectAll(); break;
    case A::CUT: cut(); break;
    case A::COPY: copy(); break;
    case A::PASTE: paste(); break;
    case A::DELETE_PREVIOUS: doBackspace(); break;
    case A::DELETE_NEXT: doDelete(); break;
    case A::DELETE_WORD_PREVIOUS: doDeleteWordPrevious(); break;
    case A::DELETE_WORD_NEXT: doDeleteWordNext(); break;
    // The flag changes what doContent does. When it is on and nothing is selected, a typed
    // character other than Tab replaces the cluster after the caret, unless the caret is at the
    // line end.
    case A::TOGGLE_OVERWRITE: overwrite_ = !overwrite_; break;
    default: break;
    }
}

}  // namespace kit::custom
