// A control's remaining services on real windows: typed listeners, drag
// detection that cannot start, tool-tip texts, coordinates and monitor,
// capture, the clipboard text (bounded by its real size) and the helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "kit/events/ControlListener.h"
#include "kit/events/MouseAdapter.h"
#include "kit/events/MouseEvent.h"
#include "kit/widgets/Monitor.h"
#include "kit/widgets/ToolTip.h"
#include "WidgetTestSupport.h"

#include <commctrl.h>

using namespace kit;
using namespace kit::widgets;
using namespace kit::widgets::test;
using graphics::Point;

namespace {

// Counts only mouseDown calls, so the test can tell how many registrations one posted click
// reached.
class CountingMouse : public events::MouseAdapter {
public:
    void mouseDown(events::MouseEvent*) override { ++downs; }
    int downs = 0;
};

// Counts moved and resized notifications apart, so one setBounds that changes both location and
// size can be checked for exactly one of each.
class CountingControl : public Object, public events::ControlListener {
public:
    void controlMoved(events::ControlEvent*) override { ++moves; }
    void controlResized(events::ControlEvent*) override { ++resizes; }
    int moves = 0, resizes = 0;
};

// Puts a block of exactly `bytes` bytes on the clipboard as Unicode text.
bool putClipboard(const void* units, size_t bytes) {
    // Opening with no owner window; if it fails nothing is put and the caller's assertion fails.
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    // The block is exactly `bytes` long with no zero added, so an array without a trailing zero
    // gives an unterminated text.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(GlobalLock(block), units, bytes);
    GlobalUnlock(block);
    // Once SetClipboardData succeeds the clipboard owns the block, so it is not freed here.
    bool ok = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
    CloseClipboard();
    return ok;
}

using ControlServicesTest = WidgetFixture;

TEST_F(ControlServicesTest, TypedListenersServeEveryTypeAndRemoveOneRegistration) {
    auto child = Composite::create(shell.get(), 0);
    child->setBounds(10, 10, 50, 50);
    auto mouse = make<CountingMouse>();
    child->addMouseListener(mouse.get());
    // Adding the same listener twice makes two registrations for each mouse type, so one click
    // raises downs to 2.
    child->addMouseListener(mouse.get());
    for (EventType type : {KIT::MouseDown, KIT::MouseUp, KIT::MouseDoubleClick})
        EXPECT_EQ(child->getListeners(type).size(), 2u) << type;
    // Posted rather than sent, so both messages are dispatched by pump as real input would be.
    PostMessageW(child->getHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(child->getHandle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    pump(display.get());
    EXPECT_EQ(mouse->downs, 2);

    // One removal takes away a single registration per type, leaving one of the two.
    child->removeMouseListener(mouse.get());
    for (EventType type : {KIT::MouseDown, KIT::MouseUp, KIT::MouseDoubleClick})
        EXPECT_EQ(child->getListeners(type).size(), 1u) << type;

    auto control = make<CountingControl>();
    child->addControlListener(control.get());
    child->setBounds(20, 20, 60, 60);
    EXPECT_EQ(control->moves, 1);
    EXPECT_EQ(control->resizes, 1);
    child->removeControlListener(control.get());
    // The listener is gone, so this second move leaves moves at 1.
    child->setBounds(30, 30, 70, 70);
    EXPECT_EQ(control->moves, 1);

    expectError(KIT::ERROR_ARGUMENT_NULL, [&] { child->addMouseListener(nullptr); });
    expectError(KIT::ERROR_ARGUMENT_NULL, [&] { child->removePaintListener(nullptr); });
}

TEST_F(ControlServicesTest, OnlyAFirstClickOfTheFirstButtonCanStartADrag) {
    auto child = Composite::create(shell.get(), 0);
    EXPECT_TRUE(child->getDragDetect());
    // Neither enters the modal detection.
    EXPECT_FALSE(child->dragDetectAt(3, 1, 0, 5, 5));
    EXPECT_FALSE(child->dragDetectAt(1, 2, 0, 5, 5));
    Event event;
    event.button = 2;
    event.count = 1;
    EXPECT_FALSE(child->dragDetectEvent(&event));
    expectError(KIT::ERROR_ARGUMENT_NULL, [&] { child->dragDetectEvent(nullptr); });
    child->setDragDetect(false);
    EXPECT_FALSE(child->getDragDetect());
}

TEST_F(ControlServicesTest, ToolTipTextIsAnsweredWithLineBreaksAndWithoutMnemonics) {
    auto child = Composite::create(shell.get(), 0);
    // The stored text keeps its ampersand and bare newline; only the notification's answer is
    // rewritten.
    child->setToolTipText("Save &all\nfiles");
    EXPECT_EQ(child->getToolTipText(), "Save &all\nfiles");
    const Point inside = shell->toDisplay(5, 5);
    ASSERT_TRUE(pointerTo(POINT{inside.x, inside.y}));
    // A bare tool-tip window serves only as the notification's sender; the shell finds the child
    // by the id, a window handle under TTF_IDISHWND.
    HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP, 0, 0, 0, 0, shell->getHandle(), nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(tip);
    NMTTDISPINFOW info{};
    info.hdr.hwndFrom = tip;
    info.hdr.idFrom = reinterpret_cast<UINT_PTR>(child->getHandle());
    info.hdr.code = TTN_GETDISPINFOW;
    info.uFlags = TTF_IDISHWND;
    // The notification returns zero; the text comes back through lpszText with the mnemonic
    // ampersand dropped and "\n" widened to "\r\n".
    EXPECT_EQ(SendMessageW(shell->getHandle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info)), 0);
    ASSERT_TRUE(info.lpszText);
    EXPECT_STREQ(info.lpszText, L"Save all\r\nfiles");
    NMTTDISPINFOA ansi{};
    ansi.hdr = info.hdr;
    ansi.hdr.code = TTN_GETDISPINFOA;
    ansi.uFlags = TTF_IDISHWND;
    // The ANSI request gets the same rewritten text in narrow characters.
    SendMessageW(shell->getHandle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&ansi));
    ASSERT_TRUE(ansi.lpszText);
    EXPECT_STREQ(ansi.lpszText, "Save all\r\nfiles");
    DestroyWindow(tip);
}

TEST_F(ControlServicesTest, ShellTipsAnswerOnlyWithThePointerInTheShell) {
    auto child = Composite::create(shell.get(), 0);
    child->setBounds(0, 0, 100, 100);
    child->setToolTipText("tip");
    auto blank = ToolTip::create(shell.get(), 0);
    // Sends one display-info request as the shell's own tip and returns the text, empty when
    // lpszText comes back null.
    auto ask = [&](UINT_PTR id, UINT flags) {
        NMTTDISPINFOW info{};
        info.hdr.hwndFrom = shell->toolTipHandle();
        info.hdr.idFrom = id;
        info.hdr.code = TTN_GETDISPINFOW;
        info.uFlags = flags;
        // lpszText starts at the zeroed inline buffer, so a request left unanswered reads as the
        // empty string.
        info.lpszText = info.szText;
        SendMessageW(shell->getHandle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
        return std::wstring(info.lpszText ? info.lpszText : L"");
    };
    const UINT_PTR control = reinterpret_cast<UINT_PTR>(child->getHandle());
    const UINT_PTR tool = static_cast<UINT_PTR>(blank->id);
    const Point inside = child->toDisplay(10, 10);
    ASSERT_TRUE(pointerTo(POINT{inside.x, inside.y}));
    EXPECT_EQ(ask(control, TTF_IDISHWND), L"tip");
    // A ToolTip with no message answers a single space rather than nothing.
    EXPECT_EQ(ask(tool, 0), L" ") << "a ToolTip without a message still shows";
    // Over the title bar: the shell's tips get no text.
    const Point origin = shell->toDisplay(0, 0);
    // Five pixels above the client origin is outside the client area, where the shell's tips get
    // no text.
    ASSERT_TRUE(pointerTo(POINT{origin.x + 5, origin.y - 5}));
    EXPECT_EQ(ask(control, TTF_IDISHWND), L"");
    blank->dispose();
}

TEST_F(ControlServicesTest, CoordinatesMonitorAndCapture) {
    auto child = Composite::create(shell.get(), 0);
    child->setBounds(30, 20, 50, 50);
    Point screen = child->toDisplay(5, 6);
    EXPECT_EQ(child->toControl(screen.x, screen.y), Point(5, 6));
    EXPECT_EQ(child->toControlPoint(&screen), Point(5, 6));
    Point origin = shell->toDisplay(0, 0);
    // 35 and 26 are the child's position (30, 20) plus the point (5, 6).
    EXPECT_EQ(screen, Point(origin.x + 35, origin.y + 26));
    expectError(KIT::ERROR_ARGUMENT_NULL, [&] { child->toDisplayPoint(nullptr); });

    // Events of another window arrive in this control's coordinates.
    Event event;
    event.x = 1;
    event.y = 2;
    // Shell coordinates are shifted by the child's origin: 1 - 30 = -29 and 2 - 20 = -18.
    child->mapEvent(shell->getHandle(), &event);
    EXPECT_EQ(event.x, 1 - 30);
    EXPECT_EQ(event.y, 2 - 20);

    Ref<Monitor> monitor = child->getMonitor();
    ASSERT_TRUE(monitor);
    EXPECT_GT(monitor->getBounds().width, 0);
    EXPECT_TRUE(monitor->getBounds().contains(screen.x, screen.y));

    child->setCapture(true);
    EXPECT_EQ(GetCapture(), child->getHandle());
    // Releasing from a control that does not hold the capture leaves it with the child.
    shell->setCapture(false);  // not the holder: nothing changes
    EXPECT_EQ(GetCapture(), child->getHandle());
    child->setCapture(false);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ControlServicesTest, ClipboardTextIsBoundedByItsBlock) {
    const wchar_t text[] = L"h\u00e9llo";
    // sizeof counts the terminating zero, so this block is terminated; é comes back as the two
    // UTF-8 bytes C3 A9.
    ASSERT_TRUE(putClipboard(text, sizeof(text)));
    EXPECT_EQ(shell->getClipboardText(), "h\xc3\xa9llo");
    // Four characters and no terminator: nothing past the block is read.
    // (Wine's clipboard may end the block with a zero of its own.)
    const wchar_t unterminated[] = {L'a', L'b', L'c', L'd'};
    // Eight bytes: four UTF-16 units and no terminator.
    ASSERT_TRUE(putClipboard(unterminated, sizeof(unterminated)));
    std::string read = shell->getClipboardText();
    // Reading stops at the block's end, so the result is a prefix of "abcd" of three or four
    // characters.
    EXPECT_LE(read.size(), 4u);
    EXPECT_EQ(read, std::string("abcd").substr(0, read.size()));
    EXPECT_GE(read.size(), 3u);
    OpenClipboard(nullptr);
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(shell->getClipboardText(), "");
}

TEST_F(ControlServicesTest, PathAndSort) {
    auto outer = Composite::create(shell.get(), 0);
    auto inner = Composite::create(outer.get(), 0);
    // A path lists the ancestors below the shell, outermost first, and ends with the control
    // itself; the shell's own is empty.
    EXPECT_TRUE(shell->getPath().empty());
    auto path = inner->getPath();
    ASSERT_EQ(path.size(), 2u);
    EXPECT_EQ(path[0].get(), outer.get());
    EXPECT_EQ(path[1].get(), inner.get());
    ASSERT_EQ(outer->getPath().size(), 1u);

    // Empty, single, unsorted, duplicate and negative inputs.
    const std::vector<std::vector<int>> cases = {{}, {1}, {1, 3, 2}, {5, 5, 1, 9, -2, 0, 7, 7, 3}};
    for (std::vector<int> items : cases) {
        std::vector<int> expected = items;
        // Sorting through reverse iterators gives descending order, which Control::sort must
        // match: {1, 3, 2} becomes {3, 2, 1}.
        std::sort(expected.rbegin(), expected.rend());
        Control::sort(items);
        EXPECT_EQ(items, expected);
    }
}

}  // namespace
