// Tree: creation, native windows, the item table, virtual data and lookup.
#include "kit/widgets/Tree.h"

#include <algorithm>
#include <mutex>

#include "kit/KIT.h"
#include "kit/events/SelectionListener.h"
#include "kit/events/TreeListener.h"
#include "kit/graphics/Cursor.h"
#include "kit/widgets/ImageList.h"
#include "kit/internal/win32/Handles.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/RowLimits.h"
#include "kit/widgets/TreeColumn.h"
#include "kit/widgets/TreeItem.h"
#include "kit/kithelper/Scopes.h"

namespace kit::widgets {

using kit::internal::win32::OS;

namespace {
// Looks the native class procedures up once per process.
void initClass(WNDPROC& treeProc, WNDPROC& headerProc) {
    static std::once_flag once;
    std::call_once(once, [&] {
        WNDCLASSW info{};
        if (GetClassInfoW(nullptr, WC_TREEVIEWW, &info)) treeProc = info.lpfnWndProc;
        if (GetClassInfoW(nullptr, WC_HEADERW, &info)) headerProc = info.lpfnWndProc;
    });
}

LONG_PTR windowStyle(HWND hwnd) { return GetWindowLongPtrW(hwnd, GWL_STYLE); }

// Items table growth while visible: a few at a time, so it stays tight.
constexpr size_t VISIBLE_GROWTH = 4;
constexpr size_t MIN_SLOTS = 4;
}  // namespace

Tree::Tree(Composite* owner, int bits) : Composite(owner, checkStyle(bits)) {}
Tree::~Tree() = default;

Ref<Tree> Tree::create(Composite* parent, int style) {
    initClass(TreeProc, HeaderProc);
    Ref<Tree> tree(new Tree(parent, style));
    tree->createWidget();
    return tree;
}

int Tree::checkStyle(int style) {
    if (!(style & KIT::NO_SCROLL)) style |= KIT::H_SCROLL | KIT::V_SCROLL;
    if ((style & KIT::H_SCROLL) && !(style & KIT::V_SCROLL)) style |= KIT::V_SCROLL;
    return checkBits(style, KIT::SINGLE, KIT::MULTI, 0, 0, 0, 0);
}

// Its base waives the check; this class makes it again.
void Tree::checkSubclass(std::source_location where) { Widget::checkSubclass(where); }

std::wstring Tree::windowClass() { return WC_TREEVIEWW; }
WNDPROC Tree::windowClassProc() { return TreeProc; }

bool Tree::themed() const { return OS::COMCTL32_MAJOR >= 6 && OS::IsAppThemed && OS::IsAppThemed(); }

void Tree::createWidget() {
    Composite::createWidget();
    items.assign(MIN_SLOTS, nullptr);
    columns.assign(4, nullptr);
    resetLinks();
}

int Tree::widgetStyle() {
    int bits = Composite::widgetStyle();
    const bool vista = OS::WIN32_VERSION >= OS::makeVersion(6, 0) && themed();
    const int normal =
        vista ? (TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_TRACKSELECT | TVS_NONEVENHEIGHT)
              : (TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_NONEVENHEIGHT);
    const int fullRow = vista ? normal : (normal & ~TVS_HASLINES);
    bits |= (style & KIT::FULL_SELECTION) ? (fullRow | TVS_FULLROWSELECT) : normal;
    if ((style & (KIT::H_SCROLL | KIT::V_SCROLL)) && !(style & KIT::H_SCROLL)) {
        bits &= ~WS_HSCROLL;
        bits |= TVS_NOHSCROLL;
    } else if (!(style & (KIT::H_SCROLL | KIT::V_SCROLL))) {
        bits &= ~(WS_HSCROLL | WS_VSCROLL);
        bits |= TVS_NOSCROLL;
    }
    // Native drag starts only once a DragDetect listener asks for it.
    return bits | TVS_DISABLEDRAGDROP;
}

void Tree::createHandle() {
    Composite::createHandle();
    state &= ~(TOOLKIT_DRAWN | SHOWS_THEME_BACKGROUND);
    if (OS::WIN32_VERSION >= OS::makeVersion(6, 0) && themed() && OS::SetWindowTheme) {
        look.explorerTheme = true;
        OS::SetWindowTheme(handle, L"EXPLORER", nullptr);
        send(TVM_SETEXTENDEDSTYLE, 0, TVS_EX_DOUBLEBUFFER | TVS_EX_RICHTOOLTIP | TVS_EX_FADEINOUTEXPANDOS);
        applyForegroundPixel(std::nullopt);
    }
    if (OS::COMCTL32_MAJOR < 6) send(CCM_SETVERSION, 5, 0);
    if (style & KIT::CHECK) setCheckboxImageList();
    send(WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(SYSTEM_FONT)), 0);
}

void Tree::checkBuffered() {
    Composite::checkBuffered();
    if (style & KIT::VIRTUAL) {
        // Painting rows on demand flickers without a buffer.
        style |= KIT::DOUBLE_BUFFERED;
        send(TVM_SETSCROLLTIME, 0, 0);
    }
    if (OS::WIN32_VERSION >= OS::makeVersion(6, 0) && themed()) {
        if (send(TVM_GETEXTENDEDSTYLE) & TVS_EX_DOUBLEBUFFER) style |= KIT::DOUBLE_BUFFERED;
    }
}

void Tree::registerControl() {
    Composite::registerControl();
    if (frameHandle) display->addControl(frameHandle, this);
    if (headerHandle) display->addControl(headerHandle, this);
}

void Tree::deregister() {
    Composite::deregister();
    if (!display) return;
    if (frameHandle) display->removeControl(frameHandle);
    if (headerHandle) display->removeControl(headerHandle);
}

void Tree::subclass() {
    Composite::subclass();
    if (headerHandle) {
        SetWindowLongPtrW(headerHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(display->getWindowProc()));
    }
}

void Tree::unsubclass() {
    Composite::unsubclass();
    if (headerHandle && HeaderProc) {
        SetWindowLongPtrW(headerHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HeaderProc));
    }
}

HWND Tree::scrolledHandle() const {
    if (headerHandle && (columnCount != 0 || scrollWidth != 0)) return frameHandle;
    return handle;
}

bool Tree::ownsHandle(HWND hwnd) const {
    return hwnd == handle || (hwnd && (hwnd == frameHandle || hwnd == headerHandle));
}

void Tree::enableWidget(bool enabled) {
    Composite::enableWidget(enabled);
    Control* control = findBackgroundControl();
    if (!control && OS::WIN32_VERSION >= OS::makeVersion(6, 0)) control = this;
    if (control && !control->getBackgroundImage()) {
        setNativeBackground(enabled ? graphics::OptionalPixel(control->getBackgroundPixel()) : std::nullopt);
    }
    if (frameHandle) EnableWindow(frameHandle, enabled);
    updateFullSelection();
}

void Tree::destroyScrollBar(int type) {
    Composite::destroyScrollBar(type);
    // The tree view draws its own bars unless told not to.
    LONG_PTR bits = windowStyle(handle);
    if ((style & (KIT::H_SCROLL | KIT::V_SCROLL)) && !(style & KIT::H_SCROLL)) {
        bits = (bits & ~static_cast<LONG_PTR>(WS_HSCROLL)) | TVS_NOHSCROLL;
    } else if (!(style & (KIT::H_SCROLL | KIT::V_SCROLL))) {
        bits = (bits & ~static_cast<LONG_PTR>(WS_HSCROLL | WS_VSCROLL)) | TVS_NOSCROLL;
    }
    SetWindowLongPtrW(handle, GWL_STYLE, bits);
}

void Tree::refreshCursor() {
    // Asked through WM_SETCURSOR the tree view would choose its own (the hand over a hot item).
    graphics::Cursor* found = findCursor();
    SetCursor(found ? found->handle : LoadCursorW(nullptr, IDC_ARROW));
}

void Tree::enableDrag(bool enabled) {
    LONG_PTR bits = windowStyle(handle);
    if (enabled && hooks(KIT::DragDetect)) {
        bits &= ~TVS_DISABLEDRAGDROP;
    } else {
        bits |= TVS_DISABLEDRAGDROP;
    }
    SetWindowLongPtrW(handle, GWL_STYLE, bits);
}

void Tree::addListenerInternal(EventType type, Listener* listener) {
    Composite::addListenerInternal(type, listener);
    switch (type) {
    case KIT::DragDetect:
        if (state & DRAG_DETECT_ON) enableDrag(true);
        break;
    case KIT::MeasureItem:
    case KIT::EraseItem:
    case KIT::PaintItem: {
        look.customDrawOn = true;
        style |= KIT::DOUBLE_BUFFERED;
        if (type == KIT::MeasureItem) createItemToolTips();
        send(TVM_SETSCROLLTIME, 0, 0);
        LONG_PTR oldBits = windowStyle(handle), newBits = oldBits;
        if (type == KIT::MeasureItem) newBits |= TVS_NOHSCROLL;
        if ((style & KIT::FULL_SELECTION) && type != KIT::MeasureItem && !look.explorerTheme) {
            newBits &= ~TVS_FULLROWSELECT;
        }
        if (newBits != oldBits) {
            SetWindowLongPtrW(handle, GWL_STYLE, newBits);
            InvalidateRect(handle, nullptr, TRUE);
            if (send(TVM_GETCOUNT) != 0 && (newBits & TVS_NOHSCROLL)) ShowScrollBar(handle, SB_HORZ, FALSE);
        }
        break;
    }
    default: break;
    }
}

void Tree::addSelectionListener(events::SelectionListener* listener) {
    addTypedListeners(listener, {KIT::Selection, KIT::DefaultSelection});
}
void Tree::removeSelectionListener(events::SelectionListener* listener) {
    removeTypedListeners(listener, {KIT::Selection, KIT::DefaultSelection});
}
void Tree::addTreeListener(events::TreeListener* listener) {
    addTypedListeners(listener, {KIT::Expand, KIT::Collapse});
}
void Tree::removeTreeListener(events::TreeListener* listener) {
    removeTypedListeners(listener, {KIT::Expand, KIT::Collapse});
}

// ---- Native helpers ------------------------------------------------------------------------------

LRESULT Tree::send(UINT msg, WPARAM wParam, LPARAM lParam) const { return SendMessageW(handle, msg, wParam, lParam); }

HTREEITEM Tree::nextItem(HTREEITEM item, UINT code) const {
    return reinterpret_cast<HTREEITEM>(send(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

LPARAM Tree::itemParam(HTREEITEM item, LPARAM fallback) const {
    TVITEMW tvItem{};
    tvItem.mask = TVIF_HANDLE | TVIF_PARAM;
    tvItem.hItem = item;
    if (!send(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tvItem))) return fallback;
    return tvItem.lParam;
}

bool Tree::isItemSelectedNative(HTREEITEM item) const {
    return (send(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_SELECTED) & TVIS_SELECTED) != 0;
}

void Tree::setItemSelectedNative(HTREEITEM item, bool selected) const {
    TVITEMW tvItem{};
    tvItem.mask = TVIF_HANDLE | TVIF_STATE;
    tvItem.hItem = item;
    tvItem.stateMask = TVIS_SELECTED;
    tvItem.state = selected ? TVIS_SELECTED : 0;
    send(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tvItem));
}

void Tree::remeasureText(HTREEITEM item) {
    TVITEMW tvItem{};
    tvItem.mask = TVIF_HANDLE | TVIF_TEXT;
    tvItem.hItem = item;
    tvItem.pszText = LPSTR_TEXTCALLBACKW;
    kithelper::FlagScope quiet(suppressCustomDraw);
    send(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tvItem));
}

bool Tree::textMeasured(HTREEITEM item) {
    const TreeItem* known = getItemForHandle(item);
    return known && known->isCached();
}

bool Tree::windowVisible() const { return IsWindowVisible(handle) != 0; }

void Tree::nativeRedraw(bool on) {
    // The native control itself must hear it: it then skips its per-item
    // layout and scroll-bar work, which is what makes bulk insertion cheap.
    CallWindowProcW(TreeProc, handle, WM_SETREDRAW, on ? 1 : 0, 0);
    if (!on) return;
    updateScrollBar();
}

bool Tree::hooksMeasureItem() const { return hooks(KIT::MeasureItem); }

// ---- Item table and lookup -----------------------------------------------------------------------

TreeItem* Tree::itemAtSlot(LPARAM index) const {
    // Native parameters come from the control: check them before indexing.
    if (index < 0 || static_cast<size_t>(index) >= items.size()) return nullptr;
    return items[static_cast<size_t>(index)].get();
}

TreeItem* Tree::getItemForHandle(HTREEITEM item) {
    TVITEMW tvItem{};
    tvItem.mask = TVIF_HANDLE | TVIF_PARAM;
    tvItem.hItem = item;
    if (!item || !send(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tvItem))) return nullptr;
    return getItemForIndex(item, tvItem.lParam);
}

TreeItem* Tree::getItemForIndex(HTREEITEM item, LPARAM index) {
    if ((style & KIT::VIRTUAL) && index == -1) {
        Ref<TreeItem> made = TreeItem::make(this, 0, nullptr, nullptr, item);
        return made.get();  // the items table holds it
    }
    return itemAtSlot(index);
}

Widget* Tree::findItem(intptr_t id) { return getItemForHandle(reinterpret_cast<HTREEITEM>(id)); }

void Tree::createItem(TreeItem* item, HTREEITEM hParent, HTREEITEM hInsertAfter, HTREEITEM hItem) {
    LPARAM slot = -1;
    if (item) {
        size_t index = freeSlotHint < static_cast<int>(items.size()) ? static_cast<size_t>(freeSlotHint) : 0;
        while (index < items.size() && items[index]) ++index;
        if (index == items.size()) {
            size_t length = items.size();
            if (drawCount != 0 || !windowVisible()) {
                // Many insertions in a row: grow by half, compact at the next paint.
                items.resize(std::max(length * 3 / 2, MIN_SLOTS));
                itemsShrinkPending = true;
            } else {
                items.resize(length + VISIBLE_GROWTH);
            }
            index = length;
        }
        slot = static_cast<LPARAM>(index);
        freeSlotHint = static_cast<int>(index) + 1;
    }
    // An item object takes its place among rows: every row is made first, so
    // that its index and its native place agree.
    if (item && !hItem && pendingCount(hParent) > 0) makeRows(hParent, ALL_ROWS);
    const bool firstChild = countChildren(hParent) == 0;
    HTREEITEM hNew = hItem;
    if (hItem) {
        TVITEMW tvItem{};
        tvItem.mask = TVIF_HANDLE | TVIF_PARAM;
        tvItem.hItem = hItem;
        tvItem.lParam = slot;
        send(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tvItem));
    } else {
        hNew = insertNativeRow(hParent, hInsertAfter, slot);
        if (!hNew) {
            if (item) items[static_cast<size_t>(slot)] = nullptr;
            error(KIT::ERROR_ITEM_NOT_ADDED);
        }
    }
    if (item) {
        item->handle = hNew;
        items[static_cast<size_t>(slot)] = Ref<TreeItem>(item);
    }
    if (hItem) return;  // an adopted native item changes no sibling chain
    linkInserted(hParent, hInsertAfter, hNew);
    if (firstChild && hParent && drawCount == 0 && windowVisible()) {
        // The parent's expand button appears now.
        RECT rect{};
        if (OS::getTreeItemRect(handle, hParent, &rect, false)) InvalidateRect(handle, &rect, TRUE);
    }
    if ((style & KIT::VIRTUAL) && dataRequestItem) {
        // Rows pushed down by an insertion made inside SetData are repainted.
        RECT rowRect{}, update{};
        if (OS::getTreeItemRect(handle, hNew, &rowRect, false) && GetUpdateRect(handle, &update, FALSE) &&
            update.top < rowRect.bottom) {
            internal::win32::UniqueRegion rgn(CreateRectRgn(0, 0, 0, 0));
            if (GetUpdateRgn(handle, rgn.get(), FALSE) != NULLREGION) {
                OffsetRgn(rgn.get(), 0, rowRect.bottom - rowRect.top);
                InvalidateRgn(handle, rgn.get(), FALSE);
            }
        }
    }
    updateScrollBar();
}

HTREEITEM Tree::insertNativeRow(HTREEITEM hParent, HTREEITEM hInsertAfter, LPARAM slot) {
    TVINSERTSTRUCTW insert{};
    insert.hParent = hParent;
    insert.hInsertAfter = hInsertAfter;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM | TVIF_HANDLE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = LPSTR_TEXTCALLBACKW;
    insert.item.iImage = insert.item.iSelectedImage = I_IMAGECALLBACK;
    insert.item.lParam = slot;
    if (style & KIT::CHECK) {
        insert.item.mask |= TVIF_STATE;
        insert.item.state = INDEXTOSTATEIMAGEMASK(1);
        insert.item.stateMask = TVIS_STATEIMAGEMASK;
    }
    kithelper::FlagScope quiet(suppressCustomDraw);
    return reinterpret_cast<HTREEITEM>(send(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

void Tree::destroyItem(TreeItem*, HTREEITEM hItem) {
    // The native item keeps its expanded state when its last child goes, so
    // it would answer expanded where a new item without children cannot be.
    const HTREEITEM owner = parentHandle(hItem);
    HTREEITEM hParent = nullptr;
    bool fixRedraw = false;
    RECT rect{};
    if (!(style & KIT::DOUBLE_BUFFERED) && drawCount == 0 && windowVisible() &&
        !OS::getTreeItemRect(handle, hItem, &rect, false)) {
        hParent = parentHandle(hItem);
        UpdateWindow(handle);
        fixRedraw = true;
        DefWindowProcW(handle, WM_SETREDRAW, 0, 0);
    }
    {
        // A multi selection keeps its states through the native deletion.
        const bool multi = (style & KIT::MULTI) != 0;
        SelectionScope held(nativeSelection, {.quiet = true, .keep = true, .restore = true}, multi);
        if (OS::WIN32_VERSION >= OS::makeVersion(6, 0)) {
            if (HWND tips = reinterpret_cast<HWND>(send(TVM_GETTOOLTIPS))) SendMessageW(tips, TTM_POP, 0, 0);
        }
        itemsShrinkPending = true;
        kithelper::FlagScope changing(itemsChanging);
        // Listeners that run during the deletion (selection) see it done.
        unlinkDeleted(hItem);
        send(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(hItem));
    }
    if (fixRedraw) {
        DefWindowProcW(handle, WM_SETREDRAW, 1, 0);
        ValidateRect(handle, nullptr);
        if (hParent && countChildren(hParent) == 0 && OS::getTreeItemRect(handle, hParent, &rect, false)) {
            InvalidateRect(handle, &rect, TRUE);
        }
    }
    if (owner && countChildren(owner) == 0) {
        TVITEMW collapse{};
        collapse.mask = TVIF_HANDLE | TVIF_STATE;
        collapse.hItem = owner;
        collapse.stateMask = TVIS_EXPANDED | TVIS_EXPANDEDONCE;
        send(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&collapse));
    }
    if (send(TVM_GETCOUNT) == 0) afterEmptied();
    updateScrollBar();
}

void Tree::afterEmptied() {
    releaseItemImageList();
    if (!frameHandle && !look.linesVisible && !hooks(KIT::MeasureItem) && !hooks(KIT::EraseItem) &&
        !hooks(KIT::PaintItem)) {
        look.customDrawOn = false;
    }
    items.assign(MIN_SLOTS, nullptr);
    freeSlotHint = 0;
    scrollWidth = 0;
    updateScrollWidth();
}

void Tree::releaseItemImageList() {
    if (!itemImageList) return;
    send(TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
    display->releaseImageList(itemImageList.get());
    itemImageList = nullptr;
}

bool Tree::releaseItem(HTREEITEM hItem, bool release) {
    if (hItem == anchorHandle) anchorHandle = nullptr;
    if (hItem == insertMarkHandle) insertMarkHandle = nullptr;
    LPARAM index = itemParam(hItem);
    TreeItem* item = itemAtSlot(index);
    if (!item) return false;
    if (index < freeSlotHint) freeSlotHint = static_cast<int>(index);
    const auto alive = keepAlive(item);  // clearing its slot drops the tree's reference
    items[static_cast<size_t>(index)] = nullptr;
    if (release) item->release(false);
    return true;
}

std::vector<HTREEITEM> Tree::cutChildren(HTREEITEM hParent) const {
    std::vector<HTREEITEM> cut;
    for (HTREEITEM h : cutRows) {
        if (parentHandle(h) == hParent) cut.push_back(h);
    }
    return cut;
}

void Tree::releaseItems(HTREEITEM hParent) {
    // Passes until one finds no object: a Dispose listener may add a row.
    for (bool released = true; released;) {
        released = false;
        // Rows being trimmed are cut from the list but are still its children.
        std::vector<HTREEITEM> children(childHandles(hParent));
        for (HTREEITEM h : cutChildren(hParent)) children.push_back(h);
        for (HTREEITEM child : children) {
            if (!parents.count(child)) continue;  // deleted by a listener meanwhile
            releaseItems(child);
            released = releaseItem(child, true) || released;
        }
    }
}

void Tree::removeAll() {
    checkWidget();
    const auto alive = keepAlive(this);  // Dispose listeners may dispose the tree
    for (const Ref<TreeItem>& item : std::vector<Ref<TreeItem>>(items)) {
        if (item && !item->isDisposed()) item->release(false);
        if (isDisposed()) {
            rethrowPending();
            return;
        }
    }
    if (std::any_of(items.begin(), items.end(),
                    [](const Ref<TreeItem>& item) { return item && !item->isDisposed(); })) {
        // A Dispose listener added rows: they stay, the released rows go.
        if (pendingCount(nullptr) > 0) dropPendingRows(nullptr, 0);
        for (HTREEITEM hItem : std::vector<HTREEITEM>(childHandles(nullptr))) {
            if (isDisposed()) break;
            if (TreeItem* item = itemAtSlot(itemParam(hItem)); item && !item->isDisposed()) continue;
            releaseItems(hItem);
            releaseItem(hItem, false);
            destroyItem(nullptr, hItem);
        }
        rethrowPending();
        return;
    }
    LRESULT done;
    {
        SelectionScope quiet(nativeSelection, {.quiet = true, .keep = true});
        const bool redrawOff = drawCount == 0 && windowVisible();
        if (redrawOff) nativeRedraw(false);
        kithelper::OnExit redrawOn([&] {
            if (redrawOff) nativeRedraw(true);
            InvalidateRect(handle, nullptr, TRUE);
        });
        itemsShrinkPending = true;
        kithelper::FlagScope changing(itemsChanging);
        resetLinks();
        done = send(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    }
    if (!done) error(KIT::ERROR_ITEM_NOT_REMOVED);
    afterEmptied();
    insertMarkHandle = anchorHandle = nullptr;
    updateScrollBar();
    rethrowPending();
}

void Tree::setItemCount(int count) {
    checkWidget();
    setItemCountUnder(count, nullptr);
    rethrowPending();
}

void Tree::setItemCountUnder(int count, HTREEITEM hParent) {
    // No more rows than the control can place by pixel, which keeps a
    // virtual parent's rows within the bound its row arithmetic takes as
    // past every row.
    const int itemHeight = static_cast<int>(send(TVM_GETITEMHEIGHT));
    count = std::clamp(count, 0, std::min(rows::mostRows(itemHeight), ALL_ROWS));
    const int current = countChildren(hParent);
    // Nothing to add or remove: switching the painting off and on below would
    // repaint the whole tree for nothing.
    if (count == current) return;
    // A tree that is not virtual makes an item per row: a count whose items
    // cannot fit in memory is refused before any is made.
    if (!(style & KIT::VIRTUAL) &&
        !rows::fitInMemory(int64_t{count} - current, sizeof(TreeItem) + sizeof(Ref<TreeItem>)))
        error(KIT::ERROR_ITEM_NOT_ADDED);
    // Bulk changes run with the native painting off: inserting into a visible
    // tree repaints and re-lays out per item (milliseconds each under Wine).
    // The control measures every new item, and again when its painting comes
    // back on: none of them is on screen yet, so none is looked up.
    // Dispose listeners of the rows removed may dispose the tree: it lives
    // until the painting is back on.
    const auto alive = keepAlive(this);
    kithelper::FlagScope bulk(bulkInsert);
    const bool redrawOff = drawCount == 0 && windowVisible();
    if (redrawOff) nativeRedraw(false);
    kithelper::OnExit redrawOn([&] {
        if (!redrawOff || !handle) return;
        nativeRedraw(true);
        InvalidateRect(handle, nullptr, TRUE);
    });
    bool expanded = false;
    if ((style & KIT::VIRTUAL) && hParent) {
        expanded = (send(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(hParent), TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    }
    if (count < current) {
        removeChildrenFrom(hParent, count);
        // What the listeners did stands: no rows are made up for those they
        // removed (nor under a parent they deleted).
        return;
    }
    if (style & KIT::VIRTUAL) {
        // The first rows are made now; the rest wait behind placeholders, as
        // does every new row once some are waiting (rows are made in order).
        const int made = static_cast<int>(childHandles(hParent).size());
        const int makeNow = pendingCount(hParent) > 0 ? made : std::max(made, std::min(count, ROWS_AHEAD));
        for (int i = made; i < makeNow; ++i) {
            kithelper::FlagScope changing(itemsChanging, expanded || itemsChanging);
            createItem(nullptr, hParent, TVI_LAST, nullptr);
        }
        if (count > countChildren(hParent)) addPendingRows(hParent, count - countChildren(hParent));
    } else {
        itemsShrinkPending = true;
        const size_t grow = std::max<size_t>((static_cast<size_t>(count) + 3) / 4 * 4, MIN_SLOTS);
        const size_t firstFree = items.size();
        items.resize(items.size() + grow);
        if (freeSlotHint > static_cast<int>(firstFree)) freeSlotHint = static_cast<int>(firstFree);
        for (int i = countChildren(hParent); i < count; ++i) TreeItem::make(this, 0, hParent, TVI_LAST, nullptr);
    }
}

void Tree::removeChildrenFrom(HTREEITEM hParent, int from) {
    hParent = parentKey(hParent);
    if (pendingCount(hParent) > 0) dropPendingRows(hParent, from);
    // Every gap left lies before `from`: the made rows from there on go.
    const int cut = std::max(0, from - pendingCount(hParent));
    auto found = childLists.find(hParent);
    if (found == childLists.end() || cut >= static_cast<int>(found->second.size())) return;
    std::vector<HTREEITEM>& list = found->second;
    const std::vector<HTREEITEM> doomed(list.begin() + cut, list.end());
    // Cut once here: erasing each from the front of the rest would move the
    // whole tail per item.
    list.resize(static_cast<size_t>(cut));
    if (list.empty()) childLists.erase(found);
    cutRows.insert(doomed.begin(), doomed.end());
    kithelper::OnExit forget([&] {
        for (HTREEITEM hItem : doomed) cutRows.erase(hItem);
    });
    const auto tree = keepAlive(this);  // Dispose listeners may dispose the tree
    for (HTREEITEM hItem : doomed) {
        // Gone already when a Dispose listener deleted it; the tree itself may be gone.
        if (isDisposed()) return;
        if (!cutRows.count(hItem)) continue;
        TreeItem* item = itemAtSlot(itemParam(hItem));
        if (item && !item->isDisposed()) {
            const auto alive = keepAlive(item);  // disposing clears its slot, the tree's reference
            item->dispose();
        } else {
            releaseItem(hItem, false);
            destroyItem(nullptr, hItem);
        }
    }
}

int Tree::getItemCount() {
    checkWidget();
    return countChildren(nullptr);
}

Ref<TreeItem> Tree::getItem(int index) {
    checkWidget();
    HTREEITEM hItem = childMade(nullptr, index);
    if (!hItem) error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    return Ref<TreeItem>(getItemForHandle(hItem));
}

std::vector<Ref<TreeItem>> Tree::getItems() {
    checkWidget();
    return collectChildren(nullptr);
}

std::vector<Ref<TreeItem>> Tree::collectChildren(HTREEITEM hParent) {
    std::vector<Ref<TreeItem>> result;
    makeRows(hParent, ALL_ROWS);
    // Copied: making an item object for a virtual row may run code that changes the list.
    const std::vector<HTREEITEM> handles = childHandles(hParent);
    result.reserve(handles.size());
    for (HTREEITEM h : handles) {
        if (TreeItem* item = getItemForIndex(h, itemParam(h))) result.emplace_back(item);
    }
    return result;
}

int Tree::indexOf(TreeItem* item) {
    checkWidget();
    if (!item) error(KIT::ERROR_ARGUMENT_NULL);
    if (item->isDisposed()) error(KIT::ERROR_ARGUMENT_NOT_VALID);
    return findIndex(nullptr, item->handle);
}

TreeItem* Tree::getParentItem() const {
    checkWidget();
    return nullptr;
}

Ref<TreeItem> Tree::getItemAtPoint(const graphics::Point* point) {
    checkWidget();
    if (!point) error(KIT::ERROR_ARGUMENT_NULL);
    TVHITTESTINFO info{};
    info.pt.x = point->x;
    info.pt.y = point->y;
    send(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
    if (!info.hItem) return nullptr;
    UINT accepted = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;
    if (style & KIT::FULL_SELECTION) {
        accepted |= TVHT_ONITEMINDENT | TVHT_ONITEMRIGHT;
    } else if (hooksMeasureItem()) {
        info.flags &= ~(TVHT_ONITEMICON | TVHT_ONITEMLABEL);
        if (hitTestMeasured(info.hItem, point->x, point->y)) info.flags |= TVHT_ONITEMLABEL;
    }
    if (!(info.flags & accepted)) return nullptr;
    return Ref<TreeItem>(getItemForHandle(info.hItem));
}

// ---- Virtual data --------------------------------------------------------------------------------

bool Tree::checkData(TreeItem* item, bool redraw) {
    if (!(style & KIT::VIRTUAL) || item->cached) return true;
    Ref<TreeItem> parentItem = item->getParentItem();
    const int index = parentItem ? parentItem->indexOf(item) : indexOf(item);
    return checkDataAt(item, index, redraw);
}

bool Tree::checkDataAt(TreeItem* item, int index, bool redraw) {
    if (!(style & KIT::VIRTUAL) || item->cached) return true;
    item->cached = true;  // a request made while SetData runs does nothing
    const auto itemAlive = keepAlive(item);  // SetData listeners may dispose the item
    const auto alive = keepAlive(this);  // SetData listeners may dispose the tree
    auto event = make<Event>();
    event->item = item;
    event->index = index;
    {
        TreeItem* oldRequest = dataRequestItem;
        dataRequestItem = item;
        kithelper::OnExit restore([&] { dataRequestItem = oldRequest; });
        sendEventRecord(KIT::SetData, event);
    }
    if (isDisposed() || item->isDisposed()) return false;
    if (redraw) item->redraw();
    return true;
}

void Tree::clear(int index, bool all) {
    checkWidget();
    if (index < 0 || index >= countChildren(nullptr)) error(KIT::ERROR_INDEX_OUT_OF_BOUNDS);
    HTREEITEM hItem = findHandleAt(nullptr, index);
    if (!hItem) return;  // a row not made yet holds nothing
    clearByHandle(hItem);
    if (all) clearUnder(hItem, true);
}

void Tree::clearByHandle(HTREEITEM hItem) {
    TreeItem* item = itemAtSlot(itemParam(hItem));
    if (!item) return;
    if ((style & KIT::VIRTUAL) && !item->cached) return;
    item->clear();
    item->redraw();
}

void Tree::clearUnder(HTREEITEM hParent, bool all) {
    // Only item objects can hold anything to clear: walk those, not the rows
    // (a virtual tree has objects only for the rows it was asked about).
    bool cleared = false;
    for (const Ref<TreeItem>& item : items) {
        if (!item || item->isDisposed() || ((style & KIT::VIRTUAL) && !item->cached)) continue;
        const bool under = all ? isDescendant(item->handle, hParent) : parentHandle(item->handle) == hParent;
        if (!under) continue;
        item->clear();
        cleared = true;
    }
    if (cleared && drawCount == 0 && windowVisible()) InvalidateRect(handle, nullptr, TRUE);
}

void Tree::clearAll(bool all) {
    checkWidget();
    if (countChildren(nullptr) == 0) return;
    if (!all) {
        clearUnder(nullptr, false);
        return;
    }
    bool cleared = false;
    for (const Ref<TreeItem>& item : items) {
        if (item && item.get() != dataRequestItem && !item->isDisposed()) {
            item->clear();
            cleared = true;
        }
    }
    if (cleared) InvalidateRect(handle, nullptr, TRUE);
}

void Tree::compactItems() {
    if (!itemsShrinkPending || itemsChanging) return;
    size_t used = items.size();
    while (used > 0 && !items[used - 1]) --used;
    if (items.size() > MIN_SLOTS && items.size() - used > 3) {
        items.resize(std::max((used + 3) / 4 * 4, MIN_SLOTS));
        if (freeSlotHint > static_cast<int>(items.size())) freeSlotHint = static_cast<int>(items.size());
    }
    itemsShrinkPending = false;
}

// ---- The item structure, mirrored ----------------------------------------------------------------

const std::vector<HTREEITEM>& Tree::childHandles(HTREEITEM hParent) const {
    static const std::vector<HTREEITEM> none;
    auto found = childLists.find(parentKey(hParent));
    return found == childLists.end() ? none : found->second;
}

HTREEITEM Tree::findHandleAt(HTREEITEM hParent, int index) const {
    const std::vector<HTREEITEM>& list = childHandles(hParent);
    if (index < 0) return nullptr;
    if (auto found = pendingRows.find(parentKey(hParent)); found != pendingRows.end()) {
        int skipped = 0;  // the rows of the gaps before index
        for (const Gap& gap : found->second.gaps) {
            const int start = gap.at + skipped;
            if (index < start) break;
            if (index < start + gap.count) return nullptr;
            skipped += gap.count;
        }
        index -= skipped;
    }
    return static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)] : nullptr;
}

HTREEITEM Tree::childMade(HTREEITEM hParent, int index) {
    if (index >= 0 && index < countChildren(hParent) && !findHandleAt(hParent, index)) {
        makeRowRange(hParent, index, rowSum(index, ROWS_AHEAD + 1LL));
    }
    return findHandleAt(hParent, index);
}

int Tree::findIndex(HTREEITEM hParent, HTREEITEM hItem) {
    const int position = madePosition(hParent, hItem);
    if (position < 0) return -1;
    int index = position;
    if (auto found = pendingRows.find(parentKey(hParent)); found != pendingRows.end()) {
        for (const Gap& gap : found->second.gaps) {
            if (gap.at > position) break;
            index += gap.count;
        }
    }
    return index;
}

int Tree::madePosition(HTREEITEM hParent, HTREEITEM hItem) {
    const std::vector<HTREEITEM>& list = childHandles(hParent);
    const int size = static_cast<int>(list.size());
    // Lookups come in runs (a paint asks row after row, a trim deletes at one
    // index): try beside the last answer before searching.
    for (int i : {indexHint, indexHint + 1, indexHint - 1}) {
        if (i >= 0 && i < size && list[static_cast<size_t>(i)] == hItem) return indexHint = i;
    }
    auto found = std::find(list.begin(), list.end(), hItem);
    if (found == list.end()) return -1;
    return indexHint = static_cast<int>(found - list.begin());
}

HTREEITEM Tree::parentHandle(HTREEITEM hItem) const {
    auto found = parents.find(hItem);
    return found == parents.end() ? nullptr : found->second;
}

bool Tree::isDescendant(HTREEITEM hItem, HTREEITEM hAncestor) const {
    hAncestor = parentKey(hAncestor);
    for (HTREEITEM h = parentHandle(hItem); h; h = parentHandle(h)) {
        if (h == hAncestor) return true;
    }
    return !hAncestor && parents.count(hItem) != 0;
}

void Tree::linkInserted(HTREEITEM hParent, HTREEITEM hInsertAfter, HTREEITEM hNew) {
    hParent = parentKey(hParent);
    std::vector<HTREEITEM>& list = childLists[hParent];
    int position = -1;  // where it went, when that was not after every child
    if (hInsertAfter == TVI_FIRST) {
        list.insert(list.begin(), hNew);
        position = 0;
    } else if (hInsertAfter == TVI_LAST || !hInsertAfter) {
        list.push_back(hNew);
    } else {
        const int after = madePosition(hParent, hInsertAfter);
        if (after >= 0) position = after + 1;
        list.insert(after < 0 ? list.end() : list.begin() + after + 1, hNew);
    }
    // A gap after the row it follows now follows the new row.
    if (auto pending = pendingRows.find(hParent); pending != pendingRows.end() && position >= 0) {
        for (Gap& gap : pending->second.gaps) {
            if (gap.at >= position) ++gap.at;
        }
    }
    // A freed handle may come back: whatever was known under it is gone.
    parents[hNew] = hParent;
    childLists.erase(hNew);
}

void Tree::unlinkDeleted(HTREEITEM hItem) {
    auto found = parents.find(hItem);
    if (found == parents.end()) return;
    HTREEITEM hParent = found->second;
    if (!cutRows.erase(hItem)) {
        const int position = madePosition(hParent, hItem);
        std::vector<HTREEITEM>& list = childLists[hParent];
        if (position >= 0) list.erase(list.begin() + position);
        if (list.empty()) childLists.erase(hParent);
        if (auto pending = pendingRows.find(hParent); pending != pendingRows.end() && position >= 0) {
            // The gaps after it move up; two it parted become one.
            std::vector<Gap>& gaps = pending->second.gaps;
            for (Gap& gap : gaps) {
                if (gap.at > position) --gap.at;
            }
            for (size_t g = 1; g < gaps.size();) {
                if (gaps[g].at != gaps[g - 1].at) {
                    ++g;
                    continue;
                }
                gaps[g - 1].placeholders.insert(gaps[g - 1].placeholders.end(), gaps[g].placeholders.begin(),
                                                gaps[g].placeholders.end());
                gaps[g - 1].count += gaps[g].count;
                gaps.erase(gaps.begin() + static_cast<std::ptrdiff_t>(g));
            }
        }
    }
    // The control deletes the whole subtree.
    std::vector<HTREEITEM> pending{hItem};
    while (!pending.empty()) {
        HTREEITEM h = pending.back();
        pending.pop_back();
        for (HTREEITEM cut : cutChildren(h)) pending.push_back(cut);
        parents.erase(h);
        cutRows.erase(h);
        pendingRows.erase(h);  // its placeholders go with it
        if (auto children = childLists.find(h); children != childLists.end()) {
            pending.insert(pending.end(), children->second.begin(), children->second.end());
            childLists.erase(children);
        }
    }
}

void Tree::relinkChildren(HTREEITEM hParent, bool recurse) {
    hParent = parentKey(hParent);
    auto found = childLists.find(hParent);
    if (found == childLists.end()) return;
    std::vector<HTREEITEM>& list = found->second;
    size_t at = 0;
    for (HTREEITEM h = hParent ? nextItem(hParent, TVGN_CHILD) : firstRoot(); h && at < list.size();
         h = nextItem(h, TVGN_NEXT)) {
        list[at++] = h;
    }
    if (!recurse) return;
    for (HTREEITEM child : std::vector<HTREEITEM>(list)) relinkChildren(child, true);
}

void Tree::resetLinks() {
    childLists.clear();
    parents.clear();
    pendingRows.clear();
    indexHint = 0;
}

// ---- Release -------------------------------------------------------------------------------------

void Tree::releaseChildren(bool destroy) {
    releaseEvery([this] { return std::vector<Ref<TreeItem>>(items); });
    items.clear();
    releaseEvery([this] { return std::vector<Ref<TreeColumn>>(columns); });
    columns.clear();
    columnCount = 0;
    Composite::releaseChildren(destroy);
}

void Tree::releaseWidget() {
    Composite::releaseWidget();
    look.customDrawOn = false;
    if (itemImageList) {
        if (handle) send(TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
        display->releaseImageList(itemImageList.get());
    }
    if (headerImageList) {
        if (headerHandle) SendMessageW(headerHandle, HDM_SETIMAGELIST, 0, 0);
        display->releaseImageList(headerImageList.get());
    }
    itemImageList = headerImageList = nullptr;
    if (handle) {
        // The check-box images were made by the tree: destroyed with it.
        internal::win32::UniqueImageList stateList(
            reinterpret_cast<HIMAGELIST>(send(TVM_SETIMAGELIST, TVSIL_STATE, 0)));
    }
    if (itemToolTipHandle) DestroyWindow(itemToolTipHandle);
    if (headerToolTipHandle) DestroyWindow(headerToolTipHandle);
    itemToolTipHandle = headerToolTipHandle = nullptr;
    sortColumn = nullptr;
    dataRequestItem = nullptr;
}

void Tree::releaseHandle() {
    if (nativeCalls > 0 && handle && !destroyAfterCall) {
        // Released from a listener that a native procedure of the tree
        // called (with the tree or with its shell): that procedure goes on
        // with its own window once the listener returns. The windows leave
        // their parent, hidden, and are destroyed when the call returns.
        destroyAfterCall = topHandle();
        ShowWindow(destroyAfterCall, SW_HIDE);
        SetParent(destroyAfterCall, HWND_MESSAGE);
    }
    Composite::releaseHandle();
    resetLinks();
    headerHandle = frameHandle = nullptr;
}

void Tree::destroyWidget() {
    if (nativeCalls == 0) return Composite::destroyWidget();
    releaseHandle();
    rethrowPending();
}

}  // namespace kit::widgets
