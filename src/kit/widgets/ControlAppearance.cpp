// How a control looks: colours with system defaults, the tiled background
// image, what shows through from ancestors (colour, image or theme), the
// painting of those backgrounds for toolkit-drawn and native children, the
// font and the mouse cursor.
#include "kit/KIT.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Cursor.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/Image.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/Saturating.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/Control.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Shell.h"

namespace kit::widgets {

using kit::internal::win32::OS;

namespace {

// SetBkMode's TRANSPARENT (the macro is taken by the toolkit's style name).
constexpr int kTransparentMode = 1;

bool themed() { return OS::COMCTL32_MAJOR >= 6 && OS::IsAppThemed && OS::IsAppThemed(); }

// Both the version check and the null check on IsAppThemed come before the call, so a system
// without that entry point is treated as unthemed.
bool emptyRect(const RECT& r) { return r.left > r.right || r.top > r.bottom; }

// A null image maps to a null bitmap, which the apply methods take to mean that no image shows.
HBITMAP bitmapOf(graphics::Image* image) { return image ? static_cast<HBITMAP>(image->handle) : nullptr; }

}  // namespace

// ---- Defaults and colours --------------------------------------------------------------------

int Control::defaultBackground() { return static_cast<int>(GetSysColor(COLOR_BTNFACE)); }
int Control::defaultForeground() { return static_cast<int>(GetSysColor(COLOR_WINDOWTEXT)); }
HFONT Control::defaultFont() {
    // After disposal display is null, so this reports a disposed widget rather than dereferencing
    // it.
    if (!display) error(KIT::ERROR_WIDGET_DISPOSED);
    return display->getSystemFontHandle();
}

// Reports the colour that actually shows: an ancestor's when this control inherits and sets
// nothing itself. The result can therefore differ from what was last passed to setBackground.
Ref<graphics::Color> Control::getBackground() {
    checkWidget();
    Control* control = findBackgroundControl();
    if (!control) control = this;
    return graphics::Color::createFromHandle(display, control->getBackgroundPixel());
}

Ref<graphics::Color> Control::getForeground() {
    checkWidget();
    return graphics::Color::createFromHandle(display, getForegroundPixel());
}

void Control::setBackground(graphics::Color* color) {
    checkWidget();
    // An empty pixel means no colour of its own, so passing null returns the control to the
    // default or to an inherited colour.
    graphics::OptionalPixel pixel;
    if (color) {
        if (color->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
        pixel = graphics::OptionalPixel(color->handle);
    }
    // Setting the same colour again causes no redraw, unlike setForeground.
    if (pixel == background) return;
    background = pixel;
    updateBackgroundColor();
}

void Control::setForeground(graphics::Color* color) {
    checkWidget();
    graphics::OptionalPixel pixel;
    if (color) {
        if (color->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
        pixel = graphics::OptionalPixel(color->handle);
    }
    // Pushed even when unchanged, so setting it again makes a native
    // control take the colour again.
    foreground = pixel;
    applyForegroundPixel(pixel);
}

// Native controls push colours and images into their windows; a window the
// toolkit paints only needs to repaint.
void Control::applyForegroundPixel(graphics::OptionalPixel) { InvalidateRect(handle, nullptr, TRUE); }
void Control::applyBackgroundPixel(graphics::OptionalPixel) {
    RedrawWindow(handle, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE);
}
void Control::applyBackgroundImage(HBITMAP) {
    RedrawWindow(handle, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE);
}

// If nothing in the chain sets a colour, this control's own empty pixel is pushed, which stands
// for the default.
void Control::updateBackgroundColor() {
    Control* control = findBackgroundControl();
    if (!control) control = this;
    applyBackgroundPixel(control->background);
}

// The image comes from whichever control findBackgroundControl picks, so a child with neither a
// colour nor an image of its own gets its ancestor's bitmap.
void Control::updateBackgroundImage() {
    Control* control = findBackgroundControl();
    if (!control) control = this;
    applyBackgroundImage(bitmapOf(control->backgroundImage.get()));
}

void Control::updateBackgroundMode() {
    // Only a change in the INHERITS_BACKGROUND bit made by checkBackground triggers a refresh. For
    // example, if the bit goes from clear to set, the ancestor's colour or image is pushed.
    const int old = state & INHERITS_BACKGROUND;
    checkBackground();
    if (old != (state & INHERITS_BACKGROUND)) refreshBackground();
}

void Control::refreshBackground() {
    Control* control = findBackgroundControl();
    if (!control) control = this;
    // An image wins over a colour. Cached brushes are dropped first so the image's pattern brush
    // is built fresh.
    if (control->backgroundImage) {
        if (Shell* shell = getShell()) shell->releaseBrushes();
        applyBackgroundImage(bitmapOf(control->backgroundImage.get()));
    } else {
        // getBackgroundPixel resolves to a concrete pixel, so a native control always gets a real
        // colour here, never an empty one.
        applyBackgroundPixel(graphics::OptionalPixel(control->getBackgroundPixel()));
    }
}

Ref<graphics::Image> Control::getBackgroundImage() {
    checkWidget();
    Control* control = findBackgroundControl();
    if (!control) control = this;
    return control->backgroundImage;
}

void Control::setBackgroundImage(graphics::Image* image) {
    checkWidget();
    // Only bitmap images can become pattern brushes. Disposed images or other image types are
    // rejected before any state changes.
    if (image && (image->isDisposed() || image->type != KIT::BITMAP)) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    if (backgroundImage.get() == image) return;
    backgroundImage = Ref<graphics::Image>(image);
    // The pattern brushes of the old image are in the shell's cache.
    if (Shell* shell = getShell()) shell->releaseBrushes();
    updateBackgroundImage();
}

// ---- What shows through ----------------------------------------------------------------------

Control* Control::findBackgroundControl() {
    // A control with its own colour or image shows itself. Otherwise, if it inherits, the search
    // goes up one parent at a time. A null result means default colours apply.
    if (background.has() || backgroundImage) return this;
    if ((state & INHERITS_BACKGROUND) && parent) return parent->findBackgroundControl();
    return nullptr;
}

Control* Control::findImageControl() {
    Control* control = findBackgroundControl();
    return control && control->backgroundImage ? control : nullptr;
}

Control* Control::findThemeControl() {
    // A control with its own colour or image blocks the theme for itself and every control below
    // it. Otherwise the question passes to the parent, and a control with no parent answers null.
    if (background.has() || backgroundImage) return nullptr;
    return parent ? parent->findThemeControl() : nullptr;
}

HBRUSH Control::findBrush(intptr_t value, int lbStyle) {
    // The value is a pixel for BS_SOLID or a bitmap handle for BS_PATTERN. Brushes are always
    // obtained by asking up the parent chain.
    if (parent) return parent->findBrush(value, lbStyle);
    // A control always has a shell above it; a lone one makes no brush.
    return nullptr;
}

// ---- Painting backgrounds ----------------------------------------------------------------------

void Control::drawBackground(HDC hdc) {
    if (!display) error(KIT::ERROR_WIDGET_DISPOSED);
    RECT rect{};
    GetClientRect(handle, &rect);
    drawBackgroundRect(hdc, rect);
}

void Control::drawBackgroundPixel(HDC hdc, const RECT& rect, graphics::OptionalPixel pixel) {
    if (!display) error(KIT::ERROR_WIDGET_DISPOSED);
    // The order of choice is: an ancestor's image, then an ancestor's colour (which replaces the
    // pixel passed in), then the theme when no pixel is left, and finally the given pixel or this
    // control's own background.
    Control* control = findBackgroundControl();
    if (control) {
        if (control->backgroundImage) {
            fillImageBackground(hdc, control, rect);
            return;
        }
        pixel = graphics::OptionalPixel(control->getBackgroundPixel());
    }
    // The theme is used only when no colour was resolved and the caller's pixel was also empty.
    if (!pixel.has() && (state & SHOWS_THEME_BACKGROUND) && themed()) {
        if (Control* theme = findThemeControl()) {
            fillThemeBackground(hdc, theme, rect);
            return;
        }
    }
    fillBackground(hdc, pixel.has() ? pixel.value() : getBackgroundPixel(), rect);
}

void Control::fillBackground(HDC hdc, int pixel, const RECT& rect) {
    if (!display) error(KIT::ERROR_WIDGET_DISPOSED);
    if (emptyRect(rect)) return;
    // The palette is realized before the brush is used, so the pixel maps into the display's
    // palette on palette-based devices.
    if (display->hPalette) {
        SelectPalette(hdc, display->hPalette.get(), FALSE);
        RealizePalette(hdc);
    }
    if (HBRUSH brush = findBrush(pixel, BS_SOLID)) FillRect(hdc, &rect, brush);
}

void Control::fillImageBackground(HDC hdc, Control* control, const RECT& rect) {
    if (!display) error(KIT::ERROR_WIDGET_DISPOSED);
    if (emptyRect(rect) || !control || !control->backgroundImage) return;
    // The owner of the image draws, but into this control's window, so tiles follow the owner's
    // origin.
    control->drawImageBackground(hdc, handle, bitmapOf(control->backgroundImage.get()), rect);
}

void Control::fillThemeBackground(HDC hdc, Control* control, const RECT& rect) {
    if (!display) error(KIT::ERROR_WIDGET_DISPOSED);
    if (emptyRect(rect) || !control) return;
    control->drawThemeBackground(hdc, handle, rect);
}

// This runs on the control that owns the image; hwnd is the window being painted. For example,
// with hwnd at (10,20) inside this control and window origin (0,0), the brush origin becomes
// (-10,-20), so hwnd's pixel (0,0) takes the tile pixel at (10,20).
void Control::drawImageBackground(HDC hdc, HWND hwnd, HBITMAP bitmap, const RECT& rect) {
    if (!display) error(KIT::ERROR_WIDGET_DISPOSED);
    RECT r{};
    GetClientRect(hwnd, &r);
    // Tiles line up with this control's origin, whatever window is painted.
    MapWindowPoints(hwnd, handle, reinterpret_cast<POINT*>(&r), 2);
    HBRUSH brush = findBrush(reinterpret_cast<intptr_t>(bitmap), BS_PATTERN);
    if (!brush) return;
    POINT org{}, saved{};
    GetWindowOrgEx(hdc, &org);
    SetBrushOrgEx(hdc, -r.left - org.x, -r.top - org.y, &saved);
    HGDIOBJ old = SelectObject(hdc, brush);
    // The saturating subtraction keeps an extreme rect's width and height from overflowing int.
    PatBlt(hdc, rect.left, rect.top, kithelper::saturatingSub(rect.right, rect.left),
           kithelper::saturatingSub(rect.bottom, rect.top), PATCOPY);
    // The brush origin and the selected object are restored so the caller's device context is left
    // as it was found.
    SetBrushOrgEx(hdc, saved.x, saved.y, nullptr);
    SelectObject(hdc, old);
}

// Returns true only when this visible control invalidated itself because its children show an
// image or a theme, which need a full repaint. A plain colour needs none.
bool Control::redrawChildren() {
    if (!IsWindowVisible(handle)) return false;
    Control* control = findBackgroundControl();
    if (!control) {
        if ((state & SHOWS_THEME_BACKGROUND) && themed()) {
            InvalidateRect(handle, nullptr, TRUE);
            return true;
        }
        return false;
    }
    if (control->backgroundImage) {
        InvalidateRect(handle, nullptr, TRUE);
        return true;
    }
    return false;
}

// wParam is the native child's device context. The brush returned here is what that child paints
// its background with.
Result Control::wmColorChild(WPARAM wParam, LPARAM) {
    auto hdc = reinterpret_cast<HDC>(wParam);
    Control* control = findBackgroundControl();
    if (!control) {
        if ((state & SHOWS_THEME_BACKGROUND) && themed()) {
            if (Control* theme = findThemeControl()) {
                SetTextColor(hdc, static_cast<COLORREF>(getForegroundPixel()));
                SetBkColor(hdc, static_cast<COLORREF>(getBackgroundPixel()));
                RECT rect{};
                GetClientRect(handle, &rect);
                fillThemeBackground(hdc, theme, rect);
                SetBkMode(hdc, kTransparentMode);
                // In the theme path, the theme is painted first and the null brush is returned, so
                // the child draws text transparently and paints nothing over the theme.
                return resultOf(reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH)));
            }
        }
        // With no resolved background, no theme and no foreground of its own, the message is left
        // to default handling.
        if (!foreground.has()) return std::nullopt;
    }
    if (!control) control = this;
    SetTextColor(hdc, static_cast<COLORREF>(getForegroundPixel()));
    SetBkColor(hdc, static_cast<COLORREF>(control->getBackgroundPixel()));
    HBRUSH brush = nullptr;
    RECT rect{};
    GetClientRect(handle, &rect);
    // The brush origin is aligned to the image owner's client origin so the child's tiles match
    // the tiles around it.
    if (control->backgroundImage) {
        RECT r = rect;
        MapWindowPoints(handle, control->handle, reinterpret_cast<POINT*>(&r), 2);
        POINT org{};
        GetWindowOrgEx(hdc, &org);
        SetBrushOrgEx(hdc, -r.left - org.x, -r.top - org.y, nullptr);
        brush = findBrush(reinterpret_cast<intptr_t>(bitmapOf(control->backgroundImage.get())), BS_PATTERN);
        SetBkMode(hdc, kTransparentMode);
    } else {
        brush = findBrush(control->getBackgroundPixel(), BS_SOLID);
    }
    if (!brush) return std::nullopt;
    // Controls flagged DRAWS_INHERITED_BACKGROUND get the whole client rect filled here, not only
    // the parts the child erases.
    if (state & DRAWS_INHERITED_BACKGROUND) {
        HGDIOBJ old = SelectObject(hdc, brush);
        PatBlt(hdc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, PATCOPY);
        SelectObject(hdc, old);
    }
    return resultOf(reinterpret_cast<LRESULT>(brush));
}

Result Control::onEraseBkgnd(WPARAM, LPARAM) {
    // The background is painted later, together with what shows through.
    if ((state & DRAWS_INHERITED_BACKGROUND) && findImageControl()) return OS::ONE;
    if ((state & SHOWS_THEME_BACKGROUND) && themed() && findThemeControl()) return OS::ONE;
    return std::nullopt;
}

// ---- Font ----------------------------------------------------------------------------------------

Ref<graphics::Font> Control::getFont() {
    checkWidget();
    // If no font was set, the window is asked for its font. A null answer falls back to the
    // display's system font.
    if (font) return font;
    auto hfont = reinterpret_cast<HFONT>(SendMessageW(handle, WM_GETFONT, 0, 0));
    if (!hfont) hfont = defaultFont();
    return graphics::Font::createFromHandle(display, hfont);
}

void Control::setFont(graphics::Font* newFont) {
    checkWidget();
    if (newFont && newFont->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    font = Ref<graphics::Font>(newFont);
    // The flag is cleared so that a later disposal of this new font can fall back once again.
    fontFellBack = false;
    HFONT hfont = newFont ? newFont->handle : defaultFont();
    // The lParam of 1 asks the window to redraw with the new font.
    SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(hfont), 1);
    rethrowPending();
}

void Control::fallBackFromDisposedFont() {
    // This acts at most once per font, and only while the font is disposed and the window exists.
    if (!font || fontFellBack || !font->isDisposed() || !handle) return;
    // Set first: the window's own font handling asks for the font again.
    fontFellBack = true;
    SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(defaultFont()), 0);
}

void Control::updateFont(graphics::Font* oldFont, graphics::Font* newFont) {
    // Only controls currently showing oldFont are switched. A control that was given some other
    // font keeps it.
    if (getFont()->opEquals(oldFont)) setFont(newFont);
}

// ---- Cursor ----------------------------------------------------------------------------------------

Ref<graphics::Cursor> Control::getCursor() {
    checkWidget();
    return cursor;
}

graphics::Cursor* Control::findCursor() {
    // The nearest cursor set on this control or an ancestor is used; null leaves the system
    // choice.
    if (cursor) return cursor.get();
    return parent ? parent->findCursor() : nullptr;
}

void Control::refreshCursor() {
    // This sends a client-area WM_SETCURSOR as if the mouse had moved, so onSetCursor picks the
    // cursor anew.
    SendMessageW(handle, WM_SETCURSOR, reinterpret_cast<WPARAM>(handle), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

void Control::setCursor(graphics::Cursor* newCursor) {
    checkWidget();
    if (newCursor && newCursor->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    cursor = Ref<graphics::Cursor>(newCursor);
    // Show it at once only when the mouse is over this control; elsewhere
    // it shows when the mouse comes in.
    HWND hwnd = GetCapture();
    // When the mouse is captured, the capturing window is refreshed wherever the pointer is.
    if (!hwnd) {
        POINT pt{};
        if (!GetCursorPos(&pt)) return;
        hwnd = WindowFromPoint(pt);
        HWND h = hwnd;
        while (h && h != handle) h = GetParent(h);
        if (!h) return;
    }
    Control* control = display->getControl(hwnd);
    // A window under the pointer that is not a known control is refreshed through this control
    // instead.
    if (!control) control = this;
    control->refreshCursor();
}

Result Control::onSetCursor(WPARAM wParam, LPARAM lParam) {
    // Only client-area hits are handled; borders and captions keep the default cursor.
    if (OS::getLowWord(lParam) != HTCLIENT) return std::nullopt;
    Control* control = display->getControl(reinterpret_cast<HWND>(wParam));
    if (!control) return std::nullopt;
    graphics::Cursor* found = control->findCursor();
    if (!found) return std::nullopt;
    // Returning ONE tells the window procedure the cursor has been set, so default handling does
    // not replace it.
    SetCursor(found->handle);
    return OS::ONE;
}

}  // namespace kit::widgets
