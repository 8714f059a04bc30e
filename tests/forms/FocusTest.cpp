/*
 * Tests keyboard focus and the form features built on it: tab and arrow walks, mnemonics, accept
 * and cancel buttons, shortcuts, modal dialogs, owned and MDI forms, opacity and the menu bar. The
 * Focus fixture builds a shown form with a row of three buttons. Most tests then post keys or
 * window messages, pump the queue, and read which control holds the system focus through
 * controlOfWindowOrAncestor. Modifier keys are faked by giving Control::setKeyStateReader a
 * function in place of the real key state, so the tests do not depend on the physical keyboard.
 */
#include "FormsTestSupport.h"

#include <thread>

#include "forms/base/FormsException.h"
#include "forms/button/Button.h"
#include "forms/label/Label.h"
#include "forms/textbox/TextBox.h"

using namespace forms;
using button::Button;
using control::Control;
using form::Form;
using formstest::Counter;
using formstest::postKey;
using formstest::pump;

namespace {

// A key-state reader that reports only Shift as held: 0x8000 is the high "key down" bit of a Win32
// key-state value, and every other key reads 0, meaning up.
SHORT shiftDown(int vk) { return vk == VK_SHIFT ? static_cast<SHORT>(0x8000) : 0; }
// Reports Control and Shift both held at once, so one reader call answers for both modifiers.
SHORT ctrlShiftDown(int vk) { return (vk == VK_SHIFT || vk == VK_CONTROL) ? static_cast<SHORT>(0x8000) : 0; }

// The Kit references keep the form and its three buttons alive until the fixture ends, after the
// test body has run.
class Focus : public formstest::FormsTest {
protected:
    // A shown form with three push buttons in a row, the first focused.
    enum class Refocus : uint8_t { IfLost, Never };
    // Buttons sit at x = 10, 100 and 190, each 80 wide with 10-pixel gaps, and are labelled "A",
    // "B" and "C" in tab order. Refocus::Never leaves the focus as the form's own loading chose
    // it, for the test that checks that choice.
    void makeRow(Refocus refocus = Refocus::IfLost) {
        form = shownForm();
        for (int i = 0; i < 3; ++i) {
            buttons[i] = kit::make<Button>();
            buttons[i]->setBounds(10 + 90 * i, 10, 80, 23);
            buttons[i]->setText(std::string(1, static_cast<char>('A' + i)));
            form->controls().add(buttons[i].get());
        }
        form->show();
        pump();
        if (refocus == Refocus::IfLost && !GetFocus()) {  // another program's window took the activation
            formstest::activate(*form);
            form->focusControl(*buttons[0]);
        }
    }
    // Goes through the ancestor lookup, so a focused child window inside a control still counts as
    // that control.
    Control* focused() { return Control::controlOfWindowOrAncestor(GetFocus()); }
    kit::Ref<Form> form;
    kit::Ref<Button> buttons[3];
};

}  // namespace

// Button 1 is disabled, so Tab from 0 lands on 2. Tab from 2 wraps to 0. Shift+Tab from 0 goes
// back to 2, and Right from 2 wraps forward to 0.
TEST_F(Focus, LoadingFocusesTheFirstTabStopAndTabWalksTheOrderSkippingDisabledControls) {
    makeRow(Refocus::Never);
    EXPECT_EQ(focused(), buttons[0].get());  // by the form's own first selection
    buttons[1]->setEnabled(false);
    postKey(GetFocus(), VK_TAB);
    EXPECT_EQ(focused(), buttons[2].get());
    postKey(GetFocus(), VK_TAB);  // wraps
    EXPECT_EQ(focused(), buttons[0].get());
    // With Shift reported down, the same Tab key becomes a backward step. Clearing the reader
    // afterwards keeps the fake Shift away from the arrow-key step below.
    Control::setKeyStateReader(&shiftDown);
    postKey(GetFocus(), VK_TAB);
    EXPECT_EQ(focused(), buttons[2].get());
    Control::setKeyStateReader(nullptr);
    // Arrow keys walk the selectable controls the same way.
    postKey(GetFocus(), VK_RIGHT);
    EXPECT_EQ(focused(), buttons[0].get());
}

TEST_F(Focus, TheWalkStopsOrWrapsAtTheEnds) {
    makeRow();
    struct Case {
        int start;
        bool forward, wrap;
        int expected;  // -1: the focus stays where it was
    };
    // Traced: from the last button forward with wrap lands on 0, and without wrap it stays on 2.
    // From the middle, one step forward gives 2 and one step back gives 0. From the first,
    // backward with wrap gives 2, and without wrap it stays on 0.
    const Case cases[] = {{2, true, true, 0},   {2, true, false, -1}, {1, true, false, 2},
                          {1, false, false, 0}, {0, false, true, 2},  {0, false, false, -1}};
    for (const Case& c : cases) {
        form->focusControl(*buttons[c.start]);
        ASSERT_EQ(focused(), buttons[c.start].get());
        // The two middle arguments are true in every case; only the direction and the wrap flag
        // change between cases.
        form->selectNextControl(buttons[c.start].get(), c.forward, true, true, c.wrap);
        Control* want = c.expected < 0 ? buttons[c.start].get() : buttons[c.expected].get();
        EXPECT_EQ(focused(), want) << "from " << c.start << (c.forward ? " forward" : " backward")
                                   << (c.wrap ? " wrapping" : "");
    }
}

// The box and its inner button come after buttons[2] in the order, so forward from 2 first reaches
// the inner button. Once the box is hidden, the same step skips the box and wraps to buttons[0].
TEST_F(Focus, AHiddenContainerHidesItsChildrenFromTheWalk) {
    makeRow();
    kit::Ref<Control> box = kit::make<Control>();
    box->setBounds(10, 50, 200, 50);
    form->controls().add(box.get());
    kit::Ref<Button> inner = kit::make<Button>();
    box->controls().add(inner.get());
    form->focusControl(*buttons[2]);
    form->selectNextControl(buttons[2].get(), true, true, true, true);
    EXPECT_EQ(focused(), inner.get());
    box->setVisible(false);
    form->focusControl(*buttons[2]);
    form->selectNextControl(buttons[2].get(), true, true, true, true);
    EXPECT_EQ(focused(), buttons[0].get());
}

TEST_F(Focus, AContainerShownWithoutAFocusFocusesItsOwnFirstTabStop) {
    makeRow();
    kit::Ref<Control> box = kit::make<Control>();
    box->setBounds(10, 50, 200, 50);
    box->setVisible(false);
    form->controls().add(box.get());
    kit::Ref<Button> inner = kit::make<Button>();
    box->controls().add(inner.get());
    pump();
    // Clearing the focus first means that showing the box has no existing focus to keep. The
    // assertion proves the clear took effect before the real check.
    SetFocus(nullptr);
    ASSERT_EQ(GetFocus(), nullptr);
    box->setVisible(true);  // the walk runs inside the box, not from the form's first button
    EXPECT_EQ(focused(), inner.get());
}

// A plain STATIC window made directly with CreateWindowExW as a 5x5 child of button 1. Focusing it
// must count as button 1 being focused, while its neighbour button 0 reads unfocused.
TEST_F(Focus, FocusedCountsAForeignChildWindowForItsControl) {
    makeRow();
    HWND foreign = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, buttons[1]->handle(), nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    SetFocus(foreign);
    EXPECT_TRUE(buttons[1]->focused());
    EXPECT_FALSE(buttons[0]->focused());
    // The test made this window itself, so it destroys it itself.
    DestroyWindow(foreign);
}

namespace {
// c is the character typed, text is the label text, and match is whether that character should
// select the label.
struct MnemonicCase {
    char32_t c;
    const char* text;
    bool match;
};
// Taking the array by reference lets each test pass a fixed list of cases with N deduced. A
// failure reports the label text of the case that failed.
template <size_t N>
void expectMnemonics(const MnemonicCase (&cases)[N]) {
    for (const MnemonicCase& k : cases) EXPECT_EQ(Control::isMnemonic(k.c, k.text), k.match) << k.text;
}
}  // namespace

// "&&" is a literal ampersand, so in "Save && &As" the marked letter is A, not s. A trailing '&'
// marks nothing. In "&Ab &Bc" only the first marker counts, so 'b' fails. ASCII letters match in
// either case.
TEST(Mnemonics, OnlyTheFirstSingleAmpersandMarksTheLetter) {
    const MnemonicCase cases[] = {{U'c', "&Continue", true},
                                  {U'C', "&Continue", true},
                                  {U'q', "&Quit", true},
                                  {U't', "Cu&t", true},
                                  {U'x', "&Undo", false},
                                  {U'a', "Save && &As", true},
                                  {U's', "Save && &As", false},
                                  {U'a', "Trailing&", false},
                                  {U'n', "None", false},
                                  {U'b', "&Ab &Bc", false},
                                  {U'\u00e9', "&\u00e9t\u00e9", true}};
    expectMnemonics(cases);
}

// The key brings the letter in whichever case the Shift state gave it.
TEST(Mnemonics, LettersOutsideAsciiMatchInEitherCase) {
    // The two e's with different accents stay different letters, not two cases of one letter. The
    // last case is a character beyond 16 bits, which char32_t holds as one code point.
    const MnemonicCase cases[] = {{U'\u0444', "&\u0424\u0430\u0439\u043b", true},  // Alt+small ef, "&File" in Cyrillic
                                  {U'\u0424', "&\u0444\u0430\u0439\u043b", true},
                                  {U'\u00e9', "&\u00c9t\u00e9", true},
                                  {U'\u00c9', "&\u00e9t\u00e9", true},
                                  {U'\u00e8', "&\u00c9t\u00e9", false},
                                  {U'\u0444', "&\u0425", false},
                                  {U'\U0001D400', "&\U0001D400x", true}};
    expectMnemonics(cases);
}

TEST(Modifiers, ComeFromTheKeyState) {
    // The fake reader reports Control and Shift down, and the test expects 0x30000 back. The
    // reader is cleared before the test ends so the fake state does not carry into later tests.
    Control::setKeyStateReader(&ctrlShiftDown);
    EXPECT_EQ(Control::modifierKeys(), 0x30000u);
    Control::setKeyStateReader(nullptr);
}

// The controls are added as other, label, box, so the control after the label is the text box. The
// focus starts on other, so any move to the box can only come from the mnemonic.
TEST_F(Focus, ALabelsMnemonicMovesTheFocusToTheControlAfterIt) {
    auto f = shownForm();
    kit::Ref<label::Label> label = kit::make<label::Label>();
    label->setText("&Name");
    label->setBounds(10, 10, 60, 20);
    kit::Ref<textbox::TextBox> box = kit::make<textbox::TextBox>();
    box->setBounds(80, 10, 100, 23);
    kit::Ref<Button> other = kit::make<Button>();
    other->setBounds(10, 50, 80, 23);
    f->controls().add(other.get());
    f->controls().add(label.get());
    f->controls().add(box.get());
    f->show();
    pump();
    if (!GetFocus()) {
        formstest::activate(*f);
        f->focusControl(*other);
    }
    ASSERT_EQ(Control::controlOfWindowOrAncestor(GetFocus()), other.get());

    // WM_SYSCHAR is the message an Alt+letter press produces.
    PostMessageW(other->handle(), WM_SYSCHAR, 'x', 0);  // matches nothing: not consumed
    pump();
    EXPECT_EQ(Control::controlOfWindowOrAncestor(GetFocus()), other.get());
    // A disabled label ignores its own letter: the focus stays on other.
    label->setEnabled(false);
    PostMessageW(other->handle(), WM_SYSCHAR, 'n', 0);
    pump();
    EXPECT_EQ(Control::controlOfWindowOrAncestor(GetFocus()), other.get());
    label->setEnabled(true);
    PostMessageW(other->handle(), WM_SYSCHAR, 'n', 0);
    pump();
    EXPECT_EQ(Control::controlOfWindowOrAncestor(GetFocus()), box.get());
    // The label answers the dialog-code query as a static control.
    EXPECT_TRUE(SendMessageW(label->handle(), WM_GETDLGCODE, 0, 0) & DLGC_STATIC);
}

TEST_F(Focus, AnAltLetterOutsideAsciiReachesTheLabelWrittenInTheOtherCase) {
    auto f = shownForm();
    kit::Ref<Button> other = kit::make<Button>();
    other->setBounds(10, 50, 80, 23);
    kit::Ref<label::Label> label = kit::make<label::Label>();
    // The capital ef is marked in the label, while the key below posts the small ef, so only a
    // case-blind match moves the focus.
    label->setText("&\u0424\u0430\u0439\u043b");  // "&File" in Cyrillic, capital ef marked
    label->setBounds(10, 10, 60, 20);
    kit::Ref<textbox::TextBox> box = kit::make<textbox::TextBox>();
    box->setBounds(80, 10, 100, 23);
    f->controls().add(other.get());
    f->controls().add(label.get());
    f->controls().add(box.get());
    f->show();
    pump();
    if (!GetFocus()) formstest::activate(*f);
    f->focusControl(*other);
    ASSERT_EQ(Control::controlOfWindowOrAncestor(GetFocus()), other.get());
    PostMessageW(other->handle(), WM_SYSCHAR, 0x0444, 0);  // Alt with the small ef
    pump();
    EXPECT_EQ(Control::controlOfWindowOrAncestor(GetFocus()), box.get());
}

// The second button counts cancel clicks; the first counts accept clicks once they are set as the
// accept and cancel buttons.
TEST_F(Focus, EnterPressesTheAcceptButtonAndEscapeTheCancelButton) {
    makeRow();
    Counter ok, cancel;
    formstest::count(buttons[0]->click, ok);
    formstest::count(buttons[1]->click, cancel);
    kit::Ref<textbox::TextBox> box = kit::make<textbox::TextBox>();
    box->setBounds(10, 50, 100, 23);
    form->controls().add(box.get());
    form->focusControl(*box);

    postKey(box->handle(), VK_ESCAPE);  // no cancel button yet: the box gets the key
    EXPECT_EQ(cancel.count, 0);
    form->setAcceptButton(buttons[0].get());
    form->setCancelButton(buttons[1].get());
    // Setting the accept button also gives it the default push-button style.
    EXPECT_TRUE(buttons[0]->style() & BS_DEFPUSHBUTTON);
    postKey(box->handle(), VK_RETURN);
    EXPECT_EQ(ok.count, 1);
    postKey(box->handle(), VK_ESCAPE);
    EXPECT_EQ(cancel.count, 1);
    EXPECT_EQ(ok.count, 1);
}

// The loop runs once for the accept button and once for the cancel button. Each is assigned, then
// removed and released, and must not be pressed afterwards by any route.
TEST_F(Focus, AnAcceptOrCancelButtonThatIsGoneLeavesNoButtonBehind) {
    makeRow();
    Counter clicks;
    for (bool accept : {true, false}) {
        kit::Ref<Button> b = kit::make<Button>();
        b->setBounds(10, 80, 80, 23);
        form->controls().add(b.get());
        formstest::count(b->click, clicks);
        if (accept)
            form->setAcceptButton(b.get());
        else
            form->setCancelButton(b.get());
        form->controls().remove(b.get());
        b = nullptr;  // the last reference: the button is gone
        // Checked before any key: a button still named here would be pressed after its end.
        ASSERT_EQ(accept ? form->acceptButton() : form->cancelButton(), nullptr) << (accept ? "accept" : "cancel");
        form->focusControl(*buttons[1]);
        postKey(buttons[1]->handle(), accept ? VK_RETURN : VK_ESCAPE);
        // Besides the key, the IDOK or IDCANCEL command and a deactivate-then-activate pair are
        // further ways a stored button could be reached. None may produce a click, and the form
        // must survive all of them.
        SendMessageW(form->handle(), WM_COMMAND, MAKEWPARAM(accept ? IDOK : IDCANCEL, 0), 0);
        SendMessageW(form->handle(), WM_ACTIVATE, WA_INACTIVE, 0);
        SendMessageW(form->handle(), WM_ACTIVATE, WA_ACTIVE, 0);
        EXPECT_EQ(clicks.count, 0);
        EXPECT_TRUE(IsWindow(form->handle()));
    }
}

// Ctrl+S calls the shortcut handler exactly once, and the button's keyDown event is never raised
// for that key.
TEST_F(Focus, ShortcutsAreCalledOncePerKeyDownAndNotDispatched) {
    makeRow();
    Counter saves, keys;
    form->addShortcut('S' | event::Keys::Control, {&saves, &Counter::hit<Form, event::FormShortcutEventArgs>});
    formstest::count(buttons[0]->keyDown, keys);
    // The reader reports only Control as down, so 'S' arrives as Ctrl+S.
    Control::setKeyStateReader([](int vk) -> SHORT { return vk == VK_CONTROL ? static_cast<SHORT>(0x8000) : 0; });
    postKey(buttons[0]->handle(), 'S');
    EXPECT_EQ(saves.count, 1);
    EXPECT_EQ(keys.count, 0);
}

// With the filter turned off, the same Ctrl+S setup calls no shortcut.
TEST_F(Focus, AFormWithoutItsMessageFilterCallsNoShortcuts) {
    auto f = shownForm();
    f->setNoMessageFilter(true);
    kit::Ref<Button> b = kit::make<Button>();
    f->controls().add(b.get());
    f->show();
    Counter saves, keys;
    f->addShortcut('S' | event::Keys::Control, {&saves, &Counter::hit<Form, event::FormShortcutEventArgs>});
    formstest::count(b->keyDown, keys);
    Control::setKeyStateReader([](int vk) -> SHORT { return vk == VK_CONTROL ? static_cast<SHORT>(0x8000) : 0; });
    postKey(b->handle(), 'S');
    EXPECT_EQ(saves.count, 0);
    EXPECT_EQ(keys.count, 1);  // the key reaches the control instead
}

// Focusing button 2 makes it the default and takes the default from the accept button. Focusing a
// text box, which is not a button, gives the default back to the accept button.
TEST_F(Focus, ClickingAButtonMakesItTheDefaultInsteadOfTheAcceptButton) {
    makeRow();
    form->setAcceptButton(buttons[0].get());
    form->focusControl(*buttons[2]);
    EXPECT_TRUE(buttons[2]->isDefault());
    EXPECT_FALSE(buttons[0]->isDefault());
    kit::Ref<textbox::TextBox> box = kit::make<textbox::TextBox>();
    box->setBounds(10, 50, 100, 23);
    form->controls().add(box.get());
    form->focusControl(*box);  // not a button: the accept button is the default again
    EXPECT_FALSE(buttons[2]->isDefault());
    EXPECT_TRUE(buttons[0]->isDefault());
}

// ----- modal dialogs -----

namespace {
// While the dialog is loading, the probe records whether the owner is enabled, then posts a click
// to the button whose dialog result ends the dialog. Posting, rather than sending, lets the click
// be handled by the dialog's own message loop.
struct DialogProbe {
    HWND owner = nullptr;
    bool ownerEnabledInside = true;
    Button* press = nullptr;
    static void onLoaded(void* self, Form*, event::EventArgs&) {
        auto* p = static_cast<DialogProbe*>(self);
        p->ownerEnabledInside = IsWindowEnabled(p->owner) != FALSE;
        PostMessageW(p->press->handle(), BM_CLICK, 0, 0);
    }
};
}  // namespace

// The owner is disabled while the dialog runs and enabled again after it. The dialog returns the
// button's result, is no longer modal or visible, and closes exactly once.
TEST_F(Focus, AModalDialogDisablesItsOwnerAndReturnsTheButtonsResult) {
    auto owner = shownForm();
    owner->show();
    auto dialog = makeForm();
    dialog->setOwner(owner.get());
    kit::Ref<Button> ok = kit::make<Button>();
    ok->setDialogResult(form::DialogResult::OK);
    dialog->controls().add(ok.get());
    DialogProbe probe{owner->handle(), true, ok.get()};
    dialog->loaded.add(&probe, &DialogProbe::onLoaded);
    Counter closed;
    formstest::count(dialog->closed, closed);

    EXPECT_EQ(dialog->showDialogCore(), form::DialogResult::OK);
    EXPECT_FALSE(probe.ownerEnabledInside);
    EXPECT_TRUE(IsWindowEnabled(owner->handle()));
    EXPECT_FALSE(dialog->modal());
    EXPECT_FALSE(IsWindowVisible(dialog->handle()));
    EXPECT_EQ(closed.count, 1);

    // An owner that was disabled before stays disabled.
    EnableWindow(owner->handle(), FALSE);
    // For the second run the click comes from visibleChanged, when the dialog becomes visible,
    // instead of from loaded.
    dialog->loaded.remove(&probe, &DialogProbe::onLoaded);
    dialog->visibleChanged.add(&probe, [](void* self, Control* f, event::EventArgs&) {
        if (f->visible()) PostMessageW(static_cast<DialogProbe*>(self)->press->handle(), BM_CLICK, 0, 0);
    });
    dialog->setDialogOwnerWindow(owner->handle());
    EXPECT_EQ(dialog->showDialogCore(), form::DialogResult::OK);
    EXPECT_FALSE(IsWindowEnabled(owner->handle()));
    // The owner is enabled again here, since the dialog run is expected to leave it disabled.
    EnableWindow(owner->handle(), TRUE);
}

// A disabled form refuses to run as a dialog. Next, the closing handler cancels the first close
// and posts a second click. The counter ends at 2 because the handler runs for both closes: the
// first bumps it to 1 and cancels, the second bumps it to 2 and lets the close happen.
TEST_F(Focus, ADisabledFormIsNoDialogAndAClosingHandlerCanKeepADialogOpen) {
    auto f = makeForm();
    f->setEnabled(false);
    EXPECT_THROW(f->showDialogCore(), base::FormsException);
    f->setEnabled(true);

    struct Keep {
        int refusals = 0;
        Button* press = nullptr;
    } keep;
    kit::Ref<Button> ok = kit::make<Button>();
    ok->setDialogResult(form::DialogResult::Yes);
    f->controls().add(ok.get());
    keep.press = ok.get();
    f->closing.add(&keep, [](void* self, Form*, event::CancelEventArgs& e) {
        auto* k = static_cast<Keep*>(self);
        if (k->refusals++ == 0) {
            e.cancel = true;  // stays open: the second press closes it
            PostMessageW(k->press->handle(), BM_CLICK, 0, 0);
        }
    });
    f->loaded.add(&keep, [](void* self, Form*, event::EventArgs&) {
        PostMessageW(static_cast<Keep*>(self)->press->handle(), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(f->showDialogCore(), form::DialogResult::Yes);
    EXPECT_EQ(keep.refusals, 2);
}

// Owned forms are listed in the order they were given their owner. A form leaves the list when it
// is disposed or its owner is set to null. a's window must also have owner as its Win32 owner.
TEST_F(Focus, OwnedFormsAreListedUntilTheirWindowGoesAndShareTheParkingWindow) {
    auto owner = shownForm();
    auto a = makeForm(), b = makeForm();
    a->setOwner(owner.get());
    b->setOwner(owner.get());
    EXPECT_EQ(owner->ownedForms(), (std::vector<Form*>{a.get(), b.get()}));
    a->createHandle();
    EXPECT_EQ(GetWindow(a->handle(), GW_OWNER), owner->handle());
    a->dispose();
    EXPECT_EQ(owner->ownedForms(), (std::vector<Form*>{b.get()}));
    b->setOwner(nullptr);
    EXPECT_TRUE(owner->ownedForms().empty());

    // Outside the taskbar and without an owner, forms hang from one hidden window.
    auto c = makeForm(), d = makeForm();
    c->setShowInTaskbar(false);
    d->setShowInTaskbar(false);
    c->createHandle();
    d->createHandle();
    // c and d have no owner and are kept out of the taskbar, so both windows are owned by the one
    // hidden parking window.
    HWND parking = application::Application::parkingWindow();
    EXPECT_EQ(GetWindow(c->handle(), GW_OWNER), parking);
    EXPECT_EQ(GetWindow(d->handle(), GW_OWNER), parking);
    EXPECT_FALSE(IsWindowVisible(parking));
}

TEST_F(Focus, OpacityMakesALayeredWindow) {
    auto f = makeForm();
    f->setOpacity(0.5);
    f->createHandle();
    EXPECT_TRUE(GetWindowLongPtrW(f->handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(f->handle(), nullptr, &alpha, &flags));
    // 0.5 × 255 = 127.5, and the test expects 127: the fraction is dropped, not rounded.
    EXPECT_EQ(alpha, 127);
    EXPECT_EQ(flags, static_cast<DWORD>(LWA_ALPHA));
    // The layered form still answers with a small icon.
    EXPECT_TRUE(SendMessageW(f->handle(), WM_GETICON, ICON_SMALL, 0));
}

TEST_F(Focus, DocumentFormsLiveInTheClientAreaOfTheirMdiParent) {
    kit::Ref<form::MdiClient> loose = kit::make<form::MdiClient>();
    // A client area not placed on a form cannot make its window, yet it already has the
    // application-workspace back colour.
    EXPECT_THROW(loose->createHandle(), base::FormsException);
    EXPECT_EQ(loose->backColor().toRgb(), GetSysColor(COLOR_APPWORKSPACE));

    auto frame = shownForm(400, 300);
    kit::Ref<form::MdiClient> client = frame->createMdiClient();
    frame->show();
    ASSERT_TRUE(client->handle());
    // shownForm(400, 300) gives a 400 × 300 client area, and the docked client fills all of it
    // from the origin.
    EXPECT_EQ(client->bounds(), (control::Bounds{0, 0, 400, 300}));  // docked to fill
    for (auto b : {control::BorderStyle::FixedSingle, control::BorderStyle::None, control::BorderStyle::Fixed3D}) {
        client->setBorderStyle(b);
        EXPECT_EQ(client->borderStyle(), b);
    }

    auto doc = makeForm();
    doc->setText("Document");
    // The document's window becomes a child of the client area, the form lists it as its only MDI
    // child, and the client reports it as active. Disposing the document empties that list.
    doc->setMdiParent(frame.get());
    doc->show();
    ASSERT_TRUE(doc->handle());
    EXPECT_EQ(GetParent(doc->handle()), client->handle());
    EXPECT_EQ(doc->controlKind(), 2u);
    EXPECT_EQ(frame->mdiChildren(), (std::vector<Form*>{doc.get()}));
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(client->handle(), WM_MDIGETACTIVE, 0, 0)), doc->handle());
    doc->dispose();
    EXPECT_TRUE(frame->mdiChildren().empty());
    // A form with no client area cannot be an MDI parent.
    EXPECT_THROW(makeForm()->setMdiParent(makeForm().get()), base::FormsException);  // no client area
}

// Two 150 × 100 documents are laid out in the frame's client area by each MDI layout in turn, and
// their positions are compared in client coordinates.
TEST_F(Focus, DocumentWindowsAreTiledCascadedAndArrangedInTheClientArea) {
    auto frame = shownForm(400, 300);
    kit::Ref<form::MdiClient> client = frame->createMdiClient();
    frame->show();
    kit::Ref<Form> docs[2];
    for (auto& d : docs) {
        d = makeForm();
        d->setMdiParent(frame.get());
        d->setSize(150, 100);
        d->show();
    }
    RECT area{};
    auto placeOf = [&](const Form& d) {
        RECT r{};
        GetWindowRect(d.handle(), &r);
        MapWindowPoints(nullptr, client->handle(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    frame->layoutMdi(form::MdiLayout::TileVertical);  // side by side, full height
    GetClientRect(client->handle(), &area);  // without the scroll bars that documents out of sight had brought
    RECT a = placeOf(*docs[0]), b = placeOf(*docs[1]);
    // Vertical tiling: each document is full height, and the two widths add up to the client
    // width.
    EXPECT_EQ(a.bottom - a.top, area.bottom);
    EXPECT_EQ(b.bottom - b.top, area.bottom);
    EXPECT_NE(a.left, b.left);
    EXPECT_EQ((a.right - a.left) + (b.right - b.left), area.right);

    frame->layoutMdi(form::MdiLayout::TileHorizontal);  // one above the other, full width
    a = placeOf(*docs[0]);
    b = placeOf(*docs[1]);
    EXPECT_EQ(a.right - a.left, area.right);
    EXPECT_EQ(b.right - b.left, area.right);
    EXPECT_NE(a.top, b.top);
    // Horizontal tiling is the same with the axes swapped: each document is full width, and the
    // two heights add up to the client height.
    EXPECT_EQ((a.bottom - a.top) + (b.bottom - b.top), area.bottom);

    frame->layoutMdi(form::MdiLayout::Cascade);  // each one down and right of the one behind it
    a = placeOf(*docs[0]);
    b = placeOf(*docs[1]);
    EXPECT_NE(a.left, b.left);
    // Cascading moves each document by equal steps right and down, so the x and y offsets match.
    EXPECT_EQ(b.left - a.left, b.top - a.top);

    // A minimized document moved away goes back to the row of icons at the bottom left.
    ShowWindow(docs[0]->handle(), SW_MINIMIZE);
    // The minimized document is moved away to (150, 40); arranging the icons must bring it back to
    // left 0, level with the bottom of the client area.
    SetWindowPos(docs[0]->handle(), nullptr, 150, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    frame->layoutMdi(form::MdiLayout::ArrangeIcons);
    GetClientRect(client->handle(), &area);
    a = placeOf(*docs[0]);
    EXPECT_EQ(a.left, 0);
    EXPECT_EQ(a.bottom, area.bottom);
    makeForm()->layoutMdi(form::MdiLayout::Cascade);  // no client area: nothing
}

// The form is asked for 300 × 200, and with the menu set its client size is still 300 × 200, so
// the bar takes its height from outside the client area.
TEST_F(Focus, AMenuBarTakesItsRoomFromTheWindowAndItsCommandsReachTheItems) {
    auto f = shownForm(300, 200);
    kit::Ref<menu::MainMenu> bar = kit::make<menu::MainMenu>();
    kit::Ref<menu::MenuItem> file = bar->items.add("&File");
    kit::Ref<menu::MenuItem> quit = file->items.add("&Quit");
    f->setMenu(bar);
    f->show();
    EXPECT_EQ(GetMenu(f->handle()), bar->handle);
    EXPECT_EQ(f->clientSize(), (control::Size{300, 200}));
    Counter picks;
    formstest::count(quit->click, picks);
    // A WM_COMMAND carrying the item's id raises that item's click.
    SendMessageW(f->handle(), WM_COMMAND, quit->id, 0);
    EXPECT_EQ(picks.count, 1);
    f->dispose();
    // Disposing the form leaves the menu handle valid, since the handle belongs to the menu
    // object, not to the window.
    EXPECT_TRUE(IsMenu(bar->handle));  // still the menu object's
}
