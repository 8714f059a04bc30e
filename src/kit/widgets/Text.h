// The editable text field over the system "EDIT" class: single or multi-line,
// read-only, password, wrapping, with scroll bars, and a search field with a
// hint text.
//
// Every change of the content, by the program (append, insert, setText) or
// the user (typing, Backspace, Delete, Enter, cut, clear, paste, undo), is
// first offered to the Verify listeners, which may accept it, refuse it or
// replace the text; a Modify event follows once the native text changed.
//
// Texts cross this interface as UTF-8 with CR LF line ends; offsets (caret,
// selection, ranges) count UTF-16 units of the native text, so a character
// of the basic plane counts one whatever its UTF-8 length.
#pragma once

#include <string>
#include <string_view>

#include "kit/widgets/Scrollable.h"

namespace kit::events {
class ModifyListener;
class SelectionListener;
class VerifyListener;
}  // namespace kit::events

namespace kit::widgets {

class Text : public Scrollable {
public:
    static constexpr const char* DELIMITER = "\r\n";

    static Ref<Text> create(Composite* parent, int style);
    static int checkStyle(int style);

    // ---- Content ------------------------------------------------------------------
    virtual void append(std::string_view text);
    virtual void insert(std::string_view text);
    virtual void setText(std::string_view text);
    virtual std::string getText();
    // Offsets start..end inclusive, clamped to the text.
    virtual std::string getTextRange(int start, int end);
    virtual int getCharCount();
    virtual int getLineCount();
    virtual std::string getLineDelimiter() {
        checkWidget();
        return DELIMITER;
    }
    virtual int getLineHeight();
    virtual int getCaretLineNumber();
    virtual int getCaretPosition();
    virtual graphics::Point getCaretLocation();
    virtual int getOffsetAt(const graphics::Point* point);

    // ---- Selection ----------------------------------------------------------------
    virtual graphics::Point getSelection();
    virtual int getSelectionCount();
    virtual std::string getSelectionText();
    virtual void setSelection(int offset);
    virtual void setSelectionRange(int start, int end);
    virtual void setSelectionPoint(const graphics::Point* selection);
    virtual void clearSelection();
    virtual void selectAll();
    virtual void showSelection();
    virtual void copy();
    virtual void cut();
    virtual void paste();

    // ---- Settings -----------------------------------------------------------------
    virtual bool getEditable();
    virtual void setEditable(bool editable);
    virtual char getEchoChar();
    virtual void setEchoChar(char echo);
    virtual bool getDoubleClickEnabled();
    virtual void setDoubleClickEnabled(bool enabled);
    virtual int getTabs();
    virtual void setTabs(int tabs);
    // In UTF-16 units; error 7 for 0.
    virtual int getTextLimit();
    virtual void setTextLimit(int limit);
    virtual int getTopIndex();
    virtual void setTopIndex(int index);
    virtual int getTopPixel();
    virtual int getOrientation();
    virtual void setOrientation(int orientation);
    virtual std::string getCueBanner();
    virtual void setCueBanner(std::string_view text);

    // ---- Listeners ----------------------------------------------------------------
    virtual void addModifyListener(events::ModifyListener* listener);
    virtual void removeModifyListener(events::ModifyListener* listener);
    virtual void addVerifyListener(events::VerifyListener* listener);
    virtual void removeVerifyListener(events::VerifyListener* listener);
    virtual void addSelectionListener(events::SelectionListener* listener);
    virtual void removeSelectionListener(events::SelectionListener* listener);

    // ---- Overrides ----------------------------------------------------------------
    graphics::Point computeSize(int wHint, int hHint, bool changed) override;
    graphics::Rectangle computeTrim(int x, int y, int width, int height) override;
    int defaultBackground() override;
    void setFont(graphics::Font* font) override;
    void setRedraw(bool redraw) override;
    bool sendKeyEventRecord(EventType type, int msg, WPARAM wParam, LPARAM lParam, Event* event) override;

    std::wstring windowClass() override { return L"EDIT"; }
    WNDPROC windowClassProc() override;
    LRESULT callWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    LRESULT windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    Result onChar(WPARAM wParam, LPARAM lParam) override;
    Result onImeChar(WPARAM wParam, LPARAM lParam) override;
    Result onKeyDown(WPARAM wParam, LPARAM lParam) override;
    Result onEraseBkgnd(WPARAM wParam, LPARAM lParam) override;
    Result onClear(WPARAM wParam, LPARAM lParam) override;
    Result onCut(WPARAM wParam, LPARAM lParam) override;
    Result onGetDlgCode(WPARAM wParam, LPARAM lParam) override;
    Result onLButtonDblClk(WPARAM wParam, LPARAM lParam) override;
    Result onPaste(WPARAM wParam, LPARAM lParam) override;
    Result onUndo(WPARAM wParam, LPARAM lParam) override;
    Result wmColorChild(WPARAM wParam, LPARAM lParam) override;
    Result wmCommandChild(WPARAM wParam, LPARAM lParam) override;

protected:
    Text(Composite* parent, int style);

    void createWidget() override;
    void createHandle() override;
    int widgetStyle() override;
    void setDefaultFont() override;
    void releaseWidget() override;
    void setBoundsFlags(int x, int y, int width, int height, UINT flags) override;
    // Filtered: a drag starts only inside a non-empty selection.
    bool dragDetect(HWND hwnd, int x, int y, bool filter, bool* detect, bool* consume) override;

    // The accepted text, or nothing when a listener refused the change.
    virtual bool verifyText(std::string& text, int start, int end, Event* keyEvent);
    // A result for an edit message, or null for the native handling.
    virtual Result verifyEditMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual void applyTabStops(int tabs);
    // The width of `tabs` blanks in the field's font, held to int's range.
    virtual int measureTabWidth(int tabs);
    // Offsets going into the control and coming out of it: a negative one
    // is 0.
    static int clampOffsetIn(int offset) { return offset < 0 ? 0 : offset; }
    static int clampOffsetOut(int offset) { return offset < 0 ? 0 : offset; }
    virtual void updateAlignment();
    virtual void setMargins();
    void breakLinesAgain();
    // EM_SCROLLCARET; a wrapping text is first shown from its lines' start.
    void scrollCaretIntoView(bool keepTopLine);

private:
    bool verifying() const;
    bool isReadOnly() const;
    bool isMultiLine() const;
    std::pair<int, int> nativeSelection() const;
    // Where the caret stands after the last of `length` units.
    graphics::Point endLocation(int length);
    // How far the control draws `count` units of one line from its start.
    int lineExtent(const wchar_t* units, int count);
    // The tab stop given to the control for `tabs` blanks, in dialog units.
    int tabStopUnits(int tabs);
    bool startsALine(int offset) const;
    // Whether the units at `offset` and `offset` + 1 are the two halves of
    // one character (of one line).
    bool pairAt(int offset) const;
    // Paints a WM_PAINT over a parent's background image through one bitmap.
    LRESULT paintOverImage();
    // A read-only field without frame over a themed parent shows its background.
    bool showsThemedBackground();
    // Replaces the selection with `text`, cut to what the limit leaves room
    // for, without key events.
    void replaceSelection(std::string_view text);
    // The window text between two UTF-16 offsets.
    std::string nativeRange(int start, int end);

    int tabs = 8;
    int oldStart = 0, oldEnd = 0;
    bool doubleClick = true;
    bool ignoreModify = false;
    bool ignoreVerify = false;
    bool ignoreCharacter = false;
    std::string cueBanner;
};

namespace textlimit {
// The first `room` units of `text`, one fewer when the cut would separate a
// surrogate pair; the whole text when it fits.
std::wstring fit(std::wstring_view text, int room);
}  // namespace textlimit

}  // namespace kit::widgets
