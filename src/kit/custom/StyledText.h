// A text widget drawn by the toolkit itself on a canvas: its text lives in a
// replaceable content object and is drawn line by line through its renderer
// with per-range styles.
//
// Built so far: construction, the content binding, the text operations with
// their Verify, Modify and ExtendedModify events, style ranges, sizing and
// painting. Caret movement, selection, keys, mouse, scrolling, word wrap,
// clipboard, input method, accessibility and printing are not here yet.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kit/custom/StyleRange.h"
#include "kit/custom/StyledTextContent.h"
#include "kit/custom/StyledTextRenderer.h"
#include "kit/widgets/Canvas.h"

namespace kit::events { class ModifyListener; class VerifyListener; }

namespace kit::custom {

class ExtendedModifyListener;
class StyledTextEvent;
class TextChangeListener;

class StyledText : public widgets::Canvas {
public:
    // Action codes of the key bindings.
    struct Action {
        static constexpr int LINE_UP = 0x1000001;
        static constexpr int LINE_DOWN = 0x1000002;
        static constexpr int COLUMN_PREVIOUS = 0x1000003;
        static constexpr int COLUMN_NEXT = 0x1000004;
        static constexpr int PAGE_UP = 0x1000005;
        static constexpr int PAGE_DOWN = 0x1000006;
        static constexpr int LINE_START = 0x1000007;
        static constexpr int LINE_END = 0x1000008;
        static constexpr int WORD_PREVIOUS = 0x1040003;
        static constexpr int WORD_NEXT = 0x1040004;
        static constexpr int WINDOW_START = 0x1040005;
        static constexpr int WINDOW_END = 0x1040006;
        static constexpr int TEXT_START = 0x1040007;
        static constexpr int TEXT_END = 0x1040008;
        static constexpr int SELECT_LINE_UP = 0x1020001;
        static constexpr int SELECT_LINE_DOWN = 0x1020002;
        static constexpr int SELECT_COLUMN_PREVIOUS = 0x1020003;
        static constexpr int SELECT_COLUMN_NEXT = 0x1020004;
        static constexpr int SELECT_PAGE_UP = 0x1020005;
        static constexpr int SELECT_PAGE_DOWN = 0x1020006;
        static constexpr int SELECT_LINE_START = 0x1020007;
        static constexpr int SELECT_LINE_END = 0x1020008;
        static constexpr int SELECT_WORD_PREVIOUS = 0x1060003;
        static constexpr int SELECT_WORD_NEXT = 0x1060004;
        static constexpr int SELECT_WINDOW_START = 0x1060005;
        static constexpr int SELECT_WINDOW_END = 0x1060006;
        static constexpr int SELECT_TEXT_START = 0x1060007;
        static constexpr int SELECT_TEXT_END = 0x1060008;
        static constexpr int CUT = 0x2007F;
        static constexpr int COPY = 0x1040009;
        static constexpr int PASTE = 0x1020009;
        static constexpr int SELECT_ALL = 0x40041;
        static constexpr int DELETE_PREVIOUS = 0x8;
        static constexpr int DELETE_NEXT = 0x7F;
        static constexpr int DELETE_WORD_PREVIOUS = 0x40008;
        static constexpr int DELETE_WORD_NEXT = 0x4007F;
        static constexpr int TOGGLE_OVERWRITE = 0x1000009;
    };

    static Ref<StyledText> create(widgets::Composite* parent, int style);
    // Out of line: the content adapter is complete only in StyledText.cpp.
    ~StyledText() override;
    // SINGLE drops the scroll bars, WRAP and MULTI; otherwise MULTI is set and
    // WRAP drops H_SCROLL. The widget paints every pixel itself.
    [[nodiscard]] static int checkStyle(int style);

    graphics::Point computeSize(int wHint, int hHint, bool changed) override;
    void setFont(graphics::Font* font) override;

    Ref<StyledTextContent> getContent();
    // Error 4 for null; caret, selection and styles start again.
    virtual void setContent(Ref<StyledTextContent> content);

    virtual int getCharCount();
    virtual std::string getText();
    // start .. end inclusive; error 6 outside the text.
    virtual std::string getText(int start, int end);
    virtual std::string getTextRange(int start, int length);
    // Error 6 outside 0 .. getLineCount() - 1.
    virtual std::string getLine(int lineIndex);
    virtual int getLineCount();
    virtual int getLineAtOffset(int offset);
    virtual int getOffsetAtLine(int lineIndex);
    virtual std::string getLineDelimiter();
    // The height of every line (line heights are fixed so far).
    virtual int getLineHeight();
    virtual int getCaretOffset();
    // Clamped into the text; error 5 inside a line delimiter. Collapses the selection.
    virtual void setCaretOffset(int offset);

    // Selection (start, end), and (start, length).
    virtual graphics::Point getSelection();
    virtual graphics::Point getSelectionRange();
    virtual int getSelectionCount();
    virtual std::string getSelectionText();
    virtual void setSelection(int start);
    virtual void setSelection(int start, int end);
    // Error 4 for null.
    virtual void setSelection(const graphics::Point* point);
    // Clamped into the text; a negative length puts the caret at the start.
    // Error 5 when an end lies inside a line delimiter.
    virtual void setSelectionRange(int start, int length);
    virtual void selectAll();
    virtual bool getEditable();
    virtual bool getDoubleClickEnabled();
    virtual void setDoubleClickEnabled(bool enabled);
    virtual void setEditable(bool editable);

    // Offered to the Verify listeners first; Modify (and ExtendedModify) after.
    virtual void setText(std::string_view text);
    virtual void append(std::string_view text);
    // Error 6 outside the text; the caret moves only when the text gets shorter than it.
    virtual void replaceTextRange(int start, int length, std::string_view text);
    // Every break made the content's line delimiter; a single-line widget keeps the first line.
    virtual std::string toContentLineDelimiters(std::string_view text);

    // Null clears every style; an unstyled range clears its span; otherwise
    // it is merged into the stored styles.
    virtual void setStyleRange(Ref<StyleRange> range);
    // Replaces every style with these (sorted, not overlapping, inside the text: else error 5).
    virtual void setStyleRanges(const std::vector<Ref<StyleRange>>& styles);
    virtual std::vector<Ref<StyleRange>> getStyleRanges();
    // The style at `offset`, or null; error 6 outside the text.
    virtual Ref<StyleRange> getStyleRangeAtOffset(int offset);

    // Key bindings: a letter key binds both cases; action 0 removes the binding.
    virtual void setKeyBinding(int key, int action);
    virtual int getKeyBinding(int key);
    // Performs one action; actions not built yet (line and page moves, the
    // clipboard) do nothing.
    virtual void invokeAction(int action);
    virtual void setTextLimit(int limit);
    virtual int getTextLimit();

    virtual void addModifyListener(events::ModifyListener* listener);
    virtual void removeModifyListener(events::ModifyListener* listener);
    virtual void addVerifyListener(events::VerifyListener* listener);
    virtual void removeVerifyListener(events::VerifyListener* listener);
    virtual void addExtendedModifyListener(ExtendedModifyListener* listener);
    virtual void removeExtendedModifyListener(ExtendedModifyListener* listener);

protected:
    StyledText(widgets::Composite* parent, int style);
    // The second phase of create, for subclasses' own factories.
    void finishCreation();

    virtual void modifyContent(widgets::Event* event, bool updateCaret);
    virtual void handlePaint(widgets::Event* event);
    virtual void handleDispose(widgets::Event* event);
    virtual void handleTextChanging(TextChangingEvent* event);
    virtual void handleTextChanged();
    virtual void handleTextSet();
    virtual void handleKeyDown(widgets::Event* event);
    virtual void handleKey(widgets::Event* event);
    virtual void handleTraverse(widgets::Event* event);
    virtual void handleMouseDown(widgets::Event* event);
    virtual void handleMouseMove(widgets::Event* event);
    virtual void handleMouseUp(widgets::Event* event);
    virtual void doContent(char32_t character);
    virtual void doBackspace();
    virtual void doDelete();
    virtual void doDeleteWordNext();
    virtual void doDeleteWordPrevious();
    void sendKeyEvent(widgets::Event* event);
    virtual void reset();
    bool isSingleLine() const;
    bool isLineDelimiter(int offset);
    void clearSelection(bool sendEvent);
    void resetSelection();
    void setSelection(int start, int length, bool sendEvent);
    void sendSelectionEvent();
    void updateSelection(int start, int replacedLength, int newLength);

private:
    class ContentAdapter;
    void createKeyBindings();
    enum class Direction { previous, next };
    // The line layout's next or previous boundary of `movement` from `offset`.
    int layoutOffset(int offset, int lineIndex, int movement, Direction direction);
    int lineEndOffset(int lineIndex);  // after the line's text, before its delimiter
    int getClusterNext(int offset, int lineIndex);
    int getClusterPrevious(int offset, int lineIndex);
    int getWordNext(int offset, int movement);
    int getWordPrevious(int offset, int movement);
    // Line geometry with fixed line heights and no scrolling yet.
    int getLinePixel(int lineIndex);
    int getLineIndex(int y);
    int getOffsetAtPoint(int x, int y);
    void doMouseLocationChange(int x, int y, bool select);
    void doMouseSelection();
    void moveCaret(int offset, int alignment);
    void doSelection(int direction);
    void doCursorPrevious(bool select);
    void doCursorNext(bool select);
    void doWordPrevious(bool select);
    void doWordNext(bool select);
    void doLineStart();
    void doLineEnd();
    void deleteRange(int start, int end);
    void installDefaultContent();
    void setStyleRangesIn(int start, int length, const std::vector<Ref<StyleRange>>* styles, bool resetAll);
    Ref<StyledTextEvent> extendedModifyEvent(int start, int replacedLength, const std::string& newText);
    void checkRange(int start, int length);

    Ref<StyledTextContent> content_;
    Ref<StyledTextRenderer> renderer_;
    Ref<ContentAdapter> textChangeListener_;
    int caretOffset_ = 0;
    int caretAlignment_ = 0;      // 0: after the previous character; 1: before the one at the offset
    graphics::Point selection_{0, 0};  // x = start, y = end
    int selectionAnchor_ = -1;    // fixed end of a selection being extended; -1 none
    bool editable_ = true;
    int tabLength_ = 4;
    int leftMargin_ = 0;
    int topMargin_ = 0;
    int rightMargin_ = 0;
    int bottomMargin_ = 0;
    int alignment_ = KIT::LEFT;
    std::map<int, int> keyActionMap_;
    bool overwrite_ = false;
    bool doubleClickEnabled_ = true;
    int clickCount_ = 0;  // clicks of the held button 1; 0 when none is held
    int textLimit_ = -1;
    int lastTextChangeStart_ = 0;
    int lastTextChangeReplaceCharCount_ = 0;
    int lastTextChangeNewCharCount_ = 0;
};

}  // namespace kit::custom
