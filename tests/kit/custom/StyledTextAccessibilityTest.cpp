// The styled text as an accessibility client sees it, through the object its
// window hands out.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleacc.h>

#include <string>

#include "../accessibility/AccessibleClient.h"
#include "../widgets/WidgetTestSupport.h"
#include "kit/accessibility/Accessible.h"
#include "kit/custom/StyledText.h"
#include "kit/widgets/Canvas.h"
#include "kit/widgets/Label.h"
#include "kit/internal/win32/Com.h"

namespace kit::custom {
namespace {

using kit::internal::win32::ComRef;
using widgets::test::WidgetFixture;

using kit_test::takeBstr;
// Tests what an accessibility client sees of a StyledText through the object that
// AccessibleObjectFromWindow returns for the widget's client area. The mnemonic rules are checked
// on their own first, through stripMnemonic and findMnemonic. The same rules then show up through
// the client object: the label created just before the widget gives its name and keyboard
// shortcut, the tool tip gives its help, and the read-only and enabled settings give its state.
// Each query passes self() as the child to ask about.
VARIANT self() { return kit_test::accSelf(); }

// Doubled ampersands are kept and skipped, and a trailing one marks nothing. The mnemonic comes
// back in lowercase: "&Name:" gives n. In the last case the character after the ampersand takes
// two bytes and comes back as one lowercase code point.
TEST(StyledTextMnemonics, TheFirstSingleAmpersandMarksTheMnemonic) {
    struct Case {
        std::string text;
        std::string stripped;
        char32_t mnemonic;
    } const cases[] = {
        {"&Name:", "Name:", U'n'},
        {"Fish && &Chips", "Fish && Chips", U'c'},
        {"A && B", "A && B", 0},
        {"ends&", "ends&", 0},
        {"", "", 0},
        {"x&\xC3\x89t\xC3\xA9", "x\xC3\x89t\xC3\xA9", U'\u00E9'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StyledText::stripMnemonic(c.text), c.stripped) << c.text;
        EXPECT_EQ(StyledText::findMnemonic(c.text), c.mnemonic) << c.text;
    }
}

struct StyledTextAccessibility : WidgetFixture {
    // A failed lookup is recorded as a test failure, but an empty reference is still returned, so
    // callers assert on it before use.
    ComRef<IAccessible> client(StyledText* text) {
        ComRef<IAccessible> acc;
        EXPECT_EQ(AccessibleObjectFromWindow(reinterpret_cast<HWND>(text->getHandle()), OBJID_CLIENT,
                                             accessibility::AccessibleInterfaceId, acc.putVoid()),
                  S_OK);
        return acc;
    }
};

TEST_F(StyledTextAccessibility, NameAndShortcutComeFromTheLabelBefore) {
    auto label = widgets::Label::create(shell.get(), 0);
    label->setText("&Name:");
    auto text = StyledText::create(shell.get(), 0);
    text->setText("the value");
    text->setToolTipText("helpful");
    ComRef<IAccessible> acc = client(text.get());
    ASSERT_TRUE(acc);
    BSTR b = nullptr;
    ASSERT_EQ(acc->get_accName(self(), &b), S_OK);
    EXPECT_EQ(takeBstr(b), L"Name:");
    ASSERT_EQ(acc->get_accKeyboardShortcut(self(), &b), S_OK);
    EXPECT_EQ(takeBstr(b), L"Alt+n");
    ASSERT_EQ(acc->get_accValue(self(), &b), S_OK);
    EXPECT_EQ(takeBstr(b), L"the value");
    ASSERT_EQ(acc->get_accHelp(self(), &b), S_OK);
    EXPECT_EQ(takeBstr(b), L"helpful");
    VARIANT role;
    VariantInit(&role);
    ASSERT_EQ(acc->get_accRole(self(), &role), S_OK);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_TEXT);
    // A doubled ampersand is no mnemonic: the name keeps it and there is no shortcut.
    label->setText("A && B");
    // The same client object is asked again after the label changes, so the name is worked out on
    // each query.
    ASSERT_EQ(acc->get_accName(self(), &b), S_OK);
    EXPECT_EQ(takeBstr(b), L"A && B");
    // Reset so that a call that writes nothing leaves a null, which takeBstr reports as "<null>".
    b = nullptr;
    // The result code is left unchecked; only the missing string matters here.
    acc->get_accKeyboardShortcut(self(), &b);
    EXPECT_EQ(takeBstr(b), L"<null>");
}

// Without a tip the help is what the standard object answers (that of a
// canvas, which adds no answers of its own); a tip set and removed again
// gives it back.
TEST_F(StyledTextAccessibility, WithoutATipTheHelpIsTheStandardAnswer) {
    auto text = StyledText::create(shell.get(), 0);
    auto plain = widgets::Canvas::create(shell.get(), 0);
    ComRef<IAccessible> acc = client(text.get());
    ComRef<IAccessible> standard;
    ASSERT_EQ(AccessibleObjectFromWindow(reinterpret_cast<HWND>(plain->getHandle()), OBJID_CLIENT,
                                         accessibility::AccessibleInterfaceId, standard.putVoid()),
              S_OK);
    ASSERT_TRUE(acc && standard);
    // Joins the result code and the string into one value, so the standard object's answer
    // compares in one step whatever its code is; S_OK with a tip gives "0 helpful".
    const auto help = [](IAccessible* object) {
        BSTR b = nullptr;
        const HRESULT code = object->get_accHelp(self(), &b);
        return std::to_wstring(code) + L" " + takeBstr(b);
    };
    const std::wstring expected = help(standard.get());
    EXPECT_EQ(help(acc.get()), expected);
    text->setToolTipText("helpful");
    EXPECT_EQ(help(acc.get()), L"0 helpful");
    // An empty tip counts as no tip.
    text->setToolTipText("");
    EXPECT_EQ(help(acc.get()), expected);
}

TEST_F(StyledTextAccessibility, AReadOnlyDisabledWidgetIsReadOnlyAndNotFocusable) {
    shell->open();
    auto text = StyledText::create(shell.get(), KIT::READ_ONLY);
    text->setEnabled(false);
    ComRef<IAccessible> acc = client(text.get());
    ASSERT_TRUE(acc);
    VARIANT state;
    VariantInit(&state);
    ASSERT_EQ(acc->get_accState(self(), &state), S_OK);
    // The state is a bit mask, so each flag is tested on its own.
    EXPECT_TRUE(state.lVal & STATE_SYSTEM_READONLY);
    EXPECT_FALSE(state.lVal & STATE_SYSTEM_FOCUSABLE);
    // The state is asked of the same object again, so it follows the widget's current settings.
    text->setEnabled(true);
    text->setEditable(true);
    ASSERT_EQ(acc->get_accState(self(), &state), S_OK);
    EXPECT_FALSE(state.lVal & STATE_SYSTEM_READONLY);
    EXPECT_TRUE(state.lVal & STATE_SYSTEM_FOCUSABLE);
}

}  // namespace
}  // namespace kit::custom
