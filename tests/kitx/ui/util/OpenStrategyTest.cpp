// The open strategy over a real table: selection at once, open on a default
// selection, post-selection once the event is handled, and after a pause only
// for the last of a burst of plain arrow-key selections.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "kit/events/SelectionAdapter.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableItem.h"
#include "kit/widgets/WidgetTestSupport.h"
#include "kitx/ui/util/OpenStrategy.h"

namespace {

using kit::KIT;
using kit::kithelper::make;
using kit::kithelper::Ref;
using kit::widgets::Event;
using kit::widgets::Table;
using kit::widgets::TableItem;
using kit::widgets::test::pump;
using kitx::ui::util::OpenStrategy;

// One log of every stream, in arrival order.
struct Log {
    std::vector<std::string> lines;
    // Each line is followed by one space, so every expected string ends in a space: {"sel:b",
    // "post:b"} joins to "sel:b post:b ".
    std::string joined() const {
        std::string s;
        for (const auto& l : lines) s += l + " ";
        return s;
    }
};

// Logs a selection under its own stream tag, but logs a default selection as "default:" whatever
// the stream.
class Recorder : public kit::events::SelectionAdapter {
public:
    Recorder(Log* log, std::string stream) : log_(log), stream_(std::move(stream)) {}
    void widgetSelected(kit::events::SelectionEvent* e) override { log_->lines.push_back(stream_ + ":" + name(e)); }
    void widgetDefaultSelected(kit::events::SelectionEvent* e) override { log_->lines.push_back("default:" + name(e)); }
    // Gives "-" for an event without an item, "gone" for a disposed item, and otherwise the row's
    // text; the cast assumes every item comes from the table.
    static std::string name(kit::events::SelectionEvent* e) {
        if (!e->item) return "-";
        return e->item->isDisposed() ? "gone" : static_cast<TableItem*>(e->item.get())->getText();
    }

private:
    Log* log_;  // non-owning: the test's
    std::string stream_;
};

class OpenRecorder : public kitx::ui::util::IOpenEventListener {
public:
    explicit OpenRecorder(Log* log) : log_(log) {}
    void handleOpen(kit::events::SelectionEvent* e) override { log_->lines.push_back("open:" + Recorder::name(e)); }

private:
    Log* log_;  // non-owning: the test's
};

struct OpenStrategyTest : kit::widgets::test::WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        // A SINGLE table with rows "a".."d" at indices 0..3, so row 1 logs as "b" and row 3 as
        // "d".
        table = Table::create(shell.get(), KIT::SINGLE);
        for (const char* name : {"a", "b", "c", "d"}) TableItem::create(table.get(), 0)->setText(name);
        strategy = OpenStrategy::create(table.get());
        strategy->addSelectionListener(make<Recorder>(&log, "sel").get());
        strategy->addPostSelectionListener(make<Recorder>(&log, "post").get());
        strategy->addOpenListener(make<OpenRecorder>(&log));
    }
    // Builds a synthetic event and fires it straight at the table; row -1 leaves the item unset,
    // as the key events need.
    void send(kit::EventType type, int row, int keyCode = 0, int stateMask = 0) {
        auto e = make<Event>();
        if (row >= 0) e->item = table->getItem(row);
        e->keyCode = keyCode;
        e->stateMask = stateMask;
        e->button = 1;
        table->notifyListeners(type, e);
    }
    // Dispatches until the log has `lines` lines or three seconds pass.
    bool waitFor(size_t lines) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (log.lines.size() < lines && std::chrono::steady_clock::now() < end) {
            if (!display->readAndDispatch()) Sleep(10);
        }
        return log.lines.size() >= lines;
    }
    Ref<Table> table;
    Ref<OpenStrategy> strategy;
    Log log;
};

TEST_F(OpenStrategyTest, DoubleClickSelectsOpensAndPostsOnceHandled) {
    // The mouse-down comes first, so this selection is a click and not keyboard navigation.
    send(KIT::MouseDown, 1);
    send(KIT::Selection, 1);
    send(KIT::DefaultSelection, 1);
    EXPECT_EQ(log.joined(), "sel:b default:b open:b ");  // the post waits for the event to be handled
    pump(display.get());
    EXPECT_EQ(log.joined(), "sel:b default:b open:b post:b ");
}

TEST_F(OpenStrategyTest, ArrowBurstPostsOnlyTheLastSelectionAfterAPause) {
    const auto start = std::chrono::steady_clock::now();
    // Three ARROW_DOWN presses, each followed by a selection of rows 1, 2 and 3 (b, c, d).
    for (int row = 1; row <= 3; ++row) {
        send(KIT::KeyDown, -1, KIT::ARROW_DOWN);
        send(KIT::Selection, row);
    }
    pump(display.get());
    // The immediate pump delivers only the three direct selections; the post is still held back by
    // the delay.
    EXPECT_EQ(log.joined(), "sel:b sel:c sel:d ");
    ASSERT_TRUE(waitFor(4));
    // Allows 50 ms of slack below POST_SELECTION_DELAY for timer resolution.
    EXPECT_GE(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(OpenStrategy::POST_SELECTION_DELAY - 50));
    pump(display.get());
    // The earlier selections b and c never get a post.
    EXPECT_EQ(log.joined(), "sel:b sel:c sel:d post:d ");
}

// Not plain arrow navigation: the post follows at once.
TEST_F(OpenStrategyTest, ShiftArrowsAndClicksAreNotDelayed) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> keys;  // key code, state mask before the selection
        bool clickAfterKeys;
    };
    const Case cases[] = {
        {"shift held", {{KIT::ARROW_DOWN, KIT::SHIFT}}, false},
        {"a click after arrows", {{KIT::ARROW_DOWN, 0}}, true},
        {"another key", {{KIT::ARROW_DOWN, 0}, {'x', 0}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is cleared for each case, because one fixture and its table serve all three.
        log.lines.clear();
        for (auto [key, mask] : c.keys) send(KIT::KeyDown, -1, key, mask);
        if (c.clickAfterKeys) send(KIT::MouseDown, 2);
        send(KIT::Selection, 2);
        pump(display.get());
        EXPECT_EQ(log.joined(), "sel:c post:c ");
    }
}

TEST_F(OpenStrategyTest, EventsOfADisposedItemAreDropped) {
    auto e = make<Event>();
    e->item = table->getItem(0);
    table->getItem(0)->dispose();
    // The item is disposed before either notification, so the selection and any open are dropped,
    // while the default selection still reaches a recorder.
    table->notifyListeners(KIT::Selection, e);
    table->notifyListeners(KIT::DefaultSelection, e);
    pump(display.get());
    EXPECT_EQ(log.joined(), "default:gone ");  // only the default selection has no item check
}

}  // namespace
