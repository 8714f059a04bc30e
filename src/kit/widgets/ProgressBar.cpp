/*
 * Wraps the system progress control as a Control. The control's range, position and state are kept
 * in the native window and read back through messages. INDETERMINATE bars animate in one of two
 * ways: with the native marquee when PBS_MARQUEE is set, or with a timer that steps the bar.
 * onSize moves between the two as the width crosses MARQUEE_MIN_WIDTH, and startMarquee and
 * stopMarquee choose the way from the current style bit.
 */
#include "kit/widgets/ProgressBar.h"

#include "kit/KIT.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/Saturating.h"
#include "kit/widgets/NativeControls.h"

namespace kit::widgets {

using graphics::Point;
using internal::win32::OS;
using namespace controls;

namespace {
// The timer's id; onTimer steps the bar only for this id.
constexpr UINT_PTR MARQUEE_TIMER = 100;
constexpr UINT MARQUEE_PERIOD_MS = 100;
// Below this width the native marquee looks wrong; the timer steps instead.
constexpr int MARQUEE_MIN_WIDTH = 100;
// The preferred length in scroll-arrow sizes.
constexpr int LENGTH_IN_ARROWS = 10;

// The control's states (normal, error, paused) are used only on system version 6.0 or later.
bool hasStates() { return OS::WIN32_VERSION >= OS::makeVersion(6, 0); }
}  // namespace

ProgressBar::ProgressBar(Composite* owner, int bits) : Control(owner, checkStyle(bits)) {}

Ref<ProgressBar> ProgressBar::create(Composite* owner, int bits) {
    Ref<ProgressBar> bar(new ProgressBar(owner, bits));
    // The module's copy of the class must exist before the first window is made, so it is
    // registered before createWidget.
    bar->windowClassProc();  // registers our copy of the class before the first window
    bar->createWidget();
    return bar;
}

int ProgressBar::checkStyle(int style) {
    // NO_FOCUS is always added, and HORIZONTAL and VERTICAL are resolved so that only one is kept.
    return checkBits(style | KIT::NO_FOCUS, KIT::HORIZONTAL, KIT::VERTICAL, 0, 0, 0, 0);
}

WNDPROC ProgressBar::windowClassProc() {
    // A copy of the class in our module, with double clicks, is found before
    // the global one when our windows are made.
    static const WNDPROC proc = moduleClassProc(PROGRESS_CLASSW);
    return proc;
}

LRESULT ProgressBar::callWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // With no window, messages are not forwarded and the answer is 0.
    if (!handle) return 0;
    return CallWindowProcW(windowClassProc(), hwnd, msg, wParam, lParam);
}

int ProgressBar::widgetStyle() {
    int bits = Control::widgetStyle();
    if (style & KIT::SMOOTH) bits |= PBS_SMOOTH;
    if (style & KIT::VERTICAL) bits |= PBS_VERTICAL;
    if (style & KIT::INDETERMINATE) bits |= PBS_MARQUEE;
    return bits;
}

void ProgressBar::createHandle() {
    Control::createHandle();
    // The marquee can only start once a window handle exists.
    startMarquee();
}

void ProgressBar::releaseWidget() {
    Control::releaseWidget();
    stopMarquee();
}

// The current style bit, not the widget style, decides the way, so it follows the changes onSize
// makes.
bool ProgressBar::nativeMarquee() const { return OS::COMCTL32_MAJOR >= 6 && (windowStyle(handle) & PBS_MARQUEE); }

void ProgressBar::startMarquee() {
    // Bars that are not INDETERMINATE, or have no window, have nothing to animate.
    if (!(style & KIT::INDETERMINATE) || !handle) return;
    if (nativeMarquee())
        SendMessageW(handle, PBM_SETMARQUEE, 1, MARQUEE_PERIOD_MS);
    else
        SetTimer(handle, MARQUEE_TIMER, MARQUEE_PERIOD_MS, nullptr);
}

void ProgressBar::stopMarquee() {
    // This mirrors startMarquee and must be called while the style bit still matches the way that
    // was started, or the other way would be stopped.
    if (!(style & KIT::INDETERMINATE) || !handle) return;
    if (nativeMarquee())
        SendMessageW(handle, PBM_SETMARQUEE, 0, 0);
    else
        KillTimer(handle, MARQUEE_TIMER);
}

// ---- Range, position and state ------------------------------------------------------------------------

int ProgressBar::getMaximum() {
    checkWidget();
    // PBM_GETRANGE with FALSE answers the high limit, and with TRUE the low limit.
    return static_cast<int>(SendMessageW(handle, PBM_GETRANGE, FALSE, 0));
}

int ProgressBar::getMinimum() {
    checkWidget();
    return static_cast<int>(SendMessageW(handle, PBM_GETRANGE, TRUE, 0));
}

int ProgressBar::getSelection() {
    checkWidget();
    return static_cast<int>(SendMessageW(handle, PBM_GETPOS, 0, 0));
}

void ProgressBar::setMaximum(int value) {
    checkWidget();
    const int minimum = static_cast<int>(SendMessageW(handle, PBM_GETRANGE, TRUE, 0));
    // A change that leaves the range empty or negative is ignored. Example: with a minimum of 0,
    // setMaximum(0) does nothing and setMaximum(10) sets the range to 0 to 10.
    if (0 <= minimum && minimum < value) SendMessageW(handle, PBM_SETRANGE32, minimum, value);
}

void ProgressBar::setMinimum(int value) {
    checkWidget();
    const int maximum = static_cast<int>(SendMessageW(handle, PBM_GETRANGE, FALSE, 0));
    if (0 <= value && value < maximum) SendMessageW(handle, PBM_SETRANGE32, value, maximum);
}

void ProgressBar::setSelection(int value) {
    checkWidget();
    // Only the normal state lets the bar jump to a new position.
    LRESULT saved = 0;
    if (hasStates()) {
        saved = SendMessageW(handle, PBM_GETSTATE, 0, 0);
        // The bar is put in the normal state while the position is set, and the earlier state is
        // restored afterwards.
        SendMessageW(handle, PBM_SETSTATE, PBST_NORMAL, 0);
    }
    SendMessageW(handle, PBM_SETPOS, static_cast<WPARAM>(value), 0);
    // A saved state of 0 is not restored.
    if (hasStates() && saved != 0) SendMessageW(handle, PBM_SETSTATE, static_cast<WPARAM>(saved), 0);
}

int ProgressBar::getState() {
    checkWidget();
    if (!hasStates()) return KIT::PROGRESS_NORMAL;
    switch (SendMessageW(handle, PBM_GETSTATE, 0, 0)) {
    case PBST_ERROR: return KIT::PROGRESS_ERROR;
    case PBST_PAUSED: return KIT::PROGRESS_PAUSED;
    // Any native state other than error or paused reads as normal.
    default: return KIT::PROGRESS_NORMAL;
    }
}

void ProgressBar::setState(int value) {
    checkWidget();
    if (!hasStates()) return;
    switch (value) {
    case KIT::PROGRESS_NORMAL: SendMessageW(handle, PBM_SETSTATE, PBST_NORMAL, 0); break;
    case KIT::PROGRESS_ERROR: SendMessageW(handle, PBM_SETSTATE, PBST_ERROR, 0); break;
    case KIT::PROGRESS_PAUSED: SendMessageW(handle, PBM_SETSTATE, PBST_PAUSED, 0); break;
    default: break;
    }
}

// ---- Appearance and size --------------------------------------------------------------------------------

int ProgressBar::defaultForeground() { return static_cast<int>(GetSysColor(COLOR_HIGHLIGHT)); }

void ProgressBar::applyForegroundPixel(graphics::OptionalPixel pixel) {
    // With no pixel set, CLR_DEFAULT gives the bar back the system colour.
    SendMessageW(handle, PBM_SETBARCOLOR, 0, pixel.has() ? pixel.value() : static_cast<LPARAM>(CLR_DEFAULT));
}

void ProgressBar::applyBackgroundPixel(graphics::OptionalPixel pixel) {
    SendMessageW(handle, PBM_SETBKCOLOR, 0, pixel.has() ? pixel.value() : static_cast<LPARAM>(CLR_DEFAULT));
}

Point ProgressBar::computeSize(int wHint, int hHint, bool) {
    checkWidget();
    // The border is counted once on each side.
    const int border = 2 * getBorderWidth();
    int width, height;
    if (style & KIT::HORIZONTAL) {
        // Example: a border of 1 and a scroll arrow of 17 pixels give a horizontal bar 172 by 19
        // pixels.
        width = border + LENGTH_IN_ARROWS * GetSystemMetrics(SM_CXHSCROLL);
        height = border + GetSystemMetrics(SM_CYHSCROLL);
    } else {
        width = border + GetSystemMetrics(SM_CXVSCROLL);
        height = border + LENGTH_IN_ARROWS * GetSystemMetrics(SM_CYVSCROLL);
    }
    // A hint replaces the default and only the border is added to it, saturating at INT_MAX.
    if (wHint != KIT::DEFAULT) width = kithelper::saturatingAdd(wHint, border);
    if (hHint != KIT::DEFAULT) height = kithelper::saturatingAdd(hHint, border);
    return Point(width, height);
}

// ---- Messages -------------------------------------------------------------------------------------------

Result ProgressBar::onGetDlgCode(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onGetDlgCode(wParam, lParam);
    // The base class's answer wins; when it has none, the bar answers as a static control.
    return r ? r : resultOf(DLGC_STATIC);
}

Result ProgressBar::onSize(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onSize(wParam, lParam);
    // The marquee style is switched only for live INDETERMINATE bars on common controls 6 or
    // later.
    if (r || isDisposed() || !(style & KIT::INDETERMINATE) || OS::COMCTL32_MAJOR < 6) return r;
    forceResize();
    RECT client{};
    GetClientRect(handle, &client);
    LONG_PTR bits = windowStyle(handle);
    LONG_PTR wanted =
        client.right >= MARQUEE_MIN_WIDTH ? bits | PBS_MARQUEE : bits & ~static_cast<LONG_PTR>(PBS_MARQUEE);
    if (wanted != bits) {
        // The stop, change and start happen in that order, so the old way is stopped before the
        // bit changes and the new way then starts.
        stopMarquee();
        SetWindowLongPtrW(handle, GWL_STYLE, wanted);
        startMarquee();
    }
    return r;
}

Result ProgressBar::onTimer(WPARAM wParam, LPARAM lParam) {
    Result r = Control::onTimer(wParam, lParam);
    // While the native marquee runs, timer messages leave the bar alone.
    if (r || !(style & KIT::INDETERMINATE) || nativeMarquee()) return r;
    if (wParam == MARQUEE_TIMER) SendMessageW(handle, PBM_STEPIT, 0, 0);
    return r;
}

}  // namespace kit::widgets
