// Tree: the frame and header windows, columns and their order, horizontal
// scrolling through the frame, sorting, the header's notifications and the
// tool-tip windows.
#include <algorithm>
#include <climits>
#include <cstring>

#include "kit/KIT.h"
#include "kit/graphics/Image.h"
#include "kit/widgets/ImageList.h"
#include "kit/internal/win32/Messages.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/HeldResources.h"
#include "kit/widgets/HeaderToolTips.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeColumn.h"
#include "kit/widgets/TreeItem.h"
#include "kit/kithelper/Saturating.h"
#include "kit/kithelper/Scopes.h"

namespace kit::widgets {

using kit::internal::win32::OS;

namespace {
// Returns the header item's rectangle in header coordinates, or an all-zero rectangle when there
// is no header or the header rejects the index, so callers can use the result without a further
// check.
RECT headerItemRect(HWND header, int index) {
    RECT rect{};
    if (!header ||
        !SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect))) {
        return RECT{};
    }
    return rect;
}

// The tree whose children TVM_SORTCHILDRENCB is sorting (display thread only).
Tree* SortingTree = nullptr;
}  // namespace

// Builds the frame and header around the tree on first need: the frame takes the tree's place and
// size in the parent, the header starts hidden inside the frame, and the tree is moved into the
// frame. Later code scrolls horizontally by moving the tree and header within the frame.
void Tree::createParent() {
    forceResize();
    RECT rect{};
    GetWindowRect(handle, &rect);
    // The window rectangle is in screen coordinates; mapping its two corners into the parent gives
    // the place the frame must take.
    MapWindowPoints(nullptr, parent->getHandle(), reinterpret_cast<POINT*>(&rect), 2);
    const LONG_PTR treeStyle = GetWindowLongPtrW(handle, GWL_STYLE);
    DWORD frameStyle = static_cast<DWORD>(Composite::widgetStyle()) & ~WS_VISIBLE;
    if (treeStyle & WS_CLIPSIBLINGS) frameStyle |= WS_CLIPSIBLINGS;
    frameHandle = CreateWindowExW(static_cast<DWORD>(widgetExtStyle()), Scrollable::windowClass().c_str(), nullptr,
                                  frameStyle, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                                  parent->getHandle(), nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!frameHandle) error(KIT::ERROR_NO_MORE_HANDLES);
    // Each new window's ID is set to its own handle, so a notification's sender can be matched by
    // its ID.
    SetWindowLongPtrW(frameHandle, GWLP_ID, reinterpret_cast<LONG_PTR>(frameHandle));
    DWORD headerExStyle = 0;
    if (OS::WIN32_VERSION >= OS::makeVersion(4, 10)) {
        headerExStyle = WS_EX_NOINHERITLAYOUT;
        if (style & KIT::RIGHT_TO_LEFT) headerExStyle |= WS_EX_LAYOUTRTL;
    }
    headerHandle = CreateWindowExW(headerExStyle, WC_HEADERW, nullptr,
                                   WS_CHILD | WS_CLIPSIBLINGS | HDS_BUTTONS | HDS_FULLDRAG | HDS_DRAGDROP | HDS_HIDDEN,
                                   0, 0, 0, 0, frameHandle, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!headerHandle) error(KIT::ERROR_NO_MORE_HANDLES);
    SetWindowLongPtrW(headerHandle, GWLP_ID, reinterpret_cast<LONG_PTR>(headerHandle));
    // The frame and header share the tree's input-method context, so typing in them uses the same
    // composition state.
    if (OS::IsDBLocale && OS::ImmGetContext && OS::ImmAssociateContext && OS::ImmReleaseContext) {
        HIMC context = OS::ImmGetContext(handle);
        OS::ImmAssociateContext(frameHandle, context);
        OS::ImmAssociateContext(headerHandle, context);
        OS::ImmReleaseContext(handle, context);
    }
    if (HFONT treeFont = reinterpret_cast<HFONT>(send(WM_GETFONT))) {
        SendMessageW(headerHandle, WM_SETFONT, reinterpret_cast<WPARAM>(treeFont), 0);
    }
    HWND before = GetWindow(handle, GW_HWNDPREV);
    // Placing the frame after the window that preceded the tree keeps the tree's stacking place
    // among its siblings; with no such window the frame goes to the top.
    setWindowPos(frameHandle, before ? before : HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    // A page of nMax + 1 is larger than the whole range, which makes the frame's own scroll bars
    // hidden until columns need them.
    for (int bar : {SB_HORZ, SB_VERT}) {
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_RANGE | SIF_PAGE;
        GetScrollInfo(frameHandle, bar, &info);
        info.nPage = static_cast<UINT>(info.nMax + 1);
        SetScrollInfo(frameHandle, bar, &info, TRUE);
    }
    look.customDrawOn = true;
    deregister();
    if (treeStyle & WS_VISIBLE) ShowWindow(frameHandle, SW_SHOW);
    // Focus is moved to the frame while the tree is reparented and then given back, so a focused
    // tree is still focused afterwards.
    const bool hadFocus = GetFocus() == handle;
    if (hadFocus) SetFocus(frameHandle);
    SetParent(handle, frameHandle);
    if (hadFocus) SetFocus(handle);
    // The control was deregistered before SetParent and is registered and subclassed again
    // afterwards; any error held back during these steps is raised only at the end.
    registerControl();
    subclass();
    rethrowPending();
}

// HDM_ORDERTOINDEX with order 0 gives the index of the leftmost shown column; with columns {2,0,1}
// in display order it returns 2. No header or an out-of-range answer gives 0.
int Tree::firstColumnShown() const {
    if (!headerHandle) return 0;
    const LRESULT index = SendMessageW(headerHandle, HDM_ORDERTOINDEX, 0, 0);
    return index < 0 || index >= columnCount ? 0 : static_cast<int>(index);
}

TreeColumn* Tree::columnAt(int index) const {
    // Indexes come from the header control: check them before use.
    if (index < 0 || index >= columnCount) return nullptr;
    return columns[static_cast<size_t>(index)].get();
}

// Repaints the tree from the column's left edge either to its right edge or, when toRightEdge is
// set, to the right of the client area; forceResize first makes the header rectangles current.
void Tree::invalidateColumn(int index, bool toRightEdge) {
    forceResize();
    RECT header = headerItemRect(headerHandle, index);
    RECT rect{};
    GetClientRect(handle, &rect);
    rect.left = header.left;
    if (!toRightEdge) rect.right = header.right;
    InvalidateRect(handle, &rect, TRUE);
}

// Negative positions are clamped to 0; updateScrollWidth then moves the header and tree to match
// the new scroll position.
void Tree::scrollFrameTo(int left) {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_POS;
    info.nPos = std::max(0, left);
    SetScrollInfo(frameHandle, SB_HORZ, &info, TRUE);
    updateScrollWidth();
}

bool Tree::findCellAtMessagePos(TreeItem** item, int* column, RECT* content) {
    const DWORD pos = GetMessagePos();
    // GetMessagePos packs screen coordinates of the last message; the signed words keep negative
    // coordinates on monitors left of or above the primary one.
    POINT pt{OS::getSignedLowWord(pos), OS::getSignedHighWord(pos)};
    ScreenToClient(handle, &pt);
    RECT cell{};
    return findCell(pt.x, pt.y, item, column, &cell, content);
}

// Returns 0 when there is no header or the index is not one of its items.
int Tree::headerItemWidth(int index) const {
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    if (!headerHandle ||
        !SendMessageW(headerHandle, HDM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item))) {
        return 0;
    }
    return item.cxy;
}

// Inserts a column at 0..columnCount inclusive: the header is created first, every item gets a
// slot for the new column, then the header item is added. The columns vector holds spare null
// slots past columnCount and grows by 4 when full.
void Tree::createColumn(TreeColumn* column, int index) {
    if (!headerHandle) createParent();
    if (index < 0 || index > columnCount) error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    if (columnCount == static_cast<int>(columns.size())) columns.resize(columns.size() + 4);
    for (const Ref<TreeItem>& item : items) {
        if (item) item->insertColumn(index, columnCount);
    }
    // Inserting shifts the vector one longer; popping the last entry drops a spare null slot, so
    // the vector's size stays the same.
    columns.insert(columns.begin() + index, Ref<TreeColumn>(column));
    columns.pop_back();
    ++columnCount;
    HDITEMW hdItem{};
    hdItem.mask = HDI_TEXT | HDI_FORMAT;
    wchar_t empty[1] = {0};
    hdItem.pszText = empty;
    const int bits = column->getStyle();
    // When several alignment bits are set, the last test wins: RIGHT over CENTER over LEFT.
    if (bits & KIT::LEFT) hdItem.fmt = HDF_LEFT;
    if (bits & KIT::CENTER) hdItem.fmt = HDF_CENTER;
    if (bits & KIT::RIGHT) hdItem.fmt = HDF_RIGHT;
    SendMessageW(headerHandle, HDM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&hdItem));
    // With the first column the tree stops its own horizontal scrolling (TVS_NOHSCROLL) and the
    // frame scrolls instead; item tool tips are created and their delays reset to the defaults
    // with TTDT_AUTOMATIC and -1.
    if (columnCount == 1) {
        scrollWidth = 0;
        if (style & KIT::H_SCROLL) {
            SetWindowLongPtrW(handle, GWL_STYLE, GetWindowLongPtrW(handle, GWL_STYLE) | TVS_NOHSCROLL);
        }
        if (send(TVM_GETCOUNT) != 0) ShowScrollBar(handle, SB_HORZ, FALSE);
        createItemToolTips();
        if (itemToolTipHandle) SendMessageW(itemToolTipHandle, TTM_SETDELAYTIME, TTDT_AUTOMATIC, -1);
    }
    updateScrollWidth();
    updateImageList();
    updateScrollBar();
    if (columnCount == 1 && send(TVM_GETCOUNT) != 0) InvalidateRect(handle, nullptr, TRUE);
    if (headerToolTipHandle) addHeaderToolTip(column, index);
}

// An id of 0 means no tool was added; the column then keeps hasToolTip false, and
// updateHeaderToolTips tries again later.
void Tree::addHeaderToolTip(TreeColumn* column, int index) {
    if (const int id = addHeaderTool(this, headerToolTipHandle, headerHandle, index)) {
        column->toolTipId = id;
        column->hasToolTip = true;
    }
}

// Removes a column and shifts every item's cells to match. The removed column's display position
// and rectangle are read before the header item is deleted, since neither can be read afterwards.
void Tree::destroyColumn(TreeColumn* column) {
    if (!headerHandle) error(KIT::ERROR_ITEM_NOT_REMOVED);
    const int index = indexOfColumn(column);
    if (index < 0) error(KIT::ERROR_ITEM_NOT_REMOVED);
    std::vector<int> order = getColumnOrder();
    const int orderIndex = static_cast<int>(std::find(order.begin(), order.end(), index) - order.begin());
    RECT removedRect = headerItemRect(headerHandle, index);
    if (!SendMessageW(headerHandle, HDM_DELETEITEM, static_cast<WPARAM>(index), 0)) error(KIT::ERROR_ITEM_NOT_REMOVED);
    // Erasing and then pushing a null entry keeps the vector's size, with the freed slot at the
    // end.
    columns.erase(columns.begin() + index);
    columns.push_back(nullptr);
    --columnCount;
    for (const Ref<TreeItem>& item : items) {
        if (item) item->removeColumn(index, columnCount);
    }
    if (columnCount > 0) {
        // When column 0 goes, the new column 0 is made left-aligned both in its style bits and in
        // the header item's format.
        if (index == 0) {
            TreeColumn* first = columns[0].get();
            first->style = (first->style & ~(KIT::LEFT | KIT::CENTER | KIT::RIGHT)) | KIT::LEFT;
            HDITEMW hdItem{};
            hdItem.mask = HDI_FORMAT;
            SendMessageW(headerHandle, HDM_GETITEMW, 0, reinterpret_cast<LPARAM>(&hdItem));
            hdItem.fmt &= ~(HDF_CENTER | HDF_RIGHT);
            SendMessageW(headerHandle, HDM_SETITEMW, 0, reinterpret_cast<LPARAM>(&hdItem));
        }
        RECT client{};
        GetClientRect(handle, &client);
        client.left = removedRect.left;
        InvalidateRect(handle, &client, TRUE);
    } else {
        scrollWidth = 0;
        if (!hooksMeasureItem() && (style & KIT::H_SCROLL)) {
            SetWindowLongPtrW(handle, GWL_STYLE, GetWindowLongPtrW(handle, GWL_STYLE) & ~TVS_NOHSCROLL);
            InvalidateRect(handle, nullptr, TRUE);
        }
        if (itemToolTipHandle) SendMessageW(itemToolTipHandle, TTM_SETDELAYTIME, TTDT_INITIAL, 0);
    }
    updateScrollWidth();
    updateImageList();
    updateScrollBar();
    // Every column from the removed one's display position onward moved left: tools are updated
    // first, then Move is sent. A removed column not found in the order gives an orderIndex past
    // the end, and the loop does nothing.
    if (columnCount > 0) {
        // Every moved tool is in place before the first Move listener runs.
        std::vector<int> newOrder = getColumnOrder();
        std::vector<Ref<TreeColumn>> moved;
        for (size_t i = static_cast<size_t>(std::max(orderIndex, 0)); i < newOrder.size(); ++i) {
            Ref<TreeColumn> next(columnAt(newOrder[i]));
            if (!next || next->isDisposed()) continue;
            next->updateToolTip(newOrder[i]);
            moved.push_back(next);
        }
        for (const Ref<TreeColumn>& next : moved) {
            if (!next->isDisposed()) next->sendEventType(KIT::Move);
        }
    }
    if (headerToolTipHandle && column->hasToolTip) {
        // A column's header tool goes with the column.
        removeHeaderTool(headerToolTipHandle, headerHandle, column->toolTipId);
        column->hasToolTip = false;
    }
}

// Returns the column at a creation index, not a display position; getColumnOrder maps between the
// two.
Ref<TreeColumn> Tree::getColumn(int index) {
    checkWidget();
    if (index < 0 || index >= columnCount) error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    return columns[static_cast<size_t>(index)];
}

int Tree::getColumnCount() {
    checkWidget();
    return columnCount;
}

std::vector<Ref<TreeColumn>> Tree::getColumns() {
    checkWidget();
    // Only the first columnCount slots are copied; the spare null slots after them are left out.
    return std::vector<Ref<TreeColumn>>(columns.begin(), columns.begin() + columnCount);
}

// Returns -1 for a column that is not one of this tree's columns.
int Tree::indexOfColumn(TreeColumn* column) {
    checkWidget();
    if (!column) error(KIT::ERROR_ARGUMENT_NULL);
    if (column->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    for (int i = 0; i < columnCount; ++i) {
        if (columns[static_cast<size_t>(i)].get() == column) return i;
    }
    return -1;
}

// order[i] is the creation index of the column shown at position i; for example {2,0,1} shows
// column 2 leftmost.
std::vector<int> Tree::getColumnOrder() {
    checkWidget();
    if (columnCount == 0 || !headerHandle) return {};
    std::vector<int> order(static_cast<size_t>(columnCount));
    SendMessageW(headerHandle, HDM_GETORDERARRAY, static_cast<WPARAM>(columnCount),
                 reinterpret_cast<LPARAM>(order.data()));
    return order;
}

// The order must be a permutation of 0..columnCount-1: {1,0,2} is accepted for three columns,
// while {1,1,2} fails as a duplicate and {0,3,1} as out of bounds. An empty tree accepts only an
// empty order.
void Tree::setColumnOrder(const std::vector<int>& order) {
    checkWidget();
    if (columnCount == 0) {
        if (!order.empty()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
        return;
    }
    if (static_cast<int>(order.size()) != columnCount) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    std::vector<bool> seen(static_cast<size_t>(columnCount), false);
    for (int index : order) {
        if (index < 0 || index >= columnCount) error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
        if (seen[static_cast<size_t>(index)]) error(KIT::ERROR_ARGUMENT_NOT_VALID);
        seen[static_cast<size_t>(index)] = true;
    }
    std::vector<int> current = getColumnOrder();
    if (current == order) return;
    // Each column with its place before the change: Move listeners may add,
    // remove or dispose columns, which renumbers the ones after.
    std::vector<std::pair<Ref<TreeColumn>, LONG>> before;
    for (int i = 0; i < columnCount; ++i) {
        before.emplace_back(columns[static_cast<size_t>(i)], headerItemRect(headerHandle, i).left);
    }
    // Only columns whose left edge actually changed get a new tool rectangle and a Move event;
    // with {0,1,2} becoming {1,0,2}, column 2 keeps its place and gets neither.
    SendMessageW(headerHandle, HDM_SETORDERARRAY, static_cast<WPARAM>(columnCount),
                 reinterpret_cast<LPARAM>(order.data()));
    InvalidateRect(handle, nullptr, TRUE);
    updateImageList();
    for (const auto& [column, oldLeft] : before) {
        // A Move listener may dispose a column or the whole tree, so both are checked before each
        // column is handled.
        if (!column || column->isDisposed() || isDisposed()) continue;
        const int index = indexOfColumn(column.get());
        if (index < 0 || headerItemRect(headerHandle, index).left == oldLeft) continue;
        column->updateToolTip(index);
        column->sendEventType(KIT::Move);
    }
}

bool Tree::getHeaderVisible() {
    checkWidget();
    return headerHandle && (GetWindowLongPtrW(headerHandle, GWL_STYLE) & WS_VISIBLE);
}

// The header is created only to be shown; hiding a tree that has none does nothing. The header's
// hidden state is kept in HDS_HIDDEN, and a request that matches it returns early.
void Tree::setHeaderVisible(bool show) {
    checkWidget();
    if (!headerHandle) {
        if (!show) return;
        createParent();
    }
    LONG_PTR bits = GetWindowLongPtrW(headerHandle, GWL_STYLE);
    if (show == ((bits & HDS_HIDDEN) == 0)) return;
    if (show) {
        SetWindowLongPtrW(headerHandle, GWL_STYLE, bits & ~HDS_HIDDEN);
        ShowWindow(headerHandle, SW_SHOW);
    } else {
        SetWindowLongPtrW(headerHandle, GWL_STYLE, bits | HDS_HIDDEN);
        ShowWindow(headerHandle, SW_HIDE);
    }
    // Showing or hiding the header changes the tree's top and height, so the header and tree are
    // laid out again.
    setScrollWidth(scrollWidth);
    updateScrollWidth();
    updateHeaderToolTips();
    updateScrollBar();
}

int Tree::getHeaderHeight() {
    checkWidget();
    if (!headerHandle) return 0;
    RECT rect{};
    GetWindowRect(headerHandle, &rect);
    return rect.bottom - rect.top;
}

// The first image fixes the size of the header's image list and installs it on the header. Later
// images are looked up in that list and added when absent. A missing or disposed image gives
// I_IMAGENONE.
int Tree::imageIndexHeader(graphics::Image* image) {
    if (!live(image)) return I_IMAGENONE;
    if (!headerImageList) {
        graphics::Rectangle bounds = image->getBounds();
        headerImageList = display->getImageList(style & KIT::RIGHT_TO_LEFT, bounds.width, bounds.height);
        const int index = headerImageList->indexOf(image);
        const int result = index == -1 ? headerImageList->add(image) : index;
        SendMessageW(headerHandle, HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(headerImageList->getHandle()));
        updateScrollBar();
        return result;
    }
    const int index = headerImageList->indexOf(image);
    return index == -1 ? headerImageList->add(image) : index;
}

Ref<TreeColumn> Tree::getSortColumn() {
    checkWidget();
    return Ref<TreeColumn>(sortColumn);
}

// The old sort column loses its arrow before the new one gets the current direction. Null clears
// the sort column; a direction of 0 shows no arrow.
void Tree::setSortColumn(TreeColumn* column) {
    checkWidget();
    // A column of another tree would be changed through this one, and
    // outlived by it.
    if (column && (column->isDisposed() || column->parent != this)) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    if (sortColumn && !sortColumn->isDisposed()) sortColumn->setSortDirection(0);
    sortColumn = column;
    if (sortColumn && sortDirection != 0) sortColumn->setSortDirection(sortDirection);
}

int Tree::getSortDirection() {
    checkWidget();
    return sortDirection;
}

void Tree::setSortDirection(int direction) {
    checkWidget();
    // Any value carrying a direction bit is kept as given, as the table does.
    if (direction != 0 && (direction & (KIT::UP | KIT::DOWN)) == 0) return;
    sortDirection = direction;
    if (sortColumn && !sortColumn->isDisposed()) sortColumn->setSortDirection(direction);
}

int Tree::getSortColumnPixel() {
    // A disabled tree shades the sort column from the button face colour instead of its
    // background.
    const int base = IsWindowEnabled(handle) ? getBackgroundPixel() : static_cast<int>(GetSysColor(COLOR_BTNFACE));
    return sortColumnShade(base);
}

void Tree::sort() {
    checkWidget();
    // Virtual trees are not sorted.
    if (style & KIT::VIRTUAL) return;
    sortChildren(TVI_ROOT, false);
}

// Sorts the children of hParent, and their descendants when recurse is set. A tree with 0 or 1
// items is left alone. No direction and UP use the native sort by item text; any other direction
// goes through compareCallback.
void Tree::sortChildren(HTREEITEM hParent, bool recurse) {
    if (send(TVM_GETCOUNT) <= 1) return;
    if (sortDirection == 0 || sortDirection == KIT::UP) {
        send(TVM_SORTCHILDREN, recurse ? 1 : 0, reinterpret_cast<LPARAM>(hParent));
        relinkChildren(hParent, recurse);
        return;
    }
    TVSORTCB sortCb{};
    sortCb.hParent = hParent;
    sortCb.lpfnCompare = &Tree::compareCallback;
    // lParam carries the sort column's index to the callback; with no sort column, column 0 is
    // compared.
    sortCb.lParam = sortColumn ? indexOfColumn(sortColumn) : 0;
    // The callback cannot be given the tree, so it is found through SortingTree; the previous
    // value is put back so a sort started while another is running does not lose the outer tree.
    Tree* oldSorting = SortingTree;
    SortingTree = this;
    send(TVM_SORTCHILDRENCB, recurse ? 1 : 0, reinterpret_cast<LPARAM>(&sortCb));
    SortingTree = oldSorting;
    // The native sort reorders the items, so the children's links are rebuilt after each sort.
    relinkChildren(hParent, recurse);
}

// Each item's lParam is its slot, and lParamSort is the column index set in sortChildren.
int CALLBACK Tree::compareCallback(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort) {
    if (!SortingTree) return 0;
    return SortingTree->compareItems(lParam1, lParam2, static_cast<int>(lParamSort));
}

// Unknown slots compare equal. Column 0 compares the item's own text, other columns their cell
// text; for example "ab" against "abc" gives -1 with UP and 1 with any other direction.
int Tree::compareItems(LPARAM lParam1, LPARAM lParam2, int column) {
    TreeItem* item1 = itemAtSlot(lParam1);
    TreeItem* item2 = itemAtSlot(lParam2);
    if (!item1 || !item2) return 0;
    const std::string& text1 = column == 0 ? item1->text : item1->getTextAt(column);
    const std::string& text2 = column == 0 ? item2->text : item2->getTextAt(column);
    // std::string compares its bytes as unsigned char, shorter prefix first.
    const int order = text1.compare(text2);
    const int sign = order < 0 ? -1 : (order > 0 ? 1 : 0);
    return sortDirection == KIT::UP ? sign : -sign;
}

// The scroll width is the sum of all header item widths, but never less than the width already
// recorded in scrollWidth.
void Tree::updateScrollWidth() {
    if (!headerHandle || !frameHandle) return;
    // Packed to what a MeasureItem listener answered, a column may be as wide
    // as int goes: the sum stops there.
    int width = 0;
    for (int i = 0; i < columnCount; ++i) width = kithelper::saturatingAdd(width, headerItemWidth(i));
    setScrollWidth(std::max(width, scrollWidth));
}

// Sets the frame's horizontal range and lays out the header and tree within the frame. The page is
// the frame's client width plus 1: a 300-pixel client gives page 301 and range 0..width. With no
// columns and no width, both frame bars get a page larger than their range, which hides them.
void Tree::setScrollWidth(int width) {
    if (!headerHandle || !frameHandle) return;
    int left = 0;
    RECT client{};
    GetClientRect(frameHandle, &client);
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    if (columnCount != 0 || width != 0) {
        if (style & KIT::H_SCROLL) {
            info.fMask = SIF_RANGE | SIF_PAGE;
            info.nMin = 0;
            info.nMax = width;
            info.nPage = static_cast<UINT>(client.right - client.left + 1);
            SetScrollInfo(frameHandle, SB_HORZ, &info, TRUE);
            info.fMask = SIF_POS;
            GetScrollInfo(frameHandle, SB_HORZ, &info);
            left = info.nPos;
            GetClientRect(frameHandle, &client);
        }
    } else {
        for (int bar : {SB_HORZ, SB_VERT}) {
            info.fMask = SIF_RANGE | SIF_PAGE;
            GetScrollInfo(frameHandle, bar, &info);
            info.nPage = static_cast<UINT>(info.nMax + 1);
            SetScrollInfo(frameHandle, bar, &info, TRUE);
        }
    }
    // The horizontal bar steps 5 pixels per line and one page per page click.
    if (horizontalBar) {
        horizontalBar->setIncrement(5);
        horizontalBar->setPageIncrement(static_cast<int>(info.nPage));
    }
    WINDOWPOS pos{};
    HDLAYOUT layout{};
    layout.prc = &client;
    layout.pwpos = &pos;
    // HDM_LAYOUT returns the header's place and height for the frame's client area.
    SendMessageW(headerHandle, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
    using kithelper::saturatingAdd, kithelper::saturatingSub;
    // The header moves left by the scroll position and grows by it; with left 40 and a 300-pixel
    // layout width it is placed at x -40 with width 340.
    SetWindowPos(headerHandle, nullptr, saturatingSub(pos.x, left), pos.y, saturatingAdd(pos.cx, left), pos.cy,
                 SWP_NOACTIVATE);
    // The tree sits under the header, shifted left by the scroll position and its border and
    // widened by both borders and a vertical bar. With border 2, bar 17, left 40 and width 300 it
    // starts at x -42 with width 361.
    const int border = (GetWindowLongPtrW(handle, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CXEDGE) : 0;
    const int barWidth = (columnCount != 0 || width != 0) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    const int headerHeight = (GetWindowLongPtrW(headerHandle, GWL_STYLE) & WS_VISIBLE) ? pos.cy : 0;
    // suppressResize is set while the tree is moved, so this move does not start another layout
    // from the tree's resize handling.
    kithelper::FlagScope quiet(suppressResize);
    SetWindowPos(handle, nullptr, saturatingSub(pos.x, saturatingAdd(left, border)), pos.y + headerHeight - border,
                 saturatingAdd(pos.cx, left, 2 * border + barWidth),
                 client.bottom - client.top - headerHeight + 2 * border, SWP_NOACTIVATE | SWP_NOZORDER);
}

// Scrolls the frame until the column's left edge is visible. A column wider than the view counts
// only up to the view's width: with the view at 0..300, a column at 50..600 is checked to 350 and
// the frame scrolls to 49.
void Tree::showColumn(TreeColumn* column) {
    checkWidget();
    if (!column) error(KIT::ERROR_ARGUMENT_NULL);
    if (column->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    if (column->parent != this) return;
    const int index = indexOfColumn(column);
    if (index < 0 || !frameHandle) return;
    forceResize();
    RECT item = headerItemRect(headerHandle, index);
    RECT visible{};
    GetClientRect(frameHandle, &visible);
    MapWindowPoints(frameHandle, headerHandle, reinterpret_cast<POINT*>(&visible), 2);
    const int visibleWidth = visible.right - visible.left;
    const int right = item.left + std::min(static_cast<int>(item.right - item.left), visibleWidth);
    // Scrolling to one pixel before the column's left edge keeps its left divider in view.
    if (item.left < visible.left || right > visible.right) scrollFrameTo(item.left - 1);
}

// Handles the header's notifications for this tree. Returning OS::ONE refuses a resize or drag;
// std::nullopt leaves the default handling in place.
Result Tree::wmNotifyHeader(NMHDR* hdr, WPARAM, LPARAM lParam) {
    auto* info = reinterpret_cast<NMHEADERW*>(lParam);
    // The index comes from the native header: check it before use.
    TreeColumn* column = columnAt(info->iItem);
    const auto columnAlive = keepAlive(column);  // the column's Resize, MeasureItem and Move listeners may dispose it
    switch (hdr->code) {
    case HDN_BEGINTRACKW:
    case HDN_BEGINTRACKA:
    case HDN_DIVIDERDBLCLICKW:
    case HDN_DIVIDERDBLCLICKA:
        // Non-resizable columns refuse both dragging the divider and double-clicking it.
        // headerGestureActive marks that a resize or drag gesture is under way.
        if (column && !column->getResizable()) return OS::ONE;
        headerGestureActive = true;
        if (column && (hdr->code == HDN_DIVIDERDBLCLICKW || hdr->code == HDN_DIVIDERDBLCLICKA)) column->pack();
        return std::nullopt;
    case HDN_ITEMCLICKW:
    case HDN_ITEMCLICKA:
        if (column) column->postEvent(KIT::Selection);
        return std::nullopt;
    case HDN_ITEMDBLCLICKW:
    case HDN_ITEMDBLCLICKA:
        if (column) column->postEvent(KIT::DefaultSelection);
        return std::nullopt;
    // While a column is resized, the cells to its right are moved by dx, the new width minus the
    // old one: a column going from 80 to 100 pixels gives dx 20. The band runs from the column's
    // right edge to at least the client area's right edge.
    case HDN_ITEMCHANGINGW:
    case HDN_ITEMCHANGINGA:
        if (column && info->pitem && (info->pitem->mask & HDI_WIDTH)) {
            RECT rect = headerItemRect(headerHandle, info->iItem);
            // A width may be anything up to the end of int: the sums stop there.
            using kithelper::saturatingAdd, kithelper::saturatingSub;
            const int dx = kithelper::clampToInt(int64_t{info->pitem->cxy} - (int64_t{rect.right} - rect.left));
            RECT client{};
            GetClientRect(handle, &client);
            RECT band{saturatingSub(rect.right, look.linesVisible ? 1 : 0), client.top, 0, client.bottom};
            band.right = std::max(saturatingAdd(band.left, dx == INT_MIN ? INT_MAX : std::abs(dx)), int{client.right});
            // Themed, backdropped and owner-drawn rows cannot be moved as
            // pixels: the band (and the focus border left of it) is drawn again
            // where it was and where it goes.
            if (look.explorerTheme || findImageControl() || hooks(KIT::EraseItem) || hooks(KIT::MeasureItem) ||
                hooks(KIT::PaintItem)) {
                band.left -= GetSystemMetrics(SM_CXFOCUSBORDER);
                InvalidateRect(handle, &band, TRUE);
                band.left = saturatingAdd(band.left, dx);
                band.right = saturatingAdd(band.right, dx);
                InvalidateRect(handle, &band, TRUE);
            } else {
                ScrollWindowEx(handle, dx, 0, &band, nullptr, nullptr, nullptr, SW_INVALIDATE | SW_ERASE);
            }
            // A column that is not leftmost in display order also repaints its own cells across
            // its new width.
            if (SendMessageW(headerHandle, HDM_ORDERTOINDEX, static_cast<WPARAM>(info->iItem), 0) != 0) {
                RECT cell{rect.left, client.top, saturatingAdd(rect.right, dx), client.bottom};
                InvalidateRect(handle, &cell, TRUE);
            }
            updateScrollWidth();
        }
        return std::nullopt;
    // After a width change the column gets Resize, then each column to its right in display order
    // gets a new tool rectangle and Move. A Resize listener that disposes the tree ends the
    // handling.
    case HDN_ITEMCHANGEDW:
    case HDN_ITEMCHANGEDA:
        if (column && info->pitem && (info->pitem->mask & HDI_WIDTH)) {
            const auto alive = keepAlive(this);  // the columns' Resize and Move listeners may dispose the tree
            if (headerGestureActive) {
                if (OS::WIN32_VERSION < OS::makeVersion(6, 0)) {
                    // The older control paints the dragged rows straight to the screen: buffer them.
                    const bool buffered = (style & KIT::DOUBLE_BUFFERED) != 0;
                    style |= KIT::DOUBLE_BUFFERED;
                    UpdateWindow(handle);
                    if (!buffered) style &= ~KIT::DOUBLE_BUFFERED;
                } else {
                    RedrawWindow(handle, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
                }
            }
            column->updateToolTip(info->iItem);
            column->sendEventType(KIT::Resize);
            if (isDisposed()) return OS::ZERO;
            std::vector<int> order = getColumnOrder();
            const auto at = std::find(order.begin(), order.end(), info->iItem);
            for (auto it = at == order.end() ? at : at + 1; it != order.end(); ++it) {
                Ref<TreeColumn> next(columnAt(*it));
                if (!next || next->isDisposed()) continue;
                next->updateToolTip(*it);
                next->sendEventType(KIT::Move);
            }
            updateScrollWidth();
        }
        return std::nullopt;
    case HDN_BEGINDRAG:
        // A drag is refused while a resize is active. A non-movable column refuses it too, and
        // marks a gesture so that the capture release that follows does not refresh the tools.
        if (headerGestureActive) return OS::ONE;
        if (column && !column->getMoveable()) {
            headerGestureActive = true;
            return OS::ONE;
        }
        return std::nullopt;
    case HDN_ENDDRAG:
        // An iOrder of -1 carries no new position. from is the dragged column's current display
        // position and to its new one; the columns at positions between them, both ends included,
        // have moved. Dragging from position 1 to 3 posts Move to the columns at positions 1, 2
        // and 3.
        if (column && info->pitem && (info->pitem->mask & HDI_ORDER) && info->pitem->iOrder != -1) {
            std::vector<int> order = getColumnOrder();
            const int from = static_cast<int>(std::find(order.begin(), order.end(), info->iItem) - order.begin());
            const int to = info->pitem->iOrder;
            if (from != to && from < columnCount && to >= 0 && to < columnCount) {
                // Only the columns between the two places change.
                const RECT a = headerItemRect(headerHandle, order[static_cast<size_t>(from)]);
                const RECT b = headerItemRect(headerHandle, order[static_cast<size_t>(to)]);
                RECT client{};
                GetClientRect(handle, &client);
                RECT band{std::min(a.left, b.left), client.top, std::max(a.right, b.right), client.bottom};
                if (IntersectRect(&band, &band, &client)) InvalidateRect(handle, &band, TRUE);
                headerGestureActive = false;
                const int low = std::min(from, to), high = std::max(from, to);
                for (int i = low; i <= high; ++i) {
                    Ref<TreeColumn> moved(columnAt(order[static_cast<size_t>(i)]));
                    if (moved && !moved->isDisposed()) moved->postEvent(KIT::Move);
                }
            }
        }
        return std::nullopt;
    case NM_RELEASEDCAPTURE:
        // A capture release with no resize or drag under way refreshes every column's tool
        // rectangle and the image list; the flag is cleared in either case.
        if (!headerGestureActive) {
            for (int i = 0; i < columnCount; ++i) {
                if (columns[static_cast<size_t>(i)]) columns[static_cast<size_t>(i)]->updateToolTip(i);
            }
            updateImageList();
        }
        headerGestureActive = false;
        return std::nullopt;
    default: return std::nullopt;
    }
}

// ---- Tool tips -----------------------------------------------------------------------------------

void Tree::createHeaderToolTips() {
    // The tool-tip window is created once; updateHeaderToolTips then gives every column its tool.
    if (headerToolTipHandle) return;
    headerToolTipHandle = createHeaderToolTipWindow(this);
    updateHeaderToolTips();
}

void Tree::updateHeaderToolTips() {
    if (!headerToolTipHandle) return;
    // Each column has one tool: added once (here when its item had no
    // rectangle before), moved afterwards.
    for (int i = 0; i < columnCount; ++i) {
        TreeColumn* column = columns[static_cast<size_t>(i)].get();
        if (!column) continue;
        if (column->hasToolTip) {
            column->updateToolTip(i);
        } else {
            addHeaderToolTip(column, i);
        }
    }
}

// Replaces the tree's own tips (TVS_NOTOOLTIPS) with one tool that covers the whole tree. Its text
// is asked for each time it shows (LPSTR_TEXTCALLBACKW), and it appears with no initial delay.
void Tree::createItemToolTips() {
    if (itemToolTipHandle) return;
    SetWindowLongPtrW(handle, GWL_STYLE, GetWindowLongPtrW(handle, GWL_STYLE) | TVS_NOTOOLTIPS);
    DWORD exStyle = 0;
    if (OS::WIN32_VERSION >= OS::makeVersion(4, 10) && (style & KIT::RIGHT_TO_LEFT)) exStyle |= WS_EX_LAYOUTRTL;
    if (OS::COMCTL32_MAJOR >= 6) exStyle |= WS_EX_TRANSPARENT;
    itemToolTipHandle =
        CreateWindowExW(exStyle, TOOLTIPS_CLASSW, nullptr, TTS_NOPREFIX | TTS_NOANIMATE | TTS_NOFADE, CW_USEDEFAULT, 0,
                        CW_USEDEFAULT, 0, handle, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!itemToolTipHandle) error(KIT::ERROR_NO_MORE_HANDLES);
    SendMessageW(itemToolTipHandle, TTM_SETDELAYTIME, TTDT_INITIAL, 0);
    TOOLINFOW info{};
    info.cbSize = sizeof(info);
    // TTF_SUBCLASS lets the tip window see the tree's mouse messages without each one being
    // relayed to it.
    info.uFlags = TTF_SUBCLASS | TTF_TRANSPARENT;
    info.hwnd = handle;
    info.uId = reinterpret_cast<UINT_PTR>(handle);
    info.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(itemToolTipHandle, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

// Answers a tip's text request by sender: the tree's own tips and the item tips answer empty while
// the control has its own tool-tip text; header tips are matched to a column by toolTipId; item
// tips show the text of the cell under the last message position. Anything else goes to Composite.
bool Tree::toolTipText(UINT flags, HWND hwndFrom, UINT_PTR idFrom, std::string* text) {
    if (hwndFrom == reinterpret_cast<HWND>(send(TVM_GETTOOLTIPS)) && hwndFrom) {
        if (!Control::toolTipText.empty()) {
            *text = "";
            return true;
        }
    } else if (hwndFrom == headerToolTipHandle && hwndFrom) {
        for (int i = 0; i < columnCount; ++i) {
            TreeColumn* column = columns[static_cast<size_t>(i)].get();
            if (column && column->hasToolTip && static_cast<UINT_PTR>(column->toolTipId) == idFrom) {
                *text = column->toolTipText;
                return true;
            }
        }
    } else if (hwndFrom == itemToolTipHandle && hwndFrom) {
        if (!Control::toolTipText.empty()) {
            *text = "";
            return true;
        }
        TreeItem* item = nullptr;
        int column = 0;
        RECT content{};
        if (findCellAtMessagePos(&item, &column, &content)) {
            std::string cellText = column == 0 ? item->text : item->getTextAt(column);
            // assign(1, ' '), not = " ": GCC 12 at -O3 reports a false -Wrestrict on the latter here.
            if (OS::WIN32_VERSION >= OS::makeVersion(6, 0) && hooksMeasureItem()) cellText.assign(1, ' ');
            if (!cellText.empty()) {
                *text = cellText;
                return true;
            }
        }
    }
    return Composite::toolTipText(flags, hwndFrom, idFrom, text);
}

// Before 6.0 the rectangle is grown by the tip window's frame, computed from its current style and
// extended style, so its client area covers the cell.
RECT Tree::toolTipRect(const RECT& rect) const {
    if (OS::WIN32_VERSION >= OS::makeVersion(6, 0)) return toolTipInset(rect);
    // Before 6.0 the tip's client area must cover the cell: grow it by the tip's frame.
    RECT r = rect;
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(itemToolTipHandle, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(itemToolTipHandle, GWL_EXSTYLE)));
    return r;
}

// When an item tip is about to show, it is moved over the content of the cell under the cursor;
// returning OS::ONE on TTN_SHOW makes the tip keep that place. Its size is kept unless a
// MeasureItem listener is hooked.
Result Tree::wmNotifyToolTip(NMHDR* hdr, WPARAM wParam, LPARAM lParam) {
    if (hdr->code == NM_CUSTOMDRAW) return wmNotifyToolTipCustomDraw(reinterpret_cast<NMTTCUSTOMDRAW*>(lParam));
    if (hdr->code != TTN_SHOW) return std::nullopt;
    // A result from Composite's own handling takes precedence over placing the tip over the cell.
    if (Result r = Composite::wmNotify(wParam, lParam)) return r;
    TreeItem* item = nullptr;
    int column = 0;
    RECT content{};
    if (!findCellAtMessagePos(&item, &column, &content)) return std::nullopt;
    RECT r = toolTipRect(content);
    MapWindowPoints(handle, nullptr, reinterpret_cast<POINT*>(&r), 2);
    const UINT flags = SWP_NOACTIVATE | SWP_NOZORDER | (hooksMeasureItem() ? 0 : SWP_NOSIZE);
    setWindowPos(itemToolTipHandle, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags);
    return OS::ONE;
}

}  // namespace kit::widgets
