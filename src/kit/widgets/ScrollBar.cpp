/*
 * Wraps one of the standard bars of the parent's scrolled window, for which it has no window of
 * its own. Getters read range, position and page from the system. Every write goes through
 * setScrollInfo, which reapplies the HIDDEN and DISABLED states kept here because a write can show
 * or enable a bar. The thumb is the system page minus one, so the two are converted both ways.
 * DeferredDraw counts open scopes on a bar: writes inside them skip their redraw, and the last
 * scope to close redraws once if the bar's look then differs from what the first scope read. The
 * parent passes scroll messages to wmScrollChild, which turns them into Selection events.
 */
#include "kit/widgets/ScrollBar.h"

#include <algorithm>
#include <iterator>

#include "kit/KIT.h"
#include "kit/events/SelectionListener.h"
#include "kit/widgets/EventTable.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/Scrollable.h"

namespace kit::widgets {

using kit::internal::win32::OS;

namespace {
// A SCROLLINFO with its size and mask set and every other field zero, ready for the Get and Set
// calls.
SCROLLINFO scrollInfo(UINT mask) {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = mask;
    return info;
}
}  // namespace

ScrollBar::ScrollBar(Scrollable* parent, int style) : Widget(parent, checkStyle(style)), parent(parent) {}

Ref<ScrollBar> ScrollBar::create(Scrollable* parent, int style) {
    Ref<ScrollBar> bar(new ScrollBar(parent, style));
    bar->createWidget();
    return bar;
}

int ScrollBar::checkStyle(int style) { return checkBits(style, KIT::H_SCROLL, KIT::V_SCROLL, 0, 0, 0, 0); }

void ScrollBar::createWidget() {
    // The increments live only here; the system bar has no such fields.
    increment = 1;
    pageIncrement = 10;
}

// V_SCROLL selects the vertical bar; any other style gives the horizontal one.
int ScrollBar::scrollBarType() const { return (style & KIT::V_SCROLL) ? SB_VERT : SB_HORZ; }

SCROLLINFO ScrollBar::readScrollInfo(UINT mask) const {
    SCROLLINFO info = scrollInfo(mask);
    GetScrollInfo(hwndScrollBar(), scrollBarType(), &info);
    return info;
}

// Null once releaseHandle has cleared parent.
HWND ScrollBar::hwndScrollBar() const { return parent ? parent->scrolledHandle() : nullptr; }

void ScrollBar::addSelectionListener(events::SelectionListener* listener) {
    addTypedListeners(listener, {KIT::Selection, KIT::DefaultSelection});
}

void ScrollBar::removeSelectionListener(events::SelectionListener* listener) {
    removeTypedListeners(listener, {KIT::Selection, KIT::DefaultSelection});
}

graphics::Rectangle ScrollBar::getBounds() {
    checkWidget();
    parent->forceResize();
    RECT rect{};
    GetClientRect(parent->scrolledHandle(), &rect);
    int w = rect.right - rect.left, h = rect.bottom - rect.top;
    // The bar lies just outside the client rect: a horizontal bar at y = client height with the
    // system bar height, a vertical bar at x = client width with the system bar width. A 200×100
    // client gives (0, 100, 200, cy) for a horizontal bar.
    if (style & KIT::H_SCROLL) return graphics::Rectangle(0, h, w, GetSystemMetrics(SM_CYHSCROLL));
    return graphics::Rectangle(w, 0, GetSystemMetrics(SM_CXVSCROLL), h);
}

graphics::Point ScrollBar::getSize() {
    graphics::Rectangle r = getBounds();
    return graphics::Point(r.width, r.height);
}

bool ScrollBar::getEnabled() {
    checkWidget();
    // Reads only the bar's own flag; isEnabled also asks the parent.
    return !(state & DISABLED);
}

bool ScrollBar::isEnabled() {
    checkWidget();
    return getEnabled() && parent->isEnabled();
}

void ScrollBar::setEnabled(bool enabled) {
    checkWidget();
    // The system bar changes first, then the DISABLED flag, which setScrollInfo reapplies after
    // every write.
    EnableScrollBar(hwndScrollBar(), scrollBarType(), enabled ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
    state = enabled ? state & ~DISABLED : state | DISABLED;
}

bool ScrollBar::getVisible() {
    checkWidget();
    // Where GetScrollBarInfo is available, the system's own visibility is read. Older systems fall
    // back to the HIDDEN flag.
    if (OS::WIN32_VERSION >= OS::makeVersion(4, 10)) {
        SCROLLBARINFO info{};
        info.cbSize = sizeof(info);
        LONG id = (style & KIT::V_SCROLL) ? OBJID_VSCROLL : OBJID_HSCROLL;
        GetScrollBarInfo(hwndScrollBar(), id, &info);
        return (info.rgstate[0] & STATE_SYSTEM_INVISIBLE) == 0;
    }
    return !(state & HIDDEN);
}

bool ScrollBar::isVisible() {
    checkWidget();
    return getVisible() && parent->isVisible();
}

void ScrollBar::setVisible(bool visible) {
    checkWidget();
    // Already in the asked state: nothing is done, so Show or Hide is never sent twice.
    if (getVisible() == visible) return;
    // HIDDEN records what was asked even if ShowScrollBar then fails.
    state = visible ? state & ~HIDDEN : state | HIDDEN;
    HWND hwnd = hwndScrollBar();
    int type = scrollBarType();
    if (ShowScrollBar(hwnd, type, visible)) {
        // Showing a bar may leave it disabled.
        if (!(state & DISABLED)) EnableScrollBar(hwnd, type, ESB_ENABLE_BOTH);
        // Show or Hide is sent only when ShowScrollBar succeeded.
        sendEventType(visible ? KIT::Show : KIT::Hide);
    }
}

int ScrollBar::getIncrement() {
    checkWidget();
    return increment;
}

int ScrollBar::getPageIncrement() {
    checkWidget();
    return pageIncrement;
}

int ScrollBar::getMaximum() {
    checkWidget();
    return readScrollInfo(SIF_RANGE).nMax;
}

int ScrollBar::getMinimum() {
    checkWidget();
    return readScrollInfo(SIF_RANGE).nMin;
}

int ScrollBar::getSelection() {
    checkWidget();
    return readScrollInfo(SIF_POS).nPos;
}

int ScrollBar::getThumb() {
    checkWidget();
    const SCROLLINFO info = readScrollInfo(SIF_PAGE);
    // The system page is thumb + 1, so nPage 11 reads as 10. A page of 0 reads as thumb 0.
    return info.nPage != 0 ? static_cast<int>(info.nPage) - 1 : 0;
}

Scrollable* ScrollBar::getParent() {
    checkWidget();
    return parent;
}

void ScrollBar::setIncrement(int value) {
    checkWidget();
    // Values below 1 are ignored and the old increment is kept.
    if (value < 1) return;
    increment = value;
}

void ScrollBar::setPageIncrement(int value) {
    checkWidget();
    if (value < 1) return;
    pageIncrement = value;
}

void ScrollBar::setMaximum(int value) {
    checkWidget();
    // Negative maxima are ignored.
    if (value < 0) return;
    SCROLLINFO info = readScrollInfo(SIF_RANGE | SIF_PAGE);
    HWND hwnd = hwndScrollBar();
    int type = scrollBarType();
    // A range exactly one page wide is refused; the platform clamps the page
    // to any other range. A reversed range is refused too: the platform
    // answers it by emptying the bar.
    if (value < info.nMin) return;
    // The unsigned value is below 1 only when the difference is exactly 0. With nMin 0 and nPage
    // 11, a maximum of 11 is refused, while 12 or 5 are written.
    if (static_cast<uint32_t>(value - info.nMin - static_cast<int>(info.nPage)) < 1) return;
    // Setting a bar redraws it at once: a text widget sets its bars after
    // every key, mostly to the values they have.
    if (info.nMax == value) return;
    info.nMax = value;
    // Range and page are written back as read, with only nMax changed.
    setScrollInfo(hwnd, type, &info, true);
}

void ScrollBar::setMinimum(int value) {
    checkWidget();
    if (value < 0) return;
    SCROLLINFO info = readScrollInfo(SIF_RANGE | SIF_PAGE);
    HWND hwnd = hwndScrollBar();
    int type = scrollBarType();
    if (value > info.nMax) return;
    // The same test as in setMaximum: with nMax 100 and nPage 11, a minimum of 89 is refused.
    if (static_cast<uint32_t>(info.nMax - value - static_cast<int>(info.nPage)) < 1) return;
    info.nMin = value;
    setScrollInfo(hwnd, type, &info, true);
}

void ScrollBar::setSelection(int value) {
    checkWidget();
    SCROLLINFO info = scrollInfo(SIF_POS);
    // Written without checks; the system keeps the position inside the range.
    info.nPos = value;
    setScrollInfo(hwndScrollBar(), scrollBarType(), &info, true);
}

void ScrollBar::setThumb(int value) {
    checkWidget();
    if (value < 1) return;
    SCROLLINFO info = readScrollInfo(SIF_RANGE | SIF_PAGE | SIF_POS);
    // A value of 10 gives nPage 11. When that is already the page, nothing is written.
    if (info.nPage == static_cast<UINT>(value) + 1) return;  // unchanged: no redraw
    HWND hwnd = hwndScrollBar();
    int type = scrollBarType();
    info.nPage = static_cast<UINT>(value) + 1;
    setScrollInfo(hwnd, type, &info, true);
}

void ScrollBar::setValues(int selection, int minimum, int maximum, int thumb, int inc, int pageInc) {
    checkWidget();
    // One invalid argument refuses the whole call, the increments included.
    if (minimum < 0 || maximum < 0 || thumb < 1 || inc < 1 || pageInc < 1) return;
    increment = inc;
    pageIncrement = pageInc;
    // SIF_DISABLENOSCROLL makes the system disable the bar, rather than hide it, when the new
    // values leave nothing to scroll.
    SCROLLINFO info = scrollInfo(SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL);
    info.nPos = selection;
    info.nMin = minimum;
    info.nMax = maximum;
    info.nPage = static_cast<UINT>(thumb) + 1;
    setScrollInfo(hwndScrollBar(), scrollBarType(), &info, true);
}

bool ScrollBar::setScrollInfo(HWND hwnd, int type, SCROLLINFO* info, bool redraw) {
    // Both visibilities are read before the write, since the write itself may show bars.
    bool visible = getVisible();
    ScrollBar* opposite = type == SB_HORZ ? parent->verticalBar.get() : parent->horizontalBar.get();
    bool oppositeVisible = opposite && opposite->getVisible();
    // A hidden or disabled bar is written without drawing.
    if (!visible || (state & DISABLED)) redraw = false;
    if (redraw && drawDeferrals > 0) {
        // Inside a DeferredDraw the draw becomes owed, and the last scope to close pays it.
        drawOwed = true;
        redraw = false;
    }
    bool ok = SetScrollInfo(hwnd, type, info, redraw) != 0;
    // Setting values may show a hidden bar: hide it again.
    if (!visible) ShowScrollBar(hwnd, oppositeVisible ? type : SB_BOTH, false);
    // From 6.0 on, an opposite bar that exists and was hidden before the write is hidden again
    // after it.
    if (OS::WIN32_VERSION >= OS::makeVersion(6, 0) && visible && opposite && !oppositeVisible)
        ShowScrollBar(hwnd, type == SB_HORZ ? SB_VERT : SB_HORZ, false);
    // Re-disables a bar the application disabled, since the write may have enabled it.
    if (state & DISABLED) EnableScrollBar(hwnd, type, ESB_DISABLE_BOTH);
    return ok;
}

SCROLLBARINFO ScrollBar::readLook() const {
    SCROLLBARINFO look{};
    look.cbSize = sizeof(look);
    const LONG id = scrollBarType() == SB_VERT ? OBJID_VSCROLL : OBJID_HSCROLL;
    // A look that cannot be read compares unequal to any other: the bar is drawn.
    if (!GetScrollBarInfo(hwndScrollBar(), id, &look)) look.cbSize = 0;
    return look;
}

namespace {
bool sameLook(const SCROLLBARINFO& a, const SCROLLBARINFO& b) {
    // Equal only when both reads succeeded and the rectangle, arrow size, both thumb ends and
    // every state match.
    return a.cbSize != 0 && b.cbSize != 0 && EqualRect(&a.rcScrollBar, &b.rcScrollBar) &&
           a.dxyLineButton == b.dxyLineButton && a.xyThumbTop == b.xyThumbTop && a.xyThumbBottom == b.xyThumbBottom &&
           std::equal(std::begin(a.rgstate), std::end(a.rgstate), std::begin(b.rgstate));
}
}  // namespace

ScrollBar::DeferredDraw::DeferredDraw(ScrollBar* bar) : bar_(bar) {
    if (!bar_) return;
    // Only the outermost scope records the look, so nested scopes are compared with the bar as it
    // was before any of them opened.
    if (bar_->drawDeferrals++ == 0 && !bar_->isDisposed()) bar_->drawnLook = bar_->readLook();
}

ScrollBar::DeferredDraw::~DeferredDraw() {
    // Inner scopes, and an outermost scope with nothing written, stop here.
    if (!bar_ || --bar_->drawDeferrals > 0 || !bar_->drawOwed) return;
    // Cleared before the disposal check, so a disposed bar does not keep a draw owed.
    bar_->drawOwed = false;
    if (bar_->isDisposed()) return;
    // Values that move no pixel of the bar leave it as it is drawn.
    if (sameLook(bar_->drawnLook, bar_->readLook())) return;
    // The values are in place: writing the position again draws the bar as
    // they now stand.
    SCROLLINFO info = bar_->readScrollInfo(SIF_POS);
    // drawDeferrals is 0 now, so this write is drawn unless the bar is hidden or disabled.
    bar_->setScrollInfo(bar_->hwndScrollBar(), bar_->scrollBarType(), &info, true);
}

Result ScrollBar::wmScrollChild(WPARAM wParam, LPARAM) {
    // The scroll code is the low word of wParam.
    int code = OS::getLowWord(static_cast<intptr_t>(wParam));
    // End-of-scroll notifications send no Selection.
    if (code == SB_ENDSCROLL) return std::nullopt;
    auto event = make<Event>();
    switch (code) {
    case SB_LINEUP: event->detail = KIT::ARROW_UP; break;
    case SB_LINEDOWN: event->detail = KIT::ARROW_DOWN; break;
    case SB_PAGEUP: event->detail = KIT::PAGE_UP; break;
    case SB_PAGEDOWN: event->detail = KIT::PAGE_DOWN; break;
    case SB_THUMBTRACK: event->detail = KIT::DRAG; break;
    case SB_TOP: event->detail = KIT::HOME; break;
    case SB_BOTTOM: event->detail = KIT::END; break;
    // Codes not listed, such as SB_THUMBPOSITION, get detail NONE.
    default: event->detail = KIT::NONE; break;
    }
    // Always answers with no result; the caller supplies the message's answer.
    sendEventRecord(KIT::Selection, event);
    return std::nullopt;
}

void ScrollBar::destroyWidget() {
    HWND hwnd = hwndScrollBar();
    int type = scrollBarType();
    // Hides the bar before the parent strips its style bits for it.
    if (hwnd) ShowScrollBar(hwnd, type, false);
    // parent is used here before releaseHandle, which clears it.
    if (parent) parent->destroyScrollBar(style);
    releaseHandle();
}

void ScrollBar::releaseHandle() {
    Widget::releaseHandle();
    parent = nullptr;
}

void ScrollBar::releaseParent() {
    Widget::releaseParent();
    if (!parent) return;
    // Clears whichever of the parent's fields points at this bar, dropping the parent's reference
    // to it.
    if (parent->horizontalBar.get() == this) parent->horizontalBar = nullptr;
    if (parent->verticalBar.get() == this) parent->verticalBar = nullptr;
}

}  // namespace kit::widgets
