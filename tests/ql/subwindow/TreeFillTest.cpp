// The catalog tree in a real window while the passes over the categories
// and the programs run ahead: the window answers meanwhile, shows the first
// level once the categories have arrived, and the rows that wait for
// programs, an opened one included, fill in when their pass ends.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "../../kit/widgets/WidgetTestSupport.h"
#include "kit/kithelper/Runnable.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/Listener.h"
#include "kit/widgets/Shell.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeItem.h"
#include "kit/layout/FillLayout.h"
#include "kitx/ui/viewers/TreeViewer.h"
#include "ql/Fixture.h"
#include "ql/extends/TreeViewerSoftsContentProvider.h"
#include "ql/subwindow/HeldKeys.h"
#include "ql/subwindow/TreeViewerSofts.h"

namespace {

using kit::KIT;
using kit::kithelper::make;
using kit::kithelper::Ref;
using kit::widgets::TreeItem;
using kit::widgets::test::WidgetFixture;
using Clock = std::chrono::steady_clock;

std::vector<std::string> texts(const std::vector<Ref<TreeItem>>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i->getText());
    return out;
}

struct TreeFillTest : WidgetFixture {
    // Dispatches messages until `done` holds, for ten seconds at most.
    template <typename Done>
    bool dispatchUntil(Done done) {
        for (auto end = Clock::now() + std::chrono::seconds(10); Clock::now() < end;) {
            if (done()) return true;
            if (!display->readAndDispatch()) Sleep(5);
        }
        return done();
    }
    Ref<TreeItem> topItem(kit::widgets::Tree& tree, const std::string& name) {
        for (auto& i : tree.getItems())
            if (i->getText() == name) return i;
        ADD_FAILURE() << name;
        return nullptr;
    }
};

TEST_F(TreeFillTest, TheWindowAnswersWhileTheProgramsAreReadAndTheOpenRowFillsWhenTheyArrive) {
    qltest::freshAppData("tree-fill");
    qltest::writeSampleCatalog();
    auto db = make<ql::DB>();
    // The pass is held at its end until released (five seconds at most).
    std::promise<void> release;
    db->setReadAheadHold([released = release.get_future().share()] { released.wait_for(std::chrono::seconds(5)); });
    db->readProgramsAhead();
    shell->setLayout(make<kit::layout::FillLayout>());
    auto viewer = kitx::ui::viewers::TreeViewer::create(shell.get(), KIT::VIRTUAL | KIT::BORDER | KIT::V_SCROLL);
    auto context = make<ql::subwindow::TreeViewerSofts::TreeContext>();
    context->viewer = viewer.get();
    ql::subwindow::TreeViewerSofts::createTreeViewerSofts(context);
    shell->layout();
    shell->open();
    auto* tree = viewer->getTree();

    bool posted = false;
    display->asyncExec(kit::kithelper::Runnable::fromDelegate([&] { posted = true; }));
    ASSERT_TRUE(dispatchUntil([&] { return posted; }));
    EXPECT_TRUE(db->readingPrograms()) << "the window waited for the pass";
    // The first level, from the categories, once their pass has ended.
    ASSERT_TRUE(dispatchUntil([&] { return tree->getItemCount() == 12; })) << tree->getItemCount();
    EXPECT_TRUE(db->readingPrograms());
    auto fonts = topItem(*tree, "Font Collections");
    auto games = topItem(*tree, "Games");
    ASSERT_TRUE(fonts && games);
    EXPECT_EQ(games->getItemCount(), 1) << "a closed category of sub-categories: its plus sign";
    EXPECT_EQ(fonts->getItemCount(), 1) << "a category whose programs are not read yet: its plus sign";
    auto node = kit::kithelper::cast<ql::extends::GuiNode>(fonts->getData());
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->childrenUnknown());

    // Opened meanwhile, as the control opens a row at a click on its plus sign.
    auto expand = make<kit::widgets::Event>();
    expand->item = fonts;
    tree->notifyListeners(KIT::Expand, expand);
    fonts->setExpanded(true);
    kit::widgets::test::pump(display.get());
    EXPECT_TRUE(db->readingPrograms());
    EXPECT_EQ(fonts->getItemCount(), 0) << "no program is shown before the pass ends";

    release.set_value();
    const auto expected = qltest::programsByTotal("Font Collections");
    ASSERT_GT(expected.size(), 1u);
    EXPECT_TRUE(dispatchUntil([&] { return fonts->getItemCount() == static_cast<int>(expected.size()); }))
        << fonts->getItemCount();
    EXPECT_FALSE(node->childrenUnknown());
    EXPECT_TRUE(fonts->getExpanded());
    EXPECT_EQ(texts(fonts->getItems()), expected);
    shell->dispose();
    db->close();
    ql::extends::TreeViewerSoftsContentProvider::root() = nullptr;
}

// What the tree's handlers ask of the window: only the status line is
// kept (the log's, as the window shows it).
struct StatusHost final : ql::subwindow::TreeViewerSofts::ITreeHost {
    void setDownloadEnabled(bool) override {}
    void setBuyEnabled(bool) override {}
    bool visitHomeUrl(const std::string&) override { return true; }
    void setProgramButtonsVisible(bool) override {}
    std::string getStatusText() override { return status.lines.empty() ? std::string() : status.lines.back(); }
    void newSelection(bool) override {}
    void showPage(const std::string&) override {}
    qltest::StatusCapture status;
};

// The tree of the sample catalog in a window in front, with the keyboard,
// "Video" selected, while the programs' pass is held at its end: the first
// level is there, every category of programs waits.
struct TreeKeysTest : TreeFillTest {
    virtual void writeCatalog() { qltest::writeSampleCatalog(); }
    void SetUp() override {
        TreeFillTest::SetUp();
        qltest::freshAppData("tree-keys");
        writeCatalog();
        db = make<ql::DB>();
        db->setReadAheadHold([released = release.get_future().share()] { released.wait_for(std::chrono::seconds(5)); });
        db->readProgramsAhead();
        shell->setLayout(make<kit::layout::FillLayout>());
        viewer = kitx::ui::viewers::TreeViewer::create(shell.get(), KIT::VIRTUAL | KIT::BORDER | KIT::V_SCROLL);
        context = make<ql::subwindow::TreeViewerSofts::TreeContext>();
        context->viewer = viewer.get();
        context->host = &host;
        // The selection as the window reads it (a key's selection reads its row).
        context->selection = {viewer.get(), [tree = viewer->getTree()]() -> Ref<kit::kithelper::Object> {
                                  auto selection = tree->getSelection();
                                  return selection.empty() ? nullptr : Ref<kit::kithelper::Object>(selection.front());
                              }};
        ql::subwindow::TreeViewerSofts::createTreeViewerSofts(context);
        shell->layout();
        shell->open();
        tree = viewer->getTree();
        ASSERT_TRUE(dispatchUntil([&] { return tree->getItemCount() == 12; })) << tree->getItemCount();
        video = topItem(*tree, "Video");
        ASSERT_TRUE(video);
        tree->setSelection(video.get());
        HWND front = shell->topHandle();
        SetForegroundWindow(front);
        ASSERT_TRUE(dispatchUntil([&] { return GetForegroundWindow() == front; }));
        tree->setFocus();
    }
    void TearDown() override {
        letPassEnd();
        if (shell && !shell->isDisposed()) shell->dispose();
        if (db) db->close();
        ql::extends::TreeViewerSoftsContentProvider::root() = nullptr;
        TreeFillTest::TearDown();
    }
    // Real key presses, all at once.
    static void press(std::initializer_list<WORD> keys) {
        std::vector<INPUT> input;
        for (WORD key : keys)
            for (DWORD flags : {DWORD{0}, DWORD{KEYEVENTF_KEYUP}}) {
                INPUT i{};
                i.type = INPUT_KEYBOARD;
                i.ki.wVk = key;
                i.ki.dwFlags = flags;
                input.push_back(i);
            }
        ASSERT_EQ(SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT)), input.size());
    }
    void letPassEnd() {
        if (!released) release.set_value();
        released = true;
    }
    void dispatchFor(int ms) {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        dispatchUntil([&] { return Clock::now() > until; });
    }
    std::string selected() {
        auto selection = tree->getSelection();
        return selection.empty() ? std::string("nothing") : selection.front()->getText();
    }

    StatusHost host;
    Ref<ql::DB> db;
    std::promise<void> release;
    bool released = false;
    Ref<kitx::ui::viewers::TreeViewer> viewer;
    Ref<ql::subwindow::TreeViewerSofts::TreeContext> context;
    kit::widgets::Tree* tree = nullptr;
    Ref<TreeItem> video;
};

// Two holds of one thread: the first ending by its destructor (a tree gone
// without stopping it) leaves the second holding its window's keys until it
// hands them on.
TEST_F(TreeFillTest, AHoldThatEndsLeavesTheOtherHoldsOfItsThreadHolding) {
    shell->open();
    auto other = kit::widgets::Shell::create(display.get(), KIT::SHELL_TRIM);
    other->setBounds(420, 10, 200, 200);
    other->open();
    int keys = 0;
    const auto count = kit::widgets::Listener::dgListener([&keys](kit::widgets::Event*) { ++keys; });
    shell->addListener(KIT::KeyDown, count.get());  // a key handed on goes to the window with the keyboard
    other->addListener(KIT::KeyDown, count.get());
    bool waiting = true;
    auto first = ql::subwindow::HeldKeys::hold(shell->getHandle(), [] { return true; });
    auto second = ql::subwindow::HeldKeys::hold(other->getHandle(), [&waiting] { return waiting; });
    first = nullptr;
    ASSERT_TRUE(PostMessageW(other->getHandle(), WM_KEYDOWN, 'A', 1));
    const auto until = Clock::now() + std::chrono::milliseconds(300);
    dispatchUntil([&] { return Clock::now() > until; });
    EXPECT_EQ(keys, 0) << "the key was not held";
    waiting = false;
    second->handOn();
    EXPECT_TRUE(dispatchUntil([&] { return keys == 1; })) << keys << " keys arrived";
    second->stop();
    other->dispose();
}

// Right opens "Video", Down goes to "Media Players", whose programs are not
// read yet, Right opens that and Down twice goes to its second program. The
// keys after the second Right wait for the programs and then act as the user
// meant them, never on the rows past the opened one.
TEST_F(TreeKeysTest, KeysPressedOnARowWhoseProgramsAreReadAheadActOnThemOnceTheyArrive) {
    press({VK_RIGHT, VK_DOWN, VK_RIGHT, VK_DOWN, VK_DOWN});
    dispatchFor(500);
    ASSERT_TRUE(db->readingPrograms());
    EXPECT_TRUE(video->getExpanded());
    EXPECT_EQ(selected(), "Media Players") << "a key went past the row opened before its programs";

    letPassEnd();
    const auto expected = qltest::programsByTotal("Video | Media Players");
    ASSERT_GT(expected.size(), 2u);
    auto players = video->getItem(0);
    EXPECT_TRUE(dispatchUntil([&] { return players->getExpanded() && selected() == expected[1]; }))
        << "open: " << players->getExpanded() << ", selected: " << selected();
}

// The pass ends, but the row still cannot get its programs (another program
// now holds the catalog locked): the keys wait no longer and act on the tree
// as it is; the row opens once the catalog is free.
TEST_F(TreeKeysTest, KeysWaitNoLongerThanThePassTheyWaitFor) {
    press({VK_RIGHT, VK_DOWN, VK_RIGHT, VK_DOWN});
    dispatchFor(500);
    ASSERT_EQ(selected(), "Media Players");
    sqlite3* locker = nullptr;
    ASSERT_EQ(sqlite3_open(qltest::catalogPath().c_str(), &locker), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(locker, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    letPassEnd();
    EXPECT_TRUE(dispatchUntil([&] { return !db->readingPrograms() && selected() == "Video Editing"; }))
        << "the key is still held: " << selected();
    auto players = video->getItem(0);
    EXPECT_FALSE(players->getExpanded());
    EXPECT_EQ(sqlite3_exec(locker, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(locker);
    EXPECT_TRUE(dispatchUntil([&] { return players->getExpanded(); })) << "the row opened once the catalog was free";
}

// Right, Down, Right open "Media Players" while its programs are still being
// read: the status line says so while they are, and says the category alone
// once they have arrived.
TEST_F(TreeKeysTest, TheStatusLineStopsSayingTheProgramsAreReadWhenTheyArrive) {
    press({VK_RIGHT, VK_DOWN, VK_RIGHT});
    dispatchFor(500);
    ASSERT_TRUE(db->readingPrograms());
    ASSERT_EQ(selected(), "Media Players");
    EXPECT_EQ(host.getStatusText(),
              std::string("Video | Media Players - ") + ql::subwindow::TreeViewerSofts::kReadingPrograms);

    letPassEnd();
    auto players = video->getItem(0);
    ASSERT_TRUE(dispatchUntil([&] { return !db->readingPrograms() && players->getExpanded(); }))
        << "the category did not open";
    dispatchFor(100);
    EXPECT_EQ(host.getStatusText(), "Video | Media Players");
}

// "Video | Media Players" holds 600 programs more than the sample's, far
// more than the window shows.
struct LargeCategoryTest : TreeKeysTest {
    void writeCatalog() override {
        qltest::writeSampleCatalog();
        qltest::writeCatalogSql(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600)"
            " INSERT INTO Quillory_softs (name, keyword, home, attribute, belongto, total)"
            " SELECT printf('Player%03d', i), 'player', 'Plays.', 'publish',"
            " printf('Video | Media Players | Player%03d', i), '1' FROM n;");
    }
};

// The same keys on a category of hundreds of programs: once they have
// arrived it opens with only the rows the tree shows made, as a category
// whose programs were there opens, not all of them.
TEST_F(LargeCategoryTest, ACategoryOpenedWhileItsProgramsAreReadMakesOnlyTheRowsItShows) {
    press({VK_RIGHT, VK_DOWN, VK_RIGHT});
    dispatchFor(500);
    ASSERT_TRUE(db->readingPrograms());
    ASSERT_EQ(selected(), "Media Players");
    auto players = video->getItem(0);
    auto node = kit::kithelper::cast<ql::extends::GuiNode>(players->getData());
    ASSERT_TRUE(node);

    letPassEnd();
    const auto expected = qltest::programsByTotal("Video | Media Players");
    ASSERT_GT(expected.size(), 600u);
    ASSERT_TRUE(dispatchUntil([&] { return players->getExpanded(); })) << "the category did not open";
    dispatchFor(300);  // the rows it shows ask for their programs as they are painted
    EXPECT_EQ(players->getItemCount(), static_cast<int>(expected.size()));
    // The rows that fit in the tree, and the one its bottom edge cuts.
    const int shown = tree->getClientArea().height / tree->getItemHeight() + 1;
    size_t made = 0;
    for (const auto& child : node->loadedChildren()) made += child ? 1 : 0;
    EXPECT_GT(made, 0u) << "no program row was filled";
    EXPECT_LE(made, static_cast<size_t>(shown)) << "program rows made for a tree that shows " << shown;
    EXPECT_EQ(players->getItem(0)->getText(), expected[0]);
}

}  // namespace
