// The table over a real native list view under a real shell: virtual rows
// (SetData only for painted rows), items and cells, selection with focus and
// anchor, scrolling, columns with the header and the sort indicator, check
// boxes (also clicked with the real mouse), the owner-draw events and their
// numbers at the ends of int, the tool tips, the appearance: the sort shading
// and check boxes across transparency, check-box sizes, the kept top row and
// the buffered paint of old common controls; fast scrolling, and an empty
// table.
//
// Mouse presses: Wine's list view spins after a button-down until a button
// message is queued, so every press posts its WM_LBUTTONUP first.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kit/KIT.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/Font.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/NativeGuard.h"
#include "kit/kithelper/exceptions.h"
#include "kit/widgets/ScrollBar.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableColumn.h"
#include "kit/widgets/TableItem.h"
#include "ControlTestSupport.h"
#include "WidgetTestSupport.h"

// After the toolkit's headers, which include the system's their own way.
#include <psapi.h>

namespace kit::widgets::test {
namespace {

using internal::win32::OS;

struct TableTest : WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        shell->open();
        pump(display.get());
    }
    Ref<Table> makeTable(int style) {
        Ref<Table> table = Table::create(shell.get(), style);
        table->setBounds(0, 0, 300, 200);
        return table;
    }
    Ref<Recorder> listen(Widget* widget, std::initializer_list<EventType> types) {
        auto recorder = make<Recorder>();
        for (EventType type : types) widget->addListener(type, recorder.get());
        return recorder;
    }
    // Posted events run after the next dispatched message: give them one.
    void flush() {
        PostMessageW(shell->getHandle(), WM_NULL, 0, 0);
        pump(display.get());
    }
    void paint(Table* table) {
        UpdateWindow(table->getHandle());
        pump(display.get());
    }
    void repaint(Table* table) {
        InvalidateRect(table->getHandle(), nullptr, TRUE);
        paint(table);
    }
    void click(Table* table, int x, int y, WPARAM keys = 0) {
        const LPARAM at = OS::makeLParam(x, y);
        PostMessageW(table->getHandle(), WM_LBUTTONUP, keys, at);
        SendMessageW(table->getHandle(), WM_LBUTTONDOWN, keys | MK_LBUTTON, at);
        pump(display.get());
    }
    static LRESULT send(Table* table, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendMessageW(table->getHandle(), msg, wParam, lParam);
    }
    // The text the list view shows in a cell, asked of the control itself.
    static std::string nativeText(Table* table, int row, int column) {
        wchar_t buffer[256] = {};
        LVITEMW lvItem{};
        lvItem.iSubItem = column;
        lvItem.pszText = buffer;
        lvItem.cchTextMax = 256;
        send(table, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&lvItem));
        return OS::fromWide(buffer);
    }
    // Sends the post-paint of the list's item tip with a white 400 x 40
    // bitmap as the tip's DC, and hands that DC to `check` before it goes.
    static void paintItemTip(Table* table, HWND tips, const std::function<void(HDC)>& check = nullptr) {
        using namespace internal::win32;
        const WindowDC screen = WindowDC::adopt(nullptr, GetDC(nullptr));
        const MemoryDC tip(screen.get());
        const UniqueBitmap bitmap(CreateCompatibleBitmap(screen.get(), 400, 40));
        const Selection selected(tip.get(), bitmap.get());
        const RECT all{0, 0, 400, 40};
        FillRect(tip.get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        NMTTCUSTOMDRAW paint{};
        paint.nmcd.hdr.hwndFrom = tips;
        paint.nmcd.hdr.code = NM_CUSTOMDRAW;
        paint.nmcd.hdc = tip.get();
        paint.nmcd.dwDrawStage = CDDS_POSTPAINT;
        SendMessageW(table->getHandle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&paint));
        if (check) check(tip.get());
    }
    static Ref<TableItem> addRow(Table* table, std::initializer_list<std::string> texts) {
        Ref<TableItem> item = TableItem::create(table, 0);
        item->setTexts(std::vector<std::string>(texts));
        return item;
    }
    static void fill(Table* table, int rows) {
        table->setRedraw(false);  // one paint for all rows
        for (int i = 0; i < rows; ++i) addRow(table, {"row " + std::to_string(i)});
        table->setRedraw(true);
    }
};

TEST_F(TableTest, StylesNormaliseAndANewTableHasOneHiddenColumn) {
    struct Case {
        int in, out;
    };
    const Case cases[] = {
        {KIT::SINGLE | KIT::MULTI, KIT::SINGLE | KIT::H_SCROLL | KIT::V_SCROLL},
        {0, KIT::SINGLE | KIT::H_SCROLL | KIT::V_SCROLL},
        {KIT::MULTI | KIT::NO_SCROLL, KIT::MULTI | KIT::NO_SCROLL},
    };
    for (const Case& c : cases) EXPECT_EQ(Table::checkStyle(c.in), c.out) << c.in;
    auto table = makeTable(KIT::VIRTUAL);
    EXPECT_NE(table->getStyle() & KIT::DOUBLE_BUFFERED, 0) << "a virtual table is always buffered";
    const LONG_PTR bits = GetWindowLongPtrW(table->getHandle(), GWL_STYLE);
    EXPECT_NE(bits & LVS_OWNERDATA, 0);
    EXPECT_NE(bits & LVS_SINGLESEL, 0);
    EXPECT_FALSE(table->getHeaderVisible());
    EXPECT_EQ(SendMessageW(table->getHeaderHandle(), HDM_GETITEMCOUNT, 0, 0), 1);
    EXPECT_EQ(send(table.get(), LVM_GETCOLUMNWIDTH, 0), 0);
    graphics::Point size = table->computeSize(KIT::DEFAULT, KIT::DEFAULT, true);
    EXPECT_GE(size.x, 64);
    EXPECT_GE(size.y, 64);
}

// ---- Virtual data --------------------------------------------------------------------------------

struct SetDataLog {
    std::vector<int> indexes;
    std::vector<Widget*> items;
    int count(int index) const { return static_cast<int>(std::count(indexes.begin(), indexes.end(), index)); }
};

Ref<Recorder> fillOnDemand(Table* table, SetDataLog* log) {
    auto recorder = make<Recorder>();
    recorder->action = [log](Event* e) {
        log->indexes.push_back(e->index);
        log->items.push_back(e->item.get());
        static_cast<TableItem*>(e->item.get())->setText("row " + std::to_string(e->index));
    };
    table->addListener(KIT::SetData, recorder.get());
    return recorder;
}

// The program's memory in use (a slot per row of so long a list takes a gigabyte).
long long memoryInUse() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return static_cast<long long>(counters.WorkingSetSize);
}

TEST_F(TableTest, VirtualTableAsksEachShownRowOnceAndAgainAfterClear) {
    auto table = makeTable(KIT::VIRTUAL | KIT::BORDER);
    SetDataLog log;
    auto recorder = fillOnDemand(table.get(), &log);
    table->setItemCount(100000);
    EXPECT_EQ(table->getItemCount(), 100000);
    EXPECT_TRUE(log.indexes.empty()) << "a count makes no items and asks for nothing";
    EXPECT_LT(table->itemSlots(), 100) << "slots are made as rows are first needed";
    repaint(table.get());
    const int page = static_cast<int>(send(table.get(), LVM_GETCOUNTPERPAGE));
    ASSERT_GT(page, 3);
    ASSERT_FALSE(log.indexes.empty());
    for (int i = 0; i < page; ++i) EXPECT_EQ(log.count(i), 1) << i;
    EXPECT_LE(*std::max_element(log.indexes.begin(), log.indexes.end()), page) << "only the rows shown";
    EXPECT_EQ(table->getItem(2).get(), log.items[2]);
    EXPECT_EQ(nativeText(table.get(), 2, 0), "row 2");

    // Painting again asks nothing; after clearAll every shown row asks once more.
    const size_t asked = log.indexes.size();
    repaint(table.get());
    EXPECT_EQ(log.indexes.size(), asked);
    table->clearAll();
    EXPECT_FALSE(table->getItem(2)->isCached());
    EXPECT_EQ(table->getItem(2)->getNameText(), "*virtual*");
    log.indexes.clear();
    repaint(table.get());
    for (int i = 0; i < page; ++i) EXPECT_EQ(log.count(i), 1) << i;

    // Incremental search finds nothing among rows the application has not given.
    NMLVFINDITEMW find{};
    find.hdr.hwndFrom = table->getHandle();
    find.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(table->getHandle()));
    find.hdr.code = LVN_ODFINDITEMW;
    find.lvfi.flags = LVFI_STRING;
    find.lvfi.psz = L"row";
    EXPECT_EQ(SendMessageW(shell->getHandle(), WM_NOTIFY, find.hdr.idFrom, reinterpret_cast<LPARAM>(&find)), -1);

    // A getter of a row not yet shown asks for its data first.
    log.indexes.clear();
    EXPECT_EQ(table->getItem(5000)->getText(), "row 5000");
    EXPECT_EQ(log.indexes, std::vector<int>{5000});
}

TEST_F(TableTest, SetDataListenerThatDisposesTheTableEndsTheRequest) {
    auto table = makeTable(KIT::VIRTUAL);
    auto recorder = make<Recorder>();
    recorder->action = [&](Event*) { table->dispose(); };
    table->addListener(KIT::SetData, recorder.get());
    table->setItemCount(10);
    Ref<TableItem> item = table->getItem(3);
    expectError(KIT::ERROR_WIDGET_DISPOSED, [&] { (void)item->getText(); });
    EXPECT_TRUE(table->isDisposed());
}

TEST_F(TableTest, DisposedTableErrorNamesTheGetter) {
    const auto raisedBy = [&](const std::function<void(TableItem*)>& get) {
        auto table = makeTable(KIT::VIRTUAL);
        auto recorder = make<Recorder>();
        recorder->action = [&](Event*) { table->dispose(); };
        table->addListener(KIT::SetData, recorder.get());
        table->setItemCount(3);
        Ref<TableItem> item = table->getItem(1);
        return kit_test::raised([&] { get(item.get()); });
    };
    const kit_test::Outcome text = raisedBy([](TableItem* item) { (void)item->getText(); });
    const kit_test::Outcome image = raisedBy([](TableItem* item) { (void)item->getImage(); });
    EXPECT_EQ(text.code, KIT::ERROR_WIDGET_DISPOSED);
    EXPECT_EQ(image.code, KIT::ERROR_WIDGET_DISPOSED);
    EXPECT_NE(text.file.find("TableItem.cpp"), std::string::npos) << text.file;
    EXPECT_NE(text.line, image.line) << "each getter names itself, not the shared check";
}

// ---- Items ---------------------------------------------------------------------------------------

TEST_F(TableTest, ItemCountsSlotsAndRemoval) {
    auto table = makeTable(KIT::MULTI);
    table->setItemCount(10);
    EXPECT_EQ(table->getItemCount(), 10);
    EXPECT_EQ(table->itemSlots(), 12);
    EXPECT_EQ(table->getItems().size(), 10u);
    table->setItemCount(10);  // the same count changes nothing
    EXPECT_EQ(table->getItemCount(), 10);
    Ref<TableItem> kept = table->getItem(0);
    table->removeIndices({3, 3, 5, 1});
    EXPECT_EQ(table->getItemCount(), 7) << "repeated indexes remove a row once";
    table->removeRange(1, 2);
    EXPECT_EQ(table->getItemCount(), 5);
    EXPECT_EQ(table->indexOf(kept.get()), 0);
    table->remove(0);
    EXPECT_TRUE(kept->isDisposed());
    table->setItemCount(-5);
    EXPECT_EQ(table->getItemCount(), 0);
    EXPECT_EQ(table->itemSlots(), 4);

    auto other = makeTable(0);
    Ref<TableItem> foreign = TableItem::create(other.get(), 0);
    EXPECT_EQ(table->indexOf(foreign.get()), -1);
}

// A virtual count past the rows the list view can place by pixel is cut to
// them, and the table still measures itself.
TEST_F(TableTest, VirtualCountPastWhatTheListViewPlacesIsCut) {
    auto table = makeTable(KIT::VIRTUAL);
    table->setItemCount(1);
    const int rowHeight = static_cast<int>(HIWORD(send(table.get(), LVM_APPROXIMATEVIEWRECT, 1, 0)) -
                                           HIWORD(send(table.get(), LVM_APPROXIMATEVIEWRECT, 0, 0)));
    ASSERT_GT(rowHeight, 0);
    for (int count : {INT_MAX / 2, INT_MAX}) {
        table->setItemCount(0);
        table->setItemCount(count);
        EXPECT_EQ(table->getItemCount(), INT_MAX / rowHeight) << count;
        EXPECT_GT(table->computeSize(KIT::DEFAULT, KIT::DEFAULT, true).y, 0) << count;
        paint(table.get());
    }
    // Rows removed near the top of so long a list move only the items made:
    // the row made at 5 is at 2 after three rows above it go.
    const int held = table->getItemCount();
    Ref<TableItem> made = table->getItem(5);
    const long long before = memoryInUse();
    table->remove(3);
    table->removeRange(1, 2);
    EXPECT_LT(memoryInUse() - before, 64LL << 20) << "a slot was made for every row";
    EXPECT_EQ(table->getItemCount(), held - 3);
    EXPECT_EQ(table->indexOf(made.get()), 2);
    EXPECT_EQ(table->getItem(2), made);

    // Deselecting a range of so many rows walks the selected ones.
    auto multi = makeTable(KIT::VIRTUAL | KIT::MULTI);
    multi->setItemCount(INT_MAX);
    multi->selectIndices({1, 5, 7});
    multi->deselectRange(3, INT_MAX);
    EXPECT_EQ(multi->getSelectionIndices(), std::vector<int>{1});
    multi->select(9);
    multi->deselectRange(0, INT_MAX);
    EXPECT_EQ(multi->getSelectionCount(), 0);
}

// What the table asks of its list view that the list view answers by walking
// rows: the rows of each redraw, and the searches for a selected row. A
// redraw of more rows than a screen holds many times over is not passed on
// (the list view would take minutes over the rows of a long virtual table).
struct RowWalks {
    static constexpr LRESULT kManyRows = 100000;
    LRESULT widestRedraw = 0;
    int selectedSearches = 0;
    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<RowWalks*>(GetPropW(hwnd, L"test.walks"));
        if (msg == LVM_REDRAWITEMS) {
            const LRESULT span = lParam - static_cast<LRESULT>(wParam) + 1;
            self->widestRedraw = std::max(self->widestRedraw, span);
            if (span > kManyRows) return TRUE;
        }
        if (msg == LVM_GETNEXTITEM && (lParam & LVNI_SELECTED)) ++self->selectedSearches;
        return CallWindowProcW(self->previous, hwnd, msg, wParam, lParam);
    }
    explicit RowWalks(HWND list) : hwnd(list) {
        SetPropW(hwnd, L"test.walks", reinterpret_cast<HANDLE>(this));
        previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&proc)));
    }
    ~RowWalks() {
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
        RemovePropW(hwnd, L"test.walks");
    }
    RowWalks(const RowWalks&) = delete;
    RowWalks& operator=(const RowWalks&) = delete;
    HWND hwnd;
    WNDPROC previous = nullptr;
};

// End on a virtual table of as many rows as the list view places shows its
// last rows: only their items are made and asked for, whatever the rows
// above them (a slot for every row above takes a gigabyte and seconds), the
// selection is read without a search from the top, and the items made there
// move, clear (the rows shown drawn again, not every row) and go with their
// rows.
TEST_F(TableTest, LastRowsOfTheLongestVirtualTableMakeOnlyTheirItems) {
    for (int style : {KIT::VIRTUAL, KIT::VIRTUAL | KIT::MULTI}) {
        SCOPED_TRACE(style);
        auto table = makeTable(style);
        SetDataLog log;
        auto recorder = fillOnDemand(table.get(), &log);
        table->setItemCount(INT_MAX);
        const int count = table->getItemCount();
        paint(table.get());
        RowWalks walks(table->getHandle());
        const long long before = memoryInUse();
        table->setFocus();
        log.indexes.clear();
        PostMessageW(table->getHandle(), WM_KEYDOWN, VK_END, 1);
        PostMessageW(table->getHandle(), WM_KEYUP, VK_END, 0xC0000001);
        pump(display.get());
        paint(table.get());
        EXPECT_LT(memoryInUse() - before, 64LL << 20) << "a slot was made for every row above the last";
        EXPECT_EQ(table->getFocusIndex(), count - 1);
        walks.selectedSearches = 0;
        EXPECT_EQ(table->getSelectionIndices(), std::vector<int>{count - 1});
        EXPECT_EQ(table->getSelectionIndex(), count - 1);
        table->showSelection();
        EXPECT_EQ(walks.selectedSearches, 0) << "the one selected row, which has the focus, was searched for";
        const int page = static_cast<int>(send(table.get(), LVM_GETCOUNTPERPAGE));
        ASSERT_FALSE(log.indexes.empty());
        EXPECT_LE(log.indexes.size(), static_cast<size_t>(page) + 2) << "only the rows shown are asked for";
        EXPECT_GE(*std::min_element(log.indexes.begin(), log.indexes.end()), count - page - 2);
        EXPECT_EQ(nativeText(table.get(), count - 1, 0), "row " + std::to_string(count - 1));

        // The last row's item moves up with its row, answers where it is now,
        // is cleared by clearAll and goes with a count that drops it.
        Ref<TableItem> last = table->getItem(count - 1);
        table->remove(3);
        EXPECT_EQ(table->indexOf(last.get()), count - 2);
        EXPECT_EQ(table->getItem(count - 2), last);
        table->removeRange(0, 1);
        EXPECT_EQ(table->indexOf(last.get()), count - 4);
        EXPECT_TRUE(last->isCached());
        table->clearAll();
        EXPECT_FALSE(last->isCached());
        EXPECT_LE(walks.widestRedraw, page + 1) << "more rows were drawn again than are shown";
        paint(table.get());
        EXPECT_TRUE(last->isCached()) << "the row shown asks for its data again";
        table->setItemCount(count - 4);
        EXPECT_TRUE(last->isDisposed());
        EXPECT_LT(memoryInUse() - before, 64LL << 20);
        table->dispose();
    }
}

// Flags a step that has not returned after `ms` (a key the list view
// answers by walking a hundred million rows takes a minute; one that does
// not, milliseconds).
class Watchdog {
public:
    explicit Watchdog(DWORD ms) : limit(ms) { thread = CreateThread(nullptr, 0, &watch, this, 0, nullptr); }
    ~Watchdog() {
        SetEvent(done);
        if (thread) WaitForSingleObject(thread, INFINITE);
        if (thread) CloseHandle(thread);
        CloseHandle(done);
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    bool fired() const { return late.load(); }

private:
    static DWORD WINAPI watch(void* self) {
        auto* w = static_cast<Watchdog*>(self);
        if (WaitForSingleObject(w->done, w->limit) == WAIT_TIMEOUT) w->late = true;
        return 0;
    }
    DWORD limit;
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = nullptr;
    std::atomic<bool> late{false};
};

// Keys that move the focus of a virtual table select the row they reach and
// no other and post one Selection naming it, the same for as many rows as
// the list view places as for a hundred; a key that cannot move posts
// nothing; Space on the selected focus row selects it again and posts one.
// The list view deselects the rows left by walking every row: each key must
// return well before that walk would end.
TEST_F(TableTest, KeysMoveTheSelectionOfTheLongestVirtualTableAsOfAShortOne) {
    for (int style : {KIT::VIRTUAL, KIT::VIRTUAL | KIT::MULTI}) {
        for (int rows : {100, INT_MAX}) {
            SCOPED_TRACE(std::to_string(style) + ", " + std::to_string(rows) + " rows");
            auto table = makeTable(style);
            table->setItemCount(rows);
            const int count = table->getItemCount();
            paint(table.get());
            table->setFocus();
            std::vector<int> posted;
            auto recorder = listen(table.get(), {KIT::Selection});
            recorder->action = [&](Event* e) {
                posted.push_back(e->item ? table->indexOf(static_cast<TableItem*>(e->item.get())) : -1);
            };
            const struct {
                WPARAM key;
                const char* name;
                int focus;  // -1: above the last row, below the one before
                bool moves;
            } steps[] = {{VK_DOWN, "Down", 1, true},
                         {VK_DOWN, "Down", 2, true},
                         {VK_UP, "Up", 1, true},
                         {VK_HOME, "Home", 0, true},
                         {VK_UP, "Up", 0, false},
                         {VK_HOME, "Home", 0, false},
                         {VK_END, "End", count - 1, true},
                         {VK_DOWN, "Down", count - 1, false},
                         {VK_END, "End", count - 1, false},
                         {VK_PRIOR, "Page Up", -1, true},
                         {VK_NEXT, "Page Down", count - 1, true},
                         {VK_SPACE, "Space", count - 1, true},
                         {VK_UP, "Up", count - 2, true},
                         {VK_SPACE, "Space", count - 2, true}};
            for (const auto& step : steps) {
                SCOPED_TRACE(step.name);
                posted.clear();
                const int focusBefore = table->getFocusIndex();
                bool late = false;
                {
                    Watchdog watchdog(30000);
                    PostMessageW(table->getHandle(), WM_KEYDOWN, step.key, 1);
                    PostMessageW(table->getHandle(), WM_KEYUP, step.key, 0xC0000001);
                    pump(display.get());
                    flush();
                    late = watchdog.fired();
                }
                EXPECT_FALSE(late) << "the key walked every row";
                const int focus = table->getFocusIndex();
                if (step.focus >= 0) {
                    EXPECT_EQ(focus, step.focus);
                } else {
                    EXPECT_LT(focus, focusBefore);
                    EXPECT_GT(focus, 0);
                }
                EXPECT_EQ(table->getSelectionIndices(), std::vector<int>{focus});
                EXPECT_EQ(posted, step.moves ? std::vector<int>{focus} : std::vector<int>{});
            }
            table->dispose();
        }
    }
}

// A range of more rows than a screen holds is selected (or deselected) with
// the list's drawing off: every row of it changes, and the table draws again
// after (unless its caller turned drawing off, which the range leaves off).
TEST_F(TableTest, LongSelectedRangesLeaveTheDrawingAsTheyFoundIt) {
    for (bool callerOff : {false, true}) {
        SCOPED_TRACE(callerOff ? "drawing off by the caller" : "drawing on");
        auto table = makeTable(KIT::VIRTUAL | KIT::MULTI);
        SetDataLog log;
        auto recorder = fillOnDemand(table.get(), &log);
        table->setItemCount(1000000);
        paint(table.get());
        if (callerOff) table->setRedraw(false);
        table->selectRange(5, 2004);
        EXPECT_EQ(table->getSelectionCount(), 2000);
        EXPECT_FALSE(table->isSelected(4));
        EXPECT_TRUE(table->isSelected(5));
        EXPECT_TRUE(table->isSelected(2004));
        EXPECT_FALSE(table->isSelected(2005));
        table->deselectRange(0, 1004);
        EXPECT_EQ(table->getSelectionCount(), 1000);
        EXPECT_TRUE(table->isSelected(1005));
        table->clearAll();
        log.indexes.clear();
        repaint(table.get());
        EXPECT_EQ(log.indexes.empty(), callerOff) << "the rows shown were drawn (asked for) after the range";
        if (callerOff) {
            table->setRedraw(true);
            repaint(table.get());
            EXPECT_FALSE(log.indexes.empty());
        }
        table->dispose();
    }
}

TEST_F(TableTest, BadIndexesAndDisposedTablesRaiseToolkitErrors) {
    auto table = makeTable(0);
    fill(table.get(), 3);
    struct Case {
        const char* what;
        ErrorCode code;
        std::function<void()> call;
    };
    const std::vector<Case> cases = {
        {"getItem(3)", KIT::ERROR_INDEX_OUT_OF_BOUNDS, [&] { (void)table->getItem(3); }},
        {"getItem(-1)", KIT::ERROR_INDEX_OUT_OF_BOUNDS, [&] { (void)table->getItem(-1); }},
        {"remove(3)", KIT::ERROR_INDEX_OUT_OF_BOUNDS, [&] { table->remove(3); }},
        {"removeRange(0, 5)", KIT::ERROR_INDEX_OUT_OF_BOUNDS, [&] { table->removeRange(0, 5); }},
        {"clearIndices({1, 9})", KIT::ERROR_INDEX_OUT_OF_BOUNDS,
         [&] {
             table->clearIndices({1, 9});
         }},
        {"insert at 7", KIT::ERROR_INDEX_OUT_OF_BOUNDS, [&] { (void)TableItem::create(table.get(), 0, 7); }},
        {"getColumn(0)", KIT::ERROR_INDEX_OUT_OF_BOUNDS, [&] { (void)table->getColumn(0); }},
        {"indexOf(null)", KIT::ERROR_ARGUMENT_NULL, [&] { (void)table->indexOf(nullptr); }},
        {"setItemHeight(-2)", KIT::ERROR_ARGUMENT_NOT_VALID, [&] { table->setItemHeight(-2); }},
        {"setSelection(null)", KIT::ERROR_ARGUMENT_NULL, [&] { table->setSelection(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectError(c.code, c.call);
    }
    EXPECT_EQ(table->getItemCount(), 3) << "nothing was half done";
    Ref<TableItem> item = table->getItem(0);
    table->dispose();
    const std::vector<Case> disposed = {
        {"getItemCount", KIT::ERROR_WIDGET_DISPOSED, [&] { (void)table->getItemCount(); }},
        {"setItemCount", KIT::ERROR_WIDGET_DISPOSED, [&] { table->setItemCount(2); }},
        {"select", KIT::ERROR_WIDGET_DISPOSED, [&] { table->select(0); }},
        {"item getText", KIT::ERROR_WIDGET_DISPOSED, [&] { (void)item->getText(); }},
        {"new item", KIT::ERROR_ARGUMENT_NOT_VALID, [&] { (void)TableItem::create(table.get(), 0); }},
    };
    for (const Case& c : disposed) {
        SCOPED_TRACE(c.what);
        expectError(c.code, c.call);
    }
}

// A native insert that fails leaves no resize deferral open.
LRESULT CALLBACK refuseInsert(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto previous = reinterpret_cast<WNDPROC>(GetPropW(hwnd, L"test.previous"));
    if (msg == LVM_INSERTITEMW) return -1;
    return CallWindowProcW(previous, hwnd, msg, wParam, lParam);
}

TEST_F(TableTest, FailedInsertRaisesAndEndsTheResizeDeferral) {
    auto table = makeTable(0);
    auto painter = listen(table.get(), {KIT::EraseItem});  // owner-drawn: the deferral switches drawing off
    HWND hwnd = table->getHandle();
    SetPropW(hwnd, L"test.previous", reinterpret_cast<HANDLE>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC)));
    const LONG_PTR ours = SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&refuseInsert));
    expectError(KIT::ERROR_ITEM_NOT_ADDED, [&] { (void)TableItem::create(table.get(), 0); });
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, ours);
    RemovePropW(hwnd, L"test.previous");
    EXPECT_EQ(table->getResizeCount(), 0);
    EXPECT_EQ(table->getItemCount(), 0);
    // Drawing is on again: a resize reaches listeners at once.
    auto resized = listen(table.get(), {KIT::Resize});
    table->setSize(250, 150);
    EXPECT_EQ(resized->count(KIT::Resize), 1);
}

TEST_F(TableTest, CellTextsImagesAndColumnMovesReadBack) {
    auto table = makeTable(0);
    for (int i = 0; i < 3; ++i) TableColumn::create(table.get(), 0)->setWidth(80);
    Ref<TableItem> item = TableItem::create(table.get(), 0);
    item->setTextAt(2, "two");
    EXPECT_EQ(item->getTextAt(1), "");
    EXPECT_EQ(item->getTextAt(2), "two");
    EXPECT_EQ(item->getTextAt(7), "") << "outside the columns";
    item->setTexts({"zero", "one"});
    auto image = graphics::Image::withSize(display.get(), 16, 16);
    item->setImageAt(1, image);
    auto blue = graphics::Color::create(display.get(), 0, 0, 255);
    auto font = graphics::Font::create(display.get(), "Tahoma", 12, 0);
    item->setForegroundAt(1, blue.get());
    item->setFontAt(2, font.get());
    EXPECT_EQ(item->getImageAt(0).get(), nullptr);
    EXPECT_EQ(item->getImageAt(1).get(), image.get());
    EXPECT_NE(send(table.get(), LVM_GETEXTENDEDLISTVIEWSTYLE) & LVS_EX_SUBITEMIMAGES, 0);
    // The list view shows what the items hold, asked by callback.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(nativeText(table.get(), 0, c), item->getTextAt(c)) << c;

    // A new first column pushes the cells right; removing it brings them back.
    Ref<TableColumn> first = TableColumn::create(table.get(), 0, 0);
    EXPECT_EQ(item->getText(), "");
    EXPECT_EQ(item->getTextAt(1), "zero");
    EXPECT_EQ(item->getTextAt(3), "two");
    EXPECT_EQ(item->getImageAt(2).get(), image.get());
    EXPECT_EQ(item->getForegroundAt(2)->handle, blue->handle) << "colours and fonts move with their cells";
    EXPECT_EQ(item->getForegroundAt(1)->handle, table->getForeground()->handle);
    EXPECT_EQ(item->getFontAt(3).get(), font.get());
    EXPECT_EQ(nativeText(table.get(), 0, 1), "zero");
    first->dispose();
    EXPECT_EQ(item->getText(), "zero");
    EXPECT_EQ(item->getTextAt(2), "two");
    EXPECT_EQ(item->getForegroundAt(1)->handle, blue->handle);
    EXPECT_EQ(item->getFontAt(2).get(), font.get());
    EXPECT_EQ(nativeText(table.get(), 0, 0), "zero");

    // Colours: the cell's own, else the row's, else the table's.
    auto red = graphics::Color::create(display.get(), 255, 0, 0);
    item->setBackground(red.get());
    EXPECT_TRUE(table->isCustomDraw());
    EXPECT_EQ(item->getBackgroundAt(1)->handle, red->handle);
    item->setBackground(nullptr);
    EXPECT_EQ(item->getBackgroundAt(1)->handle, table->getBackground()->handle);
    // Black is a cell's own colour like any other; null gives the cell back to its row.
    auto black = graphics::Color::create(display.get(), 0, 0, 0);
    item->setForeground(red.get());
    item->setForegroundAt(1, black.get());
    EXPECT_EQ(item->getForegroundAt(1)->handle, 0);
    item->setForegroundAt(1, nullptr);
    EXPECT_EQ(item->getForegroundAt(1)->handle, red->handle);
    EXPECT_GE(item->getTextBoundsAt(1).width, 0);
    EXPECT_GT(item->getBoundsAt(1).width, 0);
}

// ---- Selection and scrolling ---------------------------------------------------------------------

TEST_F(TableTest, ProgrammaticSelectionSetsFocusAnchorAndPostsNothing) {
    struct Case {
        const char* what;
        int style;
        std::function<void(Table*)> call;
        std::vector<int> selected;
        int focus;
    };
    const std::vector<Case> cases = {
        {"indices [5, 2]",
         KIT::MULTI,
         [](Table* t) {
             t->setSelectionIndices({5, 2});
         },
         {2, 5},
         5},
        {"single with two",
         KIT::SINGLE,
         [](Table* t) {
             t->setSelectionIndices({1, 2});
         },
         {},
         -2},
        {"range (-3, 2)", KIT::MULTI, [](Table* t) { t->selectRange(-3, 2); }, {0, 1, 2}, -2},
        {"range (2, 100)", KIT::MULTI, [](Table* t) { t->setSelectionRange(2, 100); }, {2, 3, 4, 5, 6, 7, 8, 9}, 2},
        {"single index", KIT::SINGLE, [](Table* t) { t->setSelectionIndex(4); }, {4}, 4},
        {"select all single", KIT::SINGLE, [](Table* t) { t->selectAll(); }, {}, -2},
        {"items",
         KIT::MULTI,
         [](Table* t) {
             t->setSelectionItems({t->getItem(7).get(), t->getItem(1).get()});
         },
         {1, 7},
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto table = makeTable(c.style);
        fill(table.get(), 10);
        auto recorder = listen(table.get(), {KIT::Selection});
        c.call(table.get());
        flush();
        EXPECT_EQ(table->getSelectionIndices(), c.selected);
        EXPECT_EQ(table->getSelectionCount(), static_cast<int>(c.selected.size()));
        if (c.focus != -2) {
            EXPECT_EQ(table->getFocusIndex(), c.focus);
            EXPECT_EQ(send(table.get(), LVM_GETSELECTIONMARK), c.focus) << "the anchor follows the focus";
            EXPECT_EQ(table->getSelectionIndex(), c.focus) << "the focus row when it is selected";
        }
        EXPECT_EQ(recorder->count(KIT::Selection), 0) << "programmatic changes are quiet";
        table->dispose();
    }
}

TEST_F(TableTest, ClicksAndKeysPostSelectionAndDefaultSelection) {
    auto table = makeTable(KIT::MULTI | KIT::FULL_SELECTION);
    fill(table.get(), 5);
    auto recorder = listen(table.get(), {KIT::Selection, KIT::DefaultSelection});
    Widget* clicked = nullptr;
    recorder->action = [&](Event* e) { clicked = e->item.get(); };
    graphics::Rectangle row = table->getItem(2)->getBounds();
    click(table.get(), row.x + 5, row.y + row.height / 2);
    EXPECT_EQ(recorder->count(KIT::Selection), 1);
    EXPECT_EQ(clicked, table->getItem(2).get());
    EXPECT_EQ(table->getSelectionIndices(), std::vector<int>{2});
    // Clicking the only selected row again still reports it.
    click(table.get(), row.x + 5, row.y + row.height / 2);
    EXPECT_EQ(recorder->count(KIT::Selection), 2);
    // Enter: DefaultSelection of the focused row, once.
    SendMessageW(table->getHandle(), WM_CHAR, '\r', 0);
    flush();
    EXPECT_EQ(recorder->count(KIT::DefaultSelection), 1);
    EXPECT_EQ(clicked, table->getItem(2).get());
    // End moves the selection through the list's own procedure: one Selection
    // with the new row, and the focus rectangle shown.
    SendMessageW(table->getHandle(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
    SendMessageW(table->getHandle(), WM_KEYDOWN, VK_END, 0);
    flush();
    EXPECT_EQ(recorder->count(KIT::Selection), 3);
    EXPECT_EQ(clicked, table->getItem(4).get());
    EXPECT_EQ(SendMessageW(table->getHandle(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS, 0);
}

// A press on a label where no drag is wanted stops the list's drag loop;
// the context-menu message that stopping sends is not a menu request.
TEST_F(TableTest, PressesWithoutDragLeaveNoMenuRequest) {
    auto table = makeTable(KIT::MULTI);
    fill(table.get(), 2);
    auto menus = listen(table.get(), {KIT::MenuDetect});
    display->runDragDrop = false;  // as while such a press runs
    SendMessageW(table->getHandle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(table->getHandle()), -1);
    display->runDragDrop = true;
    EXPECT_EQ(menus->count(KIT::MenuDetect), 0);
    SendMessageW(table->getHandle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(table->getHandle()), -1);
    EXPECT_EQ(menus->count(KIT::MenuDetect), 1);
    graphics::Rectangle row = table->getItem(1)->getBounds();
    click(table.get(), row.x + 2, row.y + row.height / 2);
    EXPECT_TRUE(display->runDragDrop) << "the list's drag loop is allowed again after the press";
    EXPECT_EQ(table->getSelectionIndices(), std::vector<int>{1});
}

TEST_F(TableTest, DoubleClickOnEmptySpaceNeverActivatesARow) {
    auto table = makeTable(KIT::MULTI);
    fill(table.get(), 2);
    table->setSelectionIndex(0);
    auto recorder = listen(table.get(), {KIT::MouseDown, KIT::MouseDoubleClick, KIT::DefaultSelection});
    SendMessageW(table->getHandle(), WM_LBUTTONDBLCLK, MK_LBUTTON, OS::makeLParam(20, 180));
    flush();
    EXPECT_EQ(recorder->count(KIT::MouseDown), 1);
    EXPECT_EQ(recorder->count(KIT::MouseDoubleClick), 1);
    EXPECT_EQ(recorder->count(KIT::DefaultSelection), 0);
    graphics::Rectangle row = table->getItem(1)->getBounds();
    SendMessageW(table->getHandle(), WM_LBUTTONDBLCLK, MK_LBUTTON, OS::makeLParam(row.x + 5, row.y + 2));
    flush();
    EXPECT_EQ(recorder->count(KIT::DefaultSelection), 1) << "a double click on a row activates it";
}

TEST_F(TableTest, TopIndexAndShowItemScroll) {
    auto table = makeTable(0);
    fill(table.get(), 200);
    table->setTopIndex(50);
    EXPECT_EQ(table->getTopIndex(), 50);
    const int page = static_cast<int>(send(table.get(), LVM_GETCOUNTPERPAGE));
    table->showItem(table->getItem(150).get());
    EXPECT_LE(table->getTopIndex(), 150);
    EXPECT_GT(table->getTopIndex() + page, 150);
    table->setSelectionIndex(3);
    EXPECT_LE(table->getTopIndex(), 3) << "the selection is shown";
}

// ---- Columns and header --------------------------------------------------------------------------

TEST_F(TableTest, ColumnsResizeMoveAndShowTheSortIndicator) {
    auto table = makeTable(0);
    table->setHeaderVisible(true);
    EXPECT_TRUE(table->getHeaderVisible());
    std::vector<Ref<TableColumn>> cols;
    std::vector<Ref<Recorder>> recorders;
    for (int i = 0; i < 3; ++i) {
        cols.push_back(TableColumn::create(table.get(), 0));
        cols.back()->setText("col " + std::to_string(i));
        cols.back()->setWidth(60);
        recorders.push_back(listen(cols.back().get(), {KIT::Resize, KIT::Move}));
    }
    cols[0]->setWidth(100);
    EXPECT_EQ(cols[0]->getWidth(), 100);
    EXPECT_EQ(recorders[0]->count(KIT::Resize), 1);
    EXPECT_EQ(recorders[1]->count(KIT::Move), 1);
    EXPECT_EQ(recorders[2]->count(KIT::Move), 1);

    table->setColumnOrder({2, 0, 1});
    EXPECT_EQ(table->getColumnOrder(), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(recorders[2]->count(KIT::Move), 2) << "column 2 moved to the front";
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { table->setColumnOrder({1, 1, 0}); });
    expectError(KIT::ERROR_INDEX_OUT_OF_BOUNDS, [&] { table->setColumnOrder({0, 3, 1}); });
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { table->setColumnOrder({0, 1}); });

    auto headerFormat = [&](int index) {
        HDITEMW hdItem{};
        hdItem.mask = HDI_FORMAT;
        SendMessageW(table->getHeaderHandle(), HDM_GETITEMW, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&hdItem));
        return hdItem.fmt & (HDF_SORTUP | HDF_SORTDOWN);
    };
    table->setSortColumn(cols[1].get());
    table->setSortDirection(KIT::UP);
    EXPECT_EQ(headerFormat(1), HDF_SORTUP);
    table->setSortDirection(5);  // neither up nor down: ignored
    EXPECT_EQ(table->getSortDirection(), KIT::UP);
    table->setSortColumn(cols[2].get());
    EXPECT_EQ(headerFormat(1), 0) << "the old sort column loses its arrow";
    EXPECT_EQ(headerFormat(2), HDF_SORTUP);
    table->setSortDirection(KIT::DOWN);
    EXPECT_EQ(headerFormat(2), HDF_SORTDOWN);
    table->setSortDirection(0);
    EXPECT_EQ(headerFormat(2), 0);

    // A click on a header item posts Selection on its column.
    auto selected = listen(cols[1].get(), {KIT::Selection});
    NMLISTVIEW click{};
    click.hdr.hwndFrom = table->getHandle();
    click.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(table->getHandle()));
    click.hdr.code = LVN_COLUMNCLICK;
    click.iItem = -1;
    click.iSubItem = 1;
    SendMessageW(shell->getHandle(), WM_NOTIFY, click.hdr.idFrom, reinterpret_cast<LPARAM>(&click));
    flush();
    EXPECT_EQ(selected->count(KIT::Selection), 1);

    // Destroying a column compacts the order; the last one leaves native column 0 empty.
    cols[0]->dispose();
    EXPECT_EQ(table->getColumnCount(), 2);
    EXPECT_EQ(table->getColumnOrder(), (std::vector<int>{1, 0}));
    cols[1]->dispose();
    cols[2]->dispose();
    EXPECT_EQ(table->getColumnCount(), 0);
    EXPECT_EQ(SendMessageW(table->getHeaderHandle(), HDM_GETITEMCOUNT, 0, 0), 1);
}

// The sort column is one of the table's own: a column of another table is
// refused and changes neither table, so disposing it leaves nothing behind;
// an own column that goes stops being the sort column.
TEST_F(TableTest, SortColumnIsOneOfTheTablesOwnColumns) {
    auto table = makeTable(0);
    auto other = makeTable(0);
    other->setHeaderVisible(true);
    auto own = TableColumn::create(table.get(), 0);
    auto foreign = TableColumn::create(other.get(), 0);
    table->setSortColumn(own.get());
    table->setSortDirection(KIT::UP);
    EXPECT_EQ(kit_test::errorCode([&] { table->setSortColumn(foreign.get()); }), KIT::ERROR_ARGUMENT_NOT_VALID);
    ASSERT_EQ(table->getSortColumn().get(), own.get());
    HDITEMW format{};
    format.mask = HDI_FORMAT;
    SendMessageW(other->getHeaderHandle(), HDM_GETITEMW, 0, reinterpret_cast<LPARAM>(&format));
    EXPECT_EQ(format.fmt & (HDF_SORTUP | HDF_SORTDOWN | HDF_BITMAP), 0);
    foreign->dispose();
    foreign = nullptr;  // freed
    table->setSortDirection(KIT::DOWN);
    EXPECT_EQ(table->getSortColumn().get(), own.get());
    own->dispose();
    EXPECT_EQ(table->getSortColumn().get(), nullptr);
    table->setSortDirection(KIT::UP);
    EXPECT_EQ(table->getSortDirection(), KIT::UP);
}

// Scrolled far to the right, the columns that fill cells during a fast
// scroll are those on screen, not those the header item numbers alone give.
TEST_F(TableTest, ColumnsShownAfterAHorizontalScrollAreTheOnesOnScreen) {
    auto table = makeTable(0);
    for (int i = 0; i < 40; ++i) TableColumn::create(table.get(), 0)->setWidth(60);
    table->setHeaderVisible(true);
    TableItem::create(table.get(), 0)->setText("row");
    paint(table.get());
    std::vector<bool> shown = table->shownColumns();
    EXPECT_TRUE(shown[0]);
    EXPECT_FALSE(shown[20]);
    SendMessageW(table->getHandle(), LVM_SCROLL, 1200, 0);
    paint(table.get());
    shown = table->shownColumns();
    EXPECT_FALSE(shown[0]);
    EXPECT_TRUE(shown[20]);
    EXPECT_FALSE(shown[39]);
}

TEST_F(TableTest, ScrollWidthFollowsTheWidestTextWithoutColumns) {
    auto table = makeTable(0);
    addRow(table.get(), {"short"});
    const int narrow = static_cast<int>(send(table.get(), LVM_GETCOLUMNWIDTH, 0));
    EXPECT_GT(narrow, 0);
    Ref<TableItem> wide = addRow(table.get(), {"a much, much wider text than the first one"});
    const int widest = static_cast<int>(send(table.get(), LVM_GETCOLUMNWIDTH, 0));
    EXPECT_GT(widest, narrow);
    wide->dispose();
    EXPECT_EQ(send(table.get(), LVM_GETCOLUMNWIDTH, 0), widest) << "the width never shrinks";
}

// An image indent as large as int goes widens the column as far as int
// goes: the sum is held there instead of overflowing.
TEST_F(TableTest, ImageIndentAtTheEndOfIntWidensTheColumnToTheEndOfInt) {
    auto table = makeTable(0);
    Ref<TableItem> item = addRow(table.get(), {"row"});
    auto image = graphics::Image::withSize(display.get(), 16, 16);
    item->setImage(image);
    const int before = static_cast<int>(send(table.get(), LVM_GETCOLUMNWIDTH, 0));
    for (int indent : {INT_MAX / 16, INT_MAX - 1, INT_MAX}) {
        SCOPED_TRACE(indent);
        item->setImageIndent(indent);
        EXPECT_EQ(item->getImageIndent(), indent);
        const int width = static_cast<int>(send(table.get(), LVM_GETCOLUMNWIDTH, 0));
        EXPECT_GT(width, before);
    }
    repaint(table.get());
    addRow(table.get(), {"another row"});  // measured again with the indent
    EXPECT_GT(static_cast<int>(send(table.get(), LVM_GETCOLUMNWIDTH, 0)), before);
}

// ---- Check boxes ---------------------------------------------------------------------------------

int stateChanges = 0;
void CALLBACK countStateChange(HWINEVENTHOOK, DWORD event, HWND, LONG, LONG, DWORD, DWORD) {
    if (event == EVENT_OBJECT_STATECHANGE) ++stateChanges;
}

TEST_F(TableTest, CheckBoxesToggleWithSelectionDetailCheck) {
    auto table = makeTable(KIT::CHECK);
    fill(table.get(), 3);
    auto recorder = listen(table.get(), {KIT::Selection});
    std::vector<int> details;
    std::vector<Widget*> items;
    recorder->action = [&](Event* e) {
        details.push_back(e->detail);
        items.push_back(e->item.get());
    };
    table->getItem(1)->setChecked(true);
    EXPECT_TRUE(table->getItem(1)->getChecked());
    flush();
    EXPECT_TRUE(details.empty()) << "setChecked is quiet";
    // The list shows the state by callback: image 2 for a ticked box.
    EXPECT_EQ(send(table.get(), LVM_GETITEMSTATE, 1, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK,
              static_cast<LRESULT>(INDEXTOSTATEIMAGEMASK(2)));

    // Wine delivers out-of-context WinEvents through this thread's queue.
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_STATECHANGE, EVENT_OBJECT_STATECHANGE, nullptr, &countStateChange,
                                         GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    stateChanges = 0;
    table->setFocus();
    table->setSelectionIndex(2);
    SendMessageW(table->getHandle(), WM_CHAR, ' ', 0);
    flush();
    UnhookWinEvent(hook);
    EXPECT_TRUE(table->getItem(2)->getChecked());
    ASSERT_FALSE(details.empty());
    EXPECT_EQ(details.front(), KIT::CHECK);
    EXPECT_EQ(items.front(), table->getItem(2).get());
    EXPECT_EQ(std::count(details.begin(), details.end(), KIT::CHECK), 1) << "one toggle, one report";
    EXPECT_GE(stateChanges, 1) << "the toggle is a state change, not a focus event";

    auto plain = makeTable(0);
    fill(plain.get(), 1);
    plain->getItem(0)->setChecked(true);
    EXPECT_FALSE(plain->getItem(0)->getChecked()) << "no CHECK style, no check state";
}

// ---- Appearance ----------------------------------------------------------------------------------

POINT stateImageSize(Table* table) {
    auto states = reinterpret_cast<HIMAGELIST>(SendMessageW(table->getHandle(), LVM_GETIMAGELIST, LVSIL_STATE, 0));
    POINT size{};
    int cx = 0, cy = 0;
    if (states && ImageList_GetIconSize(states, &cx, &cy)) size = {cx, cy};
    return size;
}

TEST_F(TableTest, TransparencyHidesTheSortShadingAndRedrawsTheCheckBoxesWhenItEnds) {
    auto table = makeTable(KIT::CHECK);
    table->setHeaderVisible(true);
    std::vector<Ref<TableColumn>> cols;
    for (int i = 0; i < 2; ++i) {
        cols.push_back(TableColumn::create(table.get(), 0));
        cols.back()->setWidth(80);
    }
    fill(table.get(), 3);
    table->setSortColumn(cols[1].get());
    table->setSortDirection(KIT::UP);
    ASSERT_EQ(send(table.get(), LVM_GETSELECTEDCOLUMN), 1);
    auto image = solidImage(display.get(), 16, 16, 0x00C0FF);
    table->setBackgroundImage(image.get());
    EXPECT_EQ(send(table.get(), LVM_GETBKCOLOR), static_cast<LRESULT>(CLR_NONE));
    EXPECT_EQ(send(table.get(), LVM_GETSELECTEDCOLUMN), -1) << "no shading over what shows through";
    const LRESULT boxes = send(table.get(), LVM_GETIMAGELIST, LVSIL_STATE);
    table->setBackgroundImage(nullptr);
    EXPECT_NE(send(table.get(), LVM_GETBKCOLOR), static_cast<LRESULT>(CLR_NONE));
    EXPECT_EQ(send(table.get(), LVM_GETSELECTEDCOLUMN), 1) << "the sorted column is shaded again";
    EXPECT_NE(send(table.get(), LVM_GETIMAGELIST, LVSIL_STATE), boxes) << "boxes drawn for the new background";

    // Without a sort direction nothing is shaded when transparency ends.
    table->setSortDirection(0);
    table->setBackgroundImage(image.get());
    table->setBackgroundImage(nullptr);
    EXPECT_EQ(send(table.get(), LVM_GETSELECTEDCOLUMN), -1);
}

TEST_F(TableTest, CheckBoxesFollowTheItemImagesAndKeepTheirSizeForNewColours) {
    auto table = makeTable(KIT::CHECK);
    fill(table.get(), 3);
    const POINT initial = stateImageSize(table.get());
    ASSERT_GT(initial.x, 0);
    // A taller forced row does not make the boxes' cells taller when they are redrawn.
    table->setItemHeight(initial.y + 20);
    auto red = graphics::Color::create(display.get(), 0xC0, 0x20, 0x20);
    table->setBackground(red.get());
    EXPECT_EQ(stateImageSize(table.get()).x, initial.x);
    EXPECT_EQ(stateImageSize(table.get()).y, initial.y);
    table->setItemHeight(-1);

    // Item images larger than the boxes give the boxes their size, kept across colours.
    auto image = solidImage(display.get(), 32, 32, 0x208020);
    table->getItem(0)->setImage(image);
    EXPECT_EQ(stateImageSize(table.get()).x, 32);
    EXPECT_EQ(stateImageSize(table.get()).y, 32);
    auto blue = graphics::Color::create(display.get(), 0x20, 0x20, 0xC0);
    table->setBackground(blue.get());
    EXPECT_EQ(stateImageSize(table.get()).x, 32);
    EXPECT_EQ(stateImageSize(table.get()).y, 32);
}

TEST_F(TableTest, ChangesThatLayTheRowsOutAgainKeepTheTopRow) {
    auto table = makeTable(KIT::CHECK);
    fill(table.get(), 200);
    auto image = solidImage(display.get(), 24, 24, 0x208020);
    auto font = graphics::Font::create(display.get(), "Tahoma", 14, KIT::NORMAL);
    auto colour = graphics::Color::create(display.get(), 0x30, 0x90, 0x30);
    struct Case {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"forced row height", [&] { table->setItemHeight(28); }},
        {"first item image", [&] { table->getItem(60)->setImage(image); }},
        {"font", [&] { table->setFont(font.get()); }},
        {"background colour", [&] { table->setBackground(colour.get()); }},
        {"grid lines", [&] { table->setLinesVisible(true); }},
        {"native row height", [&] { table->setItemHeight(-1); }},
    };
    for (const Case& c : cases) {
        table->setTopIndex(50);
        ASSERT_EQ(table->getTopIndex(), 50) << c.name;
        c.change();
        EXPECT_EQ(table->getTopIndex(), 50) << c.name;
    }
    font->dispose();
}

// Common controls before 6 do not buffer the list: the table paints it into
// a bitmap itself. Here the version is pretended and the list's own buffering
// switched off: the paint must still reach the rows (the list asks for them),
// validate the window and give Paint listeners the painted area. Whether the
// picture flickers only a real old system shows.
TEST_F(TableTest, OldCommonControlsPaintTheListThroughABitmapAndSkipTheErase) {
    auto table = makeTable(KIT::VIRTUAL);
    SetDataLog log;
    auto keep = fillOnDemand(table.get(), &log);
    table->setItemCount(5);
    paint(table.get());
    send(table.get(), LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_DOUBLEBUFFER, 0);
    table->clearAll();
    log.indexes.clear();
    auto paints = listen(table.get(), {KIT::Paint});
    std::vector<RECT> areas;
    paints->action = [&](Event* e) {
        EXPECT_NE(e->gc, nullptr);
        areas.push_back({e->x, e->y, e->x + e->width, e->y + e->height});
    };
    const int major = OS::COMCTL32_MAJOR;
    OS::COMCTL32_MAJOR = 5;
    struct Restore {
        int major;
        ~Restore() { OS::COMCTL32_MAJOR = major; }
    } restore{major};
    HDC hdc = GetDC(table->getHandle());
    EXPECT_EQ(send(table.get(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc)), 1)
        << "no erase before the buffered paint";
    ReleaseDC(table->getHandle(), hdc);
    // Cleared rows repaint the whole list.
    RECT client{};
    GetClientRect(table->getHandle(), &client);
    UpdateWindow(table->getHandle());
    pump(display.get());
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].left, 0);
    EXPECT_EQ(areas[0].top, 0);
    EXPECT_EQ(areas[0].right, client.right);
    EXPECT_EQ(areas[0].bottom, client.bottom);
    EXPECT_GE(log.count(0), 1) << "the list painted its rows into the bitmap";
    EXPECT_EQ(GetUpdateRect(table->getHandle(), nullptr, FALSE), FALSE) << "the paint was validated";
}

// Header images: the sort column without a direction takes no new image,
// and older common controls get the arrow as a bitmap on the right. Packing the
// last column gives it the header's width, not the rest of the list.
TEST_F(TableTest, HeaderImagesSortArrowsAndTheLastColumnPacked) {
    auto table = makeTable(0);
    table->setHeaderVisible(true);
    auto name = TableColumn::create(table.get(), 0);
    name->setWidth(60);
    auto size = TableColumn::create(table.get(), 0);
    size->setText("Size");
    size->setWidth(40);
    addRow(table.get(), {"a", "1"});
    HWND header = reinterpret_cast<HWND>(send(table.get(), LVM_GETHEADER));
    auto headerFormat = [&](int index) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        return item.fmt;
    };
    table->setSortColumn(size.get());
    auto image = solidImage(display.get(), 12, 12, 0x2080C0);
    size->setImage(image);
    auto columnFormat = [&](int index) {
        LVCOLUMNW column{};
        column.mask = LVCF_FMT;
        send(table.get(), LVM_GETCOLUMNW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column));
        return column.fmt;
    };
    EXPECT_EQ(columnFormat(1) & LVCFMT_IMAGE, 0) << "the sort column without a direction leaves its header alone";
    table->setSortDirection(KIT::UP);
    EXPECT_NE(headerFormat(1) & HDF_SORTUP, 0);
    table->setSortDirection(0);
    size->setImage(nullptr);
    {
        const int major = OS::COMCTL32_MAJOR;
        struct Restore {
            int major;
            ~Restore() { OS::COMCTL32_MAJOR = major; }
        } restore{major};
        OS::COMCTL32_MAJOR = 5;
        table->setSortDirection(KIT::DOWN);
        EXPECT_EQ(headerFormat(1) & (HDF_BITMAP | HDF_BITMAP_ON_RIGHT), HDF_BITMAP | HDF_BITMAP_ON_RIGHT);
        table->setSortDirection(0);
        EXPECT_EQ(headerFormat(1) & HDF_BITMAP, 0);
    }
    table->setSortColumn(nullptr);
    RECT client{};
    GetClientRect(table->getHandle(), &client);
    size->pack();
    EXPECT_LT(name->getWidth() + size->getWidth(), client.right - 20) << "the last column does not fill the list";
    EXPECT_GT(size->getWidth(), 0);
}

// Custom draw keeps what a cell asks for: a listener's selected look, a
// cell's own background over the sorted column's shade, and the sort shade
// where the list is transparent.
TEST_F(TableTest, CellsKeepTheirLookOverSelectionAndSortShade) {
    auto pixel = [](Table* table, int x, int y) {
        HDC hdc = GetDC(table->getHandle());
        const COLORREF colour = GetPixel(hdc, x, y);
        ReleaseDC(table->getHandle(), hdc);
        return colour;
    };
    {
        auto table = makeTable(0);
        fill(table.get(), 2);
        table->setFocus();
        table->setSelectionIndex(0);
        auto mark = make<Recorder>();
        mark->action = [](Event* e) {
            if (e->item.get() == static_cast<Table*>(e->widget.get())->getItem(1).get()) e->detail |= 2;
        };
        table->addListener(KIT::EraseItem, mark.get());
        repaint(table.get());
        // The selected row's commonest colour other than white (its
        // selection), counted in both rows' text bounds.
        auto colours = [&](int row) {
            const graphics::Rectangle b = table->getItem(row)->getBounds();
            std::map<COLORREF, int> count;
            for (int y = b.y; y < b.y + b.height; ++y) {
                for (int x = b.x; x < b.x + b.width; ++x) ++count[pixel(table.get(), x, y)];
            }
            return count;
        };
        std::map<COLORREF, int> selected = colours(0), marked = colours(1);
        selected.erase(0xFFFFFF);
        ASSERT_FALSE(selected.empty());
        const auto look = std::max_element(selected.begin(), selected.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        EXPECT_GT(marked[look->first], look->second / 2) << "the row the listener marks looks selected";
        table->dispose();
    }
    const bool themed = OS::COMCTL32_MAJOR >= 6 && OS::IsAppThemed && OS::IsAppThemed();
    if (!themed) GTEST_SKIP() << "the sorted column is shaded by themed lists only";
    auto table = makeTable(0);
    table->setHeaderVisible(true);
    std::vector<Ref<TableColumn>> cols;
    for (int i = 0; i < 2; ++i) {
        cols.push_back(TableColumn::create(table.get(), 0));
        cols.back()->setWidth(100);
    }
    Ref<TableItem> item = addRow(table.get(), {"name", "size"});
    auto red = graphics::Color::create(display.get(), 0xE0, 0x20, 0x20);
    item->setBackgroundAt(1, red.get());
    table->setSortColumn(cols[1].get());
    table->setSortDirection(KIT::UP);
    repaint(table.get());
    graphics::Rectangle cell = item->getBoundsAt(1);
    EXPECT_EQ(pixel(table.get(), cell.x + cell.width - 3, cell.y + 1), red->handle) << "the cell's own colour shows";
    EXPECT_EQ(send(table.get(), LVM_GETSELECTEDCOLUMN), 1) << "the sorted column is selected again after the cell";

    // Transparent (an EraseItem listener): the table shades the sorted column itself.
    auto erase = make<Recorder>();
    table->addListener(KIT::EraseItem, erase.get());
    ASSERT_EQ(send(table.get(), LVM_GETBKCOLOR), static_cast<LRESULT>(CLR_NONE));
    repaint(table.get());
    RECT client{};
    GetClientRect(table->getHandle(), &client);
    const int y = client.bottom - 5;
    EXPECT_NE(pixel(table.get(), cell.x + 50, y), pixel(table.get(), 50, y)) << "below the rows, column 1 is shaded";
}

// An EraseItem listener that clears the SELECTED bit takes the selection
// over: the selected row is drawn without the selection's colour.
TEST_F(TableTest, EraseItemListenerTakesTheSelectionOver) {
    // Whether the row's cell shows the selection's colour anywhere on screen.
    auto highlighted = [](Table* table, int row) {
        const graphics::Rectangle cell = table->getItem(row)->getBoundsAt(0);
        const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
        HDC hdc = GetDC(table->getHandle());
        bool found = false;
        for (int y = cell.y; y < cell.y + cell.height && !found; ++y) {
            for (int x = cell.x; x < cell.x + cell.width && !found; ++x) found = GetPixel(hdc, x, y) == highlight;
        }
        ReleaseDC(table->getHandle(), hdc);
        return found;
    };
    constexpr int SELECTED = 2;
    for (int bits : {0, SELECTED}) {
        auto table = makeTable(0);
        fill(table.get(), 2);
        table->setFocus();
        table->setSelectionIndex(0);
        auto erase = make<Recorder>();
        erase->action = [bits](Event* e) { e->detail &= ~bits; };
        table->addListener(KIT::EraseItem, erase.get());
        repaint(table.get());
        if (bits == 0) {
            EXPECT_TRUE(highlighted(table.get(), 0)) << "the list draws the selection";
        } else {
            EXPECT_FALSE(highlighted(table.get(), 0)) << "the listener took the selection over";
        }
        EXPECT_FALSE(highlighted(table.get(), 1));
        table->dispose();
    }
}

// Without full selection the table holds the focused row's focus back
// from the list while an EraseItem listener runs, and draws it around the
// cell's text after the cell, unless the listener took the focus over.
TEST_F(TableTest, EraseItemListenerLeavesTheFocusRectangleToTheTable) {
    auto cellPixels = [](Table* table, int row) {
        const graphics::Rectangle cell = table->getItem(row)->getBoundsAt(0);
        HDC hdc = GetDC(table->getHandle());
        std::vector<COLORREF> pixels;
        for (int y = cell.y; y < cell.y + cell.height; ++y) {
            for (int x = cell.x; x < cell.x + cell.width; ++x) pixels.push_back(GetPixel(hdc, x, y));
        }
        ReleaseDC(table->getHandle(), hdc);
        return pixels;
    };
    constexpr int SELECTED = 2, FOCUSED = 4;
    std::vector<COLORREF> shown[2];
    for (int focusTaken : {0, 1}) {
        auto table = makeTable(0);
        fill(table.get(), 2);
        table->setFocus();
        table->setSelectionIndex(0);
        SendMessageW(table->getHandle(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
        auto erase = make<Recorder>();
        const int bits = focusTaken ? SELECTED | FOCUSED : SELECTED;
        erase->action = [bits](Event* e) { e->detail &= ~bits; };
        table->addListener(KIT::EraseItem, erase.get());
        repaint(table.get());
        ASSERT_EQ(GetFocus(), table->getHandle());
        shown[focusTaken] = cellPixels(table.get(), 0);
        table->dispose();
    }
    ASSERT_EQ(shown[0].size(), shown[1].size());
    size_t differing = 0;
    for (size_t i = 0; i < shown[0].size(); ++i) differing += shown[0][i] != shown[1][i];
    EXPECT_GT(differing, 10u) << "the focus rectangle is drawn only where the listener left it to the table";
}

// Without FULL_SELECTION the first column's selection and focus hug its
// text: the focus rectangle the table draws for an EraseItem listener ends
// with the text, not at the column's edge.
TEST_F(TableTest, FocusDrawnForAnEraseItemListenerEndsWithTheFirstColumnsText) {
    auto rowPixels = [](Table* table, int from, int to) {
        const graphics::Rectangle cell = table->getItem(0)->getBoundsAt(0);
        HDC hdc = GetDC(table->getHandle());
        std::vector<COLORREF> pixels;
        for (int y = cell.y; y < cell.y + cell.height; ++y) {
            for (int x = from; x < to; ++x) pixels.push_back(GetPixel(hdc, x, y));
        }
        ReleaseDC(table->getHandle(), hdc);
        return pixels;
    };
    constexpr int FOCUSED = 4;
    std::vector<COLORREF> beyond[2], around[2];
    for (int focusTaken : {0, 1}) {
        auto table = makeTable(0);
        TableColumn::create(table.get(), 0)->setWidth(250);
        addRow(table.get(), {"ab"});
        table->setFocus();
        table->setSelectionIndex(0);
        SendMessageW(table->getHandle(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
        auto erase = make<Recorder>();
        erase->action = [focusTaken](Event* e) {
            if (focusTaken) e->detail &= ~FOCUSED;
        };
        table->addListener(KIT::EraseItem, erase.get());
        repaint(table.get());
        ASSERT_EQ(GetFocus(), table->getHandle());
        const graphics::Rectangle text = table->getItem(0)->getTextBoundsAt(0);
        const int textEnd = table->getItem(0)->getBounds().x + table->getItem(0)->getBounds().width;
        ASSERT_LT(textEnd + 20, 240);
        around[focusTaken] = rowPixels(table.get(), text.x, textEnd);
        beyond[focusTaken] = rowPixels(table.get(), textEnd + 10, 240);
        table->dispose();
    }
    EXPECT_NE(around[0], around[1]) << "the focus rectangle around the text";
    EXPECT_EQ(beyond[0], beyond[1]) << "nothing of it past the text";
}

// The shell's drag helper asks the table for an image of the selected rows:
// the first row's cells, and bands under it for the others on screen.
TEST_F(TableTest, DragImageShowsTheSelectedRows) {
    auto table = makeTable(KIT::MULTI);
    fill(table.get(), 4);
    paint(table.get());
    EXPECT_EQ(requestDragImage(table->getHandle()).answer, 0) << "nothing selected, no image";
    table->setSelectionIndices({1, 3});
    // The first row's cell (image and text, across the column) over the last row's bounds.
    graphics::Rectangle first = table->getItem(1)->getBoundsAt(0);
    RECT last{};
    last.left = LVIR_BOUNDS;
    send(table.get(), LVM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&last));
    POINT at{first.x + 3, first.y + 2};
    ClientToScreen(table->getHandle(), &at);
    ASSERT_TRUE(pointerTo(at));
    DragImage image = requestDragImage(table->getHandle());
    ASSERT_EQ(image.answer, 1);
    EXPECT_EQ(image.key, 0xFDu);
    EXPECT_EQ(image.size.cy, last.bottom - first.y);
    EXPECT_EQ(image.offset.y, 2);
    ASSERT_EQ(image.pixels.size(), static_cast<size_t>(image.size.cx * image.size.cy));
    EXPECT_EQ(image.at(image.size.cx / 2, first.height + first.height / 2), 0xFDu) << "row 2 is left out";

    auto full = makeTable(KIT::MULTI | KIT::FULL_SELECTION);
    full->setBounds(0, 0, 380, 200);
    auto column = TableColumn::create(full.get(), 0);
    column->setWidth(360);
    addRow(full.get(), {"a full row"});
    full->setSelectionIndex(0);
    paint(full.get());
    at = {200, full->getItem(0)->getBounds().y + 2};
    ClientToScreen(full->getHandle(), &at);
    ASSERT_TRUE(pointerTo(at));
    image = requestDragImage(full->getHandle());
    ASSERT_EQ(image.answer, 1);
    EXPECT_EQ(image.size.cx, 301) << "a full row is cut to 301 pixels around the pointer";
    EXPECT_EQ(image.offset.x, 150);
}

// A header before common controls 6 repaints its pressed item when another
// window takes the mouse capture away; newer ones do it themselves.
TEST_F(TableTest, OldHeadersRepaintWhenTheCaptureGoesElsewhere) {
    auto table = makeTable(0);
    TableColumn::create(table.get(), 0)->setWidth(80);
    table->setHeaderVisible(true);
    HWND header = reinterpret_cast<HWND>(send(table.get(), LVM_GETHEADER));
    ASSERT_NE(header, nullptr);
    const int major = OS::COMCTL32_MAJOR;
    struct Restore {
        int major;
        ~Restore() { OS::COMCTL32_MAJOR = major; }
    } restore{major};
    struct Case {
        int major;
        HWND taker;
        bool repaints;
    } cases[] = {{5, shell->getHandle(), true}, {5, header, false}, {6, shell->getHandle(), false}};
    for (const Case& c : cases) {
        UpdateWindow(header);
        ValidateRect(header, nullptr);
        OS::COMCTL32_MAJOR = c.major;
        SendMessageW(header, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(c.taker));
        OS::COMCTL32_MAJOR = major;
        EXPECT_EQ(GetUpdateRect(header, nullptr, FALSE) != FALSE, c.repaints) << c.major;
    }
}

// The explorer look, which a themed table takes, selects only the text of
// column 0: its bounds run from the icon to the text's width plus margins.
TEST_F(TableTest, ExplorerLookBoundsColumnZeroByItsText) {
    const bool themed = OS::WIN32_VERSION >= OS::makeVersion(6, 0) && OS::COMCTL32_MAJOR >= 6 && OS::IsAppThemed &&
                        OS::IsAppThemed() && OS::SetWindowTheme;
    if (!themed) GTEST_SKIP() << "only a themed application gives tables the explorer look";
    auto table = makeTable(0);
    table->setHeaderVisible(true);
    auto column = TableColumn::create(table.get(), 0);
    column->setWidth(250);
    Ref<TableItem> item = addRow(table.get(), {"short text"});
    RECT icon{};
    icon.left = LVIR_ICON;
    ASSERT_TRUE(send(table.get(), LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&icon)));
    const int textWidth =
        static_cast<int>(send(table.get(), LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(L"short text")));
    graphics::Rectangle bounds = item->getBounds();
    EXPECT_EQ(bounds.x, icon.right);
    EXPECT_EQ(bounds.width, textWidth + 8) << "the text's width, not the column's";
    // Image and text together start at the icon.
    graphics::Rectangle cell = item->getBoundsAt(0);
    EXPECT_EQ(cell.x, icon.left);
    // An item font of its own is measured with that font.
    auto big = graphics::Font::create(display.get(), "Tahoma", 24, KIT::BOLD);
    item->setFont(big.get());
    EXPECT_GT(item->getBounds().width, textWidth + 8);
    item->setFont(nullptr);
    big->dispose();
}

// ---- Owner draw ----------------------------------------------------------------------------------

TEST_F(TableTest, OwnerDrawEventsCarryCellBoundsAndMeasuredHeightTakesEffect) {
    auto table = makeTable(KIT::FULL_SELECTION);
    TableColumn::create(table.get(), 0)->setWidth(100);
    TableColumn::create(table.get(), 0)->setWidth(100);
    fill(table.get(), 3);
    for (int i = 0; i < 3; ++i) table->getItem(i)->setTextAt(1, "cell");
    struct Seen {
        EventType type;
        int index, x, y, width, height, detail;
        Widget* item;
    };
    std::vector<Seen> seen;
    auto recorder = make<Recorder>();
    recorder->action = [&](Event* e) {
        if (e->type == KIT::MeasureItem) e->height = 40;
        EXPECT_NE(e->gc.get(), nullptr);
        seen.push_back({e->type, e->index, e->x, e->y, e->width, e->height, e->detail, e->item.get()});
    };
    for (EventType type : {KIT::MeasureItem, KIT::EraseItem, KIT::PaintItem}) table->addListener(type, recorder.get());
    EXPECT_TRUE(table->isCustomDraw());
    repaint(table.get());
    EXPECT_EQ(table->getItemHeight(), 40) << "the measured height is the row height";
    repaint(table.get());
    for (EventType type : {KIT::MeasureItem, KIT::EraseItem, KIT::PaintItem}) {
        auto it = std::find_if(seen.begin(), seen.end(), [&](const Seen& s) {
            return s.type == type && s.index == 1 && s.item == table->getItem(1).get();
        });
        ASSERT_NE(it, seen.end()) << type;
        graphics::Rectangle cell = table->getItem(1)->getBoundsAt(1);
        EXPECT_EQ(it->y, cell.y) << type;
        EXPECT_GT(it->width, 0) << type;
        EXPECT_GE(it->x, cell.x) << type;
        EXPECT_LE(it->x, cell.x + cell.width) << type;
        if (type != KIT::MeasureItem) {
            EXPECT_NE(it->detail & 0x10, 0) << "foreground is always to be drawn";
        }
    }
}

// PaintItem draws a cell with the cell's own colour, not the row's.
TEST_F(TableTest, PaintItemGetsTheCellsOwnForeground) {
    auto table = makeTable(0);
    TableColumn::create(table.get(), 0)->setWidth(100);
    TableColumn::create(table.get(), 0)->setWidth(100);
    auto item = TableItem::create(table.get(), 0);
    item->setText("first");
    item->setTextAt(1, "second");
    auto red = graphics::Color::create(display.get(), 255, 0, 0);
    item->setForegroundAt(1, red.get());
    std::map<int, int> foreground;
    auto paint = make<Recorder>();
    paint->action = [&](Event* e) { foreground[e->index] = e->gc->getForeground()->handle; };
    table->addListener(KIT::PaintItem, paint.get());
    repaint(table.get());
    ASSERT_EQ(foreground.count(1), 1u);
    EXPECT_EQ(foreground[1], red->handle);
    EXPECT_NE(foreground[0], red->handle);
}

TEST_F(TableTest, OwnerDrawnFullSelectionStillSelectsAcrossTheRow) {
    auto table = makeTable(KIT::FULL_SELECTION);
    TableColumn::create(table.get(), 0)->setWidth(100);
    TableColumn::create(table.get(), 0)->setWidth(100);
    fill(table.get(), 3);
    auto erase = listen(table.get(), {KIT::EraseItem});  // the background becomes transparent
    repaint(table.get());
    EXPECT_GT(erase->count(KIT::EraseItem), 0);
    // Off only while the table paints the selection itself.
    EXPECT_NE(send(table.get(), LVM_GETEXTENDEDLISTVIEWSTYLE) & LVS_EX_FULLROWSELECT, 0);
    graphics::Rectangle cell = table->getItem(1)->getBoundsAt(1);
    click(table.get(), cell.x + cell.width - 5, cell.y + cell.height / 2);
    EXPECT_EQ(table->getSelectionIndices(), std::vector<int>{1});
}

// ---- Display info --------------------------------------------------------------------------------

TEST_F(TableTest, DisplayInfoChecksBufferSizeAndIndexes) {
    auto table = makeTable(0);
    TableColumn::create(table.get(), 0);
    TableColumn::create(table.get(), 0);
    addRow(table.get(), {"text", "more"});
    struct Case {
        const char* what;
        int row, column, room;
        std::wstring expected;
    };
    const Case cases[] = {
        {"room for all", 0, 1, 16, L"more"},
        {"cut to the room", 0, 0, 3, L"te"},
        {"no room", 0, 0, 0, L"####"},
        {"negative room", 0, 0, -5, L"####"},
        {"row past the end", 7, 0, 16, L"####"},
        {"negative row", -1, 0, 16, L"####"},
        {"column past the end", 0, 9, 16, L"####"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wchar_t buffer[16] = L"####";
        NMLVDISPINFOW info{};
        info.hdr.hwndFrom = table->getHandle();
        info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(table->getHandle()));
        info.hdr.code = LVN_GETDISPINFOW;
        info.item.mask = LVIF_TEXT;
        info.item.iItem = c.row;
        info.item.iSubItem = c.column;
        info.item.pszText = buffer;
        info.item.cchTextMax = c.room;
        SendMessageW(shell->getHandle(), WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(std::wstring(buffer), c.expected);
    }
}

// ---- Tool tips -----------------------------------------------------------------------------------

TEST_F(TableTest, HeaderToolTipsAnswerTheirColumnsAndAreAddedOnce) {
    auto table = makeTable(0);
    table->setHeaderVisible(true);
    Ref<TableColumn> a = TableColumn::create(table.get(), 0);
    Ref<TableColumn> b = TableColumn::create(table.get(), 0);
    a->setWidth(80);
    b->setWidth(80);
    a->setToolTipText("first tip");
    b->setToolTipText("second tip");
    HWND tips = table->getHeaderToolTipHandle();
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), 2);
    for (int i = 0; i < 3; ++i) SendMessageW(table->getHeaderHandle(), WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), 2) << "leaving the header adds no tools";

    // Each tool's text, asked the way the tip asks (through the header).
    auto textOf = [&](int tool) {
        TTTOOLINFOW info{};
        info.cbSize = sizeof(info);
        SendMessageW(tips, TTM_ENUMTOOLSW, static_cast<WPARAM>(tool), reinterpret_cast<LPARAM>(&info));
        NMTTDISPINFOW request{};
        request.hdr.hwndFrom = tips;
        request.hdr.idFrom = info.uId;
        request.hdr.code = TTN_GETDISPINFOW;
        request.lpszText = request.szText;
        SendMessageW(table->getHeaderHandle(), WM_NOTIFY, info.uId, reinterpret_cast<LPARAM>(&request));
        return request.lpszText ? OS::fromWide(request.lpszText) : std::string();
    };
    std::set<std::string> texts{textOf(0), textOf(1)};
    EXPECT_EQ(texts, (std::set<std::string>{"first tip", "second tip"}));

    // Packing the first column moves the second column's tool with its header item.
    a->setText("a header text much wider than eighty pixels");
    a->pack();
    ASSERT_GT(a->getWidth(), 80);
    RECT item{};
    SendMessageW(table->getHeaderHandle(), HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    int moved = 0;
    for (int tool = 0; tool < 2; ++tool) {
        if (textOf(tool) != "second tip") continue;
        TTTOOLINFOW info{};
        info.cbSize = sizeof(info);
        SendMessageW(tips, TTM_ENUMTOOLSW, static_cast<WPARAM>(tool), reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(info.rect.left, item.left);
        EXPECT_EQ(info.rect.right, item.right);
        ++moved;
    }
    EXPECT_EQ(moved, 1);

    a->dispose();
    EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), 1) << "the tool goes with its column";
    EXPECT_EQ(textOf(0), "second tip");
}

TEST_F(TableTest, CellToolTipsWithMeasureItemUseTheRecordsOwnBuffer) {
    auto table = makeTable(0);
    TableColumn::create(table.get(), 0)->setWidth(60);  // a table without columns would widen to the measure
    fill(table.get(), 2);
    auto measure = listen(table.get(), {KIT::MeasureItem});
    measure->action = [](Event* e) { e->width = 1000; };  // wider than any column
    HWND tips = reinterpret_cast<HWND>(send(table.get(), LVM_GETTOOLTIPS));
    ASSERT_NE(tips, nullptr);
    graphics::Rectangle row = table->getItem(0)->getBounds();
    POINT at{row.x + 2, row.y + row.height / 2};
    ClientToScreen(table->getHandle(), &at);
    flush();
    ASSERT_TRUE(pointerTo(at));  // the message position is now over the cell
    // The callback marker as the record's text: never written through.
    NMTTDISPINFOW request{};
    request.hdr.hwndFrom = tips;
    request.hdr.code = TTN_GETDISPINFOW;
    request.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(table->getHandle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&request));
    ASSERT_NE(request.lpszText, LPSTR_TEXTCALLBACKW);
    EXPECT_EQ(request.lpszText, request.szText) << "the text lives in the record";
    EXPECT_EQ(std::wstring(request.szText), L" ") << "measured wider than shown: a tip, painted by the table";

    // Shown, the tip lies exactly over the measured cell, one pixel larger on every side.
    graphics::Rectangle measured(0, 0, 0, 0);
    measure->action = [&](Event* e) {
        e->width = 1000;
        measured = e->getBounds();
    };
    NMHDR show{tips, 0, static_cast<UINT>(TTN_SHOW)};
    SendMessageW(table->getHandle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&show));
    ASSERT_EQ(measured.width, 1000);
    POINT origin{measured.x, measured.y};
    ClientToScreen(table->getHandle(), &origin);
    RECT placed{};
    GetWindowRect(tips, &placed);
    EXPECT_EQ(placed.left, origin.x - 1);
    EXPECT_EQ(placed.top, origin.y - 1);
    EXPECT_EQ(placed.right - placed.left, measured.width + 2);
    EXPECT_EQ(placed.bottom - placed.top, measured.height + 2);

    // A cell measured no wider than the column shows no tip, even when the list would.
    measure->action = [](Event* e) { e->width = 10; };
    NMTTDISPINFOW fits{};
    fits.hdr.hwndFrom = tips;
    fits.hdr.code = TTN_GETDISPINFOW;
    fits.lpszText = fits.szText;
    SendMessageW(table->getHandle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&fits));
    EXPECT_EQ(std::wstring(fits.lpszText), L"");
    measure->action = [](Event* e) { e->width = 1000; };

    // The tip's paint gives EraseItem and PaintItem the cell, drawn into the tip.
    auto draw = listen(table.get(), {KIT::EraseItem, KIT::PaintItem});
    std::vector<graphics::Rectangle> cells;
    draw->action = [&](Event* e) {
        EXPECT_EQ(e->item.get(), table->getItem(0).get());
        EXPECT_NE(e->gc.get(), nullptr);
        cells.push_back(e->getBounds());
    };
    paintItemTip(table.get(), tips);
    ASSERT_EQ(draw->types, (std::vector<EventType>{KIT::EraseItem, KIT::PaintItem}));
    EXPECT_EQ(cells[0].y, row.y);
    EXPECT_EQ(cells[0], cells[1]);

    // A control with a tip of its own gets no item tips: the empty text.
    table->setToolTipText("whole table");
    NMTTDISPINFOW second{};
    second.hdr.hwndFrom = tips;
    second.hdr.code = TTN_GETDISPINFOW;
    second.lpszText = second.szText;
    SendMessageW(table->getHandle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&second));
    EXPECT_EQ(OS::fromWide(second.lpszText), "");
}

// The tip of a cell measured wider than its column is there to show the
// whole measured cell: its EraseItem and PaintItem listeners draw into the
// whole tip, not only into the part the column shows.
TEST_F(TableTest, CellToolTipListenersDrawPastTheColumnsEdge) {
    auto table = makeTable(0);
    TableColumn::create(table.get(), 0)->setWidth(60);
    fill(table.get(), 1);
    auto measure = listen(table.get(), {KIT::MeasureItem});
    measure->action = [](Event* e) { e->width = 300; };
    HWND tips = reinterpret_cast<HWND>(send(table.get(), LVM_GETTOOLTIPS));
    ASSERT_NE(tips, nullptr);
    const graphics::Rectangle row = table->getItem(0)->getBounds();
    POINT at{row.x + 2, row.y + row.height / 2};
    ClientToScreen(table->getHandle(), &at);
    flush();
    ASSERT_TRUE(pointerTo(at));
    auto red = graphics::Color::create(display.get(), 255, 0, 0);
    auto blue = graphics::Color::create(display.get(), 0, 0, 255);
    auto draw = listen(table.get(), {KIT::EraseItem, KIT::PaintItem});
    draw->action = [&](Event* e) {
        // Each event fills a band of its own across the measured width.
        e->gc->setBackground(e->type == KIT::EraseItem ? red.get() : blue.get());
        const int top = e->type == KIT::EraseItem ? e->y : e->y + e->height / 2;
        e->gc->fillRectangle(e->x, top, 300, e->height / 2);
    };
    paintItemTip(table.get(), tips, [&](HDC tipDC) {
        ASSERT_EQ(draw->types, (std::vector<EventType>{KIT::EraseItem, KIT::PaintItem}));
        // Well past the 60-pixel column, inside what was measured.
        const int x = 200, quarter = row.height / 4;
        EXPECT_EQ(GetPixel(tipDC, x, 1 + quarter), 0x0000FFu) << "EraseItem's band";
        EXPECT_EQ(GetPixel(tipDC, x, 1 + row.height / 2 + quarter), 0xFF0000u) << "PaintItem's band";
    });
}

// A click on a row's check box, made with the real mouse, toggles it once
// and posts one Selection with detail CHECK.
TEST_F(TableTest, RealClickOnACheckBoxTogglesIt) {
    auto table = makeTable(KIT::CHECK);
    fill(table.get(), 3);
    paint(table.get());
    auto recorder = listen(table.get(), {KIT::Selection});
    std::vector<int> details;
    recorder->action = [&](Event* e) { details.push_back(e->detail); };
    const graphics::Rectangle row = table->getItem(1)->getBounds();
    POINT box{-1, -1};
    for (int x = 0; x < row.x + row.width && box.x == -1; ++x) {
        LVHITTESTINFO hit{};
        hit.pt = {x, row.y + row.height / 2};
        send(table.get(), LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        if (hit.iItem == 1 && hit.flags == LVHT_ONITEMSTATEICON) box = hit.pt;
    }
    ASSERT_NE(box.x, -1) << "row 1 has a check box";
    auto press = [&] {
        // Far enough apart in time that no two presses make a double click.
        Sleep(GetDoubleClickTime() + 50);
        POINT screen = box;
        ClientToScreen(table->getHandle(), &screen);
        ASSERT_TRUE(pointerTo(screen));
        Event e;
        e.type = KIT::MouseDown;
        e.button = 1;
        ASSERT_TRUE(display->postInputEvent(&e));
        e.type = KIT::MouseUp;
        ASSERT_TRUE(display->postInputEvent(&e));
        for (int i = 0; i < 20; ++i) pump(display.get()), Sleep(5);
        flush();
    };
    auto checks = [&] { return std::count(details.begin(), details.end(), KIT::CHECK); };
    press();
    EXPECT_TRUE(table->getItem(1)->getChecked());
    EXPECT_EQ(checks(), 1);
    press();
    EXPECT_FALSE(table->getItem(1)->getChecked());
    EXPECT_EQ(checks(), 2);
    EXPECT_FALSE(table->getItem(0)->getChecked());
    EXPECT_FALSE(table->getItem(2)->getChecked());
}

// Many columns on a long page scroll with drawing off; a scroll-bar
// Selection listener that throws leaves the table drawing and visible.
TEST_F(TableTest, FastScrollDrawsAgainWhenAScrollBarListenerThrows) {
    struct Restore {
        int major = OS::COMCTL32_MAJOR;
        ~Restore() { OS::COMCTL32_MAJOR = major; }
    } restore;
    OS::COMCTL32_MAJOR = 6;
    shell->setBounds(10, 10, 420, 620);
    auto table = makeTable(KIT::H_SCROLL | KIT::V_SCROLL);
    table->setBounds(0, 0, 380, 560);
    table->setHeaderVisible(true);
    for (int i = 0; i < 40; ++i) TableColumn::create(table.get(), 0)->setWidth(60);
    fill(table.get(), 60);
    paint(table.get());
    ASSERT_GT(send(table.get(), LVM_GETCOUNTPERPAGE), 16);
    ScrollBar* bar = table->getHorizontalBar();
    ASSERT_NE(bar, nullptr);
    auto thrower = make<Recorder>();
    thrower->action = [](Event*) { throw kithelper::IllegalStateException("scroll refused"); };
    bar->addListener(KIT::Selection, thrower.get());
    try {
        SendMessageW(table->getHandle(), WM_HSCROLL, SB_LINEDOWN, 0);
        kithelper::NativeGuard::rethrowPending();
        ADD_FAILURE() << "the listener's exception was lost";
    } catch (const kithelper::IllegalStateException& e) {
        EXPECT_EQ(e.msg, "scroll refused");
    }
    EXPECT_EQ(thrower->count(KIT::Selection), 1);
    EXPECT_TRUE(IsWindowVisible(table->getHandle())) << "drawing is on again";
    EXPECT_TRUE(table->getVisible());
    bar->removeListener(KIT::Selection, thrower.get());
    SendMessageW(table->getHandle(), WM_HSCROLL, SB_LINEDOWN, 0);
    EXPECT_TRUE(IsWindowVisible(table->getHandle()));
}

// A table scrolled right whose only column is wider than the list: showing
// that column scrolls back to its left edge (with two columns too).
// A Move listener that disposes a column renumbers the ones after it while
// the table tells them they moved: each still hears of its own move.
TEST_F(TableTest, ColumnOrderTellsEveryMovedColumnWhenAListenerDisposesOne) {
    auto table = makeTable(0);
    std::vector<Ref<TableColumn>> columns;
    for (int width : {50, 60, 70}) {
        columns.push_back(TableColumn::create(table.get(), 0));
        columns.back()->setWidth(width);
    }
    table->setHeaderVisible(true);
    auto first = listen(columns[0].get(), {KIT::Move});
    first->action = [&](Event*) { columns[0]->dispose(); };
    auto last = listen(columns[2].get(), {KIT::Move});
    table->setColumnOrder({2, 1, 0});
    EXPECT_EQ(table->getColumnCount(), 2);
    EXPECT_EQ(last->count(KIT::Move), 1) << "the last column moved to the front";
}

// An owner-drawn table paints nothing while its bounds change. The end of
// that undoes what its start did and nothing else (switching painting off
// clears WS_VISIBLE): a hidden table stays hidden, and one whose Move listener
// removes the owner-draw listener paints again.
TEST_F(TableTest, DeferredResizeLeavesTheVisibilityAsItWas) {
    auto erase = make<Recorder>();
    {
        auto table = makeTable(0);
        table->addListener(KIT::EraseItem, erase.get());
        table->setVisible(false);
        table->setBounds(10, 10, 200, 100);
        EXPECT_FALSE(table->getVisible());
        EXPECT_FALSE(IsWindowVisible(table->getHandle()));
    }
    {
        auto table = makeTable(0);
        table->addListener(KIT::EraseItem, erase.get());
        pump(display.get());
        auto moved = listen(table.get(), {KIT::Move});
        moved->action = [&](Event*) { table->removeListener(KIT::EraseItem, erase.get()); };
        table->setBounds(10, 10, 200, 100);
        EXPECT_EQ(moved->count(KIT::Move), 1);
        EXPECT_TRUE(IsWindowVisible(table->getHandle()));
    }
}

// The header tells of a new width (the user drags a divider) from inside its
// own procedure: a Resize listener that disposes the table, or its shell,
// must not destroy the header under it (a page fault in the header).
// (The freed data is not always read at once: a few tables in a row show it.)
TEST_F(TableTest, ResizeListenerMayDisposeTheTableOrItsShellWhileTheHeaderWorks) {
    for (const bool wholeShell : {false, false, false, true}) {
        auto table = makeTable(0);
        std::vector<Ref<TableColumn>> columns;
        for (int width : {50, 60, 70}) {
            columns.push_back(TableColumn::create(table.get(), 0));
            columns.back()->setWidth(width);
        }
        auto second = columns[1];
        table->setHeaderVisible(true);
        auto resized = listen(second.get(), {KIT::Resize});
        resized->action = [&](Event*) {
            if (wholeShell) {
                shell->dispose();
            } else {
                table->dispose();
            }
        };
        const HWND list = table->getHandle();
        const HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
        HDITEMW item{};
        item.mask = HDI_WIDTH;
        item.cxy = 90;
        SendMessageW(header, HDM_SETITEMW, 1, reinterpret_cast<LPARAM>(&item));
        EXPECT_EQ(resized->count(KIT::Resize), 1);
        EXPECT_TRUE(table->isDisposed());
        EXPECT_FALSE(IsWindow(list)) << "destroyed once the header's call returned";
    }
}

// The list asks for a cell's text with the caller's buffer: a text longer
// than that is cut, never between the halves of a surrogate pair.
TEST_F(TableTest, TextsCutToTheListsBufferKeepWholeCharacters) {
    auto table = makeTable(0);
    auto item = TableItem::create(table.get(), 0);
    item->setText("aaaaaaaa\xF0\x9F\x98\x80");  // 8 letters and U+1F600 (two units)
    for (const int room : {9, 10, 11}) {
        std::vector<wchar_t> buffer(static_cast<size_t>(room), L'x');
        LVITEMW lvItem{};
        lvItem.pszText = buffer.data();
        lvItem.cchTextMax = room;
        SendMessageW(table->getHandle(), LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&lvItem));
        const size_t length = wcsnlen(buffer.data(), buffer.size());
        EXPECT_EQ(length, room == 11 ? 10u : 8u) << "room for " << room << " units";
    }
}

// While painting is off, showing or hiding is only noted; painting back on
// leaves the table as last asked.
TEST_F(TableTest, ShownOrHiddenWhilePaintingIsOffEndsAsLastAsked) {
    auto table = makeTable(0);
    table->setVisible(false);
    table->setRedraw(false);
    table->setVisible(true);
    table->setRedraw(true);
    EXPECT_TRUE(table->getVisible());
    EXPECT_TRUE(IsWindowVisible(table->getHandle()));
    table->setRedraw(false);
    table->setVisible(false);
    table->setRedraw(true);
    EXPECT_FALSE(table->getVisible());
    EXPECT_FALSE(IsWindowVisible(table->getHandle()));
}

TEST_F(TableTest, ShowingTheOnlyColumnScrollsBackToIt) {
    auto table = makeTable(KIT::H_SCROLL | KIT::V_SCROLL);
    table->setHeaderVisible(true);
    auto only = TableColumn::create(table.get(), 0);
    only->setWidth(2000);
    addRow(table.get(), {"row"});
    paint(table.get());
    auto position = [&] {
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_POS;
        GetScrollInfo(table->getHandle(), SB_HORZ, &info);
        return info.nPos;
    };
    send(table.get(), LVM_SCROLL, 500, 0);
    ASSERT_EQ(position(), 500);
    table->showColumn(only.get());
    EXPECT_EQ(position(), 0);
    table->showColumn(only.get());
    EXPECT_EQ(position(), 0) << "shown already: no scroll";

    auto second = TableColumn::create(table.get(), 0);
    second->setWidth(100);
    table->showColumn(second.get());
    EXPECT_GT(position(), 1000);
    table->showColumn(only.get());
    EXPECT_EQ(position(), 0);
}

// Packing adds a MeasureItem listener's numbers, which may be anything:
// far edges past the end of int stop there (the checked build traps on a
// wrapped sum), for the column, the tip and the painted selection alike.
TEST_F(TableTest, MeasuredWidthsAtTheEndOfIntAreKeptThere) {
    for (int style : {0, KIT::MULTI}) {
        SCOPED_TRACE(style);
        auto table = makeTable(style);
        table->setHeaderVisible(true);
        auto first = TableColumn::create(table.get(), 0);
        auto second = TableColumn::create(table.get(), 0);
        first->setWidth(40);
        fill(table.get(), 3);
        auto measure = make<Recorder>();
        measure->action = [](Event* e) {
            e->x = INT_MAX - 2;
            e->width = INT_MAX;
            e->y = INT_MAX - 1;
            e->height = 30;
        };
        table->addListener(KIT::MeasureItem, measure.get());
        table->setSelectionIndex(1);
        table->setFocus();
        repaint(table.get());
        second->pack();
        first->pack();
        EXPECT_GT(measure->count(KIT::MeasureItem), 0);
        EXPECT_GT(first->getWidth(), 0);
        repaint(table.get());
        table->dispose();
    }
}

// Packing measures the column's text itself, every ampersand included (the
// header shows a doubled one as a space and drops a single one): with a
// header image the packed width is that measure plus the image's room, the
// same for every column. (Without one the list measures its header itself.)
TEST_F(TableTest, PackMeasuresTheWholeHeaderText) {
    auto table = makeTable(0);
    table->setHeaderVisible(true);
    TableColumn::create(table.get(), 0);
    auto marked = TableColumn::create(table.get(), 0);
    auto plain = TableColumn::create(table.get(), 0);
    TableColumn::create(table.get(), 0);  // neither is the last column
    const std::string markedText = "W&&&&&&&&&&W&M", plainText = "WxxxxWM";
    marked->setText(markedText);
    plain->setText(plainText);
    auto image = solidImage(display.get(), 12, 12, 0x2080C0);
    marked->setImage(image);
    plain->setImage(image);
    marked->pack();
    plain->pack();
    auto measure = [&](const std::string& text) {
        const std::wstring wide = OS::toWidez(text);
        return static_cast<int>(send(table.get(), LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(wide.c_str())));
    };
    EXPECT_EQ(marked->getWidth() - plain->getWidth(), measure(markedText) - measure(plainText));
}

// The sort column counts as having a header image whatever its direction:
// packed with a direction it is wider by the arrow's room alone.
TEST_F(TableTest, PackGivesTheSortColumnImageRoomWhateverItsDirection) {
    auto table = makeTable(0);
    table->setHeaderVisible(true);
    TableColumn::create(table.get(), 0);
    auto sorted = TableColumn::create(table.get(), 0);
    TableColumn::create(table.get(), 0);  // not the last column
    sorted->setText("Size");
    table->setSortColumn(sorted.get());
    sorted->pack();
    const int unsorted = sorted->getWidth();
    table->setSortDirection(KIT::UP);
    sorted->pack();
    const int arrow = OS::COMCTL32_MAJOR >= 6 ? 10 : display->getSortImage(KIT::UP)->getBounds().width;
    EXPECT_EQ(sorted->getWidth() - unsorted, arrow);
}

// An empty table: every selection, focus and scrolling operation at any
// index or range changes nothing and raises nothing.
TEST_F(TableTest, EmptyTableAnswersEverySelectionOperationWithNothing) {
    for (int style : {KIT::SINGLE, KIT::MULTI, KIT::MULTI | KIT::VIRTUAL}) {
        SCOPED_TRACE(style);
        auto table = makeTable(style);
        for (auto [start, end] : std::vector<std::pair<int, int>>{
                 {-1, 0}, {0, 0}, {0, -1}, {-5, 5}, {INT_MIN, INT_MAX}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}}) {
            SCOPED_TRACE(std::to_string(start) + ".." + std::to_string(end));
            table->deselectRange(start, end);
            table->selectRange(start, end);
            table->setSelectionRange(start, end);
            table->select(start);
            table->deselect(start);
            table->selectIndices({start, end});
            table->deselectIndices({start, end});
            table->setSelectionIndex(start);
            table->setSelectionIndices({start, end});
            table->setTopIndex(start);
            table->showSelection();
            EXPECT_EQ(table->getSelectionCount(), 0);
            EXPECT_EQ(table->getSelectionIndex(), -1);
            EXPECT_FALSE(table->isSelected(start));
        }
        table->selectAll();
        table->deselectAll();
        table->clearAll();
        EXPECT_TRUE(table->getSelectionIndices().empty());
        EXPECT_EQ(table->getTopIndex(), 0);
        table->dispose();
    }
}

// A search for the next selected row after the last one walks every row left
// (on a virtual list of millions, seconds): the selection is read with one
// search per selected row and none when nothing is selected.
LRESULT CALLBACK countSelectedSearches(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto previous = reinterpret_cast<WNDPROC>(GetPropW(hwnd, L"test.previous"));
    if (msg == LVM_GETNEXTITEM && (lParam & LVNI_SELECTED)) {
        auto* count = reinterpret_cast<int*>(GetPropW(hwnd, L"test.count"));
        ++*count;
    }
    return CallWindowProcW(previous, hwnd, msg, wParam, lParam);
}

TEST_F(TableTest, SelectionIsReadWithoutSearchingPastItsLastRow) {
    auto table = makeTable(KIT::VIRTUAL | KIT::MULTI);
    table->setItemCount(1000);
    HWND hwnd = table->getHandle();
    int searches = 0;
    SetPropW(hwnd, L"test.previous", reinterpret_cast<HANDLE>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC)));
    SetPropW(hwnd, L"test.count", reinterpret_cast<HANDLE>(&searches));
    const LONG_PTR ours = SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&countSelectedSearches));
    const struct {
        std::vector<int> selected;
        int focus;
    } cases[] = {{{}, -1}, {{3}, 3}, {{3, 5, 700}, 5}, {{3, 5}, 900}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selected.size() << " selected, focus " << c.focus);
        table->deselectAll();
        for (int row : c.selected) table->select(row);
        if (c.focus >= 0) {
            LVITEMW focused{};
            focused.stateMask = focused.state = LVIS_FOCUSED;
            SendMessageW(hwnd, LVM_SETITEMSTATE, static_cast<WPARAM>(c.focus), reinterpret_cast<LPARAM>(&focused));
        }
        searches = 0;
        EXPECT_EQ(table->getSelectionIndices(), c.selected);
        EXPECT_LE(searches, static_cast<int>(c.selected.size()));
        searches = 0;
        EXPECT_EQ(table->getSelection().size(), c.selected.size());
        EXPECT_LE(searches, static_cast<int>(c.selected.size()));
        searches = 0;
        const int index = table->getSelectionIndex();
        EXPECT_LE(searches, static_cast<int>(c.selected.size()));
        const bool focusSelected = std::find(c.selected.begin(), c.selected.end(), c.focus) != c.selected.end();
        EXPECT_EQ(index, focusSelected ? c.focus : c.selected.empty() ? -1 : c.selected.front());
    }
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, ours);
    RemovePropW(hwnd, L"test.previous");
    RemovePropW(hwnd, L"test.count");
}

// A table whose columns were removed, moved or given a font answers as one
// made directly with its final columns and font: column positions, cell
// bounds, the preferred size and the header's height.
struct TableLikeFresh : TableTest {
    // A table with a header, two rows and columns of the given widths shown
    // in the given order.
    Ref<Table> makeColumns(const std::vector<int>& widths, const std::vector<int>& order) {
        auto table = makeTable(KIT::CHECK | KIT::FULL_SELECTION);
        table->setHeaderVisible(true);
        for (int width : widths) TableColumn::create(table.get(), KIT::NONE)->setWidth(width);
        if (!order.empty()) table->setColumnOrder(order);
        for (int row = 0; row < 2; ++row) TableItem::create(table.get(), KIT::NONE)->setText("row");
        return table;
    }
    static std::string answers(Table& table) {
        std::string all = "header " + std::to_string(table.getHeaderHeight());
        const auto size = table.computeSize(KIT::DEFAULT, KIT::DEFAULT, true);
        all += " preferred " + std::to_string(size.x) + "," + std::to_string(size.y) + " cells";
        for (int row = 0; row < table.getItemCount(); ++row)
            for (int c = 0; c < std::max(1, table.getColumnCount()); ++c) {
                const auto r = table.getItem(row)->getBoundsAt(c);
                all += " " + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width);
            }
        return all;
    }
};

TEST_F(TableLikeFresh, ColumnsLeftAfterARemovalKeepTheirPlaces) {
    struct Case {
        const char* name;
        std::vector<int> widths, order;
        int removed;
        std::vector<int> widthsLeft, orderLeft;
    };
    const Case cases[] = {
        {"the first shown, after column 0", {70, 50}, {1, 0}, 1, {70}, {}},
        {"the first shown, column 0 itself", {70, 50}, {1, 0}, 0, {50}, {}},
        {"the middle one, after column 0", {40, 60, 80}, {1, 2, 0}, 2, {40, 60}, {1, 0}},
        {"the first shown of three", {40, 60, 80}, {2, 0, 1}, 2, {40, 60}, {0, 1}},
        {"the last shown", {40, 60, 80}, {2, 0, 1}, 1, {40, 80}, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto changed = makeColumns(c.widths, c.order);
        changed->getColumn(c.removed)->dispose();
        auto fresh = makeColumns(c.widthsLeft, c.orderLeft);
        EXPECT_EQ(changed->getColumnOrder(), fresh->getColumnOrder());
        EXPECT_EQ(answers(*changed), answers(*fresh));
        changed->dispose();
        fresh->dispose();
    }
}

TEST_F(TableLikeFresh, AFontGivenAgainLeavesTheHeaderAsTheFontMakesIt) {
    auto font = graphics::Font::create(display.get(), "Courier New", 7, KIT::BOLD);
    struct Case {
        const char* name;
        std::vector<graphics::Font*> given;  // the fonts set, in turn
        graphics::Font* last;
    };
    const Case cases[] = {
        {"the default font named", {nullptr}, nullptr},
        {"the same font twice", {font.get(), font.get()}, font.get()},
        {"a font, then the default", {font.get(), nullptr}, nullptr},
        {"the default, then a font", {nullptr, font.get()}, font.get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto changed = makeColumns({70, 50}, {});
        for (graphics::Font* f : c.given) changed->setFont(f);
        auto fresh = makeColumns({70, 50}, {});
        if (c.last) fresh->setFont(c.last);
        pump(display.get());
        EXPECT_EQ(answers(*changed), answers(*fresh));
        changed->dispose();
        fresh->dispose();
    }
    font->dispose();
}

}  // namespace
}  // namespace kit::widgets::test
