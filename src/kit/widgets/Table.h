// The multi-column list over the common list-view control, always in report
// view.
//
// Rows are TableItem objects in `items` (by row index); the native rows hold
// no texts or images: they are inserted with callbacks and the table answers
// LVN_GETDISPINFOW from its items. A VIRTUAL table is an owner-data list
// view: the native control keeps only a row count, and the table makes an
// item object when a row is first needed and asks the application for its
// contents with a SetData event.
//
// Columns are TableColumn objects; without any the single native column 0
// holds the texts, follows the widest text and the header stays hidden.
//
// Ownership: the display's control table holds the table (under the list and
// its header); the table holds its items and columns, which point back at it
// without owning it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/graphics/OptionalPixel.h"
#include "kit/graphics/Point.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/OwnerDraw.h"
#include "kit/widgets/RowSlots.h"
#include "kit/widgets/WidgetScopes.h"
#include <commctrl.h>

namespace kit::events {
class SelectionListener;
}

namespace kit::widgets {

class ImageList;
class TableItem;
class TableColumn;

class Table : public Composite {
public:
    static Ref<Table> create(Composite* parent, int style);
    // Exactly one of SINGLE and MULTI (SINGLE wins); scroll bars unless NO_SCROLL.
    static int checkStyle(int style);

    // ---- Listeners -------------------------------------------------------------------------------
    virtual void addSelectionListener(events::SelectionListener* listener);
    virtual void removeSelectionListener(events::SelectionListener* listener);
    void addListenerInternal(EventType type, Listener* listener) override;

    // ---- Items -----------------------------------------------------------------------------------
    // A negative count counts as 0. A VIRTUAL table makes no item objects.
    virtual void setItemCount(int count);
    virtual int getItemCount();
    virtual Ref<TableItem> getItem(int index);
    virtual Ref<TableItem> getItemAtPoint(const graphics::Point* point);
    virtual std::vector<Ref<TableItem>> getItems();
    virtual int indexOf(TableItem* item);
    virtual void remove(int index);
    virtual void removeRange(int start, int end);
    virtual void removeIndices(const std::vector<int>& indices);
    virtual void removeAll();
    virtual void clear(int index);
    virtual void clearRange(int start, int end);
    virtual void clearIndices(const std::vector<int>& indices);
    virtual void clearAll();

    // ---- Selection, focus and scrolling ----------------------------------------------------------
    virtual void select(int index);
    virtual void selectRange(int start, int end);
    virtual void selectIndices(const std::vector<int>& indices);
    virtual void selectAll();
    virtual void deselect(int index);
    virtual void deselectRange(int start, int end);
    virtual void deselectIndices(const std::vector<int>& indices);
    virtual void deselectAll();
    virtual void setSelectionIndex(int index);
    virtual void setSelectionRange(int start, int end);
    virtual void setSelectionIndices(const std::vector<int>& indices);
    virtual void setSelection(TableItem* item);
    virtual void setSelectionItems(const std::vector<TableItem*>& items);
    virtual bool isSelected(int index);
    virtual int getSelectionCount();
    virtual std::vector<Ref<TableItem>> getSelection();
    virtual std::vector<int> getSelectionIndices();
    virtual int getSelectionIndex();
    virtual int getFocusIndex();
    virtual int getTopIndex();
    virtual void setTopIndex(int index);
    virtual void showItem(TableItem* item);
    virtual void showSelection();
    virtual void showColumn(TableColumn* column);
    void setRedraw(bool redraw) override;

    // ---- Columns, header and sorting -------------------------------------------------------------
    virtual Ref<TableColumn> getColumn(int index);
    virtual int getColumnCount();
    virtual std::vector<Ref<TableColumn>> getColumns();
    virtual int indexOfColumn(TableColumn* column);
    virtual std::vector<int> getColumnOrder();
    virtual void setColumnOrder(const std::vector<int>& order);
    virtual bool getHeaderVisible();
    virtual void setHeaderVisible(bool show);
    virtual int getHeaderHeight();
    virtual Ref<TableColumn> getSortColumn();
    virtual void setSortColumn(TableColumn* column);
    virtual int getSortDirection();
    virtual void setSortDirection(int direction);
    // The table does not sort rows itself.
    virtual void sort();

    // ---- Appearance ------------------------------------------------------------------------------
    virtual int getItemHeight();
    // -1 returns to the native height; below -1 is error 5.
    virtual void setItemHeight(int height);
    virtual bool getLinesVisible();
    virtual void setLinesVisible(bool show);
    virtual int getGridLineWidth();
    int defaultBackground() override;
    void setFont(graphics::Font* font) override;
    graphics::Point computeSize(int wHint, int hHint, bool changed) override;

    // ---- Windows ---------------------------------------------------------------------------------
    bool ownsHandle(HWND hwnd) const override;
    HWND getHeaderHandle() const { return headerHandle; }
    std::wstring windowClass() override;
    WNDPROC windowClassProc() override;
    LRESULT windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    LRESULT callWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void updateWindow(bool all) override;
    void updateImages() override;

    // ---- Message handlers ------------------------------------------------------------------------
    Result onChar(WPARAM wParam, LPARAM lParam) override;
    Result onEraseBkgnd(WPARAM wParam, LPARAM lParam) override;
    Result onHScroll(WPARAM wParam, LPARAM lParam) override;
    Result onKeyDown(WPARAM wParam, LPARAM lParam) override;
    Result onContextMenu(WPARAM wParam, LPARAM lParam) override;
    Result onKillFocus(WPARAM wParam, LPARAM lParam) override;
    Result onLButtonDblClk(WPARAM wParam, LPARAM lParam) override;
    Result onLButtonDown(WPARAM wParam, LPARAM lParam) override;
    Result onMouseHover(WPARAM wParam, LPARAM lParam) override;
    Result onPaint(WPARAM wParam, LPARAM lParam) override;
    Result onRButtonDblClk(WPARAM wParam, LPARAM lParam) override;
    Result onRButtonDown(WPARAM wParam, LPARAM lParam) override;
    Result onGetObject(WPARAM wParam, LPARAM lParam) override;
    Result onSetFocus(WPARAM wParam, LPARAM lParam) override;
    Result onSetFont(WPARAM wParam, LPARAM lParam) override;
    Result onSetRedraw(WPARAM wParam, LPARAM lParam) override;
    Result onSize(WPARAM wParam, LPARAM lParam) override;
    Result onSysColorChange(WPARAM wParam, LPARAM lParam) override;
    Result onVScroll(WPARAM wParam, LPARAM lParam) override;
    Result wmNotify(WPARAM wParam, LPARAM lParam) override;
    Result wmNotifyChild(NMHDR* hdr, WPARAM wParam, LPARAM lParam) override;
    Result wmMeasureChild(WPARAM wParam, LPARAM lParam) override;
    bool toolTipText(UINT flags, HWND hwndFrom, UINT_PTR idFrom, std::string* text) override;

    void applyForegroundPixel(graphics::OptionalPixel pixel) override;
    void applyBackgroundPixel(graphics::OptionalPixel pixel) override;
    void applyBackgroundImage(HBITMAP bitmap) override;

    // ---- Inspection for tests --------------------------------------------------------------------
    int itemSlots() const { return static_cast<int>(items.size()); }
    int getResizeCount() const { return resizeCount; }
    bool isCustomDraw() const { return customDraw; }
    HWND getHeaderToolTipHandle() const { return headerToolTipHandle; }
    // Per column: whether any of it shows in the client area (header item unknown: shown).
    std::vector<bool> shownColumns() const;

protected:
    Table(Composite* parent, int style);
    ~Table() override;

    void checkSubclass(std::source_location where = std::source_location::current()) override;
    void createWidget() override;
    void createHandle() override;
    int widgetStyle() override;
    void checkBuffered() override;
    void registerControl() override;
    void deregister() override;
    void subclass() override;
    void unsubclass() override;
    void setBoundsDefer(int x, int y, int width, int height, UINT flags, bool defer) override;
    void releaseChildren(bool destroy) override;
    void releaseWidget() override;
    void releaseHandle() override;
    void destroyWidget() override;
    // Keeps the list's row count at `walked` for the rest of the call it is
    // in, when a listener lowered it below that (see countAfterCall).
    void holdCountForCall(int walked);

private:
    friend class TableItem;
    friend class TableColumn;

    // The native class procedures, looked up once per process.
    static inline WNDPROC TableProc = nullptr;
    static inline WNDPROC HeaderProc = nullptr;

    // ---- Native helpers --------------------------------------------------------------------------
    LRESULT send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const;
    // The list keeps a column's width as a 16-bit signed number: a wider one
    // would come back wrapped (70,000 as 4,464), so it is held to the largest
    // it keeps. The negative codes (LVSCW_AUTOSIZE...) pass unchanged.
    static constexpr int MAX_COLUMN_WIDTH = 0x7FFF;
    void setNativeColumnWidth(int index, long long width);
    int nativeCount() const;
    // The rows that may have an item object: a virtual table makes slots on demand.
    int slotCount() const;
    // The items made in rows [start, end), and their rows, in row order (a
    // virtual table's rows never asked for are skipped, not walked).
    std::vector<Ref<TableItem>> madeItems(int start, int end) const;
    std::vector<int> madeRows(int start, int end) const;
    int nextRow(int start, UINT flags) const { return static_cast<int>(send(LVM_GETNEXTITEM, start, flags)); }
    // Whether `row` is selected, asked of the row itself (a search for
    // selected rows walks every row above the first).
    bool rowSelected(int row) const;
    // The focus row when it is selected, else -1: with one row selected,
    // the selection, found without a search.
    int onlySelectedFocus() const;
    // The list's drawing off while more rows than a screen holds change
    // their selection (see Table.cpp); nothing when drawing is off already.
    class DrawnOnce {
    public:
        static constexpr int64_t ROWS_DRAWN_EACH = 256;
        DrawnOnce(Table* table, int64_t rows);
        ~DrawnOnce();
        DrawnOnce(const DrawnOnce&) = delete;
        DrawnOnce& operator=(const DrawnOnce&) = delete;

    private:
        Table* table;  // non-owning: the table whose call holds this
        bool quiet;
    };
    // Before a key that moves the focus (see TableMessages.cpp).
    void leaveSelectionToMove(WPARAM key);
    void restoreRowClip(HDC hdc);
    void drawThemedCell(NMLVCUSTOMDRAW* nmcd, const RECT& cell, bool selected, bool hot);
    void shadeSortColumn(HDC hdc, const RECT& rc);
    // LVM_SETSELECTEDCOLUMN without repainting more than was pending.
    void setSelectedColumnQuietly(int index);
    // Answers the shell's request for a drag image of the selected rows.
    LRESULT dragImage(LPARAM lParam);
    // The row height as the control lays it out.
    int nativeRowHeight() const;
    bool windowVisible() const { return IsWindowVisible(handle) != 0; }
    bool hooksMeasureItem() const;
    bool hooksOwnerDraw() const;
    bool transparent() const;
    // The list shows what lies behind it (or will once redraw is on again).
    bool transparentBackground() const;
    bool fullRowSelect() const;
    // Switches the list's full-row selection without repainting anything.
    void setFullRowSelectSilently(bool on);
    // The focus of a full-row row over a transparent background.
    void drawTransparentFocus(NMLVCUSTOMDRAW* nmcd);
    void setItemState(int row, UINT state, UINT mask);
    // The row or sub-item rectangle without custom draw reacting to the query.
    [[nodiscard]] bool itemRect(int row, int code, RECT* rect);
    [[nodiscard]] bool subItemRect(int row, int column, int code, RECT* rect);
    // The header item's rectangle in the list's coordinates.
    [[nodiscard]] bool headerRect(int index, RECT* rect) const;
    LRESULT callListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool forceSelect);
    void setDeferResize(bool defer);
    // Keeps the top row while a change would scroll the list: scrolls to the
    // top with redraw off and back when it ends. Inactive unless `active` and
    // the list is scrolled.
    class TopIndexGuard {
    public:
        TopIndexGuard(Table* table, bool active);
        ~TopIndexGuard();
        TopIndexGuard(const TopIndexGuard&) = delete;
        TopIndexGuard& operator=(const TopIndexGuard&) = delete;

    private:
        Table* table;
        int topIndex = 0;
    };

    // ---- Items and lookup ------------------------------------------------------------------------
    TableItem* getItemForIndex(int index);
    TableItem* itemAt(int index) const;
    void createItem(TableItem* item, int index);
    void destroyItem(TableItem* item);
    void deleteRow(int row);
    void shiftDown(int row, int count);
    // Deletes one row with its slot; the table is emptied with its last row.
    void removeOneRow(int row);
    // Removing rows runs their items' Dispose listeners, which may move,
    // remove or add rows or dispose the table. When none can run, rows are
    // removed by index; otherwise every row that goes has its object, each
    // is released in turn and its row then looked for where the listeners
    // left it (`hint` first). Rows they added stay. False when they
    // disposed the table.
    [[nodiscard]] bool disposeListenersMayRun(const std::vector<Ref<TableItem>>& made) const;
    [[nodiscard]] int rowAfterListeners(TableItem* item, int hint) const;
    [[nodiscard]] bool releaseAndRemove(const std::vector<std::pair<int, Ref<TableItem>>>& targets);
    // Deselects the selected rows from start to end (see deselectRange).
    void deselectSelected(int start, int end);
    void setTableEmpty();
    [[nodiscard]] bool checkData(TableItem* item, bool redraw);
    [[nodiscard]] bool checkDataAt(TableItem* item, int index, bool redraw);
    // Resets one row; true when an item other than the one being filled was cleared.
    bool clearRow(int row);
    void redrawRows(int start, int end);
    void checkRange(int start, int end);

    // ---- Selection -------------------------------------------------------------------------------
    void setFocusIndex(int index);
    // Clamps a range to the rows; false when it selects nothing.
    [[nodiscard]] bool clampSelectRange(int* start, int* end);
    void showIndex(int index);

    // ---- Columns ---------------------------------------------------------------------------------
    void createColumn(TableColumn* column, int index);
    void destroyColumn(TableColumn* column);
    void resetTextCallbacks();
    // Text, format, width and image of one native column onto another.
    void copyNativeColumn(int from, int to, bool leftAligned);
    void updateMoveable();
    int imageIndexHeader(graphics::Image* image);
    [[nodiscard]] bool setScrollWidth(TableItem* item, bool force);
    Result wmNotifyHeader(NMHDR* hdr, WPARAM wParam, LPARAM lParam);
    // Moves the tools of the columns shown after `position` and sends them Move.
    void moveColumnsAfter(const std::vector<int>& order, size_t position);

    // ---- Notifications ---------------------------------------------------------------------------
    Result wmNotifyList(NMHDR* hdr, WPARAM wParam, LPARAM lParam);
    Result getDispInfo(NMLVDISPINFOW* info);
    void itemChanged(NMLISTVIEW* info);
    void toggleCheck(int row);
    // Scrolls natively, then repaints what the list leaves stale.
    Result scroll(UINT msg, WPARAM wParam, LPARAM lParam);
    // Paints now, with the cells of columns out of sight left empty.
    void paintShownColumns();
    void endTempFullRowSelect();
    // The list has a child window besides its header.
    bool hasChildren() const;
    // Both scroll bars, no child windows and nobody drawing over the paint.
    bool isOptimizedRedraw() const;
    // The native procedures of the list and its header installed for one native action.
    // A call into the native list: when the outermost one ends, what its
    // listeners did to the list is done (see listCalls).
    class ListCall {
    public:
        explicit ListCall(Table* table) : table_(table) { ++table_->listCalls; }
        ~ListCall() {
            if (--table_->listCalls == 0) table_->afterListCalls();
        }
        ListCall(const ListCall&) = delete;
        ListCall& operator=(const ListCall&) = delete;

    private:
        Table* table_;  // non-owning: the caller keeps the table alive
    };
    void afterListCalls();
    struct NativeProcedures {
        explicit NativeProcedures(Table* table);
        ListCall call;  // first: ends after the procedures are put back
        std::optional<scopes::NativeProcScope> list, header;
    };
    Result buttonDoubleClick(int button, UINT downMsg, UINT msg, WPARAM wParam, LPARAM lParam);

    // ---- Drawing ---------------------------------------------------------------------------------
    void setCustomDraw(bool on);
    Result customDrawList(NMLVCUSTOMDRAW* nmcd);
    Result subItemPrePaint(NMLVCUSTOMDRAW* nmcd);
    // One cell about to be painted, with what was known before any listener ran.
    struct PaintedCell {
        TableItem* item;
        int row;
        int column;
        bool enabled;
        graphics::OptionalPixel foreground;  // none: the list's
        graphics::OptionalPixel background;  // none: the list's
    };
    // The cell's own colours, else its row's.
    PaintedCell paintedCell(TableItem* item, int row, int column) const;
    // One cell's paint, made at its pre-paint: what its EraseItem listener
    // took over, the text colour it left and the focus rectangle the cell's
    // post-paint draws around the measured text (a PaintItem listener that
    // draws the focus itself takes it away). The row's post-paint uses it up:
    // it draws the row's focus unless the last cell's listener took the focus over.
    struct CellPaintState {
        ErasedParts erased;
        graphics::OptionalPixel selectionForegroundPixel;
        std::optional<RECT> focusRect;
    };
    // Sends EraseItem and paints what its listener left to the table (its
    // choices land in `paint`); false when it disposed the item or the table.
    [[nodiscard]] bool sendEraseItemEvent(NMLVCUSTOMDRAW* nmcd, const PaintedCell& at, const Event* measured,
                                          CellPaintState& paint);
    // The selection band a transparent FULL_SELECTION list does not paint itself.
    void fillSelectionBand(NMLVCUSTOMDRAW* nmcd, PaintedCell* at);
    // Hands the cell's font and colours to the list; whether it selected a new font.
    bool handOverCellColours(NMLVCUSTOMDRAW* nmcd, const PaintedCell& at, HFONT ownFont);
    Result subItemPostPaint(NMLVCUSTOMDRAW* nmcd);
    // Sends PaintItem for the cell of nmcd, with the paint its pre-paint
    // made (read before the item was asked for); false when a listener
    // disposed the item or the table.
    [[nodiscard]] bool sendPaintItemEvent(TableItem* item, NMLVCUSTOMDRAW* nmcd, const CellPaintState& paint);
    Ref<Event> sendMeasureItemEvent(TableItem* item, int row, int column, HDC hdc);
    // Owner-draw detail bits of EraseItem and PaintItem.
    static constexpr int DETAIL_SELECTED = 2;
    static constexpr int DETAIL_FOCUSED = 4;
    static constexpr int DETAIL_BACKGROUND = 8;
    static constexpr int DETAIL_FOREGROUND = 0x10;
    static constexpr int DETAIL_HOT = 0x20;
    // What an EraseItem or PaintItem event starts with, and the foreground
    // its listener left in the context.
    struct CellPaint {
        int detail;
        graphics::OptionalPixel foreground;
        graphics::OptionalPixel background;
        std::optional<RECT> clip;  // none: the event's GC is not clipped
        graphics::OptionalPixel foregroundAfter;
    };
    Ref<Event> sendDrawEvent(EventType type, TableItem* item, int column, HDC hdc, const RECT& cell, CellPaint* paint);
    int drawDetail(int row, int column, NMLVCUSTOMDRAW* nmcd, bool* selected);
    [[nodiscard]] bool hitTestMeasured(int row, int x, int y);
    // The font a cell is measured with: its own, else the list's.
    HFONT cellFont(TableItem* item, int column) const;
    // A button press: its answer, and whether the list itself got the press
    // (not when a mouse listener vetoed it, the press hit no row the list may
    // see, or the table was disposed on the way). The answer cannot tell: the
    // list's own answer is 0 too.
    struct MouseDown {
        Result result;
        bool reachedList = false;
    };
    MouseDown sendMouseDownEvent(EventType type, int button, UINT msg, WPARAM wParam, LPARAM lParam);
    void setBackgroundTransparent(bool on);
    // The four check-box state images at `width` x `height`.
    void setCheckboxImageList(int width, int height, bool fixScroll);
    // Check boxes as large as the item images, once those differ.
    void fixCheckboxImageList(bool fixScroll);
    // Check boxes redrawn at their current size (the colours changed).
    void refreshCheckboxImageList(bool fixScroll);
    void applyItemHeight(bool fixScroll);
    // Rows at least as tall as the header with grid lines on old common controls.
    void fixItemHeight(bool fixScroll);
    int imageIndex(graphics::Image* image, int column);
    // Images in the cells of columns other than the first, on or off; the
    // list is told only of a change.
    void setSubImagesVisible(bool visible);
    // The sorted column the list shades; none when none is live.
    std::optional<int> sortColumnIndex();
    int getSortColumnPixel();
    // Paints through a memory bitmap (common controls before 6 cannot).
    void paintDoubleBuffered();
    bool paintsDoubleBuffered();

    // ---- Tool tips -------------------------------------------------------------------------------
    void createHeaderToolTips();
    void updateHeaderToolTips();
    void addHeaderToolTip(TableColumn* column, int index);
    Result wmNotifyToolTip(NMHDR* hdr, WPARAM wParam, LPARAM lParam);
    // Paints a measured cell into the list's own tip (EraseItem and PaintItem get their turn).
    Result wmNotifyToolTipCustomDraw(NMTTCUSTOMDRAW* nmcd);
    // EraseItem or PaintItem of a cell drawn into the tip: a context over the
    // tip's DC, moved so that the cell's bounds (list coordinates) land in
    // the tip, with the tip's colours; no selection, focus or hot bits. Null
    // when a listener disposed the item or the table.
    Ref<Event> sendToolTipEraseItemEvent(TableItem* item, NMTTCUSTOMDRAW* nmcd, int column, const RECT& cell);
    Ref<Event> sendToolTipPaintItemEvent(TableItem* item, NMTTCUSTOMDRAW* nmcd, int column, const RECT& cell);
    Ref<Event> sendToolTipItemEvent(EventType type, TableItem* item, NMTTCUSTOMDRAW* nmcd, int column,
                                    const RECT& cell);
    RECT toolTipInset(const RECT& cell) const;
    RECT toolTipRect(HWND tips, const RECT& cell) const;
    [[nodiscard]] bool cellAtMessagePos(int* row, int* column);

    // ---- Fields ----------------------------------------------------------------------------------
    RowSlots<TableItem> items;
    std::vector<Ref<TableColumn>> columns;
    int columnCount = 0;
    int paintNesting = 0;
    bool rowClipSaved = false;  // the row's pre-paint saved the DC and clipped everything away
    Ref<ImageList> itemImageList;
    Ref<ImageList> headerImageList;
    TableItem* dataRequestItem = nullptr;  // non-owning: the item in `items`
    TableColumn* sortColumn = nullptr;  // non-owning: the column in `columns`
    std::optional<CellPaintState> cellPaint;  // made at a cell's pre-paint, used up at its row's post-paint
    HWND headerHandle = nullptr;
    HWND headerToolTipHandle = nullptr;
    bool suppressCustomDraw = false;
    bool customDraw = false;
    bool dragBegun = false;
    // Full-row selection switched on (and painting off) for one press; ended at the press's first row change.
    bool tempFullRowSelect = false;
    bool explorerTheme = false;
    bool firstColumnImage = false;
    bool fixScrollWidth = false;
    bool tipRequested = false;
    bool wasSelected = false;
    bool wasResized = false;
    bool suppressActivate = false;
    bool suppressSelectionEvents = false;
    bool itemsChanging = false;
    // Calls into the native list under way (nested ones counted): the list
    // reads its rows again after every callback of a paint.
    int listCalls = 0;
    // The list window disposed during such a call: destroyed once the
    // outermost one has returned.
    HWND destroyAfterCall = nullptr;
    // The row count a data request's listener left while the list was
    // walking its rows (-1: none): the list keeps the count it walks by
    // until the outermost call returns, and is given this one then.
    int countAfterCall = -1;
    bool suppressResize = false;
    // Switching redraw off made the transparent list opaque; switching it on
    // makes it transparent again.
    bool opaqueWhileNoRedraw = false;
    bool ignoreColumnMove = false;
    bool ignoreColumnResize = false;
    int itemHeight = -1;
    int lastIndexOf = 0;
    int lastWidth = 0;
    int sortDirection = 0;
    int resizeCount = 0;
    // What the outermost deferral did to painting (owner-drawn tables): its
    // end undoes that and nothing else, whatever listeners were added or
    // removed meanwhile, and never shows a window that was hidden.
    enum class DeferDrawing { Untouched, Counted, SwitchedOff };
    DeferDrawing deferDrawing = DeferDrawing::Untouched;
    int hotIndex = -1;
};

}  // namespace kit::widgets
