#include <gtest/gtest.h>

#include <string>

#include "TestControl.h"
#include "kit/KIT.h"
#include "kit/events/KeyEvent.h"
#include "kit/events/KeyListener.h"
#include "kit/events/PaintEvent.h"
#include "kit/events/PaintListener.h"
#include "kit/events/SelectionAdapter.h"
#include "kit/events/SelectionEvent.h"
#include "kit/events/ShellAdapter.h"
#include "kit/events/ShellEvent.h"
#include "kit/events/TraverseEvent.h"
#include "kit/events/TraverseListener.h"
#include "kit/events/TreeEvent.h"
#include "kit/events/TreeListener.h"
#include "kit/events/ExpandEvent.h"
#include "kit/events/ExpandListener.h"
#include "kit/events/VerifyEvent.h"
#include "kit/events/VerifyListener.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/exceptions.h"
#include "kit/widgets/EventTable.h"
#include "kit/widgets/TypedListener.h"

using namespace kit;
using namespace kit::events;
using namespace kit::widgets;
using testing_support::TestControl;

namespace {

struct TypedFixture : ::testing::Test {
    void SetUp() override {
        internal::win32::OS::initialize();
        display = Display::newDisplay();
        control = TestControl::open(display.get());
    }
    void TearDown() override {
        control->close();
        display->dispose();
    }
    // Sends an event of `type` from the control through a typed wrapper.
    Event send(internal::KITEventListener* listener, int type, const std::function<void(Event&)>& fill = {}) {
        Event e;
        e.type = type;
        e.widget = control.get();
        e.display = display.get();
        e.time = 7;
        if (fill) fill(e);
        auto wrapper = make<TypedListener>(listener);
        EventTable table;
        table.hook(type, wrapper.get());
        table.sendEvent(&e);
        return e;
    }
    Ref<Display> display;
    Ref<TestControl> control;
};

class Verifier : public Object, public VerifyListener {
public:
    void verifyText(VerifyEvent* e) override {
        seen = e->text;
        e->text = "replaced";
        e->doit = false;
        e->keyCode = 99;  // not one of the fields that flow back
    }
    std::string seen;
};

class Selector : public SelectionAdapter {
public:
    void widgetSelected(SelectionEvent* e) override { change(e); }
    void widgetDefaultSelected(SelectionEvent* e) override { change(e); }
    static void change(SelectionEvent* e) {
        e->x = 11;
        e->y = 12;
        e->doit = false;
        e->detail = 13;
    }
};

class Both : public Object, public TreeListener, public ExpandListener {
public:
    void treeCollapsed(TreeEvent*) override { log += "treeCollapsed "; }
    void treeExpanded(TreeEvent*) override { log += "treeExpanded "; }
    void itemCollapsed(ExpandEvent*) override { log += "itemCollapsed "; }
    void itemExpanded(ExpandEvent*) override { log += "itemExpanded "; }
    std::string log;
};

class Keys : public Object, public KeyListener, public TraverseListener {
public:
    void keyPressed(KeyEvent* e) override {
        text = e->toString();
        e->doit = false;
    }
    void keyReleased(KeyEvent*) override {}
    void keyTraversed(TraverseEvent* e) override {
        e->detail = KIT::TRAVERSE_TAB_NEXT;
        e->doit = false;
    }
    std::string text;
};

}  // namespace

TEST_F(TypedFixture, AnswersFlowBackOnlyThroughTheirListedFields) {
    auto v = make<Verifier>();
    Event e = send(v.get(), KIT::Verify, [](Event& ev) { ev.text = "typed"; ev.keyCode = 5; });
    EXPECT_EQ(v->seen, "typed");
    EXPECT_EQ(e.text, "replaced");
    EXPECT_FALSE(e.doit);
    EXPECT_EQ(e.keyCode, 5);

    auto s = make<Selector>();
    e = send(s.get(), KIT::Selection);
    EXPECT_EQ(e.x, 11);
    EXPECT_EQ(e.y, 12);
    EXPECT_FALSE(e.doit);
    EXPECT_EQ(e.detail, 0);
    e = send(s.get(), KIT::DefaultSelection);  // cannot veto, changes nothing
    EXPECT_EQ(e.x, 0);
    EXPECT_TRUE(e.doit);

    auto k = make<Keys>();
    e = send(k.get(), KIT::Traverse, [](Event& ev) { ev.detail = KIT::TRAVERSE_ESCAPE; });
    EXPECT_EQ(e.detail, KIT::TRAVERSE_TAB_NEXT);
    EXPECT_FALSE(e.doit);
}

TEST_F(TypedFixture, ExpandGoesToTheTreeListenerOnlyAndForeignTypesDoNothing) {
    auto both = make<Both>();
    send(both.get(), KIT::Expand);
    send(both.get(), KIT::Collapse);
    EXPECT_EQ(both->log, "treeExpanded treeCollapsed ");
    for (int type : {33, KIT::SetData, KIT::EraseItem}) send(both.get(), type);
    EXPECT_EQ(both->log, "treeExpanded treeCollapsed ");
}

TEST_F(TypedFixture, KeyEventTextAndNullSource) {
    auto k = make<Keys>();
    Event e = send(k.get(), KIT::KeyDown, [](Event& ev) { ev.character = u'a'; ev.keyCode = 97; });
    EXPECT_FALSE(e.doit);
    EXPECT_EQ(k->text, control->toString() + "{time=7 data=null character=a keyCode=97 stateMask=0 doit=true}");

    Event orphan;
    orphan.type = KIT::KeyDown;
    auto wrapper = make<TypedListener>(k.get());
    k->text.clear();
    EXPECT_THROW(wrapper->handleEvent(&orphan), kithelper::IllegalArgumentException);
    EXPECT_TRUE(k->text.empty());
}

TEST_F(TypedFixture, UnhookTypedRemovesTheWrapperOfExactlyThatListener) {
    auto one = make<Selector>(), two = make<Selector>();
    auto w1 = make<TypedListener>(one.get());
    auto w2 = make<TypedListener>(two.get());
    EventTable table;
    table.hook(KIT::Selection, w1.get());
    table.hook(KIT::Selection, w2.get());
    table.unhookTyped(KIT::Selection, two.get());
    ASSERT_EQ(table.getListeners(KIT::Selection).size(), 1u);
    EXPECT_EQ(table.getListeners(KIT::Selection)[0], w1.get());

    int closed = 0;
    auto delegator = make<ShellDelegator>(nullptr, [&](ShellEvent* e) { closed++; e->doit = false; }, nullptr,
                                          nullptr, nullptr);
    Event e = send(delegator.get(), KIT::Close);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(e.doit);
    send(delegator.get(), KIT::Activate);  // no delegate: nothing
}
