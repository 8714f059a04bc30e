// Table: creation, native windows, the item array, virtual data, lookup,
// selection and scrolling.
#include "kit/widgets/Table.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <unordered_set>
#include <utility>

#include "kit/KIT.h"
#include "kit/events/SelectionListener.h"
#include "kit/widgets/ImageList.h"
#include "kit/internal/win32/Handles.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/NativeControls.h"
#include "kit/widgets/RowLimits.h"
#include "kit/widgets/TableColumn.h"
#include "kit/widgets/TableItem.h"
#include "kit/kithelper/Saturating.h"
#include "kit/kithelper/Scopes.h"

namespace kit::widgets {

using kit::internal::win32::OS;
using kithelper::FlagScope;

namespace {
// The items array grows by a few rows while the user watches them appear,
// by half while filled in bulk.
constexpr size_t VISIBLE_GROWTH = 4;
constexpr size_t MIN_SLOTS = 4;

size_t roundedSlots(size_t count) { return std::max(MIN_SLOTS, (count + 3) / 4 * 4); }
}  // namespace

Table::Table(Composite* owner, int bits) : Composite(owner, checkStyle(bits)) {}
Table::~Table() = default;

Ref<Table> Table::create(Composite* parent, int style) {
    // The native class procedure, looked up once per process.
    static const WNDPROC listProc = controls::systemClassProc(WC_LISTVIEWW, ICC_LISTVIEW_CLASSES);
    TableProc = listProc;
    Ref<Table> table(new Table(parent, style));
    table->createWidget();
    return table;
}

int Table::checkStyle(int style) {
    if (!(style & KIT::NO_SCROLL)) style |= KIT::H_SCROLL | KIT::V_SCROLL;
    return checkBits(style, KIT::SINGLE, KIT::MULTI, 0, 0, 0, 0);
}

// Its base waives the check; this class makes it again.
void Table::checkSubclass(std::source_location where) { Widget::checkSubclass(where); }

std::wstring Table::windowClass() { return WC_LISTVIEWW; }
WNDPROC Table::windowClassProc() { return TableProc; }

void Table::createWidget() {
    Composite::createWidget();
    hotIndex = -1;
    itemHeight = -1;
    items.assign(MIN_SLOTS);
    columns.assign(4, nullptr);
}

int Table::widgetStyle() {
    int bits = Composite::widgetStyle() | LVS_SHAREIMAGELISTS;
    if (!(style & KIT::HIDE_SELECTION)) bits |= LVS_SHOWSELALWAYS;
    if (style & KIT::SINGLE) bits |= LVS_SINGLESEL;
    // The header starts hidden: it shows once the application asks for it.
    bits |= LVS_REPORT | LVS_NOCOLUMNHEADER;
    if (style & KIT::VIRTUAL) bits |= LVS_OWNERDATA;
    return bits;
}

void Table::createHandle() {
    Composite::createHandle();
    state &= ~(TOOLKIT_DRAWN | SHOWS_THEME_BACKGROUND);
    if (OS::WIN32_VERSION >= OS::makeVersion(6, 0) && controls::isThemed() && OS::SetWindowTheme) {
        explorerTheme = true;
        OS::SetWindowTheme(handle, L"EXPLORER", nullptr);
    }
    headerHandle = reinterpret_cast<HWND>(send(LVM_GETHEADER));
    if (!HeaderProc && headerHandle) {
        HeaderProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(headerHandle, GWLP_WNDPROC));
    }
    if (OS::COMCTL32_MAJOR < 6) send(CCM_SETVERSION, 5, 0);
    if (style & KIT::CHECK) {
        const int height = nativeRowHeight();
        setCheckboxImageList(height, height, false);
        // The check state is asked for with the texts.
        send(LVM_SETCALLBACKMASK, LVIS_STATEIMAGEMASK, 0);
    }
    send(WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(SYSTEM_FONT)), 0);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH | LVCF_TEXT;
    wchar_t empty[1] = {0};
    column.pszText = empty;
    send(LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    int extended = LVS_EX_LABELTIP;
    if (style & KIT::FULL_SELECTION) extended |= LVS_EX_FULLROWSELECT;
    if (OS::COMCTL32_MAJOR >= 6) extended |= LVS_EX_DOUBLEBUFFER;
    send(LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
    if (style & KIT::RIGHT_TO_LEFT) {
        if (headerHandle) {
            SetWindowLongPtrW(headerHandle, GWL_EXSTYLE,
                              GetWindowLongPtrW(headerHandle, GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
        }
        if (HWND tips = reinterpret_cast<HWND>(send(LVM_GETTOOLTIPS))) {
            SetWindowLongPtrW(tips, GWL_EXSTYLE, GetWindowLongPtrW(tips, GWL_EXSTYLE) | WS_EX_LAYOUTRTL);
        }
    }
}

void Table::checkBuffered() {
    Composite::checkBuffered();
    // Rows painted on demand flicker without a buffer.
    if (OS::COMCTL32_MAJOR >= 6 || (style & KIT::VIRTUAL)) style |= KIT::DOUBLE_BUFFERED;
}

void Table::registerControl() {
    Composite::registerControl();
    if (headerHandle) display->addControl(headerHandle, this);
}

void Table::deregister() {
    Composite::deregister();
    if (display && headerHandle) display->removeControl(headerHandle);
}

void Table::subclass() {
    Composite::subclass();
    if (headerHandle && HeaderProc) {
        SetWindowLongPtrW(headerHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(display->getWindowProc()));
    }
}

void Table::unsubclass() {
    Composite::unsubclass();
    if (headerHandle && HeaderProc) {
        SetWindowLongPtrW(headerHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HeaderProc));
    }
}

bool Table::ownsHandle(HWND hwnd) const { return hwnd == handle || (hwnd && hwnd == headerHandle); }

void Table::addListenerInternal(EventType type, Listener* listener) {
    Composite::addListenerInternal(type, listener);
    if (type == KIT::MeasureItem || type == KIT::EraseItem || type == KIT::PaintItem) {
        setCustomDraw(true);
        setBackgroundTransparent(true);
        if (OS::COMCTL32_MAJOR < 6) style |= KIT::DOUBLE_BUFFERED;
    }
}

void Table::addSelectionListener(events::SelectionListener* listener) {
    addTypedListeners(listener, {KIT::Selection, KIT::DefaultSelection});
}
void Table::removeSelectionListener(events::SelectionListener* listener) {
    removeTypedListeners(listener, {KIT::Selection, KIT::DefaultSelection});
}

// ---- Native helpers ------------------------------------------------------------------------------

void Table::setNativeColumnWidth(int index, long long width) {
    if (width > MAX_COLUMN_WIDTH) width = MAX_COLUMN_WIDTH;
    send(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(index), static_cast<LPARAM>(width));
}

LRESULT Table::send(UINT msg, WPARAM wParam, LPARAM lParam) const { return SendMessageW(handle, msg, wParam, lParam); }

int Table::nativeCount() const {
    return countAfterCall >= 0 ? countAfterCall : static_cast<int>(send(LVM_GETITEMCOUNT));
}

void Table::holdCountForCall(int walked) {
    if (!handle || listCalls == 0) return;
    const int now = nativeCount();
    if (now >= walked) return;
    // The list goes on drawing the rows it counted before it asked; a
    // count below them makes it read past its own rows. It keeps that
    // count (the rows past the table's answer nothing) until the call ends.
    countAfterCall = -1;
    send(LVM_SETITEMCOUNT, static_cast<WPARAM>(walked), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    countAfterCall = now;
}

int Table::slotCount() const {
    return static_cast<int>(std::min(static_cast<size_t>(std::max(nativeCount(), 0)), items.size()));
}

std::vector<Ref<TableItem>> Table::madeItems(int start, int end) const {
    std::vector<Ref<TableItem>> made;
    if (start < end)
        items.forEachMade(static_cast<size_t>(std::max(start, 0)), static_cast<size_t>(end),
                          [&](size_t, TableItem* item) { made.emplace_back(item); });
    return made;
}

std::vector<int> Table::madeRows(int start, int end) const {
    std::vector<int> rows;
    if (start < end)
        items.forEachMade(static_cast<size_t>(std::max(start, 0)), static_cast<size_t>(end),
                          [&](size_t row, TableItem*) { rows.push_back(static_cast<int>(row)); });
    return rows;
}

int Table::nativeRowHeight() const {
    const int one = HIWORD(send(LVM_APPROXIMATEVIEWRECT, 1, 0));
    const int none = HIWORD(send(LVM_APPROXIMATEVIEWRECT, 0, 0));
    return one - none;
}

bool Table::hooksMeasureItem() const { return hooks(KIT::MeasureItem); }

bool Table::hooksOwnerDraw() const { return hooks(KIT::MeasureItem) || hooks(KIT::EraseItem) || hooks(KIT::PaintItem); }

void Table::setItemState(int row, UINT itemState, UINT mask) {
    LVITEMW lvItem{};
    lvItem.state = itemState;
    lvItem.stateMask = mask;
    FlagScope quiet(suppressSelectionEvents);
    send(LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&lvItem));
}

bool Table::itemRect(int row, int code, RECT* rect) {
    *rect = RECT{};
    rect->left = code;
    FlagScope quiet(suppressCustomDraw);
    return send(LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(rect)) != 0;
}

bool Table::subItemRect(int row, int column, int code, RECT* rect) {
    *rect = RECT{};
    rect->top = column;
    rect->left = code;
    FlagScope quiet(suppressCustomDraw);
    return send(LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(rect)) != 0;
}

bool Table::headerRect(int index, RECT* rect) const {
    if (!headerHandle ||
        !SendMessageW(headerHandle, HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect))) {
        return false;
    }
    MapWindowPoints(headerHandle, handle, reinterpret_cast<POINT*>(rect), 2);
    return true;
}

void Table::setDeferResize(bool defer) {
    if (defer) {
        if (resizeCount++ == 0) {
            wasResized = false;
            deferDrawing = DeferDrawing::Untouched;
            if (hooksOwnerDraw()) {
                deferDrawing = DeferDrawing::Counted;
                if (drawCount++ == 0 && windowVisible()) {
                    DefWindowProcW(handle, WM_SETREDRAW, 0, 0);
                    send(LVM_SETBKCOLOR, 0, 0xFFFFFF);
                    deferDrawing = DeferDrawing::SwitchedOff;
                }
            }
        }
        return;
    }
    if (resizeCount == 0 || --resizeCount != 0) return;
    // Listeners that ran meanwhile may have added or removed the owner-draw
    // ones: what the start of the deferral did is undone, nothing else.
    const DeferDrawing drawing = std::exchange(deferDrawing, DeferDrawing::Untouched);
    if (drawing != DeferDrawing::Untouched && drawCount > 0 && --drawCount == 0 &&
        drawing == DeferDrawing::SwitchedOff) {
        send(LVM_SETBKCOLOR, 0, CLR_NONE);
        DefWindowProcW(handle, WM_SETREDRAW, 1, 0);
        RedrawWindow(handle, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
    }
    if (wasResized) {
        wasResized = false;
        setResizeChildren(false);
        sendResizeEvent();
        if (isDisposed()) return;
        if (layout_) {
            markLayout(/*changed=*/false, /*all=*/false);
            updateLayout(/*resize=*/false, /*all=*/false);
        }
        setResizeChildren(true);
    }
}

void Table::setBoundsDefer(int x, int y, int width, int height, UINT flags, bool defer) {
    setDeferResize(true);
    Composite::setBoundsDefer(x, y, width, height, flags, defer);
    setDeferResize(false);
}

void Table::setRedraw(bool redraw) {
    checkWidget();
    if (drawCount == 0 && !(GetWindowLongPtrW(handle, GWL_STYLE) & WS_VISIBLE)) state |= HIDDEN;
    if (redraw) {
        if (drawCount == 0 || --drawCount != 0) return;
        (void)setScrollWidth(nullptr, true);
        setDeferResize(true);
        send(WM_SETREDRAW, 1);
        if (headerHandle) SendMessageW(headerHandle, WM_SETREDRAW, 1, 0);
        // Shown while painting was off (setVisible(true) only noted it): a
        // list that keeps its painting flag to itself leaves WS_VISIBLE off.
        if (!(state & HIDDEN) && !(GetWindowLongPtrW(handle, GWL_STYLE) & WS_VISIBLE)) {
            DefWindowProcW(handle, WM_SETREDRAW, 1, 0);
        }
        if (state & HIDDEN) {
            state &= ~HIDDEN;
            ShowWindow(handle, SW_HIDE);
        } else {
            RedrawWindow(handle, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
        }
        setDeferResize(false);
    } else if (drawCount++ == 0) {
        send(WM_SETREDRAW, 0);
        if (headerHandle) SendMessageW(headerHandle, WM_SETREDRAW, 0, 0);
    }
}

graphics::Point Table::computeSize(int wHint, int hHint, bool) {
    checkWidget();
    if (fixScrollWidth) (void)setScrollWidth(nullptr, true);
    int height = 0;
    if (headerHandle) {
        RECT rect{};
        GetWindowRect(headerHandle, &rect);
        height = rect.bottom - rect.top;
    }
    int bits = 0;
    if (wHint != KIT::DEFAULT) {
        bits = wHint & 0xFFFF;
    } else {
        const int count = headerHandle ? static_cast<int>(SendMessageW(headerHandle, HDM_GETITEMCOUNT, 0, 0)) : 1;
        int64_t width = 0;
        for (int i = 0; i < count; ++i) width += static_cast<int>(send(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i)));
        bits = static_cast<int>(width & 0xFFFF);
    }
    int width = LOWORD(send(LVM_APPROXIMATEVIEWRECT, static_cast<WPARAM>(-1), OS::makeLParam(bits, 0xFFFF)));
    // A virtual table's rows can be many more than pixels an int counts.
    height = kithelper::clampToInt(height + int64_t{nativeCount()} * nativeRowHeight());
    // An empty table still takes some room.
    constexpr int EMPTY_SIZE = 64;
    if (width == 0) width = EMPTY_SIZE;
    if (height == 0) height = EMPTY_SIZE;
    if (wHint != KIT::DEFAULT) width = wHint;
    if (hHint != KIT::DEFAULT) height = hHint;
    const int border = getBorderWidth();
    const int barWidth = (style & KIT::V_SCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    const int barHeight = (style & KIT::H_SCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0;
    // A hint at the end of int stays there.
    return graphics::Point(kithelper::saturatingAdd(width, border * 2, barWidth),
                           kithelper::saturatingAdd(height, border * 2, barHeight));
}

// ---- Items and lookup ----------------------------------------------------------------------------

TableItem* Table::itemAt(int index) const {
    // Rows come from the control and the application: check before indexing.
    if (index < 0) return nullptr;
    return items.get(static_cast<size_t>(index));
}

TableItem* Table::getItemForIndex(int index) {
    if (index < 0 || index >= nativeCount()) return nullptr;
    const auto row = static_cast<size_t>(index);
    if (row >= items.size()) items.resize(roundedSlots(row + 1));
    if ((style & KIT::VIRTUAL) && !items.get(row)) items.put(row, TableItem::make(this, 0, -1, false));
    return items.get(row);
}

void Table::createItem(TableItem* item, int index) {
    const int count = nativeCount();
    if (index < 0 || index > count) error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    if (static_cast<size_t>(count) >= items.size()) {
        const size_t length = items.size();
        const size_t grown =
            drawCount == 0 && windowVisible() ? length + VISIBLE_GROWTH : std::max(length * 3 / 2, MIN_SLOTS);
        items.resize(std::max(grown, static_cast<size_t>(count) + 1));
    }
    LVITEMW lvItem{};
    lvItem.mask = LVIF_TEXT | LVIF_IMAGE;
    lvItem.iItem = index;
    lvItem.pszText = LPSTR_TEXTCALLBACKW;
    lvItem.iImage = I_IMAGECALLBACK;
    setDeferResize(true);
    LRESULT result;
    {
        FlagScope changing(itemsChanging), quiet(suppressSelectionEvents);
        result = send(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&lvItem));
    }
    if (result == -1) {
        // The deferral begun above is ended on this way out too.
        setDeferResize(false);
        error(KIT::ERROR_ITEM_NOT_ADDED);
    }
    items.move(static_cast<size_t>(index), static_cast<size_t>(count), static_cast<size_t>(index) + 1);
    items.put(static_cast<size_t>(index), Ref<TableItem>(item));
    setDeferResize(false);
    if (count == 0) (void)setScrollWidth(item, false);
}

void Table::deleteRow(int row) {
    LRESULT done;
    {
        FlagScope changing(itemsChanging), quiet(suppressSelectionEvents);
        done = send(LVM_DELETEITEM, static_cast<WPARAM>(row));
    }
    if (!done) {
        setDeferResize(false);
        error(KIT::ERROR_ITEM_NOT_REMOVED);
    }
}

void Table::shiftDown(int row, int count) {
    // A virtual table's rows past its slots have no item: only the slots
    // move (growing them to a count of millions of rows would take seconds).
    const int slots = static_cast<int>(std::min(static_cast<size_t>(count), items.size()));
    if (row >= slots) return;
    items.move(static_cast<size_t>(row) + 1, static_cast<size_t>(slots), static_cast<size_t>(row));
}

void Table::removeOneRow(int row) {
    const int count = nativeCount();
    setDeferResize(true);
    deleteRow(row);
    shiftDown(row, count);
    if (count == 1) setTableEmpty();
    setDeferResize(false);
}

void Table::destroyItem(TableItem* item) {
    const long long found = items.find(item, static_cast<size_t>(slotCount()), false);
    if (found < 0) return;
    removeOneRow(static_cast<int>(found));
}

bool Table::disposeListenersMayRun(const std::vector<Ref<TableItem>>& made) const {
    return std::any_of(made.begin(), made.end(), [](const Ref<TableItem>& item) {
        return !item->isDisposed() && (item->hooks(KIT::Dispose) || item->filters(KIT::Dispose));
    });
}

int Table::rowAfterListeners(TableItem* item, int hint) const {
    if (itemAt(hint) == item) return hint;
    return static_cast<int>(items.find(item, static_cast<size_t>(slotCount()), false));
}

bool Table::releaseAndRemove(const std::vector<std::pair<int, Ref<TableItem>>>& targets) {
    for (const auto& [hint, item] : targets) {
        // Not released twice: a listener that disposed or removed it took its row as well.
        if (!item->isDisposed()) {
            item->release(false);
            if (isDisposed()) return false;
        }
        const int row = rowAfterListeners(item.get(), hint);
        if (row < 0) continue;
        removeOneRow(row);
        // Resize listeners run as the deferral ends.
        if (isDisposed()) return false;
    }
    return true;
}

void Table::remove(int index) {
    checkWidget();
    const int count = nativeCount();
    if (index < 0 || index >= count) error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    const auto alive = keepAlive(this);  // the item's Dispose listeners may dispose the table
    if (Ref<TableItem> item = Ref<TableItem>(itemAt(index))) {
        (void)releaseAndRemove({{index, item}});
    } else {
        removeOneRow(index);  // no object, no listener
    }
    rethrowPending();
}

void Table::removeRange(int start, int end) {
    checkWidget();
    if (start > end) return;
    const int count = nativeCount();
    if (start < 0 || end >= count) error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    if (start == 0 && end == count - 1) {
        removeAll();
        return;
    }
    const auto alive = keepAlive(this);  // Dispose listeners may dispose the table
    if (disposeListenersMayRun(madeItems(start, end + 1))) {
        // The rows move up as each goes: each is expected at start.
        std::vector<std::pair<int, Ref<TableItem>>> targets;
        for (int row = start; row <= end; ++row) targets.emplace_back(start, Ref<TableItem>(getItemForIndex(row)));
        (void)releaseAndRemove(targets);
        rethrowPending();
        return;
    }
    setDeferResize(true);
    int deleted = 0;
    for (int row = start; row <= end; ++row) {
        if (Ref<TableItem> item = Ref<TableItem>(itemAt(row)); item && !item->isDisposed()) item->release(false);
        FlagScope changing(itemsChanging), quiet(suppressSelectionEvents);
        if (!send(LVM_DELETEITEM, static_cast<WPARAM>(start))) break;
        ++deleted;
    }
    // Only the slots move, as in shiftDown.
    const int slots = static_cast<int>(std::min(static_cast<size_t>(count), items.size()));
    if (start < slots) {
        const int from = std::min(start + deleted, slots);
        items.move(static_cast<size_t>(from), static_cast<size_t>(slots), static_cast<size_t>(start));
        items.empty(static_cast<size_t>(start + (slots - from)), static_cast<size_t>(slots));
    }
    if (deleted != end - start + 1) {
        setDeferResize(false);
        error(KIT::ERROR_ITEM_NOT_REMOVED);
    }
    setDeferResize(false);
    rethrowPending();
}

void Table::removeIndices(const std::vector<int>& indices) {
    checkWidget();
    if (indices.empty()) return;
    std::vector<int> sorted(indices);
    std::sort(sorted.begin(), sorted.end(), std::greater<int>());
    int count = nativeCount();
    if (sorted.back() < 0 || sorted.front() >= count) error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    const auto alive = keepAlive(this);  // Dispose listeners may dispose the table
    std::vector<Ref<TableItem>> made;
    for (int row : sorted) {
        if (TableItem* item = itemAt(row)) made.emplace_back(item);
    }
    if (disposeListenersMayRun(made)) {
        // From the last row up, each where the rows above it leave it.
        std::vector<std::pair<int, Ref<TableItem>>> targets;
        for (int row : sorted) targets.emplace_back(row, Ref<TableItem>(getItemForIndex(row)));
        (void)releaseAndRemove(targets);
        rethrowPending();
        return;
    }
    setDeferResize(true);
    int last = -1;
    for (int row : sorted) {
        if (row == last) continue;
        last = row;
        if (Ref<TableItem> item = Ref<TableItem>(itemAt(row)); item && !item->isDisposed()) item->release(false);
        deleteRow(row);
        shiftDown(row, count);
        --count;
    }
    if (count == 0) setTableEmpty();
    setDeferResize(false);
    rethrowPending();
}

void Table::removeAll() {
    checkWidget();
    const auto alive = keepAlive(this);  // Dispose listeners may dispose the table
    const std::vector<Ref<TableItem>> made = madeItems(0, slotCount());
    const bool listeners = disposeListenersMayRun(made);
    for (const Ref<TableItem>& item : made) {
        if (!item->isDisposed()) item->release(false);
        if (isDisposed()) {
            rethrowPending();
            return;
        }
    }
    if (listeners) {
        // Rows the listeners added stay; the rest go one by one.
        std::unordered_set<const TableItem*> going;
        for (const Ref<TableItem>& item : made) going.insert(item.get());
        bool added = false;
        items.forEachMade(0, static_cast<size_t>(slotCount()),
                          [&](size_t, TableItem* item) { added = added || !going.count(item); });
        if (added) {
            for (int row = nativeCount(); row-- > 0 && !isDisposed();) {
                if (TableItem* item = itemAt(row); !item || going.count(item)) removeOneRow(row);
            }
            rethrowPending();
            return;
        }
    }
    setDeferResize(true);
    LRESULT done = TRUE;
    if (countAfterCall >= 0) {
        // The list is still walking the rows it counted (see countAfterCall).
        countAfterCall = 0;
    } else {
        FlagScope changing(itemsChanging), quiet(suppressSelectionEvents);
        done = send(LVM_DELETEALLITEMS);
    }
    if (!done) {
        setDeferResize(false);
        error(KIT::ERROR_ITEM_NOT_REMOVED);
    }
    setTableEmpty();
    setDeferResize(false);
    rethrowPending();
}

void Table::setTableEmpty() {
    if (itemImageList) {
        // The control keeps the image size until it is given another list.
        internal::win32::UniqueImageList temporary(ImageList_Create(1, 1, 0, 0, 0));
        send(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(temporary.get()));
        send(LVM_SETIMAGELIST, LVSIL_SMALL, 0);
        if (headerImageList && headerHandle) {
            SendMessageW(headerHandle, HDM_SETIMAGELIST, HDSIL_NORMAL,
                         reinterpret_cast<LPARAM>(headerImageList->getHandle()));
        }
        display->releaseImageList(itemImageList.get());
        itemImageList = nullptr;
        if (itemHeight != -1) applyItemHeight(false);
    }
    Control* control = findBackgroundControl();
    if (!control) control = this;
    if (!hooksOwnerDraw() && !control->getBackgroundImage()) {
        setCustomDraw(false);
        setBackgroundTransparent(false);
        if (OS::COMCTL32_MAJOR < 6) style &= ~KIT::DOUBLE_BUFFERED;
    }
    items.assign(MIN_SLOTS);
    if (columnCount == 0) {
        send(LVM_SETCOLUMNWIDTH, 0, 0);
        (void)setScrollWidth(nullptr, false);
    }
}

void Table::setItemCount(int count) {
    checkWidget();
    // No more rows than the list view can place by pixel. An empty list view
    // has no row height yet: a virtual one is given a row to measure, which
    // costs nothing native.
    int rowHeight = nativeRowHeight();
    if (rowHeight <= 0 && (style & KIT::VIRTUAL) && nativeCount() == 0) {
        send(LVM_SETITEMCOUNT, 1, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
        rowHeight = nativeRowHeight();
        send(LVM_SETITEMCOUNT, 0, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    }
    count = std::clamp(count, 0, rows::mostRows(rowHeight));
    const int itemCount = nativeCount();
    if (count == itemCount) return;
    const bool isVirtual = (style & KIT::VIRTUAL) != 0;
    // A normal table makes an item per row: a count whose items cannot fit
    // in memory is refused before any is made.
    if (!isVirtual && !rows::fitInMemory(int64_t{count} - itemCount, sizeof(TableItem) + sizeof(Ref<TableItem>)))
        error(KIT::ERROR_ITEM_NOT_ADDED);
    setDeferResize(true);
    if (!isVirtual) setRedraw(false);
    // A virtual table's rows dropped have no item but those made: only
    // they are walked, not every row dropped.
    int walked = isVirtual ? count : itemCount;
    const auto alive = keepAlive(this);  // Dispose listeners may dispose the table
    if (count < itemCount && disposeListenersMayRun(madeItems(count, itemCount))) {
        // Each row past the count is taken where the listeners leave it; the
        // count is then what remains, rows they added or removed included.
        std::vector<std::pair<int, Ref<TableItem>>> targets;
        for (int row = count; row < itemCount; ++row) targets.emplace_back(count, Ref<TableItem>(getItemForIndex(row)));
        if (!releaseAndRemove(targets)) {
            rethrowPending();
            return;
        }
        count = walked = nativeCount();
    } else if (isVirtual) {
        for (const Ref<TableItem>& item : madeItems(count, itemCount)) {
            if (!item->isDisposed()) item->release(false);
        }
    }
    int row = count;
    for (; row < walked; ++row) {
        if (Ref<TableItem> item = Ref<TableItem>(itemAt(row)); item && !item->isDisposed()) item->release(false);
        FlagScope changing(itemsChanging), quiet(suppressSelectionEvents);
        if (!send(LVM_DELETEITEM, static_cast<WPARAM>(count))) break;
    }
    if (row < walked) {
        if (!isVirtual) setRedraw(true);
        setDeferResize(false);
        error(KIT::ERROR_ITEM_NOT_REMOVED);
    }
    // A virtual table makes its slots as rows are first needed, so a count
    // costs nothing per row; a normal table holds every row's item.
    const size_t slots = isVirtual ? std::min(items.size(), roundedSlots(static_cast<size_t>(count)))
                                   : roundedSlots(static_cast<size_t>(count));
    items.empty(static_cast<size_t>(std::min(count, nativeCount())), items.size());
    items.resize(std::max(slots, MIN_SLOTS));
    if (isVirtual && countAfterCall >= 0) {
        // The list is still walking the rows it counted: it is told once
        // its call returns.
        countAfterCall = count;
    } else if (isVirtual) {
        send(LVM_SETITEMCOUNT, static_cast<WPARAM>(count), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
        if (count == 0 && itemCount != 0) InvalidateRect(handle, nullptr, TRUE);
    } else {
        for (int i = nativeCount(); i < count; ++i) TableItem::make(this, 0, i, true);
        setRedraw(true);
    }
    if (itemCount == 0) (void)setScrollWidth(nullptr, false);
    setDeferResize(false);
    rethrowPending();
}

int Table::getItemCount() {
    checkWidget();
    return nativeCount();
}

Ref<TableItem> Table::getItem(int index) {
    checkWidget();
    if (index < 0 || index >= nativeCount()) error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    return Ref<TableItem>(getItemForIndex(index));
}

std::vector<Ref<TableItem>> Table::getItems() {
    checkWidget();
    const int count = nativeCount();
    std::vector<Ref<TableItem>> result;
    result.reserve(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) result.emplace_back(getItemForIndex(row));
    return result;
}

int Table::indexOf(TableItem* item) {
    checkWidget();
    if (!item) error(KIT::ERROR_ARGUMENT_NULL);
    const int count = nativeCount();
    if (lastIndexOf >= 1 && lastIndexOf < count - 1) {
        if (itemAt(lastIndexOf) == item) return lastIndexOf;
        if (itemAt(lastIndexOf + 1) == item) return ++lastIndexOf;
        if (itemAt(lastIndexOf - 1) == item) return --lastIndexOf;
    }
    // Rows past the slots, and pages of rows never made, have no item
    // object: only the slots made are searched.
    const long long row = items.find(item, static_cast<size_t>(slotCount()), lastIndexOf >= count / 2);
    if (row < 0) return -1;
    return lastIndexOf = static_cast<int>(row);
}

Ref<TableItem> Table::getItemAtPoint(const graphics::Point* point) {
    checkWidget();
    if (!point) error(KIT::ERROR_ARGUMENT_NULL);
    if (nativeCount() == 0) return nullptr;
    LVHITTESTINFO info{};
    info.pt = {point->x, point->y};
    if (!(style & KIT::FULL_SELECTION) && hooksMeasureItem()) {
        send(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&info));
        if (info.iItem == -1) {
            RECT icon{};
            if (itemRect(0, LVIR_ICON, &icon)) {
                info.pt.x = icon.left;
                send(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&info));
            }
        }
        if (info.iItem != -1 && info.iSubItem == 0 && hitTestMeasured(info.iItem, point->x, point->y)) {
            return Ref<TableItem>(getItemForIndex(info.iItem));
        }
        return nullptr;
    }
    send(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
    if (info.iItem == -1) return nullptr;
    if (info.iItem == 0 && headerHandle && !(GetWindowLongPtrW(handle, GWL_STYLE) & LVS_NOCOLUMNHEADER)) {
        POINT screen = info.pt;
        ClientToScreen(handle, &screen);
        RECT header{};
        GetWindowRect(headerHandle, &header);
        if (PtInRect(&header, screen)) return nullptr;
    }
    return Ref<TableItem>(getItemForIndex(info.iItem));
}

// ---- Virtual data --------------------------------------------------------------------------------

bool Table::checkData(TableItem* item, bool redraw) {
    if (!(style & KIT::VIRTUAL) || item->cached) return true;
    return checkDataAt(item, indexOf(item), redraw);
}

bool Table::checkDataAt(TableItem* item, int index, bool redraw) {
    if (!(style & KIT::VIRTUAL) || item->cached) return true;
    item->cached = true;  // a request made while SetData runs does nothing
    const auto itemAlive = keepAlive(item);  // SetData listeners may dispose the item
    const auto alive = keepAlive(this);  // SetData listeners may dispose the table
    auto event = make<Event>();
    event->item = item;
    event->index = index;
    TableItem* oldRequest = dataRequestItem;
    dataRequestItem = item;
    try {
        sendEventRecord(KIT::SetData, event);
    } catch (...) {
        dataRequestItem = oldRequest;
        throw;
    }
    dataRequestItem = oldRequest;
    if (isDisposed() || item->isDisposed()) return false;
    if (redraw && !setScrollWidth(item, false)) item->redraw();
    return true;
}

bool Table::clearRow(int row) {
    TableItem* item = itemAt(row);
    if (!item || item == dataRequestItem) return false;
    item->clear();
    if (!(style & KIT::VIRTUAL) && item->cached) {
        LVITEMW lvItem{};
        lvItem.mask = LVIF_TEXT | LVIF_INDENT;
        lvItem.iItem = row;
        lvItem.pszText = LPSTR_TEXTCALLBACKW;
        send(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&lvItem));
        item->cached = false;
    }
    return true;
}

void Table::redrawRows(int start, int end) {
    if (dataRequestItem || drawCount != 0 || !windowVisible()) return;
    // Only the rows shown (and the one partly shown below them) are drawn
    // again: the list view walks every row of the range it is given, which
    // in a virtual table may be a hundred million.
    const int top = std::max(static_cast<int>(send(LVM_GETTOPINDEX)), 0);
    const int64_t shown = int64_t{top} + std::max(static_cast<int>(send(LVM_GETCOUNTPERPAGE)), 0);
    start = std::max(start, top);
    end = static_cast<int>(std::min<int64_t>(end, shown));
    if (start <= end) send(LVM_REDRAWITEMS, static_cast<WPARAM>(start), end);
}

void Table::checkRange(int start, int end) {
    if (start < 0 || end >= nativeCount()) error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
}

void Table::clear(int index) {
    checkWidget();
    checkRange(index, index);
    TableItem* item = itemAt(index);
    clearRow(index);
    redrawRows(index, index);
    if (item) (void)setScrollWidth(item, false);
}

void Table::clearRange(int start, int end) {
    checkWidget();
    if (start > end) return;
    checkRange(start, end);
    if (start == 0 && end == nativeCount() - 1) {
        clearAll();
        return;
    }
    bool cleared = false;
    for (int row : madeRows(start, end + 1)) cleared |= clearRow(row);
    if (!cleared) return;
    redrawRows(start, end);
    (void)setScrollWidth(start == end ? itemAt(start) : nullptr, false);
}

void Table::clearIndices(const std::vector<int>& indices) {
    checkWidget();
    if (indices.empty()) return;
    const int count = nativeCount();
    for (int row : indices) {
        if (row < 0 || row >= count) error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    }
    bool cleared = false;
    for (int row : indices) {
        cleared |= clearRow(row);
        if (itemAt(row)) redrawRows(row, row);
    }
    if (cleared) (void)setScrollWidth(nullptr, false);
}

void Table::clearAll() {
    checkWidget();
    const int count = nativeCount();
    bool cleared = false;
    for (int row : madeRows(0, slotCount())) cleared |= clearRow(row);
    if (!cleared) return;
    redrawRows(0, count - 1);
    (void)setScrollWidth(nullptr, false);
}

// ---- Selection -----------------------------------------------------------------------------------

void Table::select(int index) {
    checkWidget();
    if (index >= 0) setItemState(index, LVIS_SELECTED, LVIS_SELECTED);
}

bool Table::clampSelectRange(int* start, int* end) {
    if (*end < 0 || *start > *end || ((style & KIT::SINGLE) && *start != *end)) return false;
    const int count = nativeCount();
    if (count == 0 || *start >= count) return false;
    *start = std::max(*start, 0);
    *end = std::min(*end, count - 1);
    return true;
}

void Table::selectRange(int start, int end) {
    checkWidget();
    if (!clampSelectRange(&start, &end)) return;
    if (start == 0 && end == nativeCount() - 1) {
        setItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
        return;
    }
    const DrawnOnce once(this, int64_t{end} - start + 1);
    for (int row = start; row <= end; ++row) setItemState(row, LVIS_SELECTED, LVIS_SELECTED);
}

// The list view repaints each row whose selection changes, a round trip to
// the window server per row (a minute and a half for a million): more rows
// than a screen holds change with its drawing off and are drawn once after.
Table::DrawnOnce::DrawnOnce(Table* table, int64_t rows)
    : table(table), quiet(rows > ROWS_DRAWN_EACH && table->drawCount == 0) {
    if (quiet) table->setRedraw(false);
}

Table::DrawnOnce::~DrawnOnce() {
    if (quiet && !table->isDisposed()) table->setRedraw(true);
}

void Table::selectIndices(const std::vector<int>& indices) {
    checkWidget();
    if (indices.empty() || ((style & KIT::SINGLE) && indices.size() > 1)) return;
    for (auto it = indices.rbegin(); it != indices.rend(); ++it) {
        if (*it >= 0) setItemState(*it, LVIS_SELECTED, LVIS_SELECTED);
    }
}

void Table::selectAll() {
    checkWidget();
    if (style & KIT::SINGLE) return;
    setItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
}

void Table::deselect(int index) {
    checkWidget();
    if (index >= 0) setItemState(index, 0, LVIS_SELECTED);
}

void Table::deselectRange(int start, int end) {
    checkWidget();
    deselectSelected(start, end);
}

void Table::deselectIndices(const std::vector<int>& indices) {
    checkWidget();
    for (int row : indices) {
        if (row >= 0) setItemState(row, 0, LVIS_SELECTED);
    }
}

void Table::deselectAll() {
    checkWidget();
    deselectSelected(0, INT_MAX);
}

void Table::deselectSelected(int start, int end) {
    // A virtual list may have millions of rows, and the list view deselects
    // all of them one by one: only the selected rows are walked, from the
    // top until every one has been seen or the range ends (past the last one
    // the list view would look through every row left). Every row selected
    // and in the range is one call.
    int left = static_cast<int>(send(LVM_GETSELECTEDCOUNT));
    if (left == 0) return;
    if (start <= 0 && end >= nativeCount() - 1 && left == nativeCount()) {
        setItemState(-1, 0, LVIS_SELECTED);
        return;
    }
    const DrawnOnce once(this, left);
    for (int row = nextRow(-1, LVNI_SELECTED); row != -1 && row <= end;
         row = left > 0 ? nextRow(row, LVNI_SELECTED) : -1) {
        --left;
        if (row >= start) setItemState(row, 0, LVIS_SELECTED);
    }
}

void Table::setFocusIndex(int index) {
    if (index < 0) return;
    setItemState(index, LVIS_FOCUSED, LVIS_FOCUSED);
    send(LVM_SETSELECTIONMARK, 0, index);
}

void Table::setSelectionIndex(int index) {
    checkWidget();
    deselectAll();
    select(index);
    if (index != -1) setFocusIndex(index);
    showSelection();
}

void Table::setSelectionRange(int start, int end) {
    checkWidget();
    deselectAll();
    if (!clampSelectRange(&start, &end)) return;
    selectRange(start, end);
    setFocusIndex(start);
    showSelection();
}

void Table::setSelectionIndices(const std::vector<int>& indices) {
    checkWidget();
    deselectAll();
    if (indices.empty() || ((style & KIT::SINGLE) && indices.size() > 1)) return;
    selectIndices(indices);
    if (indices.front() != -1) setFocusIndex(indices.front());
    showSelection();
}

void Table::setSelection(TableItem* item) {
    checkWidget();
    if (!item) error(KIT::ERROR_ARGUMENT_NULL);
    setSelectionItems({item});
}

void Table::setSelectionItems(const std::vector<TableItem*>& selection) {
    checkWidget();
    deselectAll();
    if (selection.empty() || ((style & KIT::SINGLE) && selection.size() > 1)) return;
    int focus = -1;
    for (auto it = selection.rbegin(); it != selection.rend(); ++it) {
        const int index = indexOf(*it);
        if (index != -1) {
            select(index);
            focus = index;
        }
    }
    if (focus != -1) setFocusIndex(focus);
    showSelection();
}

bool Table::isSelected(int index) {
    checkWidget();
    LVITEMW lvItem{};
    lvItem.mask = LVIF_STATE;
    lvItem.stateMask = LVIS_SELECTED;
    lvItem.iItem = index;
    return send(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&lvItem)) && (lvItem.state & LVIS_SELECTED);
}

int Table::getSelectionCount() {
    checkWidget();
    return static_cast<int>(send(LVM_GETSELECTEDCOUNT));
}

std::vector<int> Table::getSelectionIndices() {
    checkWidget();
    std::vector<int> result;
    // One search per selected row: a search past the last one walks every
    // row left. The list view searches row by row from the top: a single
    // selected row that has the focus is asked directly.
    const int count = static_cast<int>(send(LVM_GETSELECTEDCOUNT));
    if (count == 1) {
        if (const int row = onlySelectedFocus(); row != -1) return {row};
    }
    for (int row = -1; static_cast<int>(result.size()) < count;) {
        row = nextRow(row, LVNI_SELECTED);
        if (row == -1) break;
        result.push_back(row);
    }
    return result;
}

std::vector<Ref<TableItem>> Table::getSelection() {
    checkWidget();
    std::vector<Ref<TableItem>> result;
    for (int row : getSelectionIndices()) result.emplace_back(getItemForIndex(row));
    return result;
}

int Table::getSelectionIndex() {
    checkWidget();
    // The selected rows are searched no further than the last (see
    // getSelectionIndices).
    int left = static_cast<int>(send(LVM_GETSELECTEDCOUNT));
    if (left <= 0) return -1;
    const int focus = nextRow(-1, LVNI_FOCUSED);
    if (focus != -1 && rowSelected(focus)) return focus;
    const int first = nextRow(-1, LVNI_SELECTED);
    if (focus == first) return first;
    for (int row = first; row != -1; row = --left > 0 ? nextRow(row, LVNI_SELECTED) : -1) {
        if (row == focus) return focus;
    }
    return first;
}

bool Table::rowSelected(int row) const {
    return (send(LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) & LVIS_SELECTED) != 0;
}

int Table::onlySelectedFocus() const {
    const int focus = nextRow(-1, LVNI_FOCUSED);
    return focus != -1 && rowSelected(focus) ? focus : -1;
}

int Table::getFocusIndex() { return nextRow(-1, LVNI_FOCUSED); }

int Table::getTopIndex() {
    checkWidget();
    return std::max(static_cast<int>(send(LVM_GETTOPINDEX)), 0);
}

void Table::setTopIndex(int index) {
    checkWidget();
    const int top = static_cast<int>(send(LVM_GETTOPINDEX));
    if (index == top) return;
    if (send(LVM_GETCOUNTPERPAGE) <= 0) {
        // No whole row fits: scrolling by rows cannot reach it.
        send(LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), TRUE);
        if (send(LVM_GETTOPINDEX) != index) send(LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), TRUE);
        return;
    }
    RECT rect{};
    if (!itemRect(0, LVIR_BOUNDS, &rect)) return;
    // A distance past the end of int scrolls as far as the list goes.
    send(LVM_SCROLL, 0, kithelper::clampToInt((int64_t{index} - top) * (rect.bottom - rect.top)));
}

void Table::showIndex(int index) {
    if (send(LVM_GETCOUNTPERPAGE) <= 0) {
        send(LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), TRUE);
        if (send(LVM_GETTOPINDEX) != index) send(LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), TRUE);
        return;
    }
    send(LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE);
}

void Table::showItem(TableItem* item) {
    checkWidget();
    if (!item) error(KIT::ERROR_ARGUMENT_NULL);
    if (item->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    const int index = indexOf(item);
    if (index != -1) showIndex(index);
}

void Table::showSelection() {
    checkWidget();
    const LRESULT selected = send(LVM_GETSELECTEDCOUNT);
    if (selected == 0) return;
    int row = selected == 1 ? onlySelectedFocus() : -1;
    if (row == -1) row = nextRow(-1, LVNI_SELECTED);
    if (row != -1) showIndex(row);
}

// ---- Release -------------------------------------------------------------------------------------

void Table::releaseChildren(bool destroy) {
    releaseEvery([this] { return items.made(); });
    items.clear();
    releaseEvery([this] { return std::vector<Ref<TableColumn>>(columns); });
    columns.clear();
    columnCount = 0;
    Composite::releaseChildren(destroy);
}

void Table::releaseWidget() {
    Composite::releaseWidget();
    customDraw = false;
    dataRequestItem = nullptr;
    sortColumn = nullptr;
    if (itemImageList) {
        if (handle) send(LVM_SETIMAGELIST, LVSIL_SMALL, 0);
        display->releaseImageList(itemImageList.get());
    }
    if (headerImageList) {
        if (headerHandle) SendMessageW(headerHandle, HDM_SETIMAGELIST, HDSIL_NORMAL, 0);
        display->releaseImageList(headerImageList.get());
    }
    itemImageList = headerImageList = nullptr;
    if (handle) {
        // The check-box images were made by the table: destroyed with it.
        internal::win32::UniqueImageList stateList(
            reinterpret_cast<HIMAGELIST>(send(LVM_SETIMAGELIST, LVSIL_STATE, 0)));
        // The list's own tip window belongs to the table's shell, not to the
        // list: left alone, it would stay until the shell goes.
        if (HWND tips = reinterpret_cast<HWND>(send(LVM_SETTOOLTIPS, 0, 0))) DestroyWindow(tips);
    }
    if (headerToolTipHandle) DestroyWindow(headerToolTipHandle);
    headerToolTipHandle = nullptr;
}

void Table::releaseHandle() {
    if (listCalls > 0 && handle && !destroyAfterCall) {
        // Released from a listener the list's paint or data request, or a
        // header notification, called (with the table or with its shell):
        // the list (or header) goes on with what it was walking once the
        // listener returns, and destroying it now,
        // or with its parent, would take them from under it. It leaves its
        // parent, hidden, and is destroyed when its call returns (ListCall).
        destroyAfterCall = handle;
        ShowWindow(handle, SW_HIDE);
        SetParent(handle, HWND_MESSAGE);
    }
    Composite::releaseHandle();
    headerHandle = nullptr;
}

void Table::destroyWidget() {
    if (listCalls == 0) return Composite::destroyWidget();
    releaseHandle();
    rethrowPending();
}

}  // namespace kit::widgets
