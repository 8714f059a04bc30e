// Lists on real windows: single and multi selection, scrolling to an index,
// the user's clicks as Selection and DefaultSelection, item removal and
// lookup, and disposed lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <utility>

#include "ControlTestSupport.h"
#include "WidgetTestSupport.h"
#include "kit/widgets/List.h"

using namespace kit;
using namespace kit::widgets;
using namespace kit::widgets::test;

namespace {

struct ListTest : WidgetFixture {
    Ref<List> list(int style, int items) {
        auto l = List::create(shell.get(), style);
        l->setBounds(0, 0, 150, 100);
        std::vector<std::string> texts;
        for (int i = 0; i < items; ++i) texts.push_back("item " + std::to_string(i));
        l->setItems(texts);
        return l;
    }
};

// The style asks for both SINGLE and MULTI, and the check below expects only SINGLE to remain, so
// everything after it runs in single mode.
TEST_F(ListTest, SingleModeSelectsDeselectsAndScrollsOnlyWhenAsked) {
    auto l = list(KIT::SINGLE | KIT::MULTI | KIT::V_SCROLL, 60);
    EXPECT_EQ(l->getStyle() & (KIT::SINGLE | KIT::MULTI), KIT::SINGLE);
    l->select(45);  // outside the view: selected, not scrolled to
    EXPECT_EQ(l->getSelectionIndex(), 45);
    EXPECT_EQ(l->getTopIndex(), 0);
    l->select(2);
    EXPECT_EQ(l->getSelectionIndices(), std::vector<int>{2});
    l->deselect(3);  // not the selected one
    EXPECT_EQ(l->getSelectionCount(), 1);
    l->deselect(2);
    EXPECT_EQ(l->getSelectionCount(), 0);
    // Unlike select, setSelectionIndex brings the item into view: the top index ends up between 1
    // and 40, so item 40 is visible and the view really moved.
    l->setSelectionIndex(40);
    EXPECT_EQ(l->getSelection(), std::vector<std::string>{"item 40"});
    const int top = l->getTopIndex();
    EXPECT_LE(top, 40);
    EXPECT_GT(top, 0);
    // In single mode a two-index selectIndices is ignored as a whole, so item 40 keeps the
    // selection.
    l->selectIndices({1, 2});  // more than one in a single list: nothing
    EXPECT_EQ(l->getSelectionIndex(), 40);
}

TEST_F(ListTest, MultiModeSelectsRangesAndSingleIndices) {
    auto l = list(KIT::MULTI | KIT::V_SCROLL, 10);
    // Ranges are inclusive: selectRange(1, 3) selects 1, 2 and 3, and deselecting 2 leaves {1, 3}.
    l->selectRange(1, 3);
    l->deselect(2);
    EXPECT_EQ(l->getSelectionIndices(), (std::vector<int>{1, 3}));
    // The -1 is skipped without error, and 7 and 8 are added to the existing selection: {1, 3, 7,
    // 8} gives a count of 4.
    l->selectIndices({7, -1, 8});
    EXPECT_EQ(l->getSelectionCount(), 4);
    // Inclusive again: 0..7 clears 1, 3 and 7, and only 8 is left.
    l->deselectRange(0, 7);
    EXPECT_EQ(l->getSelectionIndices(), std::vector<int>{8});
    l->selectAll();
    EXPECT_EQ(l->getSelectionCount(), 10);
    l->deselectAll();
    EXPECT_EQ(l->getSelectionIndex(), -1);
    // setSelectionItems replaces the whole selection by text match and puts the focus on the first
    // matched item, 5.
    l->setSelectionItems({"item 5", "item 6"});
    EXPECT_EQ(l->getSelectionIndices(), (std::vector<int>{5, 6}));
    EXPECT_EQ(l->getFocusIndex(), 5);
}

TEST_F(ListTest, ClicksSendSelectionAndDoubleClicksDefaultSelection) {
    auto l = list(KIT::SINGLE, 5);
    auto events = make<Recorder>();
    l->addListener(KIT::Selection, events.get());
    l->addListener(KIT::DefaultSelection, events.get());
    // Item k spans y from k*h to (k+1)*h - 1 when the top index is 0, so 2*h + 2 falls inside item
    // 2. With h = 16 that gives y = 34, inside 32..47.
    const int y = l->getItemHeight() * 2 + 2;  // on item 2
    // The messages are posted, not sent, so nothing happens until pump dispatches them.
    PostMessageW(l->getHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, y));
    PostMessageW(l->getHandle(), WM_LBUTTONUP, 0, MAKELPARAM(10, y));
    pump(display.get());
    EXPECT_EQ(l->getSelectionIndex(), 2);
    EXPECT_EQ(events->count(KIT::Selection), 1);
    PostMessageW(l->getHandle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, y));
    PostMessageW(l->getHandle(), WM_LBUTTONUP, 0, MAKELPARAM(10, y));
    pump(display.get());
    EXPECT_EQ(events->count(KIT::DefaultSelection), 1);
    // Selections made by the program send nothing.
    l->setSelectionIndex(4);
    pump(display.get());
    // Only two events in total, one Selection from the click and one DefaultSelection from the
    // double click, so setSelectionIndex added none.
    EXPECT_EQ(events->types.size(), 2u);
}

TEST_F(ListTest, CtrlArrowsMoveOnlyTheFocusAndCtrlSpaceTogglesIt) {
    auto l = list(KIT::MULTI, 6);
    l->setSelectionIndex(1);
    auto events = make<Recorder>();
    l->addListener(KIT::Selection, events.get());
    // saved keeps the thread's real keyboard state so it can be restored. keys is that state with
    // the high bit set on both Ctrl codes, which makes the control see Ctrl as held.
    BYTE keys[256]{}, saved[256]{};
    GetKeyboardState(saved);
    std::copy(std::begin(saved), std::end(saved), std::begin(keys));
    keys[VK_CONTROL] = keys[VK_LCONTROL] = 0x80;
    SetKeyboardState(keys);
    // Each synchronous Ctrl+Down moves only the focus, from 1 to 2 and then to 3, and leaves the
    // selection at {1}.
    SendMessageW(l->getHandle(), WM_KEYDOWN, VK_DOWN, 0);
    SendMessageW(l->getHandle(), WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(l->getFocusIndex(), 3);
    EXPECT_EQ(l->getSelectionIndices(), std::vector<int>{1});
    // Ctrl+Space toggles the focused item 3 into the selection.
    SendMessageW(l->getHandle(), WM_CHAR, ' ', 0);
    // The real keyboard state is restored before events are delivered, so the fake Ctrl state does
    // not leak into later code or tests.
    SetKeyboardState(saved);
    // The Selection count is checked only after deliver, which dispatches the event raised by the
    // Ctrl+Space toggle.
    deliver(display.get());
    EXPECT_EQ(l->getSelectionIndices(), (std::vector<int>{1, 3}));
    EXPECT_EQ(events->count(KIT::Selection), 1);
}

TEST_F(ListTest, RemovalAndLookup) {
    auto l = list(KIT::SINGLE, 5);
    // The indices are unsorted and 3 appears twice, yet items 1 and 3 are each removed once: 5
    // items become 3.
    l->removeIndices({3, 1, 3});
    EXPECT_EQ(l->getItems(), (std::vector<std::string>{"item 0", "item 2", "item 4"}));
    // "Item 2" differs only in case from "item 2" at index 1, so the lookup must be case-sensitive
    // to return 3.
    l->add("Item 2");
    EXPECT_EQ(l->indexOf("Item 2"), 3);  // the exact match, not the first without case
    EXPECT_EQ(l->indexOf("missing"), -1);
    l->setItem(0, "first");
    EXPECT_EQ(l->getItem(0), "first");
    // An inclusive range that removes two of the four items.
    l->removeRange(0, 1);
    EXPECT_EQ(l->getItemCount(), 2);
    expectError(KIT::ERROR_INDEX_OUT_OF_BOUNDS, [&] { l->getItem(9); });
    expectError(KIT::ERROR_INDEX_OUT_OF_BOUNDS, [&] { l->remove(-1); });
    expectError(KIT::ERROR_INDEX_OUT_OF_BOUNDS, [&] { l->addAt("x", 7); });
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { l->removeItem("missing"); });
    l->removeAll();
    EXPECT_EQ(l->getFocusIndex(), -1);
    const int border = l->getBorderWidth();
    // Expected default width of the now empty list: 64 plus the border on each side plus 3. With a
    // border of 2 that is 71.
    EXPECT_EQ(l->computeSize(KIT::DEFAULT, KIT::DEFAULT, true).x, 64 + 2 * border + 3);
}

// The horizontal extent stays 3 pixels past the widest item, and removing
// items above the top keeps the visible items where they are.
TEST_F(ListTest, ExtentFollowsTheWidestItemAndRemovalAboveTheTopKeepsTheView) {
    auto l = list(KIT::SINGLE | KIT::H_SCROLL | KIT::V_SCROLL, 0);
    // Measures a text in the list's own font on a screen DC with DT_CALCRECT, then puts the old
    // font back and releases the DC. The result is the reference the horizontal extent is compared
    // against.
    auto widthOf = [&](const wchar_t* text) {
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(l->getHandle(), WM_GETFONT, 0, 0)));
        RECT r{};
        DrawTextW(dc, text, -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        return static_cast<LRESULT>(r.right);
    };
    auto extent = [&] { return SendMessageW(l->getHandle(), LB_GETHORIZONTALEXTENT, 0, 0); };
    l->add("short");
    l->add("a much longer item than the other one");
    EXPECT_EQ(extent(), widthOf(L"a much longer item than the other one") + 3);
    l->remove(1);  // the widest went: measured again
    EXPECT_EQ(extent(), widthOf(L"short") + 3);
    l->removeAll();
    // With no items the extent drops to 0, not to 3.
    EXPECT_EQ(extent(), 0);

    std::vector<std::string> texts;
    LRESULT widest = 0;
    // The widest of the 30 texts is measured on its own, independently of the list.
    for (int i = 0; i < 30; ++i) {
        texts.push_back("item " + std::to_string(i));
        widest = std::max(widest, widthOf((L"item " + std::to_wstring(i)).c_str()));
    }
    l->setItems(texts);
    EXPECT_EQ(extent(), widest + 3);
    // ASSERT, because the removal check below only makes sense if the view really starts at item
    // 10.
    l->setTopIndex(10);
    ASSERT_EQ(l->getTopIndex(), 10);
    // Items 1 and 3 lie above the top and 12 lies below it; the duplicate 3 counts once. 30 - 3 =
    // 27, and the top index must drop by 2 to 8 so that "item 10" stays first in view.
    l->removeIndices({3, 1, 3, 12});
    EXPECT_EQ(l->getItemCount(), 27);
    EXPECT_EQ(l->getItem(l->getTopIndex()), "item 10");
}

TEST_F(ListTest, DisposedListRaisesAndOutOfRangeFocusIsIgnored) {
    auto l = list(KIT::MULTI, 3);
    // An index past the 3 items is ignored rather than raising.
    l->setFocusIndex(99);
    EXPECT_NE(l->getFocusIndex(), 99);
    l->dispose();
    // Once disposed, even these calls raise ERROR_WIDGET_DISPOSED.
    expectError(KIT::ERROR_WIDGET_DISPOSED, [&] { l->setFocusIndex(0); });
    expectError(KIT::ERROR_WIDGET_DISPOSED, [&] { l->showSelection(); });
}

// An empty list, single or multi: every selection, focus and scrolling
// operation at any index or range changes nothing and raises nothing.
TEST_F(ListTest, EmptyListAnswersEverySelectionOperationWithNothing) {
    for (int mode : {KIT::SINGLE, KIT::MULTI}) {
        SCOPED_TRACE(mode == KIT::SINGLE ? "single" : "multi");
        auto l = list(mode | KIT::V_SCROLL | KIT::H_SCROLL, 0);
        // Negative, reversed-looking and extreme pairs. INT_MIN..INT_MAX has a length, end - start
        // + 1, that does not fit in an int, and each pair is passed both as a range and as an
        // index list.
        const std::vector<std::pair<int, int>> ranges = {
            {-1, 0}, {0, 0}, {-1, -1}, {0, 1}, {-5, 5}, {INT_MIN, INT_MAX}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}};
        for (auto [start, end] : ranges) {
            SCOPED_TRACE(std::to_string(start) + ".." + std::to_string(end));
            l->deselectRange(start, end);
            l->selectRange(start, end);
            l->setSelectionRange(start, end);
            l->select(start);
            l->deselect(start);
            l->selectIndices({start, end});
            l->deselectIndices({start, end});
            l->setSelectionIndex(start);
            l->setSelectionIndices({start, end});
            l->setFocusIndex(start);
            l->setTopIndex(start);
            l->showSelection();
            EXPECT_EQ(l->getSelectionCount(), 0);
            EXPECT_EQ(l->getSelectionIndex(), -1);
            EXPECT_EQ(l->getFocusIndex(), -1);
            EXPECT_FALSE(l->isSelected(start));
        }
        l->selectAll();
        l->deselectAll();
        // Text lookup also finds nothing in an empty list, so the selection stays empty.
        l->setSelectionItems({"item 0"});
        EXPECT_TRUE(l->getSelectionIndices().empty());
        EXPECT_EQ(l->getTopIndex(), 0);
        l->dispose();
    }
}

}  // namespace
