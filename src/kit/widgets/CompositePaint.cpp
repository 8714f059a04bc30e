// The message handlers that make a composite a painted, keyboard-aware,
// themed container: Paint events with the background drawn first (buffered,
// one event per exposed rectangle, or over the screen content for
// transparent canvases), dialog codes, focus on click, themed borders,
// forwarded colour changes and tool-tip texts.
#include <cstring>
#include <vector>

#include "kit/kithelper/Scopes.h"
#include "kit/KIT.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/GCData.h"
#include "kit/graphics/Image.h"
#include "kit/internal/win32/Handles.h"
#include "kit/internal/win32/Messages.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/ScrollBar.h"
#include "kit/widgets/Shell.h"
#include "kit/widgets/ToolTip.h"

namespace kit::widgets {

using kit::internal::win32::OS;
using kit::internal::win32::PaintDC;
using kit::internal::win32::SavedDC;
using kit::internal::win32::UniqueBufferedPaint;
using kit::internal::win32::UniqueRegion;
using kit::internal::win32::WindowDC;
namespace messages = kit::internal::win32::messages;

namespace {

// True only when the common controls are version 6 or later and IsAppThemed both exists and
// returns true; the pointer is checked because it can be null.
bool themed() { return OS::COMCTL32_MAJOR >= 6 && OS::IsAppThemed && OS::IsAppThemed(); }

// The rectangles of a region, in the region's order.
std::vector<RECT> regionRects(HRGN region) {
    // The first call, with no buffer, only asks for the size in bytes; a size smaller than the
    // header means there are no rectangles, so the list is empty.
    DWORD size = GetRegionData(region, 0, nullptr);
    if (size < sizeof(RGNDATAHEADER)) return {};
    std::vector<unsigned char> bytes(size);
    auto* data = reinterpret_cast<RGNDATA*>(bytes.data());
    // The second call must return exactly the size asked for; any other result gives an empty list
    // rather than a half-filled buffer.
    if (GetRegionData(region, size, data) != size) return {};
    // Never trust the count beyond the bytes the system gave.
    const size_t room = (size - sizeof(RGNDATAHEADER)) / sizeof(RECT);
    // Example: a buffer of the header plus three RECTs whose header claims nCount 5 gives room 3,
    // so only 3 rectangles are copied.
    const size_t count = std::min<size_t>(data->rdh.nCount, room);
    std::vector<RECT> rects(count);
    std::memcpy(rects.data(), data->Buffer, count * sizeof(RECT));
    return rects;
}

// The region reflected about the vertical axis (right-to-left painting).
void mirrorRegion(UniqueRegion& region) {
    // A size of zero means the query failed, and the region is left as it was.
    DWORD size = GetRegionData(region.get(), 0, nullptr);
    if (size == 0) return;
    std::vector<unsigned char> bytes(size);
    auto* data = reinterpret_cast<RGNDATA*>(bytes.data());
    if (GetRegionData(region.get(), size, data) != size) return;
    // eM11 = -1 negates every x, so a rectangle spanning x 10..30 becomes -30..-10; y is
    // unchanged.
    XFORM form{-1.0f, 0, 0, 1.0f, 0, 0};
    HRGN mirrored = ExtCreateRegion(&form, size, data);
    // If the transformed region cannot be made, the unmirrored one stays in place.
    if (mirrored) region.reset(mirrored);
}

}  // namespace

// Builds the starting state of a Paint context: this composite's foreground, the background of
// findBackgroundControl's result (this composite when that is null), the font WM_GETFONT reports,
// and the keyboard-cue state from WM_QUERYUISTATE.
Ref<graphics::GCData> Composite::paintData() {
    auto data = make<graphics::GCData>();
    data->device = display;
    data->foreground = graphics::OptionalPixel(getForegroundPixel());
    Control* control = findBackgroundControl();
    if (!control) control = this;
    data->background = graphics::OptionalPixel(control->getBackgroundPixel());
    // This message comes back through onGetFont, so the font always matches what other code asking
    // the window is told.
    auto hfont = reinterpret_cast<HFONT>(SendMessageW(handle, WM_GETFONT, 0, 0));
    if (hfont) data->font = graphics::Font::createFromHandle(display, hfont);
    data->uiState = static_cast<int>(SendMessageW(handle, WM_QUERYUISTATE, 0, 0));
    return data;
}

// ---- WM_PAINT ------------------------------------------------------------------------------------------

Result Composite::onPaint(WPARAM wParam, LPARAM lParam) {
    // Only toolkit-drawn composites that do not wrap a foreign window take this path; all others
    // get the base painting.
    if (!(state & TOOLKIT_DRAWN) || (state & FOREIGN_WINDOW)) return Scrollable::onPaint(wParam, lParam);
    const auto alive = keepAlive(this);  // Paint listeners may dispose the composite
    // Children and siblings must not be painted over while we paint.
    const LONG_PTR oldBits = GetWindowLongPtrW(handle, GWL_STYLE);
    const LONG_PTR clip = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    // Set only when at least one clip bit was missing; the restore then writes back the exact old
    // style, and skips it once the composite is disposed.
    const bool changed = (oldBits & clip) != clip;
    if (changed) SetWindowLongPtrW(handle, GWL_STYLE, oldBits | clip);
    kithelper::OnExit restore([this, changed, oldBits] {
        if (changed && !isDisposed()) SetWindowLongPtrW(handle, GWL_STYLE, oldBits);
    });

    // The plain background fill is skipped for NO_BACKGROUND and TRANSPARENT composites.
    const bool background = !(style & (KIT::NO_BACKGROUND | KIT::TRANSPARENT));
    // With no Paint listener, no context or event is made: the exposed rectangle only gets the
    // background, if any.
    if (!hooks(KIT::Paint)) {
        PaintDC paint(handle);
        if (background) drawBackgroundRect(paint.get(), paint.paint().rcPaint);
        return OS::ZERO;
    }
    // Buffered painting needs DOUBLE_BUFFERED, system version 6.0 or later and both buffered-paint
    // entry points, and is ruled out by NO_MERGE_PAINTS, RIGHT_TO_LEFT or TRANSPARENT, which need
    // the exact region, mirroring or screen content that paintWithContext handles.
    if ((style & KIT::DOUBLE_BUFFERED) && OS::WIN32_VERSION >= OS::makeVersion(6, 0) && OS::BeginBufferedPaint &&
        OS::EndBufferedPaint && !(style & (KIT::NO_MERGE_PAINTS | KIT::RIGHT_TO_LEFT | KIT::TRANSPARENT))) {
        paintBuffered();
    } else {
        paintWithContext();
    }
    // Runs after the helper has returned and its paint DC and context guards are gone.
    rethrowPending();
    return OS::ZERO;
}

// Paints one event covering rcPaint into a buffer begun over that rectangle; the background and
// the listener both draw in client coordinates.
void Composite::paintBuffered() {
    PaintDC paint(handle);
    HDC hdc = paint.get();
    const PAINTSTRUCT& ps = paint.paint();
    const int width = ps.rcPaint.right - ps.rcPaint.left, height = ps.rcPaint.bottom - ps.rcPaint.top;
    // An empty exposed rectangle sends no event.
    if (width == 0 || height == 0) return;
    RECT target = ps.rcPaint;
    HDC bufferDc = nullptr;
    UniqueBufferedPaint buffer(OS::BeginBufferedPaint(hdc, &target, BPBF_COMPATIBLEBITMAP, nullptr, &bufferDc));
    // When no buffer can be begun, the method returns with nothing drawn.
    if (!buffer) return;
    Ref<graphics::GCData> data = paintData();
    // TRANSPARENT cannot be set here (onPaint excludes it), so only NO_BACKGROUND stops the fill.
    if (!(style & KIT::NO_BACKGROUND)) drawBackgroundRect(bufferDc, ps.rcPaint);
    Ref<graphics::GC> gc = graphics::GC::createForDeviceContext(bufferDc, data);
    auto event = make<Event>();
    event->gc = gc.get();
    event->x = ps.rcPaint.left;
    event->y = ps.rcPaint.top;
    event->width = width;
    event->height = height;
    // The guard disposes the context on every exit, including a throw from a listener, and leaves
    // it alone if a listener already disposed it.
    kithelper::OnExit disposeGC([gc = gc.get()] {
        if (!gc->isDisposed()) gc->dispose();
    });
    sendEventRecord(KIT::Paint, event);
    // The event record must not keep pointing at a context the guard is about to dispose.
    event->gc = nullptr;
    // A listener that drew focus through the context sets focusDrawn, which triggers
    // updateUIState.
    if (data->focusDrawn && !isDisposed()) updateUIState();
}

// Paints through a context on the paint DC, or through an off-screen image for DOUBLE_BUFFERED or
// TRANSPARENT, sending either one event for rcPaint or, with NO_MERGE_PAINTS, one per exposed
// rectangle.
void Composite::paintWithContext() {
    PaintDC painting(handle);
    HDC paintDc = painting.get();
    PAINTSTRUCT& ps = painting.paint();
    Ref<graphics::GCData> data = paintData();
    data->windowHandle = handle;
    data->paintStruct = &ps;
    Ref<graphics::GC> gc = graphics::GC::createForDeviceContext(paintDc, data);
    auto disposeGC = [](graphics::GC* context) {
        if (context && !context->isDisposed()) context->dispose();
    };
    // Disposes the paint context on every exit; being declared first, it runs after the image
    // guards below.
    kithelper::OnExit disposePaint([&, paintGC = gc.get()] { disposeGC(paintGC); });

    // The exact exposed area, needed to split it or to clip an off-screen copy.
    UniqueRegion sysRgn(CreateRectRgn(0, 0, 0, 0));
    // Only these styles need the exact region; otherwise sysRgn stays empty.
    if (style & (KIT::DOUBLE_BUFFERED | KIT::TRANSPARENT | KIT::NO_MERGE_PAINTS)) {
        // A result of 1 means the region was copied; on NT it is in screen coordinates, so it is
        // mirrored for a right-to-left DC and then shifted by the client origin: a client origin
        // at screen (100, 50) maps to (-100, -50), turning a screen rectangle at (110, 60) into
        // (10, 10).
        if (GetRandomRgn(paintDc, sysRgn.get(), SYSRGN) == 1) {
            if (OS::WIN32_VERSION >= OS::makeVersion(4, 10) && (GetLayout(paintDc) & LAYOUT_RTL)) mirrorRegion(sysRgn);
            if (OS::IsWinNT) {
                POINT origin{0, 0};
                MapWindowPoints(nullptr, handle, &origin, 1);
                OffsetRgn(sysRgn.get(), origin.x, origin.y);
            }
        }
    }
    const RECT& paint = ps.rcPaint;
    const int width = paint.right - paint.left, height = paint.bottom - paint.top;
    // An empty exposed area ends here; the guard still disposes the paint context.
    if (width == 0 || height == 0) return;

    // Example: DOUBLE_BUFFERED alone makes offscreen true and drawBackground false, because the
    // background is filled into the image once below instead of per event.
    const bool offscreen = (style & (KIT::DOUBLE_BUFFERED | KIT::TRANSPARENT)) != 0;
    const bool drawBackground = !(style & (KIT::DOUBLE_BUFFERED | KIT::TRANSPARENT | KIT::NO_BACKGROUND));
    Ref<graphics::Image> image;
    Ref<graphics::GC> imageGC;
    // Declared after the two they dispose, so they run first.
    kithelper::OnExit disposeImageGC([&] { disposeGC(imageGC.get()); });
    kithelper::OnExit disposeImage([&image] {
        if (image && !image->isDisposed()) image->dispose();
    });
    graphics::GC* target = gc.get();
    if (offscreen) {
        image = graphics::Image::withSize(display, width, height);
        // The image is exactly the size of rcPaint, and its context follows the paint context's
        // right-to-left style.
        imageGC = graphics::GC::create(image.get(), gc->getStyle() & KIT::RIGHT_TO_LEFT);
        HDC imageDc = imageGC->handle;
        // The image context starts with the same cues, colours and font paintData gives, so
        // listeners see the same starting state either way.
        imageGC->getGCData()->uiState = data->uiState;
        imageGC->setForeground(getForeground().get());
        imageGC->setBackground(getBackground().get());
        imageGC->setFont(getFont().get());
        // A transparent composite starts from what the screen already shows, so listeners draw
        // over it.
        if (style & KIT::TRANSPARENT) BitBlt(imageDc, 0, 0, width, height, paintDc, paint.left, paint.top, SRCCOPY);
        // The region is moved into image coordinates, selected as the clip, moved back for the
        // splitting below, and fixed as the meta region; the window origin then maps client points
        // into the image: with rcPaint at (40, 20), a point drawn at (45, 25) lands at image pixel
        // (5, 5).
        OffsetRgn(sysRgn.get(), -paint.left, -paint.top);
        SelectClipRgn(imageDc, sysRgn.get());
        OffsetRgn(sysRgn.get(), paint.left, paint.top);
        SetMetaRgn(imageDc);
        SetWindowOrgEx(imageDc, paint.left, paint.top, nullptr);
        SetBrushOrgEx(imageDc, paint.left, paint.top, nullptr);
        // TRANSPARENT keeps the copied screen content rather than a filled background.
        if (!(style & (KIT::NO_BACKGROUND | KIT::TRANSPARENT))) drawBackgroundRect(imageDc, paint);
        target = imageGC.get();
    }

    auto event = make<Event>();
    event->gc = target;
    RECT box{};
    // With NO_MERGE_PAINTS and a region of several rectangles, each gets its own event whose count
    // says how many follow: three rectangles give counts 2, 1 and 0; the loop stops once a
    // listener disposes the composite.
    if ((style & KIT::NO_MERGE_PAINTS) && GetRgnBox(sysRgn.get(), &box) == COMPLEXREGION) {
        std::vector<RECT> rects = regionRects(sysRgn.get());
        const int count = static_cast<int>(rects.size());
        for (int i = 0; i < count && !isDisposed(); i++) {
            const RECT& r = rects[i];
            // drawBackground is false whenever an image is used, so this fill only ever goes
            // straight to the window.
            if (drawBackground) drawBackgroundRect(target->handle, r);
            event->x = r.left;
            event->y = r.top;
            event->width = r.right - r.left;
            event->height = r.bottom - r.top;
            event->count = count - 1 - i;
            sendEventRecord(KIT::Paint, event);
        }
    } else {
        if (drawBackground) drawBackgroundRect(target->handle, paint);
        event->x = paint.left;
        event->y = paint.top;
        event->width = width;
        event->height = height;
        sendEventRecord(KIT::Paint, event);
    }
    // The record is cleared before the contexts it referred to are disposed.
    event->gc = nullptr;

    if (offscreen) {
        // The image context is disposed before the image is copied; if a listener already disposed
        // it, its focus flag is not read.
        if (!imageGC->isDisposed()) {
            if (imageGC->getGCData()->focusDrawn && !isDisposed()) updateUIState();
            imageGC->dispose();
        }
        // What was drawn reaches the window even when a listener disposed
        // the context it was given.
        if (!isDisposed()) gc->drawImage(image.get(), paint.left, paint.top);
    }
    // The paint context's own flag covers focus drawn directly to the window.
    if (data->focusDrawn && !isDisposed()) updateUIState();
}

// ---- Other container messages --------------------------------------------------------------------------

Result Composite::onPrintClient(WPARAM wParam, LPARAM lParam) {
    // Prints into the device context carried in wParam: the background over the whole client
    // rectangle, then one Paint event for it when anyone hooks or filters Paint; SavedDC puts the
    // context's state back afterwards.
    Result r = Scrollable::onPrintClient(wParam, lParam);
    if (r || !(state & TOOLKIT_DRAWN)) return r;
    forceResize();
    auto hdc = reinterpret_cast<HDC>(wParam);
    SavedDC saved(hdc);
    RECT rect{};
    GetClientRect(handle, &rect);
    if (!(style & (KIT::NO_BACKGROUND | KIT::TRANSPARENT))) drawBackgroundRect(hdc, rect);
    if (hooks(KIT::Paint) || filters(KIT::Paint)) {
        Ref<graphics::GC> gc = graphics::GC::createForDeviceContext(hdc, paintData());
        auto event = make<Event>();
        event->gc = gc.get();
        event->x = rect.left;
        event->y = rect.top;
        event->width = rect.right - rect.left;
        event->height = rect.bottom - rect.top;
        kithelper::OnExit disposeGC([gc = gc.get()] {
            if (!gc->isDisposed()) gc->dispose();
        });
        sendEventRecord(KIT::Paint, event);
        event->gc = nullptr;
    }
    // Answers with no result even after printing, leaving the message to the handling that
    // follows.
    return std::nullopt;
}

Result Composite::onEraseBkgnd(WPARAM wParam, LPARAM lParam) {
    Result r = Scrollable::onEraseBkgnd(wParam, lParam);
    if (r) return r;
    // The paint handler draws the background (or deliberately none).
    if ((state & TOOLKIT_DRAWN) && (style & (KIT::NO_BACKGROUND | KIT::TRANSPARENT))) return OS::ZERO;
    return std::nullopt;
}

Result Composite::onGetDlgCode(WPARAM wParam, LPARAM lParam) {
    Result r = Scrollable::onGetDlgCode(wParam, lParam);
    if (r || !(state & TOOLKIT_DRAWN)) return r;
    // Example: a focusable composite with no key listeners and no child windows yields code 0, so
    // no result is given and the default answer stands.
    LRESULT code = hooksKeys() ? (DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS) : 0;
    // NO_FOCUS, or any child window, marks the composite as static for dialog navigation.
    if ((style & KIT::NO_FOCUS) || GetWindow(handle, GW_CHILD)) code |= DLGC_STATIC;
    return code != 0 ? resultOf(code) : std::nullopt;
}

Result Composite::onGetFont(WPARAM wParam, LPARAM lParam) {
    Result r = Scrollable::onGetFont(wParam, lParam);
    if (r) return r;
    // The window procedure's own font wins; only a zero answer falls back to this control's font
    // or the default one.
    LRESULT code = callWindowProc(handle, WM_GETFONT, wParam, lParam);
    if (code != 0) return resultOf(code);
    HFONT hfont = font ? font->handle : defaultFont();
    return resultOf(reinterpret_cast<LRESULT>(hfont));
}

Result Composite::onLButtonDown(WPARAM wParam, LPARAM lParam) {
    Result r = Scrollable::onLButtonDown(wParam, lParam);
    // Does nothing after a zero result or disposal; a click gives focus only to a focusable,
    // key-listening composite without child windows.
    if (r == OS::ZERO || isDisposed()) return r;
    if ((state & TOOLKIT_DRAWN) && !(style & KIT::NO_FOCUS) && hooksKeys() && !GetWindow(handle, GW_CHILD)) setFocus();
    return r;
}

Result Composite::onNcHitTest(WPARAM wParam, LPARAM lParam) {
    Result r = Scrollable::onNcHitTest(wParam, lParam);
    // Applies only when themed and toolkit-drawn; the default hit test is kept as the answer.
    if (r || !themed() || !(state & TOOLKIT_DRAWN)) return r;
    LRESULT code = callWindowProc(handle, WM_NCHITTEST, wParam, lParam);
    if (code == HTCLIENT) {
        RECT rect{};
        GetClientRect(handle, &rect);
        // The coordinates go through short so that negative screen positions keep their sign.
        POINT pt{static_cast<short>(OS::getLowWord(lParam)), static_cast<short>(OS::getHighWord(lParam))};
        MapWindowPoints(nullptr, handle, &pt, 1);
        // The mouse is on the border: the themed edge must be drawn again.
        if (!PtInRect(&rect, pt)) RedrawWindow(handle, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    }
    return resultOf(code);
}

Result Composite::onParentNotify(WPARAM wParam, LPARAM lParam) {
    // For WM_CREATE in the low word, lParam is the new child window; an embedded composite sizes
    // it to its own client area before the base handling runs.
    if ((state & TOOLKIT_DRAWN) && (style & KIT::EMBEDDED) &&
        OS::getLowWord(static_cast<LPARAM>(wParam)) == WM_CREATE) {
        RECT rect{};
        GetClientRect(handle, &rect);
        resizeEmbeddedHandle(reinterpret_cast<HWND>(lParam), rect.right - rect.left, rect.bottom - rect.top);
    }
    return Scrollable::onParentNotify(wParam, lParam);
}

Result Composite::onSetFont(WPARAM wParam, LPARAM lParam) {
    // A nonzero lParam asks for a redraw, so the whole client area is invalidated and erased.
    if (lParam != 0) InvalidateRect(handle, nullptr, TRUE);
    return Scrollable::onSetFont(wParam, lParam);
}

Result Composite::onSysColorChange(WPARAM wParam, LPARAM lParam) {
    Result r = Scrollable::onSysColorChange(wParam, lParam);
    if (r) return r;
    // The system sends this message only to top-level windows, so each direct child window gets it
    // from here.
    for (HWND child = GetWindow(handle, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        SendMessageW(child, WM_SYSCOLORCHANGE, 0, 0);
    rethrowPending();
    return std::nullopt;
}

Result Composite::onSysCommand(WPARAM wParam, LPARAM lParam) {
    Result r = Scrollable::onSysCommand(wParam, lParam);
    if (r) return r;
    // Only the default scroll commands go on; visibility of both bars is compared before and after
    // the default handling, and the frame is redrawn at once when either bar appears or
    // disappears.
    if (messages::isApplicationSysCommand(wParam)) return std::nullopt;
    const WPARAM command = messages::sysCommand(wParam);
    if (command != SC_HSCROLL && command != SC_VSCROLL) return std::nullopt;
    const bool hVisible = horizontalBar && horizontalBar->getVisible();
    const bool vVisible = verticalBar && verticalBar->getVisible();
    LRESULT code = callWindowProc(handle, WM_SYSCOMMAND, wParam, lParam);
    if (isDisposed()) return resultOf(code);
    if (hVisible != (horizontalBar && horizontalBar->getVisible()) ||
        vVisible != (verticalBar && verticalBar->getVisible()))
        RedrawWindow(handle, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    return resultOf(code);
}

Result Composite::onUpdateUIState(WPARAM wParam, LPARAM lParam) {
    Result r = Scrollable::onUpdateUIState(wParam, lParam);
    if (r) return r;
    // Listeners draw keyboard cues from the context's uiState, so a cue change repaints the whole
    // composite.
    if ((state & TOOLKIT_DRAWN) && hooks(KIT::Paint)) InvalidateRect(handle, nullptr, TRUE);
    return std::nullopt;
}

Result Composite::wmNCPaint(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    Result r = Scrollable::wmNCPaint(hwnd, wParam, lParam);
    if (r) return r;
    // A separate border window is painted too; nothing happens unless themed, DrawThemeBackground
    // is present and the window has a client edge.
    const bool border = hwnd == borderHandle() && borderHandle() != handle;
    if (!((state & TOOLKIT_DRAWN) || border) || !themed() || !OS::DrawThemeBackground) return std::nullopt;
    if (!(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)) return std::nullopt;
    LRESULT code = 0;
    // The default painting draws the scroll bars; the edge is ours.
    if (GetWindowLongPtrW(hwnd, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL))
        code = callWindowProc(hwnd, WM_NCPAINT, wParam, lParam);
    WindowDC window = WindowDC::adopt(hwnd, GetWindowDC(hwnd));
    HDC dc = window.get();
    // Without a window DC, only the default scroll-bar painting's result is returned.
    if (!dc) return resultOf(code);
    RECT rect{};
    GetWindowRect(hwnd, &rect);
    // Example: a 100×50 window with a 2-pixel edge excludes (2, 2)–(98, 48), so the theme draws
    // only the outer 2-pixel ring.
    OffsetRect(&rect, -rect.left, -rect.top);
    const int edge = GetSystemMetrics(SM_CXEDGE);
    ExcludeClipRect(dc, edge, edge, rect.right - edge, rect.bottom - edge);
    if (HTHEME theme = display->getEditTheme())
        OS::DrawThemeBackground(theme, dc, 1 /* EP_EDITTEXT */, 1 /* ETS_NORMAL */, &rect, nullptr);
    return resultOf(code);
}

// ---- Tool tips -------------------------------------------------------------------------------------------

Result Composite::wmNotify(WPARAM wParam, LPARAM lParam) {
    // On a show, the tip is made topmost unless an ancestor of it already is, and a pop takes that
    // back; the display's lockActiveWindow is set for the call and cleared after it.
    if (!lParam) return std::nullopt;  // sent without its record
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    switch (hdr->code) {
    case TTN_SHOW:
    case TTN_POP: {
        // A tip of a window that is not topmost must still show above it.
        HWND hwnd = hdr->hwndFrom;
        bool topmost = false;
        while ((hwnd = GetParent(hwnd)) != nullptr) {
            if (GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) {
                topmost = true;
                break;
            }
        }
        if (!topmost) {
            HWND after = hdr->code == TTN_SHOW ? HWND_TOPMOST : HWND_NOTOPMOST;
            kithelper::FlagScope lock(display->lockActiveWindow, true, kithelper::atExit, false);
            setWindowPos(hdr->hwndFrom, after, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
        }
        break;
    }
    case TTN_GETDISPINFOA:
    case TTN_GETDISPINFOW: {
        // Both records start alike up to the flags and the text pointer.
        const bool wide = hdr->code == TTN_GETDISPINFOW;
        auto* infoW = reinterpret_cast<NMTTDISPINFOW*>(lParam);
        auto* infoA = reinterpret_cast<NMTTDISPINFOA*>(lParam);
        // A reference into whichever record arrived, so the RTL flag changes below reach the
        // sender.
        UINT& flags = wide ? infoW->uFlags : infoA->uFlags;
        std::string text;
        // Without text, the notification goes on to the base handling.
        if (!toolTipText(flags, hdr->hwndFrom, hdr->idFrom, &text)) break;
        // The control or ToolTip the tip is for reads right to left or not.
        Shell* shell = getShell();
        Widget* owner = nullptr;
        // With TTF_IDISHWND the tool id is a control's window; otherwise, for the shell's own tip
        // window, it names a ToolTip. An owner found sets or clears RTL reading; with none, flags
        // stay as they were.
        if (flags & TTF_IDISHWND)
            owner = display->getControl(reinterpret_cast<HWND>(hdr->idFrom));
        else if (shell->isTipWindow(hdr->hwndFrom))
            owner = shell->findToolTip(static_cast<int>(hdr->idFrom));
        if (owner) {
            if (owner->getStyle() & KIT::RIGHT_TO_LEFT)
                flags |= TTF_RTLREADING;
            else
                flags &= ~TTF_RTLREADING;
        }
        // Line breaks become CR LF and mnemonics are adjusted before conversion; the ANSI text
        // uses this control's code page.
        text = fixMnemonic(Display::withCrLf(text));
        if (wide) {
            shell->setToolTipTextWide(infoW, OS::toWide(text));
        } else {
            shell->setToolTipTextAnsi(infoA, OS::toMultiByte(text, static_cast<UINT>(getCodePage())));
        }
        return OS::ZERO;
    }
    default: break;
    }
    return Scrollable::wmNotify(wParam, lParam);
}

// For a ToolTip of the shell, its message, never empty; for a control named by window, its
// toolTipText, after the tip's title is cleared and its width limit lifted.
bool Composite::toolTipText(UINT flags, HWND hwndFrom, UINT_PTR idFrom, std::string* text) {
    if (!(flags & TTF_IDISHWND)) {
        // A ToolTip of the shell, named by its tool id: its message.
        ToolTip* tip = getShell()->findToolTip(static_cast<int>(idFrom));
        if (!tip) return false;
        *text = tip->getMessage();
        // A tip without a message would not show at all.
        if (text->empty()) text->assign(1, ' ');
        return true;
    }
    // Through the shell, so its remembered titles stay true; it leaves
    // windows that are not its own alone.
    getShell()->setToolTipTitle(hwndFrom, nullptr, 0);
    SendMessageW(hwndFrom, TTM_SETMAXTIPWIDTH, 0, messages::TIP_WIDTH_UNLIMITED);
    // A window id with no control behind it gives false, so the notification falls through to the
    // base handling.
    Control* control = display->getControl(reinterpret_cast<HWND>(idFrom));
    if (!control) return false;
    *text = control->toolTipText;
    return true;
}

}  // namespace kit::widgets
