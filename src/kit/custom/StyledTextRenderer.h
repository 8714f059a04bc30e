// What the styled text widget draws beside its text: the style store (which
// spans carry which StyleRange), per-line attributes and the bullets with the
// lines they mark, all kept in step with the text as it changes.
//
// Spans are content offsets, sorted and never overlapping; empty spans are
// never stored, and touching spans of similar styles are stored as one except
// where an edit split them. Styles given without separate spans are shared:
// the first style object given for a look stands for every similar one.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "kit/custom/Bullet.h"
#include "kit/custom/StyleRange.h"
#include "kit/custom/StyledTextContent.h"
#include "kit/graphics/Device.h"
#include "kit/graphics/TextLayout.h"

namespace kit::custom {

class StyledText;
class TextChangingEvent;

class StyledTextRenderer : public Object {
public:
    // Pixels between a bullet's text and the right edge of its glyph box.
    static constexpr int BULLET_MARGIN = 8;

    // Layouts kept, counted from the line above the widget's top line.
    static constexpr int CACHE_SIZE = 128;
    // Milliseconds of one slice of background measuring.
    static constexpr int IDLE_TIME = 50;

    StyledTextRenderer() = default;
    // `device` (not owned) makes the fonts and layouts; `styledText` (not
    // owned, may be null for a printer) gives the view settings and the cache's top.
    explicit StyledTextRenderer(graphics::Device* device, StyledText* styledText = nullptr)
        : device_(device), styledText_(styledText) {}

    // Forgets everything per line and takes the content's lines, unmeasured.
    virtual void setContent(Ref<StyledTextContent> content);
    const Ref<StyledTextContent>& getContent() const { return content_; }
    // The regular font (null keeps it) and the tab stop width in spaces; sets
    // the line ascent and descent over the four font styles.
    virtual void setFont(Ref<graphics::Font> font, int tabs);
    // The regular font in style KIT::BOLD, ITALIC or both (made on first use, owned here).
    virtual Ref<graphics::Font> getFont(int style);
    int getBaseline() const { return ascent_; }
    int getLineHeight() const { return ascent_ + descent_; }
    int getWidth() const { return maxWidth_; }
    int getAverageCharWidth() const { return averageCharWidth_; }
    int getMaxWidthLineIndex() const { return maxWidthLineIndex_; }
    int getLineCount() const { return lineCount_; }
    // Measures the line first when it is not measured.
    virtual int getLineHeightAt(int lineIndex);
    // Fixed heights: line count x line height. Variable: the summed heights
    // (unmeasured lines estimated from their length) plus the vertical margins.
    virtual int getHeight() const;
    // Measures the lines from the widget's top line that fill its client area.
    virtual void calculateClientArea();
    // Measures every unmeasured line in slices between other events.
    virtual void calculateIdle();
    // Draws one line with its background, selection and bullet; its height.
    virtual int drawLine(int lineIndex, int paintX, int paintY, graphics::GC* gc, graphics::Color* widgetBackground,
                         graphics::Color* widgetForeground);
    virtual void drawBullet(const Bullet& bullet, graphics::GC* gc, int paintX, int paintY, int index, int lineAscent,
                            int lineDescent);
    // Gives `other` copies of the styles and line attributes.
    virtual void copyInto(StyledTextRenderer* other) const;
    // Measures the unmeasured lines of the range; ranges outside the lines are ignored.
    virtual void calculate(int startLine, int count);
    // Marks the range unmeasured.
    virtual void reset(int startLine, int count);
    // The layout of a line with the widget's orientation, wrap width and line spacing.
    virtual Ref<graphics::TextLayout> getTextLayout(int lineIndex);
    // The layout of a line with its attributes, styles and bullet; give it
    // back through disposeTextLayout (hold it in a LineLayout).
    virtual Ref<graphics::TextLayout> getTextLayoutWith(int lineIndex, int orientation, int width, int lineSpacing);
    // Disposes the layout unless the cache holds it or it is lent (LineLayout).
    virtual void disposeTextLayout(const Ref<graphics::TextLayout>& layout);
    // The style as a layout takes it: no span, and the font of its font style.
    virtual Ref<StyleRange> getStyleRange(const Ref<StyleRange>& style);
    // Moves per-line data, spans and bullets along before the content changes.
    virtual void textChanging(const TextChangingEvent* event);
    // Releases the derived fonts and everything per line.
    virtual void dispose();

    // The text a bullet shows on the line with bullet index `index`.
    static std::string bulletText(const Bullet& bullet, int index);

    // Per-line attributes; `flags` says which are set.
    class LineInfo : public Object {
    public:
        static constexpr int BACKGROUND = 1;
        static constexpr int ALIGNMENT = 2;
        static constexpr int INDENT = 4;
        static constexpr int JUSTIFY = 8;
        static constexpr int SEGMENTS = 0x20;

        LineInfo() = default;
        explicit LineInfo(const LineInfo* other);

        int flags = 0;
        Ref<graphics::Color> background;
        int alignment = 0;
        int indent = 0;
        bool justify = false;
        std::vector<int> segments;
    };

    // Style store. `ranges` holds (start, length) pairs; without it the spans
    // come from the styles' own start and length. Null styles clear the store.
    virtual void setStyleRanges(const std::optional<std::vector<int>>& ranges,
                                const std::optional<std::vector<Ref<StyleRange>>>& styles);
    // The (start, length) pairs of the spans meeting start .. start + length - 1,
    // cut to that range; empty when none meets it.
    virtual std::vector<int> getRanges(int start, int length) const;
    // The styles of the same spans. With Spans::include each is a copy whose
    // start and length are its (cut) span; with Spans::separate they are the
    // stored, shared objects and the spans come from getRanges, except that a
    // style whose span reaches past an end of the range is a copy whose start
    // and length are its span cut to the range.
    enum class Spans { include, separate };
    virtual std::vector<Ref<StyleRange>> getStyleRanges(int start, int length, Spans spans) const;
    // Keeps the spans on their text before `replaceCharCount` units at
    // `start` become `newCharCount` new, unstyled units.
    virtual void updateRanges(int start, int replaceCharCount, int newCharCount);
    int getStyleCount() const { return static_cast<int>(spans_.size()); }

    // Line attributes; a getter answers `fallback` for a line without the attribute.
    virtual void setLineBackground(int startLine, int count, Ref<graphics::Color> background);
    virtual Ref<graphics::Color> getLineBackground(int index, Ref<graphics::Color> fallback) const;
    virtual void setLineAlignment(int startLine, int count, int alignment);
    virtual int getLineAlignment(int index, int fallback) const;
    virtual void setLineIndent(int startLine, int count, int indent);
    virtual int getLineIndent(int index, int fallback) const;
    virtual void setLineJustify(int startLine, int count, bool justify);
    virtual bool getLineJustify(int index, bool fallback) const;
    virtual void setLineSegments(int startLine, int count, const std::vector<int>& segments);
    virtual std::vector<int> getLineSegments(int index, const std::vector<int>& fallback) const;
    // Clear BACKGROUND, or ALIGNMENT, INDENT and JUSTIFY; lines left with no
    // attribute lose their entry.
    virtual void clearLineBackground(int startLine, int count);
    virtual void clearLineStyle(int startLine, int count);

    // Bullets. A null bullet removes the lines from every bullet; the lines
    // whose bullet numbers change are added to redrawLines.
    virtual void setLineBullet(int startLine, int count, Ref<Bullet> bullet);
    virtual Ref<Bullet> getLineBullet(int index, Ref<Bullet> fallback) const;
    virtual void updateBullets(int startLine, int replaceLineCount, int newLineCount, Bullet::Update update);

    // Lines whose bullet areas need drawing again; the widget clears it.
    std::vector<int> redrawLines;

private:
    friend class LineLayout;

    struct Span {
        int start;
        int length;
        Ref<StyleRange> style;
        int end() const { return start + length; }
    };

    size_t firstEndingAfter(int offset) const;  // first span whose end lies beyond offset
    void overlay(Span span);
    Ref<StyleRange> shared(const Ref<StyleRange>& style);
    LineInfo* lineForSetting(int index, int flag);
    const LineInfo* lineWith(int index, int flag) const;
    void clearFlags(int startLine, int count, int flags);

    // A layout lent to a LineLayout, or under construction while listeners
    // run, is never disposed by the cache: a listener that changes the text
    // may take it out of the cache under its user, who still draws with it.
    // Taken out, it is disposed when it is given back.
    void lend(const graphics::TextLayout* layout) { lent_.push_back(layout); }
    void endLoan(const graphics::TextLayout* layout);
    void giveBack(const Ref<graphics::TextLayout>& layout);
    bool isLent(const graphics::TextLayout* layout) const;
    // Disposes a layout the cache lets go of, unless it is lent.
    void retire(const Ref<graphics::TextLayout>& layout);
    class Building;

    void resetAll();
    void disposeDerivedFonts();
    void findWidestLine();
    void disposeCache();
    void moveCache(int newTop);
    void runIdle();
    void measureIdle();  // one idle slice: measures lines until its time is up
    void applyComposition(graphics::TextLayout* layout, int lineOffset, int lineLength);
    // With fixed line heights: a layout line higher than the line height
    // raises the height of every line, the widget's geometry and caret with it.
    void growLineHeightFor(int lineIndex, graphics::TextLayout* layout);
    // Keeps the bullet a listener gave line `lineIndex` in its cache slot.
    void keepListenerBullet(int lineIndex, Ref<Bullet> bullet, int index, uint64_t version);
    void recordLineSize(int lineIndex, graphics::TextLayout* layout, int hTrim);
    int estimatedHeight(int lineIndex) const;

    graphics::Device* device_ = nullptr;
    StyledText* styledText_ = nullptr;  // not owned; cleared by dispose
    Ref<StyledTextContent> content_;
    Ref<graphics::Font> regularFont_;
    Ref<graphics::Font> derivedFonts_[3];  // bold, italic, bold italic
    int tabWidth_ = 0;
    int averageCharWidth_ = 0;
    std::vector<Ref<graphics::TextLayout>> layouts_;  // the cache; empty until first used
    std::vector<const graphics::TextLayout*> lent_;  // once per lending, so a layout lent twice counts twice
    // Goes up before every change of the text: a measurement that a line
    // listener's change overtook is not kept.
    uint64_t textVersion_ = 0;
    int cacheTop_ = -1;  // line of layouts_[0]
    bool idleRunning_ = false;
    int ascent_ = 0;
    int descent_ = 0;
    int lineCount_ = 0;
    std::vector<int> lineWidth_;  // -1: not measured
    std::vector<int> lineHeight_;  // -1: not measured
    int maxWidth_ = 0;
    int maxWidthLineIndex_ = -1;

    std::vector<Span> spans_;
    std::vector<Ref<StyleRange>> stylesSet_;  // one representative per look
    std::vector<Ref<LineInfo>> lines_;  // null: the line has no attribute
    // The stored bullets; while a LineGetStyle listener gives the bullets
    // instead, one entry per cache slot (line cacheTop_ + slot) beside
    // bulletsIndices_, the bullet index the listener gave that line. Empty
    // bulletsIndices_: the bullets are the stored ones.
    std::vector<Ref<Bullet>> bullets_;
    std::vector<int> bulletsIndices_;
    bool listenerBullets() const { return !bulletsIndices_.empty(); }
};

// A line's layout lent by a renderer and given back to it (disposed unless
// the renderer caches it or has lent it again) when the owner goes out of
// scope, so no path skips giving it back. While lent it stays usable, even
// when a listener's change takes it out of the cache; scope it to end where
// the layout is no longer needed: a later call may move the renderer's cache.
class LineLayout {
public:
    LineLayout(StyledTextRenderer& renderer, int lineIndex) : LineLayout(renderer, renderer.getTextLayout(lineIndex)) {}
    // Takes a layout the renderer has just lent (getTextLayoutWith).
    LineLayout(StyledTextRenderer& renderer, Ref<graphics::TextLayout> layout)
        : renderer_(&renderer), layout_(std::move(layout)) {
        renderer_->lend(layout_.get());
    }
    ~LineLayout() { renderer_->giveBack(layout_); }
    LineLayout(const LineLayout&) = delete;
    LineLayout& operator=(const LineLayout&) = delete;

    graphics::TextLayout* get() const noexcept { return layout_.get(); }
    graphics::TextLayout* operator->() const noexcept { return layout_.get(); }

private:
    Ref<StyledTextRenderer> renderer_;
    Ref<graphics::TextLayout> layout_;
};

}  // namespace kit::custom
