/*
 * Each call finds the band anew through the bar's indexOf, so an item follows reordering and
 * answers empty or does nothing once its bar no longer holds it. A setter reads the band's native
 * info, changes some fields and writes the whole record back with one RB_SETBANDINFOW, then calls
 * rethrowPending because the bar resizes the hosted controls during that call. Sizes are split
 * into a length along the bar and a thickness across it. The stored ideal width excludes the bar's
 * margin. preferredSizeSet and minimumSizeSet keep setSize from overwriting values a caller fixed
 * on purpose.
 */
#include "kit/widgets/CoolItem.h"

#include <algorithm>

#include "kit/KIT.h"
#include "kit/events/SelectionListener.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/Saturating.h"
#include "kit/widgets/Control.h"
#include "kit/widgets/CoolBar.h"

namespace kit::widgets {

using graphics::Point;
using graphics::Rectangle;
using internal::win32::OS;

namespace {
// The default band extent when no hint is given.
constexpr int DEFAULT_EXTENT = 32;
}  // namespace

// Only the fields are set here; the native band is made later, when createAt passes the item to
// the bar's createItem.
CoolItem::CoolItem(CoolBar* owner, int bits) : Item(owner, bits), parent(owner) {}

// Appends: the insertion index is the bar's current item count.
Ref<CoolItem> CoolItem::create(CoolBar* owner, int bits) {
    // Checked first, because the count is read from the owner.
    if (!owner) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    return createAt(owner, bits, owner->getItemCount());
}

Ref<CoolItem> CoolItem::createAt(CoolBar* owner, int bits, int index) {
    // The Ref holds the new item before createItem runs; it is also what the caller receives.
    Ref<CoolItem> item(new CoolItem(owner, bits));
    owner->createItem(item.get(), index);
    return item;
}

void CoolItem::addSelectionListener(events::SelectionListener* listener) {
    // Both event types are registered; the bar reports a chevron press as Selection with detail
    // ARROW.
    addTypedListeners(listener, {KIT::Selection, KIT::DefaultSelection});
}

void CoolItem::removeSelectionListener(events::SelectionListener* listener) {
    removeTypedListeners(listener, {KIT::Selection, KIT::DefaultSelection});
}

CoolBar* CoolItem::getParent() {
    checkWidget();
    return parent;
}

// Resolved on every call rather than cached, so moves by setItemOrder are seen; -1 means the bar
// holds no such item.
int CoolItem::bandIndex() { return parent->indexOf(this); }
// Orientation comes from the bar's style, so an item has no orientation of its own.
bool CoolItem::vertical() const { return (parent->style & KIT::VERTICAL) != 0; }

// ---- Control -------------------------------------------------------------------------------------------

Control* CoolItem::getControl() {
    checkWidget();
    // The reference is weak, so this gives null once the control has gone.
    return control.lock().get();
}

void CoolItem::setControl(Control* value) {
    checkWidget();
    // Null is allowed and detaches the current control. A disposed control or one with another
    // parent is rejected before anything changes.
    if (value) {
        if (value->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
        if (value->getParent() != parent) error(KIT::ERROR_WRONG_PARENT);
    }
    const int index = bandIndex();
    // An item off its bar keeps its old control field untouched.
    if (index == -1) return;
    // A control disposed meanwhile is dropped, so it is not counted as the old control to show
    // again.
    if (Ref<Control> held = control.lock(); held && held->isDisposed()) control = nullptr;
    HWND newChild = value ? value->topHandle() : nullptr;
    // The window just above the new child in z-order is recorded so that order can be restored
    // after the band takes the child.
    HWND above = newChild ? GetWindow(newChild, GW_HWNDPREV) : nullptr;
    // Both visibility states are read before the band call, because the native band shows and
    // hides the children it hosts.
    const bool hideNew = value && !value->getVisible();
    Ref<Control> old = control.lock();
    // The old control is re-shown only when it is really being replaced and was visible.
    const bool showOld = old && old.get() != value && old->getVisible();
    control = WeakRef<Control>(value);
    REBARBANDINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = RBBIM_CHILD;
    info.hwndChild = newChild;
    SendMessageW(parent->getHandle(), RB_SETBANDINFOW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info));
    // The native band shows and hides its children itself: keep the caller's choice.
    if (hideNew) value->setVisible(false);
    // Checked again because listeners run during the band call may have disposed the old control.
    if (showOld && !old->isDisposed()) old->setVisible(true);
    // SetWindowPos with `above` as the insert-after window puts the child directly below it again;
    // size, position and activation stay unchanged.
    if (above && above != newChild) SetWindowPos(newChild, above, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    rethrowPending();  // band changes resize the hosted controls
}

// ---- Sizes -----------------------------------------------------------------------------------------------

Point CoolItem::computeSize(int wHint, int hHint) {
    checkWidget();
    const int index = bandIndex();
    if (index == -1) return Point(0, 0);
    // An omitted hint becomes DEFAULT_EXTENT. Example: computeSize(DEFAULT, 20) on a horizontal
    // bar whose getMargin returns 14 gives (46, 20).
    int width = wHint == KIT::DEFAULT ? DEFAULT_EXTENT : wHint;
    int height = hHint == KIT::DEFAULT ? DEFAULT_EXTENT : hHint;
    // The margin goes on the band's length only, with a saturating add so a hint near the int
    // limit stays at that limit.
    if (vertical())
        height = kithelper::saturatingAdd(height, parent->getMargin(index));
    else
        width = kithelper::saturatingAdd(width, parent->getMargin(index));
    return Point(width, height);
}

Rectangle CoolItem::getBounds() {
    checkWidget();
    const int index = bandIndex();
    if (index == -1) return Rectangle(0, 0, 0, 0);
    HWND bar = parent->getHandle();
    RECT rect{};
    SendMessageW(bar, RB_GETRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect));
    // With version 6 of the common controls the band margins lie outside the RB_GETRECT rectangle,
    // so the rectangle is widened by them.
    if (OS::COMCTL32_MAJOR >= 6) {
        MARGINS margins{};
        SendMessageW(bar, RB_GETBANDMARGINS, 0, reinterpret_cast<LPARAM>(&margins));
        rect.left -= margins.cxLeftWidth;
        rect.right += margins.cxRightWidth;
    }
    // The separator after a band counts toward its bounds unless the band ends its row.
    if (!parent->isLastItemOfRow(index)) rect.right += parent->separatorWidth();
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    // On a vertical bar the native coordinates and extents are swapped before the rectangle is
    // built.
    if (vertical()) return Rectangle(rect.top, rect.left, height, width);
    return Rectangle(rect.left, rect.top, width, height);
}

Rectangle CoolItem::getClientArea() {
    checkWidget();
    const int index = bandIndex();
    if (index == -1) return Rectangle(0, 0, 0, 0);
    HWND bar = parent->getHandle();
    RECT borders{}, rect{};
    SendMessageW(bar, RB_GETBANDBORDERS, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&borders));
    SendMessageW(bar, RB_GETRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect));
    // The client area starts after the band's left border, the part in front of the child.
    int x = rect.left + borders.left, y = rect.top;
    int width = rect.right - rect.left - borders.left, height = rect.bottom - rect.top;
    // A FLAT bar keeps the full height and right edge; other bars also lose their top, right and
    // bottom borders.
    if (!(parent->style & KIT::FLAT)) {
        y += borders.top;
        width -= borders.right;
        height -= borders.top + borders.bottom;
    }
    // For the first band, the header width plus one more pixel is also taken off the width.
    if (index == 0) {
        REBARBANDINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = RBBIM_HEADERSIZE;
        SendMessageW(bar, RB_GETBANDINFOW, 0, reinterpret_cast<LPARAM>(&info));
        width -= static_cast<int>(info.cxHeader) + 1;
    }
    // Clamped so a band narrower than its borders reports an empty area rather than a negative
    // one.
    return Rectangle(x, y, std::max(0, width), std::max(0, height));
}

// The size is the extent of getBounds, so it includes the margins and the separator.
Point CoolItem::getSize() {
    checkWidget();
    Rectangle bounds = getBounds();
    return Point(bounds.width, bounds.height);
}

void CoolItem::setSize(int width, int height) {
    checkWidget();
    const int index = bandIndex();
    if (index == -1) return;
    width = std::max(0, width);
    height = std::max(0, height);
    // length runs along the bar, thickness across it; on a vertical bar the height is the length.
    const int length = vertical() ? height : width;
    const int thickness = vertical() ? width : height;
    HWND bar = parent->getHandle();
    REBARBANDINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = RBBIM_CHILDSIZE | RBBIM_IDEALSIZE;
    SendMessageW(bar, RB_GETBANDINFOW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info));
    // Example: setSize(100, 24) on a horizontal bar with margin 14 stores ideal width 86 and child
    // height 24; the minimum height becomes 24 only if setMinimumSize was never called.
    if (!preferredSizeSet) info.cxIdeal = static_cast<UINT>(std::max(0, length - parent->getMargin(index)));
    if (!minimumSizeSet) info.cyMinChild = static_cast<UINT>(thickness);
    info.cyChild = static_cast<UINT>(thickness);
    // The last band of a row keeps filling the row.
    if (!parent->isLastItemOfRow(index)) {
        // Example: length 100, separator 2 and margins 3 and 3 give cx 92; a negative result is
        // stored as 0.
        int cx = length - parent->separatorWidth();
        if (OS::COMCTL32_MAJOR >= 6) {
            MARGINS margins{};
            SendMessageW(bar, RB_GETBANDMARGINS, 0, reinterpret_cast<LPARAM>(&margins));
            cx -= margins.cxLeftWidth + margins.cxRightWidth;
        }
        info.fMask |= RBBIM_SIZE;
        info.cx = static_cast<UINT>(std::max(0, cx));
    }
    // All changed fields go in one RB_SETBANDINFOW, selected by fMask.
    SendMessageW(bar, RB_SETBANDINFOW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info));
    rethrowPending();  // band changes resize the hosted controls
}

void CoolItem::setSizePoint(const Point* size) {
    if (!size) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    setSize(size->x, size->y);
}

Point CoolItem::getPreferredSize() {
    checkWidget();
    const int index = bandIndex();
    if (index == -1) return Point(0, 0);
    REBARBANDINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = RBBIM_CHILDSIZE | RBBIM_IDEALSIZE;
    SendMessageW(parent->getHandle(), RB_GETBANDINFOW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info));
    // The inverse of setPreferredSize: the margin is added back to the stored ideal width, and the
    // height is the maximum child height set there.
    const int width = static_cast<int>(info.cxIdeal) + parent->getMargin(index);
    const int height = static_cast<int>(info.cyMaxChild);
    return vertical() ? Point(height, width) : Point(width, height);
}

void CoolItem::setPreferredSize(int width, int height) {
    checkWidget();
    const int index = bandIndex();
    if (index == -1) return;
    width = std::max(0, width);
    height = std::max(0, height);
    // Marked set even when the values match, so from here on setSize leaves the ideal width alone.
    preferredSizeSet = true;
    const int length = vertical() ? height : width;
    const int thickness = vertical() ? width : height;
    REBARBANDINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = RBBIM_CHILDSIZE | RBBIM_IDEALSIZE;
    HWND bar = parent->getHandle();
    SendMessageW(bar, RB_GETBANDINFOW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info));
    info.cxIdeal = static_cast<UINT>(std::max(0, length - parent->getMargin(index)));
    // The thickness is kept as the maximum child height, which getPreferredSize reports.
    info.cyMaxChild = static_cast<UINT>(thickness);
    if (!minimumSizeSet) info.cyMinChild = static_cast<UINT>(thickness);
    SendMessageW(bar, RB_SETBANDINFOW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info));
    rethrowPending();  // band changes resize the hosted controls
}

void CoolItem::setPreferredSizePoint(const Point* size) {
    if (!size) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    setPreferredSize(size->x, size->y);
}

Point CoolItem::getMinimumSize() {
    checkWidget();
    const int index = bandIndex();
    if (index == -1) return Point(0, 0);
    REBARBANDINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = RBBIM_CHILDSIZE;
    SendMessageW(parent->getHandle(), RB_GETBANDINFOW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info));
    // The minimum is reported as stored, with no margin added, unlike the preferred size.
    const int width = static_cast<int>(info.cxMinChild), height = static_cast<int>(info.cyMinChild);
    return vertical() ? Point(height, width) : Point(width, height);
}

void CoolItem::setMinimumSize(int width, int height) {
    checkWidget();
    const int index = bandIndex();
    if (index == -1) return;
    width = std::max(0, width);
    height = std::max(0, height);
    // From here on setSize and setPreferredSize keep the minimum height set here.
    minimumSizeSet = true;
    REBARBANDINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = RBBIM_CHILDSIZE;
    HWND bar = parent->getHandle();
    SendMessageW(bar, RB_GETBANDINFOW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info));
    // Both minimum fields are written through the length/thickness swap, matching getMinimumSize.
    info.cxMinChild = static_cast<UINT>(vertical() ? height : width);
    info.cyMinChild = static_cast<UINT>(vertical() ? width : height);
    SendMessageW(bar, RB_SETBANDINFOW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info));
    rethrowPending();  // band changes resize the hosted controls
}

void CoolItem::setMinimumSizePoint(const Point* size) {
    if (!size) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    setMinimumSize(size->x, size->y);
}

bool CoolItem::getWrap() {
    checkWidget();
    // The band is looked up by its id with RB_IDTOINDEX; a negative answer means no band has that
    // id, and the item reports no wrap.
    const int index = static_cast<int>(SendMessageW(parent->getHandle(), RB_IDTOINDEX, static_cast<WPARAM>(bandId), 0));
    if (index < 0) return false;
    REBARBANDINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = RBBIM_STYLE;
    SendMessageW(parent->getHandle(), RB_GETBANDINFOW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info));
    // The break flag marks the band that starts a row.
    return (info.fStyle & RBBS_BREAK) != 0;
}

void CoolItem::setWrap(bool wrap) {
    checkWidget();
    const int index = static_cast<int>(SendMessageW(parent->getHandle(), RB_IDTOINDEX, static_cast<WPARAM>(bandId), 0));
    if (index < 0) return;
    REBARBANDINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = RBBIM_STYLE;
    SendMessageW(parent->getHandle(), RB_GETBANDINFOW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info));
    // Only the break bit changes; the other style bits come from the read just before.
    info.fStyle = wrap ? info.fStyle | RBBS_BREAK : info.fStyle & ~static_cast<UINT>(RBBS_BREAK);
    SendMessageW(parent->getHandle(), RB_SETBANDINFOW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info));
    rethrowPending();  // band changes resize the hosted controls
}

// ---- Release ---------------------------------------------------------------------------------------------

void CoolItem::destroyWidget() {
    // An item already taken off its bar has no band left to remove.
    if (parent && !parent->isDisposed() && bandId >= 0) parent->destroyItem(this);
    // Runs after the band is removed, since destroyItem still needs the item's parent and band id.
    releaseHandle();
}

void CoolItem::releaseHandle() {
    Item::releaseHandle();
    // A band id of -1 is what destroyWidget tests, so a later release does not ask the bar again;
    // clearing the weak control drops only the item's link to it.
    parent = nullptr;
    bandId = -1;
    control = nullptr;
}

}  // namespace kit::widgets
