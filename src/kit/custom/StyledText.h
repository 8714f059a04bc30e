// A text widget drawn by the toolkit itself on a canvas: its text lives in a
// replaceable content object and is drawn line by line through its renderer
// with per-range styles.
//
// Built so far: construction, the content binding, the text operations with
// their Verify, Modify and ExtendedModify events, style ranges, sizing and
// painting. Caret movement, selection, keys, mouse, scrolling, word wrap,
// clipboard, input method, accessibility and printing are not here yet.
#pragma once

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
    static Ref<StyledText> create(widgets::Composite* parent, int style);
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

    virtual void addModifyListener(events::ModifyListener* listener);
    virtual void removeModifyListener(events::ModifyListener* listener);
    virtual void addVerifyListener(events::VerifyListener* listener);
    virtual void removeVerifyListener(events::VerifyListener* listener);
    virtual void addExtendedModifyListener(ExtendedModifyListener* listener);
    virtual void removeExtendedModifyListener(ExtendedModifyListener* listener);

protected:
    StyledText(widgets::Composite* parent, int style);

    virtual void modifyContent(widgets::Event* event, bool updateCaret);
    virtual void handlePaint(widgets::Event* event);
    virtual void handleDispose(widgets::Event* event);
    virtual void handleTextChanging(TextChangingEvent* event);
    virtual void handleTextChanged();
    virtual void handleTextSet();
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
    int lastTextChangeStart_ = 0;
    int lastTextChangeReplaceCharCount_ = 0;
    int lastTextChangeNewCharCount_ = 0;
};

}  // namespace kit::custom
