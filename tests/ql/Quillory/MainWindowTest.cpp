// The main window in this process, on a small catalog of its own, with the
// browser stand-in in its pane: the log's status line, the page's context
// menu, the menus, what a selection shows, selections that arrive while a
// page is being built, a missing record, a broken reseller address and, last,
// a browser that has ended.
//
// One window serves the whole suite: the browser pane is one per process.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "SmallCatalog.h"
#include "StandIn.h"
#include "support/TimeScale.h"
#include "kit/KIT.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/Runnable.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/MenuItem.h"
#include "kit/widgets/Shell.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeItem.h"
#include "kitx/ui/viewers/TreeViewer.h"
#include "ql/Fixture.h"
#include "ql/Quillory/MainWindow.h"
#include "ql/extends/TreeViewerSoftsContentProvider.h"
#include "ql/subwindow/Browser.h"
#include "ql/subwindow/TreeViewerSofts.h"
#include "ql/utils.h"
#include "vexa/sys/win32/Process.h"
#include "vexa/sys/win32/com/Init.h"

namespace {

using kit::kithelper::Ref;
using kit::widgets::TreeItem;
using ql::Quillory::MainWindow;
namespace Browser = ql::subwindow::Browser;
namespace TreeViewerSofts = ql::subwindow::TreeViewerSofts;

struct MainWindowTest : ::testing::Test {
    static void SetUpTestSuite() {
        kit::internal::win32::OS::initialize();
        vexa::sys::win32::com::Init::initialize();
        ASSERT_EQ(qltest::registerStandin(), 0);
        qltest::freshAppData("program-window");
        qltest::writeCatalogSql(qltest::kSmallCatalog);
        // "Video" lists Clip, then 300 films, each with a home address.
        qltest::writeCatalogSql(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
            " INSERT INTO Quillory_softs (name, keyword, homeUrl, home, attribute, belongto, total)"
            " SELECT printf('Film%03d', i), 'film', printf('http://film%03d.example.com/', i),"
            " printf('Shows film %03d.', i), 'publish', printf('Video | Film%03d', i), '1' FROM n;");
        window() = kitx::ui::window::Window::construct<MainWindow>();
        window()->setBlockOnOpen(false);
        window()->open();
        // No event has run yet: the window shows before the browser starts.
        shownBeforeBrowser() = window()->getShell()->isVisible() && !Browser::window();
        window()->startBrowser();
        ASSERT_TRUE(pumpUntil([] { return window()->pagePane->settled(); })) << "no start page";
    }
    static void TearDownTestSuite() {
        if (window()) {
            EXPECT_TRUE(window()->close());
            window() = nullptr;
        }
        qltest::endStandin();
    }
    static Ref<MainWindow>& window() {
        static Ref<MainWindow> w;
        return w;
    }
    static bool& shownBeforeBrowser() {
        static bool shown = false;
        return shown;
    }
    static kit::widgets::Tree* tree() { return window()->treeViewer->getTree(); }
    // Runs the window's event loop until `done` (at most `ms`; by default as
    // long as the browser's process may take to start on a loaded seat).
    static bool pumpUntil(const std::function<bool()>& done, DWORD ms = qltest::scaledMs(20000)) {
        auto display = kit::widgets::Display::getCurrent();
        for (const DWORD end = GetTickCount() + ms; GetTickCount() < end && !done();)
            if (!display->readAndDispatch()) Sleep(5);
        return done();
    }
    static void pumpFor(DWORD ms) {
        pumpUntil([] { return false; }, ms);
    }
    // A real key press, the window in front with the tree's keyboard focus.
    static void press(WORD key, WORD held = 0) {
        HWND shell = window()->getShell()->topHandle();
        SetForegroundWindow(shell);
        // A key sent to a window that is not in front goes elsewhere: say so
        // rather than later that the key did nothing.
        EXPECT_TRUE(pumpUntil([shell] { return GetForegroundWindow() == shell; }, 2000))
            << "the window is not in front; the key would be lost";
        tree()->setFocus();
        std::vector<INPUT> input;
        const auto push = [&input](WORD vk, DWORD flags) {
            if (!vk) return;
            INPUT i{};
            i.type = INPUT_KEYBOARD;
            i.ki.wVk = vk;
            i.ki.dwFlags = flags;
            input.push_back(i);
        };
        push(held, 0);
        push(key, 0);
        push(key, KEYEVENTF_KEYUP);
        push(held, KEYEVENTF_KEYUP);
        SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
    }

    // The item of that name below parent (the top level for null), its
    // parent opened through the tree's own handler.
    static Ref<TreeItem> item(TreeItem* parent, const std::string& name) {
        if (parent && !parent->getExpanded()) {
            tree()->setSelection(parent);
            TreeViewerSofts::toggleExpanded(*window()->catalogTree);
        }
        std::string seen;
        for (auto& i : parent ? parent->getItems() : tree()->getItems()) {
            if (i->getText() == name) return i;
            seen += "[" + i->getText() + "]";
        }
        ADD_FAILURE() << name << " not among " << seen << (parent ? " below " + parent->getText() : "");
        return nullptr;
    }
    // Selects the item as a new choice of the user (also when it was the
    // row answered last) and waits until the pane shows what it asked for.
    static void select(TreeItem* item, bool wait = true) {
        tree()->setSelection(item);
        window()->catalogTree->answeredOnce = false;
        TreeViewerSofts::showSelection(*window()->catalogTree);
        if (wait) {
            EXPECT_TRUE(pumpUntil([] { return window()->pagePane->settled(); })) << "the pane did not settle";
        }
    }
    // What the browser stand-in was asked, one request a line.
    static std::string browserRequests() {
        IWebBrowser2* browser = Browser::create();
        if (!browser) return {};
        VARIANT value;
        VariantInit(&value);
        BSTR name = SysAllocString(L"standin.log");
        std::string log;
        if (SUCCEEDED(browser->GetProperty(name, &value)) && value.vt == VT_BSTR)
            log = kit::internal::win32::OS::fromWide(value.bstrVal);
        SysFreeString(name);
        VariantClear(&value);
        return log;
    }
    // The text the browser shows.
    static std::string page() {
        HWND edit = FindWindowExW(Browser::window(), nullptr, L"Edit", nullptr);
        wchar_t text[4096] = {};
        DWORD_PTR copied = 0;
        SendMessageTimeoutW(edit, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &copied);
        return kit::internal::win32::OS::fromWide(text);
    }
};

// The browser's process takes seconds to start: the window does not wait
// for it, and the pane fills when it is ready.
TEST_F(MainWindowTest, TheWindowShowsBeforeTheBrowserAndThePaneFillsAfter) {
    EXPECT_TRUE(shownBeforeBrowser());
    ASSERT_NE(Browser::window(), nullptr);
    EXPECT_NE(page().find("Welcome to Quillory"), std::string::npos) << page();
    // Placed in the pane, the browser's window fills it at once (its own bars above the pane's top).
    RECT placed{};
    ASSERT_TRUE(GetWindowRect(Browser::window(), &placed));
    const auto area = window()->browserPane->getClientArea();
    EXPECT_EQ(placed.right - placed.left, area.width);
    EXPECT_EQ(placed.bottom - placed.top, area.height + 30);
}

TEST_F(MainWindowTest, TheLogsErrorsReachTheStatusLine) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ql::utils::error("disk {} full"));
    EXPECT_EQ(window()->getStatusText(), "error: disk {} full");
    EXPECT_TRUE(ql::utils::info("only on the console"));
    EXPECT_EQ(window()->getStatusText(), "error: disk {} full") << "info leaves the status line";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "error: disk {} full\ninfo: only on the console\n");
    // The line shows each '&' as itself; the text reads back as it was set.
    ql::utils::setStatusText("Audio & Music | Players && Co");
    EXPECT_EQ(window()->getStatusText(), "Audio & Music | Players && Co");
}

// The window hooks the start page's document once: a right click in the page
// asks the hook, whose answer keeps the browser's own menu closed.
TEST_F(MainWindowTest, ARightClickInThePageOpensNoContextMenu) {
    HWND page = Browser::window();
    ASSERT_NE(page, nullptr);
    PostMessageW(page, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(page), MAKELPARAM(10, 10));
    std::string log;
    for (int i = 0; i < 100 && log.find("ContextMenu ") == std::string::npos; ++i) {
        vexa::sys::win32::Process::waitPumpingMessages(50);
        log = browserRequests();
    }
    EXPECT_NE(log.find("ContextMenu cancelled\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("ContextMenu shown"), std::string::npos) << log;
}

TEST_F(MainWindowTest, MenusCarryTheActionsWithTheirAccelerators) {
    auto* bar = window()->getShell()->getMenuBar();
    ASSERT_NE(bar, nullptr);
    std::vector<std::string> menus, items;
    for (auto& m : bar->getItems()) {
        menus.push_back(m->getText());
        for (auto& i : m->getMenu()->getItems()) items.push_back(i->getText());
    }
    EXPECT_EQ(menus, (std::vector<std::string>{"&File", "&Products", "&Help"}));
    EXPECT_EQ(items,
              (std::vector<std::string>{"E&xit\tAlt+F4", "&Lumisto", "&Tessivo", "&Home\tF1", "&About\tCtrl+A"}));
    auto* shell = window()->getShell();
    EXPECT_EQ(shell->getSize().x, MainWindow::WIDTH);
    EXPECT_EQ(shell->getSize().y, MainWindow::HEIGHT);
}

TEST_F(MainWindowTest, ACategoryHidesTheButtonsAndAProgramShowsThemByItsAddresses) {
    ASSERT_EQ(tree()->getItemCount(), 3) << "the root is not shown: the first level is the top categories";
    auto audio = item(nullptr, "audio software");
    auto editors = item(audio.get(), "Editors");
    auto mixer = item(editors.get(), "Mixer");
    ASSERT_TRUE(audio && editors && mixer);

    select(mixer.get());
    EXPECT_EQ(window()->getStatusText(), "audio software | Editors | Mixer");
    EXPECT_NE(page().find("Mixes tracks."), std::string::npos) << page();
    EXPECT_TRUE(window()->downloadButton->getVisible());
    EXPECT_TRUE(window()->buyButton->getVisible());
    EXPECT_FALSE(window()->downloadButton->getEnabled()) << "no download address";
    EXPECT_FALSE(window()->buyButton->getEnabled()) << "an address of 10 characters";
    ASSERT_TRUE(ql::utils::getSelectedProgram(window()->catalogTree->selection));

    select(editors.get());
    EXPECT_EQ(window()->getStatusText(), "audio software | Editors");
    EXPECT_FALSE(window()->downloadButton->getVisible());
    EXPECT_FALSE(window()->buyButton->getVisible());
    EXPECT_NE(page().find("Mixes tracks."), std::string::npos) << "a category leaves the page";
    EXPECT_EQ(ql::utils::getSelectedProgram(window()->catalogTree->selection), nullptr);
    ASSERT_TRUE(ql::utils::getSelectedNode(window()->catalogTree->selection));
    EXPECT_EQ(ql::utils::getSelectedNode(window()->catalogTree->selection)->getPath(), "audio software | Editors");
}

// A selection made while a program's home address is shown drops that
// program's page: only the newest selection's page reaches the browser.
TEST_F(MainWindowTest, ASelectionMadeDuringAVisitDropsTheEarlierPage) {
    auto audio = item(nullptr, "audio software");
    auto tuner = item(item(audio.get(), "Players").get(), "Tuner");
    auto mixer = item(item(audio.get(), "Editors").get(), "Mixer");
    ASSERT_TRUE(tuner && mixer);
    const size_t before = browserRequests().size();
    select(tuner.get(), false);
    pumpFor(200);
    EXPECT_EQ(window()->getStatusText(), "audio software | Players | Tuner");
    select(mixer.get());
    pumpFor(ql::Quillory::PagePane::kHomeVisitMs);  // whatever Tuner's visit would still bring
    EXPECT_EQ(window()->getStatusText(), "audio software | Editors | Mixer") << "the newest selection wins";
    EXPECT_NE(page().find("Mixes tracks."), std::string::npos) << page();
    const std::string received = browserRequests().substr(before);
    EXPECT_EQ(received.find("<title>Tuner"), std::string::npos) << received;
}

// The user presses Down through a category faster than pages are built:
// each newer selection ends the older build's wait, and only the page of the
// program selected last reaches the browser.
TEST_F(MainWindowTest, FastNavigationShowsOnlyThePageOfTheLastProgram) {
    auto games = item(nullptr, "Games");
    ASSERT_TRUE(games && item(games.get(), "Go"));  // opens Games
    select(games.get());  // a category: nothing is built
    HWND treeWindow = tree()->topHandle();
    ASSERT_NE(treeWindow, nullptr);
    // Four Downs, queued as keys are while the program is busy: each row is
    // answered as its key is handled, and a run for Bridge's row again (as a
    // mouse-down delivered after) changes nothing.
    auto display = kit::widgets::Display::getCurrent();
    const size_t before = browserRequests().size();
    display->timerExec(
        0, kit::kithelper::Runnable::fromDelegate([] { TreeViewerSofts::showSelection(*window()->catalogTree); }));
    for (int i = 0; i < 4; ++i) {
        PostMessageW(treeWindow, WM_KEYDOWN, VK_DOWN, 1);
        PostMessageW(treeWindow, WM_KEYUP, VK_DOWN, static_cast<LPARAM>(0xC0000001));
    }
    auto lines = [&](const std::string& prefix) {
        std::vector<std::string> found;
        const std::string log = browserRequests().substr(before);
        for (size_t at = 0; at < log.size();) {
            size_t end = log.find('\n', at);
            if (end == std::string::npos) end = log.size();
            if (log.compare(at, prefix.size(), prefix) == 0) found.push_back(log.substr(at, end - at));
            at = end + 1;
        }
        return found;
    };
    // The program's own event loop, which delivers the tree's events.
    auto runFor = [display](DWORD ms, const std::function<bool()>& done) {
        for (const DWORD end = GetTickCount() + ms; GetTickCount() < end && !done();)
            if (!display->readAndDispatch()) Sleep(10);
    };
    runFor(10000, [&] { return !lines("Html ").empty(); });
    runFor(ql::Quillory::PagePane::kHomeVisitMs, [] { return false; });  // whatever else would still arrive

    EXPECT_EQ(window()->getStatusText(), "Games | Bridge");
    const std::string received = browserRequests().substr(before);
    EXPECT_EQ(lines("Html ").size(), 1u) << received;
    std::vector<std::string> titles;  // one a page
    for (size_t at = received.find("<title>"); at != std::string::npos; at = received.find("<title>", at + 1))
        titles.push_back(received.substr(at, received.find("</title>", at) - at));
    EXPECT_EQ(titles, std::vector<std::string>{"<title>Bridge"});
    EXPECT_NE(page().find("Plays bridge."), std::string::npos) << page();
    EXPECT_EQ(lines("Navigate http://bridge.example.com/").size(), 1u) << "Bridge's build ran once";
    const auto visits = lines("Navigate ");
    ASSERT_FALSE(visits.empty());
    EXPECT_EQ(visits.back(), "Navigate http://bridge.example.com/");
    EXPECT_TRUE(lines("Navigate about:blank").empty()) << "the pane went blank: " << received;
}

// A program another program deleted after the tree listed it is said to be
// gone, on the page and in the status line: nothing of the previous program
// stays, on the page or on its buttons, and no page of empty fields shows.
TEST_F(MainWindowTest, ADeletedProgramIsSaidToBeNoLongerInTheCatalog) {
    auto tuner = item(item(item(nullptr, "audio software").get(), "Players").get(), "Tuner");
    auto chess = item(item(nullptr, "Games").get(), "Chess");
    ASSERT_TRUE(tuner && chess);
    select(tuner.get());
    ASSERT_NE(page().find("Tunes every radio."), std::string::npos) << page();
    ASSERT_TRUE(window()->downloadButton->getEnabled() && window()->buyButton->getEnabled());
    qltest::writeCatalogSql("DELETE FROM Quillory_softs WHERE name = 'Chess';");
    testing::internal::CaptureStdout();
    select(chess.get());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(window()->getStatusText(), "error: Chess is no longer in the catalog") << log;
    EXPECT_NE(page().find("Chess is no longer in the catalog."), std::string::npos) << page();
    EXPECT_EQ(page().find("Tune"), std::string::npos) << page();
    EXPECT_EQ(page().find("Read more"), std::string::npos) << "the page of empty fields: " << page();
    EXPECT_TRUE(window()->downloadButton->getVisible() && window()->buyButton->getVisible());
    EXPECT_FALSE(window()->downloadButton->getEnabled());
    EXPECT_FALSE(window()->buyButton->getEnabled());
}

// A button press checks the address of the program selected now: only web
// addresses are opened, whatever the catalog says.
TEST_F(MainWindowTest, AButtonPressChecksTheAddressOfTheProgramSelectedNow) {
    auto clip = item(item(nullptr, "Video").get(), "Clip");
    ASSERT_TRUE(clip);
    qltest::writeCatalogSql(
        "UPDATE Quillory_softs SET downloadUrl = 'file:///C:/windows/win.ini', "
        "buyUrl = 'javascript:alert(1)' WHERE name = 'Clip';");
    TreeViewerSofts::softMap().clear();
    testing::internal::CaptureStdout();
    select(clip.get());
    EXPECT_FALSE(window()->downloadButton->getEnabled());
    EXPECT_FALSE(window()->buyButton->getEnabled());
    window()->onDownload(nullptr);
    window()->onBuy(nullptr);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(browserRequests().find("file:"), std::string::npos) << browserRequests();
    EXPECT_EQ(log,
              "error: not a web address, not opened: file:///C:/windows/win.ini\n"
              "error: not a web address, not opened: javascript:alert(1)\n"
              "error: not a web address, not opened: file:///C:/windows/win.ini\n"
              "error: not a web address, not opened: javascript:alert(1)\n")
        << "the page's build, then the presses";
}

// An address whose bytes are not UTF-8 (a damaged catalog field) is pressed
// as the page's link shows it, each such byte U+FFFD: the press is neither
// raised nor lost. (Buy goes to the system's browser, not pressed here.)
TEST_F(MainWindowTest, AnAddressThatIsNotTextIsOpenedAsThePageShowsIt) {
    auto clip = item(item(nullptr, "Video").get(), "Clip");
    ASSERT_TRUE(clip);
    qltest::writeCatalogSql(
        "UPDATE Quillory_softs SET "
        "downloadUrl = CAST(X'687474703A2F2F646C2E6578616D706C652E636F6D2F636C6970FF2E657865' AS TEXT), "
        "buyUrl = CAST(X'68747470733A2F2F6275792E6578616D706C652E636F6D2FC0AF' AS TEXT) WHERE name = 'Clip';");
    TreeViewerSofts::softMap().clear();
    select(clip.get());
    EXPECT_TRUE(window()->downloadButton->getEnabled());
    EXPECT_TRUE(window()->buyButton->getEnabled());
    const size_t before = browserRequests().size();
    EXPECT_NO_THROW(window()->onDownload(nullptr));
    const std::string shown = "Navigate http://dl.example.com/clip\xEF\xBF\xBD.exe\n";
    EXPECT_TRUE(pumpUntil([&] { return browserRequests().find(shown, before) != std::string::npos; }))
        << browserRequests().substr(before);
}

// Keys that move the selection while a program's home address is shown
// (PageDown twice, PageUp, Up in a long category) are each taken up at once:
// the status line names the row selected and its page follows.
TEST_F(MainWindowTest, KeysPressedDuringAVisitAreEachTakenUp) {
    auto video = item(nullptr, "Video");
    ASSERT_TRUE(video && item(video.get(), "Clip"));  // opens Video
    const auto selectedName = [] {
        auto selection = tree()->getSelection();
        return selection.empty() ? std::string() : selection.front()->getText();
    };
    select(item(video.get(), "Film001").get());
    std::string last = selectedName();
    for (WORD key : {VK_NEXT, VK_NEXT, VK_PRIOR, VK_UP}) {
        SCOPED_TRACE("key " + std::to_string(key));
        press(key);
        ASSERT_TRUE(pumpUntil([&] { return selectedName() != last; }, 3000)) << "the key did not reach the tree";
        last = selectedName();
        ASSERT_TRUE(last.starts_with("Film")) << last;
        EXPECT_EQ(window()->getStatusText(), "Video | " + last);
        EXPECT_TRUE(pumpUntil([&] { return page().find("Shows film " + last.substr(4) + ".") != std::string::npos; }))
            << page();
        EXPECT_TRUE(window()->downloadButton->getVisible());
        pumpFor(300);  // the next key comes while this row's home address is shown
    }
}

// A reseller download address of no known form is reported; the program's
// page is shown without a download, and the window stays.
TEST_F(MainWindowTest, AnUnknownResellerTrialAddressIsReportedAndThePageShown) {
    auto chess = item(item(nullptr, "Games").get(), "Chess");
    ASSERT_TRUE(chess);
    qltest::writeCatalogSql(
        "DELETE FROM Quillory_softs WHERE name = 'Chess';"
        "INSERT INTO Quillory_softs (name, keyword, homeUrl, downloadUrl, home, affiliate, vendorID, "
        "productID, attribute, belongto, total) VALUES ('Chess', 'chess', 'http://chess.example.com/', "
        "'http://dl.example.com/regnow/chess.exe', 'Plays chess.', 'regnow', '7', '8', 'publish', "
        "'Games | Chess', '2');");
    TreeViewerSofts::softMap().clear();
    testing::internal::CaptureStdout();
    // Through the tree's own Selection listeners, as a click reaches them.
    tree()->setSelection(chess.get());
    tree()->notifyListeners(kit::KIT::Selection, kit::kithelper::make<kit::widgets::Event>());
    EXPECT_TRUE(pumpUntil([] { return window()->pagePane->settled(); }));
    const std::string log = testing::internal::GetCapturedStdout();
    const std::string reported =
        "error: http://dl.example.com/regnow/chess.exe regnowTrialUrl encounter wrong downloadUrl";
    EXPECT_EQ(log, reported + "\n");
    ASSERT_NE(window()->getShell(), nullptr) << "the window is closed";
    EXPECT_EQ(window()->getStatusText(), reported);
    EXPECT_TRUE(Browser::isAlive()) << "the browser is released";
    EXPECT_NE(page().find("Plays chess."), std::string::npos) << page();
    EXPECT_EQ(page().find("Download"), std::string::npos) << page();
    EXPECT_FALSE(window()->downloadButton->getEnabled());
    EXPECT_TRUE(window()->buyButton->getEnabled()) << "the reseller's order address";
    // The button, pressed all the same, makes no trial address either.
    const std::string before = browserRequests();
    testing::internal::CaptureStdout();
    window()->onDownload(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), reported + "\n");
    EXPECT_EQ(browserRequests(), before);
}

// Last, as it ends the browser. The user closes the browser: the status line
// says so within a second, whether or not a page was asked for
// meanwhile, and again with each selection, program or category, and with a
// press of Download Now, whose page cannot be shown.
TEST_F(MainWindowTest, ABrowserThatHasEndedIsToldInTheStatusLine) {
    auto audio = item(nullptr, "audio software");
    auto players = item(audio.get(), "Players");
    auto tuner = item(players.get(), "Tuner");
    ASSERT_TRUE(tuner && item(audio.get(), "Editors"));
    select(tuner.get());
    ASSERT_NE(page().find("Tunes every radio."), std::string::npos) << page();
    ASSERT_NE(Browser::window(), nullptr);
    PostMessageW(Browser::window(), WM_CLOSE, 0, 0);
    const std::string ended = "the browser has ended; pages cannot be shown";
    EXPECT_TRUE(pumpUntil([&] { return window()->getStatusText() == "error: " + ended; }, 5000))
        << window()->getStatusText();
    // Up to Players, up to audio software, down to Players, down to Tuner.
    for (WORD key : {VK_UP, VK_UP, VK_DOWN, VK_DOWN}) {
        SCOPED_TRACE("key " + std::to_string(key));
        const std::string before = window()->getStatusText();
        press(key);
        EXPECT_TRUE(pumpUntil([&] { return window()->getStatusText() != before; }, 3000));
        pumpFor(200);
        EXPECT_TRUE(window()->getStatusText().ends_with(" - error: " + ended)) << window()->getStatusText();
    }
    ASSERT_EQ(tree()->getSelection().front()->getText(), "Tuner");
    ql::utils::setStatusText("");
    press('D', VK_MENU);
    EXPECT_TRUE(pumpUntil([&] { return window()->getStatusText() == "error: " + ended; }, 3000))
        << "Download Now said nothing: " << window()->getStatusText();
}

// After the window is closed (the Exit action, then the close box), the
// buttons' handlers and a late start of the browser do nothing, and a
// second close answers as the first.
TEST_F(MainWindowTest, AfterCloseTheHandlersAndASecondCloseDoNothing) {
    auto tuner = item(item(item(nullptr, "audio software").get(), "Players").get(), "Tuner");
    ASSERT_TRUE(tuner);
    select(tuner.get(), false);
    ASSERT_TRUE(window()->close());
    EXPECT_NO_THROW(window()->onDownload(nullptr));
    EXPECT_NO_THROW(window()->onBuy(nullptr));
    EXPECT_NO_THROW(window()->startBrowser());
    pumpFor(200);
    EXPECT_TRUE(window()->close());
    EXPECT_EQ(window()->getShell(), nullptr);
    EXPECT_EQ(window()->getStatusText(), "");
}

}  // namespace
