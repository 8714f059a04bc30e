// Text layout: line breaking, justification, visual order and line geometry.
#include <algorithm>

#include "kit/graphics/Device.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/TextLayout.h"
#include "kit/internal/win32/Handles.h"
#include "kit/kithelper/Invariant.h"

namespace kit::graphics {

using internal::win32::MemoryDC;

namespace {

// What a device context lends for measuring: the GC's, or one borrowed from
// the device and given back when this goes.
class MeasureDC {
public:
    // With a GC, its handle is used and no device is kept, so the destructor gives nothing back.
    // Without one, a context is borrowed from the device. Copying is deleted so the borrowed
    // context is disposed of once.
    MeasureDC(Device* device, GC* gc) : device_(gc ? nullptr : device) {
        hdc_ = gc ? gc->handle : device->internalNewGC(nullptr);
    }
    ~MeasureDC() {
        if (device_) device_->internalDisposeGC(hdc_, nullptr);
    }
    MeasureDC(const MeasureDC&) = delete;
    MeasureDC& operator=(const MeasureDC&) = delete;
    HDC get() const { return hdc_; }

private:
    Device* device_;
    HDC hdc_ = nullptr;
};

}  // namespace

// Only a lone CR, a lone LF, or exactly CR followed by LF counts.
bool TextLayout::isHardBreak(const StyleItem& run) const {
    const auto at = [&](int k) { return segmentsText[static_cast<size_t>(run.start + k)]; };
    if (run.length == 1) return at(0) == '\r' || at(0) == '\n';
    return run.length == 2 && at(0) == '\r' && at(1) == '\n';
}

// Fills the run's logical attributes once; a non-empty psla means this is already done. There is
// always at least one entry, so psla[0] can be read even for an empty run.
void TextLayout::breakRun(StyleItem& run) {
    if (!run.psla.empty()) return;
    const int wlen = runWideLength(run);
    run.psla.assign(static_cast<size_t>(std::max(1, wlen)), SCRIPT_LOGATTR{});
    if (wlen > 0) ScriptBreak(runChars(run), wlen, &run.analysis, run.psla.data());
}

// Builds the whole layout once; non-empty allRuns means it is built. It itemizes and shapes the
// runs, then walks them in order to mark tabs and breaks, wrap at wrapWidth and count lines, and
// hands the runs to buildLines. Each query calls this first.
void TextLayout::computeRuns(GC* gc) {
    if (!allRuns.empty()) return;
    Ref<Device> dev = device();
    MeasureDC measure(dev.get(), gc);
    MemoryDC memDc(measure.get());
    // The context's font is put back at the end, after shaping and buildLines have selected item
    // fonts into it.
    const HGDIOBJ originalFont = GetCurrentObject(memDc.get(), OBJ_FONT);
    allRuns = itemize();
    for (size_t i = 0; i + 1 < allRuns.size(); ++i) {
        SelectObject(memDc.get(), getItemFont(*allRuns[i]));
        shape(memDc.get(), *allRuns[i]);
    }
    int lineWidth = usedIndent(), lineStart = 0, lineCount = 1;
    for (size_t i = 0; i + 1 < allRuns.size(); ++i) {
        StyleItem* run = allRuns[i].get();
        if (run->length == 1) {
            const char c = segmentsText[static_cast<size_t>(run->start)];
            if (c == '\t') {
                run->tab = true;
                if (!tabs.empty()) {
                    // A tab reaches the first stop strictly right of the current line width. When
                    // no stop is set, its shaped width stays.
                    auto stop = std::find_if(tabs.begin(), tabs.end(), [&](int t) { return t > lineWidth; });
                    if (stop != tabs.end()) {
                        run->width = extent(int64_t{*stop} - lineWidth);
                    } else {
                        // Past the last stop the stops repeat at the last
                        // distance: the first one beyond the line, counted
                        // in one step however far it lies.
                        int64_t tabX = tabs.back();
                        const int64_t step =
                            tabs.size() > 1 ? tabX - tabs[tabs.size() - 2] : static_cast<int64_t>(tabs.back());
                        if (step > 0) {
                            // With tabs {40, 100}, step 60 and lineWidth 250: tabX becomes 100 +
                            // ((250 - 100) / 60 + 1) * 60 = 280, so the tab is 30 wide. A step
                            // that is not positive leaves the width as shaped.
                            if (tabX <= lineWidth) tabX += ((lineWidth - tabX) / step + 1) * step;
                            run->width = extent(tabX - lineWidth);
                        }
                    }
                }
            } else if (c == '\n') {
                run->lineBreak = true;
            } else if (c == '\r') {
                run->lineBreak = true;
                StyleItem& next = *allRuns[i + 1];
                if (next.length != 0 && segmentsText[static_cast<size_t>(next.start)] == '\n') {
                    // A CR LF pair is one break run.
                    run->length += 1;
                    next.free();
                    // After the erase, index i + 1 refers to the run that followed the LF.
                    allRuns.erase(allRuns.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                }
            }
        }
        // Only a non-tab run can overflow the wrap width and break the line.
        if (wrapWidth != -1 && int64_t{lineWidth} + run->width > wrapWidth && !run->tab) {
            breakOverflow(memDc.get(), i, lineStart, lineWidth);
            // breakOverflow may move i back to an earlier run and split runs, so the pointer is
            // read again.
            run = allRuns[i].get();
        }
        lineWidth = extent(int64_t{lineWidth} + run->width);
        if (run->lineBreak) {
            lineStart = static_cast<int>(i) + 1;
            // A hard break starts the next line at the indent; a soft wrap starts it at 0, because
            // wrapped lines are not indented. lineStart becomes the index of the next line's first
            // run.
            lineWidth = run->softBreak ? 0 : usedIndent();
            ++lineCount;
        }
    }
    buildLines(memDc.get(), lineCount);
    SelectObject(memDc.get(), originalFont);
}

// Finds where a line that overflows at run index must end. It searches back over the line's runs
// for a soft break or whitespace, and splits a run when the break falls inside it. It marks the
// line's last run as a soft break and writes that run's index back to index.
void TextLayout::breakOverflow(HDC memDc, size_t& index, int lineStart, int lineWidth) {
    int i = static_cast<int>(index);
    StyleItem* run = allRuns[index].get();
    int wlen = runWideLength(*run);
    // These are the widths of the wide characters. A metric run puts its whole width on its first
    // character.
    std::vector<int> piDx(static_cast<size_t>(std::max(1, wlen)), 0);
    if (run->style && run->style->metrics) {
        piDx[0] = run->width;
    } else if (wlen > 0 && run->glyphCount > 0) {
        ScriptGetLogicalWidths(&run->analysis, wlen, run->glyphCount, run->advances.data(), run->clusters.data(),
                               run->visAttrs.data(), piDx.data());
    }
    const int maxWidth = wrapWidth - lineWidth;
    int start = 0, width = 0;
    // start counts the characters that fit in the remaining room. With maxWidth 25 and widths 10,
    // 10, 10, start is 2 and width is 20.
    while (start < wlen && width + piDx[static_cast<size_t>(start)] <= maxWidth)
        width += piDx[static_cast<size_t>(start++)];
    const int firstStart = start;
    const int firstIndex = i;
    while (i >= lineStart) {
        breakRun(*run);
        wlen = runWideLength(*run);
        if (start >= wlen) start = wlen - 1;
        while (start >= 0) {
            const SCRIPT_LOGATTR& a = run->psla[static_cast<size_t>(start)];
            // A character with the soft break or whitespace attribute is where the line may end.
            if (a.fSoftBreak || a.fWhiteSpace) break;
            --start;
        }
        if (start == 0 && i != lineStart && !run->tab) {
            const SCRIPT_LOGATTR& a = run->psla[0];
            if (a.fSoftBreak && !a.fWhiteSpace) {
                // A break Uniscribe reports at the first letter of a run, right
                // after a letter of the same language, is not taken.
                StyleItem& previous = *allRuns[static_cast<size_t>(i - 1)];
                const SCRIPT_PROPERTIES* sp = scriptProperties(*run);
                const SCRIPT_PROPERTIES* pp = scriptProperties(previous);
                const int lang = sp ? sp->langid : 0, prevLang = pp ? pp->langid : 0;
                if (lang == prevLang || lang == 0 || prevLang == 0) {
                    breakRun(previous);
                    const int prevLength = runWideLength(previous);
                    if (prevLength == 0 || !previous.psla[static_cast<size_t>(prevLength - 1)].fWhiteSpace) start = -1;
                }
            }
        }
        // The search stops at a break or at the line's first run; otherwise it moves to the
        // previous run and starts from its last character.
        if (start >= 0 || i == lineStart) break;
        --i;
        run = allRuns[static_cast<size_t>(i)].get();
        start = runWideLength(*run) - 1;
    }
    // A break at a run's first character means the line ends after the previous run, whole.
    if (start == 0 && i != lineStart && !run->tab) {
        // The break falls before this run: the line ends with the previous one, whole.
        --i;
        run = allRuns[static_cast<size_t>(i)].get();
        start = runWideLength(*run);
    } else if (start <= 0 && i == lineStart) {
        // A line already full before the overflowing run (not even its first
        // character fits) ends after the run before it, when that run is on
        // this line: an earlier run belongs to the line before, which ended
        // with its own break.
        if ((lineWidth == wrapWidth || firstStart == 0) && firstIndex > lineStart) {
            i = firstIndex - 1;
            run = allRuns[static_cast<size_t>(i)].get();
            start = runWideLength(*run);
        } else {
            // No break on the line: cut where it overflowed, keeping one character.
            i = firstIndex;
            run = allRuns[static_cast<size_t>(i)].get();
            start = std::max(1, firstStart);
        }
    }
    breakRun(*run);
    wlen = runWideLength(*run);
    while (start < wlen && run->psla[static_cast<size_t>(start)].fWhiteSpace) ++start;
    // A break that overflows (a style's glyph metrics give it a width) ends
    // the line whole: a CR LF pair is never cut, and it stays a hard break.
    bool hardBreak = isHardBreak(*run);
    if (hardBreak) start = wlen;
    // A segment's direction mark has no width and belongs to the character
    // after it: a line that would hold marks alone (nothing fits after a wide
    // indent, or a break falls right after a mark) keeps the next character
    // of the text as well, or takes no break yet when the overflowing run
    // holds no such character.
    const int lineBegin = allRuns[static_cast<size_t>(lineStart)]->start;
    // breakAt is the segments offset where the next line would begin.
    const int breakAt = 0 < start && start < wlen
                            ? wideToNarrow[static_cast<size_t>(narrowToWide[static_cast<size_t>(run->start)] + start)]
                            : run->start + run->length;
    // Untranslated offsets are compared, so direction marks between the two offsets count as no
    // text.
    if (untranslateOffset(lineBegin) == untranslateOffset(breakAt)) {
        const int next = untranslateOffset(breakAt);
        // No text follows the marks, so no break is taken.
        if (next >= static_cast<int>(text.size())) return;
        const int nextStart = translateOffset(next);
        const int nextEnd = stepCodePoint(segmentsText, nextStart, 1);
        int j = i;
        while (allRuns[static_cast<size_t>(j)]->start + allRuns[static_cast<size_t>(j)]->length < nextEnd) ++j;
        // That character lies beyond the overflowing run, so no break is taken yet.
        if (j > firstIndex) return;
        i = j;
        run = allRuns[static_cast<size_t>(i)].get();
        breakRun(*run);
        wlen = runWideLength(*run);
        start = narrowToWide[static_cast<size_t>(nextEnd)] - narrowToWide[static_cast<size_t>(run->start)];
        while (start < wlen && run->psla[static_cast<size_t>(start)].fWhiteSpace) ++start;
        hardBreak = isHardBreak(*run);
        if (hardBreak) start = wlen;
    }
    // A break strictly inside the run splits it. The tail takes the rest of the characters, and
    // both parts are shaped again for their new lengths.
    if (0 < start && start < wlen) {
        const int runStart = run->start, runEnd = run->start + run->length;
        const int s = wideToNarrow[static_cast<size_t>(narrowToWide[static_cast<size_t>(runStart)] + start)];
        Ref<StyleItem> tail = make<StyleItem>();
        tail->start = s;
        tail->length = runEnd - s;
        tail->style = run->style;
        tail->analysis = run->analysis;
        // The memory context may hold the old run's fallback font.
        SelectObject(memDc, GetStockObject(SYSTEM_FONT));
        run->free();
        run->length = s - runStart;
        run->analysis.fNoGlyphIndex = 0;
        tail->analysis.fNoGlyphIndex = 0;
        SelectObject(memDc, getItemFont(*run));
        shape(memDc, *run);
        SelectObject(memDc, getItemFont(*tail));
        shape(memDc, *tail);
        // The tail goes right after the shortened run, so run indices after i shift by one.
        allRuns.insert(allRuns.begin() + i + 1, tail);
    }
    // allRuns.size() - 2 is the last run before the end run, which ends the text and is not
    // marked. A hard break keeps its own kind.
    if (i != static_cast<int>(allRuns.size()) - 2 && !hardBreak) run->softBreak = run->lineBreak = true;
    index = static_cast<size_t>(i);
}

// Returns the line's runs in visual order, from ScriptLayout over their bidi levels. Lines of
// fewer than two runs come back unchanged.
std::vector<Ref<TextLayout::StyleItem>> TextLayout::reorder(const std::vector<Ref<StyleItem>>& line, bool lastLine) {
    const int count = static_cast<int>(line.size());
    if (count < 2) return line;
    std::vector<BYTE> levels(line.size());
    for (size_t i = 0; i < line.size(); ++i) levels[i] = static_cast<BYTE>(line[i]->analysis.s.uBidiLevel);
    const StyleItem& last = *line.back();
    // A hard break ending the line gets level 0, so right-to-left runs before it do not reorder
    // it. For example, levels 1, 1, 0 give the visual order 1, 0, 2.
    if (last.lineBreak && !last.softBreak) levels.back() = 0;
    std::vector<int> logicalToVisual(line.size());
    ScriptLayout(count, levels.data(), nullptr, logicalToVisual.data());
    std::vector<Ref<StyleItem>> out(line.size());
    for (size_t i = 0; i < line.size(); ++i) {
        const int to = logicalToVisual[i];
        // The index is clamped so a bad mapping cannot write outside out.
        out[static_cast<size_t>(std::clamp(to, 0, count - 1))] = line[i];
    }
    // In a right-to-left layout the visual order is reversed, so that x, assigned left to right
    // later, runs from the right.
    if (orientation == KIT::RIGHT_TO_LEFT) {
        // The end run of the last line stays last.
        const auto end = lastLine ? out.end() - 1 : out.end();
        std::reverse(out.begin(), end);
    }
    return out;
}

// Groups allRuns into lines, each ending at a break run or the final run. For each line it sums
// the widths, justifies soft-wrapped lines, puts the runs in visual order, assigns their x, and
// records lineOffset and lineY. lineCount must equal the number of lines computeRuns counted.
void TextLayout::buildLines(HDC memDc, int lineCount) {
    runs.assign(static_cast<size_t>(lineCount), {});
    // Entry k + 1 holds the end offset and bottom of line k; entry 0 stays 0 as the top of the
    // text.
    lineOffset.assign(static_cast<size_t>(lineCount) + 1, 0);
    lineY.assign(static_cast<size_t>(lineCount) + 1, 0);
    lineWidth.assign(static_cast<size_t>(lineCount), 0);
    int lineRunCount = 0, line = 0;
    int ascentMax = std::max(0, usedAscent()), descentMax = std::max(0, usedDescent());
    std::vector<Ref<StyleItem>> lineRuns;
    for (size_t i = 0; i < allRuns.size(); ++i) {
        StyleItem& run = *allRuns[i];
        lineRuns.push_back(allRuns[i]);
        ++lineRunCount;
        const bool last = i == allRuns.size() - 1;
        if (last && lineRuns.size() == 1) {
            // An empty last line takes its height from the font.
            SelectObject(memDc, getItemFont(run));
            TEXTMETRICW tm{};
            GetTextMetricsW(memDc, &tm);
            run.ascent = tm.tmAscent;
            run.descent = tm.tmDescent;
        }
        ascentMax = std::max(ascentMax, run.ascent);
        descentMax = std::max(descentMax, run.descent);
        if (!run.lineBreak && !last) continue;
        if (line >= lineCount) break;  // defensive: the pass counted the lines
        int64_t lineRunsWidth = 0;
        for (const auto& r : lineRuns) lineRunsWidth += r->width;
        int width = extent(lineRunsWidth);
        StyleItem& lastRun = *lineRuns.back();
        // Only lines that end in a soft wrap are justified, so the last line of a paragraph keeps
        // its natural width.
        if (justify && wrapWidth != -1 && lastRun.softBreak && width > 0) {
            bool hardBefore = line == 0;
            if (line > 0) {
                const StyleItem& prevEnd = *runs[static_cast<size_t>(line - 1)].back();
                hardBefore = prevEnd.lineBreak && !prevEnd.softBreak;
            }
            // The indent matches getLineIndent: only the first line and lines after a hard break
            // are indented.
            const int lineIndent = hardBefore ? usedIndent() : 0;
            const int fill = wrapWidth - lineIndent;
            // Justification stretches: a line already wider than its room (a
            // character that fits on no line) keeps its width, as its glyphs do.
            if (width < fill) {
                int64_t newLineWidth = 0;
                for (const auto& r : lineRuns) {
                    const int oldWidth = r->width;
                    const int newWidth = static_cast<int>(static_cast<long long>(oldWidth) * fill / width);
                    if (newWidth != oldWidth && r->glyphCount > 0) {
                        r->justify.assign(static_cast<size_t>(r->glyphCount), 0);
                        ScriptJustify(r->visAttrs.data(), r->advances.data(), r->glyphCount, newWidth - oldWidth, 2,
                                      r->justify.data());
                        r->width = newWidth;
                    }
                    newLineWidth += r->width;
                }
                width = extent(newLineWidth);
            }
        }
        lineWidth[static_cast<size_t>(line)] = width;
        const int endOffset = lastRun.start + lastRun.length;
        StyleItem* softEnd = lastRun.softBreak ? &lastRun : nullptr;
        std::vector<Ref<StyleItem>> visual = reorder(lineRuns, line == lineCount - 1);
        // The soft-break flags move to the visual last run because getLineIndent and getOffset
        // read a line's end from runs[line].back().
        if (softEnd && visual.back().get() != softEnd) {
            softEnd->lineBreak = softEnd->softBreak = false;
            visual.back()->lineBreak = visual.back()->softBreak = true;
        }
        runs[static_cast<size_t>(line)] = visual;
        int x = getLineIndent(line);
        for (const auto& r : visual) {
            r->x = x;
            x = extent(int64_t{x} + r->width);
        }
        // The line height is the tallest ascent plus the tallest descent on the line, plus the
        // spacing.
        lineY[static_cast<size_t>(line) + 1] =
            extent(int64_t{lineY[static_cast<size_t>(line)]} + ascentMax + descentMax + usedSpacing());
        lineOffset[static_cast<size_t>(line) + 1] = endOffset;
        ++line;
        lineRuns.clear();
        lineRunCount = 0;
        // The maxima restart from the layout's own ascent and descent for the next line.
        ascentMax = std::max(0, usedAscent());
        descentMax = std::max(0, usedDescent());
    }
    // Every line the pass counted ends at a break run or the end run, so each
    // one got its runs: no line of the geometry is empty.
    QL_INVARIANT(line == lineCount);
}

// The indent applies only to the first line and to lines after a hard break. With a wrap width,
// alignment then places the line within it, except on a justified soft-wrapped line. For example,
// wrapWidth 200, width 120, indent 10 and CENTER give 10 + (200 - 130) / 2 = 45.
int TextLayout::getLineIndent(int line) {
    int64_t lineIndent = 0;
    if (line == 0) {
        lineIndent = usedIndent();
    } else {
        const auto& previous = runs[static_cast<size_t>(line - 1)];
        const StyleItem& end = *previous.back();
        if (end.lineBreak && !end.softBreak) lineIndent = usedIndent();
    }
    if (wrapWidth != -1) {
        const StyleItem& end = *runs[static_cast<size_t>(line)].back();
        if (!(justify && end.softBreak)) {
            const int64_t width = lineWidth[static_cast<size_t>(line)] + lineIndent;
            if (alignment == KIT::CENTER)
                lineIndent += (wrapWidth - width) / 2;
            else if (alignment == KIT::RIGHT)
                lineIndent += wrapWidth - width;
        }
    }
    return extent(lineIndent);
}

// Returns the first line whose end offset lies past the given offset. Offsets at or past the end
// of the text fall to the last line.
int TextLayout::lineOf(int segmentsOffset) const {
    const int lines = static_cast<int>(runs.size());
    for (int line = 0; line < lines; ++line)
        if (segmentsOffset < lineOffset[static_cast<size_t>(line) + 1]) return line;
    return lines - 1;
}

// The width is wrapWidth when wrapping, else the widest line plus its indent. The height is the
// bottom of the last line.
Rectangle TextLayout::getBounds() {
    checkLayout();
    computeRuns(nullptr);
    int width = 0;
    if (wrapWidth != -1) {
        width = wrapWidth;
    } else {
        for (int line = 0; line < static_cast<int>(runs.size()); ++line)
            width = std::max(width, extent(int64_t{lineWidth[static_cast<size_t>(line)]} + getLineIndent(line)));
    }
    return Rectangle(0, 0, width, lineY.back());
}

Rectangle TextLayout::getLineBounds(int line) {
    checkLayout();
    computeRuns(nullptr);
    if (line < 0 || line >= static_cast<int>(runs.size())) KIT::error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    const size_t l = static_cast<size_t>(line);
    return Rectangle(getLineIndent(line), lineY[l], lineWidth[l], lineHeightOf(l));
}

int TextLayout::getLineCount() {
    checkLayout();
    computeRuns(nullptr);
    return static_cast<int>(runs.size());
}

int TextLayout::getLineIndex(int offset) {
    checkLayout();
    computeRuns(nullptr);
    if (offset < 0 || offset > static_cast<int>(text.size())) KIT::error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    return lineOf(translateOffset(offset));
}

// Returns lineCount + 1 text offsets: the start of each line followed by the end of the text.
std::vector<int> TextLayout::getLineOffsets() {
    checkLayout();
    computeRuns(nullptr);
    std::vector<int> out(runs.size() + 1);
    for (size_t i = 0; i < out.size(); ++i) out[i] = untranslateOffset(lineOffset[i]);
    return out;
}

// Starts from the metrics of the layout's font, or the device's system font when none is set, and
// raises them to the layout's ascent and descent. The runs on the line can raise them further.
// Leading comes from the run with the tallest ascent. Empty text uses the font alone.
Ref<FontMetrics> TextLayout::getLineMetrics(int line) {
    checkLayout();
    computeRuns(nullptr);
    if (line < 0 || line >= static_cast<int>(runs.size())) KIT::error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    Ref<Device> dev = device();
    TEXTMETRICW tm{};
    {
        MeasureDC measure(dev.get(), nullptr);
        MemoryDC memDc(measure.get());
        internal::win32::Selection sel(memDc.get(), font ? font->handle : dev->systemFont->handle);
        GetTextMetricsW(memDc.get(), &tm);
    }
    int a = std::max(usedAscent(), static_cast<int>(tm.tmAscent));
    int d = std::max(usedDescent(), static_cast<int>(tm.tmDescent));
    int leading = tm.tmInternalLeading;
    if (!text.empty()) {
        for (const auto& run : runs[static_cast<size_t>(line)]) {
            if (run->ascent > a) {
                a = run->ascent;
                leading = run->leading;
            }
            d = std::max(d, run->descent);
        }
    }
    tm.tmAscent = a;
    tm.tmDescent = d;
    tm.tmHeight = a + d;
    tm.tmInternalLeading = leading;
    // The average width is zeroed because line metrics describe height only.
    tm.tmAveCharWidth = 0;
    return FontMetrics::createFromTextMetric(tm);
}

}  // namespace kit::graphics
