#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "kit/KIT.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/EventTable.h"
#include "kit/widgets/Listener.h"

using namespace kit;
using namespace kit::widgets;

namespace {

// Records its name into a shared log and runs an optional action.
class Probe : public Object, public Listener {
public:
    Probe(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
    void handleEvent(Event* e) override {
        log->push_back(name);
        if (action) action(e);
    }
    std::vector<std::string>* log;
    std::string name;
    std::function<void(Event*)> action;
};

struct TableFixture : ::testing::Test {
    Ref<Probe> probe(const std::string& name) { return make<Probe>(&log, name); }
    void send(EventType type) {
        Event e;
        e.type = type;
        table.sendEvent(&e);
    }
    EventTable table;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(TableFixture, DeliversInRegistrationOrderByType) {
    auto a = probe("a"), b = probe("b"), c = probe("c");
    table.hook(KIT::Selection, a.get());
    table.hook(KIT::Dispose, b.get());
    table.hook(KIT::Selection, c.get());
    send(KIT::Selection);
    EXPECT_EQ(log, (Log{"a", "c"}));
    EXPECT_TRUE(table.hooks(KIT::Dispose));
    EXPECT_FALSE(table.hooks(KIT::Paint));
    EXPECT_EQ(table.getListeners(KIT::Selection), (std::vector<Listener*>{a.get(), c.get()}));
    EXPECT_TRUE(table.getListeners(KIT::Paint).empty());
    EXPECT_TRUE(EventTable().getListeners(KIT::Paint).empty());
}

TEST_F(TableFixture, TypeZeroStopsAndAChangedTypeRedirects) {
    auto a = probe("a"), b = probe("b"), c = probe("c");
    a->action = [](Event* e) { e->type = KIT::Dispose; };
    table.hook(KIT::Selection, a.get());
    table.hook(KIT::Selection, b.get());  // skipped: the type changed before its slot
    table.hook(KIT::Dispose, c.get());
    send(KIT::Selection);
    EXPECT_EQ(log, (Log{"a", "c"}));

    log.clear();
    b->action = [](Event* e) { e->type = EventType::None; };
    auto d = probe("d");
    EventTable t2;
    t2.hook(KIT::Modify, b.get());
    t2.hook(KIT::Modify, d.get());
    Event e;
    e.type = KIT::Modify;
    t2.sendEvent(&e);
    EXPECT_EQ(log, (Log{"b"}));
}

TEST_F(TableFixture, HookAndUnhookDuringSend) {
    auto a = probe("a"), b = probe("b"), c = probe("c"), late = probe("late");
    // a unhooks b (not yet reached) and hooks a new listener for the same type.
    a->action = [&](Event*) {
        table.unhook(KIT::Selection, b.get());
        table.hook(KIT::Selection, late.get());
    };
    table.hook(KIT::Selection, a.get());
    table.hook(KIT::Selection, b.get());
    table.hook(KIT::Selection, c.get());
    send(KIT::Selection);
    EXPECT_EQ(log, (Log{"a", "c", "late"}));
    // The send compacted the table: a, c, late in order, then free slots.
    EXPECT_EQ(table.size(), 3);
    EXPECT_EQ(table.getListeners(KIT::Selection), (std::vector<Listener*>{a.get(), c.get(), late.get()}));
    EXPECT_EQ(table.typeAt(3), EventType::None);
}

TEST_F(TableFixture, NewHookLandsAfterLastUsedSlotNotInAHole) {
    auto a = probe("a"), b = probe("b"), c = probe("c"), d = probe("d");
    table.hook(KIT::Show, a.get());
    table.hook(KIT::Show, b.get());
    table.hook(KIT::Show, c.get());
    std::vector<EventType> typesDuringSend;
    a->action = [&](Event*) {
        table.unhook(KIT::Show, b.get());
        table.hook(KIT::Hide, d.get());
        for (int i = 0; i < table.capacity(); i++) typesDuringSend.push_back(table.typeAt(i));
    };
    send(KIT::Show);
    EXPECT_EQ(typesDuringSend, (std::vector<EventType>{KIT::Show, EventType::None, KIT::Show, KIT::Hide}));
    EXPECT_EQ(table.size(), 3);
    EXPECT_EQ(table.typeAt(2), KIT::Hide);
}

TEST_F(TableFixture, GrowsByFourAndRemovesOutsideASendByShifting) {
    std::vector<Ref<Probe>> probes;
    for (int i = 0; i < 5; i++) {
        probes.push_back(probe(std::to_string(i)));
        table.hook(KIT::Arm, probes.back().get());
    }
    EXPECT_EQ(table.capacity(), 8);
    table.unhook(KIT::Arm, probes[2].get());
    EXPECT_EQ(table.capacity(), 8);
    for (int i = 0; i < 4; i++) EXPECT_EQ(table.typeAt(i), KIT::Arm);
    for (int i = 4; i < 8; i++) EXPECT_EQ(table.typeAt(i), EventType::None);
    send(KIT::Arm);
    EXPECT_EQ(log, (Log{"0", "1", "3", "4"}));
}

TEST_F(TableFixture, SameListenerTwiceIsCalledTwiceAndUnhookedOnce) {
    auto a = probe("a");
    table.hook(KIT::Help, a.get());
    table.hook(KIT::Help, a.get());
    send(KIT::Help);
    EXPECT_EQ(log.size(), 2u);
    table.unhook(KIT::Help, a.get());
    EXPECT_EQ(table.size(), 1);
    table.unhook(KIT::Paint, a.get());  // no such pair: nothing
    EXPECT_EQ(table.size(), 1);
}

TEST_F(TableFixture, AThrowingListenerLeavesTheTableConsistent) {
    auto a = probe("a"), b = probe("b"), c = probe("c");
    a->action = [&](Event*) {
        table.unhook(KIT::Close, c.get());
        throw std::runtime_error("boom");
    };
    table.hook(KIT::Close, a.get());
    table.hook(KIT::Close, b.get());
    table.hook(KIT::Close, c.get());
    EXPECT_THROW(send(KIT::Close), std::runtime_error);
    // The pending compaction ran on the way out; a later send works normally.
    EXPECT_EQ(table.size(), 2);
    a->action = nullptr;
    log.clear();
    send(KIT::Close);
    EXPECT_EQ(log, (Log{"a", "b"}));
}

TEST_F(TableFixture, KeepsObjectListenersAliveEvenWhenTheyUnhookThemselves) {
    std::vector<std::string> seen;
    {
        auto self = Listener::dgListener([&](Event* e) { seen.push_back("dg" + testing::PrintToString(e->type)); });
        table.hook(KIT::Modify, self.get());
    }
    Listener* only = table.getListeners(KIT::Modify).at(0);
    auto remover = Listener::dgListener([&, only](Event*) { table.unhook(KIT::Modify, only); });
    table.hook(KIT::Modify, remover.get());
    send(KIT::Modify);
    send(KIT::Modify);
    EXPECT_EQ(seen, (std::vector<std::string>{"dg24"}));
}

TEST(EventTest, FreshEventAndBounds) {
    Event e;
    EXPECT_TRUE(e.doit);
    EXPECT_EQ(e.toString(), "Event {type=0 {null} time=0 data={null} x=0 y=0 width=0 height=0 detail=0}");
    e.setBounds(graphics::Rectangle(1, 2, 3, 4));
    graphics::Rectangle r = e.getBounds();
    EXPECT_EQ(r.x + r.y * 10 + r.width * 100 + r.height * 1000, 4321);
}

// Event types and style bits were both plain numbers, so a style bit passed
// where a type belongs compiled and registered for some unrelated event. The
// table and the record take a type and refuse every other number (the
// widget's and the display's calls: WidgetTest).
using StyleBit = decltype(KIT::BORDER);
template <class T>
concept TableHooks = requires(EventTable& table, T type) {
    table.hook(type, nullptr);
};
template <class T>
concept TableUnhooks = requires(EventTable& table, T type) {
    table.unhook(type, nullptr);
};
template <class T>
concept TableLists = requires(const EventTable& table, T type) {
    table.getListeners(type);
};
template <class T>
concept RecordTakes = requires(Event& event, T type) {
    event.type = type;
};
static_assert(TableHooks<EventType> && !TableHooks<StyleBit>);
static_assert(TableUnhooks<EventType> && !TableUnhooks<StyleBit>);
static_assert(TableLists<EventType> && !TableLists<StyleBit>);
static_assert(RecordTakes<EventType> && !RecordTakes<StyleBit>);
static_assert(!std::is_convertible_v<int, EventType> && !std::is_convertible_v<EventType, int>);

TEST(EventTest, TypesPrintAsTheirNumbers) {
    EXPECT_EQ(testing::PrintToString(KIT::Selection), "13");
    EXPECT_EQ(testing::PrintToString(EventType::None), "0");
    EXPECT_EQ(testing::PrintToString(EventType{2999}), "2999");
}
