#include "kit/custom/StyledTextRenderer.h"

#include <algorithm>

#include "kit/KIT.h"
#include "kit/custom/StyledText.h"
#include "kit/custom/StyledTextContent.h"
#include "kit/custom/StyledTextEvent.h"
#include "kit/custom/TextChangingEvent.h"
#include "kit/graphics/FontData.h"
#include "kit/graphics/FontMetrics.h"
#include "kit/graphics/GC.h"
#include "kit/kithelper/Invariant.h"
#include "kit/widgets/IME.h"

namespace kit::custom {

using graphics::Font;
using graphics::TextLayout;

std::string StyledTextRenderer::bulletText(const Bullet& bullet, int index) {
    std::string text;
    switch (bullet.type & 0xF) {
    case Bullet::DOT: text = "\xE2\x80\xA2"; break;
    case Bullet::NUMBER: text = std::to_string(index); break;
    case Bullet::LETTER_LOWER: text = std::string(1, static_cast<char>('a' + index % 26)); break;
    case Bullet::LETTER_UPPER: text = std::string(1, static_cast<char>('A' + index % 26)); break;
    default: break;
    }
    if (bullet.type & Bullet::TEXT) text += bullet.text;
    return text;
}

void StyledTextRenderer::disposeCache() {
    for (const Ref<TextLayout>& layout : layouts_) retire(layout);
    layouts_.clear();
    cacheTop_ = -1;
}

bool StyledTextRenderer::isLent(const TextLayout* layout) const {
    return std::find(lent_.begin(), lent_.end(), layout) != lent_.end();
}

void StyledTextRenderer::endLoan(const TextLayout* layout) {
    const auto it = std::find(lent_.begin(), lent_.end(), layout);
    QL_INVARIANT(it != lent_.end());  // only what was lent comes back
    if (it != lent_.end()) lent_.erase(it);
}

void StyledTextRenderer::giveBack(const Ref<TextLayout>& layout) {
    endLoan(layout.get());
    disposeTextLayout(layout);
}

void StyledTextRenderer::retire(const Ref<TextLayout>& layout) {
    if (layout && !isLent(layout.get())) layout->dispose();
}

// The layout getTextLayoutWith is making, lent while the line's listeners
// run. Left by an exception, the layout goes unless the cache still holds it
// or someone else borrowed it. Holds the renderer: a listener that disposes
// the widget drops the widget's reference to it.
class StyledTextRenderer::Building {
public:
    Building(StyledTextRenderer& renderer, Ref<TextLayout> layout)
        : renderer_(kithelper::keepAlive(&renderer)), layout_(std::move(layout)) {
        renderer_->lend(layout_.get());
    }
    ~Building() {
        renderer_->endLoan(layout_.get());
        if (!handedOut_) renderer_->disposeTextLayout(layout_);
    }
    Building(const Building&) = delete;
    Building& operator=(const Building&) = delete;
    Ref<TextLayout> handOut() {
        handedOut_ = true;
        return layout_;
    }

private:
    const Ref<StyledTextRenderer> renderer_;
    Ref<TextLayout> layout_;
    bool handedOut_ = false;
};

void StyledTextRenderer::resetAll() {
    disposeCache();
    lineCount_ = 0;
    lineWidth_.clear();
    lineHeight_.clear();
    maxWidth_ = 0;
    maxWidthLineIndex_ = -1;
    spans_.clear();
    stylesSet_.clear();
    lines_.clear();
    bullets_.clear();
    bulletsIndices_.clear();
    redrawLines.clear();
}

void StyledTextRenderer::setContent(Ref<StyledTextContent> content) {
    ++textVersion_;
    resetAll();
    content_ = std::move(content);
    lineCount_ = content_ ? content_->getLineCount() : 0;
    lineWidth_.assign(static_cast<size_t>(lineCount_), -1);
    lineHeight_.assign(static_cast<size_t>(lineCount_), -1);
}

void StyledTextRenderer::disposeDerivedFonts() {
    for (Ref<Font>& f : derivedFonts_) {
        if (f) f->dispose();
        f = nullptr;
    }
}

Ref<Font> StyledTextRenderer::getFont(int style) {
    const int index = style == KIT::BOLD ? 0 : style == KIT::ITALIC ? 1 : style == (KIT::BOLD | KIT::ITALIC) ? 2 : -1;
    if (index < 0 || !regularFont_) return regularFont_;
    Ref<Font>& font = derivedFonts_[index];
    if (!font) {
        std::vector<Ref<graphics::FontData>> data;
        for (const Ref<graphics::FontData>& d : regularFont_->getFontData()) {
            d->setStyle(style);
            data.push_back(d);
        }
        font = Font::create(device_, data);
    }
    return font;
}

void StyledTextRenderer::setFont(Ref<Font> font, int tabs) {
    if (font) {
        disposeDerivedFonts();
        regularFont_ = std::move(font);
        // The line is as high as the highest of the four font styles.
        auto layout = TextLayout::create(device_);
        layout->setFont(regularFont_.get());
        layout->setText("    ");
        std::vector<Ref<graphics::TextStyle>> styles;
        for (int style = 0; style < 4; ++style) {
            styles.push_back(make<graphics::TextStyle>(getFont(style), nullptr, nullptr));
            layout->setStyle(styles.back().get(), style, style);
        }
        const Ref<graphics::FontMetrics> metrics = layout->getLineMetrics(0);
        ascent_ = metrics->getAscent() + metrics->getLeading();
        descent_ = metrics->getDescent();
        layout->dispose();
        disposeDerivedFonts();
    }
    // A tab stop every `tabs` spaces: the width of one space times the count
    // (blanks are laid side by side without kerning), so a count of any size
    // costs one measurement.
    auto tabLayout = TextLayout::create(device_);
    tabLayout->setFont(regularFont_.get());
    tabLayout->setText(" ");
    tabWidth_ = static_cast<int>(
        std::min<int64_t>(int64_t{std::max(0, tabs)} * tabLayout->getBounds().width, TextLayout::MAX_EXTENT));
    tabLayout->dispose();
    if (styledText_) {
        const Ref<graphics::GC> gc = graphics::GC::create(styledText_);
        averageCharWidth_ = gc->getFontMetrics()->getAverageCharWidth();
        gc->dispose();
    }
}

void StyledTextRenderer::dispose() {
    disposeDerivedFonts();
    resetAll();
    content_ = nullptr;
    device_ = nullptr;
    styledText_ = nullptr;
}

Ref<StyleRange> StyledTextRenderer::getStyleRange(const Ref<StyleRange>& style) {
    if (style->start == 0 && style->length == 0 && style->fontStyle == KIT::NORMAL) return style;
    Ref<StyleRange> copy = style->clone();
    copy->start = copy->length = 0;
    copy->fontStyle = KIT::NORMAL;
    if (!copy->font) copy->font = getFont(style->fontStyle);
    return copy;
}

Ref<TextLayout> StyledTextRenderer::getTextLayout(int lineIndex) {
    if (!styledText_) return getTextLayoutWith(lineIndex, KIT::LEFT_TO_RIGHT, -1, 0);
    const int orientation = (styledText_->getStyle() & KIT::MIRRORED) ? KIT::RIGHT_TO_LEFT : KIT::LEFT_TO_RIGHT;
    return getTextLayoutWith(lineIndex, orientation, styledText_->getWrapWidth(), styledText_->lineSpacing_);
}

// Keeps the cached layouts that are still inside the cache after its top moves.
void StyledTextRenderer::moveCache(int newTop) {
    std::vector<Ref<TextLayout>> moved(CACHE_SIZE);
    for (int i = 0; i < static_cast<int>(layouts_.size()); ++i) {
        if (!layouts_[static_cast<size_t>(i)]) continue;
        const int to = i + cacheTop_ - newTop;
        if (cacheTop_ >= 0 && to >= 0 && to < CACHE_SIZE)
            moved[static_cast<size_t>(to)] = layouts_[static_cast<size_t>(i)];
        else
            retire(layouts_[static_cast<size_t>(i)]);
    }
    layouts_ = std::move(moved);
    if (listenerBullets()) {
        // The listener's bullets stay with their lines, as the layouts do.
        std::vector<Ref<Bullet>> bullets(CACHE_SIZE);
        std::vector<int> indices(CACHE_SIZE, 0);
        for (int i = 0; i < CACHE_SIZE; ++i) {
            const int to = i + cacheTop_ - newTop;
            if (cacheTop_ < 0 || to < 0 || to >= CACHE_SIZE) continue;
            bullets[static_cast<size_t>(to)] = bullets_[static_cast<size_t>(i)];
            indices[static_cast<size_t>(to)] = bulletsIndices_[static_cast<size_t>(i)];
        }
        bullets_ = std::move(bullets);
        bulletsIndices_ = std::move(indices);
    }
    cacheTop_ = newTop;
}

Ref<TextLayout> StyledTextRenderer::getTextLayoutWith(int lineIndex, int orientation, int width, int lineSpacing) {
    Ref<TextLayout> layout;
    if (styledText_) {
        const int newTop = std::max(0, styledText_->topIndex_ - 1);
        if (layouts_.empty() || newTop != cacheTop_) moveCache(newTop);
        const int slot = lineIndex - cacheTop_;
        if (slot >= 0 && slot < CACHE_SIZE) {
            Ref<TextLayout>& cached = layouts_[static_cast<size_t>(slot)];
            const bool measured =
                lineIndex < static_cast<int>(lineWidth_.size()) && lineWidth_[static_cast<size_t>(lineIndex)] != -1;
            if (cached && measured) return cached;
            retire(cached);
            cached = TextLayout::create(device_);
            layout = cached;
        }
    }
    if (!layout) layout = TextLayout::create(device_);
    Building building(*this, layout);
    const uint64_t version = textVersion_;
    const std::string line = content_->getLine(lineIndex);
    const int lineOffset = content_->getOffsetAtLine(lineIndex);
    const int lineLength = static_cast<int>(line.size());
    int indent = getLineIndent(lineIndex, styledText_ ? styledText_->indent_ : 0);
    int alignment = getLineAlignment(lineIndex, styledText_ ? styledText_->alignment_ : KIT::LEFT);
    bool justify = getLineJustify(lineIndex, styledText_ && styledText_->justify_);
    Ref<Bullet> bullet;
    // (start, length) pairs, absolute, with their styles; listeners' styles replace the stored ones.
    std::vector<int> ranges;
    std::vector<Ref<StyleRange>> styles;
    const Ref<StyledTextEvent> event = styledText_ ? styledText_->getLineStyleData(lineOffset, line) : nullptr;
    if (event) {
        indent = event->indent;
        alignment = event->alignment;
        justify = event->justify;
        bullet = event->bullet;
        keepListenerBullet(lineIndex, event->bullet, event->bulletIndex, version);
        styles = event->styles;
        ranges = event->ranges;
        if (ranges.size() != 2 * styles.size()) {
            ranges.clear();
            for (const Ref<StyleRange>& style : styles) ranges.insert(ranges.end(), {style->start, style->length});
        }
        const bool variable = std::any_of(styles.begin(), styles.end(), [](const Ref<StyleRange>& style) {
            return style && style->isVariableHeight();
        });
        if (variable && styledText_->fixedLineHeight_) {
            styledText_->verticalScrollOffset_ = -1;
            styledText_->setVariableLineHeight();
            styledText_->Canvas::redraw();
        }
    } else {
        // No listener gives bullets now: the ones it gave go, and with them
        // the stored ones they replaced.
        if (listenerBullets()) {
            bullets_.clear();
            bulletsIndices_.clear();
        }
        bullet = getLineBullet(lineIndex, nullptr);
        ranges = getRanges(lineOffset, lineLength);
        styles = getStyleRanges(lineOffset, lineLength, Spans::separate);
    }
    // An indent beyond the layout's extent counts as that much, as the layout takes it.
    int64_t lineIndent = indent;
    if (bullet && bullet->style->metrics) lineIndent += bullet->style->metrics->width;
    indent = static_cast<int>(std::clamp<int64_t>(lineIndent, 0, TextLayout::MAX_EXTENT));
    layout->setFont(regularFont_.get());
    layout->setAscent(ascent_);
    layout->setDescent(descent_);
    layout->setText(line);
    layout->setOrientation(orientation);
    std::vector<int> segments;
    if (styledText_)
        if (std::optional<std::vector<int>> bidi = styledText_->getBidiSegments(lineOffset, line)) segments = *bidi;
    // Segments set on the line win over the widget's, unless a listener styles the line.
    if (!event) segments = getLineSegments(lineIndex, segments);
    layout->setSegments(segments);
    layout->setWidth(width);
    layout->setSpacing(lineSpacing);
    layout->setTabs({tabWidth_});
    layout->setIndent(indent);
    layout->setAlignment(alignment);
    layout->setJustify(justify);
    for (size_t i = 0; i < styles.size(); ++i) {
        if (!styles[i]) continue;
        const int start = std::max(0, ranges[2 * i] - lineOffset);
        const int end = std::min(lineLength, ranges[2 * i] + ranges[2 * i + 1] - lineOffset);
        if (start >= end) continue;
        // The layout keeps the style, so it gets one of its own.
        Ref<StyleRange> style = getStyleRange(styles[i]);
        if (style == styles[i]) style = style->clone();
        layout->setStyle(style.get(), start, end - 1);
    }
    if (styledText_) applyComposition(layout.get(), lineOffset, lineLength);
    // A listener that changed the text made lineIndex another line: its height is not this layout's.
    if (styledText_ && styledText_->fixedLineHeight_ && textVersion_ == version)
        growLineHeightFor(lineIndex, layout.get());
    return building.handOut();
}

void StyledTextRenderer::keepListenerBullet(int lineIndex, Ref<Bullet> bullet, int index, uint64_t version) {
    // The listener's bullets replace the stored ones, kept per cache slot.
    if (!listenerBullets()) {
        bullets_.assign(CACHE_SIZE, nullptr);
        bulletsIndices_.assign(CACHE_SIZE, 0);
    }
    // A listener that changed the text made lineIndex another line.
    if (textVersion_ != version || layouts_.empty()) return;
    const int slot = lineIndex - cacheTop_;
    if (slot < 0 || slot >= CACHE_SIZE) return;
    bullets_[static_cast<size_t>(slot)] = std::move(bullet);
    bulletsIndices_[static_cast<size_t>(slot)] = index;
}

void StyledTextRenderer::growLineHeightFor(int lineIndex, TextLayout* layout) {
    // A fallback font (text the widget's font has no glyphs for) can make a
    // line higher than the font's own line: every line then takes that height.
    int tallest = -1;
    int height = getLineHeight();
    for (int i = 0; i < layout->getLineCount(); ++i) {
        const int lineHeight = layout->getLineBounds(i).height;
        if (lineHeight > height) {
            height = lineHeight;
            tallest = i;
        }
    }
    if (tallest == -1) return;
    const Ref<graphics::FontMetrics> metrics = layout->getLineMetrics(tallest);
    ascent_ = metrics->getAscent() + metrics->getLeading();
    descent_ = metrics->getDescent();
    for (const Ref<TextLayout>& cached : layouts_) {
        if (!cached || cached.get() == layout) continue;
        cached->setAscent(ascent_);
        cached->setDescent(descent_);
    }
    StyledText* text = styledText_;
    // The line counts as measured, so that the widget's calls below take this
    // layout from the cache instead of making the line's layout anew.
    if (lineIndex < static_cast<int>(lineWidth_.size()))
        recordLineSize(lineIndex, layout, text->leftMargin_ + text->rightMargin_ + text->caretWidth_);
    if (text->verticalScrollOffset_ != 0)
        text->verticalScrollOffset_ = text->topIndex_ * getLineHeight() - text->topIndexY_;
    text->calculateScrollBars();
    if (StyledText::isBidiCaret()) text->createCaretBitmaps();
    text->caretDirection_ = 0;
    text->setCaretLocation();
    text->Canvas::redraw();
}

// The text an input method is composing on this line shows the method's clause styles.
void StyledTextRenderer::applyComposition(TextLayout* layout, int lineOffset, int lineLength) {
    widgets::IME* ime = styledText_->getIME();
    if (!ime || ime->isDisposed()) return;
    const int compositionOffset = ime->getCompositionOffset();
    if (compositionOffset == -1) return;
    const int compositionLength = static_cast<int>(ime->getText().size());
    if (compositionLength == ime->getCommitCount()) return;
    if (compositionOffset < lineOffset || compositionOffset > lineOffset + lineLength) return;
    const std::vector<int> ranges = ime->getRanges();
    const std::vector<Ref<graphics::TextStyle>> styles = ime->getStyles();
    const std::string& text = layout->getText();
    // The text's own style at a character, else at the one before or after
    // it; read before any composition style goes in, so none feeds another.
    const auto ownStyleNear = [&](int at) -> Ref<graphics::TextStyle> {
        for (const int k : {at, at - 1, at + 1})
            if (k >= 0 && k < lineLength)
                if (Ref<graphics::TextStyle> own = layout->getStyle(k)) return own;
        return nullptr;
    };
    // The offset after the character starting at `at` (UTF-8 units).
    const auto nextCharacter = [&](int at) {
        ++at;
        while (at < lineLength && (static_cast<unsigned char>(text[static_cast<size_t>(at)]) & 0xC0) == 0x80) ++at;
        return at;
    };
    struct Piece {
        Ref<graphics::TextStyle> style;
        int start, end;
    };
    std::vector<Piece> pieces;
    if (!ranges.empty() && !styles.empty()) {
        // Each composed character shows its clause's style, with unset
        // colours and font taken from the text's own style there.
        for (size_t i = 0; i < styles.size() && 2 * i + 1 < ranges.size(); ++i) {
            const int start = ranges[2 * i] - lineOffset;
            const int end = ranges[2 * i + 1] - lineOffset;
            if (!styles[i] || start < 0 || end >= lineLength || start > end) continue;
            for (int j = start; j <= end;) {
                const int next = nextCharacter(j);
                const Ref<graphics::TextStyle> style = graphics::TextStyle::copyOf(styles[i].get());
                if (const Ref<graphics::TextStyle> own = ownStyleNear(j)) {
                    if (!style->font) style->font = own->font;
                    if (!style->foreground) style->foreground = own->foreground;
                    if (!style->background) style->background = own->background;
                }
                pieces.push_back({style, j, std::min(next, end + 1) - 1});
                j = next;
            }
        }
    } else {
        // Without clauses the whole composition keeps the look of the text
        // where it starts.
        const int start = compositionOffset - lineOffset;
        const int end = std::min(lineLength, start + compositionLength) - 1;
        if (end >= start)
            if (const Ref<graphics::TextStyle> own = ownStyleNear(start))
                pieces.push_back({make<graphics::TextStyle>(own->font, own->foreground, own->background), start, end});
    }
    for (const Piece& piece : pieces) layout->setStyle(piece.style.get(), piece.start, piece.end);
}

void StyledTextRenderer::disposeTextLayout(const Ref<TextLayout>& layout) {
    if (!layout) return;
    if (std::find(layouts_.begin(), layouts_.end(), layout) != layouts_.end()) return;  // cached: kept
    if (isLent(layout.get())) return;  // its last borrower disposes it
    layout->dispose();
}

void StyledTextRenderer::calculate(int startLine, int count) {
    if (startLine < 0 || count < 0 || startLine + count > static_cast<int>(lineWidth_.size())) return;
    const int hTrim = styledText_ ? styledText_->leftMargin_ + styledText_->rightMargin_ + styledText_->caretWidth_ : 0;
    for (int i = startLine; i < startLine + count; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (lineWidth_[k] == -1 || lineHeight_[k] == -1) {
            const uint64_t version = textVersion_;
            const LineLayout layout(*this, i);
            // A line listener changed the text: the range names other lines
            // now, which are measured when they are asked for.
            if (textVersion_ != version) return;
            recordLineSize(i, layout.get(), hTrim);
        }
        if (lineWidth_[k] > maxWidth_) {
            maxWidth_ = lineWidth_[k];
            maxWidthLineIndex_ = i;
        }
    }
}

void StyledTextRenderer::recordLineSize(int lineIndex, TextLayout* layout, int hTrim) {
    const graphics::Rectangle bounds = layout->getBounds();
    lineWidth_[static_cast<size_t>(lineIndex)] = StyledText::extent(int64_t{bounds.width} + hTrim);
    lineHeight_[static_cast<size_t>(lineIndex)] = bounds.height;
}

void StyledTextRenderer::findWidestLine() {
    maxWidth_ = 0;
    maxWidthLineIndex_ = -1;
    for (int i = 0; i < lineCount_; ++i) {
        if (lineWidth_[static_cast<size_t>(i)] > maxWidth_) {
            maxWidth_ = lineWidth_[static_cast<size_t>(i)];
            maxWidthLineIndex_ = i;
        }
    }
}

void StyledTextRenderer::reset(int startLine, int count) {
    if (startLine < 0 || count < 0 || startLine + count > static_cast<int>(lineWidth_.size())) return;
    std::fill_n(lineWidth_.begin() + startLine, count, -1);
    std::fill_n(lineHeight_.begin() + startLine, count, -1);
    if (maxWidthLineIndex_ >= startLine && maxWidthLineIndex_ < startLine + count) {
        if (count == lineCount_) {
            maxWidth_ = 0;
            maxWidthLineIndex_ = -1;
        } else {
            findWidestLine();
        }
    }
}

int StyledTextRenderer::getLineHeightAt(int lineIndex) {
    if (lineIndex < 0 || lineIndex >= lineCount_) return getLineHeight();
    if (lineHeight_[static_cast<size_t>(lineIndex)] == -1) calculate(lineIndex, 1);
    return lineHeight_[static_cast<size_t>(lineIndex)];
}

int StyledTextRenderer::estimatedHeight(int lineIndex) const {
    const int h = getLineHeight();
    const int wrapWidth = styledText_ ? styledText_->getWrapWidth() : -1;
    if (wrapWidth <= 0 || !content_) return h;
    const int64_t length = static_cast<int64_t>(content_->getLine(lineIndex).size());
    return StyledText::extent(h * (length * averageCharWidth_ / wrapWidth + 1));
}

int StyledTextRenderer::getHeight() const {
    const int h = getLineHeight();
    if (!styledText_ || styledText_->fixedLineHeight_) return StyledText::extent(int64_t{lineCount_} * h);
    int64_t height = 0;
    for (int i = 0; i < lineCount_; ++i) {
        const int measured = lineHeight_[static_cast<size_t>(i)];
        height += measured == -1 ? estimatedHeight(i) : measured;
    }
    return StyledText::extent(height + styledText_->topMargin_ + styledText_->bottomMargin_);
}

void StyledTextRenderer::textChanging(const TextChangingEvent* e) {
    ++textVersion_;
    updateRanges(e->start, e->replaceCharCount, e->newCharCount);
    if (!content_) return;
    int startLine = content_->getLineAtOffset(e->start);
    const int firstChanged = startLine;  // its metrics go, even when the change starts inside it
    if (e->replaceCharCount == content_->getCharCount()) lines_.clear();
    if (e->replaceLineCount == lineCount_) {
        disposeCache();
        lineCount_ = e->newLineCount;
        lineWidth_.assign(static_cast<size_t>(lineCount_), -1);
        lineHeight_.assign(static_cast<size_t>(lineCount_), -1);
        maxWidth_ = 0;
        maxWidthLineIndex_ = -1;
        return;
    }
    const int delta = e->newLineCount - e->replaceLineCount;
    if (!layouts_.empty()) {
        // Cached layouts of the changed lines go; those after them move with
        // their lines, and the bullets listeners gave them with them.
        std::vector<Ref<TextLayout>> moved(CACHE_SIZE);
        std::vector<Ref<Bullet>> movedBullets(listenerBullets() ? CACHE_SIZE : 0);
        std::vector<int> movedIndices(movedBullets.size(), 0);
        for (int i = 0; i < CACHE_SIZE; ++i) {
            const int line = cacheTop_ + i;
            const int to = line > startLine + e->replaceLineCount ? i + delta : line < startLine ? i : -1;
            const bool kept = to >= 0 && to < CACHE_SIZE;
            if (kept && listenerBullets()) {
                movedBullets[static_cast<size_t>(to)] = bullets_[static_cast<size_t>(i)];
                movedIndices[static_cast<size_t>(to)] = bulletsIndices_[static_cast<size_t>(i)];
            }
            Ref<TextLayout>& layout = layouts_[static_cast<size_t>(i)];
            if (!layout) continue;
            if (kept)
                moved[static_cast<size_t>(to)] = layout;
            else
                retire(layout);
        }
        layouts_ = std::move(moved);
        if (listenerBullets()) {
            bullets_ = std::move(movedBullets);
            bulletsIndices_ = std::move(movedIndices);
        }
    }
    // The changed lines become unmeasured; the lines after them move along.
    for (std::vector<int>* metric : {&lineWidth_, &lineHeight_}) {
        const auto from = metric->begin() + startLine;
        metric->erase(from, from + std::min(e->replaceLineCount + 1, lineCount_ - startLine));
        metric->insert(metric->begin() + startLine, static_cast<size_t>(e->newLineCount + 1), -1);
        metric->resize(static_cast<size_t>(lineCount_ + delta), -1);
    }
    if (e->replaceLineCount != 0 || e->newLineCount != 0) {
        if (content_->getOffsetAtLine(startLine) != e->start) ++startLine;
        updateBullets(startLine, e->replaceLineCount, e->newLineCount, Bullet::Update::shift);
        if (static_cast<int>(lines_.size()) > startLine) {
            const auto from = lines_.begin() + startLine;
            lines_.erase(from, from + std::min(e->replaceLineCount, static_cast<int>(lines_.size()) - startLine));
            lines_.insert(lines_.begin() + startLine, static_cast<size_t>(e->newLineCount), nullptr);
        }
    }
    lineCount_ += delta;
    // From the first changed line, not from the line the bullets and
    // attributes start at: a change that starts inside the widest line and
    // crosses its break resets that line too.
    if (maxWidthLineIndex_ != -1 && maxWidthLineIndex_ >= firstChanged &&
        maxWidthLineIndex_ <= firstChanged + e->replaceLineCount)
        findWidestLine();
    else if (maxWidthLineIndex_ > firstChanged + e->replaceLineCount)
        maxWidthLineIndex_ += delta;  // the widest line moved with the lines after the change
}

}  // namespace kit::custom
