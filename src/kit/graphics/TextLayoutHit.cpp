// Text layout: hit testing and caret movement.
#include <algorithm>

#include "kit/graphics/Device.h"
#include "kit/graphics/TextLayout.h"
#include "kit/internal/Compatibility.h"
#include "kit/kithelper/strings.h"

namespace kit::graphics {

using internal::Compatibility;

// Measures in a device unit the caret x for a wide position inside a shaped run, from the run's
// left edge. Justified advances replace the shaped ones once buildLines has filled them.
// Right-to-left layouts mirror the result against the run width.
int TextLayout::cpToX(const StyleItem& run, int position, bool trailing) const {
    const int wlen = runWideLength(run);
    // An empty or unshaped run has no glyphs to measure, so every position sits at its left edge.
    if (wlen == 0 || run.glyphCount == 0) return 0;
    int x = 0;
    const int* advances = run.justify.empty() ? run.advances.data() : run.justify.data();
    // Clamping into [0, wlen - 1] keeps the index valid for ScriptCPtoX. A position one past the
    // last character is asked for with trailing set, which gives the run's far edge.
    ScriptCPtoX(std::clamp(position, 0, wlen - 1), trailing ? TRUE : FALSE, wlen, run.glyphCount, run.clusters.data(),
                run.visAttrs.data(), advances, &run.analysis, &x);
    return orientation == KIT::RIGHT_TO_LEFT ? run.width - x : x;
}

// Returns the caret point for a text offset, where text.size() is allowed as the end of the text.
// The offset is moved into segmentsText, which holds the direction marks, before runs are
// searched.
Point TextLayout::getLocation(int offset, bool trailing) {
    checkLayout();
    computeRuns(nullptr);
    if (offset < 0 || offset > static_cast<int>(text.size())) KIT::error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    offset = translateOffset(offset);
    const int line = lineOf(offset);
    const size_t l = static_cast<size_t>(line);
    // The end of the segments text has no run of its own. Its caret stands after the last line's
    // content, at the indent plus the line width.
    if (offset == static_cast<int>(segmentsText.size()))
        return Point(extent(int64_t{getLineIndent(line)} + lineWidth[l]), lineY[l]);
    // Binary search over allRuns by start, with sentinels -1 and size. The run found is the one
    // with start <= offset < start + length.
    int low = -1, high = static_cast<int>(allRuns.size());
    while (high - low > 1) {
        const int index = (high + low) / 2;
        const StyleItem& run = *allRuns[static_cast<size_t>(index)];
        if (run.start > offset) {
            high = index;
        } else if (run.start + run.length <= offset) {
            low = index;
        } else {
            int width;
            // A style with glyph metrics gives each wide character the same width. For example,
            // position 2, trailing and metricsWidth 10 give 30.
            if (run.style && run.style->metrics) {
                const int position =
                    narrowToWide[static_cast<size_t>(offset)] - narrowToWide[static_cast<size_t>(run.start)];
                width = extent(int64_t{position + (trailing ? 1 : 0)} * metricsWidth(run));
            } else if (run.tab) {
                width = trailing ? run.width : 0;
            } else {
                const int position =
                    narrowToWide[static_cast<size_t>(offset)] - narrowToWide[static_cast<size_t>(run.start)];
                width = cpToX(run, position, trailing);
            }
            return Point(extent(int64_t{run.x} + width), lineY[l]);
        }
    }
    // Reached only when no run holds the offset.
    return Point(0, 0);
}

// Maps a point to a text offset. When trailing is given, its first element is set to 1 if the
// point lies on the character's trailing half, else 0.
int TextLayout::getOffset(int x, int y, std::vector<int>* trailing) {
    checkLayout();
    computeRuns(nullptr);
    if (trailing && trailing->empty()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    const int lines = static_cast<int>(runs.size());
    int line = 0;
    while (line < lines - 1 && y >= lineY[static_cast<size_t>(line) + 1]) ++line;
    const size_t l = static_cast<size_t>(line);
    const int indentX = getLineIndent(line);
    // x is clamped into the line's drawn span so a point beside the line hits its first or last
    // character. With indent 5 and width 100, x ends up in [5, 104].
    x = std::max(indentX, std::min(x, indentX + lineWidth[l] - 1));
    const auto& lineRuns = runs[l];
    int low = -1, high = static_cast<int>(lineRuns.size());
    while (high - low > 1) {
        const int index = (high + low) / 2;
        const StyleItem& run = *lineRuns[static_cast<size_t>(index)];
        if (run.x > x) {
            high = index;
        } else if (run.x + run.width <= x) {
            low = index;
        } else {
            int xRun = x - run.x;
            // A hard break answers its own start as a leading hit, whatever the x inside it.
            if (run.lineBreak && !run.softBreak) {
                if (trailing) (*trailing)[0] = 0;
                return untranslateOffset(run.start);
            }
            if (run.style && run.style->metrics && metricsWidth(run) > 0) {
                const int w = metricsWidth(run);
                // With w = 10 and xRun = 27, the character is 27 / 10 = 2 and 27 % 10 = 7 is at
                // least 5, so trailing is 1.
                if (trailing) (*trailing)[0] = xRun % w >= w / 2 ? 1 : 0;
                // A script that makes more glyphs than characters widens the
                // run past its last character: hits there land on that one.
                const int position = std::min(xRun / w, std::max(0, runWideLength(run) - 1));
                const int wide = narrowToWide[static_cast<size_t>(run.start)] + position;
                return untranslateOffset(wideToNarrow[static_cast<size_t>(wide)]);
            }
            if (run.tab) {
                if (trailing) (*trailing)[0] = x >= run.x + run.width / 2 ? 1 : 0;
                return untranslateOffset(run.start);
            }
            // cpToX mirrors its result in a right-to-left layout, so x is mirrored the same way
            // here before ScriptXtoCP.
            if (orientation == KIT::RIGHT_TO_LEFT) xRun = run.width - xRun;
            int cp = 0, trail = 0;
            const int wlen = runWideLength(run);
            const int* advances = run.justify.empty() ? run.advances.data() : run.justify.data();
            ScriptXtoCP(xRun, wlen, run.glyphCount, run.clusters.data(), run.visAttrs.data(), advances, &run.analysis,
                        &cp, &trail);
            // Clamping keeps cp a valid wide index of the run before it is mapped back to a narrow
            // offset.
            cp = std::clamp(cp, 0, std::max(0, wlen - 1));
            if (trailing) (*trailing)[0] = trail;
            const int wide = narrowToWide[static_cast<size_t>(run.start)] + cp;
            return untranslateOffset(wideToNarrow[static_cast<size_t>(wide)]);
        }
    }
    if (trailing) (*trailing)[0] = 0;
    // No run under the point: the line's runs have no width (an empty line).
    // A line that ends in a hard break answers that break, where a caret on
    // the line stands; only the last line answers the end of the text.
    for (const auto& run : lineRuns)
        if (run->lineBreak && !run->softBreak) return untranslateOffset(run->start);
    return untranslateOffset(lineOffset[l + 1]);
}

// Only null-checks the point and passes its coordinates to getOffset.
int TextLayout::getOffsetAtPoint(const Point* point, std::vector<int>* trailing) {
    checkLayout();
    if (!point) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    return getOffset(point->x, point->y, trailing);
}

// Returns the box covering the characters from start to end, with end included, taken as the union
// over the runs they touch. Both ends are clamped to the last character. Empty text or start > end
// gives an empty rectangle.
Rectangle TextLayout::getBoundsOfRange(int start, int end) {
    checkLayout();
    computeRuns(nullptr);
    const int length = static_cast<int>(text.size());
    if (length == 0 || start > end) return Rectangle(0, 0, 0, 0);
    start = translateOffset(std::clamp(start, 0, length - 1));
    end = translateOffset(std::clamp(end, 0, length - 1));
    // The largest int is the starting value, so the first run touched sets left and top.
    int left = 0x7FFFFFFF, top = 0x7FFFFFFF, right = 0, bottom = 0;
    const bool rtl = orientation == KIT::RIGHT_TO_LEFT;
    // The last run of allRuns is skipped here, as it is in computeRuns.
    for (size_t i = 0; i + 1 < allRuns.size(); ++i) {
        const StyleItem& run = *allRuns[i];
        const int runEnd = run.start + run.length;
        if (runEnd <= start) continue;
        if (run.start > end) break;
        int runLead = run.x, runTrail = extent(int64_t{run.x} + run.width);
        // When the run's direction matches the layout, the start's x is the box's leading edge. In
        // a run of the opposite direction it is the trailing edge.
        const bool sameDirection = static_cast<bool>(run.analysis.fRTL) == rtl;
        auto position = [&](int o) {
            return narrowToWide[static_cast<size_t>(o)] - narrowToWide[static_cast<size_t>(run.start)];
        };
        if (run.start <= start && start < runEnd) {
            int cx;
            if (run.style && run.style->metrics)
                cx = extent(int64_t{metricsWidth(run)} * position(start));
            else if (run.tab)
                cx = 0;
            else
                cx = cpToX(run, position(start), false);
            if (sameDirection)
                runLead = extent(int64_t{run.x} + cx);
            else
                runTrail = extent(int64_t{run.x} + cx);
        }
        // The end character is included, so its trailing edge is used: position + 1 for metric
        // runs and trailing for shaped ones.
        if (run.start <= end && end < runEnd) {
            int cx;
            if (run.style && run.style->metrics)
                cx = extent(int64_t{metricsWidth(run)} * (position(end) + 1));
            else if (run.tab)
                cx = run.width;
            else
                cx = cpToX(run, position(end), true);
            if (sameDirection)
                runTrail = extent(int64_t{run.x} + cx);
            else
                runLead = extent(int64_t{run.x} + cx);
        }
        const size_t line = static_cast<size_t>(lineOf(run.start));
        left = std::min({left, runLead, runTrail});
        right = std::max({right, runTrail, runLead});
        top = std::min(top, lineY[line]);
        bottom = std::max(bottom, lineY[line] + lineHeightOf(line));
    }
    // When no run was touched, left keeps its starting value and exceeds right.
    if (left > right) return Rectangle(0, 0, 0, 0);
    return Rectangle(left, top, extent(int64_t{right} - left), bottom - top);
}

// Returns the bidi level of the run holding the offset, found as the run before the first run that
// starts after it.
int TextLayout::getLevel(int offset) {
    checkLayout();
    computeRuns(nullptr);
    if (offset < 0 || offset > static_cast<int>(text.size())) KIT::error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    offset = translateOffset(offset);
    for (size_t i = 1; i < allRuns.size(); ++i)
        if (allRuns[i]->start > offset) return allRuns[i - 1]->analysis.s.uBidiLevel;
    // When no later run starts after the offset, the answer is the layout's base level: 1 for
    // right to left, 0 otherwise.
    return orientation == KIT::RIGHT_TO_LEFT ? 1 : 0;
}

int TextLayout::getNextOffset(int offset, int movement) {
    checkLayout();
    return moveOffset(offset, movement, true);
}

int TextLayout::getPreviousOffset(int offset, int movement) {
    checkLayout();
    return moveOffset(offset, movement, false);
}

// Moves by one code point in segmentsText, so a surrogate pair is stepped over whole.
int TextLayout::stepOffset(int step, int offset) const { return stepCodePoint(segmentsText, offset, step); }

// Finds the next (forward) or previous stop of the kind given by movement. It walks code points
// outward from the offset and tests each one against the attributes of the run holding it. When no
// stop is found, the answer is the end or the start of the text.
int TextLayout::moveOffset(int offset, int movement, bool forward) {
    computeRuns(nullptr);
    const int length = static_cast<int>(text.size());
    if (offset < 0 || offset > length) KIT::error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    if (forward && offset == length) return length;
    if (!forward && offset == 0) return 0;
    const int step = forward ? 1 : -1;
    const int original = offset;
    // Character movement needs no runs: it steps one code point in the caller's text.
    if (movement & KIT::MOVEMENT_CHAR) return stepCodePoint(text, offset, step);
    offset = translateOffset(offset);
    const int from = offset;
    const int segmentsLength = static_cast<int>(segmentsText.size());
    // The final run is left out of the scan, as it is in the layout passes.
    const int realRuns = static_cast<int>(allRuns.size()) - 1;
    // Runs are scanned in logical order from the first forward or from the last backward. Runs
    // that lie before the candidate are passed over.
    int index = forward ? 0 : realRuns - 1;
    // The first candidate lies one code point away, so the offset moved from is never answered.
    offset = stepOffset(step, offset);
    while (index >= 0 && index < realRuns && offset >= 0 && offset <= segmentsLength) {
        StyleItem& run = *allRuns[static_cast<size_t>(index)];
        const int runEnd = run.start + run.length;
        if (run.start <= offset && offset < runEnd) {
            if ((run.lineBreak && !run.softBreak) || run.tab) {
                // A break or tab is one stop. Moving forward from its start
                // steps inside a CR LF pair: the stop after it is its end.
                if (forward && run.start <= from) return untranslateOffset(runEnd);
                return untranslateOffset(run.start);
            }
            const SCRIPT_PROPERTIES* sp = scriptProperties(run);
            const bool caretInfo = sp && sp->fNeedsCaretInfo;
            const bool wordBreaking = sp && sp->fNeedsWordBreaking;
            // Logical attributes are computed only for scripts that need them. Other scripts use
            // the generic rules below.
            if (caretInfo || wordBreaking) breakRun(run);
            while (run.start <= offset && offset < runEnd) {
                // psla is indexed by the wide position within the run.
                const size_t position = static_cast<size_t>(narrowToWide[static_cast<size_t>(offset)] -
                                                            narrowToWide[static_cast<size_t>(run.start)]);
                const SCRIPT_LOGATTR* attr = position < run.psla.size() ? &run.psla[position] : nullptr;
                bool stop = false;
                if (movement & KIT::MOVEMENT_CLUSTER) {
                    // Without caret information, every code point is a cluster stop.
                    stop = caretInfo ? (attr && attr->fCharStop && !attr->fInvalid) : true;
                } else if (movement & (KIT::MOVEMENT_WORD | KIT::MOVEMENT_WORD_START)) {
                    if (wordBreaking) {
                        stop = attr && attr->fWordStop && !attr->fInvalid;
                    } else if (offset > 0) {
                        const char32_t here = codePointAt(segmentsText, offset);
                        const char32_t before = codePointAt(segmentsText, stepCodePoint(segmentsText, offset, -1));
                        const bool letterHere = Compatibility::isLetterOrDigit(here);
                        const bool letterBefore = Compatibility::isLetterOrDigit(before);
                        // A stop is a non-space character that is not between two letters. In "ab
                        // cd", offset 3 (c after a space) stops, offset 2 (the space) does not,
                        // and offset 1 (b after a) does not.
                        stop = !(letterHere && letterBefore) && !Compatibility::isWhitespace(here);
                    }
                } else if (movement & KIT::MOVEMENT_WORD_END) {
                    if (offset > 0) {
                        const char32_t here = codePointAt(segmentsText, offset);
                        const char32_t before = codePointAt(segmentsText, stepCodePoint(segmentsText, offset, -1));
                        // A word end is a non-letter right after a letter. In "ab cd", offset 2
                        // stops.
                        stop = !Compatibility::isLetterOrDigit(here) && Compatibility::isLetterOrDigit(before);
                    }
                }
                // A direction mark is a stop on the text offset of its segment:
                // moving back onto the mark of the offset moved from is no move.
                if (stop && (forward || untranslateOffset(offset) < original)) return untranslateOffset(offset);
                offset = stepOffset(step, offset);
                if (offset < 0 || offset > segmentsLength) break;
            }
        }
        index += step;
    }
    return forward ? length : 0;
}

}  // namespace kit::graphics
