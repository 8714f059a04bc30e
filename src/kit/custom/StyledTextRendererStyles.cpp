/*
 * Keeps the style spans, per-line attributes and bullets as plain data. spans_ is a sorted vector
 * searched by binary search on span ends. overlay reshapes it when given spans are unsorted or the
 * store is not empty, and updateRanges reshapes it when text changes. Line attributes live in a
 * sparse vector of LineInfo entries that grows on demand, with one flag per attribute, so getters
 * fall back to the caller's value for anything unset. Bullets keep their own line lists; while a
 * listener supplies the bullets, the per-line bullet calls step aside.
 */
#include "kit/custom/StyledTextRenderer.h"

#include <algorithm>

#include "kit/widgets/HeldResources.h"

namespace kit::custom {

// A null source leaves an empty entry with no flags; otherwise every field is taken over, and the
// segments vector is copied.
StyledTextRenderer::LineInfo::LineInfo(const LineInfo* other) {
    if (!other) return;
    flags = other->flags;
    background = other->background;
    alignment = other->alignment;
    indent = other->indent;
    justify = other->justify;
    segments = other->segments;
}

// ---- style store

size_t StyledTextRenderer::firstEndingAfter(int offset) const {
    // upper_bound works here because sorted, non-overlapping spans also have sorted ends. Example:
    // with spans [0,5) and [5,10), offset 5 gives index 1, so a span ending exactly at the offset
    // does not count as meeting it. The result is spans_.size() when every span ends at or before
    // the offset.
    return static_cast<size_t>(
        std::upper_bound(spans_.begin(), spans_.end(), offset, [](int o, const Span& s) { return o < s.end(); }) -
        spans_.begin());
}

Ref<StyleRange> StyledTextRenderer::shared(const Ref<StyleRange>& style) {
    // Linear search by similarTo: the first stored style similar to this one is returned in its
    // place, and only a style without a match is added.
    for (const Ref<StyleRange>& s : stylesSet_)
        if (s->similarTo(style.get())) return s;
    stylesSet_.push_back(style);
    return style;
}

// Writes the span over the store, dropping the parts of old spans it covers and keeping the
// uncovered head of the first and the tail of the last span it meets. Example: store [0,10) A,
// overlay [3,5) B gives [0,3) A, [3,5) B, [5,10) A; if B were similar to A, the three would join
// back into [0,10) A.
void StyledTextRenderer::overlay(Span span) {
    const size_t first = firstEndingAfter(span.start);
    size_t last = first;  // spans [first, last) meet the new one
    while (last < spans_.size() && spans_[last].start < span.end()) ++last;
    std::vector<Span> pieces;
    if (first < last && spans_[first].start < span.start)
        pieces.push_back({spans_[first].start, span.start - spans_[first].start, spans_[first].style});
    pieces.push_back(span);
    if (first < last && spans_[last - 1].end() > span.end())
        pieces.push_back({span.end(), spans_[last - 1].end() - span.end(), spans_[last - 1].style});
    // Join with the neighbours (and the cut pieces) that touch and look the same.
    std::vector<Span> merged;
    size_t from = first;
    // A span ending where the first piece begins goes into merged first, and from moves left so
    // the erase covers it.
    if (from > 0 && spans_[from - 1].end() == pieces.front().start) merged.push_back(spans_[--from]);
    size_t to = last;
    // Likewise, a span starting at the last piece's end joins pieces, and to moves right past it.
    if (to < spans_.size() && spans_[to].start == pieces.back().end()) pieces.push_back(spans_[to++]);
    for (Span& p : pieces) {
        // Joining needs both touching and similarTo; the joined span keeps the earlier span's
        // style object.
        if (!merged.empty() && merged.back().end() == p.start && merged.back().style->similarTo(p.style.get()))
            merged.back().length += p.length;
        else
            merged.push_back(std::move(p));
    }
    // Erase then insert over [from, to) keeps the vector sorted, since everything in merged lies
    // between the neighbours left in place.
    spans_.erase(spans_.begin() + static_cast<ptrdiff_t>(from), spans_.begin() + static_cast<ptrdiff_t>(to));
    spans_.insert(spans_.begin() + static_cast<ptrdiff_t>(from), merged.begin(), merged.end());
}

void StyledTextRenderer::setStyleRanges(const std::optional<std::vector<int>>& ranges,
                                        const std::optional<std::vector<Ref<StyleRange>>>& styles) {
    // A null list empties spans and the shared set; an empty list leaves the store unchanged.
    if (!styles) {
        spans_.clear();
        stylesSet_.clear();
        return;
    }
    std::vector<Span> given;
    given.reserve(styles->size());
    for (size_t i = 0; i < styles->size(); ++i) {
        const Ref<StyleRange>& style = (*styles)[i];
        // A null style is skipped, but with ranges it still uses up its pair, because the pair
        // index follows i.
        if (!style) continue;
        if (ranges) {
            // A ranges list without a full pair for a style ends the list at that style.
            if (2 * i + 1 >= ranges->size()) break;
            given.push_back({(*ranges)[2 * i], (*ranges)[2 * i + 1], style});
        } else {
            // Without ranges, each style's own start and length give the span and its object goes
            // through the shared set; with ranges the object is stored as given.
            given.push_back({style->start, style->length, shared(style)});
        }
    }
    // An empty store takes sorted spans as they are.
    bool sorted = spans_.empty();
    // Sorted means no negative start or length and each span starting at or after the previous
    // end; one failure sends the whole list through overlay.
    for (size_t i = 0; sorted && i < given.size(); ++i)
        sorted = given[i].start >= 0 && given[i].length >= 0 && (i == 0 || given[i - 1].end() <= given[i].start);
    if (sorted) {
        // Appended as given, without joining touching spans; zero-length spans are dropped on both
        // paths.
        for (Span& s : given)
            if (s.length > 0) spans_.push_back(std::move(s));
        return;
    }
    // Overlaid in list order, so where given spans overlap the later one wins, and stored spans
    // are replaced only where they are covered.
    for (Span& s : given)
        if (s.length > 0) overlay(std::move(s));
}

// Each meeting span is cut to [start, start + length). Example: a stored [2,8) with start 5 and
// length 10 gives the pair (5, 3).
std::vector<int> StyledTextRenderer::getRanges(int start, int length) const {
    std::vector<int> out;
    const int end = start + length;
    for (size_t i = firstEndingAfter(start); i < spans_.size() && spans_[i].start < end; ++i) {
        const int s = std::max(spans_[i].start, start);
        const int e = std::min(spans_[i].end(), end);
        out.push_back(s);
        out.push_back(e - s);
    }
    return out;
}

std::vector<Ref<StyleRange>> StyledTextRenderer::getStyleRanges(int start, int length, Spans spans) const {
    std::vector<Ref<StyleRange>> out;
    const int end = start + length;
    // Same walk and same cuts as getRanges, so the styles line up one to one with its pairs.
    for (size_t i = firstEndingAfter(start); i < spans_.size() && spans_[i].start < end; ++i) {
        // Without spans a style that lies inside the range is the stored one;
        // one that reaches past an end of it is a copy cut to it.
        if (spans == Spans::separate && spans_[i].start >= start && spans_[i].end() <= end) {
            out.push_back(spans_[i].style);
            continue;
        }
        Ref<StyleRange> copy = spans_[i].style->clone();
        copy->start = std::max(spans_[i].start, start);
        copy->length = std::min(spans_[i].end(), end) - copy->start;
        out.push_back(std::move(copy));
    }
    return out;
}

void StyledTextRenderer::updateRanges(int start, int replaceCharCount, int newCharCount) {
    // Without spans, or with nothing replaced and nothing inserted, there is nothing to move.
    if (spans_.empty() || (replaceCharCount == 0 && newCharCount == 0)) return;
    const int end = start + replaceCharCount;
    const int offset = newCharCount - replaceCharCount;
    // Spans ending at or before start lie wholly before the change and keep their offsets.
    size_t i = firstEndingAfter(start);
    if (i == spans_.size()) return;
    Span& first = spans_[i];
    // Example: span [0,10) with 2 units at 4 replaced by 3 gives end 6 and offset 1; the span
    // becomes [0,4) plus a tail [7,11), and the new units 4..6 stay unstyled.
    if (first.start < start && first.end() > end) {
        // The change lies inside one span: the new text between its two parts is unstyled.
        if (newCharCount == 0) {
            // A pure deletion brings the two parts together, so the span only shrinks.
            first.length -= replaceCharCount;
        } else {
            Span tail{start + newCharCount, first.end() - end, first.style};
            first.length = start - first.start;
            spans_.insert(spans_.begin() + static_cast<ptrdiff_t>(++i), std::move(tail));
        }
        // i now points at the tail, which is already in new offsets, so the shift starts after it.
        for (size_t k = i + 1; k < spans_.size(); ++k) spans_[k].start += offset;
        return;
    }
    // Here the span ends inside the replaced text, so only its part before start survives.
    if (first.start < start) {
        first.length = start - first.start;  // the head before the change stays
        ++i;
    }
    size_t inside = i;  // spans wholly inside the replaced text go
    while (inside < spans_.size() && spans_[inside].end() <= end) ++inside;
    // A span starting inside the replaced text and reaching past it keeps only its part after end.
    // Shifted below, it begins right after the new text. The same path moves a span whole when
    // text is inserted at its start, and a span ending at start is never extended.
    if (inside < spans_.size() && spans_[inside].start < end) {
        spans_[inside].length = spans_[inside].end() - end;
        spans_[inside].start = end;
    }
    spans_.erase(spans_.begin() + static_cast<ptrdiff_t>(i), spans_.begin() + static_cast<ptrdiff_t>(inside));
    // Spans from i on lie at or after the old end, so each moves by the length difference.
    for (size_t k = i; k < spans_.size(); ++k) spans_[k].start += offset;
}

// ---- line attributes

StyledTextRenderer::LineInfo* StyledTextRenderer::lineForSetting(int index, int flag) {
    // A negative index gives null, which each setter skips; a larger one grows lines_ with null
    // entries up to it.
    if (index < 0) return nullptr;
    if (static_cast<size_t>(index) >= lines_.size()) lines_.resize(static_cast<size_t>(index) + 1);
    Ref<LineInfo>& line = lines_[static_cast<size_t>(index)];
    if (!line) line = make<LineInfo>();
    // The flag is set before the caller writes the value, so a getter sees the attribute at once.
    line->flags |= flag;
    return line.get();
}

// Lines past the known ones (also the index equal to the line count) have no attributes.
const StyledTextRenderer::LineInfo* StyledTextRenderer::lineWith(int index, int flag) const {
    if (index < 0 || static_cast<size_t>(index) >= lines_.size()) return nullptr;
    const LineInfo* line = lines_[static_cast<size_t>(index)].get();
    return line && (line->flags & flag) ? line : nullptr;
}

void StyledTextRenderer::setLineBackground(int startLine, int count, Ref<graphics::Color> background) {
    // Lines run from startLine for count lines; a count of zero or less sets nothing.
    for (int i = startLine; i < startLine + count; ++i)
        if (LineInfo* l = lineForSetting(i, LineInfo::BACKGROUND)) l->background = background;
}
Ref<graphics::Color> StyledTextRenderer::getLineBackground(int index, Ref<graphics::Color> fallback) const {
    const LineInfo* l = lineWith(index, LineInfo::BACKGROUND);
    // A colour disposed by its owner since counts as none.
    return l && widgets::live(l->background) ? l->background : fallback;
}
void StyledTextRenderer::setLineAlignment(int startLine, int count, int alignment) {
    for (int i = startLine; i < startLine + count; ++i)
        if (LineInfo* l = lineForSetting(i, LineInfo::ALIGNMENT)) l->alignment = alignment;
}
int StyledTextRenderer::getLineAlignment(int index, int fallback) const {
    const LineInfo* l = lineWith(index, LineInfo::ALIGNMENT);
    return l ? l->alignment : fallback;
}
void StyledTextRenderer::setLineIndent(int startLine, int count, int indent) {
    for (int i = startLine; i < startLine + count; ++i)
        if (LineInfo* l = lineForSetting(i, LineInfo::INDENT)) l->indent = indent;
}
int StyledTextRenderer::getLineIndent(int index, int fallback) const {
    const LineInfo* l = lineWith(index, LineInfo::INDENT);
    return l ? l->indent : fallback;
}
void StyledTextRenderer::setLineJustify(int startLine, int count, bool justify) {
    for (int i = startLine; i < startLine + count; ++i)
        if (LineInfo* l = lineForSetting(i, LineInfo::JUSTIFY)) l->justify = justify;
}
bool StyledTextRenderer::getLineJustify(int index, bool fallback) const {
    const LineInfo* l = lineWith(index, LineInfo::JUSTIFY);
    return l ? l->justify : fallback;
}
void StyledTextRenderer::setLineSegments(int startLine, int count, const std::vector<int>& segments) {
    for (int i = startLine; i < startLine + count; ++i)
        if (LineInfo* l = lineForSetting(i, LineInfo::SEGMENTS)) l->segments = segments;
}
std::vector<int> StyledTextRenderer::getLineSegments(int index, const std::vector<int>& fallback) const {
    const LineInfo* l = lineWith(index, LineInfo::SEGMENTS);
    return l ? l->segments : fallback;
}

void StyledTextRenderer::clearFlags(int startLine, int count, int flags) {
    // Start is clamped at 0, and lines past lines_ have nothing to clear.
    for (int i = std::max(0, startLine); i < startLine + count && static_cast<size_t>(i) < lines_.size(); ++i) {
        Ref<LineInfo>& line = lines_[static_cast<size_t>(i)];
        if (!line) continue;
        line->flags &= ~flags;
        // The colour is released together with its flag.
        if (flags & LineInfo::BACKGROUND) line->background = nullptr;
        // An entry left with no flags becomes null again, the same as a line never set.
        if (line->flags == 0) line = nullptr;
    }
}
void StyledTextRenderer::clearLineBackground(int startLine, int count) {
    clearFlags(startLine, count, LineInfo::BACKGROUND);
}
void StyledTextRenderer::clearLineStyle(int startLine, int count) {
    // SEGMENTS is not among these flags, so a line's segments survive and keep its entry.
    clearFlags(startLine, count, LineInfo::ALIGNMENT | LineInfo::INDENT | LineInfo::JUSTIFY);
}

// ---- bullets

void StyledTextRenderer::setLineBullet(int startLine, int count, Ref<Bullet> bullet) {
    // Stored and listener bullets never mix: setting bullets on lines drops the per-slot listener
    // entries and returns to stored bullets.
    if (listenerBullets()) {
        // The bullets a listener gave go first.
        bullets_.clear();
        bulletsIndices_.clear();
    }
    if (bullet) {
        // A bullet object is stored once however many ranges it is given; addIndices records the
        // lines on it.
        if (std::find(bullets_.begin(), bullets_.end(), bullet) == bullets_.end()) bullets_.push_back(bullet);
        bullet->addIndices(startLine, count);
        return;
    }
    // A null bullet passes the range as replaced by zero lines with Update::keep, and the lines
    // reported back go to redrawLines.
    updateBullets(startLine, count, 0, Bullet::Update::keep);
}

Ref<Bullet> StyledTextRenderer::getLineBullet(int index, Ref<Bullet> fallback) const {
    if (listenerBullets()) return fallback;  // those are per cache slot, not per line
    // When several bullets hold a line, the first stored one is answered.
    for (const Ref<Bullet>& b : bullets_)
        if (b->indexOf(index) != -1) return b;
    return fallback;
}

void StyledTextRenderer::updateBullets(int startLine, int replaceLineCount, int newLineCount, Bullet::Update update) {
    if (listenerBullets()) return;  // they move with the cache
    for (const Ref<Bullet>& b : bullets_) {
        // Each bullet reports lines whose bullet numbers changed; they are appended, so a line may
        // be listed more than once.
        const std::vector<int> later = b->removeIndices(startLine, replaceLineCount, newLineCount, update);
        redrawLines.insert(redrawLines.end(), later.begin(), later.end());
    }
    // A bullet left with no lines is dropped from the store.
    std::erase_if(bullets_, [](const Ref<Bullet>& b) { return b->size() == 0; });
}

}  // namespace kit::custom
