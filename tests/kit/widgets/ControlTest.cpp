// Controls and composites on real windows: children in z-order, bounds and
// deferred positioning, the layout protocol, visibility and scroll bars.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "kit/graphics/Color.h"
#include "kit/graphics/Font.h"
#include "kit/widgets/Button.h"
#include "kit/widgets/CoolBar.h"
#include "kit/widgets/Label.h"
#include "kit/widgets/Layout.h"
#include "kit/widgets/Link.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/Canvas.h"
#include "kit/widgets/Sash.h"
#include "kit/widgets/ScrollBar.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableColumn.h"
#include "kit/widgets/Text.h"
#include "kit/widgets/ToolBar.h"
#include "kit/widgets/List.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeColumn.h"
#include "WidgetTestSupport.h"
#include "support/ImportSwap.h"

using namespace kit;
using namespace kit::widgets;
using namespace kit::widgets::test;
using graphics::Point;

namespace {

// A composite that counts how its children's moves are applied.
class CountingComposite : public Composite {
public:
    // Construction and createWidget are separate steps; create runs both, so callers only ever get
    // a composite whose widget has been created.
    static Ref<CountingComposite> create(Composite* parent) {
        Ref<CountingComposite> c(new CountingComposite(parent));
        c->createWidget();
        return c;
    }
    // Counts every deferred move, including ones made to fail. With failDefer set it returns null
    // without calling the base, which FailedBatchIsAppliedOneByOne uses to see the batch fall back
    // to one setWindowPos per child.
    HDWP deferWindowPos(HDWP hdwp, HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) override {
        ++deferred;
        if (failDefer) return nullptr;
        return Composite::deferWindowPos(hdwp, hwnd, after, x, y, cx, cy, flags);
    }
    // Counts each move applied on its own, then forwards it unchanged. Tests compare this with the
    // deferred count to tell batched moves from immediate ones.
    bool setWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) override {
        ++direct;
        return Composite::setWindowPos(hwnd, after, x, y, cx, cy, flags);
    }
    // True while the base holds a deferred-position handle. The tests see it turn on after
    // setResizeChildren(false) with two or more children, and off after setResizeChildren(true).
    bool collecting() const { return deferredPositions != nullptr; }
    // Tests reset these right before the step they measure, because creating children and sizing
    // the parent also move windows.
    int deferred = 0, direct = 0;
    bool failDefer = false;

private:
    explicit CountingComposite(Composite* parent) : Composite(parent, 0) {}
};

// Places its children side by side, 50 pixels each; counts its runs.
class RowLayout : public Layout {
public:
    // Records each pair of hints it is asked with and always answers 120 x 30. Tests can then tell
    // whether the layout was consulted and with which hints; an unset hint shows up as -1.
    Point computeSize(Composite*, int wHint, int hHint, bool) override {
        asked.push_back({wHint, hHint});
        return Point(120, 30);
    }
    // Child i gets x = 50 * i, with width 50 and height 20, in getChildren order. Two children
    // land at 0 and 50. runs counts calls, so tests can check that a layout ran exactly once.
    void layout(Composite* composite, bool) override {
        ++runs;
        int x = 0;
        for (auto& child : composite->getChildren()) {
            child->setBounds(x, 0, 50, 20);
            x += 50;
        }
    }
    std::vector<std::pair<int, int>> asked;
    int runs = 0;
};

// Reads the native window rather than the toolkit's bounds, so a move still waiting in a batch
// shows up as not applied. GetWindowRect gives screen coordinates, and MapWindowPoints converts
// both corners of the RECT (two POINTs) into the parent's client coordinates.
RECT windowRectInParent(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    MapWindowPoints(nullptr, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

using ControlTest = WidgetFixture;

// The STATIC window has no Control, so getChildren leaves it out while getChildrenCount still
// counts it: 3 controls against 4 native children.
TEST_F(ControlTest, ChildrenAnswerInZOrderWithoutForeignWindows) {
    auto a = Composite::create(shell.get(), 0);
    auto b = Composite::create(shell.get(), 0);
    auto c = Composite::create(shell.get(), 0);
    HWND foreign = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, shell->getHandle(), nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(foreign, nullptr);

    // Rebuilt on every call, so each check sees the order after the preceding move.
    auto order = [&] {
        std::vector<Control*> out;
        for (auto& child : shell->getChildren()) out.push_back(child.get());
        return out;
    };
    // The native z-order is the answer: topmost first.
    std::vector<Control*> native;
    // GW_CHILD gives the topmost child and GW_HWNDNEXT walks downward. Windows that map to no
    // Control are skipped.
    for (HWND h = GetWindow(shell->getHandle(), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        if (Control* control = display->getControl(h)) native.push_back(control);
    EXPECT_EQ(order(), native);
    EXPECT_EQ(order().size(), 3u);
    EXPECT_EQ(shell->getChildrenCount(), 4);

    // A null sibling means the top for moveAbove and the bottom for moveBelow.
    c->moveAbove(nullptr);
    EXPECT_EQ(order().front(), c.get());
    c->moveBelow(nullptr);
    EXPECT_EQ(order().back(), c.get());
    // moveAbove(b) must leave a directly before b in the list, not just somewhere above it.
    a->moveAbove(b.get());
    auto now = order();
    auto ia = std::find(now.begin(), now.end(), a.get()), ib = std::find(now.begin(), now.end(), b.get());
    EXPECT_EQ(ia + 1, ib);

    // A control of another parent is not a sibling: nothing moves.
    auto inner = Composite::create(a.get(), 0);
    auto before = order();
    // inner's parent is a, not the shell, so using it as the reference must leave the shell's
    // order untouched.
    c->moveAbove(inner.get());
    EXPECT_EQ(order(), before);
    // No Control owns this window, so the test destroys it itself.
    DestroyWindow(foreign);
}

TEST_F(ControlTest, CollectedMovesLandInOneDeferredBatch) {
    auto parent = CountingComposite::create(shell.get());
    parent->setBounds(0, 0, 300, 100);
    auto first = Composite::create(parent.get(), 0);
    auto second = Composite::create(parent.get(), 0);
    first->setBounds(0, 0, 10, 10);
    second->setBounds(0, 0, 10, 10);
    // Creating the children and the first setBounds calls already moved windows, so the counts
    // start from zero here.
    parent->direct = parent->deferred = 0;

    // Opens a batch. It only starts with two or more children (see
    // WithFewerThanTwoChildrenNoCollectionStarts), hence the two children above.
    parent->setResizeChildren(false);
    ASSERT_TRUE(parent->collecting());
    first->setBounds(5, 6, 70, 40);
    second->setBounds(80, 6, 70, 40);
    // Nothing moved yet.
    EXPECT_EQ(windowRectInParent(second->getHandle()).left, 0);
    parent->setResizeChildren(true);

    // Ending the batch applies both collected moves through deferWindowPos and none through
    // setWindowPos.
    EXPECT_EQ(parent->deferred, 2);
    EXPECT_EQ(parent->direct, 0);
    EXPECT_FALSE(parent->collecting());
    RECT r = windowRectInParent(second->getHandle());
    EXPECT_EQ(r.left, 80);
    EXPECT_EQ(r.right - r.left, 70);
    // After the batch, getBounds reports exactly what was asked: 5, 6, 70, 40.
    graphics::Rectangle b = first->getBounds();
    EXPECT_EQ(b.x, 5);
    EXPECT_EQ(b.y, 6);
    EXPECT_EQ(b.width, 70);
    EXPECT_EQ(b.height, 40);
}

TEST_F(ControlTest, BoundsQueryAppliesThePendingMoveFirst) {
    auto parent = CountingComposite::create(shell.get());
    auto first = Composite::create(parent.get(), 0);
    // second is never moved; it only makes the child count two, so the batch opens.
    auto second = Composite::create(parent.get(), 0);
    parent->setResizeChildren(false);
    first->setBounds(7, 8, 30, 20);
    EXPECT_EQ(windowRectInParent(first->getHandle()).left, 0);
    // Asking for bounds while the move is pending applies it at once. The native left was still 0
    // just before, and getBounds answers 7.
    graphics::Rectangle b = first->getBounds();
    EXPECT_EQ(b.x, 7);
    EXPECT_EQ(b.width, 30);
    parent->deferred = parent->direct = 0;
    parent->setResizeChildren(true);
    // The entry was taken out of the batch when it was applied.
    EXPECT_EQ(parent->deferred, 0);
}

// A tree with columns is two windows: its moves go to the outer one, and
// its pending move is found under that window too.
TEST_F(ControlTest, PendingMoveOfATwoWindowControlIsFoundUnderItsOuterWindow) {
    auto parent = CountingComposite::create(shell.get());
    auto tree = Tree::create(parent.get(), KIT::BORDER);
    TreeColumn::create(tree.get(), 0);
    auto other = Composite::create(parent.get(), 0);
    // The tree's moves are addressed to topHandle, a separate window from getHandle once the tree
    // has a column.
    ASSERT_NE(tree->topHandle(), tree->getHandle());
    parent->setResizeChildren(false);
    ASSERT_TRUE(parent->collecting());
    tree->setBounds(7, 8, 90, 60);
    // During collection getBounds already answers the requested rectangle, even though the entry
    // is stored under the outer window.
    EXPECT_EQ(tree->getBounds(), graphics::Rectangle(7, 8, 90, 60));
    // Each further move replaces the pending one instead of adding an entry.
    tree->setBounds(9, 8, 90, 60);
    tree->setBounds(11, 8, 90, 60);
    parent->deferred = parent->direct = 0;
    parent->setResizeChildren(true);
    // Three setBounds calls left a single entry holding the last rectangle, x = 11.
    EXPECT_EQ(parent->deferred, 1);
    EXPECT_EQ(tree->getBounds(), graphics::Rectangle(11, 8, 90, 60));
}

TEST_F(ControlTest, FailedBatchIsAppliedOneByOne) {
    auto parent = CountingComposite::create(shell.get());
    auto first = Composite::create(parent.get(), 0);
    auto second = Composite::create(parent.get(), 0);
    // With every deferWindowPos answering null, ending the batch must still place both children.
    parent->failDefer = true;
    parent->setResizeChildren(false);
    first->setBounds(1, 2, 30, 20);
    second->setBounds(40, 2, 30, 20);
    parent->setResizeChildren(true);
    // Both children went through setWindowPos, one call each, and ended where they were asked:
    // second at left 40, first at top 2.
    EXPECT_EQ(parent->direct, 2);
    EXPECT_EQ(windowRectInParent(second->getHandle()).left, 40);
    EXPECT_EQ(windowRectInParent(first->getHandle()).top, 2);
}

TEST_F(ControlTest, WithFewerThanTwoChildrenNoCollectionStarts) {
    auto parent = CountingComposite::create(shell.get());
    auto only = Composite::create(parent.get(), 0);
    // With one child no batch opens, so the setBounds just below lands natively at once.
    parent->setResizeChildren(false);
    EXPECT_FALSE(parent->collecting());
    only->setBounds(3, 3, 20, 20);
    EXPECT_EQ(windowRectInParent(only->getHandle()).left, 3);
}

TEST_F(ControlTest, ResizeRunsTheLayoutWithBatchedMoves) {
    auto parent = CountingComposite::create(shell.get());
    auto layout = make<RowLayout>();
    parent->setLayout(layout);
    auto a = Composite::create(parent.get(), 0);
    auto b = Composite::create(parent.get(), 0);
    parent->deferred = parent->direct = 0;
    // The parent's own resize is one direct move. The layout it triggers runs once, and its two
    // child moves are deferred into a batch.
    parent->setBounds(0, 0, 200, 50);
    EXPECT_EQ(layout->runs, 1);
    EXPECT_EQ(parent->deferred, 2);
    EXPECT_EQ(parent->direct, 1) << "only the composite's own move";
    RECT ra = windowRectInParent(a->getHandle()), rb = windowRectInParent(b->getHandle());
    EXPECT_EQ(ra.right - ra.left, 50);
    EXPECT_EQ(rb.right - rb.left, 50);
    // Which child comes first follows the z-order, so only the 50-pixel distance between the two
    // lefts is checked.
    EXPECT_EQ(std::abs(ra.left - rb.left), 50);
}

TEST_F(ControlTest, MoveAndResizeEventsOncePerChange) {
    auto c = Composite::create(shell.get(), 0);
    auto recorder = make<Recorder>();
    graphics::Rectangle seen(0, 0, 0, 0);
    // The action reads the bounds from inside the listener, so the recorded width shows whether
    // the window had already moved when the event fired.
    recorder->action = [&](Event*) { seen = c->getBounds(); };
    c->addListener(KIT::Move, recorder.get());
    c->addListener(KIT::Resize, recorder.get());
    c->setBounds(10, 20, 30, 40);
    EXPECT_EQ(recorder->count(KIT::Move), 1);
    EXPECT_EQ(recorder->count(KIT::Resize), 1);
    EXPECT_EQ(seen.width, 30) << "listeners see the window already moved";
    // Setting the same rectangle again fires nothing, so the recorded events stay at two.
    c->setBounds(10, 20, 30, 40);
    EXPECT_EQ(recorder->types.size(), 2u);
    // Changing only x fires a second Move and no Resize.
    c->setLocation(11, 20);
    EXPECT_EQ(recorder->count(KIT::Move), 2);
    EXPECT_EQ(recorder->count(KIT::Resize), 1);
}

TEST_F(ControlTest, PreferredSizeAndHints) {
    auto plain = Composite::create(shell.get(), 0);
    // Without a layout or children, the default size is the trim of a 64 x 64 client area.
    Point p = plain->computeSize(KIT::DEFAULT, KIT::DEFAULT, false);
    graphics::Rectangle trim = plain->computeTrim(0, 0, 64, 64);
    EXPECT_EQ(p.x, trim.width);
    EXPECT_EQ(p.y, trim.height);

    auto bordered = Composite::create(shell.get(), KIT::BORDER);
    int edge = bordered->getBorderWidth();
    EXPECT_GT(edge, 0);
    // A border adds its width on each side: 64 + 2 * edge.
    EXPECT_EQ(bordered->computeSize(KIT::DEFAULT, KIT::DEFAULT, false).x, 64 + 2 * edge);

    auto layout = make<RowLayout>();
    plain->setLayout(layout);
    // A width hint wins over the layout's 120. The layout is still asked, because the height is
    // unset.
    EXPECT_EQ(plain->computeSize(50, KIT::DEFAULT, false).x, 50);
    ASSERT_EQ(layout->asked.size(), 1u);
    EXPECT_EQ(layout->asked[0], std::make_pair(50, -1));
    // With both hints given the answer is just the hints, for example y = 40, and the layout is
    // skipped.
    EXPECT_EQ(plain->computeSize(30, 40, false).y, 40);
    EXPECT_EQ(layout->asked.size(), 1u) << "both hints given: the layout is not asked";
}

// A control made of the display's own window class, measured by the base.
class PlainControl : public Control {
public:
    static Ref<PlainControl> create(Composite* parent, int style) {
        Ref<PlainControl> c(new PlainControl(parent, style));
        c->createWidget();
        return c;
    }
    // Uses the display's window class and procedure, so no subclass of a native control is
    // involved.
    std::wstring windowClass() override { return display->windowClass; }
    WNDPROC windowClassProc() override { return Display::getWindowProc(); }

private:
    PlainControl(Composite* parent, int style) : Control(parent, style) {}
};

// Hints at the end of int: each control's border comes on top of the hint,
// and the size stops at INT_MAX.
TEST_F(ControlTest, PreferredSizesWithABorderStopAtTheEndOfInt) {
    // Every entry has KIT::BORDER, so each computeSize below must add a border on top of a hint
    // near INT_MAX.
    const std::vector<std::pair<const char*, Ref<Control>>> controls = {
        {"Control", PlainControl::create(shell.get(), KIT::BORDER)},
        {"Composite", Composite::create(shell.get(), KIT::BORDER)},
        {"Button", Button::create(shell.get(), KIT::PUSH | KIT::BORDER)},
        {"check Button", Button::create(shell.get(), KIT::CHECK | KIT::BORDER)},
        {"arrow Button", Button::create(shell.get(), KIT::ARROW | KIT::BORDER)},
        {"Label", Label::create(shell.get(), KIT::BORDER)},
        {"Link", Link::create(shell.get(), KIT::BORDER)},
        {"Sash", Sash::create(shell.get(), KIT::BORDER)},
        {"CoolBar", CoolBar::create(shell.get(), KIT::BORDER)},
        {"Text", Text::create(shell.get(), KIT::BORDER)},
        {"ToolBar", ToolBar::create(shell.get(), KIT::BORDER)},
        {"List", List::create(shell.get(), KIT::BORDER)},
        {"Table", Table::create(shell.get(), KIT::BORDER)},
        {"Tree", Tree::create(shell.get(), KIT::BORDER)},
    };
    for (const auto& [name, control] : controls) {
        // The later checks would prove nothing without a border, so a zero width stops the loop
        // for that control.
        ASSERT_GT(control->getBorderWidth(), 0) << name;
        // INT_MAX plus any border would overflow, so both dimensions must stop at INT_MAX rather
        // than wrap.
        EXPECT_EQ(control->computeSize(INT_MAX, INT_MAX, true), Point(INT_MAX, INT_MAX)) << name;
        // INT_MAX - 1 plus a border of at least 1 also reaches the end of int and stays at
        // INT_MAX.
        EXPECT_EQ(control->computeSize(INT_MAX - 1, KIT::DEFAULT, true).x, INT_MAX) << name;
        const Point small = control->computeSize(40, 30, true);
        // A 40-pixel hint comes back wider but under 100, so the clamp must not spill into
        // ordinary sizes.
        EXPECT_GT(small.x, 40) << name << ": the border comes on top of a hint";
        EXPECT_LT(small.x, 100) << name;
    }
}

TEST_F(ControlTest, SizeClampsAtZeroAndKeepsThePosition) {
    auto c = Composite::create(shell.get(), 0);
    c->setBounds(12, 14, 40, 40);
    // A negative width becomes 0, the height of 10 is taken, and the position 12, 14 is kept.
    c->setSize(-5, 10);
    graphics::Rectangle b = c->getBounds();
    EXPECT_EQ(b.x, 12);
    EXPECT_EQ(b.y, 14);
    EXPECT_EQ(b.width, 0);
    EXPECT_EQ(b.height, 10);
    expectError(KIT::ERROR_ARGUMENT_NULL, [&] { c->setBoundsRect(nullptr); });
}

TEST_F(ControlTest, DeferredLayoutsRunOnceWhenTheLastDeferralEnds) {
    auto outer = Composite::create(shell.get(), 0);
    auto inner = Composite::create(outer.get(), 0);
    auto leaf = Composite::create(inner.get(), 0);
    auto outerLayout = make<RowLayout>(), innerLayout = make<RowLayout>();
    outer->setLayout(outerLayout);
    inner->setLayout(innerLayout);
    // Deferral is counted: two trues and one false leave it on. inner reports deferred because its
    // ancestor is.
    outer->setLayoutDeferred(true);
    outer->setLayoutDeferred(true);
    outer->setLayoutDeferred(false);
    EXPECT_TRUE(inner->isLayoutDeferred());
    std::vector<Control*> leaves{leaf.get()};
    // While deferred, asking for the leaf's ancestors to lay out runs neither layout.
    outer->layoutControls(&leaves);
    EXPECT_EQ(innerLayout->runs, 0);
    EXPECT_EQ(outerLayout->runs, 0);
    // The last false releases the count. Each layout on the leaf's path then runs exactly once.
    outer->setLayoutDeferred(false);
    EXPECT_EQ(innerLayout->runs, 1);
    EXPECT_EQ(outerLayout->runs, 1);
}

TEST_F(ControlTest, LayoutControlsChecksEveryEntryFirst) {
    auto outer = Composite::create(shell.get(), 0);
    auto stranger = Composite::create(shell.get(), 0);
    auto inside = Composite::create(outer.get(), 0);
    auto layout = make<RowLayout>();
    outer->setLayout(layout);
    std::vector<Control*> mixed{inside.get(), stranger.get()};
    // inside is valid but stranger belongs to the shell. The whole list is checked before anything
    // is marked, so no layout request is left behind.
    expectError(KIT::ERROR_WRONG_PARENT, [&] { outer->layoutControls(&mixed); });
    EXPECT_FALSE(outer->getState() & Widget::LAYOUT_REQUESTED);
    std::vector<Control*> withNull{nullptr};
    // A null entry and a null list are both rejected as not valid.
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { outer->changed(&withNull); });
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { outer->changed(nullptr); });
    std::vector<Control*> tab{stranger.get()};
    // The tab list gets the same parent check as layoutControls.
    expectError(KIT::ERROR_WRONG_PARENT, [&] { outer->setTabList(&tab); });
}

TEST_F(ControlTest, EveryChildColourMessageAsksTheChild) {
    auto child = Composite::create(shell.get(), KIT::NONE);
    child->setBounds(0, 0, 20, 20);
    auto red = graphics::Color::create(display.get(), 255, 0, 0);
    child->setBackground(red.get());
    // One DC is reused for every message, so its background colour is reset at the start of each
    // pass.
    internal::win32::MemoryDC dc(nullptr);
    for (UINT message : {WM_CTLCOLORMSGBOX, WM_CTLCOLOREDIT, WM_CTLCOLORLISTBOX, WM_CTLCOLORBTN, WM_CTLCOLORDLG,
                         WM_CTLCOLORSCROLLBAR, WM_CTLCOLORSTATIC}) {
        // Zeroing the colour first keeps the previous message's red from passing this check.
        SetBkColor(dc.get(), 0);
        // The shell gets the message with the child at lParam and must answer with the child's
        // brush. Red 255, 0, 0 as a COLORREF (0x00BBGGRR) is 0x0000FF.
        const LRESULT brush = SendMessageW(shell->getHandle(), message, reinterpret_cast<WPARAM>(dc.get()),
                                           reinterpret_cast<LPARAM>(child->getHandle()));
        LOGBRUSH described{};
        ASSERT_NE(GetObjectW(reinterpret_cast<HBRUSH>(brush), sizeof described, &described), 0) << message;
        EXPECT_EQ(described.lbColor, COLORREF{0x0000FF}) << message;
        // Besides returning the brush, the handler also writes the child's colour into the DC as
        // its background.
        EXPECT_EQ(GetBkColor(dc.get()), COLORREF{0x0000FF}) << message;
    }
    child->dispose();
    red->dispose();
}

TEST_F(ControlTest, ShowAndHideEventsOnlyOnChange) {
    auto c = Composite::create(shell.get(), 0);
    auto recorder = make<Recorder>();
    c->addListener(KIT::Show, recorder.get());
    c->addListener(KIT::Hide, recorder.get());
    // The control is already visible, so this fires no Show.
    c->setVisible(true);
    EXPECT_TRUE(recorder->types.empty());
    c->setVisible(false);
    // The second hide is no change, so exactly one Hide is recorded.
    c->setVisible(false);
    EXPECT_EQ(recorder->types, std::vector<EventType>{KIT::Hide});
    c->setVisible(true);
    EXPECT_EQ(recorder->count(KIT::Show), 1);
}

TEST_F(ControlTest, HidingWhileRedrawIsOffStaysHidden) {
    auto c = Composite::create(shell.get(), 0);
    c->setRedraw(false);
    // Hiding while redraw is off must not be undone when redraw comes back on: the WS_VISIBLE bit
    // stays clear too.
    c->setVisible(false);
    EXPECT_FALSE(c->getVisible());
    c->setRedraw(true);
    EXPECT_FALSE(c->getVisible());
    EXPECT_FALSE(GetWindowLongPtrW(c->getHandle(), GWL_STYLE) & WS_VISIBLE);
}

TEST_F(ControlTest, ScrollBarsOfAToolkitDrawnControl) {
    auto c = Composite::create(shell.get(), KIT::H_SCROLL | KIT::V_SCROLL);
    c->setBounds(0, 0, 200, 200);
    ScrollBar* bar = c->getVerticalBar();
    ASSERT_NE(bar, nullptr);
    // A new toolkit-drawn bar starts with maximum 100 and thumb 10.
    EXPECT_EQ(bar->getMaximum(), 100);
    EXPECT_EQ(bar->getThumb(), 10);
    bar->setThumb(20);
    EXPECT_EQ(bar->getThumb(), 20);
    bar->setValues(5, 0, 100, 0, 1, 1);  // thumb 0: ignored, increments too
    EXPECT_EQ(bar->getThumb(), 20);
    EXPECT_EQ(bar->getPageIncrement(), 10);

    auto recorder = make<Recorder>();
    std::vector<int> details;
    recorder->action = [&](Event* e) { details.push_back(e->detail); };
    bar->addListener(KIT::Selection, recorder.get());
    // The selection listener records each event's detail, so the kind of each scroll step can be
    // compared below.
    bar->setSelection(0);
    // A line up at 0 leaves the selection at 0 but still fires a Selection event with ARROW_UP.
    SendMessageW(c->getHandle(), WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(bar->getSelection(), 0);
    SendMessageW(c->getHandle(), WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(bar->getSelection(), 1);
    // ENDSCROLL fires no event, so the details hold only the two arrow steps.
    SendMessageW(c->getHandle(), WM_VSCROLL, SB_ENDSCROLL, 0);
    EXPECT_EQ(details, (std::vector<int>{KIT::ARROW_UP, KIT::ARROW_DOWN}));

    // A wheel notch down moves the vertical bar by lines x increment (a page
    // in page mode), as a thumb position; with Ctrl or Shift held it scrolls
    // nothing. The system's line count is read, not set: other tests share it.
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // With an increment of 2 and the common 3 lines, a notch is 6, taking the selection from 1 to
    // 7. The range is 0 to 100 with a thumb of 20, so the assert below keeps 1 + step under the
    // top of 80.
    const int step = lines == WHEEL_PAGESCROLL ? bar->getPageIncrement() : 2 * static_cast<int>(lines);
    ASSERT_LT(step, 60);
    bar->setIncrement(2);
    POINT screen{5, 5};
    ClientToScreen(c->getHandle(), &screen);
    details.clear();
    // Cleared so that a partial notch left over from earlier input cannot change the distance
    // scrolled.
    display->wheelRemainder = 0;
    SendMessageW(c->getHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)),
                 MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(bar->getSelection(), 1 + step);
    EXPECT_EQ(details, (std::vector<int>{KIT::NONE}));
    // Modifier keys in wParam leave the bar where the plain notch put it.
    for (WPARAM key : {WPARAM{MK_CONTROL}, WPARAM{MK_SHIFT}})
        SendMessageW(c->getHandle(), WM_MOUSEWHEEL, MAKEWPARAM(key, static_cast<WORD>(-WHEEL_DELTA)),
                     MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(bar->getSelection(), 1 + step);
    // Restores the default increment used earlier in this test.
    bar->setIncrement(1);

    HWND window = c->getHandle();
    // Disposing the bar also clears WS_HSCROLL on the native window and H_SCROLL in the control's
    // style.
    c->getHorizontalBar()->dispose();
    EXPECT_EQ(c->getHorizontalBar(), nullptr);
    EXPECT_FALSE(GetWindowLongPtrW(window, GWL_STYLE) & WS_HSCROLL);
    EXPECT_FALSE(c->getStyle() & KIT::H_SCROLL);
}

// Steps as large as int: a line or a page stops at the end of the range, and
// a wheel notch scrolls the way it is turned, as far as the range goes.
TEST_F(ControlTest, ScrollStepsAtTheEndOfIntStopAtTheRange) {
    auto c = Composite::create(shell.get(), KIT::V_SCROLL);
    c->setBounds(0, 0, 200, 200);
    ScrollBar* bar = c->getVerticalBar();
    ASSERT_NE(bar, nullptr);
    // Selection 5, range 0 to 1000, thumb 10, and increment and page both INT_MAX. A step of 5 +
    // INT_MAX would overflow an int.
    bar->setValues(5, 0, 1000, 10, INT_MAX, INT_MAX);
    ASSERT_EQ(bar->getIncrement(), INT_MAX);
    const int bottom = 1000 - 10;  // the platform keeps a page of 11 inside the range
    struct Case {
        WPARAM code;
        int position;
    } cases[] = {{SB_LINEDOWN, bottom}, {SB_PAGEDOWN, bottom}, {SB_LINEUP, 0}, {SB_PAGEUP, 0}};
    // Each case starts again from 5. Steps down must stop at the bottom and steps up at 0.
    for (const Case& k : cases) {
        bar->setSelection(5);
        SendMessageW(c->getHandle(), WM_VSCROLL, k.code, 0);
        EXPECT_EQ(bar->getSelection(), k.position) << "code " << k.code;
    }
    UINT lines = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // With zero lines the wheel would not move the bar and the wheel cases would prove nothing.
    ASSERT_NE(lines, 0u) << "the wheel scrolls";
    POINT screen{5, 5};
    ClientToScreen(c->getHandle(), &screen);
    // A negative delta scrolls down to the bottom and a positive one scrolls up to 0. Several
    // lines times INT_MAX must not overflow into the wrong direction.
    for (const auto& [notch, position] : {std::pair{-WHEEL_DELTA, bottom}, std::pair{WHEEL_DELTA, 0}}) {
        bar->setSelection(5);
        display->wheelRemainder = 0;
        SendMessageW(c->getHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(notch)),
                     MAKELPARAM(screen.x, screen.y));
        EXPECT_EQ(bar->getSelection(), position) << "notch " << notch;
    }
}

// Setting a bar to the values it has is skipped (it would redraw the bar):
// values set again, lowered and raised must still all land, shown or hidden.
TEST_F(ControlTest, ScrollBarValuesSetAgainOrChangedAllLand) {
    auto c = Composite::create(shell.get(), KIT::H_SCROLL | KIT::V_SCROLL);
    c->setBounds(0, 0, 200, 200);
    for (ScrollBar* bar : {c->getVerticalBar(), c->getHorizontalBar()}) {
        ASSERT_NE(bar, nullptr);
        for (bool visible : {true, false}) {
            // Both passes run for a shown and for a hidden bar. The hidden pass starts from the
            // 800 left by the shown pass, so its first 500 is a change.
            bar->setVisible(visible);
            // Same value twice, then lower, then higher, then the same again. Each value must be
            // read back as set.
            for (int maximum : {500, 500, 300, 800, 800}) {
                bar->setMaximum(maximum);
                EXPECT_EQ(bar->getMaximum(), maximum);
            }
            for (int thumb : {40, 40, 25, 60, 60}) {
                bar->setThumb(thumb);
                EXPECT_EQ(bar->getThumb(), thumb);
                // Thumb changes must not disturb the maximum.
                EXPECT_EQ(bar->getMaximum(), 800);
            }
            EXPECT_EQ(bar->getVisible(), visible);
        }
    }
}

// A minimum set above the maximum, or a maximum below the minimum, would hand
// the system a reversed range, which it answers by emptying the bar (range
// 0 .. 0, no thumb): the bar keeps its values instead.
TEST_F(ControlTest, ScrollBarRangeIsNeverReversed) {
    auto c = Composite::create(shell.get(), KIT::H_SCROLL | KIT::V_SCROLL);
    c->setBounds(0, 0, 200, 200);
    struct Case {
        const char* call;
        std::function<void(ScrollBar*)> apply;
    } cases[] = {
        {"setMinimum(70)", [](ScrollBar* b) { b->setMinimum(70); }},
        {"setMinimum(61)", [](ScrollBar* b) { b->setMinimum(61); }},
        {"setMaximum(5)", [](ScrollBar* b) { b->setMaximum(5); }},
        {"setMaximum(0)", [](ScrollBar* b) { b->setMaximum(0); }},
    };
    for (ScrollBar* bar : {c->getVerticalBar(), c->getHorizontalBar()})
        for (const Case& k : cases) {
            // Restored before each case: selection 25, range 10 to 60, thumb 20, increment 1, page
            // 10.
            bar->setValues(25, 10, 60, 20, 1, 10);
            // 70 and 61 lie above the maximum of 60, and 5 and 0 below the minimum of 10. Each
            // call must be refused, leaving all four values as they were.
            k.apply(bar);
            EXPECT_EQ(bar->getMinimum(), 10) << k.call;
            EXPECT_EQ(bar->getMaximum(), 60) << k.call;
            EXPECT_EQ(bar->getThumb(), 20) << k.call;
            EXPECT_EQ(bar->getSelection(), 25) << k.call;
        }
}

namespace {
// SetScrollInfo calls that ask the system to draw the bar.
int barDraws = 0;
kit_test::ImportSwap* scrollInfoSwap = nullptr;
// Counts only calls that ask for a redraw, then forwards to the original SetScrollInfo through the
// swap, so the bar still receives its values.
int WINAPI countBarDraws(HWND hwnd, int type, LPCSCROLLINFO info, BOOL redraw) {
    if (redraw) ++barDraws;
    return reinterpret_cast<decltype(&SetScrollInfo)>(scrollInfoSwap->original())(hwnd, type, info, redraw);
}
}  // namespace

// Values written while a draw is deferred land at once; the bar is drawn once
// when the outermost scope ends, and not at all when nothing was written.
TEST_F(ControlTest, ScrollBarDrawDeferredUntilTheLastScopeEnds) {
    shell->open();
    auto c = Composite::create(shell.get(), KIT::H_SCROLL | KIT::V_SCROLL);
    c->setBounds(0, 0, 200, 200);
    ScrollBar* bar = c->getHorizontalBar();
    ASSERT_NE(bar, nullptr);
    // Replaces the user32 SetScrollInfo import with countBarDraws for as long as swap lives;
    // found() tells whether the import was located.
    kit_test::ImportSwap swap("user32.dll", "SetScrollInfo", reinterpret_cast<void*>(&countBarDraws));
    ASSERT_TRUE(swap.found());
    scrollInfoSwap = &swap;
    barDraws = 0;
    {
        // Scopes nest: the inner scope ending draws nothing, because the outer one still holds the
        // draw.
        ScrollBar::DeferredDraw outer(bar);
        {
            ScrollBar::DeferredDraw inner(bar);
            bar->setMaximum(400);
            bar->setSelection(30);
            // Values written during deferral can be read back at once; only the drawing waits.
            EXPECT_EQ(bar->getMaximum(), 400);
            EXPECT_EQ(bar->getSelection(), 30);
        }
        EXPECT_EQ(barDraws, 0);
        bar->setSelection(40);
        EXPECT_EQ(barDraws, 0);
    }
    // Three writes across both scopes produce exactly one draw when the outer scope ends.
    EXPECT_EQ(barDraws, 1);
    EXPECT_EQ(bar->getSelection(), 40);
    {
        ScrollBar::DeferredDraw nothingWritten(bar);
        // A scope with no writes, and one with no bar, both end without drawing.
        ScrollBar::DeferredDraw noBar(nullptr);
    }
    EXPECT_EQ(barDraws, 1);
    {
        ScrollBar::DeferredDraw gone(bar);
        bar->setSelection(50);
        // Disposing the control inside the scope must not leave the scope's end drawing into a bar
        // that is gone.
        c->dispose();  // the bar goes with its control: the owed draw is dropped
    }
    EXPECT_EQ(barDraws, 1);
    scrollInfoSwap = nullptr;
}

namespace {
HWND ncPaintTarget = nullptr;
int ncPaints = 0;
// WH_CALLWNDPROC sees each sent message before the window procedure, so WM_NCPAINT sent to the
// target is counted. Every message is passed on.
LRESULT CALLBACK countNcPaints(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && message->hwnd == ncPaintTarget && message->message == WM_NCPAINT) ++ncPaints;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
}  // namespace

// An area inside the client is drawn again without the frame: Wine paints the
// whole frame, scroll bars and all, whenever it is asked to (a text widget
// redraws a line on every key). An area that reaches the frame still draws it.
TEST_F(ControlTest, RedrawnAreaDrawsTheFrameOnlyWhenItReachesIt) {
    shell->open();
    auto c = Composite::create(shell.get(), KIT::H_SCROLL | KIT::V_SCROLL | KIT::BORDER);
    c->setBounds(0, 0, 200, 200);
    HWND hwnd = c->getHandle();
    // Flushes the paint left by creation and setBounds, so the counts below belong to redrawArea
    // alone.
    UpdateWindow(hwnd);
    // The hook watches this thread only, which owns the control's window.
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, countNcPaints, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    ncPaintTarget = hwnd;
    ncPaints = 0;
    // 10, 10, 40, 20 lies inside the client area, so no frame paint is expected.
    c->redrawArea(10, 10, 40, 20, false);
    UpdateWindow(hwnd);
    const int inside = ncPaints;
    ncPaints = 0;
    // Starting at -5, -5 reaches past the client edge into the frame, so at least one WM_NCPAINT
    // must follow.
    c->redrawArea(-5, -5, 40, 20, false);
    UpdateWindow(hwnd);
    const int reaching = ncPaints;
    UnhookWindowsHookEx(hook);
    ncPaintTarget = nullptr;
    EXPECT_EQ(inside, 0);
    EXPECT_GE(reaching, 1);
}

TEST_F(ControlTest, ListenerFailureInsideAMoveReachesTheCaller) {
    auto c = Composite::create(shell.get(), 0);
    auto recorder = make<Recorder>();
    // The listener throws from inside the Resize event that setBounds triggers.
    recorder->action = [](Event*) { throw std::runtime_error("resize refused"); };
    c->addListener(KIT::Resize, recorder.get());
    try {
        c->setBounds(0, 0, 120, 80);
        ADD_FAILURE() << "the listener's exception was lost";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("resize refused"), std::string::npos);
    }
    // The move itself happened and nothing stays parked for later.
    EXPECT_EQ(c->getSize().x, 120);
    c->removeListener(KIT::Resize, recorder.get());
    // With the listener gone, a further move and a message pump raise nothing, so no failure was
    // stored to surface later.
    EXPECT_NO_THROW(c->setBounds(0, 0, 60, 40));
    EXPECT_NO_THROW(pump(display.get()));
}

// Waits, handling this thread's messages, until `done` or two seconds.
template <typename F>
bool pumpUntil(Display* display, F done) {
    // 400 rounds of a pump and a 5 ms sleep make about two seconds. done() is checked once more at
    // the end, so a condition met in the last round still counts.
    for (int i = 0; i < 400 && !done(); ++i) {
        pump(display);
        Sleep(5);
    }
    return done();
}

TEST_F(ControlTest, EmbeddedWindowOfAnotherThreadFollowsTheSizeAndOutlivesTheComposite) {
    auto host = Composite::create(shell.get(), KIT::EMBEDDED);
    HWND hostWindow = host->getHandle();
    std::atomic<HWND> foreign{nullptr};
    std::atomic<bool> stop{false};
    // The foreign window belongs to the worker thread, which must run its own message loop so that
    // moves and sizes sent from this thread are handled.
    std::thread worker([&] {
        // WS_EX_NOPARENTNOTIFY keeps the child's creation and destruction from being sent to the
        // host window.
        HWND w = CreateWindowExW(WS_EX_NOPARENTNOTIFY, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, hostWindow,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        foreign = w;
        while (!stop) {
            MSG m;
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
            Sleep(2);
        }
        // Win32 lets only the creating thread destroy a window, so the worker destroys it after
        // stop.
        DestroyWindow(w);
    });
    // Pumps this thread meanwhile, since creating a child of the host involves the host's thread.
    ASSERT_TRUE(pumpUntil(display.get(), [&] { return foreign.load() != nullptr; }));
    HWND w = foreign.load();

    host->setSize(120, 70);
    auto sized = [&] {
        RECT r{};
        GetWindowRect(w, &r);
        return r.right - r.left == 120 && r.bottom - r.top == 70;
    };
    // The host's new size of 120 x 70 reaches the foreign window through the other thread, so the
    // size is polled for rather than read once.
    EXPECT_TRUE(pumpUntil(display.get(), sized));
    EXPECT_TRUE(display->msgHook);

    // Disposing the host destroys its window but leaves the foreign child alive and no longer
    // parented to it.
    host->dispose();
    EXPECT_TRUE(IsWindow(w));
    EXPECT_FALSE(IsWindow(hostWindow));
    EXPECT_NE(GetParent(w), hostWindow);
    stop = true;
    worker.join();
}

TEST_F(ControlTest, ReparentingMovesTheWindow) {
    auto a = Composite::create(shell.get(), 0);
    auto b = Composite::create(shell.get(), 0);
    auto child = Composite::create(a.get(), 0);
    // The toolkit parent, the native parent and the old parent's child list must all agree after
    // the move.
    EXPECT_TRUE(child->setParent(b.get()));
    EXPECT_EQ(child->getParent(), b.get());
    EXPECT_EQ(GetParent(child->getHandle()), b->getHandle());
    EXPECT_TRUE(a->getChildren().empty());
    // A shell answers false rather than raising an error; a null parent is an error.
    EXPECT_FALSE(shell->setParent(b.get())) << "a shell cannot be reparented";
    expectError(KIT::ERROR_ARGUMENT_NULL, [&] { child->setParent(nullptr); });
}

// A control cannot move under itself or its own descendants: the move is
// refused before anything changes, and the control keeps working where it was.
TEST_F(ControlTest, ReparentingUnderItselfOrADescendantIsRefusedAndChangesNothing) {
    auto parent = Composite::create(shell.get(), 0);
    auto moving = Composite::create(parent.get(), 0);
    auto child = Composite::create(moving.get(), 0);
    auto grandchild = Composite::create(child.get(), 0);
    const struct {
        const char* name;
        Composite* target;
    } rows[] = {{"itself", moving.get()}, {"its child", child.get()}, {"its grandchild", grandchild.get()}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each target would make moving its own ancestor. The attempt raises NOT_VALID, and the
        // checks below confirm the tree, the native parent and the ability to move are unchanged.
        expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { moving->setParent(row.target); });
        EXPECT_EQ(moving->getParent(), parent.get());
        EXPECT_EQ(GetParent(moving->getHandle()), parent->getHandle());
        ASSERT_EQ(parent->getChildren().size(), 1u);
        EXPECT_EQ(parent->getChildren()[0].get(), moving.get());
        EXPECT_EQ(child->getParent(), moving.get());
        EXPECT_EQ(grandchild->getParent(), child.get());
        moving->setBounds(1, 2, 30, 20);
        EXPECT_EQ(moving->getBounds().width, 30);
        EXPECT_EQ(moving->getChildren().size(), 1u);
    }
    // Its ancestor is no cycle: the move is made.
    EXPECT_TRUE(grandchild->setParent(parent.get()));
    EXPECT_EQ(grandchild->getParent(), parent.get());
}

TEST_F(ControlTest, MovingToAnotherShellTakesTheChildrensTipsAndMenus) {
    auto other = Shell::create(display.get(), KIT::SHELL_TRIM);
    auto moving = Composite::create(shell.get(), 0);
    auto inner = Composite::create(moving.get(), 0);
    auto staying = Composite::create(shell.get(), 0);
    inner->setToolTipText("tip");
    auto own = Menu::create(shell.get(), KIT::POP_UP);
    inner->setMenu(own.get());
    auto shared = Menu::create(shell.get(), KIT::POP_UP);
    moving->setMenu(shared.get());
    staying->setMenu(shared.get());
    // Counts the tools registered with a shell's tooltip window; inner's tip is the only one.
    auto tools = [](Shell* s) { return SendMessageW(s->toolTipHandle(), TTM_GETTOOLCOUNT, 0, 0); };
    ASSERT_EQ(tools(shell.get()), 1);

    auto target = Composite::create(other.get(), 0);
    // moving has no tip of its own, yet the tip of inner, below it, must move to the new shell.
    ASSERT_TRUE(moving->setParent(target.get()));
    // The tip of the control below the moved one is served by the new shell.
    EXPECT_EQ(tools(shell.get()), 0);
    EXPECT_EQ(tools(other.get()), 1);
    EXPECT_EQ(inner->getToolTipText(), "tip");
    // Its own menu goes along; a menu shared with a control left behind stays.
    EXPECT_EQ(inner->getMenu(), own.get());
    EXPECT_EQ(own->getParent(), other.get());
    // A menu shared with a control that stays behind is dropped from the moved control, not
    // reparented.
    EXPECT_EQ(moving->getMenu(), nullptr);
    EXPECT_EQ(shared->getParent(), shell.get());
    EXPECT_EQ(staying->getMenu(), shared.get());
    other->dispose();
}

TEST_F(ControlTest, DisposingAControlWithdrawsItsTipAndDisposesItsPopUpMenu) {
    auto outer = Composite::create(shell.get(), 0);
    auto inner = Composite::create(outer.get(), 0);
    auto staying = Composite::create(shell.get(), 0);
    outer->setToolTipText("outer");
    inner->setToolTipText("inner");
    staying->setToolTipText("staying");
    auto menu = Menu::create(shell.get(), KIT::POP_UP);
    inner->setMenu(menu.get());
    auto tools = [&] { return SendMessageW(shell->toolTipHandle(), TTM_GETTOOLCOUNT, 0, 0); };
    // One tool for each of the three controls with a tip.
    ASSERT_EQ(tools(), 3);
    // The descendant is released along with the disposed control.
    outer->dispose();
    // The tips of outer and inner both go, leaving only staying's.
    EXPECT_EQ(tools(), 1);
    EXPECT_TRUE(menu->isDisposed());
    // An empty text withdraws the tool, taking the count to 0.
    staying->setToolTipText("");
    EXPECT_EQ(tools(), 0);
}

// Four messages carry a record at lParam; any process can send them without
// one. Each window answers 0 and lives on, also the ones whose native
// procedure would read the record.
TEST_F(ControlTest, RecordMessagesWithoutTheirRecordAreRefused) {
    auto tree = Tree::create(shell.get(), KIT::BORDER);
    // The column gives the tree a separate frame window; with the header shown, the frame has the
    // child windows this test reaches.
    TreeColumn::create(tree.get(), 0);  // a tree with columns has a frame and a header
    tree->setHeaderVisible(true);
    auto table = Table::create(shell.get(), KIT::BORDER);
    TableColumn::create(table.get(), 0);
    auto canvas = Canvas::create(shell.get(), 0);
    shell->open();
    pump(display.get());
    const std::pair<const char*, HWND> windows[] = {
        {"shell", shell->getHandle()}, {"canvas", canvas->getHandle()},
        {"tree", tree->getHandle()},   {"tree frame", GetParent(tree->getHandle())},
        {"table", table->getHandle()}, {"table header", ListView_GetHeader(table->getHandle())},
    };
    for (const auto& [name, hwnd] : windows) {
        ASSERT_TRUE(IsWindow(hwnd)) << name;
        // Each message is sent with lParam 0. Every window must answer 0 rather than read the
        // missing record.
        for (UINT msg : {WM_NOTIFY, WM_HELP, WM_DRAWITEM, WM_MEASUREITEM}) {
            EXPECT_EQ(SendMessageW(hwnd, msg, 0, 0), 0) << name << " " << msg;
        }
    }
    // Pumping afterwards lets any failure posted by the messages surface before the disposed flags
    // are checked.
    pump(display.get());
    EXPECT_FALSE(shell->isDisposed());
    EXPECT_FALSE(tree->isDisposed());
    EXPECT_FALSE(table->isDisposed());
}

TEST_F(ControlTest, BackgroundAndFontChangesReachTheChildren) {
    auto parent = Composite::create(shell.get(), 0);
    // INHERIT_FORCE makes descendants take the parent's background, so the grandchild should
    // change too.
    parent->setBackgroundMode(KIT::INHERIT_FORCE);
    auto child = Composite::create(parent.get(), 0);
    auto grandChild = Composite::create(child.get(), 0);
    parent->setBounds(0, 0, 100, 60);
    child->setBounds(0, 0, 80, 40);
    grandChild->setBounds(0, 0, 60, 20);
    shell->open();
    pump(display.get());
    auto repaintPending = [](Control* c) {
        RECT r{};
        return GetUpdateRect(c->getHandle(), &r, FALSE) != 0;
    };
    // Children that inherit the colour repaint with it.
    ValidateRect(grandChild->getHandle(), nullptr);
    auto red = graphics::Color::create(display.get(), 255, 0, 0);
    parent->setBackground(red.get());
    EXPECT_TRUE(repaintPending(grandChild.get()));
    // The grandchild's background is the parent's red, 0x0000FF as a COLORREF.
    EXPECT_EQ(grandChild->getBackground()->handle, 0x0000FF);

    // A change of the system font reaches every control of the shell that uses it.
    auto oldFont = display->getSystemFont();
    auto newFont = graphics::Font::create(display.get(), "Tahoma", 9, KIT::NORMAL);
    // Replaces the old system font with the new one in every control of the shell that used it,
    // reaching both child levels.
    shell->updateFont(oldFont.get(), newFont.get());
    EXPECT_EQ(grandChild->getFont().get(), newFont.get());
    EXPECT_EQ(child->getFont().get(), newFont.get());
    // The shell is disposed before the font it was just given.
    shell->dispose();
    newFont->dispose();
}

}  // namespace
