// The tree over a real native tree view under a real shell: virtual data
// (SetData only for painted rows), item counts, expansion, selection with
// events from mouse and keyboard, scrolling, columns with the header, custom
// draw events, check boxes, images and colours (also a background image that
// shows through from the parent), a listener's numbers at the ends of int,
// and the control's own answers in place of Wine's.
//
// Mouse presses: Wine's tree spins in PeekMessage after a button-down until a
// button message is queued, so every press posts its WM_LBUTTONUP first.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kit/KIT.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/FontData.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/ImageData.h"
#include "kit/graphics/PaletteData.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/NativeGuard.h"
#include "kit/kithelper/exceptions.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/MenuItem.h"
#include "kit/widgets/ScrollBar.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeColumn.h"
#include "kit/widgets/TreeItem.h"
#include "WidgetTestSupport.h"
#include "support/ImportSwap.h"

namespace kit::widgets::test {
namespace {

using internal::win32::OS;

// The menu tracking the system starts, seen and ended at once.
std::vector<UINT> menuTracking;
LRESULT CALLBACK endMenuTracking(int code, WPARAM wParam, LPARAM lParam) {
    const auto* msg = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code >= 0 && msg->message == WM_INITMENU) {
        menuTracking.push_back(msg->message);
        EndMenu();
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

struct TreeTest : WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        shell->open();
        pump(display.get());
    }
    Ref<Tree> makeTree(int style) {
        Ref<Tree> tree = Tree::create(shell.get(), style);
        tree->setBounds(0, 0, 300, 200);
        return tree;
    }
    Ref<Recorder> listen(Widget* widget, std::initializer_list<EventType> types) {
        auto recorder = make<Recorder>();
        for (EventType type : types) widget->addListener(type, recorder.get());
        return recorder;
    }
    // Paints everything pending now.
    void paint(Tree* tree) {
        UpdateWindow(tree->topHandle());
        pump(display.get());
    }
    void repaint(Tree* tree) {
        InvalidateRect(tree->getHandle(), nullptr, TRUE);
        paint(tree);
    }
    void expandCountingPaints(Tree* tree, TreeItem* item);
    // Presses and releases the left button at a point of the tree window.
    void click(Tree* tree, int x, int y, WPARAM keys = 0) {
        const LPARAM at = OS::makeLParam(x, y);
        PostMessageW(tree->getHandle(), WM_LBUTTONUP, keys, at);
        SendMessageW(tree->getHandle(), WM_LBUTTONDOWN, keys | MK_LBUTTON, at);
        pump(display.get());
    }
    void clickItem(Tree* tree, TreeItem* item, WPARAM keys = 0) {
        graphics::Rectangle bounds = item->getBounds();
        click(tree, bounds.x + bounds.width / 2, bounds.y + bounds.height / 2, keys);
    }
    // A point of the item's row with the given hit-test flag, or (-1, -1).
    POINT findHit(Tree* tree, TreeItem* item, UINT flag) {
        graphics::Rectangle bounds = item->getBounds();
        for (int x = 0; x < bounds.x + bounds.width; ++x) {
            TVHITTESTINFO hit{};
            hit.pt = {x, bounds.y + bounds.height / 2};
            SendMessageW(tree->getHandle(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
            if (hit.hItem == item->getHandle() && (hit.flags & flag)) return hit.pt;
        }
        return {-1, -1};
    }
    // Moves the pointer over a point of the tree and makes it the thread's
    // message position (GetMessagePos), as a real mouse message would.
    [[nodiscard]] bool pointAt(Tree* tree, int x, int y) {
        POINT pt{x, y};
        ClientToScreen(tree->getHandle(), &pt);
        return pointerTo(pt);
    }
    // Two columns, 100 and 30 pixels, and one row whose second cell is cut off.
    static Ref<TreeItem> addCutOffCell(Tree* tree) {
        TreeColumn::create(tree, 0)->setWidth(100);
        TreeColumn::create(tree, 0)->setWidth(30);
        tree->setHeaderVisible(true);
        auto item = TreeItem::create(tree, 0);
        item->setText("ok");
        item->setTextAt(1, "a note far too long for thirty pixels");
        return item;
    }
    static std::vector<TreeItem*> itemsOf(const std::vector<Ref<TreeItem>>& refs) {
        std::vector<TreeItem*> out;
        for (const auto& r : refs) out.push_back(r.get());
        return out;
    }
};

TEST_F(TreeTest, StylesNormalise) {
    struct Case {
        int in, out;
    };
    const Case cases[] = {
        {KIT::SINGLE | KIT::MULTI, KIT::SINGLE | KIT::H_SCROLL | KIT::V_SCROLL},
        {0, KIT::SINGLE | KIT::H_SCROLL | KIT::V_SCROLL},
        {KIT::MULTI | KIT::NO_SCROLL | KIT::H_SCROLL, KIT::MULTI | KIT::NO_SCROLL | KIT::H_SCROLL | KIT::V_SCROLL},
        {KIT::NO_SCROLL, KIT::SINGLE | KIT::NO_SCROLL},
    };
    for (const Case& c : cases) EXPECT_EQ(Tree::checkStyle(c.in), c.out) << c.in;
    auto tree = makeTree(KIT::NO_SCROLL);
    EXPECT_NE(GetWindowLongPtrW(tree->getHandle(), GWL_STYLE) & TVS_NOSCROLL, 0);
    EXPECT_NE(GetWindowLongPtrW(tree->getHandle(), GWL_STYLE) & TVS_DISABLEDRAGDROP, 0);

    // A scroll bar that goes tells the tree view not to draw it itself.
    auto scrolled = makeTree(0);
    scrolled->getHorizontalBar()->dispose();
    const LONG_PTR bits = GetWindowLongPtrW(scrolled->getHandle(), GWL_STYLE);
    EXPECT_NE(bits & TVS_NOHSCROLL, 0);
    EXPECT_EQ(bits & WS_HSCROLL, 0);
    scrolled->getVerticalBar()->dispose();
    EXPECT_NE(GetWindowLongPtrW(scrolled->getHandle(), GWL_STYLE) & TVS_NOSCROLL, 0);
}

// Over a background image a key the control handles without scrolling
// still repaints the whole tree, so the picture never tears.
TEST_F(TreeTest, KeysOverABackgroundImageRepaintTheWholeTree) {
    auto tree = makeTree(0);
    for (int i = 0; i < 3; ++i) TreeItem::create(tree.get(), 0)->setText("row");
    auto picture = graphics::Image::withSize(display.get(), 16, 16);
    tree->setBackgroundImage(picture.get());
    paint(tree.get());
    RECT dirty{};
    ASSERT_FALSE(GetUpdateRect(tree->getHandle(), &dirty, FALSE));
    SendMessageW(tree->getHandle(), WM_KEYUP, 'A', 0);
    RECT client{};
    GetClientRect(tree->getHandle(), &client);
    ASSERT_TRUE(GetUpdateRect(tree->getHandle(), &dirty, FALSE));
    EXPECT_TRUE(EqualRect(&dirty, &client));
    // Shift alone changes nothing on screen: it leaves painting as it was.
    paint(tree.get());
    SendMessageW(tree->getHandle(), WM_KEYDOWN, VK_SHIFT, 0);
    EXPECT_FALSE(GetUpdateRect(tree->getHandle(), &dirty, FALSE));
}

// Over a background image an expansion paints nothing until it ends. Its end
// switches painting back on only where its start switched it off: a hidden
// tree stays hidden, and an Expand listener that drops the image leaves a
// tree that paints (switching painting off clears WS_VISIBLE).
TEST_F(TreeTest, ExpandingOverABackgroundImageLeavesTheVisibilityAsItWas) {
    auto picture = graphics::Image::withSize(display.get(), 16, 16);
    auto makeRows = [&](Tree* tree) {
        auto root = TreeItem::create(tree, 0);
        root->setText("folder");
        TreeItem::create(root.get(), 0)->setText("file");
        tree->setBackgroundImage(picture.get());
        return root;
    };
    {
        auto tree = makeTree(0);
        auto root = makeRows(tree.get());
        tree->setVisible(false);
        root->setExpanded(true);
        EXPECT_FALSE(tree->getVisible());
        EXPECT_FALSE(IsWindowVisible(tree->getHandle()));
    }
    {
        auto tree = makeTree(0);
        auto root = makeRows(tree.get());
        paint(tree.get());
        auto expanded = listen(tree.get(), {KIT::Expand});
        expanded->action = [&](Event*) { tree->setBackgroundImage(nullptr); };
        SendMessageW(tree->getHandle(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root->getHandle()));
        EXPECT_EQ(expanded->count(KIT::Expand), 1);
        EXPECT_TRUE(IsWindowVisible(tree->getHandle()));
    }
}

// ---- Virtual data --------------------------------------------------------------------------------

struct SetDataLog {
    std::vector<int> indexes;
    std::vector<Widget*> items;
    int count(int index) const { return static_cast<int>(std::count(indexes.begin(), indexes.end(), index)); }
};

Ref<Recorder> fillOnDemand(Tree* tree, SetDataLog* log) {
    auto recorder = make<Recorder>();
    recorder->action = [log](Event* e) {
        log->indexes.push_back(e->index);
        log->items.push_back(e->item.get());
        static_cast<TreeItem*>(e->item.get())->setText("item " + std::to_string(e->index));
    };
    tree->addListener(KIT::SetData, recorder.get());
    return recorder;
}

TEST_F(TreeTest, VirtualTreeAsksEachVisibleRowOnceAndAgainAfterClear) {
    auto tree = makeTree(KIT::VIRTUAL | KIT::BORDER);
    SetDataLog log;
    auto recorder = fillOnDemand(tree.get(), &log);
    tree->setItemCount(1000);
    EXPECT_EQ(tree->getItemCount(), 1000);
    EXPECT_TRUE(log.indexes.empty()) << "a count makes native items only";
    paint(tree.get());
    const int visible = static_cast<int>(SendMessageW(tree->getHandle(), TVM_GETVISIBLECOUNT, 0, 0));
    ASSERT_GT(visible, 3);
    // Only the rows on screen, each once, with its item and index.
    EXPECT_GE(static_cast<int>(log.indexes.size()), visible);
    EXPECT_LE(static_cast<int>(log.indexes.size()), visible + 1);
    for (int i = 0; i < visible; ++i) EXPECT_EQ(log.count(i), 1) << i;
    EXPECT_LE(*std::max_element(log.indexes.begin(), log.indexes.end()), visible);
    EXPECT_EQ(tree->getItem(2).get(), log.items[2]);
    EXPECT_EQ(tree->getItem(2)->getText(), "item 2");
    EXPECT_GT(tree->getItem(2)->getBounds().width, 10) << "the label is measured with its text";

    repaint(tree.get());
    const size_t asked = log.indexes.size();
    EXPECT_EQ(log.indexes.size(), asked) << "a repaint asks nothing again";

    tree->clear(3, false);
    paint(tree.get());
    EXPECT_EQ(log.count(3), 2) << "a cleared item asks again when painted";
    EXPECT_EQ(log.indexes.size(), asked + 1);

    tree->clearAll(true);
    paint(tree.get());
    for (int i = 0; i < visible; ++i) EXPECT_GE(log.count(i), 2) << i;
}

TEST_F(TreeTest, ClearingUnderAnItemReachesItsChildrenOrItsSubtreeOnly) {
    auto tree = makeTree(KIT::VIRTUAL);
    SetDataLog log;
    auto recorder = fillOnDemand(tree.get(), &log);
    tree->setItemCount(2);
    Ref<TreeItem> top = tree->getItem(0), other = tree->getItem(1);
    top->setItemCount(2);
    Ref<TreeItem> child = top->getItem(0);
    child->setItemCount(1);
    Ref<TreeItem> grandchild = child->getItem(0);
    auto fillAll = [&] {
        for (TreeItem* item : {top.get(), other.get(), child.get(), grandchild.get()}) item->getText();
    };
    auto cached = [&] {
        std::string s;
        for (TreeItem* item : {top.get(), other.get(), child.get(), grandchild.get()})
            s += item->isCached() ? "1" : "0";
        return s;
    };
    fillAll();
    ASSERT_EQ(cached(), "1111");
    top->clearAll(false);
    EXPECT_EQ(cached(), "1101") << "the children only";
    fillAll();
    top->clearAll(true);
    EXPECT_EQ(cached(), "1100") << "the whole subtree, not the item or its sibling";
    fillAll();
    top->clearItem(0, false);
    EXPECT_EQ(cached(), "1101");
    fillAll();
    tree->clearAll(false);
    EXPECT_EQ(cached(), "0011") << "the roots only";
    fillAll();
    tree->clear(0, true);
    EXPECT_EQ(cached(), "0100");
}

TEST_F(TreeTest, VirtualItemGetterAsksForData) {
    auto tree = makeTree(KIT::VIRTUAL);
    SetDataLog log;
    auto recorder = fillOnDemand(tree.get(), &log);
    tree->setItemCount(500);
    // An item distant off screen: looked up, asked only when its data is read.
    Ref<TreeItem> distant = tree->getItem(400);
    EXPECT_TRUE(log.indexes.empty());
    EXPECT_EQ(distant->getText(), "item 400");
    EXPECT_EQ(log.count(400), 1);
    EXPECT_EQ(tree->indexOf(distant.get()), 400);
    // getItems makes every object without asking.
    const size_t asked = log.indexes.size();
    EXPECT_EQ(tree->getItems().size(), 500u);
    EXPECT_EQ(log.indexes.size(), asked);
}

TEST_F(TreeTest, ColumnChangesAskNoVirtualRowForData) {
    auto tree = makeTree(KIT::VIRTUAL);
    SetDataLog log;
    auto recorder = fillOnDemand(tree.get(), &log);
    for (int i = 0; i < 3; ++i) TreeColumn::create(tree.get(), 0)->setWidth(60);
    tree->setItemCount(30);
    std::vector<Ref<TreeItem>> rows = tree->getItems();  // objects, none filled
    rows[0]->setImage(graphics::Image::withSize(display.get(), 16, 16));
    auto shownList = [&] { return SendMessageW(tree->getHandle(), TVM_GETIMAGELIST, TVSIL_NORMAL, 0); };
    ASSERT_NE(shownList(), 0);
    log.indexes.clear();
    // Column 1 shown first: its images decide the list, read without asking.
    tree->setColumnOrder({1, 0, 2});
    EXPECT_EQ(shownList(), 0) << "no row has an image in the first column shown";
    auto extra = TreeColumn::create(tree.get(), 0);
    extra->dispose();
    tree->setColumnOrder({0, 1, 2});
    EXPECT_NE(shownList(), 0) << "row 0's image is back in front";
    EXPECT_TRUE(log.indexes.empty()) << log.indexes.size() << " rows asked for data by column changes";
}

TEST_F(TreeTest, SetDataIsNotAskedWhileRedrawIsOff) {
    auto tree = makeTree(KIT::VIRTUAL);
    SetDataLog log;
    auto recorder = fillOnDemand(tree.get(), &log);
    tree->setRedraw(false);
    tree->setItemCount(100);
    SendMessageW(tree->getHandle(), WM_PAINT, 0, 0);
    pump(display.get());
    EXPECT_TRUE(log.indexes.empty());
    tree->setRedraw(true);
    paint(tree.get());
    EXPECT_FALSE(log.indexes.empty());
}

// Counts the messages sent to one window that name a single row.
HWND rowMessagesTarget = nullptr;
int rowMessages = 0;

LRESULT CALLBACK countRowMessages(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && message->hwnd == rowMessagesTarget &&
        (message->message == TVM_GETITEMW || message->message == TVM_GETITEMRECT)) {
        ++rowMessages;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

struct MessageHook {
    explicit MessageHook(HOOKPROC proc, int type = WH_CALLWNDPROC)
        : hook(SetWindowsHookExW(type, proc, nullptr, GetCurrentThreadId())) {}
    ~MessageHook() {
        if (hook) UnhookWindowsHookEx(hook);
    }
    MessageHook(const MessageHook&) = delete;
    MessageHook& operator=(const MessageHook&) = delete;
    HHOOK hook;
};

TEST_F(TreeTest, PaintingBackOnAsksNoRowUntilThePaint) {
    auto tree = makeTree(KIT::VIRTUAL | KIT::BORDER);
    SetDataLog log;
    auto recorder = fillOnDemand(tree.get(), &log);
    tree->setRedraw(false);
    tree->setItemCount(1000);
    {
        // The control measures every row; one without data has nothing to
        // give, and looking each up by message would make this quadratic.
        rowMessagesTarget = tree->getHandle();
        rowMessages = 0;
        MessageHook hook(countRowMessages);
        ASSERT_NE(hook.hook, nullptr);
        tree->setRedraw(true);
        // A few for the rows the tree itself looks at; a lookup per row was 2,000.
        EXPECT_LT(rowMessages, 50);
    }
    EXPECT_TRUE(log.indexes.empty());
    paint(tree.get());
    const int visible = static_cast<int>(SendMessageW(tree->getHandle(), TVM_GETVISIBLECOUNT, 0, 0));
    ASSERT_GT(visible, 3);
    for (int i = 0; i < visible; ++i) EXPECT_EQ(log.count(i), 1) << i;
    EXPECT_LE(static_cast<int>(log.indexes.size()), visible + 1);
    EXPECT_EQ(tree->getItem(2)->getText(), "item 2");
    const int width = tree->getItem(2)->getBounds().width;
    EXPECT_GT(width, 10) << "the label is measured with its text";

    // Rows with data keep answering while painting comes back on.
    tree->setRedraw(false);
    tree->getItem(2)->setText("item 2, a longer text");
    tree->setRedraw(true);
    paint(tree.get());
    EXPECT_GT(tree->getItem(2)->getBounds().width, width) << "the new text is measured";
    EXPECT_EQ(log.count(2), 1);
}

TEST_F(TreeTest, OpeningAnItemAsksNoChildUntilThePaint) {
    auto tree = makeTree(KIT::VIRTUAL | KIT::BORDER);
    SetDataLog log;
    auto recorder = fillOnDemand(tree.get(), &log);
    tree->setItemCount(1);
    paint(tree.get());
    Ref<TreeItem> root = tree->getItem(0);
    root->setItemCount(1000);
    paint(tree.get());
    log.indexes.clear();
    {
        // The control measures every child it opens; a lookup per child was
        // 1,000 row-rectangle messages.
        rowMessagesTarget = tree->getHandle();
        rowMessages = 0;
        MessageHook hook(countRowMessages);
        ASSERT_NE(hook.hook, nullptr);
        root->setExpanded(true);
        EXPECT_LT(rowMessages, 100);
    }
    EXPECT_TRUE(log.indexes.empty());
    paint(tree.get());
    EXPECT_EQ(root->getItem(2)->getText(), "item 2");
    EXPECT_GT(root->getItem(2)->getBounds().width, 10) << "the label is measured with its text";
    const int visible = static_cast<int>(SendMessageW(tree->getHandle(), TVM_GETVISIBLECOUNT, 0, 0));
    EXPECT_LE(static_cast<int>(log.indexes.size()), visible + 1) << "only the rows shown are asked";

    // Opened again, rows that have their data keep their measured labels.
    const int width = root->getItem(2)->getBounds().width;
    root->setExpanded(false);
    root->setExpanded(true);
    paint(tree.get());
    EXPECT_EQ(root->getItem(2)->getBounds().width, width);
}

// What reaches one window: its paints, and the size changes it takes while shown.
HWND paintsTarget = nullptr;
int paints = 0, shownSizeChanges = 0;

LRESULT CALLBACK countSentPaints(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && message->hwnd == paintsTarget) {
        if (message->message == WM_PAINT) ++paints;
        if (message->message == WM_SIZE && IsWindowVisible(message->hwnd)) ++shownSizeChanges;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK countQueuedPaints(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && message->hwnd == paintsTarget && message->message == WM_PAINT) {
        ++paints;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Expands `item` and paints its tree, counting the paints and shown size
// changes that reach the tree meanwhile. The pointer rests outside the shell
// first: a pointer over the rows makes the row that comes under it hot, which
// paints that row again when the move arrives, and the desktop process hands
// on the pointer crossings of windows made earlier late, on a loaded machine
// inside the count.
void TreeTest::expandCountingPaints(Tree* tree, TreeItem* item) {
    RECT frame{};
    GetWindowRect(shell->getHandle(), &frame);
    ASSERT_TRUE(pointerTo({frame.right + 20, frame.bottom + 20}));
    pump(display.get());
    paintsTarget = tree->getHandle();
    paints = shownSizeChanges = 0;
    MessageHook sent(countSentPaints);
    MessageHook queued(countQueuedPaints, WH_GETMESSAGE);
    ASSERT_NE(sent.hook, nullptr);
    ASSERT_NE(queued.hook, nullptr);
    item->setExpanded(true);
    paint(tree);
}

// Whether what a window shows, frame included, is what a full redraw draws.
bool showsWhatAFullRedrawDraws(HWND window) {
    RECT bounds{};
    GetWindowRect(window, &bounds);
    OffsetRect(&bounds, -bounds.left, -bounds.top);
    const std::vector<uint32_t> shown = windowPixels(window, bounds);
    RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return shown == windowPixels(window, bounds);
}

// Rows newly shown by an expansion are measured as they are first drawn, and
// rows wider than the view bring the horizontal bar: that happens before the
// paint, unseen, so the view is painted once with the bars it keeps.
TEST_F(TreeTest, OpenedRowsWiderThanTheViewArePaintedOnceWithTheirBars) {
    auto tree = makeTree(KIT::VIRTUAL | KIT::BORDER);
    tree->setBounds(0, 0, 160, 200);
    SetDataLog log;
    auto recorder = make<Recorder>();
    recorder->action = [&log](Event* e) {
        log.indexes.push_back(e->index);
        auto* item = static_cast<TreeItem*>(e->item.get());
        const std::string index = std::to_string(e->index);
        item->setText(item->getParentItem() ? "row " + index + " far wider than the view" : "top " + index);
    };
    tree->addListener(KIT::SetData, recorder.get());
    tree->setItemCount(3);
    Ref<TreeItem> opened = tree->getItem(0);
    opened->setItemCount(500);
    paint(tree.get());
    const auto bars = [&] { return GetWindowLongPtrW(tree->getHandle(), GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL); };
    ASSERT_EQ(bars(), 0) << "three short rows fit";
    log.indexes.clear();
    ASSERT_NO_FATAL_FAILURE(expandCountingPaints(tree.get(), opened.get()));
    EXPECT_EQ(bars(), WS_HSCROLL | WS_VSCROLL);
    EXPECT_EQ(shownSizeChanges, 0) << "the bars changed on screen";
    EXPECT_EQ(paints, 1);
    const int visible = static_cast<int>(SendMessageW(tree->getHandle(), TVM_GETVISIBLECOUNT, 0, 0));
    EXPECT_LE(static_cast<int>(log.indexes.size()), visible + 2) << "each row shown is asked once";
    EXPECT_TRUE(showsWhatAFullRedrawDraws(tree->getHandle()));
}

// The off-screen pass that settles the bars is for expansions that can change
// them: rows that fit leave the bars as they are and are drawn once, on screen.
// Either bar that does come is in place before the one paint.
TEST_F(TreeTest, OpenedRowsDrawnOffScreenOnlyWhenTheBarsCanChange) {
    struct Case {
        const char* name;
        int children;
        bool wide;
        LONG_PTR bars;
        bool offScreen;  // rows may be given their data while the tree draws nothing
    };
    const Case cases[] = {
        {"a few short rows that fit", 5, false, 0, false},
        {"short rows below the view", 500, false, WS_VSCROLL, true},
        {"a few rows wider than the view", 3, true, WS_HSCROLL, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tree = makeTree(KIT::VIRTUAL | KIT::BORDER);
        tree->setBounds(0, 0, 160, 200);
        int askedOffScreen = 0;
        auto recorder = make<Recorder>();
        recorder->action = [&](Event* e) {
            auto* item = static_cast<TreeItem*>(e->item.get());
            if (!(GetWindowLongPtrW(tree->getHandle(), GWL_STYLE) & WS_VISIBLE)) ++askedOffScreen;
            const std::string index = std::to_string(e->index);
            item->setText(!item->getParentItem() ? "top " + index
                          : c.wide               ? "row " + index + " far wider than the view"
                                                 : "row " + index);
        };
        tree->addListener(KIT::SetData, recorder.get());
        tree->setItemCount(3);
        Ref<TreeItem> opened = tree->getItem(0);
        opened->setItemCount(c.children);
        paint(tree.get());
        const auto bars = [&] { return GetWindowLongPtrW(tree->getHandle(), GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL); };
        ASSERT_EQ(bars(), 0) << "three short rows fit";
        ASSERT_NO_FATAL_FAILURE(expandCountingPaints(tree.get(), opened.get()));
        EXPECT_EQ(bars(), c.bars);
        EXPECT_EQ(shownSizeChanges, 0) << "the bars changed on screen";
        EXPECT_EQ(paints, 1);
        if (!c.offScreen) {
            EXPECT_EQ(askedOffScreen, 0) << "rows drawn off screen";
        }
        EXPECT_TRUE(showsWhatAFullRedrawDraws(tree->getHandle()));
        tree->dispose();
    }
}

// ---- Large virtual lists --------------------------------------------------------------------------

// Rows of a large virtual list are made as the view, the caret or an index
// reaches them: they are counted, scrolled through and shown as if all were there.
struct LargeList {
    static int nativeRows(Tree* tree) { return static_cast<int>(SendMessageW(tree->getHandle(), TVM_GETCOUNT, 0, 0)); }
    static int visible(Tree* tree) {
        return static_cast<int>(SendMessageW(tree->getHandle(), TVM_GETVISIBLECOUNT, 0, 0));
    }
    static int topIndex(Tree* tree) {
        Ref<TreeItem> top = tree->getTopItem();
        return top ? tree->indexOf(top.get()) : -1;
    }
    static int scrollMax(Tree* tree) {
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_RANGE;
        GetScrollInfo(tree->getHandle(), SB_VERT, &info);
        return info.nMax;
    }
    static void key(Tree* tree, WPARAM vk) { SendMessageW(tree->getHandle(), WM_KEYDOWN, vk, 0); }
    static int selectedIndex(Tree* tree) {
        std::vector<Ref<TreeItem>> selection = tree->getSelection();
        return selection.size() == 1 ? tree->indexOf(selection[0].get()) : -1;
    }
};

// A point below the view hits no row and makes none: one at the end of int
// would otherwise have every row of the list made.
TEST_F(TreeTest, LargeVirtualListHitBelowTheViewMakesNoRows) {
    auto tree = makeTree(KIT::VIRTUAL | KIT::BORDER);
    SetDataLog log;
    auto recorder = fillOnDemand(tree.get(), &log);
    tree->setItemCount(100000);
    paint(tree.get());
    const int made = LargeList::nativeRows(tree.get());
    ASSERT_LT(made, 1000);
    const int below = tree->getClientArea().height + 20000;
    for (int y : {below, INT_MAX}) {
        kit::graphics::Point point(5, y);
        EXPECT_EQ(tree->getItemAtPoint(&point), nullptr) << y;
        ASSERT_EQ(LargeList::nativeRows(tree.get()), made) << "rows made for a hit at " << y;
    }
    const kit::graphics::Rectangle first = tree->getItem(0)->getBounds();
    kit::graphics::Point onFirst(first.x + 1, first.y + 1);
    EXPECT_EQ(tree->getItemAtPoint(&onFirst), tree->getItem(0));
}

TEST_F(TreeTest, LargeVirtualListMakesRowsWhereTheViewTheCaretOrAnIndexReaches) {
    auto tree = makeTree(KIT::VIRTUAL | KIT::BORDER);
    SetDataLog log;
    auto recorder = fillOnDemand(tree.get(), &log);
    tree->setItemCount(100000);
    paint(tree.get());
    const int visible = LargeList::visible(tree.get());
    ASSERT_GT(visible, 3);
    EXPECT_EQ(tree->getItemCount(), 100000);
    EXPECT_LT(LargeList::nativeRows(tree.get()), 1000) << "rows out of reach stay out of the control";
    EXPECT_EQ(LargeList::scrollMax(tree.get()), 99999) << "the scroll bar counts every row";
    EXPECT_LE(*std::max_element(log.indexes.begin(), log.indexes.end()), visible);

    // A shorter count drops the rows past it, made or not; a longer one adds rows not made.
    tree->setItemCount(60000);
    EXPECT_EQ(tree->getItemCount(), 60000);
    EXPECT_EQ(LargeList::scrollMax(tree.get()), 59999);
    tree->setItemCount(100);
    EXPECT_EQ(LargeList::nativeRows(tree.get()), 100);
    EXPECT_EQ(tree->getItem(99)->getText(), "item 99");
    tree->setItemCount(100000);
    EXPECT_EQ(tree->getItemCount(), 100000);
    EXPECT_EQ(LargeList::scrollMax(tree.get()), 99999);
    EXPECT_LT(LargeList::nativeRows(tree.get()), 1000);

    // The wheel and the thumb move by rows, past the rows made so far, and
    // the rows painted are the rows shown.
    UINT wheelLines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &wheelLines, 0);
    ASSERT_LT(wheelLines, 100u);
    const short down = static_cast<short>(-WHEEL_DELTA * 200);
    SendMessageW(tree->getHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(down)), 0);
    paint(tree.get());
    EXPECT_EQ(LargeList::topIndex(tree.get()), static_cast<int>(200 * wheelLines));
    SendMessageW(tree->getHandle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 30000), 0);
    log.indexes.clear();
    paint(tree.get());
    EXPECT_EQ(LargeList::topIndex(tree.get()), 30000);
    ASSERT_FALSE(log.indexes.empty());
    EXPECT_EQ(*std::min_element(log.indexes.begin(), log.indexes.end()), 30000);

    // An index far down: the row is made and asks for its data.
    Ref<TreeItem> distant = tree->getItem(70000);
    EXPECT_EQ(distant->getText(), "item 70000");
    EXPECT_EQ(tree->indexOf(distant.get()), 70000);
    EXPECT_EQ(tree->getItem(69999)->getText(), "item 69999");

    // Keys: page down from the top moves the caret by a page, End to the last row.
    tree->setSelection(tree->getItem(0).get());
    LargeList::key(tree.get(), VK_NEXT);
    EXPECT_GE(LargeList::selectedIndex(tree.get()), visible - 1);
    EXPECT_LE(LargeList::selectedIndex(tree.get()), visible);
    LargeList::key(tree.get(), VK_END);
    EXPECT_EQ(LargeList::selectedIndex(tree.get()), 99999);
    EXPECT_EQ(LargeList::topIndex(tree.get()), 100000 - visible);
    LargeList::key(tree.get(), VK_HOME);
    EXPECT_EQ(LargeList::selectedIndex(tree.get()), 0);
    EXPECT_EQ(LargeList::topIndex(tree.get()), 0);
}

// A virtual count past the rows the control can place by pixel is cut to
// them, under the root and under an item: the last row is reached like any
// other and the tree still measures itself.
TEST_F(TreeTest, VirtualCountPastWhatTheControlPlacesIsCut) {
    auto tree = makeTree(KIT::VIRTUAL);
    const int rowHeight = static_cast<int>(SendMessageW(tree->getHandle(), TVM_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(rowHeight, 0);
    for (int count : {INT_MAX / 2, INT_MAX}) {
        tree->setItemCount(count);
        const int held = tree->getItemCount();
        EXPECT_EQ(held, INT_MAX / rowHeight) << count;
        EXPECT_EQ(tree->indexOf(tree->getItem(held - 1).get()), held - 1) << count;
        EXPECT_GT(tree->computeSize(KIT::DEFAULT, KIT::DEFAULT, true).y, 0) << count;
        paint(tree.get());
        // The last row ends at the end of int, nearer to it than a row's
        // height at 18 pixels a row: End and the bar's bottom reach it.
        tree->setItemHeight(18);
        tree->setItemCount(count);
        const int rows = tree->getItemCount();
        ASSERT_EQ(rows, INT_MAX / 18) << count;
        for (WPARAM key : {VK_DOWN, VK_UP, VK_NEXT, VK_PRIOR, VK_END}) {
            PostMessageW(tree->getHandle(), WM_KEYDOWN, key, 1);
            PostMessageW(tree->getHandle(), WM_KEYUP, key, 0xC0000001);
        }
        pump(display.get());
        SendMessageW(tree->getHandle(), WM_VSCROLL, SB_TOP, 0);
        SendMessageW(tree->getHandle(), WM_VSCROLL, SB_BOTTOM, 0);
        paint(tree.get());
        EXPECT_GT(LargeList::topIndex(tree.get()), rows - 1000) << count;
        tree->setItemHeight(rowHeight);
    }
    tree->setItemCount(1);
    Ref<TreeItem> item = tree->getItem(0);
    item->setItemCount(INT_MAX);
    EXPECT_EQ(item->getItemCount(), INT_MAX / rowHeight);
    EXPECT_EQ(item->indexOf(item->getItem(item->getItemCount() - 1).get()), item->getItemCount() - 1);
}

// Reaching the end of a long list makes the rows shown there, not every row
// on the way; the rows between stay out of the control, and moving back up,
// looking rows up and cutting the list find each row at its index.
TEST_F(TreeTest, EndOfALargeVirtualListMakesOnlyTheRowsShown) {
    struct Case {
        const char* name;
        bool byKey;  // the End key, else the scroll bar's bottom
    };
    for (const Case& c : {Case{"End key", true}, Case{"scroll to the bottom", false}}) {
        SCOPED_TRACE(c.name);
        auto tree = makeTree(KIT::VIRTUAL | KIT::BORDER);
        SetDataLog log;
        auto recorder = fillOnDemand(tree.get(), &log);
        tree->setItemCount(100000);
        paint(tree.get());
        const int visible = LargeList::visible(tree.get());
        ASSERT_GT(visible, 3);
        tree->setSelection(tree->getItem(0).get());
        log.indexes.clear();
        if (c.byKey) {
            LargeList::key(tree.get(), VK_END);
        } else {
            SendMessageW(tree->getHandle(), WM_VSCROLL, SB_BOTTOM, 0);
            SendMessageW(tree->getHandle(), WM_VSCROLL, SB_ENDSCROLL, 0);
        }
        paint(tree.get());
        EXPECT_LT(LargeList::nativeRows(tree.get()), 2000) << "the rows on the way stay out of the control";
        EXPECT_EQ(LargeList::topIndex(tree.get()), 100000 - visible);
        if (c.byKey) {
            EXPECT_EQ(LargeList::selectedIndex(tree.get()), 99999);
        }
        ASSERT_FALSE(log.indexes.empty());
        EXPECT_GE(*std::min_element(log.indexes.begin(), log.indexes.end()), 100000 - visible - 1);
        EXPECT_EQ(LargeList::scrollMax(tree.get()), 99999) << "the scroll bar still counts every row";
        Ref<TreeItem> last = tree->getItem(99999);
        EXPECT_EQ(last->getText(), "item 99999");
        EXPECT_EQ(tree->indexOf(last.get()), 99999);
        EXPECT_EQ(last->getBounds().y, (visible - 1) * tree->getItemHeight());

        // Back up by a line and by pages: the view moves by rows, never onto the gap above.
        SendMessageW(tree->getHandle(), WM_VSCROLL, SB_LINEUP, 0);
        paint(tree.get());
        EXPECT_EQ(LargeList::topIndex(tree.get()), 100000 - visible - 1);
        tree->setSelection(tree->getItem(100000 - visible - 1).get());
        for (int page = 1; page <= 3; ++page) {
            LargeList::key(tree.get(), VK_PRIOR);
            paint(tree.get());
        }
        const int caret = LargeList::selectedIndex(tree.get());
        EXPECT_GE(caret, 100000 - 4 * visible - 1);
        EXPECT_LE(caret, 100000 - 4 * visible + 3);
        EXPECT_EQ(LargeList::topIndex(tree.get()), caret);
        EXPECT_EQ(tree->getItem(caret)->getText(), "item " + std::to_string(caret));

        // A row in the middle: made alone, at its index, with the rows around it still gaps.
        Ref<TreeItem> middle = tree->getItem(50000);
        EXPECT_EQ(middle->getText(), "item 50000");
        EXPECT_EQ(tree->indexOf(middle.get()), 50000);
        EXPECT_EQ(tree->indexOf(tree->getItem(49999).get()), 49999);
        EXPECT_EQ(tree->getItem(60000)->getText(), "item 60000");
        tree->showItem(middle.get());
        paint(tree.get());
        const int shown = middle->getBounds().y / tree->getItemHeight();
        EXPECT_GE(shown, 0);
        EXPECT_LT(shown, visible);
        EXPECT_EQ(LargeList::topIndex(tree.get()), 50000 - shown);
        EXPECT_LT(LargeList::nativeRows(tree.get()), 3000) << "nor the rows between the middle and the end";

        // Home goes back to the first row.
        LargeList::key(tree.get(), VK_HOME);
        paint(tree.get());
        EXPECT_EQ(LargeList::topIndex(tree.get()), 0);
        EXPECT_EQ(LargeList::selectedIndex(tree.get()), 0);

        // A row disposed between two gaps, then cuts through the made rows at the end and through a gap.
        middle->dispose();
        EXPECT_EQ(tree->getItemCount(), 99999);
        EXPECT_EQ(tree->getItem(99998)->getText(), "item 99999") << "the later rows moved up by one";
        EXPECT_EQ(tree->indexOf(tree->getItem(50000).get()), 50000);
        tree->setItemCount(99990);
        EXPECT_EQ(tree->getItemCount(), 99990);
        EXPECT_EQ(LargeList::scrollMax(tree.get()), 99989);
        tree->setItemCount(55000);
        EXPECT_EQ(tree->getItemCount(), 55000);
        EXPECT_EQ(tree->indexOf(tree->getItem(54999).get()), 54999);
        tree->setItemCount(1000);
        EXPECT_EQ(tree->getItems().size(), 1000u);
        EXPECT_EQ(LargeList::nativeRows(tree.get()), 1000) << "every row made, no placeholder left";
        tree->dispose();
    }
}

TEST_F(TreeTest, RowsAfterALargeVirtualChildListKeepTheirPlace) {
    auto tree = makeTree(KIT::VIRTUAL | KIT::MULTI | KIT::BORDER);
    SetDataLog log;
    auto recorder = fillOnDemand(tree.get(), &log);
    tree->setItemCount(2);
    paint(tree.get());
    Ref<TreeItem> first = tree->getItem(0), second = tree->getItem(1);
    // Select all reaches every row (a shorter list: selecting walks the rows natively).
    first->setItemCount(1000);
    tree->selectAll();
    EXPECT_EQ(tree->getSelectionCount(), 1002);
    tree->deselectAll();

    first->setItemCount(50000);
    first->setExpanded(true);
    paint(tree.get());
    const int height = tree->getItemHeight();
    EXPECT_EQ(second->getBounds().y, 50001 * height) << "the row after the children is below all of them";
    EXPECT_EQ(first->getItemCount(), 50000);

    // Shown, it comes to the bottom of the view with the last children above it.
    tree->showItem(second.get());
    paint(tree.get());
    const graphics::Rectangle shown = second->getBounds();
    EXPECT_GE(shown.y, 0);
    EXPECT_LT(shown.y, 200);
    Ref<TreeItem> last = first->getItem(49999);
    EXPECT_EQ(last->getBounds().y, shown.y - height);
    EXPECT_EQ(last->getText(), "item 49999");

    // Closing and removing the parent takes its rows along.
    first->setExpanded(false);
    EXPECT_EQ(second->getBounds().y, height);
    first->dispose();
    EXPECT_EQ(tree->getItemCount(), 1);
    EXPECT_EQ(LargeList::nativeRows(tree.get()), 1);
}

TEST_F(TreeTest, ExpandAllKeyKeepsTheCaretItemInView) {
    // A large catalog's category: four groups of 2,440 programs, each group
    // opened once and closed again, the category closed and selected.
    auto tree = makeTree(KIT::VIRTUAL | KIT::BORDER);
    auto recorder = make<Recorder>();
    recorder->action = [](Event* e) {
        auto* item = static_cast<TreeItem*>(e->item.get());
        item->setText("item " + std::to_string(e->index));
        Ref<TreeItem> parent = item->getParentItem();
        if (!parent)
            item->setItemCount(e->index == 0 ? 4 : 0);
        else if (!parent->getParentItem())
            item->setItemCount(2440);
    };
    tree->addListener(KIT::SetData, recorder.get());
    tree->setItemCount(12);
    paint(tree.get());
    Ref<TreeItem> category = tree->getItem(0);
    category->setExpanded(true);
    paint(tree.get());
    for (int i = 0; i < 4; ++i) {
        category->getItem(i)->setExpanded(true);
        paint(tree.get());
        category->getItem(i)->setExpanded(false);
        paint(tree.get());
    }
    category->setExpanded(false);
    tree->setSelection(category.get());
    tree->setFocus();
    paint(tree.get());
    SendMessageW(tree->getHandle(), WM_KEYDOWN, VK_MULTIPLY, 0);
    paint(tree.get());
    EXPECT_TRUE(category->getExpanded());
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(category->getItem(i)->getExpanded()) << i;
    const graphics::Rectangle shown = category->getBounds();
    const graphics::Rectangle client = tree->getClientArea();
    Ref<TreeItem> top = tree->getTopItem();
    EXPECT_GE(shown.y, 0) << "the caret item stays in view; top row: " << (top ? top->getText() : "none");
    EXPECT_LE(shown.y + shown.height, client.height);
    ASSERT_EQ(tree->getSelection().size(), 1u);
    EXPECT_EQ(tree->getSelection()[0], category);
    // Its first group and that group's first programs show under it.
    Ref<TreeItem> group = category->getItem(0);
    EXPECT_EQ(group->getBounds().y, shown.y + tree->getItemHeight());
    EXPECT_EQ(group->getItem(0)->getBounds().y, shown.y + 2 * tree->getItemHeight());
    EXPECT_EQ(group->getItem(0)->getText(), "item 0");
}

// "*" on a virtual category never opened opens it whole at once: rows whose
// data was never asked for (they were never painted) are asked before they
// are looked at, so the groups with programs open too.
TEST_F(TreeTest, ExpandAllKeyOpensARowNeverOpenedWhole) {
    auto tree = makeTree(KIT::VIRTUAL | KIT::BORDER);
    auto recorder = make<Recorder>();
    recorder->action = [](Event* e) {
        auto* item = static_cast<TreeItem*>(e->item.get());
        item->setText("item " + std::to_string(e->index));
        Ref<TreeItem> parent = item->getParentItem();
        if (!parent)
            item->setItemCount(e->index <= 1 ? 3 : 0);
        else if (!parent->getParentItem())
            item->setItemCount(e->index == 1 ? 0 : 5);
    };
    tree->addListener(KIT::SetData, recorder.get());
    tree->setItemCount(4);
    paint(tree.get());
    Ref<TreeItem> category = tree->getItem(0);
    tree->setSelection(category.get());
    tree->setFocus();
    SendMessageW(tree->getHandle(), WM_KEYDOWN, VK_MULTIPLY, 0);
    paint(tree.get());
    EXPECT_TRUE(category->getExpanded());
    for (int i : {0, 2}) {
        Ref<TreeItem> group = category->getItem(i);
        EXPECT_TRUE(group->getExpanded()) << i;
        EXPECT_EQ(group->getItem(4)->getText(), "item 4") << i;
    }
    EXPECT_FALSE(category->getItem(1)->getExpanded()) << "a row without children stays as it is";
    EXPECT_FALSE(tree->getItem(1)->getExpanded()) << "only the caret item's rows open";
    ASSERT_EQ(tree->getSelection().size(), 1u);
    EXPECT_EQ(tree->getSelection()[0], category);
}

// A row shorter than its image (the control's row leaves out the line below
// it) gets its image centred over it, reaching into the line above. A
// selected row draws nothing there: painted whole after it opened, it left a
// line of the selection colour over its image, which no later paint of the
// row covered.
TEST_F(TreeTest, ASelectedRowDrawsNothingAboveItself) {
    auto tree = makeTree(KIT::VIRTUAL | KIT::FULL_SELECTION | KIT::BORDER | KIT::V_SCROLL);
    // A folder's picture: its top rows and edges see-through.
    auto data = make<graphics::ImageData>(16, 16, 24, make<graphics::PaletteData>(0xFF0000, 0xFF00, 0xFF));
    const int clear = data->palette->getPixel(graphics::RGB(0, 255, 0));
    const int yellow = data->palette->getPixel(graphics::RGB(240, 200, 80));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) data->setPixel(x, y, y < 3 || y > 13 || x < 1 || x > 14 ? clear : yellow);
    data->transparentPixel = clear;
    auto folder = graphics::Image::fromImageData(display.get(), data);
    auto recorder = make<Recorder>();
    recorder->action = [&](Event* e) {
        auto* item = static_cast<TreeItem*>(e->item.get());
        item->setText("item " + std::to_string(e->index));
        item->setImage(folder);
        if (!item->getParentItem()) item->setItemCount(3);
    };
    tree->addListener(KIT::SetData, recorder.get());
    tree->setItemCount(4);
    paint(tree.get());
    Ref<TreeItem> row = tree->getItem(1);
    tree->setSelection(row.get());
    tree->setFocus();
    row->setExpanded(true);
    repaint(tree.get());
    const graphics::Rectangle bounds = row->getBounds();
    HDC hdc = GetDC(tree->getHandle());
    const COLORREF selection = GetPixel(hdc, 1, bounds.y + bounds.height / 2);
    int selectionAbove = 0;
    for (int x = 0; x < bounds.x + bounds.width; ++x) selectionAbove += GetPixel(hdc, x, bounds.y - 1) == selection;
    ReleaseDC(tree->getHandle(), hdc);
    EXPECT_EQ(selectionAbove, 0) << "pixels of the selection colour in the line above the selected row";
}

// A row that moved away from a still pointer loses the hover look, and the
// row that came under the pointer takes it.
TEST_F(TreeTest, HoverLookFollowsThePointerWhenRowsMove) {
    auto tree = makeTree(KIT::BORDER);
    const LONG_PTR native = GetWindowLongPtrW(tree->getHandle(), GWL_STYLE);
    if (!(native & TVS_TRACKSELECT)) SetWindowLongPtrW(tree->getHandle(), GWL_STYLE, native | TVS_TRACKSELECT);
    Ref<TreeItem> a = TreeItem::create(tree.get(), 0);
    a->setText("Alpha Browser");
    TreeItem::create(tree.get(), 0)->setText("Beta Player");
    POINT outside{};
    {
        RECT frame{};
        GetWindowRect(shell->getHandle(), &frame);
        outside = {frame.right + 20, frame.bottom + 20};
    }
    ASSERT_TRUE(pointerTo(outside));
    pump(display.get());
    repaint(tree.get());
    // The row's look, read from the window, with and without the pointer over it.
    auto look = [&](TreeItem* item) {
        const graphics::Rectangle b = item->getBounds();
        std::vector<COLORREF> pixels;
        HDC dc = GetDC(tree->getHandle());
        for (int y = b.y; y < b.y + b.height; ++y)
            for (int x = b.x; x < b.x + b.width; ++x) pixels.push_back(GetPixel(dc, x, y));
        ReleaseDC(tree->getHandle(), dc);
        return pixels;
    };
    const auto plain = look(a.get());
    const graphics::Rectangle first = a->getBounds();
    ASSERT_TRUE(pointAt(tree.get(), first.x + first.width / 2, first.y + first.height / 2));
    pump(display.get());
    paint(tree.get());
    const auto hovered = look(a.get());
    ASSERT_NE(hovered, plain) << "the row under the pointer looks hot";

    // A new first row pushes "Alpha Browser" down, from under the pointer.
    Ref<TreeItem> added = TreeItem::create(tree.get(), 0, 0);
    added->setText("Gamma Editor");
    paint(tree.get());
    ASSERT_GT(a->getBounds().y, first.y);
    EXPECT_EQ(look(a.get()), plain) << "the row that moved away is drawn plain";

    // Back under the pointer, it looks hot again; with the pointer gone
    // from the window, rows that move leave no row hot.
    added->dispose();
    paint(tree.get());
    EXPECT_EQ(look(a.get()), hovered);
    ASSERT_TRUE(pointerTo(outside));
    pump(display.get());
    Ref<TreeItem> again = TreeItem::create(tree.get(), 0, 0);
    again->setText("Delta Viewer");
    paint(tree.get());
    EXPECT_EQ(look(a.get()), plain);
}

TEST_F(TreeTest, ItemCountsOnRootAndItems) {
    for (int style : {KIT::VIRTUAL, 0}) {
        auto tree = makeTree(style);
        tree->setItemCount(10);
        EXPECT_EQ(tree->getItemCount(), 10);
        tree->setItemCount(4);
        EXPECT_EQ(tree->getItemCount(), 4);
        Ref<TreeItem> parentItem = tree->getItem(1);
        parentItem->setItemCount(7);
        EXPECT_EQ(parentItem->getItemCount(), 7);
        EXPECT_EQ(parentItem->getItem(6)->getParentItem().get(), parentItem.get());
        parentItem->setItemCount(-5);
        EXPECT_EQ(parentItem->getItemCount(), 0) << "a negative count acts as 0";
        tree->setItemCount(-1);
        EXPECT_EQ(tree->getItemCount(), 0);
        EXPECT_TRUE(tree->getItems().empty());
        tree->setItemCount(3);
        tree->setItemCount(0);
        EXPECT_EQ(tree->getItemCount(), 0);
        EXPECT_EQ(SendMessageW(tree->getHandle(), TVM_GETCOUNT, 0, 0), 0);
        tree->dispose();
    }
}

TEST_F(TreeTest, ItemsByIndexAndLookup) {
    auto tree = makeTree(0);
    auto a = TreeItem::create(tree.get(), 0);
    auto c = TreeItem::create(tree.get(), 0);
    auto b = TreeItem::create(tree.get(), 0, 1);
    auto first = TreeItem::create(tree.get(), 0, 0);
    a->setText("a");
    b->setText("b");
    c->setText("c");
    first->setText("first");
    std::vector<std::string> texts;
    for (auto& item : tree->getItems()) texts.push_back(item->getText());
    EXPECT_EQ(texts, (std::vector<std::string>{"first", "a", "b", "c"}));
    EXPECT_EQ(tree->indexOf(c.get()), 3);
    EXPECT_EQ(tree->indexOf(first.get()), 0);
    EXPECT_EQ(tree->getItem(2).get(), b.get());
    expectError(KIT::ERROR_INDEX_OUT_OF_BOUNDS, [&] { tree->getItem(4); });
    expectError(KIT::ERROR_INDEX_OUT_OF_BOUNDS, [&] { TreeItem::create(tree.get(), 0, 9); });
    expectError(KIT::ERROR_INDEX_OUT_OF_BOUNDS, [&] { tree->clear(7, false); });
    b->dispose();
    EXPECT_EQ(tree->getItemCount(), 3);
    EXPECT_EQ(tree->indexOf(c.get()), 2);
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { tree->indexOf(b.get()); });
    graphics::Rectangle bounds = c->getBounds();
    graphics::Point inside(bounds.x + 1, bounds.y + 1);
    EXPECT_EQ(tree->getItemAtPoint(&inside).get(), c.get());
    graphics::Point outside(bounds.x + bounds.width + 40, bounds.y + 1);
    EXPECT_EQ(tree->getItemAtPoint(&outside).get(), nullptr);
    expectError(KIT::ERROR_ARGUMENT_NULL, [&] { tree->getItemAtPoint(nullptr); });
    tree->removeAll();
    EXPECT_EQ(tree->getItemCount(), 0);
    EXPECT_TRUE(a->isDisposed());
}

// The tree answers counts, indexes and lookups from its own copy of the
// structure; after each change it must match the control's, walked natively.
void expectSameAsControl(Tree* tree, TreeItem* parent, const std::string& where) {
    const HWND h = tree->getHandle();
    auto next = [&](HTREEITEM item, UINT code) {
        return reinterpret_cast<HTREEITEM>(SendMessageW(h, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
    };
    std::vector<HTREEITEM> native;
    for (HTREEITEM i = parent ? next(parent->getHandle(), TVGN_CHILD) : next(nullptr, TVGN_ROOT); i;
         i = next(i, TVGN_NEXT))
        native.push_back(i);
    const int count = parent ? parent->getItemCount() : tree->getItemCount();
    ASSERT_EQ(count, static_cast<int>(native.size())) << where;
    for (int i = 0; i < count; ++i) {
        Ref<TreeItem> item = parent ? parent->getItem(i) : tree->getItem(i);
        ASSERT_EQ(item->getHandle(), native[static_cast<size_t>(i)]) << where << ", row " << i;
        EXPECT_EQ(parent ? parent->indexOf(item.get()) : tree->indexOf(item.get()), i) << where;
        EXPECT_EQ(item->getParentItem().get(), parent) << where;
        expectSameAsControl(tree, item.get(), where + " / " + std::to_string(i));
    }
}

TEST_F(TreeTest, CountsAndIndexesFollowEveryChangeOfTheStructure) {
    for (int style : {KIT::VIRTUAL, 0}) {
        auto tree = makeTree(style);
        tree->setItemCount(5);
        Ref<TreeItem> second = tree->getItem(1);
        second->setItemCount(4);
        second->getItem(2)->setItemCount(3);
        TreeItem::create(tree.get(), 0, 0);
        TreeItem::create(tree.get(), 0, 3);
        TreeItem::create(second.get(), 0, 0);
        TreeItem::create(second.get(), 0);
        expectSameAsControl(tree.get(), nullptr, "after insertions");
        second->getItem(3)->dispose();  // with its three children
        tree->getItem(0)->dispose();
        expectSameAsControl(tree.get(), nullptr, "after disposals");
        second->setItemCount(2);
        tree->setItemCount(9);
        tree->setItemCount(9);
        expectSameAsControl(tree.get(), nullptr, "after new counts");
        second->removeAll();
        EXPECT_EQ(second->getItemCount(), 0);
        TreeItem::create(second.get(), 0);
        expectSameAsControl(tree.get(), nullptr, "after removeAll and a new child");
        tree->setItemCount(1);
        expectSameAsControl(tree.get(), nullptr, "after shrinking the roots");
        tree->removeAll();
        TreeItem::create(tree.get(), 0);
        expectSameAsControl(tree.get(), nullptr, "after emptying the tree");
        tree->dispose();
    }
    auto sorted = makeTree(0);
    for (const char* text : {"pear", "apple", "fig"}) {
        Ref<TreeItem> item = TreeItem::create(sorted.get(), 0);
        item->setText(text);
        for (const char* child : {"c", "a", "b"}) TreeItem::create(item.get(), 0)->setText(child);
    }
    sorted->sort();
    expectSameAsControl(sorted.get(), nullptr, "after a sort");
    EXPECT_EQ(sorted->getItem(0)->getText(), "apple");
    Ref<TreeItem> pear = sorted->getItem(2);
    pear->sort();
    expectSameAsControl(sorted.get(), nullptr, "after sorting one item's children");
    EXPECT_EQ(pear->getItem(0)->getText(), "a");
}

TEST_F(TreeTest, ItemTableGrowsByHalfWhileHiddenAndShrinksAtPaint) {
    auto tree = makeTree(0);
    tree->setRedraw(false);
    for (int i = 0; i < 40; ++i) TreeItem::create(tree.get(), 0);
    const int grown = tree->itemSlots();
    EXPECT_GE(grown, 40);
    tree->setRedraw(true);
    for (int i = 39; i >= 4; --i) tree->getItem(i)->dispose();
    repaint(tree.get());
    EXPECT_LT(tree->itemSlots(), grown) << "the paint compacts the table";
    EXPECT_EQ(tree->getItemCount(), 4);
}

TEST_F(TreeTest, FirstChildShowsTheExpandButtonAtOnce) {
    auto tree = makeTree(0);
    auto root = TreeItem::create(tree.get(), 0);
    root->setText("root");
    paint(tree.get());
    RECT update{};
    EXPECT_FALSE(GetUpdateRect(tree->getHandle(), &update, FALSE));
    TreeItem::create(root.get(), 0);
    RECT row{};
    ASSERT_TRUE(OS::getTreeItemRect(tree->getHandle(), root->getHandle(), &row, false));
    ASSERT_TRUE(GetUpdateRect(tree->getHandle(), &update, FALSE));
    RECT both{};
    EXPECT_TRUE(IntersectRect(&both, &update, &row)) << "the parent's row is repainted";
}

// ---- Expansion and selection events --------------------------------------------------------------

TEST_F(TreeTest, ExpandAndCollapseArriveWithTheirItems) {
    auto tree = makeTree(0);
    auto root = TreeItem::create(tree.get(), 0);
    root->setText("root");
    TreeItem::create(root.get(), 0)->setText("child");
    auto events = listen(tree.get(), {KIT::Expand, KIT::Collapse});
    paint(tree.get());
    // Keyboard: right expands, left collapses.
    tree->setSelection(root.get());
    SendMessageW(tree->getHandle(), WM_KEYDOWN, VK_RIGHT, 0);
    pump(display.get());
    ASSERT_EQ(events->types, (std::vector<EventType>{KIT::Expand}));
    EXPECT_TRUE(root->getExpanded());
    SendMessageW(tree->getHandle(), WM_KEYDOWN, VK_LEFT, 0);
    pump(display.get());
    EXPECT_EQ(events->types, (std::vector<EventType>{KIT::Expand, KIT::Collapse}));
    EXPECT_FALSE(root->getExpanded());
    // Mouse: a click on the expand button.
    paint(tree.get());
    POINT button = findHit(tree.get(), root.get(), TVHT_ONITEMBUTTON);
    ASSERT_GE(button.x, 0);
    click(tree.get(), button.x, button.y);
    EXPECT_EQ(events->types, (std::vector<EventType>{KIT::Expand, KIT::Collapse, KIT::Expand}));
    EXPECT_TRUE(root->getExpanded());
    // The programmatic state change sends nothing.
    root->setExpanded(false);
    EXPECT_FALSE(root->getExpanded());
    EXPECT_EQ(events->types.size(), 3u);
}

TEST_F(TreeTest, ExpandListenerFillsVirtualChildren) {
    auto tree = makeTree(KIT::VIRTUAL);
    SetDataLog log;
    auto recorder = fillOnDemand(tree.get(), &log);
    tree->setItemCount(3);
    tree->getItem(0)->setItemCount(1);  // a placeholder makes the button
    auto expand = make<Recorder>();
    expand->action = [](Event* e) { static_cast<TreeItem*>(e->item.get())->setItemCount(50); };
    tree->addListener(KIT::Expand, expand.get());
    Ref<TreeItem> root = tree->getItem(0);
    paint(tree.get());
    tree->setSelection(root.get());
    SendMessageW(tree->getHandle(), WM_KEYDOWN, VK_RIGHT, 0);
    paint(tree.get());
    EXPECT_EQ(expand->types.size(), 1u);
    EXPECT_EQ(root->getItemCount(), 50);
    EXPECT_TRUE(root->getExpanded());
    EXPECT_GT(root->getItem(4)->getBounds().width, 10) << "children are measured once painted";
    const int visible = static_cast<int>(SendMessageW(tree->getHandle(), TVM_GETVISIBLECOUNT, 0, 0));
    EXPECT_LE(*std::max_element(log.indexes.begin(), log.indexes.end()), visible) << "only painted rows ask";
}

TEST_F(TreeTest, EmptiedExpandFinishesAtOnce) {
    auto tree = makeTree(0);
    auto root = TreeItem::create(tree.get(), 0);
    TreeItem::create(root.get(), 0);
    auto expand = make<Recorder>();
    expand->action = [](Event* e) { static_cast<TreeItem*>(e->item.get())->removeAll(); };
    tree->addListener(KIT::Expand, expand.get());
    tree->setSelection(root.get());
    SendMessageW(tree->getHandle(), WM_KEYDOWN, VK_RIGHT, 0);
    pump(display.get());
    EXPECT_EQ(expand->types.size(), 1u);
    EXPECT_EQ(root->getItemCount(), 0);
    EXPECT_FALSE(tree->isDisposed());
}

// F10, or Alt pressed and released alone, in the tree activates the menu
// bar, as in any other control, and leaves the tree's selection.
TEST_F(TreeTest, F10OrAltAloneActivatesTheMenuBar) {
    auto bar = Menu::create(shell.get(), KIT::BAR);
    shell->setMenuBar(bar.get());
    MenuItem::create(bar.get(), KIT::CASCADE)->setText("&File");
    auto tree = makeTree(KIT::BORDER);
    for (const char* text : {"Alpha", "Beta"}) TreeItem::create(tree.get(), 0)->setText(text);
    tree->setSelection(tree->getItem(0).get());
    tree->setFocus();
    pump(display.get());
    ASSERT_EQ(GetFocus(), tree->getHandle());
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, &endMenuTracking, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    const struct {
        const char* name;
        WPARAM key;
        LPARAM down, up;  // as the system sends them: Alt's with the context bit
    } cases[] = {{"F10", VK_F10, 0x00440001, static_cast<LPARAM>(0xC0440001)},
                 {"Alt", VK_MENU, 0x20380001, static_cast<LPARAM>(0xC0380001)}};
    for (const auto& c : cases) {
        menuTracking.clear();
        PostMessageW(tree->getHandle(), WM_SYSKEYDOWN, c.key, c.down);
        PostMessageW(tree->getHandle(), WM_SYSKEYUP, c.key, c.up);
        pump(display.get());
        EXPECT_EQ(menuTracking.size(), 1u) << c.name;
        ASSERT_EQ(tree->getSelection().size(), 1u);
        EXPECT_EQ(tree->getSelection()[0]->getText(), "Alpha") << c.name;
    }
    UnhookWindowsHookEx(hook);
    shell->setMenuBar(nullptr);
}

TEST_F(TreeTest, SelectionAndDefaultSelectionFromMouseAndKeys) {
    auto tree = makeTree(0);
    std::vector<Ref<TreeItem>> items;
    for (int i = 0; i < 5; ++i) {
        items.push_back(TreeItem::create(tree.get(), 0));
        items.back()->setText("item " + std::to_string(i));
    }
    auto events = listen(tree.get(), {KIT::Selection, KIT::DefaultSelection});
    std::vector<Widget*> eventItems;
    events->action = [&](Event* e) { eventItems.push_back(e->item.get()); };
    paint(tree.get());
    clickItem(tree.get(), items[2].get());
    ASSERT_EQ(events->types, (std::vector<EventType>{KIT::Selection}));
    EXPECT_EQ(eventItems[0], items[2].get());
    EXPECT_EQ(itemsOf(tree->getSelection()), (std::vector<TreeItem*>{items[2].get()}));
    SendMessageW(tree->getHandle(), WM_KEYDOWN, VK_DOWN, 0);
    pump(display.get());
    ASSERT_EQ(events->types.size(), 2u);
    EXPECT_EQ(eventItems[1], items[3].get());
    PostMessageW(tree->getHandle(), WM_CHAR, '\r', 0);
    pump(display.get());
    ASSERT_EQ(events->types.size(), 3u);
    EXPECT_EQ(events->types[2], KIT::DefaultSelection);
    EXPECT_EQ(eventItems[2], items[3].get());
    // A double click on a label.
    graphics::Rectangle bounds = items[1]->getBounds();
    const LPARAM at = OS::makeLParam(bounds.x + 2, bounds.y + 2);
    PostMessageW(tree->getHandle(), WM_LBUTTONUP, 0, at);
    SendMessageW(tree->getHandle(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    pump(display.get());
    EXPECT_EQ(events->types.back(), KIT::DefaultSelection);
    EXPECT_EQ(eventItems.back(), items[1].get());
}

TEST_F(TreeTest, ShiftExtendsFromTheAnchorAndCtrlToggles) {
    auto tree = makeTree(KIT::MULTI);
    std::vector<Ref<TreeItem>> items;
    for (int i = 0; i < 8; ++i) {
        items.push_back(TreeItem::create(tree.get(), 0));
        items.back()->setText("row " + std::to_string(i));
    }
    auto events = listen(tree.get(), {KIT::Selection});
    paint(tree.get());
    clickItem(tree.get(), items[2].get());
    EXPECT_EQ(events->types.size(), 1u);
    EXPECT_EQ(tree->getAnchorHandle(), items[2]->getHandle());
    clickItem(tree.get(), items[5].get(), MK_SHIFT);
    EXPECT_EQ(events->types.size(), 2u);
    EXPECT_EQ(tree->getSelectionCount(), 4);
    EXPECT_EQ(tree->getAnchorHandle(), items[2]->getHandle()) << "shift keeps the anchor";
    clickItem(tree.get(), items[3].get(), MK_SHIFT);
    EXPECT_EQ(itemsOf(tree->getSelection()), (std::vector<TreeItem*>{items[2].get(), items[3].get()}));
    clickItem(tree.get(), items[6].get(), MK_CONTROL);
    EXPECT_EQ(tree->getSelectionCount(), 3);
    clickItem(tree.get(), items[2].get(), MK_CONTROL);
    EXPECT_EQ(itemsOf(tree->getSelection()), (std::vector<TreeItem*>{items[3].get(), items[6].get()}));
    clickItem(tree.get(), items[0].get());
    EXPECT_EQ(itemsOf(tree->getSelection()), (std::vector<TreeItem*>{items[0].get()}));
    EXPECT_EQ(events->types.size(), 6u) << "one Selection per click";
    // Keyboard: shift+down extends from the anchor; only the range it moves
    // over changes, an item selected elsewhere stays selected.
    tree->select(items[6].get());
    SendMessageW(tree->getHandle(), WM_KEYDOWN, VK_SHIFT, 0);
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = 0x80;
    SetKeyboardState(keys);
    SendMessageW(tree->getHandle(), WM_KEYDOWN, VK_DOWN, 0);
    SendMessageW(tree->getHandle(), WM_KEYDOWN, VK_DOWN, 0);
    pump(display.get());
    EXPECT_EQ(itemsOf(tree->getSelection()),
              (std::vector<TreeItem*>{items[0].get(), items[1].get(), items[2].get(), items[6].get()}));
    SendMessageW(tree->getHandle(), WM_KEYDOWN, VK_UP, 0);
    keys[VK_SHIFT] = 0;
    SetKeyboardState(keys);
    pump(display.get());
    EXPECT_EQ(itemsOf(tree->getSelection()), (std::vector<TreeItem*>{items[0].get(), items[1].get(), items[6].get()}));
}

// An item of another tree is not this tree's to select, show or mark: it is
// passed over as an item the tree does not hold, and nothing of it is kept.
// A shift click then extends from the tree's own item.
TEST_F(TreeTest, ItemsOfAnotherTreeArePassedOver) {
    auto tree = makeTree(KIT::MULTI);
    auto other = makeTree(KIT::MULTI);
    std::vector<Ref<TreeItem>> items;
    for (int i = 0; i < 6; ++i) {
        items.push_back(TreeItem::create(tree.get(), 0));
        items.back()->setText("row " + std::to_string(i));
    }
    auto foreign = TreeItem::create(other.get(), 0);
    foreign->setText("foreign");
    paint(tree.get());
    tree->setSelectionItems({foreign.get(), items[2].get()});
    EXPECT_EQ(itemsOf(tree->getSelection()), (std::vector<TreeItem*>{items[2].get()}));
    EXPECT_EQ(tree->getAnchorHandle(), items[2]->getHandle());
    EXPECT_EQ(tree->getFocusItem().get(), items[2].get());
    tree->select(foreign.get());
    tree->setTopItem(foreign.get());
    tree->showItem(foreign.get());
    tree->setInsertMark(foreign.get(), true);
    tree->setSelection(foreign.get());
    EXPECT_EQ(tree->getAnchorHandle(), items[2]->getHandle());
    EXPECT_TRUE(other->getSelection().empty());
    clickItem(tree.get(), items[4].get(), MK_SHIFT);
    EXPECT_EQ(itemsOf(tree->getSelection()), (std::vector<TreeItem*>{items[2].get(), items[3].get(), items[4].get()}));
}

// A press on a selected item that starts a drag drags the whole selection.
TEST_F(TreeTest, DraggingFromASelectedItemKeepsTheSelection) {
    auto tree = makeTree(KIT::MULTI);
    std::vector<Ref<TreeItem>> items;
    for (int i = 0; i < 4; ++i) {
        items.push_back(TreeItem::create(tree.get(), 0));
        items.back()->setText("row " + std::to_string(i));
    }
    auto drags = listen(tree.get(), {KIT::DragDetect});
    paint(tree.get());
    clickItem(tree.get(), items[1].get());
    clickItem(tree.get(), items[3].get(), MK_CONTROL);
    ASSERT_EQ(itemsOf(tree->getSelection()), (std::vector<TreeItem*>{items[1].get(), items[3].get()}));
    graphics::Rectangle bounds = items[1]->getBounds();
    const int x = bounds.x + bounds.width / 2, y = bounds.y + bounds.height / 2;
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_LBUTTON] = 0x80;
    SetKeyboardState(keys);
    PostMessageW(tree->getHandle(), WM_MOUSEMOVE, MK_LBUTTON, OS::makeLParam(x + 40, y + 40));
    PostMessageW(tree->getHandle(), WM_LBUTTONUP, 0, OS::makeLParam(x + 40, y + 40));
    SendMessageW(tree->getHandle(), WM_LBUTTONDOWN, MK_LBUTTON, OS::makeLParam(x, y));
    keys[VK_LBUTTON] = 0;
    SetKeyboardState(keys);
    pump(display.get());
    ReleaseCapture();
    EXPECT_EQ(drags->types, (std::vector<EventType>{KIT::DragDetect}));
    EXPECT_EQ(itemsOf(tree->getSelection()), (std::vector<TreeItem*>{items[1].get(), items[3].get()}));
}

TEST_F(TreeTest, ProgrammaticSelectionAndScrolling) {
    auto tree = makeTree(KIT::MULTI);
    tree->setRedraw(false);
    for (int i = 0; i < 100; ++i) TreeItem::create(tree.get(), 0)->setText("row " + std::to_string(i));
    tree->setRedraw(true);
    auto events = listen(tree.get(), {KIT::Selection});
    paint(tree.get());
    Ref<TreeItem> row80 = tree->getItem(80);
    tree->setSelection(row80.get());
    EXPECT_EQ(itemsOf(tree->getSelection()), (std::vector<TreeItem*>{row80.get()}));
    EXPECT_GT(tree->indexOf(tree->getTopItem().get()), 50) << "the selection scrolls into view";
    tree->showItem(tree->getItem(5).get());
    EXPECT_LE(tree->indexOf(tree->getTopItem().get()), 5);
    tree->setTopItem(tree->getItem(40).get());
    EXPECT_EQ(tree->getTopItem().get(), tree->getItem(40).get());
    tree->setSelectionItems({tree->getItem(1).get(), tree->getItem(2).get(), tree->getItem(90).get()});
    EXPECT_EQ(tree->getSelectionCount(), 3);
    tree->deselect(tree->getItem(2).get());
    EXPECT_EQ(tree->getSelectionCount(), 2);
    tree->selectAll();
    EXPECT_EQ(tree->getSelectionCount(), 100);
    tree->deselectAll();
    EXPECT_TRUE(tree->getSelection().empty());
    pump(display.get());
    EXPECT_TRUE(events->types.empty()) << "programmatic selection sends nothing";
    auto single = makeTree(KIT::SINGLE);
    auto a = TreeItem::create(single.get(), 0), b = TreeItem::create(single.get(), 0);
    single->setSelectionItems({a.get(), b.get()});
    EXPECT_TRUE(single->getSelection().empty()) << "two items in a single tree clear it";
    single->select(b.get());
    EXPECT_EQ(itemsOf(single->getSelection()), (std::vector<TreeItem*>{b.get()}));
}

// A selection reads back in the order the tree shows its items, whatever the
// order they were made in: after a sort, an insertion at an index and a
// slot freed by a removal and taken again, with a collapsed item's child
// after its parent.
TEST_F(TreeTest, SelectionReadsBackInTheOrderShown) {
    auto tree = makeTree(KIT::MULTI);
    auto b = TreeItem::create(tree.get(), 0);
    b->setText("b");
    auto a = TreeItem::create(tree.get(), 0);
    a->setText("a");
    auto gone = TreeItem::create(tree.get(), 0);
    gone->setText("x");
    tree->sort();
    auto first = TreeItem::create(tree.get(), 0, 0);
    first->setText("0");
    gone->dispose();
    auto c = TreeItem::create(tree.get(), 0);  // takes the freed slot, ahead of the others'
    c->setText("c");
    auto child = TreeItem::create(first.get(), 0);
    child->setText("child");
    ASSERT_FALSE(first->getExpanded());
    tree->setSelectionItems({c.get(), b.get(), child.get(), a.get(), first.get()});
    const std::vector<TreeItem*> shown{first.get(), child.get(), a.get(), b.get(), c.get()};
    EXPECT_EQ(itemsOf(tree->getSelection()), shown);
    EXPECT_EQ(tree->getSelectionCount(), 5);
    tree->deselect(child.get());
    tree->deselect(b.get());
    EXPECT_EQ(itemsOf(tree->getSelection()), (std::vector<TreeItem*>{first.get(), a.get(), c.get()}));
}

// showSelection shows the first selected row the tree shows, not the first
// selected item made: here the row inserted above the others.
TEST_F(TreeTest, ShowSelectionShowsTheFirstSelectedRowShown) {
    auto tree = makeTree(KIT::MULTI);
    tree->setRedraw(false);
    for (int i = 0; i < 60; ++i) TreeItem::create(tree.get(), 0)->setText("row " + std::to_string(i));
    auto top = TreeItem::create(tree.get(), 0, 0);
    top->setText("top");
    tree->setRedraw(true);
    paint(tree.get());
    Ref<TreeItem> row40 = tree->getItem(41);
    tree->setSelectionItems({tree->getItem(44).get(), top.get()});
    tree->setTopItem(row40.get());
    ASSERT_EQ(tree->getTopItem().get(), row40.get());
    tree->showSelection();
    EXPECT_EQ(tree->getTopItem().get(), top.get());
}

// The focus item is the caret's: none before there is one, and a multi
// selection's select does not move it. setTopItem on a root item scrolls
// fully left, on a child it does not. The insert mark is drawn before or
// after its item and stays through an expansion; null takes it off.
TEST_F(TreeTest, FocusTopItemAndInsertMark) {
    auto tree = makeTree(KIT::MULTI | KIT::H_SCROLL | KIT::V_SCROLL);
    tree->setRedraw(false);
    std::vector<Ref<TreeItem>> roots;
    for (int i = 0; i < 30; ++i) {
        roots.push_back(TreeItem::create(tree.get(), 0));
        roots.back()->setText("root " + std::to_string(i) + std::string(80, 'w'));
        TreeItem::create(roots.back().get(), 0)->setText("child " + std::to_string(i) + std::string(80, 'w'));
    }
    tree->setRedraw(true);
    paint(tree.get());
    EXPECT_EQ(tree->getFocusItem().get(), nullptr);
    tree->setSelection(roots[3].get());
    EXPECT_EQ(tree->getFocusItem().get(), roots[3].get());
    tree->select(roots[5].get());
    tree->deselectAll();
    EXPECT_EQ(tree->getFocusItem().get(), roots[3].get());

    const HWND hwnd = tree->getHandle();
    roots[5]->setExpanded(true);
    Ref<TreeItem> child = roots[5]->getItem(0);
    for (auto [item, left] : {std::pair{roots[10].get(), true}, std::pair{child.get(), false}}) {
        SCOPED_TRACE(left ? "a root item" : "a child");
        SendMessageW(hwnd, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 60), 0);
        paint(tree.get());
        const int right = GetScrollPos(hwnd, SB_HORZ);
        ASSERT_GT(right, 0);
        tree->setTopItem(item);
        EXPECT_EQ(tree->getTopItem().get(), item);
        EXPECT_EQ(GetScrollPos(hwnd, SB_HORZ), left ? 0 : right);
    }

    tree->setTopItem(roots[0].get());
    SendMessageW(hwnd, TVM_SETINSERTMARKCOLOR, 0, 0x0000FF);
    auto markedRows = [&] {
        repaint(tree.get());
        std::vector<int> rows;
        RECT client{};
        GetClientRect(hwnd, &client);
        HDC hdc = GetDC(hwnd);
        for (int i = 0; i < 4; ++i) {
            const graphics::Rectangle bounds = roots[static_cast<size_t>(i)]->getBounds();
            const int right = std::min<int>(bounds.x + bounds.width, client.right);
            for (int y : {bounds.y + 1, bounds.y + bounds.height - 1}) {
                int red = 0;
                for (int x = bounds.x; x < right; ++x) red += GetPixel(hdc, x, y) == 0x0000FF;
                if (red > (right - bounds.x) / 2) rows.push_back(y == bounds.y + 1 ? i * 2 : i * 2 + 1);
            }
        }
        ReleaseDC(hwnd, hdc);
        return rows;  // 2i: the top of row i, 2i + 1: its bottom
    };
    tree->setInsertMark(roots[1].get(), true);
    EXPECT_EQ(markedRows(), std::vector<int>{2});
    tree->setInsertMark(roots[2].get(), false);
    EXPECT_EQ(markedRows(), std::vector<int>{5});
    roots[0]->setExpanded(true);
    roots[0]->setExpanded(false);
    EXPECT_EQ(markedRows(), std::vector<int>{5}) << "the mark stays through an expansion";
    // The control is told, and an expansion puts no mark back. (Wine's tree
    // view refuses a null item and goes on drawing the old mark, so what the
    // tree tells it is checked here.)
    struct Told {
        static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR marks) {
            if (m == TVM_SETINSERTMARK) reinterpret_cast<std::vector<LPARAM>*>(marks)->push_back(lp);
            return DefSubclassProc(w, m, wp, lp);
        }
    };
    std::vector<LPARAM> told;
    ASSERT_TRUE(SetWindowSubclass(hwnd, &Told::proc, 1, reinterpret_cast<DWORD_PTR>(&told)));
    tree->setInsertMark(nullptr, true);
    roots[0]->setExpanded(true);
    roots[0]->setExpanded(false);
    RemoveWindowSubclass(hwnd, &Told::proc, 1);
    EXPECT_EQ(told, std::vector<LPARAM>{0});
    auto gone = TreeItem::create(tree.get(), 0);
    gone->dispose();
    EXPECT_EQ(kit_test::errorCode([&] { tree->setInsertMark(gone.get(), true); }), KIT::ERROR_ARGUMENT_NOT_VALID);
}

// In a single tree `select` keeps the view where it was, both ways, even for
// a row off screen, and the tree paints again afterwards.
TEST_F(TreeTest, SelectInASingleTreeKeepsBothScrollPositions) {
    auto tree = makeTree(KIT::SINGLE | KIT::H_SCROLL | KIT::V_SCROLL);
    tree->setRedraw(false);
    for (int i = 0; i < 100; ++i) {
        TreeItem::create(tree.get(), 0)->setText("row " + std::to_string(i) + " " + std::string(80, 'w'));
    }
    tree->setRedraw(true);
    paint(tree.get());
    tree->setTopItem(tree->getItem(40).get());
    SendMessageW(tree->getHandle(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 60), 0);
    paint(tree.get());
    const auto across = [&] {
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_POS;
        GetScrollInfo(tree->getHandle(), SB_HORZ, &info);
        return info.nPos;
    };
    const int left = across();
    ASSERT_GT(left, 0) << "scrolled to the right";
    ASSERT_EQ(LargeList::topIndex(tree.get()), 40);
    for (int row : {41, 90, 3}) {
        SCOPED_TRACE(row);
        tree->select(tree->getItem(row).get());
        EXPECT_EQ(LargeList::selectedIndex(tree.get()), row);
        EXPECT_EQ(LargeList::topIndex(tree.get()), 40);
        EXPECT_EQ(across(), left);
        EXPECT_TRUE(IsWindowVisible(tree->getHandle())) << "painting is on again";
    }
}

// The top row of a large virtual tree is restored as a row: no thumb
// position (counted from the first root, 16 bits of it in the message)
// that would make every row above it.
TEST_F(TreeTest, SelectInALargeVirtualTreeKeepsTheTopRowWithoutMakingTheRowsAbove) {
    auto tree = makeTree(KIT::VIRTUAL | KIT::SINGLE | KIT::BORDER);
    SetDataLog log;
    auto recorder = fillOnDemand(tree.get(), &log);
    tree->setItemCount(80000);
    paint(tree.get());
    for (int top : {1500, 70000}) {
        SCOPED_TRACE(top);
        tree->setTopItem(tree->getItem(top).get());
        paint(tree.get());
        ASSERT_EQ(LargeList::topIndex(tree.get()), top);
        Ref<TreeItem> below = tree->getItem(top + 1);
        const int rowsBefore = LargeList::nativeRows(tree.get());
        tree->select(below.get());
        // Each row made here costs a native insertion: stop at the first
        // case that made them, before one that would make 70,000.
        ASSERT_LT(LargeList::nativeRows(tree.get()), rowsBefore + 1000) << "the rows above the view stay unmade";
        paint(tree.get());
        EXPECT_EQ(LargeList::topIndex(tree.get()), top);
        EXPECT_EQ(LargeList::selectedIndex(tree.get()), top + 1);
    }
}

// A listener that fails while `select` has the painting off: the failure
// reaches the caller and the window paints again.
TEST_F(TreeTest, AListenerFailingInsideSelectLeavesThePaintingOn) {
    auto tree = makeTree(KIT::VIRTUAL | KIT::SINGLE);
    bool fail = false;
    auto recorder = make<Recorder>();
    recorder->action = [&](Event* e) {
        if (fail) throw kithelper::IllegalStateException("refused");
        static_cast<TreeItem*>(e->item.get())->setText("row " + std::to_string(e->index));
    };
    tree->addListener(KIT::SetData, recorder.get());
    tree->setItemCount(50);
    paint(tree.get());
    Ref<TreeItem> target = tree->getItem(5), other = tree->getItem(6);
    tree->clearAll(true);  // the rows on screen ask again at the next paint
    fail = true;
    EXPECT_THROW(tree->select(target.get()), kithelper::IllegalStateException);
    fail = false;
    EXPECT_TRUE(IsWindowVisible(tree->getHandle())) << "the window's painting is back on";
    tree->select(other.get());
    paint(tree.get());
    EXPECT_EQ(LargeList::selectedIndex(tree.get()), 6);
    EXPECT_TRUE(IsWindowVisible(tree->getHandle()));
}

TEST_F(TreeTest, CollapsingOverTheCaretSendsSelection) {
    auto tree = makeTree(0);
    auto root = TreeItem::create(tree.get(), 0);
    auto child = TreeItem::create(root.get(), 0);
    root->setExpanded(true);
    tree->setSelection(child.get());
    auto events = listen(tree.get(), {KIT::Selection});
    std::vector<Widget*> eventItems;
    events->action = [&](Event* e) { eventItems.push_back(e->item.get()); };
    root->setExpanded(false);
    pump(display.get());
    ASSERT_EQ(events->types.size(), 1u);
    EXPECT_EQ(eventItems[0], root.get());
}

// ---- Columns, header and sorting -----------------------------------------------------------------

int headerFormat(Tree* tree, int index) {
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    SendMessageW(tree->getHeaderHandle(), HDM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return item.fmt;
}

std::wstring headerText(Tree* tree, int index) {
    wchar_t buffer[64] = {};
    HDITEMW item{};
    item.mask = HDI_TEXT;
    item.pszText = buffer;
    item.cchTextMax = 64;
    SendMessageW(tree->getHeaderHandle(), HDM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return buffer;
}

TEST_F(TreeTest, ColumnsWithAHeaderAreAddedResizedMovedAndSorted) {
    auto tree = makeTree(KIT::BORDER);
    auto root = TreeItem::create(tree.get(), 0);
    root->setText("name");
    auto name = TreeColumn::create(tree.get(), KIT::LEFT);
    auto size = TreeColumn::create(tree.get(), KIT::RIGHT);
    auto kind = TreeColumn::create(tree.get(), KIT::CENTER);
    ASSERT_NE(tree->getHeaderHandle(), nullptr);
    EXPECT_NE(tree->topHandle(), tree->getHandle()) << "the tree lives in a frame";
    EXPECT_EQ(GetParent(tree->getHandle()), tree->topHandle());
    EXPECT_EQ(tree->getColumnCount(), 3);
    EXPECT_EQ(tree->indexOfColumn(kind.get()), 2);
    name->setText("&Name");
    EXPECT_EQ(headerText(tree.get(), 0), L"Name");
    EXPECT_EQ(name->getText(), "&Name");
    EXPECT_NE(headerFormat(tree.get(), 1) & HDF_RIGHT, 0);
    EXPECT_NE(headerFormat(tree.get(), 2) & HDF_CENTER, 0);
    tree->setHeaderVisible(true);
    EXPECT_TRUE(tree->getHeaderVisible());
    EXPECT_GT(tree->getHeaderHeight(), 0);
    root->setTextAt(1, "12 KB");
    root->setTextAt(2, "file");
    EXPECT_EQ(root->getTextAt(1), "12 KB");
    EXPECT_EQ(root->getTextAt(5), "");

    auto resized = listen(size.get(), {KIT::Resize});
    auto moved = listen(kind.get(), {KIT::Move});
    name->setWidth(120);
    size->setWidth(60);
    EXPECT_EQ(name->getWidth(), 120);
    EXPECT_EQ(size->getWidth(), 60);
    pump(display.get());
    EXPECT_EQ(resized->count(KIT::Resize), 1);
    EXPECT_GE(moved->count(KIT::Move), 1) << "a wider column moves the ones after it";
    size->setWidth(-1);
    EXPECT_EQ(size->getWidth(), 60);

    const size_t movesBefore = moved->types.size();
    tree->setColumnOrder({2, 0, 1});
    EXPECT_EQ(tree->getColumnOrder(), (std::vector<int>{2, 0, 1}));
    EXPECT_GT(moved->types.size(), movesBefore);
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { tree->setColumnOrder({0, 0, 1}); });
    expectError(KIT::ERROR_INDEX_OUT_OF_BOUNDS, [&] { tree->setColumnOrder({0, 1, 3}); });
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { tree->setColumnOrder({0, 1}); });
    tree->setColumnOrder({0, 1, 2});

    tree->setSortColumn(size.get());
    tree->setSortDirection(KIT::UP);
    EXPECT_EQ(tree->getSortColumn().get(), size.get());
    // Common controls 6 draw the arrow; older ones show a bitmap on the right.
    const int sortBits = OS::COMCTL32_MAJOR >= 6 ? HDF_SORTUP : HDF_BITMAP | HDF_BITMAP_ON_RIGHT;
    EXPECT_EQ(headerFormat(tree.get(), 1) & sortBits, sortBits);
    tree->setSortDirection(7);
    EXPECT_EQ(tree->getSortDirection(), KIT::UP) << "an unknown direction is ignored";
    tree->setSortDirection(KIT::DOWN | 7);
    EXPECT_EQ(tree->getSortDirection(), KIT::DOWN | 7) << "a value with a direction bit is kept as given";
    tree->setSortDirection(KIT::UP);
    tree->setSortDirection(0);
    EXPECT_EQ(headerFormat(tree.get(), 1) & (HDF_SORTUP | HDF_SORTDOWN | HDF_BITMAP), 0);
    kind->setAlignment(KIT::LEFT);
    EXPECT_EQ(kind->getAlignment(), KIT::LEFT);
    name->setAlignment(KIT::RIGHT);
    EXPECT_EQ(name->getAlignment(), KIT::LEFT) << "the first column keeps its alignment";
    paint(tree.get());
    size->dispose();
    EXPECT_EQ(tree->getColumnCount(), 2);
    EXPECT_EQ(root->getTextAt(1), "file") << "later cells move down";
    EXPECT_EQ(tree->getSortColumn().get(), nullptr);
}

TEST_F(TreeTest, HeaderGesturesRepaintOnlyTheRowsTheyChange) {
    auto tree = makeTree(0);
    for (int i = 0; i < 3; ++i) TreeColumn::create(tree.get(), 0)->setWidth(50);
    tree->setHeaderVisible(true);
    auto item = TreeItem::create(tree.get(), 0);
    item->setText("row");
    paint(tree.get());
    HWND header = tree->getHeaderHandle();
    RECT client{};
    GetClientRect(tree->getHandle(), &client);
    auto notify = [&](UINT code, int index, HDITEMW* record) {
        NMHEADERW info{};
        info.hdr.hwndFrom = header;
        info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(header));
        info.hdr.code = code;
        info.iItem = index;
        info.pitem = record;
        SendMessageW(GetParent(header), WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
    };
    auto updated = [&] {
        RECT rect{};
        GetUpdateRect(tree->getHandle(), &rect, FALSE);
        ValidateRect(tree->getHandle(), nullptr);
        return rect;
    };
    // Column 0 dragged to the second place: the first two columns only.
    ValidateRect(tree->getHandle(), nullptr);
    HDITEMW order{};
    order.mask = HDI_ORDER;
    order.iOrder = 1;
    notify(HDN_ENDDRAG, 0, &order);
    RECT band = updated();
    EXPECT_EQ(band.left, 0);
    EXPECT_EQ(band.right, 100) << "the third column is left alone";
    EXPECT_EQ(band.bottom, client.bottom);

    // A column widened under an EraseItem listener: the rows right of it are
    // drawn again to the right edge, not moved as pixels.
    auto erase = listen(tree.get(), {KIT::EraseItem});
    HDITEMW wider{};
    wider.mask = HDI_WIDTH;
    wider.cxy = 80;
    notify(HDN_ITEMCHANGINGW, 0, &wider);
    band = updated();
    EXPECT_EQ(band.left, 50 - GetSystemMetrics(SM_CXFOCUSBORDER));
    EXPECT_GT(band.right, 150) << "to the right edge, not the uncovered strip only";
}

TEST_F(TreeTest, ColumnZeroInsertionAndRemovalMoveTheFirstCell) {
    auto tree = makeTree(0);
    auto first = TreeColumn::create(tree.get(), 0);
    auto item = TreeItem::create(tree.get(), 0);
    auto image = graphics::Image::withSize(display.get(), 16, 16);
    auto red = graphics::Color::create(display.get(), 255, 0, 0);
    item->setText("old first");
    item->setImage(image);
    item->setBackgroundAt(0, red.get());
    TreeColumn::create(tree.get(), 0, 0);
    EXPECT_EQ(item->getText(), "");
    EXPECT_EQ(item->getTextAt(1), "old first");
    EXPECT_EQ(item->getImage().get(), nullptr);
    EXPECT_EQ(item->getImageAt(1).get(), image.get());
    EXPECT_EQ(item->getBackgroundAt(1)->handle, red->handle);
    EXPECT_EQ(item->getBackgroundAt(0)->handle, tree->getBackground()->handle);
    item->setText("new first");
    tree->getColumn(0)->dispose();
    EXPECT_EQ(item->getText(), "old first");
    EXPECT_EQ(item->getImage().get(), image.get());
    EXPECT_EQ(item->getBackgroundAt(0)->handle, red->handle);
    EXPECT_EQ(tree->getColumn(0).get(), first.get());
    first->dispose();
    EXPECT_EQ(tree->getColumnCount(), 0);
    EXPECT_EQ(item->getText(), "old first") << "the last column leaves the item text";
}

// Moved away from the left edge, column 0 still measures the item's own
// text and image.
TEST_F(TreeTest, FirstColumnMovedRightKeepsItsTextAndImageBounds) {
    auto tree = makeTree(0);
    TreeColumn::create(tree.get(), 0)->setWidth(150);
    TreeColumn::create(tree.get(), 0)->setWidth(100);
    tree->setHeaderVisible(true);
    auto item = TreeItem::create(tree.get(), 0);
    item->setText("a fairly long first cell");
    auto picture = graphics::Image::withSize(display.get(), 16, 16);
    item->setImage(picture);
    tree->setColumnOrder({1, 0});
    EXPECT_EQ(item->getImageBoundsAt(0).width, 16);
    EXPECT_GT(item->getBounds().width, 40);
}

// The sort column is one of the tree's own: a column of another tree is
// refused and changes neither tree, so disposing it leaves nothing behind;
// an own column that goes stops being the sort column.
TEST_F(TreeTest, SortColumnIsOneOfTheTreesOwnColumns) {
    auto tree = makeTree(0);
    auto other = makeTree(0);
    auto own = TreeColumn::create(tree.get(), 0);
    auto foreign = TreeColumn::create(other.get(), 0);
    tree->setSortColumn(own.get());
    tree->setSortDirection(KIT::UP);
    EXPECT_EQ(kit_test::errorCode([&] { tree->setSortColumn(foreign.get()); }), KIT::ERROR_ARGUMENT_NOT_VALID);
    ASSERT_EQ(tree->getSortColumn().get(), own.get());
    EXPECT_EQ(headerFormat(other.get(), 0) & (HDF_SORTUP | HDF_SORTDOWN | HDF_BITMAP), 0);
    foreign->dispose();
    foreign = nullptr;  // freed
    tree->setSortDirection(KIT::DOWN);
    EXPECT_EQ(tree->getSortColumn().get(), own.get());
    own->dispose();
    EXPECT_EQ(tree->getSortColumn().get(), nullptr);
    tree->setSortDirection(KIT::UP);
    EXPECT_EQ(tree->getSortDirection(), KIT::UP);
}

TEST_F(TreeTest, VirtualTreeDoesNotSortAndSortOrdersTexts) {
    auto tree = makeTree(0);
    for (const char* text : {"pear", "apple", "fig"}) TreeItem::create(tree.get(), 0)->setText(text);
    auto column = TreeColumn::create(tree.get(), 0);
    tree->setSortColumn(column.get());
    tree->setSortDirection(KIT::DOWN);
    tree->sort();
    std::vector<std::string> texts;
    for (auto& item : tree->getItems()) texts.push_back(item->getText());
    EXPECT_EQ(texts, (std::vector<std::string>{"pear", "fig", "apple"}));
    tree->setSortDirection(KIT::UP);
    tree->sort();
    texts.clear();
    for (auto& item : tree->getItems()) texts.push_back(item->getText());
    EXPECT_EQ(texts, (std::vector<std::string>{"apple", "fig", "pear"}));
    auto lazy = makeTree(KIT::VIRTUAL);
    lazy->setItemCount(3);
    lazy->sort();  // nothing to do, nothing to fail
    EXPECT_EQ(lazy->getItemCount(), 3);
}

TEST_F(TreeTest, HeaderClicksBecomeColumnSelection) {
    auto tree = makeTree(0);
    auto column = TreeColumn::create(tree.get(), 0);
    column->setWidth(80);
    tree->setHeaderVisible(true);
    auto events = listen(column.get(), {KIT::Selection, KIT::DefaultSelection});
    NMHEADERW click{};
    click.hdr.hwndFrom = tree->getHeaderHandle();
    click.hdr.code = HDN_ITEMCLICKW;
    click.iItem = 0;
    SendMessageW(tree->topHandle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&click));
    click.hdr.code = HDN_ITEMDBLCLICKW;
    SendMessageW(tree->topHandle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&click));
    pump(display.get());
    EXPECT_EQ(events->types, (std::vector<EventType>{KIT::Selection, KIT::DefaultSelection}));
    // A non-resizable column refuses tracking.
    column->setResizable(false);
    click.hdr.code = HDN_BEGINTRACKW;
    EXPECT_EQ(SendMessageW(tree->topHandle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&click)), 1);
}

// ---- Custom draw, check boxes, images and colours ------------------------------------------------

TEST_F(TreeTest, OwnerDrawEventsFireWithTheItemBounds) {
    auto tree = makeTree(0);
    auto item = TreeItem::create(tree.get(), 0);
    item->setText("owner drawn");
    struct Seen {
        EventType type;
        Widget* item;
        int x, y, width, height, detail;
        bool gc;
    };
    std::vector<Seen> seen;
    auto recorder = make<Recorder>();
    recorder->action = [&](Event* e) {
        seen.push_back({e->type, e->item.get(), e->x, e->y, e->width, e->height, e->detail, e->gc.get() != nullptr});
        if (e->type == KIT::MeasureItem) e->height = std::max(e->height, 30);
    };
    for (EventType type : {KIT::MeasureItem, KIT::EraseItem, KIT::PaintItem}) tree->addListener(type, recorder.get());
    repaint(tree.get());
    graphics::Rectangle bounds = item->getBounds();
    for (EventType type : {KIT::MeasureItem, KIT::EraseItem, KIT::PaintItem}) {
        auto it = std::find_if(seen.begin(), seen.end(), [&](const Seen& x) { return x.type == type; });
        ASSERT_NE(it, seen.end()) << type;
        EXPECT_EQ(it->item, item.get()) << type;
        EXPECT_TRUE(it->gc) << type;
        EXPECT_GT(it->width, 0) << type;
        EXPECT_GT(it->height, 0) << type;
        EXPECT_EQ(it->y, bounds.y) << type;
        if (type != KIT::MeasureItem) {
            EXPECT_NE(it->detail & 0x10, 0) << "FOREGROUND is set";
        }
    }
    EXPECT_GE(tree->getItemHeight(), 30) << "a taller measured item grows the rows";
}

// Every cell of a row goes through the three owner-draw events, not only
// the column the native control draws; the other cells' events carry their
// own column's bounds.
TEST_F(TreeTest, EveryColumnIsMeasuredErasedAndPainted) {
    auto tree = makeTree(0);
    for (int i = 0; i < 3; ++i) TreeColumn::create(tree.get(), 0)->setWidth(80);
    tree->setHeaderVisible(true);
    auto item = TreeItem::create(tree.get(), 0);
    item->setText("first");
    item->setTextAt(1, "second");
    item->setTextAt(2, "third");
    std::map<EventType, std::set<int>> columns;  // event type: the columns seen
    std::map<int, RECT> erased;  // EraseItem bounds by column
    auto recorder = make<Recorder>();
    recorder->action = [&](Event* e) {
        if (e->item.get() != item.get()) return;
        columns[e->type].insert(e->index);
        if (e->type == KIT::EraseItem) erased[e->index] = {e->x, e->y, e->x + e->width, e->y + e->height};
    };
    for (EventType type : {KIT::MeasureItem, KIT::EraseItem, KIT::PaintItem}) tree->addListener(type, recorder.get());
    repaint(tree.get());
    for (EventType type : {KIT::MeasureItem, KIT::EraseItem, KIT::PaintItem}) {
        EXPECT_EQ(columns[type], (std::set<int>{0, 1, 2})) << type;
    }
    for (int column : {1, 2}) {
        RECT header{};
        SendMessageW(tree->getHeaderHandle(), HDM_GETITEMRECT, static_cast<WPARAM>(column),
                     reinterpret_cast<LPARAM>(&header));
        EXPECT_EQ(erased[column].left, header.left) << column;
        EXPECT_EQ(erased[column].right, header.right) << column;
    }
    // An EraseItem listener that cancels a cell keeps its text off the screen.
    columns.clear();
    auto cancel = make<Recorder>();
    cancel->action = [](Event* e) {
        if (e->index == 1) e->doit = false;
    };
    tree->addListener(KIT::EraseItem, cancel.get());
    repaint(tree.get());
    EXPECT_EQ(columns[KIT::PaintItem], (std::set<int>{0, 1, 2})) << "PaintItem is still sent";
}

// After the items: the sorted column stays shaded down to the bottom, and
// grid lines continue one row height apart below the last item (also in a
// tree without items or columns).
TEST_F(TreeTest, PostPaintShadesTheSortColumnAndDrawsTheEmptyRowsLines) {
    auto pixel = [](Tree* tree, int x, int y) {
        HDC hdc = GetDC(tree->getHandle());
        const COLORREF colour = GetPixel(hdc, x, y);
        ReleaseDC(tree->getHandle(), hdc);
        return colour;
    };
    {
        auto tree = makeTree(0);
        tree->setLinesVisible(true);
        repaint(tree.get());
        const int height = tree->getItemHeight();
        ASSERT_GT(height, 2);
        const COLORREF background = pixel(tree.get(), 50, height / 2);
        for (int row = 1; row <= 3; ++row) {
            EXPECT_NE(pixel(tree.get(), 50, row * height - 1), background) << "a line closes empty row " << row;
            EXPECT_EQ(pixel(tree.get(), 50, row * height + height / 2), background) << "and nothing else";
        }
        tree->dispose();
    }
    const bool themed = OS::COMCTL32_MAJOR >= 6 && OS::IsAppThemed && OS::IsAppThemed();
    if (!themed) GTEST_SKIP() << "only a themed tree shades its sort column";
    auto tree = makeTree(0);
    auto name = TreeColumn::create(tree.get(), 0);
    name->setWidth(100);
    auto size = TreeColumn::create(tree.get(), 0);
    size->setWidth(100);
    tree->setHeaderVisible(true);
    TreeItem::create(tree.get(), 0)->setText("only row");
    tree->setSortColumn(size.get());
    tree->setSortDirection(KIT::UP);
    repaint(tree.get());
    RECT client{};
    GetClientRect(tree->getHandle(), &client);
    const int y = client.bottom - 5;  // far below the only row
    const COLORREF background = pixel(tree.get(), 50, y);  // the other column is not shaded
    EXPECT_NE(pixel(tree.get(), 150, y), background) << "the sort column below the items";
    EXPECT_EQ(pixel(tree.get(), 150, y), pixel(tree.get(), 150, 2)) << "as in the row";
}

// A header without columns scrolls as far as the widest measured item.
TEST_F(TreeTest, MeasuredItemsWidenAHeaderWithoutColumns) {
    auto tree = makeTree(0);
    tree->setHeaderVisible(true);
    TreeItem::create(tree.get(), 0)->setText("wide");
    auto measure = make<Recorder>();
    measure->action = [](Event* e) { e->width = 700; };
    tree->addListener(KIT::MeasureItem, measure.get());
    repaint(tree.get());
    HWND frame = tree->topHandle();
    ASSERT_NE(frame, tree->getHandle());
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE;
    ASSERT_TRUE(GetScrollInfo(frame, SB_HORZ, &info));
    EXPECT_GE(info.nMax, 700) << "the frame's range covers the measured width";
}

// The shell's drag helper asks a multi-selection tree for an image of the
// selected rows on screen: the printed rows, keyed where no row is.
TEST_F(TreeTest, DragImageShowsTheSelectedRows) {
    auto tree = makeTree(KIT::MULTI);
    std::vector<Ref<TreeItem>> rows;
    for (int i = 0; i < 3; ++i) {
        rows.push_back(TreeItem::create(tree.get(), 0));
        rows.back()->setText("row number " + std::to_string(i));
    }
    paint(tree.get());
    EXPECT_EQ(requestDragImage(tree->getHandle()).answer, 0) << "nothing selected, no image";
    tree->select(rows[0].get());
    tree->select(rows[2].get());
    graphics::Rectangle top = rows[0]->getBounds(), bottom = rows[2]->getBounds();
    ASSERT_TRUE(pointAt(tree.get(), top.x + 4, top.y + 3));
    DragImage image = requestDragImage(tree->getHandle());
    ASSERT_EQ(image.answer, 1);
    EXPECT_EQ(image.key, 0xFDu);
    EXPECT_EQ(image.size.cy, bottom.y + bottom.height - top.y) << "from the first selected row to the last";
    EXPECT_GE(image.offset.x, 0);
    EXPECT_EQ(image.offset.y, 3) << "the pointer's place in the image";
    ASSERT_EQ(image.pixels.size(), static_cast<size_t>(image.size.cx * image.size.cy));
    const int middle = top.height + (bottom.y - top.y - top.height) / 2;
    EXPECT_EQ(image.at(image.size.cx / 2, middle), 0xFDu) << "the row between is left out";
    bool printed = false;
    for (int x = 0; x < image.size.cx; ++x) printed |= image.at(x, top.height / 2) != 0xFDu;
    EXPECT_TRUE(printed) << "the first row is printed";

    auto full = makeTree(KIT::MULTI | KIT::FULL_SELECTION);
    full->setBounds(0, 0, 380, 200);
    auto item = TreeItem::create(full.get(), 0);
    item->setText("full row");
    full->select(item.get());
    paint(full.get());
    ASSERT_TRUE(pointAt(full.get(), 200, item->getBounds().y + 2));
    image = requestDragImage(full->getHandle());
    ASSERT_EQ(image.answer, 1);
    EXPECT_EQ(image.size.cx, 301) << "a full row is cut to 301 pixels around the pointer";
    EXPECT_EQ(image.offset.x, 150);
}

TEST_F(TreeTest, CheckBoxesToggleAndSendSelectionWithDetailCheck) {
    auto tree = makeTree(KIT::CHECK);
    auto a = TreeItem::create(tree.get(), 0), b = TreeItem::create(tree.get(), 0);
    a->setText("a");
    b->setText("b");
    EXPECT_NE(SendMessageW(tree->getHandle(), TVM_GETIMAGELIST, TVSIL_STATE, 0), 0);
    // The focus may select the first row natively: let it settle first.
    tree->setFocus();
    pump(display.get());
    auto events = listen(tree.get(), {KIT::Selection});
    std::vector<int> details;
    events->action = [&](Event* e) { details.push_back(e->detail); };
    paint(tree.get());
    POINT box = findHit(tree.get(), a.get(), TVHT_ONITEMSTATEICON);
    ASSERT_GE(box.x, 0);
    click(tree.get(), box.x, box.y);
    EXPECT_TRUE(a->getChecked());
    EXPECT_EQ(details, (std::vector<int>{KIT::CHECK}));
    tree->setSelection(b.get());
    PostMessageW(tree->getHandle(), WM_CHAR, ' ', 0);
    pump(display.get());
    EXPECT_TRUE(b->getChecked());
    EXPECT_EQ(details, (std::vector<int>{KIT::CHECK, 0, KIT::CHECK}));
    // The four states: checked is an even index, grayed above 2.
    b->setChecked(false);
    b->setGrayed(true);
    EXPECT_TRUE(b->getGrayed());
    EXPECT_FALSE(b->getChecked());
    b->setChecked(true);
    EXPECT_TRUE(b->getChecked());
    b->setGrayed(false);
    EXPECT_TRUE(b->getChecked());
    EXPECT_FALSE(b->getGrayed());
    auto plain = makeTree(0);
    auto p = TreeItem::create(plain.get(), 0);
    p->setChecked(true);
    EXPECT_FALSE(p->getChecked()) << "no check boxes without CHECK";
}

TEST_F(TreeTest, ImagesColoursAndFontsReadBack) {
    auto tree = makeTree(0);
    TreeColumn::create(tree.get(), 0);
    TreeColumn::create(tree.get(), 0);
    auto item = TreeItem::create(tree.get(), 0);
    auto image = graphics::Image::withSize(display.get(), 16, 16);
    auto other = graphics::Image::withSize(display.get(), 16, 16);
    item->setImage(image);
    item->setImageAt(1, other);
    EXPECT_EQ(item->getImage().get(), image.get());
    EXPECT_EQ(item->getImageAt(1).get(), other.get());
    EXPECT_EQ(item->getImageAt(7).get(), nullptr);
    EXPECT_NE(SendMessageW(tree->getHandle(), TVM_GETIMAGELIST, TVSIL_NORMAL, 0), 0);
    auto red = graphics::Color::create(display.get(), 255, 0, 0);
    auto blue = graphics::Color::create(display.get(), 0, 0, 255);
    item->setBackground(red.get());
    item->setForegroundAt(1, blue.get());
    EXPECT_EQ(item->getBackground()->handle, red->handle);
    EXPECT_EQ(item->getBackgroundAt(1)->handle, red->handle) << "a cell without its own takes the item's";
    EXPECT_EQ(item->getForegroundAt(1)->handle, blue->handle);
    EXPECT_EQ(item->getForeground()->handle, tree->getForeground()->handle);
    item->setBackground(nullptr);
    EXPECT_EQ(item->getBackground()->handle, tree->getBackground()->handle);
    auto font = graphics::Font::create(display.get(), "Tahoma", 12, 0);
    item->setFontAt(1, font.get());
    EXPECT_EQ(item->getFontAt(1).get(), font.get());
    EXPECT_EQ(item->getFont()->handle, tree->getFont()->handle);
    repaint(tree.get());  // custom draw with colours, fonts and cells runs
    // The explorer look fades its expand buttons over the default background only.
    auto fading = [&] {
        return (SendMessageW(tree->getHandle(), TVM_GETEXTENDEDSTYLE, 0, 0) & TVS_EX_FADEINOUTEXPANDOS) != 0;
    };
    const bool explorerLook = fading();
    tree->setBackground(blue.get());
    EXPECT_FALSE(fading());
    tree->setBackground(nullptr);
    EXPECT_EQ(fading(), explorerLook);
    image->dispose();
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { item->setImage(image); });
    red->dispose();
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { item->setBackground(red.get()); });
}

// ---- Sound behaviour at the edges ----------------------------------------------------------------

TEST_F(TreeTest, HeaderToolTipsAreAddedOncePerColumnAndGoWithIt) {
    auto tree = makeTree(0);
    auto a = TreeColumn::create(tree.get(), 0);
    auto b = TreeColumn::create(tree.get(), 0);
    a->setToolTipText("first");
    HWND tips = tree->getHeaderToolTipHandle();
    ASSERT_NE(tips, nullptr);
    auto toolCount = [&] { return SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0); };
    EXPECT_EQ(toolCount(), 2);
    b->setToolTipText("second");
    PostMessageW(tree->getHeaderHandle(), WM_MOUSELEAVE, 0, 0);
    pump(display.get());
    EXPECT_EQ(toolCount(), 2);
    auto c = TreeColumn::create(tree.get(), 0);
    EXPECT_EQ(toolCount(), 3);
    b->dispose();
    EXPECT_EQ(toolCount(), 2);
}

TEST_F(TreeTest, NativeRecordsAreCheckedBeforeUse) {
    auto tree = makeTree(0);
    auto item = TreeItem::create(tree.get(), 0);
    item->setText("text");
    paint(tree.get());
    // A text request with no room copies nothing.
    wchar_t buffer[4] = {L'x', L'x', L'x', L'x'};
    NMTVDISPINFOW info{};
    info.hdr.hwndFrom = tree->getHandle();
    info.hdr.code = TVN_GETDISPINFOW;
    info.item.mask = TVIF_TEXT;
    info.item.hItem = item->getHandle();
    info.item.lParam = 0;
    info.item.pszText = buffer;
    info.item.cchTextMax = 0;
    tree->wmNotifyChild(&info.hdr, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(buffer[0], L'x');
    info.item.cchTextMax = -3;
    tree->wmNotifyChild(&info.hdr, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(buffer[0], L'x');
    info.item.cchTextMax = 3;
    tree->wmNotifyChild(&info.hdr, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(std::wstring(buffer), L"te") << "cut to the room, terminated";
    // An index outside the item table names no item.
    info.item.lParam = 9999;
    buffer[0] = L'x';
    tree->wmNotifyChild(&info.hdr, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(buffer[0], L'x');
    // A header notification for a column that does not exist.
    auto column = TreeColumn::create(tree.get(), 0);
    NMHEADERW header{};
    header.hdr.hwndFrom = tree->getHeaderHandle();
    header.hdr.code = HDN_ITEMCLICKW;
    header.iItem = 7;
    EXPECT_EQ(tree->wmNotifyChild(&header.hdr, 0, reinterpret_cast<LPARAM>(&header)), std::nullopt);
    header.iItem = -1;
    EXPECT_EQ(tree->wmNotifyChild(&header.hdr, 0, reinterpret_cast<LPARAM>(&header)), std::nullopt);
}

TEST_F(TreeTest, DisposedTreeAndArgumentsRaiseToolkitErrors) {
    auto tree = makeTree(0);
    auto item = TreeItem::create(tree.get(), 0);
    auto column = TreeColumn::create(tree.get(), 0);
    auto events = listen(item.get(), {KIT::Dispose});
    expectError(KIT::ERROR_ARGUMENT_NULL, [&] { tree->setSelection(nullptr); });
    expectError(KIT::ERROR_ARGUMENT_NULL, [&] { tree->showItem(nullptr); });
    expectError(KIT::ERROR_ARGUMENT_NULL, [&] { tree->showColumn(nullptr); });
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { tree->setItemHeight(-2); });
    expectError(KIT::ERROR_ARGUMENT_NULL, [&] { TreeItem::create(static_cast<TreeItem*>(nullptr), 0); });
    tree->dispose();
    EXPECT_TRUE(item->isDisposed());
    EXPECT_TRUE(column->isDisposed());
    EXPECT_EQ(events->count(KIT::Dispose), 1) << "each item is released once";
    expectError(KIT::ERROR_WIDGET_DISPOSED, [&] { tree->showItem(item.get()); });
    expectError(KIT::ERROR_WIDGET_DISPOSED, [&] { tree->showColumn(column.get()); });
    expectError(KIT::ERROR_WIDGET_DISPOSED, [&] { tree->setColumnOrder({}); });
    expectError(KIT::ERROR_WIDGET_DISPOSED, [&] { tree->setItemCount(3); });
    expectError(KIT::ERROR_WIDGET_DISPOSED, [&] { item->getText(); });
}

TEST_F(TreeTest, SetDataListenerThatDisposesTheItemEndsTheGetter) {
    auto tree = makeTree(KIT::VIRTUAL);
    tree->setItemCount(5);
    auto recorder = make<Recorder>();
    recorder->action = [](Event* e) { e->item->dispose(); };
    tree->addListener(KIT::SetData, recorder.get());
    Ref<TreeItem> item = tree->getItem(4);
    expectError(KIT::ERROR_WIDGET_DISPOSED, [&] { item->getText(); });
    EXPECT_EQ(tree->getItemCount(), 4);
}

// The error names the getter that asked, not the data check every getter shares.
TEST_F(TreeTest, DisposedItemErrorNamesTheGetter) {
    auto tree = makeTree(KIT::VIRTUAL);
    tree->setItemCount(5);
    auto recorder = make<Recorder>();
    recorder->action = [](Event* e) { e->item->dispose(); };
    tree->addListener(KIT::SetData, recorder.get());
    Ref<TreeItem> first = tree->getItem(4), second = tree->getItem(3);
    const kit_test::Outcome text = kit_test::raised([&] { first->getText(); });
    const kit_test::Outcome image = kit_test::raised([&] { second->getImage(); });
    EXPECT_EQ(text.code, KIT::ERROR_WIDGET_DISPOSED);
    EXPECT_EQ(image.code, KIT::ERROR_WIDGET_DISPOSED);
    EXPECT_NE(text.file.find("TreeItem.cpp"), std::string::npos) << text.file;
    EXPECT_NE(text.line, image.line) << "both name the shared check";
}

TEST_F(TreeTest, ListenerExceptionsCrossNativeCallsIntact) {
    auto tree = makeTree(0);
    auto root = TreeItem::create(tree.get(), 0);
    TreeItem::create(root.get(), 0);
    auto thrower = make<Recorder>();
    thrower->action = [](Event*) { throw kithelper::IllegalStateException("from the listener"); };
    tree->addListener(KIT::Expand, thrower.get());
    tree->setSelection(root.get());
    try {
        SendMessageW(tree->getHandle(), WM_KEYDOWN, VK_RIGHT, 0);
        kithelper::NativeGuard::rethrowPending();
        ADD_FAILURE() << "the exception was lost";
    } catch (const kithelper::IllegalStateException& e) {
        EXPECT_EQ(e.msg, "from the listener");
    }
    EXPECT_FALSE(tree->isDisposed());
}

TEST_F(TreeTest, CutOffCellsGetTheItemToolTipWithTheirText) {
    auto tree = makeTree(0);
    Ref<TreeItem> item = addCutOffCell(tree.get());
    paint(tree.get());
    HWND tips = tree->getItemToolTipHandle();
    ASSERT_NE(tips, nullptr) << "columns replace the native item tips";
    auto toolRect = [&] {
        TOOLINFOW info{};
        info.cbSize = sizeof(info);
        info.hwnd = tree->getHandle();
        info.uId = reinterpret_cast<UINT_PTR>(tree->getHandle());
        SendMessageW(tips, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info));
        return info.rect;
    };
    graphics::Rectangle cut = item->getTextBoundsAt(1);
    SendMessageW(tree->getHandle(), WM_MOUSEMOVE, 0, OS::makeLParam(cut.x + 5, cut.y + 2));
    RECT rect = toolRect();
    EXPECT_EQ(rect.left, cut.x) << "the tool covers the cell's text";
    EXPECT_EQ(rect.top, cut.y);
    EXPECT_GT(rect.right, rect.left);
    // The tip asks for its text with the pointer over the cell.
    ASSERT_TRUE(pointAt(tree.get(), cut.x + 5, cut.y + 2));
    std::string text;
    EXPECT_TRUE(tree->toolTipText(0, tips, reinterpret_cast<UINT_PTR>(tree->getHandle()), &text));
    EXPECT_EQ(text, "a note far too long for thirty pixels");
    graphics::Rectangle fits = item->getBoundsAt(0);
    SendMessageW(tree->getHandle(), WM_MOUSEMOVE, 0, OS::makeLParam(fits.x + 2, fits.y + 2));
    rect = toolRect();
    EXPECT_EQ(rect.right - rect.left, 0) << "no tip over a cell whose text fits";
}

// With a MeasureItem listener the measured width, not the text, decides
// whether a cell is cut off and gets the item tip.
TEST_F(TreeTest, MeasuredWidthDecidesWhetherACellIsCutOff) {
    auto tree = makeTree(0);
    Ref<TreeItem> item = addCutOffCell(tree.get());
    int measuredWidth = 10;
    auto measure = make<Recorder>();
    measure->action = [&](Event* e) {
        if (e->index == 1) e->width = measuredWidth;
    };
    tree->addListener(KIT::MeasureItem, measure.get());
    paint(tree.get());
    HWND tips = tree->getItemToolTipHandle();
    ASSERT_NE(tips, nullptr);
    auto toolWidth = [&] {
        TOOLINFOW info{};
        info.cbSize = sizeof(info);
        info.hwnd = tree->getHandle();
        info.uId = reinterpret_cast<UINT_PTR>(tree->getHandle());
        SendMessageW(tips, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info));
        return info.rect.right - info.rect.left;
    };
    graphics::Rectangle cell = item->getTextBoundsAt(1);
    SendMessageW(tree->getHandle(), WM_MOUSEMOVE, 0, OS::makeLParam(cell.x + 2, cell.y + 2));
    EXPECT_EQ(toolWidth(), 0) << "measured narrow: no tip over the long text";
    measuredWidth = 300;
    SendMessageW(tree->getHandle(), WM_MOUSEMOVE, 0, OS::makeLParam(cell.x + 3, cell.y + 2));
    EXPECT_GT(toolWidth(), 0) << "measured wide: the tip shows";
}

TEST_F(TreeTest, MeasuredTreesDrawTheItemTipThemselvesWithEraseAndPaintItem) {
    auto tree = makeTree(0);
    Ref<TreeItem> item = addCutOffCell(tree.get());
    auto measure = listen(tree.get(), {KIT::MeasureItem});
    paint(tree.get());
    HWND tips = tree->getItemToolTipHandle();
    ASSERT_NE(tips, nullptr);
    graphics::Rectangle cut = item->getBoundsAt(1);
    ASSERT_TRUE(pointAt(tree.get(), cut.x + 5, cut.y + 2));
    SendMessageW(tree->getHandle(), WM_MOUSEMOVE, 0, OS::makeLParam(cut.x + 5, cut.y + 2));
    std::string text;
    EXPECT_TRUE(tree->toolTipText(0, tips, reinterpret_cast<UINT_PTR>(tree->getHandle()), &text));
    if (OS::WIN32_VERSION >= OS::makeVersion(6, 0)) {
        EXPECT_EQ(text, " ") << "the tip's own text is a space: the tree draws the content";
    }

    // The tip's painting stages as the tip sends them, into a white bitmap.
    auto draw = listen(tree.get(), {KIT::EraseItem, KIT::PaintItem});
    std::vector<std::pair<int, int>> details;  // (column, detail) of each event
    std::vector<graphics::Rectangle> bounds;
    draw->action = [&](Event* e) {
        EXPECT_EQ(e->item.get(), item.get());
        details.emplace_back(e->index, e->detail);
        bounds.push_back(e->getBounds());
    };
    constexpr int width = 400, height = 40;
    constexpr COLORREF white = 0xFFFFFF;
    auto paintTip = [&] {
        HDC screen = GetDC(nullptr);
        HDC tipDC = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
        HGDIOBJ old = SelectObject(tipDC, bitmap);
        RECT all{0, 0, width, height};
        FillRect(tipDC, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetTextColor(tipDC, 0);
        SetBkColor(tipDC, white);
        NMTTCUSTOMDRAW stage{};
        stage.nmcd.hdr.hwndFrom = tips;
        stage.nmcd.hdr.code = NM_CUSTOMDRAW;
        stage.nmcd.hdc = tipDC;
        stage.nmcd.dwDrawStage = CDDS_PREPAINT;
        EXPECT_EQ(SendMessageW(tree->getHandle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&stage)),
                  CDRF_NEWFONT | CDRF_NOTIFYPOSTPAINT);
        stage.nmcd.dwDrawStage = CDDS_POSTPAINT;
        SendMessageW(tree->getHandle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&stage));
        int inked = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) inked += GetPixel(tipDC, x, y) != white ? 1 : 0;
        }
        SelectObject(tipDC, old);
        DeleteObject(bitmap);
        DeleteDC(tipDC);
        ReleaseDC(nullptr, screen);
        return inked;
    };
    EXPECT_EQ(paintTip(), 0) << "no tip showing: nothing drawn";
    EXPECT_TRUE(draw->types.empty());

    // Shown over the cell by tracking: under Wine the pointer moves a test makes show no tip.
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = tree->getHandle();
    tool.uId = reinterpret_cast<UINT_PTR>(tree->getHandle());
    SendMessageW(tips, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
    ASSERT_TRUE(IsWindowVisible(tips));
    ASSERT_TRUE(pointAt(tree.get(), cut.x + 5, cut.y + 2));
    EXPECT_GT(paintTip(), 20) << "the tip is not blank: the cell text is drawn into it";
    ASSERT_EQ(draw->types, (std::vector<EventType>{KIT::EraseItem, KIT::PaintItem}));
    // The cut-off cell, with the foreground only: no selection, focus, hot or background bits.
    EXPECT_EQ(details[0], std::make_pair(1, 0x10));
    EXPECT_EQ(details[1], std::make_pair(1, 0x10));
    EXPECT_EQ(bounds[0].x, cut.x);
    EXPECT_EQ(bounds[0].y, cut.y);
    EXPECT_GT(bounds[0].width, cut.width) << "the whole content, wider than the cell";
    EXPECT_EQ(bounds[0], bounds[1]);

    // An EraseItem listener that takes the foreground leaves the drawing to PaintItem.
    draw->types.clear();
    auto takeOver = listen(tree.get(), {KIT::EraseItem});
    takeOver->action = [](Event* e) { e->detail &= ~0x10; };
    ASSERT_TRUE(pointAt(tree.get(), cut.x + 5, cut.y + 2));
    EXPECT_EQ(paintTip(), 0) << "the tree draws no text the listener took over";
    EXPECT_EQ(draw->types, (std::vector<EventType>{KIT::EraseItem, KIT::PaintItem}));
    SendMessageW(tips, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
}

TEST_F(TreeTest, CtrlKeypadPlusPacksResizableColumns) {
    auto tree = makeTree(0);
    auto wide = TreeColumn::create(tree.get(), 0);
    auto fixed = TreeColumn::create(tree.get(), 0);
    wide->setText("A heading of some length");
    fixed->setText("Another long heading");
    wide->setWidth(5);
    fixed->setWidth(5);
    fixed->setResizable(false);
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    SendMessageW(tree->getHandle(), WM_KEYDOWN, VK_ADD, 0);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    EXPECT_GT(wide->getWidth(), 50);
    EXPECT_EQ(fixed->getWidth(), 5);
}

TEST_F(TreeTest, DoubleClickWithADefaultSelectionListenerDoesNotExpand) {
    auto tree = makeTree(0);
    auto root = TreeItem::create(tree.get(), 0);
    root->setText("root");
    TreeItem::create(root.get(), 0);
    auto events = listen(tree.get(), {KIT::DefaultSelection, KIT::Expand});
    paint(tree.get());
    graphics::Rectangle bounds = root->getBounds();
    const LPARAM at = OS::makeLParam(bounds.x + 2, bounds.y + 2);
    // The control's double-click notification is placed by the message position.
    ASSERT_TRUE(pointAt(tree.get(), bounds.x + 2, bounds.y + 2));
    PostMessageW(tree->getHandle(), WM_LBUTTONUP, 0, at);
    SendMessageW(tree->getHandle(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    pump(display.get());
    EXPECT_EQ(events->count(KIT::DefaultSelection), 1);
    EXPECT_EQ(events->count(KIT::Expand), 0);
    EXPECT_FALSE(root->getExpanded());
}

TEST_F(TreeTest, CollapsingOverSelectedDescendantsDeselectsThem) {
    auto tree = makeTree(KIT::MULTI);
    auto root = TreeItem::create(tree.get(), 0);
    root->setText("root");
    auto a = TreeItem::create(root.get(), 0), b = TreeItem::create(root.get(), 0);
    auto other = TreeItem::create(tree.get(), 0);
    root->setExpanded(true);
    tree->setSelectionItems({a.get(), b.get(), other.get()});
    paint(tree.get());
    auto events = listen(tree.get(), {KIT::Selection});
    std::vector<Widget*> eventItems;
    events->action = [&](Event* e) { eventItems.push_back(e->item.get()); };
    POINT button = findHit(tree.get(), root.get(), TVHT_ONITEMBUTTON);
    ASSERT_GE(button.x, 0);
    click(tree.get(), button.x, button.y);
    EXPECT_FALSE(root->getExpanded());
    EXPECT_EQ(itemsOf(tree->getSelection()), (std::vector<TreeItem*>{other.get()}));
    ASSERT_EQ(events->types.size(), 1u) << "one Selection for the hidden ones";
    EXPECT_EQ(eventItems[0], root.get());
}

// Only a multi selection holds back the caret move the native control makes
// when the caret item is removed; a single selection reports it.
TEST_F(TreeTest, SingleSelectionReportsTheCaretMovedByARemoval) {
    auto tree = makeTree(0);
    std::vector<Ref<TreeItem>> items;
    for (int i = 0; i < 3; ++i) {
        items.push_back(TreeItem::create(tree.get(), 0));
        items.back()->setText("row " + std::to_string(i));
    }
    tree->setSelection(items[1].get());
    paint(tree.get());
    auto events = listen(tree.get(), {KIT::Selection});
    std::vector<Widget*> eventItems;
    events->action = [&](Event* e) { eventItems.push_back(e->item.get()); };
    items[1]->dispose();
    pump(display.get());
    ASSERT_EQ(events->types.size(), 1u);
    EXPECT_EQ(eventItems[0], items[2].get());
    EXPECT_EQ(itemsOf(tree->getSelection()), (std::vector<TreeItem*>{items[2].get()}));
}

TEST_F(TreeTest, EraseItemListenerDecidesTheSelectedLook) {
    // Reads the label's background on screen, away from its text.
    auto labelPixel = [&](Tree* tree, TreeItem* item) {
        graphics::Rectangle bounds = item->getBounds();
        HDC hdc = GetDC(tree->getHandle());
        const COLORREF pixel = GetPixel(hdc, bounds.x + bounds.width - 1, bounds.y + 1);
        ReleaseDC(tree->getHandle(), hdc);
        return pixel;
    };
    COLORREF selectedLook = CLR_INVALID;
    for (int bits : {0, 2}) {  // the listener clears nothing, or SELECTED
        auto tree = makeTree(0);
        auto item = TreeItem::create(tree.get(), 0);
        item->setText("selected row");
        auto other = TreeItem::create(tree.get(), 0);
        other->setText("plain row");
        tree->setFocus();
        tree->setSelection(item.get());
        auto erase = make<Recorder>();
        erase->action = [bits](Event* e) { e->detail &= ~bits; };
        tree->addListener(KIT::EraseItem, erase.get());
        // An unselected row the listener marks as selected.
        auto mark = make<Recorder>();
        mark->action = [&](Event* e) {
            if (e->item.get() == other.get()) e->detail |= 2;
        };
        tree->addListener(KIT::EraseItem, mark.get());
        repaint(tree.get());
        // The selected look is the highlight, or the explorer look's own.
        const COLORREF background = GetSysColor(COLOR_WINDOW);
        if (bits == 0) {
            selectedLook = labelPixel(tree.get(), item.get());
            EXPECT_NE(selectedLook, background) << "the selected look stays";
        } else {
            EXPECT_EQ(labelPixel(tree.get(), item.get()), background) << "the listener took the selection over";
        }
        EXPECT_EQ(labelPixel(tree.get(), other.get()), selectedLook) << "drawn as selected on request";
        tree->dispose();
    }
}

// The tree view's answer to a double click it handled is 0 on Windows (1
// under Wine): whatever it answers, a double click on a label posts one
// DefaultSelection, and one below the items none.
decltype(&CallWindowProcW) systemCallWindowProc = nullptr;
HWND answersZero = nullptr;
LRESULT WINAPI callWindowProcAnsweringZero(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const LRESULT answer = systemCallWindowProc(proc, hwnd, msg, wParam, lParam);
    return hwnd == answersZero && msg == WM_LBUTTONDBLCLK ? 0 : answer;
}

TEST_F(TreeTest, DoubleClickPostsDefaultSelectionWhateverTheControlAnswers) {
    auto tree = makeTree(0);
    std::vector<Ref<TreeItem>> items;
    for (int i = 0; i < 3; ++i) {
        items.push_back(TreeItem::create(tree.get(), 0));
        items.back()->setText("item " + std::to_string(i));
    }
    paint(tree.get());
    auto events = listen(tree.get(), {KIT::DefaultSelection});
    kit_test::ImportSwap swap("user32.dll", "CallWindowProcW", reinterpret_cast<void*>(&callWindowProcAnsweringZero));
    ASSERT_TRUE(swap.found());
    systemCallWindowProc = reinterpret_cast<decltype(systemCallWindowProc)>(swap.original());
    answersZero = tree->getHandle();
    const graphics::Rectangle bounds = items[1]->getBounds();
    const LPARAM at = OS::makeLParam(bounds.x + 2, bounds.y + 2);
    auto doubleClick = [&] {
        PostMessageW(tree->getHandle(), WM_LBUTTONUP, 0, at);
        SendMessageW(tree->getHandle(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        pump(display.get());
    };
    doubleClick();
    EXPECT_EQ(events->count(KIT::DefaultSelection), 1);
    const graphics::Rectangle below = items[2]->getBounds();
    SendMessageW(tree->getHandle(), WM_LBUTTONDBLCLK, MK_LBUTTON, OS::makeLParam(2, below.y + 3 * below.height));
    pump(display.get());
    EXPECT_EQ(events->count(KIT::DefaultSelection), 1) << "no item there";
    answersZero = nullptr;
}

// A tree over a parent whose background image shows through paints that
// image without taking it as its own: once the parent drops the image, the
// tree shows the parent's colour and reports no image.
TEST_F(TreeTest, InheritedBackgroundImageStaysTheParents) {
    auto parent = Composite::create(shell.get(), 0);
    parent->setBounds(0, 0, 300, 200);
    parent->setBackgroundMode(KIT::INHERIT_FORCE);
    auto tree = Tree::create(parent.get(), 0);
    tree->setBounds(0, 0, 200, 150);
    TreeItem::create(tree.get(), 0)->setText("row");
    auto picture = graphics::Image::withSize(display.get(), 16, 16);
    parent->setBackgroundImage(picture.get());
    EXPECT_EQ(tree->getBackgroundImage().get(), picture.get()) << "it shows through";
    auto red = graphics::Color::create(display.get(), 255, 0, 0);
    parent->setBackground(red.get());
    EXPECT_EQ(tree->getBackgroundImage().get(), picture.get());
    parent->setBackgroundImage(nullptr);
    EXPECT_EQ(tree->getBackgroundImage(), nullptr);
    EXPECT_EQ(SendMessageW(tree->getHandle(), TVM_GETBKCOLOR, 0, 0), static_cast<LRESULT>(red->handle));
    parent->setBackground(nullptr);
    EXPECT_EQ(tree->getBackgroundImage(), nullptr);
    // Its own image stays its own.
    tree->setBackgroundImage(picture.get());
    parent->setBackground(red.get());
    EXPECT_EQ(tree->getBackgroundImage().get(), picture.get());
}

// A tree scrolled right whose only column is wider than it: showing that
// column scrolls back to its left edge.
TEST_F(TreeTest, ShowingTheOnlyColumnScrollsBackToIt) {
    auto tree = makeTree(KIT::H_SCROLL | KIT::V_SCROLL);
    auto only = TreeColumn::create(tree.get(), 0);
    only->setWidth(2000);
    tree->setHeaderVisible(true);
    TreeItem::create(tree.get(), 0)->setText("row");
    paint(tree.get());
    HWND frame = tree->topHandle();
    ASSERT_NE(frame, tree->getHandle());
    auto position = [&] {
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_POS;
        GetScrollInfo(frame, SB_HORZ, &info);
        return info.nPos;
    };
    for (int i = 0; i < 3; ++i) SendMessageW(frame, WM_HSCROLL, SB_PAGEDOWN, 0);
    paint(tree.get());
    ASSERT_GT(position(), 300);
    tree->showColumn(only.get());
    EXPECT_EQ(position(), 0);
}

// Move and Resize listeners run while the tree walks its columns or sets a
// width: one that adds or disposes a column leaves a tree that works, and
// every column that moved still hears of it.
TEST_F(TreeTest, ColumnListenersThatChangeTheColumnsLeaveTheTreeUsable) {
    auto threeColumns = [&](Tree* tree) {
        std::vector<Ref<TreeColumn>> columns;
        for (int width : {50, 60, 70}) {
            columns.push_back(TreeColumn::create(tree, 0));
            columns.back()->setWidth(width);
        }
        tree->setHeaderVisible(true);
        return columns;
    };
    {
        auto tree = makeTree(0);
        auto columns = threeColumns(tree.get());
        auto first = listen(columns[0].get(), {KIT::Move});
        first->action = [&](Event*) {
            if (tree->getColumnCount() == 3) TreeColumn::create(tree.get(), 0)->setWidth(40);
        };
        tree->setColumnOrder({2, 1, 0});
        EXPECT_EQ(tree->getColumnCount(), 4);
        EXPECT_EQ(tree->getColumnOrder().size(), 4u);
    }
    {
        auto tree = makeTree(0);
        auto columns = threeColumns(tree.get());
        auto first = listen(columns[0].get(), {KIT::Move});
        first->action = [&](Event*) { columns[0]->dispose(); };
        auto last = listen(columns[2].get(), {KIT::Move});
        tree->setColumnOrder({2, 1, 0});
        EXPECT_EQ(tree->getColumnCount(), 2);
        EXPECT_EQ(last->count(KIT::Move), 1) << "the last column moved to the front";
    }
    {
        auto tree = makeTree(0);
        auto columns = threeColumns(tree.get());
        auto resized = listen(columns[1].get(), {KIT::Resize});
        resized->action = [&](Event*) { columns[1]->dispose(); };
        columns[1]->setWidth(90);
        EXPECT_TRUE(columns[1]->isDisposed());
        EXPECT_EQ(tree->getColumnCount(), 2);
        EXPECT_EQ(tree->getColumns()[1].get(), columns[2].get());
    }
}

// The header tells of a new width from inside its own procedure: a Resize
// listener that disposes the tree, or its shell, must not destroy the header
// under it (the header goes on with its freed data: a page fault).
TEST_F(TreeTest, ResizeListenerMayDisposeTheTreeOrItsShellWhileTheHeaderWorks) {
    for (const bool wholeShell : {false, true}) {
        auto tree = makeTree(0);
        auto first = TreeColumn::create(tree.get(), 0);
        auto second = TreeColumn::create(tree.get(), 0);
        first->setWidth(50);
        second->setWidth(60);
        tree->setHeaderVisible(true);
        auto resized = listen(second.get(), {KIT::Resize});
        resized->action = [&](Event*) {
            if (wholeShell) {
                shell->dispose();
            } else {
                tree->dispose();
            }
        };
        const HWND frame = tree->topHandle();
        second->setWidth(90);
        EXPECT_EQ(resized->count(KIT::Resize), 1);
        EXPECT_TRUE(tree->isDisposed());
        EXPECT_FALSE(IsWindow(frame)) << "destroyed once the header's call returned";
    }
}

// The control asks for an item's text with a buffer of its own size: a text
// longer than that is cut, never between the halves of a surrogate pair (a
// lone half shows as a broken character).
TEST_F(TreeTest, TextsCutToTheControlsBufferKeepWholeCharacters) {
    auto tree = makeTree(0);
    auto item = TreeItem::create(tree.get(), 0);
    const std::string smile = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units
    // Each length puts the pair somewhere around the end of the control's
    // buffer (260 units under Wine); the units read back must never end
    // with a first half.
    for (int before = 250; before < 262; ++before) {
        item->setText(std::string(static_cast<size_t>(before), 'a') + smile);
        std::vector<wchar_t> buffer(1024, 0);
        TVITEMW tvItem{};
        tvItem.mask = TVIF_TEXT | TVIF_HANDLE;
        tvItem.hItem = item->getHandle();
        tvItem.pszText = buffer.data();
        tvItem.cchTextMax = static_cast<int>(buffer.size());
        ASSERT_TRUE(SendMessageW(tree->getHandle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tvItem)));
        const size_t length = wcslen(buffer.data());
        ASSERT_GT(length, 0u);
        EXPECT_FALSE(IS_HIGH_SURROGATE(buffer[length - 1])) << before << " letters before the pair";
    }
}

// A column may be made as wide as int goes, also after another column: the
// header's width change and the painting of the rows and grid lines stop
// their sums there (the checked build traps on a wrapped sum).
TEST_F(TreeTest, AColumnAsWideAsIntGoesAfterAnotherIsResizedAndPainted) {
    for (const int style : {0, KIT::FULL_SELECTION}) {
        auto tree = makeTree(style);
        auto first = TreeColumn::create(tree.get(), 0);
        auto second = TreeColumn::create(tree.get(), 0);
        first->setWidth(100);
        second->setWidth(INT_MAX);
        EXPECT_EQ(second->getWidth(), INT_MAX);
        tree->setHeaderVisible(true);
        tree->setLinesVisible(true);
        for (int i = 0; i < 3; ++i) {
            auto item = TreeItem::create(tree.get(), 0);
            item->setText("row");
            item->setTextAt(1, "cell");
        }
        repaint(tree.get());
        second->setWidth(50);
        EXPECT_EQ(second->getWidth(), 50);
        tree->dispose();
    }
}

// Measuring adds a MeasureItem listener's numbers, which may be anything:
// far edges past the end of int stop there (the checked build traps on a
// wrapped sum), when packing, painting, scrolling a header without columns
// and finding the cell under the pointer.
TEST_F(TreeTest, MeasuredWidthsAtTheEndOfIntAreKeptThere) {
    for (bool columns : {true, false}) {
        SCOPED_TRACE(columns ? "columns" : "a header without columns");
        auto tree = makeTree(KIT::MULTI);
        tree->setHeaderVisible(true);
        Ref<TreeColumn> first;
        if (columns) {
            first = TreeColumn::create(tree.get(), 0);
            first->setWidth(60);
            TreeColumn::create(tree.get(), 0)->setWidth(60);
        }
        std::vector<Ref<TreeItem>> items;
        for (int i = 0; i < 3; ++i) {
            items.push_back(TreeItem::create(tree.get(), 0));
            items.back()->setText("item " + std::to_string(i));
        }
        auto measure = make<Recorder>();
        measure->action = [](Event* e) {
            e->x = INT_MAX - 2;
            e->width = INT_MAX;
            e->y = INT_MAX - 1;
            e->height = 20;
        };
        tree->addListener(KIT::MeasureItem, measure.get());
        tree->select(items[1].get());
        repaint(tree.get());
        const graphics::Rectangle bounds = items[0]->getBounds();
        ASSERT_TRUE(pointAt(tree.get(), bounds.x + 2, bounds.y + bounds.height / 2));
        SendMessageW(tree->getHandle(), WM_MOUSEMOVE, 0, OS::makeLParam(bounds.x + 2, bounds.y + bounds.height / 2));
        if (first) {
            first->pack();
            EXPECT_GT(first->getWidth(), 0);
        }
        EXPECT_GT(measure->count(KIT::MeasureItem), 0);
        repaint(tree.get());
        tree->dispose();
    }
}

// An empty tree, plain or virtual: index lookups raise error 6, and the
// selection, clearing and scrolling operations change nothing.
TEST_F(TreeTest, EmptyTreeAnswersIndexesWithTheirErrorAndTheRestWithNothing) {
    for (int style : {KIT::SINGLE, KIT::MULTI, KIT::MULTI | KIT::VIRTUAL}) {
        SCOPED_TRACE(style);
        auto tree = makeTree(style);
        for (int index : {INT_MIN, -1, 0, 1, INT_MAX}) {
            SCOPED_TRACE(index);
            expectError(KIT::ERROR_INDEX_OUT_OF_BOUNDS, [&] { tree->getItem(index); });
            expectError(KIT::ERROR_INDEX_OUT_OF_BOUNDS, [&] { tree->clear(index, true); });
        }
        tree->clearAll(true);
        tree->clearAll(false);
        tree->selectAll();
        tree->deselectAll();
        tree->showSelection();
        tree->setItemCount(0);
        const graphics::Point origin(0, 0);
        EXPECT_EQ(tree->getItemAtPoint(&origin), nullptr);
        EXPECT_EQ(tree->getItemCount(), 0);
        EXPECT_EQ(tree->getSelectionCount(), 0);
        EXPECT_TRUE(tree->getSelection().empty());
        EXPECT_EQ(tree->getTopItem(), nullptr);
        repaint(tree.get());
        tree->dispose();
    }
}

// A tree whose items were renamed, removed or given a font answers as one
// made directly with its final items and font: item bounds (the indent and
// the text width), expanded flags, the preferred size and the scroll bars.
struct TreeLikeFresh : TreeTest {
    // Roots with their children's texts; every root with children expanded.
    struct Shape {
        std::vector<std::pair<std::string, std::vector<std::string>>> roots;
    };
    Ref<Tree> make(const Shape& shape, int style, graphics::Font* font) {
        auto tree = makeTree(style);
        tree->setBounds(0, 0, 200, 140);
        if (font) tree->setFont(font);
        for (const auto& [text, children] : shape.roots) {
            Ref<TreeItem> root = TreeItem::create(tree.get(), KIT::NONE);
            root->setText(text);
            for (const std::string& child : children) TreeItem::create(root.get(), KIT::NONE)->setText(child);
            root->setExpanded(!children.empty());
        }
        return tree;
    }
    std::string answers(Tree* tree) {
        // The changed and the fresh tree overlap: each is asked on top, as
        // the control measures texts as it paints them.
        tree->moveAbove(nullptr);
        repaint(tree);
        const auto size = tree->computeSize(KIT::DEFAULT, KIT::DEFAULT, true);
        std::string all = "preferred " + std::to_string(size.x) + "," + std::to_string(size.y);
        const HWND hwnd = reinterpret_cast<HWND>(tree->getHandle());
        for (const int bar : {SB_HORZ, SB_VERT}) {
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = SIF_RANGE | SIF_PAGE;
            const bool shown = GetWindowLongW(hwnd, GWL_STYLE) & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL);
            if (shown && GetScrollInfo(hwnd, bar, &info))
                all += " bar " + std::to_string(info.nMax) + " page " + std::to_string(info.nPage);
        }
        std::function<void(const std::vector<Ref<TreeItem>>&)> walk = [&](const std::vector<Ref<TreeItem>>& items) {
            for (const Ref<TreeItem>& i : items) {
                const auto r = i->getBounds();
                all += "; " + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) +
                       (i->getExpanded() ? "+" : "");
                walk(i->getItems());
            }
        };
        walk(tree->getItems());
        return all;
    }
};

TEST_F(TreeLikeFresh, ChangedTreesAnswerAsFreshOnes) {
    auto big = graphics::Font::create(display.get(), "Tahoma", 14, KIT::NORMAL);
    const std::string wide = std::string(60, 'W');
    struct Case {
        const char* name;
        int style;
        Shape before;
        std::function<void(Tree&)> change;
        Shape after;
        graphics::Font* font;  // the font the fresh tree is made with
    };
    // Twelve roots, the last of them below the view.
    auto below = [](const std::string& last) {
        Shape shape;
        for (int i = 0; i < 11; ++i) shape.roots.push_back({"r" + std::to_string(i), {}});
        shape.roots.push_back({last, {}});
        return shape;
    };
    // Roots, the last with the given text.
    auto rows = [](int count, const std::string& last) {
        Shape shape;
        for (int i = 0; i + 1 < count; ++i) shape.roots.push_back({"r" + std::to_string(i), {}});
        shape.roots.push_back({last, {}});
        return shape;
    };
    const Case cases[] = {
        {"a root's text emptied",
         KIT::NONE,
         {{{wide, {}}, {"b", {}}}},
         [](Tree& t) { t.getItem(0)->setText(""); },
         {{{"", {}}, {"b", {}}}},
         nullptr},
        {"a child's text emptied",
         KIT::CHECK,
         {{{"a", {wide, "c"}}}},
         [](Tree& t) { t.getItem(0)->getItem(0)->setText(""); },
         {{{"a", {"", "c"}}}},
         nullptr},
        {"a text emptied, then the tree painted",
         KIT::NONE,
         {{{"a", {}}, {wide, {}}}},
         [this](Tree& t) {
             repaint(&t);
             t.getItem(1)->setText("");
         },
         {{{"a", {}}, {"", {}}}},
         nullptr},
        {"a text emptied below the view, after it was shown", KIT::NONE, below(wide),
         [this](Tree& t) {
             t.setBounds(0, 0, 200, 400);
             repaint(&t);
             t.setBounds(0, 0, 200, 140);
             t.getItem(11)->setText("");
         },
         below(""), nullptr},
        {"a text widened below the view, after it was shown", KIT::NONE, below("a"),
         [&](Tree& t) {
             t.setBounds(0, 0, 200, 400);
             repaint(&t);
             t.setBounds(0, 0, 200, 140);
             t.getItem(11)->setText(wide);
         },
         below(wide), nullptr},
        {"a text widened below the view", KIT::NONE, below("a"), [&](Tree& t) { t.getItem(11)->setText(wide); },
         below(wide), nullptr},
        {"rows that fit above a horizontal bar", KIT::NONE, rows(7, "a"), [&](Tree& t) { t.getItem(6)->setText(wide); },
         rows(7, wide), nullptr},
        {"an expanded item's last child removed",
         KIT::NONE,
         {{{"a", {"child"}}, {"b", {}}}},
         [](Tree& t) { t.getItem(0)->getItem(0)->dispose(); },
         {{{"a", {}}, {"b", {}}}},
         nullptr},
        {"an expanded item's children removed one by one",
         KIT::CHECK,
         {{{"a", {"x", "y"}}}},
         [](Tree& t) {
             t.getItem(0)->getItem(1)->dispose();
             t.getItem(0)->getItem(0)->dispose();
         },
         {{{"a", {}}}},
         nullptr},
        {"an expanded item's children all removed",
         KIT::NONE,
         {{{"a", {"x", "y"}}}},
         [](Tree& t) { t.getItem(0)->removeAll(); },
         {{{"a", {}}}},
         nullptr},
        {"a font with check boxes",
         KIT::CHECK,
         {{{"a", {"x", "y"}}, {"b", {}}}},
         [&](Tree& t) { t.setFont(big.get()); },
         {{{"a", {"x", "y"}}, {"b", {}}}},
         big.get()},
        {"a font with check boxes, then the default",
         KIT::CHECK,
         {{{"a", {"x"}}}},
         [&](Tree& t) {
             t.setFont(big.get());
             t.setFont(nullptr);
         },
         {{{"a", {"x"}}}},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto changed = make(c.before, c.style, nullptr);
        c.change(*changed);
        auto fresh = make(c.after, c.style, c.font);
        EXPECT_EQ(answers(changed.get()), answers(fresh.get()));
        changed->dispose();
        fresh->dispose();
    }
    big->dispose();
}

// A tree with columns whose font, bounds or columns were changed answers as
// one made directly with its final font, bounds and columns: the header's
// height, the client area and the preferred size. Its six rows fill the view
// but for the room a horizontal bar takes.
struct TreeColumnsLikeFresh : TreeTest {
    Ref<Tree> make(int columns, graphics::Font* font, int width, int height) {
        auto tree = makeTree(KIT::MULTI | KIT::FULL_SELECTION | KIT::V_SCROLL | KIT::H_SCROLL | KIT::BORDER);
        tree->setBounds(0, 0, width, height);
        tree->setHeaderVisible(true);
        if (font) tree->setFont(font);
        for (int c = 0; c < columns; ++c) {
            auto column = TreeColumn::create(tree.get(), KIT::NONE);
            column->setText("column");
            column->setWidth(70);
        }
        for (int i = 0; i < 6; ++i) TreeItem::create(tree.get(), KIT::NONE)->setText("row");
        return tree;
    }
    std::string answers(Tree* tree) {
        tree->moveAbove(nullptr);
        repaint(tree);
        const auto size = tree->computeSize(KIT::DEFAULT, KIT::DEFAULT, true);
        const auto client = tree->getClientArea();
        return "header " + std::to_string(tree->getHeaderHeight()) + " preferred " + std::to_string(size.x) + "," +
               std::to_string(size.y) + " client " + std::to_string(client.width) + "," + std::to_string(client.height);
    }
};

TEST_F(TreeColumnsLikeFresh, ChangedTreesAnswerAsFreshOnes) {
    auto big = graphics::Font::create(display.get(), "Tahoma", 14, KIT::NORMAL);
    struct Case {
        const char* name;
        std::function<void(Tree&)> change;
        int columns;  // the fresh tree's
        graphics::Font* font;  // the fresh tree's
        int width, height;  // the fresh tree's
    };
    const Case cases[] = {
        {"a font", [&](Tree& t) { t.setFont(big.get()); }, 2, big.get(), 240, 140},
        {"a font, then the default",
         [&](Tree& t) {
             t.setFont(big.get());
             t.setFont(nullptr);
         },
         2, nullptr, 240, 140},
        {"shorter, then taller, then a column",
         [&](Tree& t) {
             t.setBounds(0, 0, 240, 50);
             t.setBounds(0, 0, 240, 140);
             TreeColumn::create(&t, KIT::NONE)->setWidth(70);
         },
         3, nullptr, 240, 140},
        {"narrower than the columns, then wider",
         [&](Tree& t) {
             t.setBounds(0, 0, 100, 140);
             t.setBounds(0, 0, 240, 140);
         },
         2, nullptr, 240, 140},
        {"a column wider than the view and back, with rows that fill the view",
         [&](Tree& t) {
             t.getColumn(1)->setWidth(300);
             t.getColumn(1)->setWidth(70);
         },
         2, nullptr, 240, 140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto changed = make(2, nullptr, 240, 140);
        c.change(*changed);
        auto fresh = make(c.columns, c.font, c.width, c.height);
        EXPECT_EQ(answers(changed.get()), answers(fresh.get()));
        changed->dispose();
        fresh->dispose();
    }
    big->dispose();
}

}  // namespace
}  // namespace kit::widgets::test
