/*
 * Implements the canvas's caret and input-method hooks, on-demand background fills, pixel
 * scrolling and the message handlers that keep the native caret in step with focus. The canvas
 * holds one Caret and one IME by reference; focus messages drive the caret's native life
 * (onSetFocus calls setFocus, onKillFocus calls killFocus), and right-to-left position changes
 * destroy and rebuild it around the move. windowProc gives the IME the first look at composition
 * messages, focus loss and left clicks before the Composite's handling runs. releaseChildren
 * detaches caret and IME before the children are released.
 */
#include "kit/widgets/Canvas.h"
#include "kit/widgets/IME.h"

#include <algorithm>

#include "kit/KIT.h"
#include "kit/graphics/GC.h"
#include "kit/internal/win32/Handles.h"
#include "kit/internal/win32/Keys.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/Saturating.h"
#include "kit/widgets/Caret.h"
#include "kit/widgets/Display.h"

namespace kit::widgets {

using internal::win32::OS;
using internal::win32::UniqueRegion;
using internal::win32::WindowDC;

Canvas::Canvas() = default;
Canvas::Canvas(Composite* parent, int style) : Composite(parent, style) {}
Canvas::~Canvas() = default;

// The widget is built in two steps: the constructor only stores parent and style, and createWidget
// runs once the object is complete.
Ref<Canvas> Canvas::create(Composite* parent, int style) {
    Ref<Canvas> canvas(new Canvas(parent, style));
    canvas->createWidget();
    return canvas;
}

// ---- Caret ---------------------------------------------------------------------------------------------

Caret* Canvas::getCaret() {
    checkWidget();
    return caret.get();
}

void Canvas::setFont(graphics::Font* font) {
    checkWidget();
    if (caret) caret->setFont(font);
    Control::setFont(font);
}

// The old caret is held in a local reference so it stays alive while its native caret is
// destroyed; when the canvas lacks focus only the field changes and no native caret is touched, so
// the disposed check below runs only with focus.
void Canvas::setCaret(Caret* newCaret) {
    checkWidget();
    Ref<Caret> oldCaret = caret;
    caret = Ref<Caret>(newCaret);
    if (!hasFocus()) return;
    if (oldCaret) oldCaret->killFocus();
    if (newCaret) {
        if (newCaret->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
        newCaret->setFocus();
    }
}

// ---- Background ------------------------------------------------------------------------------------------

void Canvas::clearArea(int x, int y, int width, int height) {
    checkWidget();
    // A hidden window has nothing on screen to clear.
    if (!IsWindowVisible(handle)) return;
    // The cached DC clips out children and siblings, so their pixels are left alone; the adopted
    // wrapper releases the DC on every way out.
    WindowDC hdc = WindowDC::adopt(handle, GetDCEx(handle, nullptr, DCX_CACHE | DCX_CLIPCHILDREN | DCX_CLIPSIBLINGS));
    if (!hdc) return;
    // Right and bottom saturate instead of wrapping: x = INT_MAX - 5 with width 10 gives right =
    // INT_MAX, not a negative edge.
    RECT rect{x, y, kithelper::saturatingAdd(x, width), kithelper::saturatingAdd(y, height)};
    drawBackgroundRect(hdc.get(), rect);
}

void Canvas::drawBackgroundOnGC(graphics::GC* gc, int x, int y, int width, int height) {
    checkWidget();
    if (!gc) error(KIT::ERROR_ARGUMENT_NULL);
    if (gc->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    RECT rect{x, y, kithelper::saturatingAdd(x, width), kithelper::saturatingAdd(y, height)};
    // An empty pixel means the canvas's own background is used; only a canvas with no background
    // gets the context's colour.
    const graphics::OptionalPixel pixel =
        background.has() ? graphics::OptionalPixel() : graphics::OptionalPixel(gc->getBackground()->handle);
    drawBackgroundPixel(gc->handle, rect, pixel);
}

// ---- Scrolling ---------------------------------------------------------------------------------------------

void Canvas::scroll(int destX, int destY, int x, int y, int width, int height, bool all) {
    checkWidget();
    forceResize();
    // The system hides the focus caret while it moves the pixels and moves it
    // with them; it is put back where it stands at the end, not re-created.
    const bool isFocus = caret && caret->isFocusCaret();
    RECT source{x, y, kithelper::saturatingAdd(x, width), kithelper::saturatingAdd(y, height)};
    RECT client{}, overlap{};
    GetClientRect(handle, &client);
    // A background image makes the scroll a repaint of both areas instead of a pixel move.
    const bool image = findImageControl() != nullptr;
    UniqueRegion pending;
    // Pending paint only matters when the source rectangle reaches into the client area.
    if (IntersectRect(&overlap, &client, &source)) {
        if (!image && getChildren().empty()) {
            // What waits to be painted is not drawn first only to be moved:
            // it stays invalid, and so does the place its stale pixels move
            // to (below). The pixels come out as if it had been painted first.
            pending.reset(CreateRectRgn(0, 0, 0, 0));
            // GetUpdateRgn answers NULLREGION when nothing is invalid and ERROR (0) on failure;
            // either way the region is dropped, so the merge after the scroll is skipped.
            if (GetUpdateRgn(handle, pending.get(), FALSE) <= NULLREGION) pending.reset();
        } else {
            const auto alive = keepAlive(this);  // Paint listeners may dispose the canvas
            RedrawWindow(handle, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
            // A failure raised by a Paint listener during the forced paint surfaces here.
            rethrowPending();
            // The pixels to move are gone with the canvas: the scroll cannot go on.
            if (isDisposed()) error(KIT::ERROR_WIDGET_DISPOSED);
        }
    }
    // The offsets are destination minus source: x = 10, destX = 30 gives dx = 20.
    const int dx = kithelper::saturatingSub(destX, x), dy = kithelper::saturatingSub(destY, y);
    if (image) {
        // A background image must stay in place: repaint both areas instead.
        UINT flags = RDW_INVALIDATE | RDW_ERASE | RDW_FRAME;
        if (all) flags |= RDW_ALLCHILDREN;
        RedrawWindow(handle, &source, nullptr, flags);
        // The source rectangle is shifted onto the destination, so the second call repaints where
        // the pixels would have gone.
        OffsetRect(&source, dx, dy);
        RedrawWindow(handle, &source, nullptr, flags);
    } else {
        // SW_INVALIDATE and SW_ERASE mark the area the move uncovers for repainting with
        // background.
        ScrollWindowEx(handle, dx, dy, &source, nullptr, nullptr, nullptr, SW_INVALIDATE | SW_ERASE);
        if (pending) {
            // The stale pending part of the source is shifted by the same offset and joined with
            // the original pending region: pending (0,0,10,10), source (0,0,100,100) and dy = 20
            // invalidate (0,20,10,30) plus (0,0,10,10).
            UniqueRegion moved(CreateRectRgnIndirect(&source));
            CombineRgn(moved.get(), moved.get(), pending.get(), RGN_AND);
            OffsetRgn(moved.get(), dx, dy);
            CombineRgn(moved.get(), moved.get(), pending.get(), RGN_OR);
            InvalidateRgn(handle, moved.get(), TRUE);
        }
    }
    if (all) {
        for (const auto& child : getChildren()) {
            graphics::Rectangle r = child->getBounds();
            // Touching edges count as overlap.
            if (std::min(kithelper::saturatingAdd(x, width), kithelper::saturatingAdd(r.x, r.width)) >=
                    std::max(x, r.x) &&
                std::min(kithelper::saturatingAdd(y, height), kithelper::saturatingAdd(r.y, r.height)) >=
                    std::max(y, r.y)) {
                // Each child over the rectangle moves by the same dx and dy as the pixels,
                // saturating at the int range.
                child->setLocation(kithelper::saturatingAdd(r.x, dx), kithelper::saturatingAdd(r.y, dy));
            }
        }
    }
    // The caret is repositioned with SetCaretPos rather than re-created; the disposed check covers
    // a Paint listener that disposed it during the forced paint.
    if (isFocus && !caret->isDisposed()) caret->move();
}

// ---- Messages ------------------------------------------------------------------------------------------------

LRESULT Canvas::windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The msg != 0 test keeps a zero message from matching when the restore message has no value;
    // the caret is rebuilt by destroying and re-creating it, and 1 tells the sender the message
    // was handled.
    if (msg == Display::RestoreCaretMessage && msg != 0 && (state & TOOLKIT_DRAWN) && caret) {
        caret->killFocus();
        caret->setFocus();
        return 1;
    }
    if (ime && !ime->isDisposed()) {
        // The input method's messages, and the focus loss and clicks that
        // end or steer a composition.
        Ref<IME> keep = ime;
        Result r;
        switch (msg) {
        case WM_IME_COMPOSITION: r = keep->wmImeComposition(wParam, lParam); break;
        case WM_IME_STARTCOMPOSITION: r = keep->wmImeStartComposition(wParam, lParam); break;
        case WM_IME_ENDCOMPOSITION: r = keep->wmImeEndComposition(wParam, lParam); break;
        case WM_KILLFOCUS: r = keep->wmKillFocus(wParam, lParam); break;
        case WM_LBUTTONDOWN: r = keep->wmLButtonDown(wParam, lParam); break;
        default: break;
        }
        if (r) return *r;
        if (isDisposed()) return 0;
    }
    return Composite::windowProc(hwnd, msg, wParam, lParam);
}

IME* Canvas::getIME() {
    checkWidget();
    return ime.get();
}

void Canvas::setIME(IME* value) {
    checkWidget();
    if (value && value->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    ime = Ref<IME>(value);
}

Result Canvas::onChar(WPARAM wParam, LPARAM lParam) {
    Result r = Composite::onChar(wParam, lParam);
    // Once the Composite has answered the message, the pointer handling below is skipped.
    if (r) return r;
    namespace keys = internal::win32::keys;
    const int typed = static_cast<int>(wParam);
    // Only typed characters count: Delete, Backspace and Escape are excluded, and GetKeyState is
    // negative while Ctrl is down.
    if (caret && typed != keys::CHAR_DELETE && typed != keys::CHAR_BACKSPACE && typed != keys::CHAR_ESCAPE &&
        GetKeyState(VK_CONTROL) >= 0) {
        BOOL vanish = FALSE;
        // Typing hides the mouse pointer when the user asked for that.
        if (SystemParametersInfoW(SPI_GETMOUSEVANISH, 0, &vanish, 0) && vanish) SetCursor(nullptr);
    }
    return r;
}

Result Canvas::onImeComposition(WPARAM wParam, LPARAM lParam) {
    // The Korean input method of Windows 5.1 places its composition window
    // at the caret only when told where the caret is.
    if (OS::WIN32_VERSION == OS::makeVersion(5, 1) && OS::IsDBLocale && OS::GetSystemDefaultUILanguage &&
        OS::getPrimaryLangId(OS::GetSystemDefaultUILanguage()) == LANG_KOREAN && caret && caret->isFocusCaret() &&
        OS::ImmGetContext && OS::ImmSetCompositionWindow && OS::ImmReleaseContext) {
        POINT pos{};
        if (GetCaretPos(&pos)) {
            if (HIMC context = OS::ImmGetContext(handle)) {
                COMPOSITIONFORM form{};
                form.dwStyle = CFS_POINT;
                form.ptCurrentPos = pos;
                OS::ImmSetCompositionWindow(context, &form);
                OS::ImmReleaseContext(handle, context);
            }
        }
    }
    return Composite::onImeComposition(wParam, lParam);
}

Result Canvas::onInputLangChange(WPARAM wParam, LPARAM lParam) {
    Result r = Composite::onInputLangChange(wParam, lParam);
    // A new input language may bring another input method, so its font and window position are
    // applied again.
    if (caret && caret->isFocusCaret()) {
        caret->setImeFont();
        caret->updateImeWindow();
    }
    return r;
}

Result Canvas::onKillFocus(WPARAM wParam, LPARAM lParam) {
    Result r = Composite::onKillFocus(wParam, lParam);
    // The base handler runs first; the native caret is then destroyed and the input method's
    // composition font restored.
    if (caret) caret->killFocus();
    return r;
}

Result Canvas::onSetFocus(WPARAM wParam, LPARAM lParam) {
    Result r = Composite::onSetFocus(wParam, lParam);
    // The base handler may dispose either widget, so both are checked before the native caret is
    // created.
    if (caret && !caret->isDisposed() && !isDisposed()) caret->setFocus();
    return r;
}

Result Canvas::onSize(WPARAM wParam, LPARAM lParam) {
    Result r = Composite::onSize(wParam, lParam);
    // The non-inline composition window is bounded by the client rectangle, which a size change
    // alters.
    if (caret && !isDisposed() && caret->isFocusCaret()) caret->updateImeWindow();
    return r;
}

Result Canvas::onWindowPosChanging(WPARAM wParam, LPARAM lParam) {
    Result r = Composite::onWindowPosChanging(wParam, lParam);
    if (r) return r;
    // A mirrored window moves its caret with the pixels: rebuild it after.
    if ((style & KIT::RIGHT_TO_LEFT) && caret && caret->isFocusCaret()) caret->killFocus();
    return r;
}

Result Canvas::onWindowPosChanged(WPARAM wParam, LPARAM lParam) {
    Result r = Composite::onWindowPosChanged(wParam, lParam);
    if ((style & KIT::RIGHT_TO_LEFT) && caret && caret->isFocusCaret()) caret->setFocus();
    return r;
}

void Canvas::releaseChildren(bool destroy) {
    if (caret) {
        // The field is emptied before release, so getCaret answers null while the caret releases
        // and its own detach from the canvas does nothing.
        Ref<Caret> old = std::move(caret);
        old->release(false);
    }
    if (ime) {
        Ref<IME> old = std::move(ime);
        if (!old->isDisposed()) old->release(false);
    }
    Composite::releaseChildren(destroy);
}

}  // namespace kit::widgets
