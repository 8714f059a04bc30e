// The hierarchical list over the common tree-view control.
//
// Items are TreeItem objects tied to native items (HTREEITEM). The native
// item's lParam is the index of its object in `items`; a VIRTUAL tree keeps
// native items without objects (lParam -1) until they are looked up, and asks
// for the data of each item the control paints with a SetData event. The
// tree view never stores texts or images itself: it asks for them by callback
// (TVN_GETDISPINFOW) and the tree answers from its items.
//
// Columns: the first column makes an outer frame window holding a header
// above the tree window; the tree then scrolls horizontally through the
// frame. Column 0 is the native tree's own text; the other columns are drawn
// by the tree in custom draw.
//
// Ownership: the display's control table holds the tree (under its three
// windows); the tree holds its items and columns, which point back at it
// without owning it.
#pragma once

#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kit/graphics/OptionalPixel.h"
#include "kit/graphics/Point.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/OwnerDraw.h"
#include <commctrl.h>

namespace kit::events {
class SelectionListener;
class TreeListener;
}  // namespace kit::events

namespace kit::widgets {

class ImageList;
class TreeItem;
class TreeColumn;

class Tree : public Composite {
public:
    static Ref<Tree> create(Composite* parent, int style);
    // Exactly one of SINGLE and MULTI (SINGLE wins); scroll bars unless NO_SCROLL.
    static int checkStyle(int style);

    // ---- Listeners -------------------------------------------------------------------------------
    virtual void addSelectionListener(events::SelectionListener* listener);
    virtual void removeSelectionListener(events::SelectionListener* listener);
    virtual void addTreeListener(events::TreeListener* listener);
    virtual void removeTreeListener(events::TreeListener* listener);
    void addListenerInternal(EventType type, Listener* listener) override;

    // ---- Items -----------------------------------------------------------------------------------
    // Root items; a negative count counts as 0. A VIRTUAL tree makes native items only.
    virtual void setItemCount(int count);
    virtual int getItemCount();
    virtual Ref<TreeItem> getItem(int index);
    virtual Ref<TreeItem> getItemAtPoint(const graphics::Point* point);
    virtual std::vector<Ref<TreeItem>> getItems();
    virtual int indexOf(TreeItem* item);
    virtual TreeItem* getParentItem() const;
    virtual void clear(int index, bool all);
    virtual void clearAll(bool all);
    virtual void removeAll();

    // ---- Selection, focus and scrolling ----------------------------------------------------------
    virtual void select(TreeItem* item);
    virtual void selectAll();
    virtual void deselect(TreeItem* item);
    virtual void deselectAll();
    virtual void setSelection(TreeItem* item);
    virtual void setSelectionItems(const std::vector<TreeItem*>& items);
    // The selected items in the order the tree shows them.
    virtual std::vector<Ref<TreeItem>> getSelection();
    virtual int getSelectionCount();
    virtual Ref<TreeItem> getFocusItem();
    virtual Ref<TreeItem> getTopItem();
    virtual void setTopItem(TreeItem* item);
    virtual void showItem(TreeItem* item);
    virtual void showSelection();
    virtual void setInsertMark(TreeItem* item, bool before);
    void setRedraw(bool redraw) override;

    // ---- Columns, header and sorting -------------------------------------------------------------
    virtual Ref<TreeColumn> getColumn(int index);
    virtual int getColumnCount();
    virtual std::vector<Ref<TreeColumn>> getColumns();
    virtual int indexOfColumn(TreeColumn* column);
    virtual std::vector<int> getColumnOrder();
    virtual void setColumnOrder(const std::vector<int>& order);
    virtual bool getHeaderVisible();
    virtual void setHeaderVisible(bool show);
    virtual int getHeaderHeight();
    virtual Ref<TreeColumn> getSortColumn();
    virtual void setSortColumn(TreeColumn* column);
    virtual int getSortDirection();
    virtual void setSortDirection(int direction);
    virtual void sort();
    virtual void showColumn(TreeColumn* column);

    // ---- Appearance ------------------------------------------------------------------------------
    virtual int getItemHeight();
    virtual void setItemHeight(int height);
    virtual bool getLinesVisible();
    virtual void setLinesVisible(bool show);
    virtual int getGridLineWidth();
    int defaultBackground() override;
    void setFont(graphics::Font* font) override;
    graphics::Point computeSize(int wHint, int hHint, bool changed) override;

    // ---- Windows ---------------------------------------------------------------------------------
    HWND topHandle() const override { return frameHandle ? frameHandle : handle; }
    HWND borderHandle() const override { return topHandle(); }
    HWND scrolledHandle() const override;
    bool ownsHandle(HWND hwnd) const override;
    HWND getHeaderHandle() const { return headerHandle; }
    std::wstring windowClass() override;
    WNDPROC windowClassProc() override;
    LRESULT windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    LRESULT callWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    Widget* findItem(intptr_t id) override;

    // ---- Message handlers ------------------------------------------------------------------------
    Result onChar(WPARAM wParam, LPARAM lParam) override;
    Result onEraseBkgnd(WPARAM wParam, LPARAM lParam) override;
    Result onHScroll(WPARAM wParam, LPARAM lParam) override;
    Result onKeyDown(WPARAM wParam, LPARAM lParam) override;
    Result onKillFocus(WPARAM wParam, LPARAM lParam) override;
    Result onLButtonDblClk(WPARAM wParam, LPARAM lParam) override;
    Result onLButtonDown(WPARAM wParam, LPARAM lParam) override;
    Result onMouseMove(WPARAM wParam, LPARAM lParam) override;
    Result onMove(WPARAM wParam, LPARAM lParam) override;
    Result onPaint(WPARAM wParam, LPARAM lParam) override;
    Result onPrintClient(WPARAM wParam, LPARAM lParam) override;
    Result onRButtonDown(WPARAM wParam, LPARAM lParam) override;
    Result onGetObject(WPARAM wParam, LPARAM lParam) override;
    Result onSetFocus(WPARAM wParam, LPARAM lParam) override;
    Result onSetFont(WPARAM wParam, LPARAM lParam) override;
    Result onSize(WPARAM wParam, LPARAM lParam) override;
    Result onSysColorChange(WPARAM wParam, LPARAM lParam) override;
    Result onVScroll(WPARAM wParam, LPARAM lParam) override;
    Result wmNotify(WPARAM wParam, LPARAM lParam) override;
    Result wmNotifyChild(NMHDR* hdr, WPARAM wParam, LPARAM lParam) override;
    Result wmColorChild(WPARAM wParam, LPARAM lParam) override;
    bool toolTipText(UINT flags, HWND hwndFrom, UINT_PTR idFrom, std::string* text) override;

    void applyForegroundPixel(graphics::OptionalPixel pixel) override;
    void applyBackgroundPixel(graphics::OptionalPixel pixel) override;
    void applyBackgroundImage(HBITMAP bitmap) override;

    // ---- Inspection for tests --------------------------------------------------------------------
    int itemSlots() const { return static_cast<int>(items.size()); }
    HWND getItemToolTipHandle() const { return itemToolTipHandle; }
    HWND getHeaderToolTipHandle() const { return headerToolTipHandle; }
    HTREEITEM getAnchorHandle() const { return anchorHandle; }

protected:
    Tree(Composite* parent, int style);
    ~Tree() override;

    void checkSubclass(std::source_location where = std::source_location::current()) override;
    void createWidget() override;
    void createHandle() override;
    int widgetStyle() override;
    void checkBuffered() override;
    void registerControl() override;
    void deregister() override;
    void subclass() override;
    void unsubclass() override;
    void enableWidget(bool enabled) override;
    void enableDrag(bool enabled) override;
    void destroyScrollBar(int type) override;
    void refreshCursor() override;
    void releaseChildren(bool destroy) override;
    void releaseWidget() override;
    void releaseHandle() override;
    void destroyWidget() override;

private:
    friend class TreeItem;
    friend class TreeColumn;
    // A message being handled by one of the tree's native procedures
    // (nested ones counted). Their notifications run listeners, and a
    // listener that disposes the tree (or its shell) must not destroy the
    // windows under the procedure: they are destroyed once the outermost
    // call has returned.
    class NativeCall {
    public:
        explicit NativeCall(Tree* tree) : tree_(tree) { ++tree_->nativeCalls; }
        ~NativeCall();
        NativeCall(const NativeCall&) = delete;
        NativeCall& operator=(const NativeCall&) = delete;

    private:
        Tree* tree_;  // non-owning: the display keeps the tree alive while it handles a message
    };
    int nativeCalls = 0;
    HWND destroyAfterCall = nullptr;

    // The native class procedures, looked up once per process.
    static inline WNDPROC TreeProc = nullptr;
    static inline WNDPROC HeaderProc = nullptr;

    // ---- Native helpers --------------------------------------------------------------------------
    LRESULT send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const;
    HTREEITEM nextItem(HTREEITEM item, UINT code) const;
    HTREEITEM firstRoot() const { return nextItem(nullptr, TVGN_ROOT); }
    HTREEITEM caretHandle() const { return nextItem(nullptr, TVGN_CARET); }
    // The lParam of a native item, or `fallback` when it cannot be read.
    LPARAM itemParam(HTREEITEM item, LPARAM fallback = -1) const;
    bool isItemSelectedNative(HTREEITEM item) const;
    void setItemSelectedNative(HTREEITEM item, bool selected) const;
    bool windowVisible() const;
    // Makes the control ask for an item's text again, so it measures the current one.
    void remeasureText(HTREEITEM item);
    // Switches the native control's painting off or on for a bulk change.
    void nativeRedraw(bool on);
    bool hooksMeasureItem() const;
    bool themed() const;

    // ---- Items and lookup ------------------------------------------------------------------------
    TreeItem* getItemForHandle(HTREEITEM item);
    TreeItem* getItemForIndex(HTREEITEM item, LPARAM index);
    // Whether the control has asked for the item's text since the first
    // paint (a tree that is not VIRTUAL), so it has measured it.
    bool textMeasured(HTREEITEM item);
    // Makes the control place every item, and its scroll range, again.
    void placeItemsAgain();
    TreeItem* itemAtSlot(LPARAM index) const;
    void createItem(TreeItem* item, HTREEITEM hParent, HTREEITEM hInsertAfter, HTREEITEM hItem);
    void destroyItem(TreeItem* item, HTREEITEM hItem);
    // True when the row had an object to release.
    bool releaseItem(HTREEITEM hItem, bool release);
    void releaseItems(HTREEITEM hParent);
    // hParent null: the root items.
    void setItemCountUnder(int count, HTREEITEM hParent);
    // Disposes the children of hParent from index `from` on, in order.
    void removeChildrenFrom(HTREEITEM hParent, int from);
    [[nodiscard]] bool checkData(TreeItem* item, bool redraw);
    [[nodiscard]] bool checkDataAt(TreeItem* item, int index, bool redraw);
    void clearByHandle(HTREEITEM hItem);
    // Clears the children of hParent (null: the roots), with `all` their descendants too.
    void clearUnder(HTREEITEM hParent, bool all);
    void compactItems();
    // Lets the control draw the rows it shows once off screen, with painting
    // off, before the paint that follows an expansion (settleBarsAtPaint).
    void settleBars();
    // Whether drawing the rows on screen can change the bars (settleBars).
    bool barsMayChange(const RECT& client);
    LONG_PTR shownBars() const;  // WS_HSCROLL and WS_VSCROLL of the style
    std::vector<Ref<TreeItem>> collectChildren(HTREEITEM hParent);

    // ---- The item structure, mirrored ------------------------------------------------------------
    // Under Wine every message that names an item takes time that grows with
    // the number of items made before it, so walking n siblings natively costs
    // n squared (seconds at 100,000). Counts, indexes, parents and subtree
    // walks are answered from this copy, kept by every insertion, deletion and
    // sort. A parent of null (or TVI_ROOT) stands for the root items. The
    // lookups take the parent whose children they walk, not its first child.
    // The children with native rows, in order; rows not made yet may lie
    // between them and after them (PendingRows).
    const std::vector<HTREEITEM>& childHandles(HTREEITEM hParent) const;
    int countChildren(HTREEITEM hParent) const {
        return static_cast<int>(childHandles(hParent).size()) + pendingCount(hParent);
    }
    // Null when index is outside 0..count - 1 or its row is not made yet.
    HTREEITEM findHandleAt(HTREEITEM hParent, int index) const;
    // As findHandleAt, making the row first when it is not made yet.
    HTREEITEM childMade(HTREEITEM hParent, int index);
    // -1 when hItem is not a child of hParent.
    int findIndex(HTREEITEM hParent, HTREEITEM hItem);
    // hItem's place among the made children of hParent (childHandles); -1 when it is not one.
    int madePosition(HTREEITEM hParent, HTREEITEM hItem);
    HTREEITEM parentHandle(HTREEITEM hItem) const;
    bool isDescendant(HTREEITEM hItem, HTREEITEM hAncestor) const;
    void linkInserted(HTREEITEM hParent, HTREEITEM hInsertAfter, HTREEITEM hNew);
    // Forgets hItem and its descendants; called before the native deletion.
    void unlinkDeleted(HTREEITEM hItem);
    // Reads the children's order back from the control after a native sort.
    void relinkChildren(HTREEITEM hParent, bool recurse);
    void resetLinks();
    void releaseItemImageList();

    // ---- Rows not made yet -----------------------------------------------------------------------
    // A VIRTUAL parent given many children makes native rows for the first
    // ones only. The rest are stood for by placeholder rows, each as tall as
    // the rows it stands for, so that scrolling, the scroll bar and the lines
    // below look as if every row were there. Rows are made when something
    // needs them: an index asked for, or the view, the caret or an item shown
    // reaching a placeholder. Only the rows needed are made, wherever they
    // lie: reaching the end of a long list makes its last rows, and the rows
    // between stay a gap of placeholders between made rows.
    // Each native row costs the control an insertion and a measurement
    // whether or not it is ever seen, and every later layout walks all rows.
    // The rows a virtual parent makes when given children, and makes beyond
    // what is needed later: more than the tallest screen shows (2,160 pixels
    // hold 135 rows of 16), so that moving by a page seldom has to make rows,
    // and few enough that making them stays well under a millisecond.
    static constexpr int ROWS_AHEAD = 256;
    // The control keeps a row's height as a multiple of the common row
    // height: each placeholder stays within a 16-bit multiple so that no
    // version of the control can overflow it, and its height in pixels far
    // inside an int.
    static constexpr int PLACEHOLDER_ROWS = 32767;
    // The native parameter of a placeholder: neither an item slot nor a row without an object (-1).
    static constexpr LPARAM PLACEHOLDER_PARAM = -2;
    // A bound past every row, with room to add to it.
    static constexpr int ALL_ROWS = INT_MAX / 4;
    struct Placeholder {
        HTREEITEM handle = nullptr;
        int rows = 0;
    };
    // Consecutive rows not made yet: `at` made children come before them.
    struct Gap {
        int at = 0;
        std::vector<Placeholder> placeholders;  // in order, natively adjacent
        int count = 0;  // the rows of all its placeholders
    };
    struct PendingRows {
        std::vector<Gap> gaps;  // in order, `at` strictly growing: made rows part any two
        int count = 0;  // the rows of all gaps
    };
    int pendingCount(HTREEITEM hParent) const;
    // Adds `count` rows not made yet after the existing children of hParent.
    void addPendingRows(HTREEITEM hParent, int count);
    // Forgets the pending rows of hParent at index `from` and after.
    void dropPendingRows(HTREEITEM hParent, int from);
    // Makes the rows of the children of hParent at indexes from..to - 1 that are not made yet.
    void makeRowRange(HTREEITEM hParent, int from, int to);
    // Makes the rows of the children of hParent below index `upTo`, and some after them.
    void makeRows(HTREEITEM hParent, int upTo) { makeRowRange(hParent, 0, rowSum(upTo, ROWS_AHEAD)); }
    void makeEveryRow();
    // Makes rows so that no placeholder lies on a row from `firstRow` to
    // `lastRow`, counted in rows from the top row shown (negative: above it),
    // and some rows beyond them.
    void makeRowsBetween(int firstRow, int lastRow);
    // Makes rows so that no placeholder starts at or above `lastRow`: the
    // control counts some positions in items from the first root.
    void makeRowsThrough(int lastRow) { makeRowsBetween(-ALL_ROWS, lastRow); }
    // The row below the last visible row, counted as viewRow counts.
    int endRow() const;
    // The placeholder standing for the child of hParent at `index`; null when that row is made or does not exist.
    HTREEITEM placeholderAt(HTREEITEM hParent, int index) const;
    // The rows an incoming message may show, select or count made first.
    void prepareRows(UINT msg, WPARAM wParam, LPARAM lParam);
    // After a message that should have shown hItem: shows it if a placeholder kept the control from it.
    void ensureRowShown(HTREEITEM hItem);
    // "*": every row below the caret item opened, the caret item kept in view.
    LRESULT expandAllKey(HWND hwnd, WPARAM wParam, LPARAM lParam);
    // The opening that "*" makes of a virtual tree, from hItem down.
    void expandAllRows(HTREEITEM hItem);
    // Tells the control where the pointer is, so its hot row is the one under it.
    void followPointer();
    // The row of a visible item counted from the top row shown; nullopt when it is hidden.
    std::optional<int> viewRow(HTREEITEM hItem) const;
    HTREEITEM insertNativeRow(HTREEITEM hParent, HTREEITEM hInsertAfter, LPARAM slot);
    void setPlaceholderRows(const Placeholder& placeholder);
    // Inserts placeholders for `count` rows under hParent after hInsertAfter,
    // appending them to `placeholders`; answers the last one inserted.
    HTREEITEM insertPlaceholders(HTREEITEM hParent, HTREEITEM hInsertAfter, int count,
                                 std::vector<Placeholder>& placeholders);
    // a + b within 0..ALL_ROWS.
    static int rowSum(long long a, long long b);
    // The view row `rows` below `row` (above when negative), within -ALL_ROWS..ALL_ROWS.
    static int rowBelow(long long row, long long rows);
    // The mirrored structure keys the root items under null.
    static HTREEITEM parentKey(HTREEITEM hParent) { return hParent == TVI_ROOT ? nullptr : hParent; }
    void afterEmptied();

    // ---- Selection -------------------------------------------------------------------------------
    bool holds(const TreeItem* item) const;
    // Orders items of the tree as the tree shows them.
    void putInShownOrder(std::vector<Ref<TreeItem>>& found) const;
    // Visits every row with a native item, as shown (depth first, hidden
    // children too), until `visit` answers false.
    void forEachShown(const std::function<bool(HTREEITEM)>& visit) const;
    void selectSubtree(HTREEITEM hFirst, bool selected);
    void deselectSubtree(HTREEITEM hExcluded, HTREEITEM hFirst);
    void setSelectionSubtree(const std::vector<HTREEITEM>& handles, HTREEITEM hFirst);
    int collectSelected(HTREEITEM hStart, std::vector<Ref<TreeItem>>* out, int stop, bool allLevels);
    HTREEITEM findSelectedHandle(HTREEITEM hFirst);
    // The last item with a row on screen (null without items).
    HTREEITEM bottomHandle();
    void showItemHandle(HTREEITEM hItem);
    void scrollFullyLeft();
    bool needsRedrawForScroll(HTREEITEM hItem);
    // For a scroll while painting is off (needsRedrawForScroll): the native
    // control is told that painting is on, so that it scrolls, while the
    // window's own painting stays off; undone in reverse however the scope
    // ends.
    class RedrawTrick {
    public:
        RedrawTrick(Tree& tree, bool when);
        ~RedrawTrick();
        RedrawTrick(const RedrawTrick&) = delete;
        RedrawTrick& operator=(const RedrawTrick&) = delete;

    private:
        Tree& tree_;
        bool active_;
    };
    void updateScrollBar();
    void selectVisibleRange(HTREEITEM from, HTREEITEM to);
    // Unselects the visible rows from `from` to the anchor (a hidden anchor moves to `from`).
    void deselectTowardsAnchor(HTREEITEM from);
    // The last item whose row lies wholly in the client area, walking down from the first shown.
    HTREEITEM lastFullyVisible();
    // After a caret change: the two rows repainted, and with paintingOn the painting switched back on first.
    void repaintCaretRows(HTREEITEM oldCaret, HTREEITEM newCaret, bool paintingOn);
    void deselectAllExcept(HTREEITEM keep);

    // ---- Columns ---------------------------------------------------------------------------------
    void createParent();
    void createColumn(TreeColumn* column, int index);
    void destroyColumn(TreeColumn* column);
    int imageIndexHeader(graphics::Image* image);
    int getSortColumnPixel();
    void sortChildren(HTREEITEM hParent, bool recurse);
    int compareItems(LPARAM lParam1, LPARAM lParam2, int column);
    static int CALLBACK compareCallback(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);
    void updateScrollWidth();
    void setScrollWidth(int width);
    Result wmNotifyHeader(NMHDR* hdr, WPARAM wParam, LPARAM lParam);
    int firstColumnShown() const;
    // The column at a native index, or null outside 0..columnCount - 1.
    TreeColumn* columnAt(int index) const;
    int headerItemWidth(int index) const;
    // Repaints a column's cells (to the right edge: and everything after it).
    void invalidateColumn(int index, bool toRightEdge);
    // Scrolls the frame so that `left` is its first visible pixel.
    void scrollFrameTo(int left);
    LRESULT headerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT frameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    // ---- Notifications ---------------------------------------------------------------------------
    Result wmNotifyTree(NMHDR* hdr, WPARAM wParam, LPARAM lParam);
    Result getDispInfo(NMTVDISPINFOW* info);
    Result itemExpanding(NMTREEVIEWW* info);
    void itemExpanded(NMTREEVIEWW* info);
    void toggleCheck(HTREEITEM hItem);
    // Answers the shell's request for a drag image of the selected rows.
    LRESULT dragImage(LPARAM lParam);
    void postSelection(HTREEITEM hItem, int detail);

    // ---- Left button press -----------------------------------------------------------------------
    // What a press on an item's row found before the native control moved the caret.
    struct PressedRow {
        HTREEITEM item = nullptr;
        bool itemSelected = false;
        HTREEITEM caret = nullptr;
        bool caretSelected = false;
    };
    // Sends MouseDown for a left press. False when the press goes no further:
    // a listener cancelled it (the tree still takes the capture) or disposed the tree.
    [[nodiscard]] bool deliverMouseDown(WPARAM wParam, LPARAM lParam);
    void captureMouse();
    // A press on an expand button or below the last row; collapsing a
    // multi-selection item deselects its visible descendants, as the native
    // collapse would hide their selection.
    Result pressExpanderOrEmpty(HTREEITEM hItem, WPARAM wParam, LPARAM lParam);
    // Whether any visible descendant of `hItem` was selected (it no longer is).
    bool deselectVisibleDescendants(HTREEITEM hItem);
    Result pressCheckBox(HTREEITEM hItem, WPARAM wParam, LPARAM lParam);
    // A press on a row outside its label, icon and check box.
    Result pressBesideItem(WPARAM wParam, LPARAM lParam);
    // A press that selects: the native control moves the caret with selection
    // events held back, then the selection is settled as the modifier keys ask.
    Result pressItem(const TVHITTESTINFO& hit, bool selfSelect, WPARAM wParam, LPARAM lParam);
    // keepOthers: a multi-selection press on a selected item or with Ctrl; paintingOff: painted only once settled.
    void settlePressedSelection(const PressedRow& before, WPARAM wParam, bool keepOthers, bool paintingOff);

    // ---- Drawing ---------------------------------------------------------------------------------
    Result customDraw(NMTVCUSTOMDRAW* nmcd, LPARAM lParam);
    TreeItem* getItemForCustomDraw(NMTVCUSTOMDRAW* nmcd);
    Result itemPrePaint(NMTVCUSTOMDRAW* nmcd);
    Result itemPostPaint(NMTVCUSTOMDRAW* nmcd);
    // Post-paint steps of one row and its cells (TreeDraw.cpp).
    struct PostPaintRow;
    struct PostPaintCell;
    RECT themedRowRect(const PostPaintRow& row);
    void paintSelectionBand(const PostPaintRow& row, int column, int width);
    void layoutFirstCell(PostPaintRow& row, PostPaintCell& cell);
    void chooseCellColours(const PostPaintRow& row, PostPaintCell& cell);
    [[nodiscard]] bool drawPostPaintCell(PostPaintRow& row, PostPaintCell& cell);
    void drawPostPaintImage(PostPaintRow& row, PostPaintCell& cell);
    void drawPostPaintText(const PostPaintRow& row, PostPaintCell& cell, const std::string& text);
    [[nodiscard]] bool sendCellPaintItem(PostPaintRow& row, const PostPaintCell& cell);
    void drawRowLinesAndFocus(const PostPaintRow& row);
    void postPaint(NMTVCUSTOMDRAW* nmcd);
    // The colours of an owner-draw event's context, and what the listener left in them.
    struct DrawColours {
        graphics::OptionalPixel foreground;
        graphics::OptionalPixel background;
        bool focusDrawn = false;
    };
    // What EraseItem listeners took over of the cell being painted, and the
    // text colour they left it (if any).
    struct CellErase {
        ErasedParts parts;
        graphics::OptionalPixel selectionForegroundPixel;
    };
    // One item's paint, made at its pre-paint and used up at its post-paint,
    // so nothing of one item reaches the next.
    struct ItemPaint {
        CellErase cell;  // the first column's, then each further cell's afresh
        bool fullSelectionErased = false;  // an EraseItem listener took the row's selection over
        bool dcSaved = false;  // pre-paint left a saved DC state for post-paint
        std::optional<RECT> focusRect;  // drawn after the row, unless a PaintItem listener drew one
    };
    Result eraseItemPrePaint(NMTVCUSTOMDRAW* nmcd, TreeItem* item, int first, const std::optional<RECT>& columnClip,
                             Event* measured, graphics::OptionalPixel clrText, graphics::OptionalPixel clrTextBk,
                             graphics::OptionalPixel sortPixel, bool selected, bool hot, bool focused);
    // EraseItem of a cell after the first one shown; false when a listener disposed the tree or the item.
    [[nodiscard]] bool eraseCell(NMTVCUSTOMDRAW* nmcd, TreeItem* item, int column, graphics::OptionalPixel clrText,
                                 graphics::OptionalPixel clrTextBk, bool selected, bool hot, bool* drawBackground,
                                 graphics::OptionalPixel* background, RECT* backgroundRect, const RECT& row,
                                 ItemPaint& paint);
    void drawCellImage(HDC hdc, graphics::Image* image, const RECT& clip, int x, int y, graphics::Point size);
    bool isItemSelected(NMTVCUSTOMDRAW* nmcd);
    // The cell's own colours, else its row's (none: the context's).
    static graphics::OptionalPixel cellForeground(TreeItem* item, int column);
    static graphics::OptionalPixel cellBackground(TreeItem* item, int column);
    // The themed shade of the sort column applies (the column aside).
    bool sortShaded();
    // The tree has the focus and shows focus rectangles.
    bool showsFocus();
    int itemThemeState(bool selected, bool hot);
    int selectionPixel();
    int selectionTextPixel();
    // The visible client area (the frame's, when it scrolls) in tree coordinates.
    RECT clientInTree();
    void markTextColour(NMTVCUSTOMDRAW* nmcd, graphics::OptionalPixel clrText);
    static void selectClip(HDC hdc, const RECT& clip);
    // Keeps a selected row's image from drawing above the row.
    void excludeImageOverhang(HDC hdc, const RECT& row);
    // The custom draw of a tree that draws nothing itself: only that.
    Result guardImageOverhang(NMTVCUSTOMDRAW* nmcd);
    Ref<Event> sendMeasureItemEvent(TreeItem* item, int column, HDC hdc);
    // `clip`: where the event's context draws (null: anywhere).
    Ref<Event> sendDrawEvent(EventType type, TreeItem* item, int column, HDC hdc, const RECT& bounds, const RECT* clip,
                             int detail, DrawColours* colours);
    [[nodiscard]] bool hitTestMeasured(HTREEITEM hItem, int x, int y);
    [[nodiscard]] bool findCell(int x, int y, TreeItem** item, int* column, RECT* cell, RECT* content);
    [[nodiscard]] bool findCellAtMessagePos(TreeItem** item, int* column, RECT* content);
    void updateFullSelection();
    void redrawSelection();
    // None: the tree view's own system colour.
    void setNativeBackground(graphics::OptionalPixel pixel);
    void setCheckboxImageList();
    int imageIndex(graphics::Image* image, int column);
    graphics::Point getImageSize();
    void updateImageList();
    void updateImages() override;

    // ---- Tool tips -------------------------------------------------------------------------------
    void createHeaderToolTips();
    void addHeaderToolTip(TreeColumn* column, int index);
    // One tool per column: the missing ones added, the others moved over their items.
    void updateHeaderToolTips();
    void createItemToolTips();
    Result wmNotifyToolTip(NMHDR* hdr, WPARAM wParam, LPARAM lParam);
    // The item tip's painting when a MeasureItem listener decides the cells:
    // the tree draws the cut-off cell into the tip and sends EraseItem and
    // PaintItem for it.
    Result wmNotifyToolTipCustomDraw(NMTTCUSTOMDRAW* nmcd);
    // EraseItem or PaintItem of the cell drawn into the tip: a context over
    // the tip's DC, moved so that the cell's bounds (tree coordinates) land
    // in the tip, with the tip's colours; no selection, focus or hot bits.
    Ref<Event> sendToolTipEraseItemEvent(TreeItem* item, NMTTCUSTOMDRAW* nmcd, int column, const RECT& bounds);
    Ref<Event> sendToolTipPaintItemEvent(TreeItem* item, NMTTCUSTOMDRAW* nmcd, int column, const RECT& bounds);
    Ref<Event> sendToolTipItemEvent(EventType type, TreeItem* item, NMTTCUSTOMDRAW* nmcd, int column,
                                    const RECT& bounds);
    // Where a tree rectangle lies in the item tip's client area.
    RECT toolTipInset(const RECT& rect) const;
    // The item tip's window rectangle (tree coordinates) that shows a cell's rectangle.
    RECT toolTipRect(const RECT& rect) const;

    // ---- Native selection changes ----------------------------------------------------------------
    // How the tree takes a caret move it asks of the native control (or lets
    // the control make), seen as TVN_SELCHANGING and TVN_SELCHANGED.
    struct NativeSelection {
        // Set for one native call through a SelectionScope.
        bool quiet = false;  // no Selection event: the caller reports the change, or none is due
        bool keep = false;  // the other selected items stay selected, the anchor stays
        bool restore = false;  // a multi selection's old and new caret items keep their states
        // Remembered at TVN_SELCHANGING, while restoring, for TVN_SELCHANGED.
        bool oldItemWasSelected = false;
        bool newItemWasSelected = false;
    };
    // Raises the asked handling of native selection changes for one native
    // call and puts the previous handling back however the call is left. A
    // scope only adds to what an enclosing one asked; `when` false asks nothing.
    class SelectionScope {
    public:
        struct Ask {
            bool quiet = false;
            bool keep = false;
            bool restore = false;
        };
        SelectionScope(NativeSelection& selection, Ask ask, bool when = true)
            : selection_(selection), old_{selection.quiet, selection.keep, selection.restore} {
            if (!when) return;
            selection.quiet |= ask.quiet;
            selection.keep |= ask.keep;
            selection.restore |= ask.restore;
        }
        ~SelectionScope() {
            selection_.quiet = old_.quiet;
            selection_.keep = old_.keep;
            selection_.restore = old_.restore;
        }
        SelectionScope(const SelectionScope&) = delete;
        SelectionScope& operator=(const SelectionScope&) = delete;

    private:
        NativeSelection& selection_;
        Ask old_;
    };

    // ---- Fields ----------------------------------------------------------------------------------
    std::vector<Ref<TreeItem>> items;
    std::vector<Ref<TreeColumn>> columns;
    int columnCount = 0;
    Ref<ImageList> itemImageList;
    Ref<ImageList> headerImageList;
    TreeItem* dataRequestItem = nullptr;  // non-owning: the item in `items`
    TreeColumn* sortColumn = nullptr;  // non-owning: the column in `columns`
    HWND frameHandle = nullptr;
    HWND headerHandle = nullptr;
    HTREEITEM anchorHandle = nullptr;
    HTREEITEM insertMarkHandle = nullptr;
    HTREEITEM selectingHandle = nullptr;
    int freeSlotHint = 0;
    std::unordered_map<HTREEITEM, std::vector<HTREEITEM>> childLists;  // parents with children only
    std::unordered_map<HTREEITEM, HTREEITEM> parents;  // every item; null: a root item
    // Rows removeChildrenFrom has cut from their parent's list and not yet
    // deleted; a deletion of any other row (a Dispose listener's) unlinks it.
    std::unordered_set<HTREEITEM> cutRows;
    std::vector<HTREEITEM> cutChildren(HTREEITEM hParent) const;
    std::unordered_map<HTREEITEM, PendingRows> pendingRows;  // parents with rows not made; null: the roots
    bool makingRows = false;
    int indexHint = 0;  // where the last findIndex answer was
    int sortDirection = 0;
    bool dragBegun = false;  // TVN_BEGINDRAG came during a native press; the press reads it after the call
    // Where the double click being handled happened, for its NM_DBLCLK.
    std::optional<POINT> doubleClickPoint;
    // Set when that double click reached the control: its own answer (0 when
    // it handled the click) cannot tell that from a veto.
    bool doubleClickPassedOn = false;
    bool insertMarkAfter = false;
    bool itemsShrinkPending = false;  // set by removals and growth; compactItems uses it up at the next paint
    bool itemsChanging = false;
    NativeSelection nativeSelection;
    bool suppressExpandEvents = false;
    bool suppressResize = false;
    bool headerGestureActive = false;  // a header track or drag is under way: set at its start, cleared at its end
    // How the control looks and is painted.
    struct Look {
        bool linesVisible = false;
        bool explorerTheme = false;
        bool customDrawOn = false;  // the tree paints through custom draw
        bool printingClient = false;  // set for one WM_PRINTCLIENT through a FlagScope
        bool firstPaintDone = false;  // a WM_PAINT has run: items the control asks for from then on are cached
    };
    Look look;
    bool suppressCustomDraw = false;
    bool bulkInsert = false;  // the control measures items in bulk (insertion, expansion)
    // What an expansion's start changed, undone by its end and nothing else:
    // painting switched off over a background image, double buffering dropped.
    bool expandTookDrawing = false;
    bool expandDroppedBuffer = false;
    bool measuringAll = false;  // painting comes back on: the control measures every row
    bool settleBarsAtPaint = false;  // set by an expansion that repaints the whole tree; used up by the next paint
    bool settlingBars = false;  // settleBars runs: rows on screen answer although painting is off
    LONG_PTR barsAtLastPaint = 0;  // shownBars() as the last paint began
    int scrollWidth = 0;
    std::optional<ItemPaint> itemPaint;  // made at item pre-paint, used up at item post-paint
    HWND headerToolTipHandle = nullptr;
    HWND itemToolTipHandle = nullptr;
};

}  // namespace kit::widgets
