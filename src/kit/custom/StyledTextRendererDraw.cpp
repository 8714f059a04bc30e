// Drawing of lines and bullets, background measuring and copies for printing.
#include <algorithm>
#include <chrono>

#include "kit/KIT.h"
#include "kit/custom/StyledText.h"
#include "kit/custom/StyledTextEvent.h"
#include "kit/custom/StyledTextRenderer.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/FontMetrics.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/GlyphMetrics.h"
#include "kit/kithelper/Runnable.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/ScrollBar.h"

namespace kit::custom {

using graphics::Rectangle;
using graphics::TextLayout;

namespace {

// Selection drawing flag: the selection covers the line delimiter too.
constexpr int DELIMITER_SELECTION = 0x20000;

}  // namespace

void StyledTextRenderer::calculateClientArea() {
    if (!styledText_) return;
    int index = std::max(0, styledText_->topIndex_);
    int y = 0;
    while (y < styledText_->clientAreaHeight_ && index < lineCount_) {
        const uint64_t version = textVersion_;
        calculate(index, 1);
        if (textVersion_ != version) return;  // a line listener changed the text, whose change measures again
        y += lineHeight_[static_cast<size_t>(index)];
        ++index;
    }
}

void StyledTextRenderer::calculateIdle() {
    if (idleRunning_ || !styledText_) return;
    idleRunning_ = true;
    const auto alive = keepAlive(this);  // the text may drop its renderer before the idle pass runs
    styledText_->getDisplay()->asyncExec(kithelper::Runnable::fromDelegate([alive] { alive->runIdle(); }));
}

void StyledTextRenderer::runIdle() {
    if (!styledText_ || styledText_->isDisposed()) {
        idleRunning_ = false;
        return;
    }
    styledText_->runOwnWork([this] { measureIdle(); });
}

void StyledTextRenderer::measureIdle() {
    const auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < lineCount_; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (lineWidth_[k] != -1 && lineHeight_[k] != -1) continue;
        calculate(i, 1);
        if (std::chrono::steady_clock::now() - began > std::chrono::milliseconds(IDLE_TIME)) {
            const auto alive = keepAlive(this);  // the text may drop its renderer before the next pass runs
            styledText_->getDisplay()->asyncExec(kithelper::Runnable::fromDelegate([alive] { alive->runIdle(); }));
            return;
        }
    }
    idleRunning_ = false;
    styledText_->setScrollBars(true);
    if (widgets::ScrollBar* bar = styledText_->getVerticalBar())
        bar->setSelection(styledText_->getVerticalScrollOffset());
}

int StyledTextRenderer::drawLine(int lineIndex, int paintX, int paintY, graphics::GC* gc,
                                 graphics::Color* widgetBackground, graphics::Color* widgetForeground) {
    const LineLayout layout(*this, lineIndex);
    const int lineOffset = content_->getOffsetAtLine(lineIndex);
    const int lineLength = static_cast<int>(layout->getText().size());
    const graphics::Point selection = styledText_->selection_;
    const int selectionStart = selection.x - lineOffset;
    const int selectionEnd = selection.y - lineOffset;
    const Rectangle client = styledText_->getClientArea();
    const int height = layout->getBounds().height;
    Ref<graphics::Color> lineBackground = getLineBackground(lineIndex, nullptr);
    const std::string& line = layout->getText();
    if (const Ref<StyledTextEvent> event = styledText_->getLineBackgroundData(lineOffset, line);
        event && event->lineBackground)
        lineBackground = event->lineBackground;
    if (lineBackground) {
        gc->setBackground(lineBackground.get());
        gc->fillRectangle(client.x, paintY, client.width, height);
    } else {
        gc->setBackground(widgetBackground);
        styledText_->drawBackgroundOnGC(gc, client.x, paintY, client.width, height);
    }
    gc->setForeground(widgetForeground);
    const bool unselected = selectionStart == selectionEnd || (selectionEnd <= 0 && selectionStart > lineLength - 1);
    // A sideways scroll exposes a full-height strip at the right edge in which most lines have no
    // text: the background above is all they show there. Unselected, such a line's text and the
    // objects embedded in it are left out; a line height of slack keeps glyphs that overhang their
    // advance (italics) drawn. A selection may reach the edge, so a selected line is drawn whole.
    const Rectangle bounds = layout->getBounds();
    const bool textInClip = !unselected || int64_t{paintX} + bounds.x + bounds.width + height > gc->getClipping().x;
    if (unselected) {
        if (textInClip) layout->draw(gc, paintX, paintY);
    } else {
        const int start = std::max(0, selectionStart);
        const int end = std::min(lineLength, selectionEnd) - 1;
        int flags = (styledText_->getStyle() & KIT::FULL_SELECTION) ? KIT::FULL_SELECTION : DELIMITER_SELECTION;
        if (selectionStart <= lineLength && lineLength < selectionEnd) flags |= KIT::LAST_LINE_SELECTION;
        const Ref<graphics::Color> foreground = styledText_->getSelectionForeground();
        const Ref<graphics::Color> background = styledText_->getSelectionBackground();
        layout->drawWithFlags(gc, paintX, paintY, start, end, foreground.get(), background.get(), flags);
    }
    Ref<Bullet> bullet;
    int bulletIndex = -1;
    if (listenerBullets()) {
        // What the listener gave the line when its layout was made; a line
        // outside the cache has none.
        const int slot = lineIndex - cacheTop_;
        if (slot >= 0 && slot < static_cast<int>(bulletsIndices_.size())) {
            bullet = bullets_[static_cast<size_t>(slot)];
            bulletIndex = bulletsIndices_[static_cast<size_t>(slot)];
        }
    } else {
        for (const Ref<Bullet>& candidate : bullets_) {
            bulletIndex = candidate->indexOf(lineIndex);
            if (bulletIndex == -1) continue;
            bullet = candidate;
            break;
        }
    }
    if (bullet) {
        const Ref<graphics::FontMetrics> metrics = layout->getLineMetrics(0);
        const int lineAscent = metrics->getAscent() + metrics->getLeading();
        if (bullet->type & Bullet::CUSTOM) {
            Ref<StyleRange> style = bullet->style->clone();
            style->start = lineOffset;
            styledText_->paintObject(gc, paintX, paintY, lineAscent, metrics->getDescent(), style, bullet, bulletIndex);
        } else {
            drawBullet(*bullet, gc, paintX, paintY, bulletIndex, lineAscent, metrics->getDescent());
        }
    }
    // Objects with glyph metrics are painted by the widget's PaintObject listeners.
    if (textInClip && styledText_->isListening(StyledTextEvent::PaintObject)) {
        const std::vector<int> ranges = layout->getRanges();
        const std::vector<Ref<graphics::TextStyle>> styles = layout->getStyles();
        for (size_t i = 0; i < styles.size(); ++i) {
            const auto* style = dynamic_cast<StyleRange*>(styles[i].get());
            if (!style || !style->metrics) continue;
            Ref<StyleRange> object = style->clone();
            object->start = ranges[2 * i] + lineOffset;
            object->length = ranges[2 * i + 1] - ranges[2 * i] + 1;
            const graphics::Point point = layout->getLocation(ranges[2 * i], false);
            const Ref<graphics::FontMetrics> metrics = layout->getLineMetrics(layout->getLineIndex(ranges[2 * i]));
            styledText_->paintObject(gc, point.x + paintX, point.y + paintY,
                                     metrics->getAscent() + metrics->getLeading(), metrics->getDescent(), object,
                                     nullptr, 0);
        }
    }
    return height;
}

void StyledTextRenderer::drawBullet(const Bullet& bullet, graphics::GC* gc, int paintX, int paintY, int index,
                                    int lineAscent, int lineDescent) {
    const Ref<StyleRange>& style = bullet.style;
    if (style->foreground) gc->setForeground(style->foreground.get());
    if (style->font) gc->setFont(style->font.get());
    auto layout = TextLayout::create(device_);
    layout->setText(bulletText(bullet, index));
    layout->setAscent(lineAscent);
    layout->setDescent(lineDescent);
    Ref<StyleRange> bulletStyle = style->clone();
    bulletStyle->metrics = nullptr;
    if (!bulletStyle->font) bulletStyle->font = getFont(bulletStyle->fontStyle);
    layout->setStyle(bulletStyle.get(), 0, static_cast<int>(layout->getText().size()));
    const int width = style->metrics ? style->metrics->width : 0;
    const int x = paintX + std::max(0, width - layout->getBounds().width - BULLET_MARGIN);
    layout->draw(gc, x, paintY);
    layout->dispose();
}

void StyledTextRenderer::copyInto(StyledTextRenderer* other) const {
    other->spans_.clear();
    for (const Span& span : spans_) other->spans_.push_back(Span{span.start, span.length, span.style->clone()});
    other->lines_.clear();
    for (const Ref<LineInfo>& info : lines_) other->lines_.push_back(info ? make<LineInfo>(info.get()) : nullptr);
    // Bullets of its own: the copy's changes (a print job takes bullets off
    // lines) and the widget's (its text changes while the job waits) stay apart.
    // Bullets a listener gave are the listener's to give the copy again.
    other->bullets_.clear();
    other->bulletsIndices_.clear();
    if (!listenerBullets()) {
        for (const Ref<Bullet>& bullet : bullets_) {
            auto copy = make<Bullet>(bullet->style->clone(), bullet->type);
            copy->text = bullet->text;
            copy->linesIndices = bullet->linesIndices;
            other->bullets_.push_back(std::move(copy));
        }
    }
    other->lineCount_ = lineCount_;
    other->lineWidth_.assign(static_cast<size_t>(lineCount_), -1);
    other->lineHeight_.assign(static_cast<size_t>(lineCount_), -1);
}

}  // namespace kit::custom
