// One paragraph of multi-style, bidirectional text laid out over Uniscribe.
//
// The text is split into script runs at style boundaries (itemizing), each
// run is shaped with its font or, when that font lacks glyphs, with a
// fallback font (Uniscribe's own font linking read back from a metafile,
// then glyph-less shaping for simple scripts, then MLang's font linking),
// the runs are broken into lines at tabs, hard breaks and the wrap width,
// justified and put into visual order; the result is drawn through a
// graphics context and answers hit tests and caret movement.
//
// Offsets of the public operations are UTF-8 byte offsets of the text.
// Inside, runs and lines use offsets of the segments text: the text with a
// 3-byte direction mark before each segment offset. Uniscribe works on the
// UTF-16 form of the segments text; two maps lead between the two.
//
// The computed layout (runs and lines) is made on the first query that needs
// it and dropped by every setter that changes the paragraph.
#pragma once

#include "kit/graphics/Win32.h"
#include <usp10.h>
#include <mlang.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/KIT.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/FontMetrics.h"
#include "kit/graphics/Point.h"
#include "kit/graphics/Rectangle.h"
#include "kit/graphics/Resource.h"
#include "kit/graphics/TextStyle.h"
#include "kit/internal/gdip/GdipTypes.h"
#include "kit/internal/win32/Com.h"
#include "kit/internal/win32/Handles.h"

namespace kit::graphics {

class GC;

class TextLayout : public Resource {
public:
    // The largest length or position the layout works with, in pixels (2^29):
    // an indent, spacing, ascent, descent, rise or glyph metrics beyond it
    // count as this much, and widths and heights that add up beyond it stop
    // there. It is far beyond any device, and a few such values added to one
    // another, as the layout's users do, stay inside int.
    static constexpr int MAX_EXTENT = 1 << 29;

    // One entry of the style list, and one run of the computed layout. A run
    // owns its shaping buffers, its script cache and its fallback font.
    class StyleItem : public Object {
    public:
        StyleItem() = default;
        StyleItem(const StyleItem&) = delete;
        StyleItem& operator=(const StyleItem&) = delete;
        ~StyleItem() override { free(); }

        // Drops the shaping results, the cache and the fallback font.
        void free();
        std::string toString() const override;

        Ref<TextStyle> style;
        int start = 0;
        int length = 0;
        bool lineBreak = false;
        bool softBreak = false;
        bool tab = false;
        SCRIPT_ANALYSIS analysis{};
        SCRIPT_CACHE psc = nullptr;
        std::vector<WORD> glyphs;
        int glyphCount = 0;
        std::vector<WORD> clusters;
        std::vector<SCRIPT_VISATTR> visAttrs;
        std::vector<int> advances;
        std::vector<GOFFSET> goffsets;
        int width = 0;
        int ascent = 0;
        int descent = 0;
        int leading = 0;
        int x = 0;
        int underlinePos = 0;
        int underlineThickness = 0;
        int strikeoutPos = 0;
        int strikeoutThickness = 0;
        std::vector<int> justify;  // empty: not justified
        std::vector<SCRIPT_LOGATTR> psla;
        internal::win32::UniqueFont fallbackFont;
    };

    // An empty layout of `device` (null: the current device).
    static Ref<TextLayout> create(Device* device = nullptr);

    bool isDisposed() const override { return device() == nullptr; }
    std::string toString() const override;

    // ---- Paragraph state ----------------------------------------------------------------
    int getAlignment() const;
    int getAscent() const;
    int getDescent() const;
    Ref<Font> getFont() const;
    int getIndent() const;
    bool getJustify() const;
    int getOrientation() const;
    int getSpacing() const;
    int getWidth() const;
    const std::string& getText() const;
    const std::vector<int>& getTabs() const;
    const std::vector<int>& getSegments() const;
    // The style at `offset`; error 6 outside 0 .. length - 1.
    Ref<TextStyle> getStyle(int offset) const;
    std::vector<Ref<TextStyle>> getStyles() const;
    // (start, end) pairs, ends inclusive, of the styled ranges.
    std::vector<int> getRanges() const;

    void setAlignment(int alignment);
    void setAscent(int ascent);  // error 5 below -1
    void setDescent(int descent);  // error 5 below -1
    void setFont(Font* font);  // error 5 when disposed
    void setIndent(int indent);  // negative: ignored
    void setJustify(bool justify);
    void setOrientation(int orientation);
    void setSpacing(int spacing);  // error 5 when negative
    void setTabs(const std::vector<int>& tabs);
    void setWidth(int width);  // -1: no wrapping; 0 or below -1: error 5
    void setSegments(const std::vector<int>& segments);
    void setText(const std::string& text);
    // Styles start .. end (inclusive, clamped into the text); null unstyles.
    void setStyle(TextStyle* style, int start, int end);

    // ---- Lines --------------------------------------------------------------------------
    Rectangle getBounds();
    Rectangle getLineBounds(int line);
    int getLineCount();
    int getLineIndex(int offset);
    std::vector<int> getLineOffsets();
    Ref<FontMetrics> getLineMetrics(int line);

    // ---- Drawing ------------------------------------------------------------------------
    void draw(GC* gc, int x, int y);
    void drawWithSelection(GC* gc, int x, int y, int selectionStart, int selectionEnd, Color* selectionForeground,
                           Color* selectionBackground);
    void drawWithFlags(GC* gc, int x, int y, int selectionStart, int selectionEnd, Color* selectionForeground,
                       Color* selectionBackground, int flags);
    // The zig-zag of a squiggly underline as x, y pairs.
    static std::vector<int> computeSquigglePoints(int left, int top, int right, int bottom);

    // ---- Hit testing and caret movement -------------------------------------------------
    Point getLocation(int offset, bool trailing);
    // `trailing` (may be null; error 5 when empty) receives 1 on a
    // character's trailing half.
    int getOffset(int x, int y, std::vector<int>* trailing);
    int getOffsetAtPoint(const Point* point, std::vector<int>* trailing);
    Rectangle getBoundsOfRange(int start, int end);
    int getLevel(int offset);
    int getNextOffset(int offset, int movement);
    int getPreviousOffset(int offset, int movement);

    // ---- Inner state, read by the tests -------------------------------------------------
    // Like every operation, these raise error 44 once the layout is disposed.
    // Builds the runs and lines unless they exist; `gc` may be null.
    void computeRuns(GC* gc);
    // The font a run is shaped and drawn with.
    HFONT getItemFont(const StyleItem& run) const;
    const std::vector<Ref<StyleItem>>& getAllRuns() const {
        checkLayout();
        return allRuns;
    }
    const std::string& getSegmentsText();
    int translateOffset(int offset) const;
    int untranslateOffset(int offset) const;
    const std::vector<int>& getNarrowToWide() const {
        checkLayout();
        return narrowToWide;
    }
    const std::vector<int>& getWideToNarrow() const {
        checkLayout();
        return wideToNarrow;
    }
    bool hasFontLink() const {
        checkLayout();
        return fontLink() != nullptr;
    }

protected:
    explicit TextLayout(Device* device) : Resource(device) {}
    void destroy() override;

private:
    // `value` brought into -MAX_EXTENT .. MAX_EXTENT.
    static int extent(int64_t value);
    // The settings as the geometry takes them (see MAX_EXTENT).
    int usedIndent() const { return std::min(indent, MAX_EXTENT); }
    int usedSpacing() const { return std::min(lineSpacing, MAX_EXTENT); }
    int usedAscent() const { return std::min(ascent, MAX_EXTENT); }
    int usedDescent() const { return std::min(descent, MAX_EXTENT); }
    // A line's height without the spacing below it.
    int lineHeightOf(size_t line) const;
    // The run's glyph metrics width, when it has glyph metrics.
    static int metricsWidth(const StyleItem& run) { return extent(run.style->metrics->width); }
    void checkLayout() const;
    void freeRuns();
    void buildOffsetMaps();
    // Places the segments' direction marks in the text (markOffsets).
    void placeMarks();
    void addStyleEntry(int at, int start, Ref<TextStyle> style);

    std::vector<Ref<StyleItem>> itemize();
    // The script items with every tab, CR and LF in an item of its own: the
    // line pass reads tabs and breaks only from runs of one character, and
    // the system may itemize them with their neighbours (Wine does after
    // right-to-left text). `itemCount` is updated; the terminating item stays.
    static std::vector<SCRIPT_ITEM> separateControls(const std::wstring& wide, const std::vector<SCRIPT_ITEM>& items,
                                                     int& itemCount);
    std::vector<Ref<StyleItem>> merge(const std::vector<SCRIPT_ITEM>& items, int itemCount);
    void shape(HDC hdc, StyleItem& run);
    bool shapeWithFont(HDC hdc, StyleItem& run, const wchar_t* chars, int wlen, int maxGlyphs,
                       const SCRIPT_PROPERTIES* sp, bool& tooSmall);
    const SCRIPT_PROPERTIES* scriptProperties(const StyleItem& run) const;
    const wchar_t* runChars(const StyleItem& run) const;
    int runWideLength(const StyleItem& run) const;
    void breakRun(StyleItem& run);
    void breakOverflow(HDC memDc, size_t& i, int lineStart, int lineWidth);
    // A run of one CR or LF, or of a CR LF pair: the break that ends a line.
    bool isHardBreak(const StyleItem& run) const;
    void buildLines(HDC memDc, int lineCount);
    std::vector<Ref<StyleItem>> reorder(const std::vector<Ref<StyleItem>>& line, bool lastLine);
    int getLineIndent(int line);
    int lineOf(int segmentsOffset) const;
    int cpToX(const StyleItem& run, int position, bool trailing) const;
    int moveOffset(int offset, int movement, bool forward);
    int stepOffset(int step, int offset) const;
    // The code point at `offset` (a malformed byte reads as U+FFFD), and the
    // offset one code point further by `step` (+1 or -1).
    static char32_t codePointAt(const std::string& text, int offset);
    static int stepCodePoint(const std::string& text, int offset, int step);

    // Drawing steps (TextLayoutDraw.cpp).
    struct DrawState;
    struct DrawLine;
    // How one run is painted: its colour and how much of it is selected.
    struct RunPaint {
        bool fullSelected = false;
        bool partialSelected = false;
        RECT selection{};
        COLORREF color = 0;
    };
    void beginDraw(GC* gc, DrawState& st);
    void prepareSelection(DrawState& st, int selectionStart, int selectionEnd, Color* selectionForeground,
                          Color* selectionBackground);
    void drawLineEndSelection(DrawState& st, int line, const DrawLine& frame);
    void drawLineBackgrounds(DrawState& st, const DrawLine& frame);
    void drawLineRuns(DrawState& st, int x, const DrawLine& frame);
    void drawRunWithGdi(DrawState& st, int x, const DrawLine& frame, size_t index, int drawX, const RunPaint& paint);
    void drawRunAsPath(DrawState& st, int x, const DrawLine& frame, size_t index, int drawX, const RunPaint& paint);
    int runLastOffset(const StyleItem& run) const;
    RECT selectionSpan(const DrawState& st, const DrawLine& frame, const StyleItem& run, int drawX) const;
    // In GDI+ mode a decoration without a colour of its own is painted with
    // `brush` (the brush of the run's glyphs, a pattern included) when given.
    void drawUnderlineStrikeout(DrawState& st, int x, int baseline, int lineUnderlinePos, int lineBottom,
                                const std::vector<Ref<StyleItem>>& line, size_t index, COLORREF color, const RECT* clip,
                                internal::gdip::GpBrush* brush = nullptr);
    void drawBorder(DrawState& st, int x, int lineTop, int lineHeight, COLORREF color, COLORREF selectionColor,
                    bool fullSelected, RECT& carried, bool& carrying, const RECT* selectionRect,
                    const std::vector<Ref<StyleItem>>& line, size_t index, int selectionStart, int selectionEnd);

    Ref<Font> font;
    std::string text;
    std::wstring wideText;
    std::string segmentsText;
    std::wstring wideSegmentsText;
    bool segmentsBuilt = false;
    std::vector<int> narrowToWide;
    std::vector<int> wideToNarrow;
    int lineSpacing = 0;
    int ascent = -1;
    int descent = -1;
    int alignment = 0;
    int wrapWidth = -1;
    int orientation = KIT::LEFT_TO_RIGHT;
    int indent = 0;
    bool justify = false;
    std::vector<int> tabs;
    std::vector<int> segments;  // as the caller set them
    // The text offsets before which the segments text holds a direction
    // mark, ascending (the text's length for a mark at its end), and the
    // same places in wideText. Empty when the text is used unchanged.
    std::vector<int> markOffsets;
    std::vector<int> wideMarkOffsets;
    std::vector<Ref<StyleItem>> styles;
    std::vector<Ref<StyleItem>> allRuns;  // empty: not computed
    std::vector<std::vector<Ref<StyleItem>>> runs;
    std::vector<int> lineOffset;
    std::vector<int> lineY;
    std::vector<int> lineWidth;
    // MLang's font link, made the first time a run no other font shows needs
    // it: making it reads the registry several times, which every layout
    // (one per line drawn or measured) would pay for a rare need.
    IMLangFontLink2* fontLink() const;
    // OLE before the font link: the link is released first, OLE last.
    internal::win32::OleInit ole;
    mutable internal::win32::ComRef<IMLangFontLink2> mLangFontLink2;
    mutable bool fontLinkMade = false;  // fontLink has tried (or the layout is disposed)
};

}  // namespace kit::graphics
