#include "kit/widgets/Label.h"

#include <algorithm>

#include "kit/KIT.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/GCData.h"
#include "kit/graphics/Image.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/HeldResources.h"
#include "kit/widgets/NativeControls.h"

namespace kit::widgets {

using graphics::Point;
using internal::win32::OS;
using namespace controls;

namespace {
constexpr LONG_PTR TYPE_BITS = 0xF;  // SS_TYPEMASK of the static control
// Lets setAlignment replace all three alignment bits in one step.
constexpr int ALIGNMENTS = KIT::LEFT | KIT::CENTER | KIT::RIGHT;
// A separator's preferred length.
constexpr int SEPARATOR_LENGTH = 64;
}  // namespace

Label::Label(Composite* owner, int bits) : Control(owner, checkStyle(bits)) {}

Ref<Label> Label::create(Composite* owner, int bits) {
    Ref<Label> label(new Label(owner, bits));
    label->createWidget();
    return label;
}

int Label::checkStyle(int style) {
    style |= KIT::NO_FOCUS;
    // A separator is checked for orientation and shadow, and any other label for alignment.
    // NO_FOCUS has already been added in both cases.
    if (style & KIT::SEPARATOR) {
        style = checkBits(style, KIT::VERTICAL, KIT::HORIZONTAL, 0, 0, 0, 0);
        return checkBits(style, KIT::SHADOW_OUT, KIT::SHADOW_IN, KIT::SHADOW_NONE, 0, 0, 0);
    }
    return checkBits(style, KIT::LEFT, KIT::CENTER, KIT::RIGHT, 0, 0, 0);
}

WNDPROC Label::windowClassProc() {
    // The class procedure is looked up once, on the first call, and every label reuses it after
    // that.
    static const WNDPROC proc = systemClassProc(L"STATIC");
    return proc;
}

LRESULT Label::callWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Without a window, a message gets 0 and never reaches the system procedure.
    if (!handle) return 0;
    return CallWindowProcW(windowClassProc(), hwnd, msg, wParam, lParam);
}

int Label::widgetStyle() {
    int bits = Control::widgetStyle() | SS_NOTIFY;
    // A separator is owner-drawn from the start, so its alignment and wrap bits are never sent to
    // the window.
    if (style & KIT::SEPARATOR) return bits | SS_OWNERDRAW;
    // SS_EDITCONTROL makes wrapped text break the way a multiline edit control does. It is added
    // only for WRAP on version 5.0 or later.
    if (OS::WIN32_VERSION >= OS::makeVersion(5, 0) && (style & KIT::WRAP)) bits |= SS_EDITCONTROL;
    // CENTER is tested before RIGHT, and RIGHT before WRAP. For example, CENTER|WRAP yields
    // SS_CENTER, which the system also wraps.
    if (style & KIT::CENTER) return bits | SS_CENTER;
    if (style & KIT::RIGHT) return bits | SS_RIGHT;
    if (style & KIT::WRAP) return bits | SS_LEFT;
    return bits | SS_LEFTNOWORDWRAP;
}

int Label::widgetExtStyle() {
    // The client edge from Control is always removed. BORDER asks for the thinner static edge
    // instead.
    int bits = Control::widgetExtStyle() & ~WS_EX_CLIENTEDGE;
    if (style & KIT::BORDER) bits |= WS_EX_STATICEDGE;
    return bits;
}

void Label::createHandle() {
    Control::createHandle();
    state |= SHOWS_THEME_BACKGROUND;
}

void Label::releaseWidget() {
    Control::releaseWidget();
    text.clear();
    image = nullptr;
}

// After setImage this stays true, including for a null image, until setText or setAlignment
// rewrites the type bits through textStyle.
bool Label::isOwnerDraw() const { return (windowStyle(handle) & TYPE_BITS) == SS_OWNERDRAW; }

LONG_PTR Label::textStyle(LONG_PTR bits) const {
    // Clearing the type field is what takes an owner-draw label back to text mode. For LEFT|WRAP
    // no bit is added, so the field stays 0, which is SS_LEFT, a wrapping left text.
    bits &= ~TYPE_BITS;
    if ((style & KIT::LEFT) && !(style & KIT::WRAP)) bits |= SS_LEFTNOWORDWRAP;
    if (style & KIT::CENTER) bits |= SS_CENTER;
    if (style & KIT::RIGHT) bits |= SS_RIGHT;
    return bits;
}

// ---- Alignment, image and text ------------------------------------------------------------------------

int Label::getAlignment() {
    checkWidget();
    // A separator reports 0, meaning it has no alignment.
    if (style & KIT::SEPARATOR) return 0;
    for (int bit : {KIT::LEFT, KIT::CENTER, KIT::RIGHT})
        if (style & bit) return bit;
    return KIT::LEFT;
}

void Label::setAlignment(int alignment) {
    checkWidget();
    if (style & KIT::SEPARATOR) return;
    // A value holding none of the three bits is ignored. Every alignment bit it does hold is
    // stored, so LEFT|RIGHT keeps both, and getAlignment then reports LEFT.
    if (!(alignment & ALIGNMENTS)) return;
    style = (style & ~ALIGNMENTS) | (alignment & ALIGNMENTS);
    // An owner-draw label keeps its type bits, because wmDrawChild reads the alignment from style
    // on each paint; it only needs the repaint below.
    if (!isOwnerDraw()) updateWindowStyle(handle, textStyle(windowStyle(handle)));
    InvalidateRect(handle, nullptr, TRUE);
}

Ref<graphics::Image> Label::getImage() {
    checkWidget();
    return image;
}

void Label::setImage(graphics::Image* value) {
    checkWidget();
    if (style & KIT::SEPARATOR) return;
    if (value && value->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    image = Ref<graphics::Image>(value);
    // This switches to image mode even for a null image, in which case wmDrawChild draws only the
    // background.
    if (!isOwnerDraw()) updateWindowStyle(handle, (windowStyle(handle) & ~TYPE_BITS) | SS_OWNERDRAW);
    InvalidateRect(handle, nullptr, TRUE);
}

std::string Label::getText() {
    checkWidget();
    // A separator always reports an empty text, whatever is stored.
    return (style & KIT::SEPARATOR) ? std::string() : text;
}

void Label::setText(std::string_view value) {
    checkWidget();
    if (style & KIT::SEPARATOR) return;
    // An unchanged text returns before the window is touched, so no restyle or repaint happens.
    if (value == text) return;
    text = std::string(value);
    // The text type bits are restored before the text is set, so a label that was showing an image
    // shows the new text.
    updateWindowStyle(handle, textStyle(windowStyle(handle)));
    SetWindowTextW(handle, OS::toWidez(Display::withCrLf(text)).c_str());
    rethrowPending();
    // With common controls older than 6, the whole label is repainted when findImageControl finds
    // a control; onEraseBkgnd then draws the background itself.
    if (OS::COMCTL32_MAJOR < 6 && findImageControl()) InvalidateRect(handle, nullptr, TRUE);
}

// ---- Mnemonics ------------------------------------------------------------------------------------------

bool Label::mnemonicMatch(char16_t key) { return isMnemonicKey(getText(), key); }

bool Label::mnemonicHit(char16_t) {
    checkWidget();
    // Focus goes to the sibling right after this label in heldChildren order. For [label, field],
    // that is field->setFocus(). A label that comes last, or is not found, yields false.
    std::vector<Ref<Control>> siblings = parent->heldChildren();
    for (size_t i = 0; i + 1 < siblings.size(); ++i) {
        if (siblings[i].get() == this) return siblings[i + 1]->setFocus();
    }
    return false;
}

// ---- Preferred size ---------------------------------------------------------------------------------------

Point Label::computeSize(int wHint, int hHint, bool) {
    checkWidget();
    int width = 0, height = 0;
    const int border = getBorderWidth();
    // A separator is SEPARATOR_LENGTH long and two system border widths thick. With a border width
    // of 1, a horizontal one measures 64 by 2.
    if (style & KIT::SEPARATOR) {
        const int line = GetSystemMetrics(SM_CXBORDER);
        if (style & KIT::HORIZONTAL) {
            width = SEPARATOR_LENGTH;
            height = 2 * line;
        } else {
            width = 2 * line;
            height = SEPARATOR_LENGTH;
        }
    } else if (isOwnerDraw() && live(image.get())) {
        // A disposed image is drawn as none, and measured so.
        graphics::Rectangle bounds = image->getBounds();
        width = bounds.width;
        height = bounds.height;
    } else {
        // The window's own text is measured rather than the field. An empty text still reserves
        // one line of the font's height.
        std::string shown = windowText(handle);
        if (shown.empty()) {
            height = std::max(0, static_cast<int>(fontMetrics(handle).tmHeight));
        } else {
            UINT flags = DT_EDITCONTROL | DT_EXPANDTABS;
            int startWidth = 0;
            // Word breaking applies only to a WRAP label given a width hint. A negative hint is
            // measured as 0.
            if ((style & KIT::WRAP) && wHint != KIT::DEFAULT) {
                flags |= DT_WORDBREAK;
                startWidth = std::max(wHint, 0);
            }
            Point extent = measureText(handle, OS::toWide(shown), flags, startWidth);
            width = extent.x;
            height = extent.y;
        }
    }
    // Explicit hints override what was measured. The border is added on top by withBorder.
    if (wHint != KIT::DEFAULT) width = wHint;
    if (hHint != KIT::DEFAULT) height = hHint;
    return withBorder(width, height, border);
}

// ---- Messages -------------------------------------------------------------------------------------------

Result Label::onEraseBkgnd(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onEraseBkgnd(wParam, lParam);
    if (r) return r;
    // Returning ONE marks the background as erased, because wmDrawChild paints all of it.
    if (isOwnerDraw()) return OS::ONE;  // painted in wmDrawChild
    if (OS::COMCTL32_MAJOR < 6 && findImageControl()) {
        drawBackground(reinterpret_cast<HDC>(wParam));
        return OS::ONE;
    }
    return std::nullopt;
}

Result Label::onSize(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onSize(wParam, lParam);
    // The base handler can leave the label disposed, and then the handle must not be used.
    if (isDisposed()) return r;
    // Only a left-aligned, unwrapped text keeps its pixels where they were.
    const bool leftUnwrapped = (style & KIT::LEFT) && !(style & KIT::WRAP);
    // Separators, images and any aligned or wrapped text are laid out from the width, so any
    // resize repaints all of them.
    if ((style & KIT::SEPARATOR) || isOwnerDraw() || !leftUnwrapped) InvalidateRect(handle, nullptr, TRUE);
    return r;
}

Result Label::onUpdateUIState(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onUpdateUIState(wParam, lParam);
    if (r) return r;
    // A redraw is needed only when an image control, or for a themed label a theme control, is
    // found. Otherwise the base result stands.
    bool redraw = findImageControl() != nullptr;
    if (!redraw && (state & SHOWS_THEME_BACKGROUND) && isThemed()) redraw = findThemeControl() != nullptr;
    if (!redraw) return std::nullopt;
    // The area is invalidated without erasing before the default procedure changes the UI state.
    InvalidateRect(handle, nullptr, FALSE);
    return resultOf(DefWindowProcW(handle, WM_UPDATEUISTATE, wParam, lParam));
}

Result Label::wmColorChild(WPARAM wParam, LPARAM lParam) {
    Result r = Control::wmColorChild(wParam, lParam);
    if (OS::COMCTL32_MAJOR < 6 && !isOwnerDraw() && findImageControl()) {
        // The text is drawn transparently over a null brush, so what onEraseBkgnd painted stays
        // visible behind it.
        SetBkMode(reinterpret_cast<HDC>(wParam), BK_TRANSPARENT);
        return resultOf(reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH)));
    }
    return r;
}

Result Label::wmDrawChild(WPARAM, LPARAM lParam) {
    if (!lParam) return std::nullopt;  // sent without its record
    auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    drawBackground(item->hDC);
    RECT rect = item->rcItem;
    if (style & KIT::SEPARATOR) {
        // SHADOW_NONE leaves only the background drawn above.
        if (style & KIT::SHADOW_NONE) return std::nullopt;
        const int line = GetSystemMetrics(SM_CXBORDER);
        const UINT edge = (style & KIT::SHADOW_IN) ? EDGE_SUNKEN : EDGE_ETCHED;
        if (style & KIT::HORIZONTAL) {
            // The edge is drawn along the bottom of the top half of the item, but never closer
            // than two border widths to the top. For a height of 20 and a border of 1, the bottom
            // is top + 10.
            rect.bottom = rect.top + std::max(static_cast<int>(rect.bottom - rect.top) / 2, 2 * line);
            DrawEdge(item->hDC, &rect, edge, BF_BOTTOM);
        } else {
            rect.right = rect.left + std::max(static_cast<int>(rect.right - rect.left) / 2, 2 * line);
            DrawEdge(item->hDC, &rect, edge, BF_RIGHT);
        }
        return std::nullopt;
    }
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    // An empty item, or a missing or disposed image, gets only its background.
    if (width == 0 || height == 0 || !image || image->isDisposed()) return std::nullopt;
    graphics::Rectangle bounds = image->getBounds();
    int x = 0;
    // For a width of 100 and an image 40 wide, CENTER gives x = 30 and RIGHT gives x = 60.
    // Vertical centring is clamped at 0.
    if (style & KIT::CENTER) x = std::max(0, (width - bounds.width) / 2);
    if (style & KIT::RIGHT) x = width - bounds.width;
    const int y = std::max(0, (height - bounds.height) / 2);
    auto gcData = make<graphics::GCData>();
    gcData->device = display;
    Ref<graphics::GC> gc = graphics::GC::createForDeviceContext(item->hDC, gcData);
    if (getEnabled()) {
        gc->drawImage(image.get(), x, y);
    } else {
        // A disabled copy of the image is made for this paint only and disposed as soon as it has
        // been drawn.
        Ref<graphics::Image> disabled = graphics::Image::fromImage(display, image.get(), KIT::IMAGE_DISABLE);
        gc->drawImage(disabled.get(), x, y);
        disabled->dispose();
    }
    gc->dispose();
    return std::nullopt;
}

}  // namespace kit::widgets
