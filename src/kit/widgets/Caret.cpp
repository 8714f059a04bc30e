/*
 * Keeps a caret's position, size, image, font and visibility in fields and shows them through the
 * system caret of its parent canvas's window, which exists only while that window has focus.
 * setFocus creates the native caret and killFocus destroys it; setters record moved or resized
 * flags and apply them at once only when the caret is visible and focused, leaving setVisible to
 * catch up later. In double-byte locales the caret's position places the input method's
 * composition or candidate window, and its font is lent to the input method as the composition
 * font, with the previous one saved once and restored on killFocus.
 */
#include "kit/widgets/Caret.h"

#include "kit/KIT.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Canvas.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/IME.h"

namespace kit::widgets {

using internal::win32::OS;

namespace {

// The system's caret width, or `fallback` when the system does not say.
int systemCaretWidth(int fallback, bool* ok = nullptr) {
    // The ok flag lets a caller tell a real system width from the fallback.
    DWORD value = 0;
    const bool got = SystemParametersInfoW(SPI_GETCARETWIDTH, 0, &value, 0) != 0;
    if (ok) *ok = got;
    return got ? static_cast<int>(value) : fallback;
}

// The canvas's input context, released on every way out.
class InputContext {
public:
    // Callers must first check that OS::ImmGetContext is present; the context is released only
    // when one was obtained.
    explicit InputContext(HWND hwnd) : hwnd_(hwnd), context_(OS::ImmGetContext(hwnd)) {}
    ~InputContext() {
        if (context_) OS::ImmReleaseContext(hwnd_, context_);
    }
    InputContext(const InputContext&) = delete;
    InputContext& operator=(const InputContext&) = delete;
    HIMC get() const { return context_; }

private:
    HWND hwnd_;
    HIMC context_;
};

}  // namespace

Caret::Caret(Canvas* parent, int style) : Widget(parent, style) { this->parent = parent; }

Ref<Caret> Caret::create(Canvas* parent, int style) {
    if (!parent) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    Ref<Caret> caret(new Caret(parent, style));
    caret->createWidget();
    return caret;
}

// A new caret is visible by default and becomes the parent's caret only when the parent has none;
// otherwise it stays detached until passed to setCaret.
void Caret::createWidget() {
    visible = true;
    if (!parent->getCaret()) parent->setCaret(this);
}

// Width 0 with no image means the system width: width 0 with a system width of 2 gives 2, width 3
// gives 3, and a failed query keeps 0.
int Caret::effectiveWidth() { return (!image && width == 0) ? systemCaretWidth(width) : width; }

// ---- Geometry ----------------------------------------------------------------------------------------

graphics::Rectangle Caret::getBounds() {
    checkWidget();
    graphics::Point size = getSize();
    return graphics::Rectangle(x, y, size.x, size.y);
}

graphics::Point Caret::getSize() {
    checkWidget();
    // An image fixes both dimensions; the stored width and height are ignored while it is set.
    if (image) {
        graphics::Rectangle rect = image->getBounds();
        return graphics::Point(rect.width, rect.height);
    }
    if (width == 0) {
        bool ok = false;
        const int system = systemCaretWidth(width, &ok);
        if (ok) return graphics::Point(system, height);
    }
    return graphics::Point(width, height);
}

graphics::Point Caret::getLocation() {
    checkWidget();
    return graphics::Point(x, y);
}

void Caret::setLocation(int newX, int newY) {
    checkWidget();
    if (x == newX && y == newY) return;
    x = newX;
    y = newY;
    // The flag is kept even when the native caret is not touched, so setVisible can apply the move
    // later.
    moved = true;
    if (visible && hasFocus()) move();
}

void Caret::setLocationPoint(const graphics::Point* location) {
    checkWidget();
    if (!location) error(KIT::ERROR_ARGUMENT_NULL);
    setLocation(location->x, location->y);
}

void Caret::setSize(int newWidth, int newHeight) {
    checkWidget();
    if (width == newWidth && height == newHeight) return;
    width = newWidth;
    height = newHeight;
    resized = true;
    if (visible && hasFocus()) resize();
}

void Caret::setSizePoint(const graphics::Point* size) {
    checkWidget();
    if (!size) error(KIT::ERROR_ARGUMENT_NULL);
    setSize(size->x, size->y);
}

void Caret::setBounds(int newX, int newY, int newWidth, int newHeight) {
    checkWidget();
    const bool samePosition = x == newX && y == newY;
    const bool sameSize = width == newWidth && height == newHeight;
    if (samePosition && sameSize) return;
    x = newX;
    y = newY;
    width = newWidth;
    height = newHeight;
    // Equal size means only the position changed; a size change goes through resize, which also
    // places the caret.
    if (sameSize) {
        moved = true;
        if (visible && hasFocus()) move();
    } else {
        resized = true;
        if (visible && hasFocus()) resize();
    }
}

void Caret::setBoundsRect(const graphics::Rectangle* rect) {
    if (!rect) error(KIT::ERROR_ARGUMENT_NULL);
    setBounds(rect->x, rect->y, rect->width, rect->height);
}

// ---- Image, font, visibility ---------------------------------------------------------------------

Ref<graphics::Image> Caret::getImage() {
    checkWidget();
    return image;
}

void Caret::setImage(graphics::Image* newImage) {
    checkWidget();
    if (newImage && newImage->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    image = Ref<graphics::Image>(newImage);
    // The native caret is re-created to take the new bitmap, with no test for an unchanged image.
    if (visible && hasFocus()) resize();
}

Ref<graphics::Font> Caret::getFont() {
    checkWidget();
    if (font) return font;
    // With no font set, a Font is made from the handle defaultFont finds.
    return graphics::Font::createFromHandle(display, defaultFont());
}

void Caret::setFont(graphics::Font* newFont) {
    checkWidget();
    if (newFont && newFont->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    font = Ref<graphics::Font>(newFont);
    if (hasFocus()) setImeFont();
}

// The IME window's font comes first, then the canvas window's own, then the parent's default font.
HFONT Caret::defaultFont() {
    HWND hwnd = parent->getHandle();
    if (OS::ImmGetDefaultIMEWnd) {
        if (HWND ime = OS::ImmGetDefaultIMEWnd(hwnd)) {
            if (auto f = reinterpret_cast<HFONT>(SendMessageW(ime, WM_GETFONT, 0, 0))) return f;
        }
    }
    if (auto f = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0))) return f;
    return parent->defaultFont();
}

Canvas* Caret::getParent() {
    checkWidget();
    return parent;
}

bool Caret::getVisible() {
    checkWidget();
    return visible;
}

bool Caret::isVisible() {
    checkWidget();
    // Unlike getVisible, this also needs the canvas visible and holding focus.
    return visible && parent->isVisible() && hasFocus();
}

void Caret::setVisible(bool value) {
    checkWidget();
    if (value == visible) return;
    visible = value;
    HWND hwnd = parent->getHandle();
    // Without focus there is no native caret, so only the flag changes.
    if (GetFocus() != hwnd) return;
    if (!visible) {
        HideCaret(hwnd);
        return;
    }
    // Catch up with what changed while the caret was hidden.
    if (resized) {
        resize();
    } else if (moved) {
        move();
    }
    ShowCaret(hwnd);
}

// ---- The native caret ------------------------------------------------------------------------------

bool Caret::hasFocus() {
    checkWidget();
    return parent->getHandle() == GetFocus();
}

bool Caret::isFocusCaret() {
    checkWidget();
    return parent->getCaret() == this && hasFocus();
}

void Caret::setFocus() {
    checkWidget();
    HWND hwnd = parent->getHandle();
    HBITMAP bitmap = image ? static_cast<HBITMAP>(image->handle) : nullptr;
    // CreateCaret makes a hidden caret, so it is shown only when the visible flag is set.
    CreateCaret(hwnd, bitmap, effectiveWidth(), height);
    move();
    setImeFont();
    if (visible) ShowCaret(hwnd);
}

void Caret::killFocus() {
    // There is no widget check here, so the release paths can still call it.
    DestroyCaret();
    restoreImeFont();
}

void Caret::move() {
    moved = false;
    // The IME window is moved only when the native caret accepted the new position.
    if (SetCaretPos(x, y)) updateImeWindow();
}

// A native caret cannot change shape in place, so it is destroyed and created again; each caller
// in this file calls this only while the caret is visible, which is why it shows the caret
// unconditionally.
void Caret::resize() {
    resized = false;
    HWND hwnd = parent->getHandle();
    DestroyCaret();
    HBITMAP bitmap = image ? static_cast<HBITMAP>(image->handle) : nullptr;
    CreateCaret(hwnd, bitmap, effectiveWidth(), height);
    SetCaretPos(x, y);
    ShowCaret(hwnd);
    move();
}

void Caret::updateImeWindow() {
    if (!OS::IsDBLocale || !OS::ImmGetContext || !OS::ImmReleaseContext) return;
    POINT pos{};
    if (!GetCaretPos(&pos)) return;
    HWND hwnd = parent->getHandle();
    InputContext context(hwnd);
    if (!context.get()) return;
    IME* ime = parent->getIME();
    if (ime && ime->isInlineEnabled()) {
        // The application draws the composition itself: only the input
        // method's candidate list is placed, next to the caret and never over it.
        if (OS::ImmSetCandidateWindow) {
            const graphics::Point size = getSize();
            CANDIDATEFORM form{};
            form.dwIndex = 0;
            form.dwStyle = CFS_EXCLUDE;
            form.ptCurrentPos = pos;
            // The excluded area is the caret's rectangle: pos (40,10) with size (2,16) gives
            // (40,10,42,26).
            form.rcArea = RECT{pos.x, pos.y, pos.x + size.x, pos.y + size.y};
            OS::ImmSetCandidateWindow(context.get(), &form);
        }
    } else if (OS::ImmSetCompositionWindow) {
        // The system's composition window follows the caret inside the client area.
        COMPOSITIONFORM form{};
        form.dwStyle = CFS_RECT;
        form.ptCurrentPos = pos;
        GetClientRect(hwnd, &form.rcArea);
        OS::ImmSetCompositionWindow(context.get(), &form);
    }
}

void Caret::setImeFont() {
    if (!OS::IsDBLocale || !OS::ImmGetContext || !OS::ImmReleaseContext) return;
    HFONT hFont = font ? font->handle : defaultFont();
    HWND hwnd = parent->getHandle();
    HIMC context = OS::ImmGetContext(hwnd);
    if (!context) return;
    // The input method's original font is saved only once, so later calls do not overwrite it with
    // the caret's own font.
    if (!hasOldFont && OS::ImmGetCompositionFontW) {
        hasOldFont = OS::ImmGetCompositionFontW(context, &oldFont) != 0;
    }
    LOGFONTW logFont{};
    // If the handle yields no LOGFONT, the composition font is left as it was.
    if (GetObjectW(hFont, sizeof(logFont), &logFont) != 0 && OS::ImmSetCompositionFontW) {
        OS::ImmSetCompositionFontW(context, &logFont);
    }
    OS::ImmReleaseContext(hwnd, context);
}

void Caret::restoreImeFont() {
    if (!OS::IsDBLocale || !hasOldFont || !OS::ImmGetContext || !OS::ImmReleaseContext) return;
    HWND hwnd = parent->getHandle();
    if (HIMC context = OS::ImmGetContext(hwnd)) {
        if (OS::ImmSetCompositionFontW) OS::ImmSetCompositionFontW(context, &oldFont);
        OS::ImmReleaseContext(hwnd, context);
    }
    // Clearing the flag lets the next setImeFont save the input method's font afresh.
    hasOldFont = false;
}

// ---- Disposal -----------------------------------------------------------------------------------------

void Caret::releaseParent() {
    Widget::releaseParent();
    // The caret detaches from the canvas only if it is still the canvas's current caret.
    if (parent && parent->getCaret() == this) parent->setCaret(nullptr);
}

void Caret::releaseWidget() {
    Widget::releaseWidget();
    parent = nullptr;
    image = nullptr;
    font = nullptr;
    // Resetting the flag keeps the saved font from being restored after release.
    hasOldFont = false;
}

}  // namespace kit::widgets
