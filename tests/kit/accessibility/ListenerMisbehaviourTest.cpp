// Listeners that do what an answer should not: dispose the control they
// answer for, or throw. The client gets an answer it can use, and nothing the
// standard object handed over (a text, an object) is left behind in its out
// arguments.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleacc.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "AccessibleClient.h"
#include "kit/accessibility/ACC.h"
#include "kit/accessibility/Accessible.h"
#include "kit/accessibility/AccessibleControlListener.h"
#include "kit/accessibility/AccessibleListener.h"
#include "kit/internal/win32/Com.h"
#include "kit/widgets/Button.h"
#include "kit/widgets/Text.h"
#include "kit/widgets/WidgetTestSupport.h"

using namespace kit;
using namespace kit::accessibility;
using namespace kit::widgets;
using namespace kit::widgets::test;
using kit::internal::win32::ComRef;

namespace {

ComRef<IAccessible> clientOf(Control* c) {
    ComRef<IAccessible> acc;
    EXPECT_EQ(AccessibleObjectFromWindow(c->getHandle(), OBJID_CLIENT, AccessibleInterfaceId, acc.putVoid()), S_OK);
    return acc;
}

// Runs `act` for every control query and every text query.
struct Acting final : Object, AccessibleControlAdapter, AccessibleAdapter {
    std::function<void()> act;
    void run(AccessibleControlEvent*) { act(); }
    void getChildAtPoint(AccessibleControlEvent* e) override { run(e); }
    void getFocus(AccessibleControlEvent* e) override { run(e); }
    void getSelection(AccessibleControlEvent* e) override { run(e); }
    void getValue(AccessibleControlEvent* e) override { run(e); }
    void getDescription(AccessibleEvent*) override { act(); }
};

struct ListenerMisbehaviour : WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        OleInitialize(nullptr);
        shell->open();
        pump(display.get());
    }
    void TearDown() override {
        WidgetFixture::TearDown();
        OleUninitialize();
    }
};

}  // namespace

// A hit test whose listener disposes the control and names no child: the
// standard object went with the control, so the object is disconnected.
TEST_F(ListenerMisbehaviour, AHitTestListenerThatDisposesTheControlLeavesItDisconnected) {
    Ref<Button> button = Button::create(shell.get(), KIT::PUSH);
    button->setBounds(5, 5, 80, 30);
    auto acting = make<Acting>();
    acting->act = [&] { button->dispose(); };
    button->getAccessible()->addAccessibleControlListener(acting.get());
    ComRef<IAccessible> acc = clientOf(button.get());
    ASSERT_TRUE(acc);
    RECT r{};
    GetWindowRect(button->getHandle(), &r);
    VARIANT at;
    VariantInit(&at);
    EXPECT_EQ(acc->accHitTest(r.left + 2, r.top + 2, &at), CO_E_OBJNOTCONNECTED);
    EXPECT_EQ(at.vt, VT_EMPTY);
    EXPECT_TRUE(button->isDisposed());
    BSTR name = nullptr;
    EXPECT_EQ(acc->get_accName(kit_test::accSelf(), &name), CO_E_OBJNOTCONNECTED);
}

// A listener that throws fails the query; what the standard object had put
// in the out argument is let go and the argument left empty.
TEST_F(ListenerMisbehaviour, AThrowingListenerLeavesNothingInTheOutArguments) {
    Ref<Text> text = Text::create(shell.get(), KIT::SINGLE | KIT::BORDER);
    text->setText("typed");
    text->setBounds(5, 40, 120, 24);
    Ref<Button> button = Button::create(shell.get(), KIT::PUSH);
    button->setBounds(5, 5, 80, 30);
    button->setFocus();
    pump(display.get());
    auto throwing = make<Acting>();
    throwing->act = [] { throw std::runtime_error("listener failed"); };
    shell->getAccessible()->addAccessibleControlListener(throwing.get());
    text->getAccessible()->addAccessibleControlListener(throwing.get());
    text->getAccessible()->addAccessibleListener(throwing.get());
    ComRef<IAccessible> ofShell = clientOf(shell.get());
    ComRef<IAccessible> ofText = clientOf(text.get());
    ASSERT_TRUE(ofShell && ofText);

    // The shell's standard object answers the focused button as an object.
    VARIANT focus;
    VariantInit(&focus);
    EXPECT_EQ(ofShell->get_accFocus(&focus), E_FAIL);
    EXPECT_EQ(focus.vt, VT_EMPTY);
    VARIANT selection;
    VariantInit(&selection);
    EXPECT_EQ(ofShell->get_accSelection(&selection), E_FAIL);
    EXPECT_EQ(selection.vt, VT_EMPTY);

    struct TextCase {
        const char* name;
        std::function<HRESULT(BSTR*)> query;
    };
    const TextCase texts[] = {
        {"value", [&](BSTR* out) { return ofText->get_accValue(kit_test::accSelf(), out); }},
        {"description", [&](BSTR* out) { return ofText->get_accDescription(kit_test::accSelf(), out); }},
    };
    for (const TextCase& c : texts) {
        SCOPED_TRACE(c.name);
        BSTR out = nullptr;
        EXPECT_EQ(c.query(&out), E_FAIL);
        EXPECT_EQ(out, nullptr) << kit_test::takeBstr(out).size();
    }
}
