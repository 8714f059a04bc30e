/*
 * Paints a label's text with an optional image, a background colour, tiled image or gradient, and
 * a shadow border. create builds the widget and routes paint, dispose and mnemonic traversal
 * events to member handlers. Setters store state and redraw, and onPaint draws everything from
 * that state. When content is too wide, the image is dropped first, then each overlong line is
 * shortened around an ellipsis. The full text then becomes the tooltip unless the application set
 * one. The three background forms exclude each other.
 */
#include "kit/custom/CLabel.h"

#include <algorithm>

#include "kit/widgets/HeldResources.h"
#include "kit/kithelper/Scopes.h"
#include "kit/KITException.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/FontMetrics.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/TextLayout.h"
#include "kit/kithelper/strings.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/Listener.h"

namespace kit::custom {

using graphics::Point;
using graphics::Rectangle;

namespace {

// Only shadow and text-direction bits reach the canvas; alignment lives in align and getStyle ORs
// it back.
constexpr int keptStyleBits =
    CLabel::SHADOW_IN | CLabel::SHADOW_OUT | CLabel::SHADOW_NONE | KIT::LEFT_TO_RIGHT | KIT::RIGHT_TO_LEFT;
// Below this colour depth a gradient shows as its last colour.
constexpr int leastGradientDepth = 15;

// A graphics context on a drawable, disposed on every way out.
class ScopedGC {
public:
    // Disposing in the destructor frees the context on early returns and on exceptions thrown
    // while measuring text.
    explicit ScopedGC(graphics::Drawable* drawable) : gc_(graphics::GC::create(drawable)) {}
    ~ScopedGC() { gc_->dispose(); }
    ScopedGC(const ScopedGC&) = delete;
    ScopedGC& operator=(const ScopedGC&) = delete;
    graphics::GC* operator->() const { return gc_.get(); }
    graphics::GC* get() const { return gc_.get(); }

private:
    Ref<graphics::GC> gc_;
};

}  // namespace

// BORDER becomes SHADOW_IN before masking, so a bordered label draws the sunken bevel; double
// buffering and no-focus are always added.
int CLabel::checkStyle(int style) {
    if (style & KIT::BORDER) style |= SHADOW_IN;
    return (style & keptStyleBits) | KIT::DOUBLE_BUFFERED | KIT::NO_FOCUS;
}

CLabel::CLabel(widgets::Composite* owner, int requested) : Canvas(owner, checkStyle(requested)) {
    if ((requested & (KIT::CENTER | KIT::RIGHT)) == 0) requested |= KIT::LEFT;
    // The last match wins: LEFT beats RIGHT, RIGHT beats CENTER.
    if (requested & KIT::CENTER) align = KIT::CENTER;
    if (requested & KIT::RIGHT) align = KIT::RIGHT;
    if (requested & KIT::LEFT) align = KIT::LEFT;
}

// The native widget is created before listeners are added. The lambdas capture the raw label
// pointer, and traversal events other than the mnemonic detail pass untouched.
Ref<CLabel> CLabel::create(widgets::Composite* parent, int style) {
    Ref<CLabel> label(new CLabel(parent, style));
    label->createWidget();
    CLabel* self = label.get();
    label->addListener(KIT::Paint,
                       widgets::Listener::dgListener([self](widgets::Event* e) { self->onPaint(e); }).get());
    label->addListener(KIT::Dispose,
                       widgets::Listener::dgListener([self](widgets::Event* e) { self->onDispose(e); }).get());
    label->addListener(KIT::Traverse, widgets::Listener::dgListener([self](widgets::Event* e) {
                                          if (e->detail == KIT::TRAVERSE_MNEMONIC) self->onMnemonic(e);
                                      }).get());
    label->initAccessible();
    return label;
}

int CLabel::getStyle() const { return Canvas::getStyle() | align; }

Point CLabel::computeSize(int wHint, int hHint, bool) {
    checkWidget();
    Point size = getTotalSize(widgets::live(image.get()), text);  // a disposed image counts as none
    // A non-default hint replaces the measured size on its axis; otherwise the content gets
    // hIndent or vIndent on both sides.
    return {wHint != KIT::DEFAULT ? wHint : size.x + 2 * hIndent, hHint != KIT::DEFAULT ? hHint : size.y + 2 * vIndent};
}

std::string CLabel::getToolTipText() {
    checkWidget();
    return appToolTipText;
}

void CLabel::setToolTipText(std::string_view tip) {
    Canvas::setToolTipText(tip);
    // The value is read back from the canvas, so appToolTipText keeps the application's tip apart
    // from the full text that onPaint may install.
    appToolTipText = Canvas::getToolTipText();
}

void CLabel::setFont(graphics::Font* newFont) {
    Canvas::setFont(newFont);
    redraw();
}

// Example: in "Save && &Quit" the pair at 5 is skipped and the search resumes at 7. It finds the
// '&' at 8 and answers 'q'. A trailing single '&', or none at all, answers 0.
char32_t CLabel::findMnemonic(std::string_view string) {
    // A pair "&&" stands for one ampersand; the first single one marks the
    // character after it, whatever its encoded length.
    for (size_t index = 0;; index += 2) {
        index = string.find('&', index);
        if (index == std::string_view::npos || index + 1 >= string.size()) return 0;
        if (string[index + 1] != '&') return kithelper::utils::getFirstCodePointLower(string.substr(index + 1));
    }
}

int CLabel::getAlignment() {
    checkWidget();
    return align;
}

Ref<graphics::Image> CLabel::getImage() {
    checkWidget();
    return image;
}

std::string CLabel::getText() {
    checkWidget();
    return text;
}

void CLabel::setAlignment(int alignment) {
    checkWidget();
    // Only one of the three values is accepted; combinations raise an invalid-argument error.
    if (alignment != KIT::LEFT && alignment != KIT::RIGHT && alignment != KIT::CENTER)
        KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    if (align == alignment) return;
    align = alignment;
    redraw();
}

void CLabel::setImage(graphics::Image* newImage) {
    checkWidget();
    if (newImage == image.get()) return;
    image = Ref<graphics::Image>(newImage);
    redraw();
}

void CLabel::setText(std::string_view newText) {
    checkWidget();
    if (newText == text) return;
    text = std::string(newText);
    redraw();
}

// Width is image width plus text width, plus GAP when both are present, and height is the taller
// of the two. With no text the font's line height is still reserved.
Point CLabel::getTotalSize(graphics::Image* drawImage, const std::string& string) {
    Point size(0, 0);
    if (drawImage) {
        Rectangle r = drawImage->getBounds();
        size.x += r.width;
        size.y += r.height;
    }
    ScopedGC gc(this);
    if (!string.empty()) {
        Point e = gc->textExtentWithFlags(string, DRAW_FLAGS);
        size.x += e.x;
        size.y = std::max(size.y, e.y);
        if (drawImage) size.x += GAP;
    } else {
        size.y = std::max(size.y, gc->getFontMetrics()->getHeight());
    }
    return size;
}

// Splits on '\n' and drops a '\r' right before it, so "a\r\nb\n" gives "a", "b" and "". The answer
// always has at least one element.
std::vector<std::string> CLabel::splitString(const std::string& string) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t lf; (lf = string.find('\n', start)) != std::string::npos; start = lf + 1) {
        size_t end = lf > start && string[lf - 1] == '\r' ? lf - 1 : lf;
        lines.push_back(string.substr(start, end - start));
    }
    lines.push_back(string.substr(start));
    return lines;
}

// Snaps an offset to the start of the cluster holding it: stepping to the next boundary and back
// lands on that start. With no next boundary the offset is answered as is.
int CLabel::validateOffset(graphics::TextLayout* layout, int offset) {
    if (!layout) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    int next = layout->getNextOffset(offset, KIT::MOVEMENT_CLUSTER);
    if (next == offset) return next;
    return layout->getPreviousOffset(next, KIT::MOVEMENT_CLUSTER);
}

std::string CLabel::shortenText(graphics::GC* gc, const std::string& t, int width) {
    if (!gc) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    int w = gc->textExtentWithFlags(std::string(ELLIPSIS), DRAW_FLAGS).x;
    // If the ellipsis alone does not fit, the text is answered unshortened.
    if (w >= width) return t;
    int l = static_cast<int>(t.size());
    // mid is the byte count kept at each end, searched between 0 and half the length. For a
    // 20-byte line it starts at 4 within 0..10. Lines of at most 7 bytes come back unchanged.
    int max = l / 2, min = 0, mid = max / 2 - 1;
    if (mid <= 0) return t;
    Ref<graphics::TextLayout> layout = graphics::TextLayout::create(getDisplay());
    kithelper::OnExit disposer([layout = layout.get()] { layout->dispose(); });
    layout->setText(t);
    mid = validateOffset(layout.get(), mid);
    while (min < mid && mid < max) {
        std::string s1 = t.substr(0, mid);
        // The tail keeps about mid bytes from the end, snapped to a cluster start so no character
        // is split.
        std::string s2 = t.substr(validateOffset(layout.get(), l - mid));
        int l1 = gc->textExtentWithFlags(s1, DRAW_FLAGS).x;
        int l2 = gc->textExtentWithFlags(s2, DRAW_FLAGS).x;
        if (l1 + w + l2 > width) {
            max = mid;
            mid = validateOffset(layout.get(), (max + min) / 2);
        } else if (l1 + w + l2 < width) {
            min = mid;
            mid = validateOffset(layout.get(), (max + min) / 2);
        } else {
            // An exact fit ends the loop by raising min to the upper bound.
            min = max;
        }
    }
    if (mid == 0) return t;
    return t.substr(0, mid) + std::string(ELLIPSIS) + t.substr(validateOffset(layout.get(), l - mid));
}

void CLabel::onDispose(widgets::Event*) {
    text.clear();
    image = nullptr;
    appToolTipText.clear();
    backgroundImage = nullptr;
    gradientColors.clear();
    gradientPercents.clear();
}

void CLabel::onMnemonic(widgets::Event* event) {
    const char32_t mnemonic = findMnemonic(text);
    if (mnemonic == 0 || mnemonic != kithelper::utils::toLowerCaseChar(event->character)) return;
    widgets::Composite* owner = getParent();
    if (!owner) return;
    std::vector<Ref<widgets::Control>> children = owner->getChildren();
    // Focus goes to the sibling right after the label, and a last child has none. Only a
    // successful focus consumes the traversal, with TRAVERSE_NONE stopping further moves.
    for (size_t i = 0; i + 1 < children.size(); ++i) {
        if (children[i].get() != this) continue;
        if (children[i + 1]->setFocus()) {
            event->doit = true;
            event->detail = KIT::TRAVERSE_NONE;
        }
        return;
    }
}

void CLabel::onPaint(widgets::Event* event) {
    Rectangle rect = getClientArea();
    if (rect.width == 0 || rect.height == 0) return;
    graphics::GC* gc = event->gc.get();

    bool shortenNeeded = false;
    // Clamped at zero, so a label narrower than its indents treats any content as overflow.
    int availableWidth = std::max(0, rect.width - 2 * hIndent);
    graphics::Image* drawImage = widgets::live(image.get());  // a disposed image is drawn as none
    Point extent = getTotalSize(drawImage, text);
    if (extent.x > availableWidth) {
        // The image goes first, whatever the text's own width.
        drawImage = nullptr;
        extent = getTotalSize(nullptr, text);
        shortenNeeded = extent.x > availableWidth;
    }
    std::vector<std::string> lines = splitString(text);
    // Only lines wider than the room are shortened; extent.x becomes the widest resulting line for
    // alignment.
    if (shortenNeeded) {
        extent.x = 0;
        for (std::string& line : lines) {
            int w = gc->textExtentWithFlags(line, DRAW_FLAGS).x;
            if (w > availableWidth) {
                line = shortenText(gc, line, availableWidth);
                extent.x = std::max(extent.x, getTotalSize(nullptr, line).x);
            } else {
                extent.x = std::max(extent.x, w);
            }
        }
        // Once the text fits again, the application's tooltip, possibly empty, is put back.
        if (appToolTipText.empty()) Canvas::setToolTipText(text);
    } else {
        Canvas::setToolTipText(appToolTipText);
    }

    int x = rect.x + hIndent;
    // Centering and right alignment use the whole extent, image included, before the image shifts
    // x.
    if (align == KIT::CENTER) x = (rect.width - extent.x) / 2;
    if (align == KIT::RIGHT) x = rect.width - hIndent - extent.x;

    try {
        // If painting the background throws, a plain fill with the widget background replaces it,
        // but only without double buffering.
        paintBackground(gc, rect);
    } catch (const KITException&) {
        if ((getStyle() & KIT::DOUBLE_BUFFERED) == 0) {
            gc->setBackground(getBackground().get());
            gc->fillRectangleRect(rect);
        }
    }

    if (getStyle() & (SHADOW_IN | SHADOW_OUT)) paintBorder(gc, rect);

    if (drawImage) {
        Rectangle imageRect = drawImage->getBounds();
        gc->drawImage(drawImage, x, (rect.height - imageRect.height) / 2);
        x += imageRect.width + GAP;
        // After this subtraction extent.x is the text block width, which the per-line alignment
        // below needs.
        extent.x -= imageRect.width + GAP;
    }

    if (!lines.empty()) {
        int lineHeight = gc->getFontMetrics()->getHeight();
        int count = static_cast<int>(lines.size());
        // The text block is centred vertically but never starts above vIndent. For example, three
        // 15-pixel lines in a 60-pixel area at rect.y 0 start at 7, unless vIndent is larger.
        int lineY = std::max(vIndent, rect.y + (rect.height - count * lineHeight) / 2);
        gc->setForeground(getForeground().get());
        for (const std::string& line : lines) {
            int lineX = x;
            // A single line is drawn at x, already aligned. With several lines each is aligned
            // within the block, and right-aligned lines never start left of x.
            if (count > 1) {
                int lineWidth = gc->textExtentWithFlags(line, DRAW_FLAGS).x;
                if (align == KIT::CENTER) lineX = x + std::max(0, (extent.x - lineWidth) / 2);
                if (align == KIT::RIGHT) lineX = std::max(x, rect.x + rect.width - hIndent - lineWidth);
            }
            gc->drawTextWithFlags(line, lineX, lineY, DRAW_FLAGS);
            lineY += lineHeight;
        }
    }
}

void CLabel::paintBackground(graphics::GC* gc, const Rectangle& rect) {
    // Tiles start at the top-left corner over a background fill and step by the image size until
    // the area is covered.
    if (backgroundImage) {
        gc->setBackground(getBackground().get());
        gc->fillRectangleRect(rect);
        Rectangle imageRect = backgroundImage->getBounds();
        // An empty image would never advance the tiling.
        if (imageRect.width <= 0 || imageRect.height <= 0) return;
        for (int ix = 0; ix < rect.width; ix += imageRect.width)
            for (int iy = 0; iy < rect.height; iy += imageRect.height) gc->drawImage(backgroundImage.get(), ix, iy);
        return;
    }
    if (!gradientColors.empty()) {
        Ref<graphics::Color> oldBackground = gc->getBackground();
        if (gradientColors.size() == 1) {
            gc->setBackground(gradientColors[0].get());
            gc->fillRectangle(0, 0, rect.width, rect.height);
        } else {
            Ref<graphics::Color> oldForeground = gc->getForeground();
            // A null stop colour stands for the background the context had on entry.
            auto orBackground = [&](const Ref<graphics::Color>& c) { return c ? c : oldBackground; };
            Ref<graphics::Color> lastColor = orBackground(gradientColors[0]);
            int pos = 0;
            // Band i runs from the previous boundary to percent i of the height or width, blending
            // colour i into colour i+1. For example, percents {25,100} over a 200-pixel width give
            // bands 0-50 and 50-200.
            for (size_t i = 0; i < gradientPercents.size(); ++i) {
                gc->setForeground(lastColor.get());
                lastColor = orBackground(gradientColors[i + 1]);
                gc->setBackground(lastColor.get());
                if (gradientVertical) {
                    int p = gradientPercents[i] * rect.height / 100;
                    gc->fillGradientRectangle(0, pos, rect.width, p - pos, true);
                    pos = p;
                } else {
                    int p = gradientPercents[i] * rect.width / 100;
                    gc->fillGradientRectangle(pos, 0, p - pos, rect.height, false);
                    pos = p;
                }
            }
            // Space past the last percent gets the widget background, and the context's colours
            // are restored afterwards.
            gc->setBackground(getBackground().get());
            if (gradientVertical && pos < rect.height) gc->fillRectangle(0, pos, rect.width, rect.height - pos);
            if (!gradientVertical && pos < rect.width) gc->fillRectangle(pos, 0, rect.width - pos, rect.height);
            gc->setForeground(oldForeground.get());
        }
        gc->setBackground(oldBackground.get());
        return;
    }
    if (background || (getStyle() & KIT::DOUBLE_BUFFERED) == 0) {
        gc->setBackground(getBackground().get());
        gc->fillRectangleRect(rect);
    }
}

void CLabel::paintBorder(graphics::GC* gc, const Rectangle& rect) {
    widgets::Display* shown = getDisplay();
    Ref<graphics::Color> topleft, bottomright;
    int bits = getStyle();
    if (bits & SHADOW_IN) {
        topleft = shown->getSystemColor(KIT::COLOR_WIDGET_NORMAL_SHADOW);
        bottomright = shown->getSystemColor(KIT::COLOR_WIDGET_HIGHLIGHT_SHADOW);
    }
    // With both shadow bits set, SHADOW_OUT's colours win because they are assigned last.
    if (bits & SHADOW_OUT) {
        topleft = shown->getSystemColor(KIT::COLOR_WIDGET_LIGHT_SHADOW);
        bottomright = shown->getSystemColor(KIT::COLOR_WIDGET_NORMAL_SHADOW);
    }
    if (topleft && bottomright) {
        gc->setLineWidth(1);
        // Width and height shrink by one so the right and bottom lines fall inside the area.
        drawBevelRect(gc, rect.x, rect.y, rect.width - 1, rect.height - 1, topleft.get(), bottomright.get());
    }
}

void CLabel::drawBevelRect(graphics::GC* gc, int x, int y, int w, int h, graphics::Color* topleft,
                           graphics::Color* bottomright) {
    // Top and left lines stop one pixel short, so the top-right and bottom-left corners keep the
    // bottomright colour.
    gc->setForeground(bottomright);
    gc->drawLine(x + w, y, x + w, y + h);
    gc->drawLine(x, y + h, x + w, y + h);
    gc->setForeground(topleft);
    gc->drawLine(x, y, x + w - 1, y);
    gc->drawLine(x, y, x, y + h - 1);
}

void CLabel::setBackground(graphics::Color* color) {
    // The canvas always receives the colour. The early returns skip the redraw only when there is
    // no image or gradient and the colour is unchanged by value.
    Canvas::setBackground(color);
    if (!backgroundImage && gradientColors.empty()) {
        if (!color && !background) return;
        if (color && background && color->equals(background.get())) return;
    }
    // Any colour, even null, discards a background image or gradient.
    background = Ref<graphics::Color>(color);
    backgroundImage = nullptr;
    gradientColors.clear();
    gradientPercents.clear();
    redraw();
}

void CLabel::setBackground(const std::vector<graphics::Color*>* colors, const std::vector<int>& percents,
                           GradientDirection direction) {
    checkWidget();
    std::vector<graphics::Color*> newColors;
    std::vector<int> newPercents = percents;
    bool vertical = direction == GradientDirection::vertical;
    if (colors) {
        newColors = *colors;
        // A gradient needs exactly one more colour than percents, and an empty colour list is an
        // error.
        if (newColors.empty() || percents.size() != newColors.size() - 1) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
        // Below leastGradientDepth only the last colour is kept and the percents are cleared, so
        // the percent checks below do not run.
        if (getDisplay()->getDepth() < leastGradientDepth) {
            newColors = {newColors.back()};
            newPercents.clear();
        }
        for (size_t i = 0; i < newPercents.size(); ++i) {
            if (newPercents[i] < 0 || newPercents[i] > 100) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
            if (i > 0 && newPercents[i] < newPercents[i - 1]) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
        }
    }
    Ref<graphics::Color> bg = getBackground();
    if (backgroundImage) {
        backgroundImage = nullptr;
    } else if (!gradientColors.empty() && colors && gradientColors.size() == newColors.size()) {
        bool same = gradientVertical == vertical && gradientPercents == newPercents;
        for (size_t i = 0; same && i < newColors.size(); ++i) {
            graphics::Color* g = gradientColors[i].get();
            graphics::Color* c = newColors[i];
            same = g == c || (!g && c == bg.get()) || (g == bg.get() && !c);
        }
        if (same) return;
    }
    // A null colour list removes the gradient but leaves the plain background colour as it was.
    if (!colors) {
        gradientColors.clear();
        gradientPercents.clear();
        gradientVertical = false;
    } else {
        gradientColors.clear();
        // Null entries are stored as the background colour current at this call.
        for (graphics::Color* c : newColors) gradientColors.push_back(c ? Ref<graphics::Color>(c) : bg);
        gradientPercents = newPercents;
        gradientVertical = vertical;
    }
    redraw();
}

void CLabel::setBackground(graphics::Image* newImage) {
    checkWidget();
    if (newImage == backgroundImage.get()) return;
    // Passing null keeps any gradient, while a non-null image clears it. The plain background
    // colour stays and is filled under the tiles.
    if (newImage) {
        gradientColors.clear();
        gradientPercents.clear();
    }
    backgroundImage = Ref<graphics::Image>(newImage);
    redraw();
}

}  // namespace kit::custom
