/*
 * Wraps the native rebar, where each CoolItem is a band whose id is its slot in itemsById.
 * creationOrder keeps items in insertion order, so getItemOrder and setItemOrder work in creation
 * indices while the native control holds the visual order. The last band of each row gets the
 * FILL_ROW width and the others their ideal width, and item and layout changes shrink and widen
 * bands to keep this. While sizingSelf is set, WM_SIZE goes straight to the native procedure and
 * RBN_HEIGHTCHANGE is ignored. nativeCalls defers destroying a window released during a native
 * call.
 */
#include "kit/widgets/CoolBar.h"

#include <algorithm>
#include <utility>

#include "kit/KIT.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/Saturating.h"
#include "kit/widgets/CoolItem.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/MouseButtons.h"
#include "kit/widgets/NativeControls.h"

namespace kit::widgets {

using graphics::Point;
using internal::win32::OS;
using namespace controls;

namespace {
// Id slots are added in blocks of this size. A bar whose four slots are taken grows to eight when
// the fifth item is created.
constexpr size_t ID_BLOCK = 4;
// The width that makes a band fill the rest of its row.
constexpr int FILL_ROW = 0x7FFF;
// This size is used in place of a DEFAULT hint when computeSize lays the bands out.
constexpr int PROBE_EXTENT = 0x3FFF;
// A flat bar's leading band border, in place of the native borders.
constexpr int FLAT_BORDER = 4;
// This gap follows each band that does not end its row, in a bar that is not flat.
constexpr int SEPARATOR = 2;
}  // namespace

CoolBar::CoolBar(Composite* owner, int bits) : Composite(owner, checkStyle(bits)) {}

Ref<CoolBar> CoolBar::create(Composite* owner, int bits) {
    // The window exists before the orientation is set, so a vertical bar gets CCS_VERT added to
    // its live window style.
    Ref<CoolBar> bar(new CoolBar(owner, bits));
    bar->createWidget();
    if (bits & KIT::VERTICAL) {
        bar->style |= KIT::VERTICAL;
        SetWindowLongPtrW(bar->handle, GWL_STYLE, windowStyle(bar->handle) | CCS_VERT);
    } else {
        bar->style |= KIT::HORIZONTAL;
    }
    return bar;
}

// Every bar takes NO_FOCUS and loses both scroll-bar bits.
int CoolBar::checkStyle(int style) { return (style | KIT::NO_FOCUS) & ~(KIT::H_SCROLL | KIT::V_SCROLL); }

WNDPROC CoolBar::windowClassProc() {
    // The native rebar procedure is looked up once and reused for every bar.
    static const WNDPROC proc = systemClassProc(REBARCLASSNAMEW, ICC_COOL_CLASSES);
    return proc;
}

LRESULT CoolBar::callWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!handle) return 0;
    ++nativeCalls;
    const LRESULT result = CallWindowProcW(windowClassProc(), hwnd, msg, wParam, lParam);
    // Each nested call into the native procedure is counted. A window handed to destroyAfterCall
    // during a call is destroyed only when the outermost call returns, and exchange clears the
    // field before DestroyWindow runs.
    if (--nativeCalls == 0 && destroyAfterCall) DestroyWindow(std::exchange(destroyAfterCall, nullptr));
    return result;
}

void CoolBar::releaseHandle() {
    // While a native call is running, the top window is hidden and moved under the message-only
    // parent instead of being destroyed. callWindowProc destroys it later, and only the first such
    // request is recorded.
    if (nativeCalls > 0 && handle && !destroyAfterCall) {
        destroyAfterCall = topHandle();
        ShowWindow(destroyAfterCall, SW_HIDE);
        SetParent(destroyAfterCall, HWND_MESSAGE);
    }
    Composite::releaseHandle();
}

void CoolBar::destroyWidget() {
    // Outside native calls, destruction takes the normal path. Inside one, only the handle is
    // released, and the window goes away when the call unwinds.
    if (nativeCalls == 0) return Composite::destroyWidget();
    releaseHandle();
    rethrowPending();
}

int CoolBar::widgetStyle() {
    int bits = Composite::widgetStyle() | CCS_NODIVIDER | CCS_NORESIZE | RBS_VARHEIGHT | RBS_DBLCLKTOGGLE;
    // Native band borders are drawn only for bars that are not flat. getMargin adds FLAT_BORDER in
    // their place for flat bars.
    if (!(style & KIT::FLAT)) bits |= RBS_BANDBORDERS;
    return bits;
}

void CoolBar::createHandle() {
    Composite::createHandle();
    // The native bar draws itself, so the toolkit-drawn and theme-background flags are cleared
    // after the handle is made.
    state &= ~(TOOLKIT_DRAWN | SHOWS_THEME_BACKGROUND);
    send(WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(SYSTEM_FONT)));
}

void CoolBar::createWidget() {
    Composite::createWidget();
    // A new bar starts with four empty id slots and no items.
    itemsById.assign(ID_BLOCK, nullptr);
    creationOrder.clear();
}

CoolItem* CoolBar::itemOfId(int id) const {
    // An id outside the table or in a freed slot gives null.
    if (id < 0 || static_cast<size_t>(id) >= itemsById.size()) return nullptr;
    return itemsById[static_cast<size_t>(id)].get();
}

int CoolBar::separatorWidth() const { return (style & KIT::FLAT) ? 0 : SEPARATOR; }

bool CoolBar::bandInfo(int index, UINT mask, REBARBANDINFOW& info) const {
    // The structure is zeroed before each query, so fields outside the mask read as zero. The
    // return value is the native call's success.
    info = REBARBANDINFOW{};
    info.cbSize = sizeof(info);
    info.fMask = mask;
    return send(RB_GETBANDINFOW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info)) != 0;
}

bool CoolBar::setBandInfo(int index, REBARBANDINFOW& info) const {
    return send(RB_SETBANDINFOW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info)) != 0;
}

// ---- Rows and widths -------------------------------------------------------------------------------------

int CoolBar::getMargin(int index) {
    // The margin adds the common-controls 6 band margins, the band borders and, in a non-flat bar,
    // a separator unless the band ends its row. A flat horizontal bar with a left border of 10
    // adds 10 + 4. A non-flat one with borders 10 and 2, not last in its row, adds 10 + 2 + 2.
    int margin = 0;
    if (OS::COMCTL32_MAJOR >= 6) {
        MARGINS margins{};
        send(RB_GETBANDMARGINS, 0, reinterpret_cast<LPARAM>(&margins));
        margin += margins.cxLeftWidth + margins.cxRightWidth;
    }
    RECT borders{};
    send(RB_GETBANDBORDERS, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&borders));
    const bool vertical = (style & KIT::VERTICAL) != 0;
    if (style & KIT::FLAT)
        margin += (vertical ? borders.top : borders.left) + FLAT_BORDER;
    else
        margin += vertical ? borders.top + borders.bottom : borders.left + borders.right;
    if (!(style & KIT::FLAT) && !isLastItemOfRow(index)) margin += SEPARATOR;
    return margin;
}

// index is the band before the row in question, and a negative index starts from band 0. With 5
// bands and a break on band 3, index 0 checks bands 1, 2 and 3 and returns 2. An empty bar gives
// -1, as does index -1 when band 0 itself breaks.
int CoolBar::getLastIndexOfRow(int index) {
    const int count = static_cast<int>(send(RB_GETBANDCOUNT));
    if (count == 0) return -1;
    if (index >= count - 1) return count - 1;
    REBARBANDINFOW info{};
    for (int i = index < 0 ? 0 : index + 1; i < count; ++i) {
        bandInfo(i, RBBIM_STYLE, info);
        if (info.fStyle & RBBS_BREAK) return i - 1;
    }
    return count - 1;
}

bool CoolBar::isLastItemOfRow(int index) {
    const int count = static_cast<int>(send(RB_GETBANDCOUNT));
    // The final band always ends its row. With an empty bar this holds for index -1.
    if (index == count - 1) return true;
    // No band follows one outside the bar.
    if (index < -1 || index >= count) return false;
    REBARBANDINFOW info{};
    bandInfo(index + 1, RBBIM_STYLE, info);
    return (info.fStyle & RBBS_BREAK) != 0;
}

void CoolBar::resizeToPreferredWidth(int index) {
    const int count = static_cast<int>(send(RB_GETBANDCOUNT));
    if (index < 0 || index >= count) return;
    REBARBANDINFOW info{};
    bandInfo(index, RBBIM_IDEALSIZE, info);
    RECT borders{};
    send(RB_GETBANDBORDERS, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&borders));
    // The width is the ideal size plus the left border, and the right border too in a non-flat
    // bar. An ideal of 100 with borders 12 and 2 gives 114, or 112 when the bar is flat.
    UINT width = info.cxIdeal + static_cast<UINT>(borders.left);
    if (!(style & KIT::FLAT)) width += static_cast<UINT>(borders.right);
    info.fMask = RBBIM_SIZE;
    info.cx = width;
    setBandInfo(index, info);
}

void CoolBar::resizeToMaximumWidth(int index) {
    // Out of range the native call fails and nothing changes.
    REBARBANDINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = RBBIM_SIZE;
    // FILL_ROW stretches the band over whatever the rest of its row leaves.
    info.cx = FILL_ROW;
    setBandInfo(index, info);
}

// ---- Items ---------------------------------------------------------------------------------------------

void CoolBar::createItem(CoolItem* item, int index) {
    if (!item) error(KIT::ERROR_ARGUMENT_NULL);
    const int count = static_cast<int>(send(RB_GETBANDCOUNT));
    if (index < 0 || index > count) error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    size_t id = 0;
    while (id < itemsById.size() && itemsById[id]) ++id;
    if (id == itemsById.size()) itemsById.resize(itemsById.size() + ID_BLOCK);
    // The empty text buffer has to exist only until RB_INSERTBANDW returns.
    wchar_t emptyText[1] = {0};
    REBARBANDINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = RBBIM_TEXT | RBBIM_STYLE | RBBIM_ID;
    info.fStyle = RBBS_VARIABLEHEIGHT | RBBS_GRIPPERALWAYS;
    if (item->getStyle() & KIT::DROP_DOWN) info.fStyle |= RBBS_USECHEVRON;
    if (locked) info.fStyle |= RBBS_NOGRIPPER;
    info.lpText = emptyText;
    info.wID = static_cast<UINT>(id);
    const int lastIndex = getLastIndexOfRow(index - 1);
    // The new band ends a row when it is inserted just after the last band of the preceding row.
    // With bands 0 to 2 in one row, inserting at 3 makes it fill the row and shrinks band 2 to its
    // preferred width, while inserting at 1 does neither.
    const bool fillsRow = index == lastIndex + 1;
    if (fillsRow) {
        info.fMask |= RBBIM_SIZE;
        info.cx = FILL_ROW;
    }
    // Clearing the wrap on the current first band lets the new band lead that row.
    if (index == 0 && count > 0) getItem(0)->setWrap(false);
    if (!send(RB_INSERTBANDW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&info)))
        error(KIT::ERROR_ITEM_NOT_ADDED);
    if (fillsRow) resizeToPreferredWidth(lastIndex);
    itemsById[id] = Ref<CoolItem>(item);
    item->bandId = static_cast<int>(id);
    // The position in creationOrder is clamped to the list's end.
    creationOrder.insert(creationOrder.begin() + std::min<size_t>(static_cast<size_t>(index), creationOrder.size()),
                         item);
}

void CoolBar::destroyItem(CoolItem* item) {
    if (!item) error(KIT::ERROR_ARGUMENT_NULL);
    const int index = static_cast<int>(send(RB_IDTOINDEX, static_cast<WPARAM>(item->bandId)));
    const int count = static_cast<int>(send(RB_GETBANDCOUNT));
    // Removing the last band of a row lets the band before it take over the fill width.
    if (count != 0 && index >= 0 && isLastItemOfRow(index)) resizeToMaximumWidth(index - 1);
    Ref<Control> control = item->control.lock();
    // The hosted control's visibility is recorded so it can be shown again once the band is
    // deleted.
    const bool wasVisible = control && !control->isDisposed() && control->getVisible();
    CoolItem* next = nullptr;
    if (index >= 0 && item->getWrap() && index + 1 < count) {
        next = getItem(index + 1);
        // When this band starts a row and the next band does not, the next band must start the row
        // after deletion. sizingSelf carries that decision, and while it is set the size handling
        // stays with the native procedure.
        sizingSelf = !next->getWrap();
    }
    const auto alive = keepAlive(item);  // clearing its id slot drops the bar's reference
    if (index < 0 || !send(RB_DELETEBAND, static_cast<WPARAM>(index))) {
        sizingSelf = false;
        error(KIT::ERROR_ITEM_NOT_REMOVED);
    }
    // Clearing the slot frees the id for reuse by createItem, and bandId -1 makes indexOf answer
    // -1.
    itemsById[static_cast<size_t>(item->bandId)] = nullptr;
    item->bandId = -1;
    if (sizingSelf) {
        next->setWrap(true);  // it inherits the row start
        sizingSelf = false;
    }
    if (wasVisible) control->setVisible(true);
    creationOrder.erase(std::remove(creationOrder.begin(), creationOrder.end(), item), creationOrder.end());
}

CoolItem* CoolBar::getItem(int index) {
    checkWidget();
    const int count = static_cast<int>(send(RB_GETBANDCOUNT));
    // An index is turned into the band's id, and the id into the item through itemsById.
    if (index < 0 || index >= count) error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    REBARBANDINFOW info{};
    bandInfo(index, RBBIM_ID, info);
    return itemOfId(static_cast<int>(info.wID));
}

int CoolBar::getItemCount() {
    checkWidget();
    return static_cast<int>(send(RB_GETBANDCOUNT));
}

std::vector<Ref<CoolItem>> CoolBar::getItems() {
    checkWidget();
    std::vector<Ref<CoolItem>> items;
    for (int i = 0, n = getItemCount(); i < n; ++i) items.emplace_back(getItem(i));
    return items;
}

int CoolBar::indexOf(CoolItem* item) {
    checkWidget();
    if (!item) error(KIT::ERROR_ARGUMENT_NULL);
    if (item->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // An item belonging to another bar, or already removed, reports -1.
    if (item->parent != this || item->bandId < 0) return -1;
    return static_cast<int>(send(RB_IDTOINDEX, static_cast<WPARAM>(item->bandId)));
}

// ---- Order, rows and sizes ---------------------------------------------------------------------------------

std::vector<int> CoolBar::getItemOrder() {
    // Each visual position gives its item's creation index. Items created as A, B, C and shown as
    // C, A, B give {2, 0, 1}.
    checkWidget();
    std::vector<int> order;
    for (int i = 0, n = getItemCount(); i < n; ++i) {
        CoolItem* item = getItem(i);
        auto found = std::find(creationOrder.begin(), creationOrder.end(), item);
        if (found == creationOrder.end()) error(KIT::ERROR_CANNOT_GET_ITEM);
        order.push_back(static_cast<int>(found - creationOrder.begin()));
    }
    return order;
}

void CoolBar::setItemOrder(const std::vector<int>& order) {
    checkWidget();
    const int count = static_cast<int>(send(RB_GETBANDCOUNT));
    // order must be a permutation of 0 to count-1. Wrong length, out-of-range entries and
    // duplicates are all rejected before any band moves.
    if (static_cast<int>(order.size()) != count) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    std::vector<bool> seen(static_cast<size_t>(count), false);
    for (int entry : order) {
        if (entry < 0 || entry >= count) error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
        if (seen[static_cast<size_t>(entry)]) error(KIT::ERROR_ARGUMENT_NOT_VALID);
        seen[static_cast<size_t>(entry)] = true;
    }
    for (int i = 0; i < count; ++i) {
        // Position i receives the item created order[i]-th. A band that ends its row, at its old
        // or its new place, shrinks to its preferred width before the move, and the bands ending
        // those rows afterwards take the fill width again.
        CoolItem* item = creationOrder[static_cast<size_t>(order[static_cast<size_t>(i)])];
        const int from = static_cast<int>(send(RB_IDTOINDEX, static_cast<WPARAM>(item->bandId)));
        if (from == i) continue;
        const int lastOfSource = getLastIndexOfRow(from);
        const int lastOfTarget = getLastIndexOfRow(i);
        if (from == lastOfSource) resizeToPreferredWidth(from);
        if (i == lastOfTarget) resizeToPreferredWidth(i);
        send(RB_MOVEBAND, static_cast<WPARAM>(from), i);
        if (from == lastOfSource && from - 1 >= 0) resizeToMaximumWidth(from - 1);
        if (i == lastOfTarget) resizeToMaximumWidth(i);
    }
    rethrowPending();
}

std::vector<Point> CoolBar::getItemSizes() {
    checkWidget();
    std::vector<Point> sizes;
    for (int i = 0, n = getItemCount(); i < n; ++i) {
        RECT rect{};
        send(RB_GETRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&rect));
        REBARBANDINFOW info{};
        bandInfo(i, RBBIM_CHILDSIZE, info);
        if (OS::COMCTL32_MAJOR >= 6) {
            MARGINS margins{};
            send(RB_GETBANDMARGINS, 0, reinterpret_cast<LPARAM>(&margins));
            rect.left -= margins.cxLeftWidth;
            rect.right += margins.cxRightWidth;
        }
        if (!isLastItemOfRow(i)) rect.right += separatorWidth();
        // The width comes from the band rectangle widened by the margins and, except at a row's
        // end, the separator. The thickness comes from the child's height. Both are swapped for a
        // vertical bar.
        const int width = rect.right - rect.left, thickness = static_cast<int>(info.cyChild);
        sizes.push_back((style & KIT::VERTICAL) ? Point(thickness, width) : Point(width, thickness));
    }
    return sizes;
}

void CoolBar::setItemSizes(const std::vector<Point>& sizes) {
    checkWidget();
    const int count = getItemCount();
    // Every band needs exactly one size, and each is applied through its item.
    if (static_cast<int>(sizes.size()) != count) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    for (int i = 0; i < count; ++i)
        getItem(i)->setSize(sizes[static_cast<size_t>(i)].x, sizes[static_cast<size_t>(i)].y);
}

std::vector<int> CoolBar::getWrapIndices() {
    checkWidget();
    std::vector<int> indices;
    for (int i = 0, n = getItemCount(); i < n; ++i)
        if (getItem(i)->getWrap()) indices.push_back(i);
    return indices;
}

void CoolBar::setWrapIndices(const std::vector<int>& indices) {
    checkWidget();
    const int count = getItemCount();
    for (int index : indices)
        if (index < 0 || index >= count) error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    setRedraw(false);
    // Every index is checked before anything changes. Each existing wrap is then removed, with the
    // band that ended that row shrinking, and the last band fills the single row. Each requested
    // wrap then makes the band before it fill its row.
    for (int i = 0; i < count; ++i) {
        CoolItem* item = getItem(i);
        if (!item->getWrap()) continue;
        resizeToPreferredWidth(i - 1);
        item->setWrap(false);
    }
    resizeToMaximumWidth(count - 1);
    for (int index : indices) {
        getItem(index)->setWrap(true);
        resizeToMaximumWidth(index - 1);
    }
    setRedraw(true);
    rethrowPending();
}

void CoolBar::setItemLayout(const std::vector<int>& order, const std::vector<int>& wrapIndices,
                            const std::vector<Point>& sizes) {
    checkWidget();
    setRedraw(false);
    // The order is applied first because the wrap indices and the sizes refer to positions after
    // the reordering.
    setItemOrder(order);
    setWrapIndices(wrapIndices);
    setItemSizes(sizes);
    setRedraw(true);
}

bool CoolBar::getLocked() {
    checkWidget();
    return locked;
}

void CoolBar::setLocked(bool value) {
    checkWidget();
    locked = value;
    for (int i = 0, n = getItemCount(); i < n; ++i) {
        REBARBANDINFOW info{};
        bandInfo(i, RBBIM_STYLE, info);
        // Every band's gripper is hidden or shown. Bands created later follow locked through
        // createItem.
        info.fStyle = value ? info.fStyle | RBBS_NOGRIPPER : info.fStyle & ~static_cast<UINT>(RBBS_NOGRIPPER);
        setBandInfo(i, info);
    }
    rethrowPending();
}

// ---- Size, colours and controls ----------------------------------------------------------------------------

Point CoolBar::computeSize(int wHint, int hHint, bool) {
    checkWidget();
    const int border = getBorderWidth();
    int width = 0, height = 0;
    const int count = static_cast<int>(send(RB_GETBANDCOUNT));
    if (count > 0) {
        // A DEFAULT hint probes with PROBE_EXTENT. A given hint is widened by a border on each
        // side, with saturating addition so that it cannot overflow.
        const int probeWidth = wHint == KIT::DEFAULT ? PROBE_EXTENT : kithelper::saturatingAdd(wHint, border, border);
        const int probeHeight = hHint == KIT::DEFAULT ? PROBE_EXTENT : kithelper::saturatingAdd(hHint, border, border);
        sizingSelf = true;
        // Redraw is switched off around the probe, and on again only when it
        // was on: a bar whose drawing the program turned off stays off.
        const bool redraw = IsWindowVisible(handle) && drawCount == 0;
        // From common controls 6 the native procedure must not see the switch.
        const bool bypass = OS::COMCTL32_MAJOR >= 6;
        if (redraw) {
            UpdateWindow(handle);
            if (bypass)
                DefWindowProcW(handle, WM_SETREDRAW, FALSE, 0);
            else
                send(WM_SETREDRAW, FALSE);
        }
        RECT old{};
        GetWindowRect(handle, &old);
        constexpr UINT flags = SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOZORDER;
        // The window is briefly resized to the probe size so the rebar lays its rows out. The
        // bottom of the last band gives the height, and the old size is then put back without
        // redrawing.
        SetWindowPos(handle, nullptr, 0, 0, probeWidth, probeHeight, flags);
        RECT last{};
        send(RB_GETRECT, static_cast<WPARAM>(count - 1), reinterpret_cast<LPARAM>(&last));
        height = std::max(0, static_cast<int>(last.bottom));
        SetWindowPos(handle, nullptr, 0, 0, old.right - old.left, old.bottom - old.top, flags);
        // A row of preferred widths near INT_MAX stops at the end of int.
        int row = 0;
        for (int i = 0; i < count; ++i) {
            REBARBANDINFOW info{};
            bandInfo(i, RBBIM_IDEALSIZE | RBBIM_STYLE, info);
            // Width is the widest row, where a row is the sum of each band's ideal size and margin
            // up to a break. Bands of 100+14 and 50+10 with a break before the second give rows of
            // 114 and 60, so the width is 114.
            if (info.fStyle & RBBS_BREAK) {
                width = std::max(width, row);
                row = 0;
            }
            row = kithelper::clampToInt(int64_t{row} + info.cxIdeal + getMargin(i));
        }
        width = std::max(width, row);
        if (redraw) {
            if (bypass)
                DefWindowProcW(handle, WM_SETREDRAW, TRUE, 0);
            else
                send(WM_SETREDRAW, TRUE);
        }
        // sizingSelf was set for the probe, so the WM_SIZE and height-change notices it caused
        // took the native path.
        sizingSelf = false;
    }
    if (style & KIT::VERTICAL) std::swap(width, height);
    // Given hints replace the measured values, after the swap for a vertical bar.
    if (wHint != KIT::DEFAULT) width = wHint;
    if (hHint != KIT::DEFAULT) height = hHint;
    return withBorder(width, height, border);
}

void CoolBar::setItemColors(COLORREF fore, COLORREF back) {
    for (int i = 0, n = static_cast<int>(send(RB_GETBANDCOUNT)); i < n; ++i) {
        REBARBANDINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = RBBIM_COLORS;
        info.clrFore = fore;
        // Each band gets both colours, because only the RBBIM_COLORS mask is set.
        info.clrBack = back;
        setBandInfo(i, info);
    }
}

void CoolBar::applyBackgroundPixel(graphics::OptionalPixel colour) {
    // Without a set colour, the default background is used. The bands keep the bar's current text
    // colour.
    const int pixel = colour.has() ? colour.value() : defaultBackground();
    send(RB_SETBKCOLOR, 0, pixel);
    setItemColors(static_cast<COLORREF>(send(RB_GETTEXTCOLOR)), static_cast<COLORREF>(pixel));
    if (IsWindowVisible(handle))
        RedrawWindow(handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void CoolBar::applyForegroundPixel(graphics::OptionalPixel colour) {
    const int pixel = colour.has() ? colour.value() : defaultForeground();
    send(RB_SETTEXTCOLOR, 0, pixel);
    setItemColors(static_cast<COLORREF>(pixel), static_cast<COLORREF>(send(RB_GETBKCOLOR)));
}

Control* CoolBar::findThemeControl() {
    // A flat bar has no theme control. A non-flat bar with no background colour or image of its
    // own is its own theme control.
    if (style & KIT::FLAT) return nullptr;
    if (!background.has() && !backgroundImage) return this;
    return Composite::findThemeControl();
}

void CoolBar::drawThemeBackground(HDC hdc, HWND hwnd, const RECT& rect) {
    if (isThemed() && !background.has() && (style & KIT::FLAT)) {
        Control* control = findBackgroundControl();
        // A themed flat bar whose background control has an image is filled with that control's
        // pixel instead of printing the bar.
        if (control && control->getBackgroundImage()) {
            fillBackground(hdc, control->getBackgroundPixel(), rect);
            return;
        }
    }
    // The child's context shows the bar's own painting, shifted to the child.
    POINT origin{0, 0};
    MapWindowPoints(handle, hwnd, &origin, 1);
    POINT old{};
    // With the child at (20,5) in the bar, origin maps to (-20,-5). The window origin becomes
    // (20,5), so the bar's own painting lines up under the child.
    SetWindowOrgEx(hdc, -origin.x, -origin.y, &old);
    send(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(hdc), PRF_CLIENT | PRF_ERASEBKGND);
    SetWindowOrgEx(hdc, old.x, old.y, nullptr);
}

void CoolBar::removeControl(Control* control) {
    Composite::removeControl(control);
    // Any item still hosting the removed control loses it. The loop walks a copy of the table, so
    // setControl cannot disturb it.
    for (const Ref<CoolItem>& item : std::vector<Ref<CoolItem>>(itemsById))
        if (item && !item->isDisposed() && item->control.lock().get() == control) item->setControl(nullptr);
}

void CoolBar::releaseChildren(bool destroy) {
    // Items are released from a snapshot of the id table before both tables are cleared and the
    // child controls are released.
    releaseEvery([this] { return std::vector<Ref<CoolItem>>(itemsById); });
    itemsById.clear();
    creationOrder.clear();
    Composite::releaseChildren(destroy);
}

// ---- Messages -------------------------------------------------------------------------------------------

Result CoolBar::onCommand(WPARAM wParam, LPARAM lParam) {
    Result r = Composite::onCommand(wParam, lParam);
    // When the base class gives no result, zero is answered instead of passing the message to the
    // rebar's own procedure.
    return r ? r : OS::ZERO;
}

Result CoolBar::onNotify(WPARAM wParam, LPARAM lParam) {
    Result r = Composite::onNotify(wParam, lParam);
    return r ? r : OS::ZERO;
}

Result CoolBar::onEraseBkgnd(WPARAM wParam, LPARAM lParam) {
    Result r = Composite::onEraseBkgnd(wParam, lParam);
    // A themed bar leaves erasing to the base class. An unthemed one paints the toolkit background
    // and then lets the native procedure draw the bands.
    if (isThemed()) return r;
    drawBackground(reinterpret_cast<HDC>(wParam));
    return std::nullopt;  // the native procedure still draws the bands
}

Result CoolBar::onSetRedraw(WPARAM wParam, LPARAM lParam) {
    Result r = Composite::onSetRedraw(wParam, lParam);
    if (r) return r;
    if (OS::COMCTL32_MAJOR >= 6) return OS::ZERO;  // the native procedure is bypassed
    const graphics::Rectangle before = getBounds();
    const LRESULT code = callWindowProc(handle, WM_SETREDRAW, wParam, lParam);
    DefWindowProcW(handle, WM_SETREDRAW, wParam, lParam);
    // For older common controls, the message goes both to the native and to the default procedure.
    // If the bar's bounds changed meanwhile, the parent repaints the area the bar used to cover.
    if (!(getBounds() == before)) parent->redrawArea(before.x, before.y, before.width, before.height, true);
    return resultOf(code);
}

Result CoolBar::onSize(WPARAM wParam, LPARAM lParam) {
    // During self-sizing, only the native procedure sees the new size.
    if (sizingSelf) return resultOf(callWindowProc(handle, WM_SIZE, wParam, lParam));
    return Composite::onSize(wParam, lParam);
}

Result CoolBar::wmNotifyChild(NMHDR* hdr, WPARAM wParam, LPARAM lParam) {
    if (!hdr) return std::nullopt;
    switch (hdr->code) {
    case RBN_BEGINDRAG: {
        POINT point{};
        const DWORD pos = GetMessagePos();
        point.x = OS::getSignedLowWord(static_cast<intptr_t>(pos));
        point.y = OS::getSignedHighWord(static_cast<intptr_t>(pos));
        ScreenToClient(handle, &point);
        // The button that pressed last; the left one before any press.
        const int button = display->getLastButton() != 0 ? display->getLastButton() : mouse::LEFT;
        // The press position and last button become a drag event. When sendDragEvent returns
        // false, answering one stops the native band drag.
        if (!sendDragEvent(button, point.x, point.y)) return OS::ONE;
        break;
    }
    case RBN_CHILDSIZE: {
        auto* info = reinterpret_cast<NMREBARCHILDSIZE*>(hdr);
        // A band index of -1 carries no band, so no child is moved.
        if (info->uBand == static_cast<UINT>(-1)) break;
        CoolItem* item = itemOfId(static_cast<int>(info->wID));
        Ref<Control> hosted = item ? item->control.lock() : nullptr;
        if (!hosted || hosted->isDisposed()) break;
        const RECT& rect = info->rcChild;
        // The hosted control is placed on the child rectangle the rebar computed.
        hosted->setBounds(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        break;
    }
    case RBN_HEIGHTCHANGE: {
        if (sizingSelf) break;
        const int barHeight = static_cast<int>(send(RB_GETBARHEIGHT));
        const int border = getBorderWidth();
        Point size = getSize();
        if (style & KIT::VERTICAL)
            setSize(barHeight + 2 * border, size.y);
        else
            setSize(size.x, barHeight + 2 * border);
        break;
    }
    case RBN_CHEVRONPUSHED: {
        auto* info = reinterpret_cast<NMREBARCHEVRON*>(hdr);
        if (CoolItem* item = itemOfId(static_cast<int>(info->wID))) {
            auto event = make<Event>();
            event->detail = KIT::ARROW;
            const bool vertical = (style & KIT::VERTICAL) != 0;
            // The Selection event with ARROW detail is posted at the chevron's bottom-left corner,
            // or its top-right corner in a vertical bar.
            event->x = vertical ? info->rc.right : info->rc.left;
            event->y = vertical ? info->rc.top : info->rc.bottom;
            item->postEventRecord(KIT::Selection, event);
        }
        break;
    }
    case NM_CUSTOMDRAW: {
        if (OS::COMCTL32_MAJOR < 6 || (!findBackgroundControl() && !(style & KIT::FLAT))) break;
        auto* draw = reinterpret_cast<NMCUSTOMDRAW*>(hdr);
        // From common controls 6, when there is a background control or the bar is flat, the
        // native erase is skipped and the bar paints its own background after it.
        if (draw->dwDrawStage == CDDS_PREERASE) return resultOf(CDRF_SKIPDEFAULT | CDRF_NOTIFYPOSTERASE);
        if (draw->dwDrawStage == CDDS_POSTERASE) drawBackground(draw->hdc);
        break;
    }
    default: break;
    }
    return Composite::wmNotifyChild(hdr, wParam, lParam);
}

}  // namespace kit::widgets
