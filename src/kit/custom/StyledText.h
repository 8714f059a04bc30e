// A text widget drawn by the toolkit itself on a canvas: its text lives in a
// replaceable content object and is drawn line by line through its renderer
// with per-range styles.
//
// Lines have one fixed height until word wrap, line spacing or a style that
// changes heights makes them variable; then positions are summed from the
// renderer's per-line heights around the top line.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/KITException.h"
#include "kit/custom/StyleRange.h"
#include "kit/custom/StyledTextContent.h"
#include "kit/custom/StyledTextRenderer.h"
#include "kit/widgets/Canvas.h"

namespace kit::events {
class ModifyListener;
class SelectionListener;
class VerifyListener;
}  // namespace kit::events
namespace kit::dnd {
class Clipboard;
}
namespace kit::kithelper {
class Runnable;
}
namespace kit::printing {
class Printer;
}
namespace kit::widgets {
class Caret;
class Label;
}  // namespace kit::widgets

namespace kit::custom {

class BidiSegmentListener;
class ExtendedModifyListener;
class LineBackgroundListener;
class LineStyleListener;
class MovementListener;
class PaintObjectListener;
class VerifyKeyListener;
class StyledTextEvent;
class StyledTextPrintOptions;
class StyledTextRenderer;
class TextChangeListener;
class TextWriter;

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
    // The renderer's line height (the height of every line while heights are fixed).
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
    // Replaces the selection with `text`; the caret is not moved by the widget itself.
    virtual void insert(std::string_view text);
    // Error 6 outside the text; the caret moves only when the text gets shorter than it.
    virtual void replaceTextRange(int start, int length, std::string_view text);
    // Every break made the content's line delimiter; a single-line widget keeps the first line.
    virtual std::string toContentLineDelimiters(std::string_view text);

    // Null clears every style; an unstyled range clears its span; otherwise
    // it is merged into the stored styles.
    virtual void setStyleRange(Ref<StyleRange> range);
    // Replaces every style with these (sorted, not overlapping, inside the text: else error 5).
    virtual void setStyleRanges(const std::vector<Ref<StyleRange>>& styles);
    // Replaces every style; (start, length) pairs in `ranges` give the spans (error 5 unless two per style).
    virtual void setStyleRanges(const std::vector<int>& ranges, const std::vector<Ref<StyleRange>>& styles);
    // Replaces the styles inside start .. start + length; null ranges or styles only remove them.
    virtual void setStyleRanges(int start, int length, const std::vector<int>* ranges,
                                const std::vector<Ref<StyleRange>>* styles);
    virtual void replaceStyleRanges(int start, int length, const std::vector<Ref<StyleRange>>& styles);
    // The styles of the whole text, each with its start and length.
    virtual std::vector<Ref<StyleRange>> getStyleRanges();
    // The styles of the whole text; Spans::include fills each style's start and length.
    virtual std::vector<Ref<StyleRange>> getStyleRanges(StyledTextRenderer::Spans spans);
    // The styles meeting the range, each with its start and length; error 6 outside the text.
    virtual std::vector<Ref<StyleRange>> getStyleRanges(int start, int length);
    // Error 6 outside the text; Spans::include fills each style's start and length.
    virtual std::vector<Ref<StyleRange>> getStyleRanges(int start, int length, StyledTextRenderer::Spans spans);
    // The (start, length) pairs of the styles of the whole text.
    virtual std::vector<int> getRanges();
    // The (start, length) pairs of the styles meeting the range; error 6 outside the text.
    virtual std::vector<int> getRanges(int start, int length);
    // The style at `offset`, or null; error 5 outside the text.
    virtual Ref<StyleRange> getStyleRangeAtOffset(int offset);
    // What the line-style and line-background listeners answer for a line;
    // null without such listeners.
    Ref<StyledTextEvent> getLineStyleData(int lineOffset, const std::string& line);
    Ref<StyledTextEvent> getLineBackgroundData(int lineOffset, const std::string& line);

    // Key bindings: a letter key binds both cases; action 0 removes the binding.
    virtual void setKeyBinding(int key, int action);
    virtual int getKeyBinding(int key);
    virtual void invokeAction(int action);
    virtual void setTextLimit(int limit);
    virtual int getTextLimit();

    // ---- Line geometry and scrolling (StyledTextScroll.cpp) ----
    // y of the line's top in client coordinates; the index is clamped to 0 .. line count.
    virtual int getLinePixel(int lineIndex);
    // The line at client y, clamped to the lines.
    virtual int getLineIndex(int y);
    virtual int getTopIndex();
    virtual int getTopPixel();
    virtual int getHorizontalIndex();
    virtual int getHorizontalPixel();
    virtual int getVerticalIncrement();
    virtual int getHorizontalIncrement();
    virtual int getPartialTopIndex();
    virtual int getPartialBottomIndex();
    virtual int getBottomIndex();
    virtual int getFullyVisibleLineCount();
    // Programmatic scrolling: targets are clamped, never rejected.
    virtual void setTopIndex(int index);
    virtual void setTopPixel(int pixel);
    virtual void setHorizontalIndex(int index);
    virtual void setHorizontalPixel(int pixel);
    // Offset of the character at a client point; error 4 for null, 5 outside the text.
    virtual int getOffsetAtLocation(const graphics::Point* point);
    // Error 6 outside 0 .. character count.
    virtual graphics::Point getLocationAtOffset(int offset);
    // start .. end inclusive; error 6 outside the text.
    virtual graphics::Rectangle getTextBounds(int start, int end);
    virtual int getBaseline();
    virtual int getBaseline(int offset);
    virtual int getLineHeight(int offset);
    virtual bool getWordWrap();
    virtual void setWordWrap(bool wrap);
    // Width lines wrap at, or -1 without word wrap.
    virtual int getWrapWidth();
    virtual bool isFixedLineHeight();
    virtual int getLineSpacing();
    virtual void setLineSpacing(int spacing);
    virtual void setMargins(int left, int top, int right, int bottom);
    virtual int getTabs();
    virtual void setTabs(int tabs);
    virtual int getAlignment();
    virtual void setAlignment(int alignment);
    virtual int getIndent();
    virtual void setIndent(int indent);
    virtual bool getJustify();
    virtual void setJustify(bool justify);
    void redraw() override;
    void redrawArea(int x, int y, int width, int height, bool all) override;
    // Error 6 outside the text.
    virtual void redrawRange(int start, int length, bool clearBackground);
    void scroll(int destX, int destY, int x, int y, int width, int height, bool all) override;
    Ref<graphics::Color> getBackground() override;
    Ref<graphics::Color> getForeground() override;
    void setBackground(graphics::Color* color) override;
    void setForeground(graphics::Color* color) override;

    // ---- Caret and selection display (StyledTextCaret.cpp) ----
    virtual int getCaretWidth();
    void setCaret(widgets::Caret* caret) override;
    virtual void showSelection();
    virtual Ref<graphics::Color> getSelectionBackground();
    virtual Ref<graphics::Color> getSelectionForeground();
    // Null means the system colour; error 5 for a disposed colour.
    virtual void setSelectionBackground(graphics::Color* color);
    virtual void setSelectionForeground(graphics::Color* color);

    // ---- Line attributes (StyledTextLines.cpp) ----
    // Getters: error 5 outside 0 .. line count; the line count itself answers the default.
    virtual int getLineAlignment(int index);
    virtual int getLineIndent(int index);
    virtual bool getLineJustify(int index);
    virtual Ref<graphics::Color> getLineBackground(int index);
    virtual Ref<Bullet> getLineBullet(int index);
    // Setters: error 5 unless the lines exist.
    virtual void setLineAlignment(int startLine, int lineCount, int alignment);
    virtual void setLineIndent(int startLine, int lineCount, int indent);
    virtual void setLineJustify(int startLine, int lineCount, bool justify);
    virtual void setLineBullet(int startLine, int lineCount, Ref<Bullet> bullet);
    virtual void setLineBackground(int startLine, int lineCount, Ref<graphics::Color> background);
    virtual void redrawLines(int startLine, int lineCount);

    // ---- Orientation and bidirectional text (StyledTextBidi.cpp) ----
    // The direction bits follow the orientation: RIGHT_TO_LEFT and MIRRORED, or LEFT_TO_RIGHT.
    int getStyle() const override;
    virtual int getOrientation();
    // Exactly one of LEFT_TO_RIGHT and RIGHT_TO_LEFT; the arrow keys follow it.
    virtual void setOrientation(int orientation);
    virtual bool isMirrored();
    virtual bool getBidiColoring();
    virtual void setBidiColoring(bool coloring);

    // ---- Accessibility (StyledTextAccessibility.cpp) ----
    // The label directly before the widget among its parent's children, or null.
    virtual Ref<widgets::Label> getAssociatedLabel();
    // The text without its first single '&' ("&&" stays).
    static std::string stripMnemonic(const std::string& text);
    // The lower-cased character after the first single '&', or 0.
    static char32_t findMnemonic(const std::string& text);

    // ---- Printing (StyledTextPrinting.cpp) ----
    class Printing;
    // The whole text on the default printer, with colours, font styles and line backgrounds.
    virtual void print();
    // Error 4 for null. The job, not yet run.
    [[nodiscard]] virtual Ref<kithelper::Runnable> print(printing::Printer* printer);
    [[nodiscard]] virtual Ref<kithelper::Runnable> print(printing::Printer* printer, StyledTextPrintOptions* options);

    // ---- Clipboard (StyledTextClipboard.cpp) ----
    virtual void copy();
    // DND::SystemClipboard or DND::SelectionClipboard; other types do nothing.
    virtual void copy(int clipboardType);
    virtual void cut();
    virtual void paste();
    bool getDragDetect() override;
    void setDragDetect(bool dragDetect) override;
    // Null means the I-beam.
    void setCursor(graphics::Cursor* cursor) override;

    virtual void addModifyListener(events::ModifyListener* listener);
    virtual void removeModifyListener(events::ModifyListener* listener);
    virtual void addVerifyListener(events::VerifyListener* listener);
    virtual void removeVerifyListener(events::VerifyListener* listener);
    virtual void addExtendedModifyListener(ExtendedModifyListener* listener);
    virtual void removeExtendedModifyListener(ExtendedModifyListener* listener);
    // The first line-style listener drops the stored styles and line styles;
    // the first line-background listener the stored line backgrounds.
    virtual void addLineStyleListener(LineStyleListener* listener);
    virtual void removeLineStyleListener(LineStyleListener* listener);
    virtual void addLineBackgroundListener(LineBackgroundListener* listener);
    virtual void removeLineBackgroundListener(LineBackgroundListener* listener);
    virtual void addBidiSegmentListener(BidiSegmentListener* listener);
    virtual void removeBidiSegmentListener(BidiSegmentListener* listener);
    virtual void addPaintObjectListener(PaintObjectListener* listener);
    virtual void removePaintObjectListener(PaintObjectListener* listener);
    virtual void addVerifyKeyListener(VerifyKeyListener* listener);
    virtual void removeVerifyKeyListener(VerifyKeyListener* listener);
    virtual void addWordMovementListener(MovementListener* listener);
    virtual void removeWordMovementListener(MovementListener* listener);
    virtual void addSelectionListener(events::SelectionListener* listener);
    virtual void removeSelectionListener(events::SelectionListener* listener);

protected:
    StyledText(widgets::Composite* parent, int style);
    // The second phase of create, for subclasses' own factories.
    void finishCreation();

    virtual void modifyContent(widgets::Event* event, bool updateCaret);
    // The caret alignment a deletion of [start, end) leaves behind.
    int deletionCaretAlignment(int start, int end);
    virtual void handlePaint(widgets::Event* event);
    virtual void handleDispose(widgets::Event* event);
    virtual void handleTextChanging(TextChangingEvent* event);
    virtual void handleTextChanged();
    virtual void handleTextSet();
    virtual void handleKeyDown(widgets::Event* event);
    virtual void handleKeyUp(widgets::Event* event);
    virtual void handleKey(widgets::Event* event);
    virtual void handleTraverse(widgets::Event* event);
    virtual void handleMouseDown(widgets::Event* event);
    virtual void handleMouseMove(widgets::Event* event);
    virtual void handleMouseUp(widgets::Event* event);
    virtual void handleResize(widgets::Event* event);
    virtual void handleVerticalScroll(widgets::Event* event);
    // Input method: the composed text changed (kept in the content), a
    // click asks for the offset under it, or the input method asks for the selection.
    virtual void handleCompositionChanged(widgets::Event* event);
    virtual void handleCompositionOffset(widgets::Event* event);
    virtual void handleCompositionSelection(widgets::Event* event);
    virtual void handleHorizontalScroll(widgets::Event* event);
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
    friend class StyledTextRenderer;
    void handleComposition(widgets::Event* event);
    void initializeAccessible();
    bool isBidi();
    // Segment offsets of a line for its layout, or none when the text is not bidirectional.
    std::optional<std::vector<int>> getBidiSegments(int lineOffset, const std::string& line);
    std::vector<int> getStyleBidiSegments(int lineOffset, const std::string& line);
    // Tells accessibility clients of the change, then sends Modify.
    void sendAccessibleTextChanged(widgets::Event* event);
    friend class StyledTextDropTargetEffect;
    void addStyledListener(internal::KITEventListener* listener, std::initializer_list<EventType> types);
    void removeStyledListener(internal::KITEventListener* listener, std::initializer_list<EventType> types);
    // The event answered by the listeners of `eventType`, or null without
    // listeners. A listener that disposes the widget stops the caller's work
    // with "Widget is disposed".
    Ref<StyledTextEvent> sendLineEvent(EventType eventType, int lineOffset, const std::string& line);
    // Runs work the widget does of its own accord (its handlers of the
    // control's events, the idle measuring). When a listener that work calls
    // disposes the widget, the work stops with "Widget is disposed"
    // (sendLineEvent); as the widget is gone, the work then just ends.
    template <typename F>
    void runOwnWork(F&& work);
    // The listeners' word boundary; error 5 inside a line delimiter.
    int sendWordBoundaryEvent(EventType type, int movement, int offset, int newOffset, const std::string& lineText,
                              int lineOffset);
    void paintObject(graphics::GC* gc, int x, int y, int ascent, int descent, Ref<StyleRange> style, Ref<Bullet> bullet,
                     int bulletIndex);
    // Pixel positions and sums of line heights are kept within the text
    // layout's extent (2^29 either way), so that adding a margin, a line or
    // a scroll offset to one stays inside int; margins count up to
    // MAX_MARGIN either way. Both are far beyond any display.
    static constexpr int MAX_MARGIN = 1 << 24;
    [[nodiscard]] static int extent(int64_t value) {
        return static_cast<int>(
            std::clamp<int64_t>(value, -graphics::TextLayout::MAX_EXTENT, graphics::TextLayout::MAX_EXTENT));
    }
    enum class Bar { keep, adjust };  // whether a scroll moves the scroll bar too
    int getVerticalScrollOffset();
    int getAvailableHeightAbove(int height);
    int getAvailableHeightBelow(int height);
    int getOffsetAtPoint(int x, int y);
    int getOffsetAtPoint(int x, int y, int lineIndex);
    // -1 outside the text (with `inTextOnly`, outside the lines' text as well).
    int getOffsetAtPoint(int x, int y, std::vector<int>* trailing, bool inTextOnly);
    bool showLocation(graphics::Rectangle rect, bool scrollPage);
    bool scrollVertical(int pixels, Bar bar);
    bool scrollHorizontal(int pixels, Bar bar);
    void scrollText(int srcY, int destY);
    void setScrollBars(bool vertical);
    void calculateScrollBars();
    void calculateTopIndex(int pixels);
    void claimBottomFreeSpace();
    void claimRightFreeSpace();
    void setVariableLineHeight();
    void resetCache(int firstLine, int count);
    // After a setting that changes every line's layout: measure again, place the caret, draw.
    void relayout();
    void internalRedrawRange(int start, int length);
    void redrawBand(int y, int height);
    void redrawLinesBullet(const std::vector<int>& lines);
    int getVisualLineIndex(graphics::TextLayout* layout, int offsetInLine);
    int getCaretLine();
    graphics::Point getPointAtOffset(int offset);
    graphics::Rectangle getBoundsAtOffset(int offset);
    int getCaretDirection();
    // The bidirectional level that decides the caret's side at an offset of a
    // line: digits take the level of the text before them, and digits that
    // open the line the widget's own direction.
    int getDirectionLevel(graphics::TextLayout* layout, const std::string& lineText, int offsetInLine);
    // A right-to-left keyboard is installed: the caret shows its direction.
    static bool isBidiCaret();
    void createCaretBitmaps();
    void keyboardLanguageChanged();
    void setCaretLocation();
    void setCaretLocation(graphics::Point location, int direction);
    void showCaret();
    void setMouseWordSelectionAnchor();
    void doLineDown(bool select);
    void doLineUp(bool select);
    void doPageDown(bool select, int height);
    void doPageUp(bool select, int height);
    // The client band (y and height) of the visual line of `lineIndex` at
    // client y; the whole line without word wrap.
    graphics::Rectangle visualLineAt(int lineIndex, int y);
    // The height a page moves with variable line heights: -1 for a page of
    // the view, else a given height made to end on a line boundary.
    int pageHeightDown(int height);
    int pageHeightUp(int height);
    void doPageStart();
    void doPageEnd();
    void doVisualNext();
    void doVisualPrevious();
    void doSelectionLineDown();
    void doSelectionLineUp();
    void doSelectionPageDown(int pixels);
    void doSelectionPageUp(int pixels);
    void doMouseLocationChange(int x, int y, bool select);
    int doMouseWordSelect(int x, int newOffset, int line);
    void doMouseSelection();
    void doAutoScroll(widgets::Event* event);
    void doAutoScroll(int direction, int distance);
    void endAutoScroll();
    bool checkDragDetect(widgets::Event* event);
    std::string getClipboardContent(int clipboardType);
    void setClipboardContent(int start, int length, int clipboardType);
    // Puts a non-empty selection on the selection clipboard; a busy clipboard is passed over.
    void offerSelection();
    std::string fillTextWriter(TextWriter& writer);
    void pasteText(const std::string& text);
    void moveCaret(int offset, int alignment);
    void checkLines(int startLine, int lineCount);
    void lineAttributesChanged(int startLine, int lineCount);
    void doSelection(int direction);
    void doCursorPrevious(bool select);
    void doCursorNext(bool select);
    void doWordPrevious(bool select);
    void doWordNext(bool select);
    void doLineStart();
    void doLineEnd();
    void deleteRange(int start, int end);
    void installDefaultContent();
    // The core of the public forms above: checks and stores styles (spans
    // from `ranges` when given); with resetAll every old style goes, else
    // those inside start .. start + length.
    void setStyleRanges(int start, int length, const std::vector<int>* ranges,
                        const std::vector<Ref<StyleRange>>* styles, bool resetAll);
    Ref<StyledTextEvent> extendedModifyEvent(int start, int replacedLength, const std::string& newText);
    void checkRange(int start, int length);

    Ref<StyledTextContent> content_;
    Ref<StyledTextRenderer> renderer_;
    Ref<ContentAdapter> textChangeListener_;
    // Counts the content's finished changes. Offsets worked out before an
    // event belong to the text of then: when a listener changed the text
    // meanwhile, the work that sent the event stops using them.
    unsigned textGeneration_ = 0;
    int caretOffset_ = 0;
    int caretAlignment_ = 0;  // 0: after the previous character; 1: before the one at the offset
    graphics::Point selection_{0, 0};  // x = start, y = end
    int selectionAnchor_ = -1;  // fixed end of a selection being extended; -1 none
    bool editable_ = true;
    int tabLength_ = 4;
    int leftMargin_ = 0;
    int topMargin_ = 0;
    int rightMargin_ = 0;
    int bottomMargin_ = 0;
    int alignment_ = KIT::LEFT;
    std::map<int, int> keyActionMap_;
    bool mirrored_ = false;
    bool bidiColoring_ = false;
    bool overwrite_ = false;
    char16_t highHalf_ = 0;  // the first UTF-16 half of a character typed in two keys, until the second
    bool doubleClickEnabled_ = true;
    int clickCount_ = 0;  // clicks of the held button 1; 0 when none is held
    int textLimit_ = -1;
    int lastTextChangeStart_ = 0;
    int lastTextChangeReplaceCharCount_ = 0;
    int lastTextChangeNewCharCount_ = 0;
    int lastTextChangeNewLineCount_ = 0;
    int lastTextChangeReplaceLineCount_ = 0;
    int lastLineBottom_ = 0;
    // Geometry: the offset is -1 while it must be summed again from the top line.
    int verticalScrollOffset_ = 0;
    int horizontalScrollOffset_ = 0;
    int topIndex_ = 0;
    int topIndexY_ = 0;
    int clientAreaWidth_ = 0;
    int clientAreaHeight_ = 0;
    bool fixedLineHeight_ = true;
    bool wordWrap_ = false;
    int lineSpacing_ = 0;
    int indent_ = 0;
    bool justify_ = false;
    int columnX_ = 0;
    int caretWidth_ = 0;
    int caretDirection_ = 0;
    bool updateCaretDirection_ = true;  // the next placement asks the text for the caret's direction
    Ref<graphics::Image> leftCaretBitmap_;
    Ref<graphics::Image> rightCaretBitmap_;
    bool languageListener_ = false;  // the window tells input-language changes
    widgets::Listener* disposeListener_ = nullptr;  // held by the event table until handleDispose unhooks it
    Ref<widgets::Caret> defaultCaret_;
    Ref<graphics::Color> background_;
    Ref<graphics::Color> foreground_;
    Ref<graphics::Color> selectionBackground_;
    Ref<graphics::Color> selectionForeground_;
    graphics::Point doubleClickSelection_{0, 0};
    // The selection at the first key press since the last release.
    std::optional<graphics::Point> clipboardSelection_;
    int autoScrollDirection_ = 0;
    int autoScrollDistance_ = 0;
    // Raised at every start of automatic scrolling: a step of an earlier
    // start stops, even when the direction is its own again.
    unsigned autoScrollRun_ = 0;
    bool dragDetect_ = true;
    Ref<dnd::Clipboard> clipboard_;
};

template <typename F>
void StyledText::runOwnWork(F&& work) {
    const auto alive = keepAlive(this);  // the work's listeners may dispose the widget
    try {
        work();
    } catch (const KITException& e) {
        if (e.code != KIT::ERROR_WIDGET_DISPOSED || !isDisposed()) throw;
    }
}

}  // namespace kit::custom
