/*
 * Wraps the native list box: each call becomes list box messages through send, and native
 * notifications come back as Selection and DefaultSelection events. When hasExtent() holds, the
 * horizontal extent is kept at the widest item's text width plus a margin. Adding only grows it,
 * removing rescans all items when the widest may have gone, and bulk fills and resets set it
 * outright. Single and multi selection use different message sets throughout, chosen by multi(),
 * and most selection setters keep the top index and caret unless asked to scroll. failAt sorts
 * index-based failures into out-of-bounds and operation errors.
 */
#include "kit/widgets/List.h"

#include <algorithm>

#include "kit/events/SelectionListener.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/Saturating.h"
#include "kit/widgets/NativeControls.h"

namespace kit::widgets {

using graphics::Point;
using internal::win32::OS;
using namespace controls;

namespace {
// The extent is kept this much wider than the widest item.
constexpr int EXTENT_MARGIN = 3;
// An empty list's preferred size.
constexpr int LIST_DEFAULT_EXTENT = 64;
// Storage reserved per item before a bulk fill.
constexpr int BYTES_PER_ITEM = 32;
// Items are measured on one line with '&' taken literally, as the list box shows them.
constexpr UINT MEASURE = DT_SINGLELINE | DT_NOPREFIX;
}  // namespace

List::List(Composite* owner, int bits) : Scrollable(owner, checkStyle(bits)) {}

// createWidget runs once the object is fully built, so its virtual calls reach the List overrides.
Ref<List> List::create(Composite* owner, int bits) {
    Ref<List> list(new List(owner, bits));
    list->createWidget();
    return list;
}

int List::checkStyle(int style) { return checkBits(style, KIT::SINGLE, KIT::MULTI, 0, 0, 0, 0); }

WNDPROC List::windowClassProc() {
    // The system class's procedure is looked up once and shared by every list.
    static const WNDPROC proc = systemClassProc(L"LISTBOX");
    return proc;
}

LRESULT List::callWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // With no window there is nothing to forward to, so 0 is answered.
    if (!handle) return 0;
    // The repaint path is taken only for a visible list whose drawCount is 0 and for which
    // findImageControl finds a control.
    if ((msg == WM_HSCROLL || msg == WM_VSCROLL) && drawCount == 0 && IsWindowVisible(hwnd) && findImageControl()) {
        // The background image does not scroll with the items: repaint the whole once.
        DefWindowProcW(hwnd, WM_SETREDRAW, FALSE, 0);
        const LRESULT code = CallWindowProcW(windowClassProc(), hwnd, msg, wParam, lParam);
        DefWindowProcW(hwnd, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(hwnd, nullptr, TRUE);
        return code;
    }
    return CallWindowProcW(windowClassProc(), hwnd, msg, wParam, lParam);
}

int List::widgetStyle() {
    // LBS_NOTIFY makes the box send the LBN_ codes that wmCommandChild turns into events.
    // LBS_NOINTEGRALHEIGHT keeps the given height instead of rounding it to whole items.
    int bits = Scrollable::widgetStyle() | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
    if (!multi()) return bits;
    // SIMPLE picks the multiple selection that toggles on click; otherwise the extended selection
    // that uses Shift and Ctrl is used.
    return bits | ((style & KIT::SIMPLE) ? LBS_MULTIPLESEL : LBS_EXTENDEDSEL);
}

int List::defaultBackground() { return static_cast<int>(GetSysColor(COLOR_WINDOW)); }

void List::setFont(graphics::Font* newFont) {
    checkWidget();
    Scrollable::setFont(newFont);
    // Item widths depend on the font, so the extent is rebuilt.
    if (hasExtent()) updateScrollWidth();
}

void List::addSelectionListener(events::SelectionListener* listener) {
    addTypedListeners(listener, {KIT::Selection, KIT::DefaultSelection});
}

void List::removeSelectionListener(events::SelectionListener* listener) {
    removeTypedListeners(listener, {KIT::Selection, KIT::DefaultSelection});
}

void List::failAt(int index, ErrorCode code, std::source_location where) {
    // An index outside [0, count) is reported as out of bounds before the given code is.
    if (index < 0 || index >= count()) error(KIT::ERROR_INDEX_OUT_OF_BOUNDS, where);
    error(code, where);
}

// ---- Extent ----------------------------------------------------------------------------------------------

bool List::readItem(int index, std::wstring& text) const {
    // The length excludes the terminator, so the buffer gets one more unit for it. A bad index
    // answers LB_ERR, and this method then returns false.
    const LRESULT length = send(LB_GETTEXTLEN, static_cast<WPARAM>(index));
    if (length == LB_ERR) return false;
    text.assign(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT got = send(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    if (got == LB_ERR) return false;
    // Cutting to the shorter of the two lengths drops the terminator.
    text.resize(static_cast<size_t>(std::min(got, length)));
    return true;
}

int List::textWidth(std::wstring_view text) const { return measureText(handle, text, MEASURE).x; }

void List::growScrollWidth(std::wstring_view text, bool grow) { setScrollWidth(textWidth(text), grow); }

// grow is true when an item came in and false when one went. Example with extent 103: removing a
// 100-pixel item (100 + 3 >= 103) forces a full rescan, while removing a 50-pixel one leaves the
// extent as it is.
void List::setScrollWidth(int width, bool grow) {
    const int extent = static_cast<int>(send(LB_GETHORIZONTALEXTENT));
    if (grow) {
        if (width + EXTENT_MARGIN > extent) send(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(width + EXTENT_MARGIN));
    } else if (width + EXTENT_MARGIN >= extent) {
        updateScrollWidth();  // the widest item may have gone
    }
}

// Walks every item and skips any that cannot be read. An empty list gets an extent of just the
// margin.
void List::updateScrollWidth() {
    int widest = 0;
    std::wstring text;
    for (int i = 0, n = count(); i < n; ++i)
        if (readItem(i, text)) widest = std::max(widest, textWidth(text));
    send(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + EXTENT_MARGIN));
}

// ---- Items ---------------------------------------------------------------------------------------------

void List::add(std::string_view text) {
    checkWidget();
    std::wstring units = OS::toWidez(text);
    // LB_ERRSPACE means the box ran out of space. Either error is raised before the extent is
    // touched.
    const LRESULT result = send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(units.c_str()));
    if (result == LB_ERR || result == LB_ERRSPACE) error(KIT::ERROR_ITEM_NOT_ADDED);
    if (hasExtent()) growScrollWidth(units.c_str(), true);
}

void List::addAt(std::string_view text, int index) {
    checkWidget();
    // -1 would make LB_INSERTSTRING append, so it is refused here.
    if (index == -1) error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    std::wstring units = OS::toWidez(text);
    const LRESULT result = send(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(units.c_str()));
    if (result == LB_ERRSPACE) error(KIT::ERROR_ITEM_NOT_ADDED);
    if (result == LB_ERR) {
        // An index equal to count is a valid place to append, so only indices outside [0, count]
        // are out of bounds.
        if (index < 0 || index > count()) error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
        error(KIT::ERROR_ITEM_NOT_ADDED);
    }
    if (hasExtent()) growScrollWidth(units.c_str(), true);
}

std::string List::getItem(int index) {
    checkWidget();
    std::wstring text;
    if (!readItem(index, text)) failAt(index, KIT::ERROR_CANNOT_GET_ITEM);
    return OS::fromWide(text.data(), static_cast<int>(text.size()));
}

int List::getItemCount() {
    checkWidget();
    const int n = count();
    // A count of LB_ERR is reported as an error instead of being returned.
    if (n == LB_ERR) error(KIT::ERROR_CANNOT_GET_COUNT);
    return n;
}

int List::getItemHeight() {
    checkWidget();
    const LRESULT height = send(LB_GETITEMHEIGHT);
    if (height == LB_ERR) error(KIT::ERROR_CANNOT_GET_ITEM_HEIGHT);
    return static_cast<int>(height);
}

std::vector<std::string> List::getItems() {
    checkWidget();
    std::vector<std::string> items;
    for (int i = 0, n = getItemCount(); i < n; ++i) items.push_back(getItem(i));
    return items;
}

int List::indexOfFrom(std::string_view text, int start) {
    checkWidget();
    const int n = count();
    // Empty text is matched by comparing each item in turn from start.
    if (text.empty()) {
        for (int i = start; i < n; ++i)
            if (getItem(i).empty()) return i;
        return -1;
    }
    // A start outside the items finds nothing.
    if (start < 0 || start >= n) return -1;
    std::wstring units = OS::toWidez(text);
    // The list box compares without case and wraps around: check each find.
    int from = start - 1;
    for (;;) {
        const LRESULT found =
            send(LB_FINDSTRINGEXACT, static_cast<WPARAM>(from), reinterpret_cast<LPARAM>(units.c_str()));
        if (found == LB_ERR || found <= from) return -1;
        if (getItem(static_cast<int>(found)) == text) return static_cast<int>(found);
        from = static_cast<int>(found);
    }
}

// The item is replaced by removing it and inserting the new text at the same index. Its selection
// mark goes back on without scrolling, and the view returns to its old top. A bad index fails in
// remove.
void List::setItem(int index, std::string_view text) {
    checkWidget();
    const int top = getTopIndex();
    const bool selected = isSelected(index);
    remove(index);
    addAt(text, index);
    if (selected) selectIndex(index, false);
    setTopIndex(top);
}

void List::setItems(const std::vector<std::string>& texts) {
    checkWidget();
    // The list box's own procedure, so no per-item notification reaches us.
    const LONG_PTR toolkitProc = GetWindowLongPtrW(handle, GWLP_WNDPROC);
    SetWindowLongPtrW(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(windowClassProc()));
    // Redraw is switched off only for a visible window whose drawCount is 0.
    const bool redraw = drawCount == 0 && IsWindowVisible(handle);
    if (redraw) send(WM_SETREDRAW, FALSE);
    if (hasExtent()) send(LB_SETHORIZONTALEXTENT, 0);
    send(LB_RESETCONTENT);
    // Storage for the whole batch is reserved up front, BYTES_PER_ITEM bytes per item.
    send(LB_INITSTORAGE, texts.size(), static_cast<LPARAM>(texts.size() * BYTES_PER_ITEM));
    size_t added = 0;
    int widest = 0;
    for (const std::string& text : texts) {
        std::wstring units = OS::toWidez(text);
        const LRESULT result = send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(units.c_str()));
        // The first failure stops the fill, and the items added before it stay.
        if (result == LB_ERR || result == LB_ERRSPACE) break;
        if (hasExtent()) widest = std::max(widest, textWidth(units.c_str()));
        ++added;
    }
    // The extent is set once, from the items actually added.
    if (hasExtent()) send(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + EXTENT_MARGIN));
    if (redraw) send(WM_SETREDRAW, TRUE);
    // The toolkit procedure and redraw are back in place before any error is raised.
    SetWindowLongPtrW(handle, GWLP_WNDPROC, toolkitProc);
    if (added < texts.size()) error(KIT::ERROR_ITEM_NOT_ADDED);
}

void List::remove(int index) {
    checkWidget();
    std::wstring text;
    // The text is read while the item still exists, because its width is needed after the delete.
    if (hasExtent() && !readItem(index, text)) failAt(index, KIT::ERROR_ITEM_NOT_REMOVED);
    const int top = static_cast<int>(send(LB_GETTOPINDEX));
    if (send(LB_DELETESTRING, static_cast<WPARAM>(index)) == LB_ERR) failAt(index, KIT::ERROR_ITEM_NOT_REMOVED);
    if (hasExtent()) growScrollWidth(text, false);
    // Deleting an item above the top shifts the items up, so the top moves back one to keep the
    // same item first in view.
    if (index < top) send(LB_SETTOPINDEX, static_cast<WPARAM>(top - 1));
}

void List::removeRange(int start, int end) {
    checkWidget();
    if (start > end) return;
    const int n = count();
    if (start < 0 || end >= n) error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    // Removing every item is done with one reset.
    if (start == 0 && end == n - 1) {
        removeAll();
        return;
    }
    const int top = static_cast<int>(send(LB_GETTOPINDEX));
    int widest = 0, removed = 0;
    std::wstring text;
    // Each round deletes at start, since the later items move down into that slot. The widest
    // removed text decides whether the extent is rescanned.
    for (int i = start; i <= end; ++i, ++removed) {
        if (hasExtent()) {
            if (!readItem(start, text)) break;
            widest = std::max(widest, textWidth(text));
        }
        if (send(LB_DELETESTRING, static_cast<WPARAM>(start)) == LB_ERR) break;
    }
    if (hasExtent()) setScrollWidth(widest, false);
    // The top is moved back only when the whole range lay above it.
    if (end < top) send(LB_SETTOPINDEX, static_cast<WPARAM>(top - removed));
    if (removed < end - start + 1) error(KIT::ERROR_ITEM_NOT_REMOVED);
}

void List::removeIndices(const std::vector<int>& indices) {
    checkWidget();
    if (indices.empty()) return;
    std::vector<int> sorted(indices);
    sort(sorted);  // descending
    const int n = count();
    // After the descending sort, front is the largest index and back the smallest, so checking
    // both ends bounds the whole set.
    if (sorted.back() < 0 || sorted.front() >= n) error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    const int top = static_cast<int>(send(LB_GETTOPINDEX));
    int widest = 0, above = 0, last = -1;
    bool complete = true;
    std::wstring text;
    // Deleting from the highest index down leaves each lower index still pointing at its item.
    for (int index : sorted) {
        if (index == last) continue;  // a repeated index goes once
        if (hasExtent()) {
            if (!readItem(index, text)) {
                complete = false;
                break;
            }
            widest = std::max(widest, textWidth(text));
        }
        if (send(LB_DELETESTRING, static_cast<WPARAM>(index)) == LB_ERR) {
            complete = false;
            break;
        }
        // Each removed index above the top moves the view back by one.
        if (index < top) ++above;
        last = index;
    }
    if (hasExtent()) setScrollWidth(widest, false);
    if (above > 0) send(LB_SETTOPINDEX, static_cast<WPARAM>(top - above));
    // A partial removal is reported only after the extent and the top have been updated.
    if (!complete) error(KIT::ERROR_ITEM_NOT_REMOVED);
}

void List::removeItem(std::string_view text) {
    checkWidget();
    // Only an exact-case match counts: the first one, searching from index 0.
    const int index = indexOfFrom(text, 0);
    if (index == -1) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    remove(index);
}

void List::removeAll() {
    checkWidget();
    send(LB_RESETCONTENT);
    if (hasExtent()) send(LB_SETHORIZONTALEXTENT, 0);
}

int List::getTopIndex() {
    checkWidget();
    return static_cast<int>(send(LB_GETTOPINDEX));
}

void List::setTopIndex(int index) {
    checkWidget();
    // An index the box refuses is clamped into [0, n - 1] and tried again. Example: with 10 items,
    // 25 becomes 9; an empty list gets 0.
    if (send(LB_SETTOPINDEX, static_cast<WPARAM>(index)) != LB_ERR) return;
    const int n = count();
    send(LB_SETTOPINDEX, static_cast<WPARAM>(std::clamp(index, 0, std::max(n - 1, 0))));
}

// ---- Selection -----------------------------------------------------------------------------------------

void List::selectIndex(int index, bool scroll) {
    // Indices outside the items are ignored.
    if (index < 0 || index >= count()) return;
    // With scroll, the plain native selection messages are used, and these may bring the item into
    // view.
    if (scroll) {
        if (multi())
            send(LB_SETSEL, TRUE, index);
        else
            send(LB_SETCURSEL, static_cast<WPARAM>(index));
        return;
    }
    // The view must not move and the focus must stay: repaint only the two items.
    const LRESULT top = send(LB_GETTOPINDEX);
    RECT itemRect{}, oldRect{};
    send(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&itemRect));
    const bool redraw = drawCount == 0 && IsWindowVisible(handle);
    if (redraw) {
        // Pending paints are flushed before redraw is turned off, because the ValidateRect below
        // would otherwise drop them.
        UpdateWindow(handle);
        send(WM_SETREDRAW, FALSE);
    }
    int oldIndex = -1;
    if (!multi()) {
        // The old selection's rectangle is read before the selection changes, so that item can be
        // repainted unselected.
        oldIndex = static_cast<int>(send(LB_GETCURSEL));
        if (oldIndex != -1) send(LB_GETITEMRECT, static_cast<WPARAM>(oldIndex), reinterpret_cast<LPARAM>(&oldRect));
        send(LB_SETCURSEL, static_cast<WPARAM>(index));
    } else {
        const LRESULT focus = send(LB_GETCARETINDEX);
        send(LB_SETSEL, TRUE, index);
        if (focus != LB_ERR) send(LB_SETCARETINDEX, static_cast<WPARAM>(focus));
    }
    send(LB_SETTOPINDEX, static_cast<WPARAM>(top));
    if (redraw) {
        send(WM_SETREDRAW, TRUE);
        // The whole window is first marked as painted, and then only the changed items are
        // invalidated, so nothing else is redrawn.
        ValidateRect(handle, nullptr);
        InvalidateRect(handle, &itemRect, TRUE);
        if (oldIndex != -1) InvalidateRect(handle, &oldRect, TRUE);
    }
}

void List::selectIndicesScroll(const std::vector<int>& indices, bool scroll) {
    for (int index : indices)
        if (index != -1) selectIndex(index, false);
    if (scroll) showSelection();
}

void List::selectRangeScroll(int start, int end, bool scroll) {
    if (start == end) {
        selectIndex(start, scroll);
        return;
    }
    // Callers pass start < end here, so LB_SELITEMRANGEEX selects the range instead of clearing
    // it.
    send(LB_SELITEMRANGEEX, static_cast<WPARAM>(start), end);
    if (scroll) showSelection();
}

void List::select(int index) {
    checkWidget();
    selectIndex(index, false);
}

void List::selectIndices(const std::vector<int>& indices) {
    checkWidget();
    // A single-selection list ignores a request for more than one index altogether.
    if (indices.empty() || (!multi() && indices.size() > 1)) return;
    selectIndicesScroll(indices, false);
}

void List::selectRange(int start, int end) {
    checkWidget();
    const int n = count();
    // Reversed ranges, ranges wholly outside the items and empty lists do nothing; other ranges
    // are clamped. Example: in a multi list with 5 items, the range -2..10 selects 0..4.
    if (end < 0 || start > end || n == 0 || start >= n) return;
    if (!multi()) {
        // A single-selection list accepts a range only if it covers one item.
        if (start != end) return;
        selectIndex(std::max(start, 0), false);
        return;
    }
    selectRangeScroll(std::max(start, 0), std::min(end, n - 1), false);
}

void List::selectAll() {
    checkWidget();
    // With LB_SETSEL, index -1 means every item. A single-selection list ignores the call.
    if (multi()) send(LB_SETSEL, TRUE, -1);
}

void List::deselect(int index) {
    checkWidget();
    if (index == -1) return;
    // A single-selection list clears its selection only when index is the selected item.
    if (multi())
        send(LB_SETSEL, FALSE, index);
    else if (send(LB_GETCURSEL) == index)
        send(LB_SETCURSEL, static_cast<WPARAM>(-1));
}

void List::deselectIndices(const std::vector<int>& indices) {
    checkWidget();
    if (indices.empty()) return;
    if (multi()) {
        for (int index : indices)
            if (index != -1) send(LB_SETSEL, FALSE, index);
        return;
    }
    // A single-selection list clears its selection only if its current item is among the indices.
    const int current = static_cast<int>(send(LB_GETCURSEL));
    if (std::find(indices.begin(), indices.end(), current) != indices.end())
        send(LB_SETCURSEL, static_cast<WPARAM>(-1));
}

void List::deselectRange(int start, int end) {
    checkWidget();
    if (start > end) return;
    if (!multi()) {
        const int current = static_cast<int>(send(LB_GETCURSEL));
        if (current != -1 && start <= current && current <= end) send(LB_SETCURSEL, static_cast<WPARAM>(-1));
        return;
    }
    const int n = count();
    // An empty list has no index to clamp to.
    if (n == 0 || (start < 0 && end < 0) || (start >= n && end >= n)) return;
    start = std::clamp(start, 0, n - 1);
    end = std::clamp(end, 0, n - 1);
    send(LB_SELITEMRANGEEX, static_cast<WPARAM>(end), start);  // reversed: deselects
}

void List::deselectAll() {
    checkWidget();
    if (multi())
        send(LB_SETSEL, FALSE, -1);
    else
        send(LB_SETCURSEL, static_cast<WPARAM>(-1));
}

void List::setSelectionIndex(int index) {
    checkWidget();
    // The old selection is cleared first so that only index remains selected. In a multi list the
    // caret also moves to it.
    deselectAll();
    selectIndex(index, true);
    if (multi() && index >= 0) setFocusIndex(index);
}

void List::setSelectionIndices(const std::vector<int>& indices) {
    checkWidget();
    deselectAll();
    // The selection is cleared even when the request is then refused.
    if (indices.empty() || (!multi() && indices.size() > 1)) return;
    selectIndicesScroll(indices, true);
    // The caret goes to the first index given, which need not be the lowest.
    if (multi() && indices[0] >= 0) setFocusIndex(indices[0]);
}

void List::setSelectionRange(int start, int end) {
    checkWidget();
    deselectAll();
    const int n = count();
    if (end < 0 || start > end || n == 0 || start >= n) return;
    if (!multi()) {
        if (start == end) selectIndex(std::max(start, 0), true);
        return;
    }
    start = std::max(start, 0);
    selectRangeScroll(start, std::min(end, n - 1), true);
    // The caret lands on the clamped start.
    setFocusIndex(start);
}

void List::setSelectionItems(const std::vector<std::string>& texts) {
    checkWidget();
    deselectAll();
    if (texts.empty() || (!multi() && texts.size() > 1)) return;
    int focus = -1;
    // Texts are walked from last to first, so the caret ends on the first match of the earliest
    // text that has a match. Every exact match of each text is selected.
    for (size_t i = texts.size(); i-- > 0;) {
        int first = -1;
        for (int index = indexOfFrom(texts[i], 0); index != -1; index = indexOfFrom(texts[i], index + 1)) {
            selectIndex(index, false);
            if (first == -1) first = index;
            // A single-selection list stops at the first match that became selected and scrolls it
            // into view.
            if (!multi() && isSelected(index)) {
                showSelection();
                return;
            }
        }
        if (first != -1) focus = first;
    }
    if (multi() && focus != -1) setFocusIndex(focus);
}

int List::getSelectionCount() {
    checkWidget();
    // A single-selection list has either 0 or 1 selected item.
    if (!multi()) return send(LB_GETCURSEL) == LB_ERR ? 0 : 1;
    const LRESULT n = send(LB_GETSELCOUNT);
    if (n == LB_ERR) error(KIT::ERROR_CANNOT_GET_COUNT);
    return static_cast<int>(n);
}

int List::getSelectionIndex() {
    checkWidget();
    if (!multi()) return static_cast<int>(send(LB_GETCURSEL));
    const LRESULT n = send(LB_GETSELCOUNT);
    if (n == LB_ERR) error(KIT::ERROR_CANNOT_GET_SELECTION);
    if (n == 0) return -1;
    // The caret item is answered when it is selected. Otherwise the answer is the first index that
    // LB_GETSELITEMS fills in.
    const LRESULT focus = send(LB_GETCARETINDEX);
    const LRESULT selected = send(LB_GETSEL, static_cast<WPARAM>(focus));
    if (selected == LB_ERR) error(KIT::ERROR_CANNOT_GET_SELECTION);
    if (selected != 0) return static_cast<int>(focus);
    int first = -1;
    if (send(LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(&first)) != 1) error(KIT::ERROR_CANNOT_GET_SELECTION);
    return first;
}

std::vector<int> List::getSelectionIndices() {
    checkWidget();
    if (!multi()) {
        const LRESULT current = send(LB_GETCURSEL);
        if (current == LB_ERR) return {};
        return {static_cast<int>(current)};
    }
    const LRESULT n = send(LB_GETSELCOUNT);
    if (n == LB_ERR) error(KIT::ERROR_CANNOT_GET_SELECTION);
    // The buffer holds exactly the selected count.
    std::vector<int> indices(static_cast<size_t>(n));
    if (n > 0 && send(LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(indices.data())) != n)
        error(KIT::ERROR_CANNOT_GET_SELECTION);
    return indices;
}

std::vector<std::string> List::getSelection() {
    checkWidget();
    std::vector<std::string> texts;
    for (int index : getSelectionIndices()) texts.push_back(getItem(index));
    return texts;
}

bool List::isSelected(int index) {
    checkWidget();
    const LRESULT result = send(LB_GETSEL, static_cast<WPARAM>(index));
    // LB_ERR, which comes back for a bad index, counts as not selected.
    return result != 0 && result != LB_ERR;
}

int List::getFocusIndex() {
    checkWidget();
    const LRESULT focus = send(LB_GETCARETINDEX);
    // The box answers caret 0 for an empty list, so that case is mapped to -1.
    if (focus == 0 && count() == 0) return -1;
    return static_cast<int>(focus);
}

void List::setFocusIndex(int index) {
    checkWidget();
    // Indices outside the items are ignored.
    if (index < 0 || index >= count()) return;
    send(LB_SETCARETINDEX, static_cast<WPARAM>(index));
}

void List::showSelection() {
    checkWidget();
    int index = -1;
    if (multi()) {
        // A multi list brings its first selected item into view.
        if (send(LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(&index)) != 1) index = -1;
    } else {
        index = static_cast<int>(send(LB_GETCURSEL));
    }
    const int n = count();
    if (index == -1 || n == 0) return;
    // The size is brought up to date before the client rectangle is read.
    forceResize();
    RECT client{};
    GetClientRect(handle, &client);
    const int itemHeight = std::max(1, static_cast<int>(send(LB_GETITEMHEIGHT)));
    // visible is the number of whole rows that fit, and at least 1.
    const int visible = std::max(1, static_cast<int>(client.bottom) / itemHeight);
    const int top = static_cast<int>(send(LB_GETTOPINDEX));
    const int last = std::min(n, top + visible) - 1;
    // An item already between the top and the last visible row leaves the view as it is.
    if (top <= index && index <= last) return;
    // Centred in the view.
    send(LB_SETTOPINDEX, static_cast<WPARAM>(std::min(n - 1, std::max(0, index - visible / 2))));
}

// ---- Size and messages ----------------------------------------------------------------------------------

Point List::computeSize(int wHint, int hHint, bool) {
    checkWidget();
    int width = 0, height = 0;
    if (wHint == KIT::DEFAULT) {
        if (hasExtent()) {
            // The tracked extent already holds the widest width plus the margin, so the margin is
            // taken off.
            width = static_cast<int>(send(LB_GETHORIZONTALEXTENT)) - EXTENT_MARGIN;
        } else {
            std::wstring text;
            for (int i = 0, n = count(); i < n; ++i)
                if (readItem(i, text)) width = std::max(width, textWidth(text));
        }
    }
    if (hHint == KIT::DEFAULT) height = count() * static_cast<int>(send(LB_GETITEMHEIGHT));
    // An empty list, or one whose width comes out as 0 or less, falls back to LIST_DEFAULT_EXTENT.
    if (width <= 0) width = LIST_DEFAULT_EXTENT;
    if (height == 0) height = LIST_DEFAULT_EXTENT;
    // Explicit hints replace the measured values.
    if (wHint != KIT::DEFAULT) width = wHint;
    if (hHint != KIT::DEFAULT) height = hHint;
    // The trim is added in 64 bits: a hint at the end of int stays there.
    const int64_t border = getBorderWidth();
    // The border counts on both sides, the margin is added to the width, and each scroll bar style
    // adds its system size. Example: width 100 with border 1 gives 105.
    int64_t w = width + 2 * border + EXTENT_MARGIN, h = height + 2 * border;
    if (style & KIT::V_SCROLL) w += GetSystemMetrics(SM_CXVSCROLL);
    if (style & KIT::H_SCROLL) h += GetSystemMetrics(SM_CYHSCROLL);
    return Point(kithelper::clampToInt(w), kithelper::clampToInt(h));
}

bool List::focusOnlyKeys() const {
    // True for an extended-selection list while Ctrl is down and Shift is up; then keys move only
    // the caret. GetKeyState is negative while a key is down.
    return (windowStyle(handle) & LBS_EXTENDEDSEL) && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_SHIFT) >= 0;
}

Result List::onChar(WPARAM wParam, LPARAM lParam) {
    Result r = Scrollable::onChar(wParam, lParam);
    // Only an unhandled Space typed with those keys is handled here.
    if (r || isDisposed() || wParam != ' ' || !focusOnlyKeys()) return r;
    // Ctrl+Space toggles the focus item and makes it the anchor.
    const LRESULT focus = send(LB_GETCARETINDEX);
    const LRESULT selected = send(LB_GETSEL, static_cast<WPARAM>(focus));
    if (selected == LB_ERR) return OS::ZERO;
    // When selected is 0 the item is turned on, otherwise off. The anchor moves to the item so
    // that a later Shift range starts from it.
    send(LB_SETSEL, selected == 0, focus);
    send(LB_SETANCHORINDEX, static_cast<WPARAM>(focus));
    // The toggle is reported as a Selection event.
    postEvent(KIT::Selection);
    return OS::ZERO;
}

Result List::onKeyDown(WPARAM wParam, LPARAM lParam) {
    Result r = Scrollable::onKeyDown(wParam, lParam);
    if (r || isDisposed()) return r;
    if (focusOnlyKeys()) {
        if (wParam == VK_SPACE) return OS::ZERO;  // the toggle happens on WM_CHAR
        const int n = count();
        const int focus = static_cast<int>(send(LB_GETCARETINDEX));
        const int top = static_cast<int>(send(LB_GETTOPINDEX));
        // The number of rows that fit, at least 2, so a page move always advances.
        auto page = [&] {
            forceResize();
            RECT client{};
            GetClientRect(handle, &client);
            const int itemHeight = std::max(1, static_cast<int>(send(LB_GETITEMHEIGHT)));
            return std::max(2, static_cast<int>(client.bottom) / itemHeight);
        };
        int next = -1;
        switch (wParam) {
        // Page Up goes to the top row first, and from there a page minus one further. Example: top
        // 20, page 10, caret at 20 gives 11.
        case VK_PRIOR: next = focus != top ? top : std::max(0, top - (page() - 1)); break;
        case VK_NEXT: {
            const int lastVisible = top + page() - 1;
            // Page Down goes to the last visible row first, and from there a page minus one
            // further, at most to the last item. Example: top 20, page 10: caret at 25 gives 29,
            // and caret at 29 gives 38.
            next = std::min(n - 1, focus != lastVisible ? lastVisible : lastVisible + page() - 1);
            break;
        }
        case VK_END: next = n - 1; break;
        case VK_HOME: next = 0; break;
        case VK_UP: next = std::max(0, focus - 1); break;
        case VK_DOWN: next = std::min(n - 1, focus + 1); break;
        default: break;
        }
        if (next >= 0) {
            // The caret moves without changing the selection, and UIS_INITIALIZE makes its focus
            // rectangle show.
            send(WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, 0));
            send(LB_SETCARETINDEX, static_cast<WPARAM>(next));
            return OS::ZERO;
        }
    }
    // When focus rectangles are not hidden, the key is left to the native handling.
    if (!(send(WM_QUERYUISTATE) & UISF_HIDEFOCUS)) return std::nullopt;
    // Focus rectangles are hidden: show them once the native move happened.
    const LRESULT before = send(LB_GETCARETINDEX);
    // The native procedure is called directly so the caret can be compared before and after the
    // move.
    const LRESULT code = callWindowProc(handle, WM_KEYDOWN, wParam, lParam);
    const LRESULT after = send(LB_GETCARETINDEX);
    if (after != before) {
        send(WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, 0));
        RECT rect{};
        send(LB_GETITEMRECT, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(&rect));
        InvalidateRect(handle, &rect, TRUE);
    }
    return resultOf(code);
}

Result List::onSize(WPARAM wParam, LPARAM lParam) {
    // The top is read before the resize so that a change caused by it can be detected.
    const LRESULT top = send(LB_GETTOPINDEX);
    Result r = Scrollable::onSize(wParam, lParam);
    if (isDisposed()) return r;
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_POS;
    // A list that is scrolled horizontally, or whose top moved, is repainted whole.
    if (GetScrollInfo(handle, SB_HORZ, &info) && info.nPos != 0) InvalidateRect(handle, nullptr, TRUE);
    if (top != send(LB_GETTOPINDEX)) InvalidateRect(handle, nullptr, TRUE);
    return r;
}

Result List::wmCommandChild(WPARAM wParam, LPARAM lParam) {
    switch (HIWORD(wParam)) {
    // Native notifications become events, and the base class still receives the command.
    case LBN_SELCHANGE: postEvent(KIT::Selection); break;
    case LBN_DBLCLK: postEvent(KIT::DefaultSelection); break;
    default: break;
    }
    return Scrollable::wmCommandChild(wParam, lParam);
}

}  // namespace kit::widgets
