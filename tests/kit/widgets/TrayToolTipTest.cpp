// Tool tips, the shell's tool-tip windows and tray items under Wine. Wine has
// no notification area here: tray notifications are posted to the display's
// hidden window as the shell would send them.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>
#include <utility>
#include <vector>

#include "WidgetTestSupport.h"
#include "support/ImportSwap.h"
#include "kit/widgets/Canvas.h"
#include "kit/widgets/ToolTip.h"
#include "kit/widgets/Tray.h"
#include "kit/widgets/TrayItem.h"

namespace kit::widgets::test {
namespace {

using internal::win32::OS;

// Reads at most 255 wide characters of the window's title, since GetWindowTextW cuts to the buffer
// and leaves the terminator. It returns them converted from UTF-16 with OS::fromWide.
std::string windowText(HWND hwnd) {
    wchar_t buf[256] = {};
    GetWindowTextW(hwnd, buf, 256);
    return OS::fromWide(buf);
}

// The shell is opened and pumped before each case, so its window exists and shows before any tip
// is placed over it or asks for its bounds.
struct TrayToolTipTest : WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        shell->open();
        pump(display.get());
    }
};

// The first two tips get ids 108 and 109. Disposing the first sets its id to -1, and the next tip
// created takes 108 again.
TEST_F(TrayToolTipTest, ToolTipIdsAreReused) {
    Ref<ToolTip> a = ToolTip::create(shell.get(), KIT::NONE);
    Ref<ToolTip> b = ToolTip::create(shell.get(), KIT::BALLOON);
    EXPECT_EQ(a->id, 108);
    EXPECT_EQ(b->id, 109);
    EXPECT_EQ(shell->findToolTip(109), b.get());
    a->dispose();
    EXPECT_EQ(a->id, -1);
    Ref<ToolTip> c = ToolTip::create(shell.get(), KIT::NONE);
    EXPECT_EQ(c->id, 108);
    EXPECT_NE(b->hwndToolTip(), c->hwndToolTip()) << "balloons have their own window";
    // Both a null parent and a null location raise ERROR_ARGUMENT_NULL.
    expectError(KIT::ERROR_ARGUMENT_NULL, [] { ToolTip::create(nullptr, 0); });
    expectError(KIT::ERROR_ARGUMENT_NULL, [&] { c->setLocation(nullptr); });
}

TEST_F(TrayToolTipTest, ToolTipShowsItsTextHidesAndReportsClicks) {
    Ref<ToolTip> tip = ToolTip::create(shell.get(), KIT::ICON_INFORMATION);
    tip->setText("Title");
    tip->setMessage("The message");
    const graphics::Rectangle bounds = shell->getBounds();
    tip->setLocationXY(bounds.x + 50, bounds.y + 50);
    auto selection = make<Recorder>();
    tip->addListener(KIT::Selection, selection.get());
    // The native window is kept so its visibility can still be read after the tip is hidden or
    // disposed.
    HWND window = tip->hwndToolTip();
    // The shell gives a tip its text only while the pointer is inside it, and
    // Wine's desktop can apply an earlier window's pointer crossing late: the
    // pointer rests over the shell before the tip shows.
    POINT middle{bounds.width / 2, bounds.height / 2};
    // middle is in the shell's client coordinates; ClientToScreen turns it into the screen point
    // pointerTo needs.
    ClientToScreen(shell->getHandle(), &middle);
    ASSERT_TRUE(pointerTo(middle));

    tip->setVisible(true);
    pump(display.get());
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_TRUE(tip->getVisible());
    EXPECT_EQ(shell->getCurrentToolTip(), tip.get());
    // The tip window's own text is the message, not the title set with setText.
    EXPECT_EQ(windowText(window), "The message");

    tip->setVisible(false);
    pump(display.get());
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_FALSE(tip->getVisible());

    tip->setVisible(true);
    pump(display.get());
    // The click is posted at (2, 2) of the tip's client area, and the pump delivers it to the
    // tip's window.
    PostMessageW(window, WM_LBUTTONDOWN, 0, OS::makeLParam(2, 2));
    pump(display.get());
    EXPECT_FALSE(IsWindowVisible(window)) << "a click hides the tip";
    EXPECT_EQ(selection->count(KIT::Selection), 1);

    // Moving the shell takes a shown tip down.
    tip->setVisible(true);
    // No pump follows: getVisible must already be false when setLocation returns.
    shell->setLocation(bounds.x + 10, bounds.y + 10);
    EXPECT_FALSE(tip->getVisible());

    // The auto-hide timer hides an auto-hiding tip, and leaves one that is not.
    tip->setVisible(true);
    // A WM_TIMER with id 100 is sent straight to the tip window, so it acts at once rather than
    // after a delay. The same message is sent again once auto-hide is off.
    SendMessageW(window, WM_TIMER, 100, 0);
    EXPECT_FALSE(tip->getVisible());
    tip->setAutoHide(false);
    tip->setVisible(true);
    SendMessageW(window, WM_TIMER, 100, 0);
    EXPECT_TRUE(tip->getVisible());
    // Auto-hide is switched back on before dispose, because the last check is about auto-hiding
    // tips being taken down when released.
    tip->setAutoHide(true);
    tip->dispose();
    EXPECT_FALSE(IsWindowVisible(window)) << "released auto-hiding tips are taken down";
}

// A tip that does not hide itself, disposed while it shows, goes down with
// its tool, and the next tip given its id starts hidden and shows its own text.
TEST_F(TrayToolTipTest, ADisposedTipThatStaysUpGoesDownAndFreesItsId) {
    // Each pass runs once with a plain tip and once with a balloon. The first case showed that the
    // two use different windows. The style is streamed into each failure so the pass can be told
    // apart.
    for (int style : {KIT::NONE, KIT::BALLOON}) {
        Ref<ToolTip> first = ToolTip::create(shell.get(), style);
        // The id is kept to check that the next tip created takes it again.
        const int id = first->id;
        first->setAutoHide(false);
        first->setMessage("first");
        const graphics::Rectangle bounds = shell->getBounds();
        first->setLocationXY(bounds.x + 50, bounds.y + 50);
        // The same native window is checked after the dispose and again for the next tip, which
        // must reuse it.
        HWND window = first->hwndToolTip();
        first->setVisible(true);
        pump(display.get());
        ASSERT_TRUE(first->getVisible());
        first->dispose();
        pump(display.get());
        EXPECT_FALSE(IsWindowVisible(window)) << style;
        // After the dispose the shell holds no current tip.
        EXPECT_EQ(shell->getCurrentToolTip(), nullptr) << style;

        Ref<ToolTip> next = ToolTip::create(shell.get(), style);
        ASSERT_EQ(next->id, id) << "the id is reused";
        EXPECT_FALSE(next->getVisible()) << style;
        next->setMessage("next");
        next->setLocationXY(bounds.x + 50, bounds.y + 50);
        next->setVisible(true);
        pump(display.get());
        EXPECT_TRUE(next->getVisible()) << style;
        EXPECT_TRUE(IsWindowVisible(window)) << style;
        EXPECT_EQ(windowText(window), "next") << style;
        next->dispose();
    }
}

// What the program hands the shell's notification area.
NOTIFYICONDATAW notified{};
// Stands in place of Shell_NotifyIconW through the import swap. It copies the whole record the
// program passes into notified and reports success, so the later checks read exactly what would
// have reached the notification area.
BOOL WINAPI recordNotify(DWORD, PNOTIFYICONDATAW data) {
    notified = *data;
    return TRUE;
}

// Texts cut to a field of the notification record keep whole characters: a
// pair of UTF-16 units is never split by the cut.
TEST_F(TrayToolTipTest, TextsCutToTheTrayFieldsKeepWholeCharacters) {
    // found() is asserted so the case stops if the import could not be swapped; otherwise notified
    // would stay empty.
    kit_test::ImportSwap swap("shell32.dll", "Shell_NotifyIconW", reinterpret_cast<void*>(&recordNotify));
    ASSERT_TRUE(swap.found());
    // The field sizes the cases rely on are those of shell32 5 or later.
    ASSERT_GE(OS::SHELL32_MAJOR, 5);
    const std::string smiley = "\xF0\x9F\x98\x80";  // U+1F600: two units
    Ref<Tray> tray = display->getSystemTray();
    Ref<TrayItem> item = TrayItem::create(tray.get(), KIT::NONE);
    // before is the number of ASCII letters ahead of the pair; title and message are what the
    // record's fields must then hold.
    struct Case {
        size_t before;  // characters before the pair
        std::wstring title, message;
    } cases[] = {
        // The pair would begin at the last unit each field holds: it goes.
        {62, std::wstring(62, L't'), std::wstring(254, L'm')},
        // One unit less before it: the pair fits the title whole.
        {61, std::wstring(61, L't') + L"\U0001F600", std::wstring(253, L'm') + L"\U0001F600"},
    };
    for (const Case& c : cases) {
        Ref<ToolTip> balloon = ToolTip::create(shell.get(), KIT::BALLOON);
        item->setToolTip(balloon.get());
        balloon->setText(std::string(c.before, 't') + smiley);
        // Adding 192 places the message's pair at the same point of its 255-unit room as the
        // title's pair has in its 63 (63 + 192 = 255).
        balloon->setMessage(std::string(c.before + 192, 'm') + smiley + "tail");
        balloon->setVisible(true);
        ASSERT_TRUE(balloon->getVisible());
        EXPECT_EQ(std::wstring(notified.szInfoTitle), c.title) << c.before;
        EXPECT_EQ(std::wstring(notified.szInfo), c.message) << c.before;
        balloon->dispose();
    }

    // szTip holds 128 units from shell32 5 and 64 before; less the terminator that leaves 127 or
    // 63. Here 126 'x' put the pair at 126 and 127, so it is dropped and 126 'x' remain.
    const size_t tipRoom = OS::SHELL32_MAJOR < 5 ? 63 : 127;
    item->setToolTipText(std::string(tipRoom - 1, 'x') + smiley);
    EXPECT_EQ(std::wstring(notified.szTip), std::wstring(tipRoom - 1, L'x'));
    item->dispose();
}

// The titles each tip window was sent, through a hook on the thread's calls.
std::vector<std::pair<HWND, std::wstring>>* sentTitles = nullptr;
// A WH_CALLWNDPROC hook sees each sent message before its window does. For TTM_SETTITLEW it
// records the title text followed by "/" and the icon from wParam, or "-" when the title pointer
// is null.
LRESULT CALLBACK noteTitles(int code, WPARAM wParam, LPARAM lParam) {
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && sentTitles && call->message == TTM_SETTITLEW) {
        const auto* text = reinterpret_cast<const wchar_t*>(call->lParam);
        sentTitles->emplace_back(call->hwnd, text ? std::wstring(text) + L"/" + std::to_wstring(call->wParam) : L"-");
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(TrayToolTipTest, TipTitlesAreSentOnlyWhenTheyChange) {
    std::vector<std::pair<HWND, std::wstring>> sent;
    // The hook procedure takes no context argument, so it reaches the vector through this global.
    // The global is reset to null before sent leaves scope.
    sentTitles = &sent;
    HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, noteTitles, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    // The shell keeps a standard tip window and a balloon window, and each remembers its last
    // title separately.
    HWND standard = shell->toolTipHandle(), balloon = shell->balloonTipHandle();
    const std::string title = "T\u00EDtulo \U0001D11E";  // a letter outside ASCII and a surrogate pair
    const std::wstring wide = L"T\u00EDtulo \U0001D11E";
    std::string copy = title;
    shell->setToolTipTitle(standard, &title, TTI_INFO);
    // Only one "/1" entry is expected. A title whose contents are equal is not sent again, even
    // when its storage differs.
    shell->setToolTipTitle(standard, &copy, TTI_INFO);  // equal contents, other storage
    shell->setToolTipTitle(standard, &copy, TTI_WARNING);
    shell->setToolTipTitle(balloon, &title, TTI_WARNING);  // each window remembers its own
    // Two null titles in a row send a single "-".
    shell->setToolTipTitle(standard, nullptr, 0);
    shell->setToolTipTitle(standard, nullptr, 0);
    shell->setToolTipTitle(shell->getHandle(), &title, TTI_INFO);  // not a tip window: nothing
    // Unhooking before the comparison keeps any later messages out of sent.
    UnhookWindowsHookEx(hook);
    sentTitles = nullptr;
    using Sent = std::vector<std::pair<HWND, std::wstring>>;
    // Four sends are expected. The repeated content and the repeated null send nothing, and the
    // shell's own window gets no title.
    EXPECT_EQ(sent,
              (Sent{{standard, wide + L"/1"}, {standard, wide + L"/2"}, {balloon, wide + L"/2"}, {standard, L"-"}}));
}

TEST_F(TrayToolTipTest, ATipTextAskedForOutsideTheClientAreaIsEmpty) {
    // The shell is placed at known bounds, so a point 50 pixels into its client area and one past
    // its frame are easy to compute.
    shell->setBounds(100, 100, 300, 200);
    pump(display.get());
    POINT inside{50, 50};
    ClientToScreen(shell->getHandle(), &inside);
    RECT frame{};
    GetWindowRect(shell->getHandle(), &frame);
    // This point lies 20 pixels beyond the bottom-right corner of the whole window frame, not just
    // outside the client area.
    const POINT outside{frame.right + 20, frame.bottom + 20};
    NMTTDISPINFOW info{};
    ASSERT_TRUE(pointerTo(inside));
    // With the pointer inside, the text comes back whole in lpszText, surrogate pair included.
    shell->setToolTipTextWide(&info, L"tip \U0001D11E");
    EXPECT_EQ(std::wstring(info.lpszText), L"tip \U0001D11E");
    ASSERT_TRUE(pointerTo(outside));
    shell->setToolTipTextWide(&info, L"tip");
    // Once the pointer is outside, the same call yields an empty text rather than the one passed.
    EXPECT_EQ(std::wstring(info.lpszText), L"");
}

// TTM_GETTOOLCOUNT counts the tools on the shell's tip window. A second text replaces the canvas's
// tool instead of adding one, and an empty text removes it.
TEST_F(TrayToolTipTest, ControlTipsAreOneToolEach) {
    Ref<Canvas> canvas = Canvas::create(shell.get(), KIT::NONE);
    canvas->setToolTipText("first");
    HWND window = shell->toolTipHandle();
    EXPECT_EQ(SendMessageW(window, TTM_GETTOOLCOUNT, 0, 0), 1);
    canvas->setToolTipText("second");
    EXPECT_EQ(SendMessageW(window, TTM_GETTOOLCOUNT, 0, 0), 1);
    canvas->setToolTipText("");
    EXPECT_EQ(SendMessageW(window, TTM_GETTOOLCOUNT, 0, 0), 0);
}

struct TrayItemTest : WidgetFixture {
    // Posts an icon message to the display's hidden window the way the shell would, with the
    // item's id in wParam and the mouse or balloon message in lParam. It then pumps so the event
    // is handled before returning.
    void post(TrayItem* item, LPARAM event) {
        PostMessageW(display->hwndMessage, Display::MSG_TRAYICON, static_cast<WPARAM>(item->id), event);
        pump(display.get());
    }
};

TEST_F(TrayItemTest, ItemsAreAddedAndRemoved) {
    Ref<Tray> tray = display->getSystemTray();
    // getSystemTray returns the same tray on each call while that tray lives.
    EXPECT_EQ(display->getSystemTray().get(), tray.get());
    Ref<TrayItem> a = TrayItem::create(tray.get(), KIT::NONE);
    Ref<TrayItem> b = TrayItem::create(tray.get(), KIT::NONE);
    EXPECT_EQ(tray->getItemCount(), 2);
    // Items created one after another get consecutive ids.
    EXPECT_EQ(b->id, a->id + 1);
    EXPECT_EQ(tray->getItem(1).get(), b.get());
    expectError(KIT::ERROR_INDEX_OUT_OF_BOUNDS, [&] { tray->getItem(2); });
    // With two items, index 2 is out of range for getItem, and index 3 is out of range for
    // createItem.
    expectError(KIT::ERROR_INDEX_OUT_OF_BOUNDS, [&] { tray->createItem(a.get(), 3); });
    a->setToolTipText(std::string(200, 'x'));
    // The item keeps all 200 characters, although the record's szTip field holds fewer.
    EXPECT_EQ(a->getToolTipText().size(), 200u) << "the item keeps the whole text";
    // A bitmap becomes an icon the item owns; an icon is used as it is.
    Ref<graphics::Image> bitmap = graphics::Image::withSize(display.get(), 16, 16);
    a->setImage(bitmap);
    EXPECT_EQ(a->getImage().get(), bitmap.get());
    bitmap->dispose();
    // An image that has been disposed is refused with ERROR_ARGUMENT_NOT_VALID.
    expectError(KIT::ERROR_ARGUMENT_NOT_VALID, [&] { a->setImage(bitmap); });
    a->setImage(nullptr);
    a->setVisible(false);
    const int id = a->id;
    a->setVisible(true);
    EXPECT_EQ(a->id, id) << "hiding and showing keeps the icon";
    a->dispose();
    EXPECT_EQ(tray->getItemCount(), 1);
    EXPECT_EQ(tray->getItem(0).get(), b.get());
    b->dispose();
    EXPECT_EQ(tray->getItemCount(), 0);
}

// Disposing the tray runs first's Dispose listener, which creates a further item during the
// disposal. That late item must be disposed as well.
TEST_F(TrayItemTest, ItemsMadeByDisposeListenersGoWithTheTray) {
    Ref<Tray> tray = display->getSystemTray();
    Ref<TrayItem> first = TrayItem::create(tray.get(), KIT::NONE);
    Ref<TrayItem> late;
    auto recorder = make<Recorder>();
    recorder->action = [&](Event*) {
        // The guard makes the listener create only one item, however often it is called.
        if (!late) late = TrayItem::create(tray.get(), KIT::NONE);
    };
    first->addListener(KIT::Dispose, recorder.get());
    tray->dispose();
    ASSERT_TRUE(late);
    EXPECT_TRUE(late->isDisposed());
    // Once the tray is disposed, getSystemTray hands out a new tray.
    EXPECT_NE(display->getSystemTray().get(), tray.get());
}

TEST_F(TrayItemTest, ARestartedTaskBarGetsTheIconsBackAsTheyWere) {
    Ref<Tray> tray = display->getSystemTray();
    Ref<TrayItem> item = TrayItem::create(tray.get(), KIT::NONE);
    item->setToolTipText("tip");
    item->setVisible(false);
    auto events = make<Recorder>();
    for (EventType type : {KIT::Show, KIT::Hide}) item->addListener(type, events.get());
    // TaskbarCreatedMessage is sent to the hidden window as the shell does after the taskbar
    // restarts. Items are expected to be restored in their current state.
    SendMessageW(display->hwndMessage, Display::TaskbarCreatedMessage, 0, 0);
    pump(display.get());
    EXPECT_TRUE(events->types.empty()) << "the hidden item stays hidden without events";
    EXPECT_FALSE(item->getVisible());
    EXPECT_EQ(item->getToolTipText(), "tip");
    // An image the application disposed after giving it cannot come back;
    // the restart goes on without it.
    Ref<graphics::Image> image = graphics::Image::withSize(display.get(), 16, 16);
    item->setImage(image);
    image->dispose();
    SendMessageW(display->hwndMessage, Display::TaskbarCreatedMessage, 0, 0);
    // The image is disposed after it was given to the item, so the second restart must go on
    // without it and not throw.
    EXPECT_NO_THROW(pump(display.get()));
    EXPECT_EQ(item->getToolTipText(), "tip");
    item->dispose();
}

TEST_F(TrayItemTest, IconMessagesBecomeEvents) {
    Ref<Tray> tray = display->getSystemTray();
    Ref<TrayItem> item = TrayItem::create(tray.get(), KIT::NONE);
    auto events = make<Recorder>();
    for (EventType type : {KIT::Selection, KIT::DefaultSelection, KIT::MenuDetect})
        item->addListener(type, events.get());
    struct Case {
        LPARAM message;
        EventType type;
    } cases[] = {{WM_LBUTTONDOWN, KIT::Selection},
                 {WM_LBUTTONDBLCLK, KIT::DefaultSelection},
                 {WM_RBUTTONDBLCLK, KIT::DefaultSelection},
                 {WM_RBUTTONUP, KIT::MenuDetect}};
    for (const auto& c : cases) {
        // The recorder is cleared before each case, so the comparison sees only that message's
        // events.
        events->types.clear();
        post(item.get(), c.message);
        EXPECT_EQ(events->types, std::vector<EventType>{c.type}) << c.message;
    }

    Ref<ToolTip> balloon = ToolTip::create(shell.get(), KIT::BALLOON);
    item->setToolTip(balloon.get());
    auto tipEvents = make<Recorder>();
    for (EventType type : {KIT::Show, KIT::Hide, KIT::Selection}) balloon->addListener(type, tipEvents.get());
    post(item.get(), 0x402);  // balloon shown
    EXPECT_TRUE(balloon->getVisible());
    post(item.get(), 0x405);  // balloon clicked
    EXPECT_FALSE(balloon->getVisible());
    // The balloon reports Show, then Hide, then Selection: the click hides the balloon before its
    // Selection arrives.
    EXPECT_EQ(tipEvents->types, (std::vector<EventType>{KIT::Show, KIT::Hide, KIT::Selection}));

    item->dispose();
    events->types.clear();
    // A message naming the disposed item's id is posted directly. It must produce no event.
    PostMessageW(display->hwndMessage, Display::MSG_TRAYICON, static_cast<WPARAM>(item->id), WM_LBUTTONDOWN);
    pump(display.get());
    EXPECT_TRUE(events->types.empty()) << "a removed icon sends nothing";
    // Disposing the item also clears the balloon's link to it.
    EXPECT_EQ(balloon->item, nullptr);
}

}  // namespace
}  // namespace kit::widgets::test
