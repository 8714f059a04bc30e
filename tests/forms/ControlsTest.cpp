/*
 * Checks labels, buttons, check and radio boxes, text boxes and the error form by driving real
 * windows. Each case makes a form through the fixture, places controls with add, shows the form,
 * then sends or posts window messages before reading properties and window styles back. Sent
 * messages act at once. Posted ones act only when pump dispatches them, so several checks depend
 * on a pump coming first. The helpers type and inkOf stand in for a keyboard and a screen: one
 * posts characters through the queue, the other measures what a control actually painted.
 */
#include "FormsTestSupport.h"

#include "forms/application/ErrorForm.h"
#include "forms/button/Button.h"
#include "forms/label/Label.h"
#include "forms/textbox/TextBox.h"

using namespace forms;
using button::Button;
using button::CheckBox;
using button::RadioButton;
using control::Bounds;
using control::ContentAlignment;
using control::Control;
using formstest::Counter;
using formstest::pump;
using label::Label;
using textbox::TextBox;

namespace {

// Adds two helpers to the shared fixture: placing a new control inside a parent, and typing text
// through a window's message queue.
class Controls : public formstest::FormsTest {
protected:
    // Makes a control of type C and sets its bounds before it joins the parent's collection. The
    // returned Ref is what the caller holds on to.
    template <typename C>
    kit::Ref<C> add(Control& parent, Bounds b) {
        kit::Ref<C> c = kit::make<C>();
        c->setBounds(b.x, b.y, b.width, b.height);
        parent.controls().add(c.get());
        return c;
    }
    // Each character is posted, not sent, so it travels through the queue like real typing. A
    // newline becomes a Return key-down followed by a carriage-return character, as a keyboard
    // produces. The lParam of 1 is a repeat count of one.
    void type(HWND w, const std::wstring& text) {
        for (wchar_t ch : text) {
            if (ch == L'\n') {
                PostMessageW(w, WM_KEYDOWN, VK_RETURN, 1);
                PostMessageW(w, WM_CHAR, L'\r', 1);
            } else {
                PostMessageW(w, WM_CHAR, ch, 1);
            }
        }
        // Nothing posted above takes effect until this dispatches the queue.
        pump();
    }
};

// Nine alignments in no particular order, used by the read-back loops for labels and buttons.
const ContentAlignment allAlignments[] = {
    ContentAlignment::TopLeft,     ContentAlignment::BottomCenter, ContentAlignment::BottomLeft,
    ContentAlignment::BottomRight, ContentAlignment::MiddleCenter, ContentAlignment::MiddleLeft,
    ContentAlignment::MiddleRight, ContentAlignment::TopCenter,    ContentAlignment::TopRight};

// The bounding box of the pixels that differ from the background.
RECT inkOf(HWND w, COLORREF background) {
    RECT client{};
    GetClientRect(w, &client);
    HDC screen = GetDC(w);
    HDC mem = CreateCompatibleDC(screen);
    // The bitmap matches the client area, so every pixel scanned below belongs to the control.
    HBITMAP bmp = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(mem, bmp);
    // PRF_ERASEBKGND makes the control paint its background as well. Without it, unpainted pixels
    // in the new bitmap could differ from the background and count as ink.
    SendMessageW(w, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem), PRF_CLIENT | PRF_ERASEBKGND);
    // Starts inverted so any ink pixel narrows it. A 200 by 60 client with no ink returns {200,
    // 60, -1, -1}, where right is less than left.
    RECT ink{client.right, client.bottom, -1, -1};
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x)
            if (GetPixel(mem, x, y) != background) {
                ink.left = std::min<LONG>(ink.left, x);
                ink.top = std::min<LONG>(ink.top, y);
                // Right and bottom are inclusive: they hold the last differing pixel, not one past
                // it.
                ink.right = std::max<LONG>(ink.right, x);
                ink.bottom = std::max<LONG>(ink.bottom, y);
            }
    // The original bitmap goes back into the context before the new one is deleted, since a bitmap
    // still selected into a context is not deleted.
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(w, screen);
    return ink;
}

}  // namespace

// ----- labels -----

TEST_F(Controls, ALabelGrowsWithItsTextOnlyWhileAutoSized) {
    // With auto-size off the shown label keeps its 20 pixels. Turned on, a long text widens it
    // past 100. Turned off again, a short text leaves that width alone.
    auto f = shownForm();
    auto l = add<Label>(*f, {10, 10, 20, 15});
    f->show();
    EXPECT_EQ(l->bounds().width, 20);
    l->setAutoSize(true);
    l->setText("A much longer text than before");
    int wide = l->bounds().width;
    EXPECT_GT(wide, 100);
    // The grown client width equals the preferred width exactly, not merely something larger.
    EXPECT_EQ(l->clientSize().width, l->preferredSize().width);
    l->setAutoSize(false);
    l->setText("A");
    EXPECT_EQ(l->bounds().width, wide);
}

TEST_F(Controls, LabelAlignmentsReadBackAndPlaceTheText) {
    // The read-back loop uses a label with no parent and no window.
    Label l;
    for (ContentAlignment a : allAlignments) {
        l.setTextAlign(a);
        EXPECT_EQ(l.textAlign(), a) << static_cast<int>(a);
    }
    auto f = shownForm();
    auto label = add<Label>(*f, {10, 10, 200, 60});
    label->setText("Ww");
    f->show();
    // Lets the shown label paint before its pixels are read.
    pump();
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    label->setTextAlign(ContentAlignment::MiddleCenter);
    // The label is 200 by 60, so centred ink has its midpoint near x = 100 and y = 30.
    RECT centre = inkOf(label->handle(), face);
    // Centred both ways, within a pixel of rounding.
    EXPECT_NEAR((centre.left + centre.right) / 2.0, 100, 3);
    EXPECT_NEAR((centre.top + centre.bottom) / 2.0, 30, 4);
    label->setTextAlign(ContentAlignment::BottomRight);
    RECT corner = inkOf(label->handle(), face);
    // Bottom-right ink reaches past 190 of 200 pixels across and past 50 of 60 down.
    EXPECT_GT(corner.right, 190);
    EXPECT_GT(corner.bottom, 50);
    // Disabled: the same place, in other colours.
    label->setEnabled(false);
    RECT disabled = inkOf(label->handle(), face);
    EXPECT_NEAR(disabled.right, corner.right, 2);
    EXPECT_NEAR(disabled.bottom, corner.bottom, 2);
}

// ----- buttons -----

TEST_F(Controls, ButtonStylesAndAlignments) {
    kit::Ref<Button> push = kit::make<Button>();
    // The default styles are compared as whole numbers, so any added or dropped bit fails the
    // check. A push button starts at 75 by 23 at the origin.
    EXPECT_EQ(push->style(), 0x56010000u);
    EXPECT_EQ(push->textAlign(), ContentAlignment::TopLeft);
    EXPECT_EQ(push->bounds(), (Bounds{0, 0, 75, 23}));
    EXPECT_EQ(kit::make<CheckBox>()->style(), 0x56010D03u);
    EXPECT_EQ(kit::make<RadioButton>()->style(), 0x56000D04u);
    for (ContentAlignment a : allAlignments) {
        push->setTextAlign(a);
        EXPECT_EQ(push->textAlign(), a) << static_cast<int>(a);
    }
}

// A printed system control is painted by its handlers as on the screen: in
// its colours, clipped to its client area; the clip is not left behind.
TEST_F(Controls, PrintingASystemControlPaintsItsHandlersInItsColours) {
    auto f = shownForm();
    auto b = add<Button>(*f, {10, 10, 75, 23});
    b->setForeColor(control::Color::fromRgb(RGB(200, 0, 0)));
    b->setBackColor(control::Color::fromRgb(RGB(0, 0, 200)));
    f->show();
    ASSERT_TRUE(b->handle());
    struct Seen {
        COLORREF text = 0, back = 0;
        RECT clip{};
    } seen;
    // Records the text colour, background colour and clip box of the context the paint arguments
    // carry while the control is printed.
    b->paint.add(&seen, [](void* self, Control*, event::PaintEventArgs& e) {
        auto* s = static_cast<Seen*>(self);
        s->text = GetTextColor(e.graphics->handle());
        s->back = GetBkColor(e.graphics->handle());
        GetClipBox(e.graphics->handle(), &s->clip);
    });
    HDC screen = GetDC(b->handle());
    HDC mem = CreateCompatibleDC(screen);
    // The bitmap is larger than the 75 by 23 button, so a clip to the button's size can be told
    // apart from the whole bitmap.
    HBITMAP bmp = CreateCompatibleBitmap(screen, 200, 100);
    HGDIOBJ old = SelectObject(mem, bmp);
    SendMessageW(b->handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem), PRF_CLIENT);
    EXPECT_EQ(seen.text, RGB(200, 0, 0));
    EXPECT_EQ(seen.back, RGB(0, 0, 200));
    // The handler saw the context clipped to the button's client area.
    EXPECT_EQ(seen.clip.right, 75);
    EXPECT_EQ(seen.clip.bottom, 23);
    RECT after{};
    // After printing, the caller's context again clips to the whole 200-pixel bitmap.
    GetClipBox(mem, &after);
    EXPECT_EQ(after.right, 200) << "the caller's context is not left clipped";
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(b->handle(), screen);
}

TEST_F(Controls, TheDefaultButtonIsCreatedAsOkWithTheDefaultLookUnlessDisabled) {
    auto f = shownForm();
    auto ok = add<Button>(*f, {10, 10, 75, 23});
    auto off = add<Button>(*f, {100, 10, 75, 23});
    // Both buttons are told they are the default before their windows exist. One is disabled
    // first.
    ok->notifyDefault(true);
    off->setEnabled(false);
    off->notifyDefault(true);
    f->show();
    // The enabled default gets the IDOK control id and the default push-button style.
    EXPECT_EQ(GetDlgCtrlID(ok->handle()), IDOK);
    EXPECT_TRUE(GetWindowLongPtrW(ok->handle(), GWL_STYLE) & BS_DEFPUSHBUTTON);
    // A disabled default still reports itself as the default, but its window lacks the default
    // look.
    EXPECT_TRUE(off->isDefault());
    EXPECT_FALSE(GetWindowLongPtrW(off->handle(), GWL_STYLE) & BS_DEFPUSHBUTTON);
    off->setEnabled(true);  // enabled again while the default: the look comes back
    EXPECT_TRUE(GetWindowLongPtrW(off->handle(), GWL_STYLE) & BS_DEFPUSHBUTTON);
    off->setEnabled(false);
    EXPECT_FALSE(GetWindowLongPtrW(off->handle(), GWL_STYLE) & BS_DEFPUSHBUTTON);
}

TEST_F(Controls, ButtonsRaiseClickAndPerformClickNeedsAShownEnabledWindow) {
    // A button with no parent and no window ignores performClick.
    kit::Ref<Button> loose = kit::make<Button>();
    Counter clicks;
    formstest::count(loose->click, clicks);
    loose->performClick();  // no window
    EXPECT_EQ(clicks.count, 0);

    auto f = shownForm();
    auto b = add<Button>(*f, {10, 10, 75, 23});
    formstest::count(b->click, clicks);
    f->show();
    // A real click message and performClick each raise click once, making two.
    SendMessageW(b->handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(clicks.count, 1);
    b->performClick();
    EXPECT_EQ(clicks.count, 2);
    b->setEnabled(false);
    // performClick does nothing while the button is disabled or hidden, so the count stays at 2.
    b->performClick();
    b->setEnabled(true);
    b->setVisible(false);
    b->performClick();
    EXPECT_EQ(clicks.count, 2);

    // Keeps the last mouse arguments seen. clicks starts at -1 so an event that never arrives is
    // noticed.
    struct Mouse {
        int clicks = -1, x = 0, y = 0;
        static void record(void* self, Control*, event::MouseEventArgs& e) {
            auto* m = static_cast<Mouse*>(self);
            m->clicks = e.clicks;
            m->x = e.x;
            m->y = e.y;
        }
    } down, up;
    b->mouseDown.add(&down, &Mouse::record);
    b->mouseUp.add(&up, &Mouse::record);
    b->setVisible(true);
    // Negative coordinates are packed as 16-bit halves of lParam. Reading back -3 and -6 shows
    // they are taken as signed values.
    SendMessageW(b->handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-3, 4));
    SendMessageW(b->handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, -6));
    // The button-down reports 0 clicks and the button-up reports 1.
    EXPECT_EQ(down.clicks, 0);
    EXPECT_EQ(down.x, -3);
    EXPECT_EQ(up.clicks, 1);
    EXPECT_EQ(up.y, -6);
}

TEST_F(Controls, AButtonsDialogResultReachesItsFormAfterTheClickHandlers) {
    auto f = shownForm();
    auto b = add<Button>(*f, {10, 10, 75, 23});
    b->setDialogResult(form::DialogResult::Retry);
    struct Seen {
        form::Form* form;
        int resultDuringClick = -1;
    } seen{f.get()};
    // Reads the form's dialog result from inside the click handler.
    b->click.add(&seen, [](void* self, Control*, event::EventArgs&) {
        auto* s = static_cast<Seen*>(self);
        s->resultDuringClick = s->form->dialogResult();
    });
    f->show();
    SendMessageW(b->handle(), BM_CLICK, 0, 0);
    // While the click handlers run, the form's result is still 0. Retry arrives only after they
    // return.
    EXPECT_EQ(seen.resultDuringClick, 0);
    EXPECT_EQ(f->dialogResult(), form::DialogResult::Retry);
}

TEST_F(Controls, CheckBoxesToggleAndRaiseClick) {
    auto f = shownForm();
    auto c = add<CheckBox>(*f, {10, 10, 100, 23});
    // The check state is set before any window exists and must be written into the window when it
    // is made.
    c->setCheckState(BST_CHECKED);
    Counter clicks;
    formstest::count(c->click, clicks);
    f->show();
    EXPECT_EQ(c->checkState(), BST_CHECKED);  // written when the window was made
    // One click unchecks the box and raises click once.
    SendMessageW(c->handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(c->checkState(), BST_UNCHECKED);
    EXPECT_EQ(clicks.count, 1);
}

TEST_F(Controls, AutomaticRadioButtonsUncheckTheirAutomaticSiblingsOnly) {
    auto f = shownForm();
    auto a = add<RadioButton>(*f, {10, 10, 100, 23});
    auto b = add<RadioButton>(*f, {10, 40, 100, 23});
    // manual has auto-check turned off, and elsewhere sits in another parent. Neither should be
    // unchecked by a click on b.
    auto manual = add<RadioButton>(*f, {10, 70, 100, 23});
    manual->setAutoCheck(false);
    kit::Ref<Control> group = kit::make<Control>();
    group->setBounds(150, 10, 120, 80);
    f->controls().add(group.get());
    auto elsewhere = add<RadioButton>(*group, {0, 0, 100, 23});
    // Three buttons start checked: a, manual and elsewhere.
    a->setChecked(true);
    manual->setChecked(true);
    elsewhere->setChecked(true);
    struct Seen {
        RadioButton* b;
        bool checkedDuringClick = false;
    } seen{b.get()};
    // Reads b's checked state from inside its own click handler.
    b->click.add(&seen, [](void* self, Control*, event::EventArgs&) {
        auto* s = static_cast<Seen*>(self);
        s->checkedDuringClick = s->b->checked();
    });
    f->show();
    EXPECT_EQ(SendMessageW(a->handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
    SendMessageW(b->handle(), BM_CLICK, 0, 0);
    EXPECT_TRUE(b->checked());
    // b is already checked while its click handlers run. The automatic sibling a is unchecked in
    // both the property and the window.
    EXPECT_TRUE(seen.checkedDuringClick);
    EXPECT_FALSE(a->checked());
    EXPECT_EQ(SendMessageW(a->handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_TRUE(manual->checked());
    EXPECT_TRUE(elsewhere->checked());
    // The control kind differs between an automatic and a manual radio button.
    EXPECT_EQ(a->controlKind(), 9u);
    EXPECT_EQ(manual->controlKind(), 1u);
}

// ----- text boxes -----

TEST_F(Controls, ANewTextBoxHasItsDefaultsAndAnswersSafelyWithoutAWindow) {
    // A box with no window still reports its default style, 120 by 23 bounds, a 30000 limit and
    // the system window colours.
    kit::Ref<TextBox> t = kit::make<TextBox>();
    EXPECT_EQ(t->style(), 0x56010080u);
    EXPECT_EQ(t->exStyle(), static_cast<uint32_t>(WS_EX_CLIENTEDGE));
    EXPECT_EQ(t->bounds(), (Bounds{0, 0, 120, 23}));
    EXPECT_EQ(t->maxLength(), 30000u);
    EXPECT_EQ(t->backColor().toRgb(), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(t->foreColor().toRgb(), GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(t->selectionStart(), 0);
    EXPECT_EQ(t->selectionLength(), 0);
    // Queries that need a window answer -1, or 0 for a position.
    EXPECT_EQ(t->lineStartIndex(0), -1);
    EXPECT_EQ(t->lineOfChar(0), -1);
    EXPECT_EQ(t->charIndexAt({1, 1}), -1);
    EXPECT_EQ(t->charPosition(3).x, 0);
    // Editing calls on a windowless box do nothing, and none of them makes a window.
    t->undo();
    t->paste();
    t->selectAll();
    EXPECT_EQ(t->handle(), nullptr);
    // A limit of zero is not kept as zero. It reads back as one large limit for a single-line box
    // and another for a multiline box.
    t->setMaxLength(0);
    EXPECT_EQ(t->maxLength(), 0x7FFFFFFEu);
    t->setMultiline(true);
    t->setMaxLength(0);
    EXPECT_EQ(t->maxLength(), 0xFFFFFFFFu);
}

TEST_F(Controls, SelectionsKeepTheirLengthWhenMoved) {
    auto f = shownForm();
    auto t = add<TextBox>(*f, {10, 10, 200, 23});
    t->setText("0123456789");
    f->show();
    // Selects characters 2 to 4 of "0123456789", which is "23", length 2.
    SendMessageW(t->handle(), EM_SETSEL, 2, 4);
    // Moving the start to 5 keeps the length of 2, so the selection becomes "56".
    t->setSelectionStart(5);
    EXPECT_EQ(t->selectionStart(), 5);
    EXPECT_EQ(t->selectionLength(), 2);
    EXPECT_EQ(t->selectedText(), "56");
    // With a window, a point inside a single-line box maps to character 0, where a windowless box
    // answered -1.
    EXPECT_EQ(t->charIndexAt({1, 1}), 0);  // single line
}

TEST_F(Controls, AMaxLengthRefusesMoreTypingAndMultilineKeepsLineBreaks) {
    auto f = shownForm();
    auto single = add<TextBox>(*f, {10, 10, 200, 23});
    single->setMaxLength(5);
    auto multi = add<TextBox>(*f, {10, 40, 200, 80});
    multi->setMultiline(true);
    multi->setText("one\r\ntwo");
    f->show();
    // Eight characters are typed against a limit of 5, so only "abcde" is kept.
    type(single->handle(), L"abcdefgh");
    EXPECT_EQ(single->text(), "abcde");
    EXPECT_EQ(multi->text(), "one\r\ntwo");
    EXPECT_EQ(multi->lineStartIndex(1), 5);
    EXPECT_EQ(multi->lineOfChar(6), 1);
}

TEST_F(Controls, TextChangedFiresOncePerChange) {
    auto f = shownForm();
    auto single = add<TextBox>(*f, {10, 10, 200, 23});
    auto multi = add<TextBox>(*f, {10, 40, 200, 80});
    multi->setMultiline(true);
    f->show();
    // The same counts are checked on a single-line box and on a multiline box.
    for (TextBox* t : {single.get(), multi.get()}) {
        Counter changes;
        formstest::count(t->textChanged, changes);
        // Each typed character is one change, so "ab" gives 2.
        type(t->handle(), L"ab");
        EXPECT_EQ(changes.count, 2) << t->multiline();
        t->setText("xyz");
        EXPECT_EQ(changes.count, 3) << t->multiline();
        t->setText("xyz");  // no change, no event
        EXPECT_EQ(changes.count, 3) << t->multiline();
    }
}

// Switching to multiline gives a new window handle. It has the multiline style and the old text,
// limit and parent.
TEST_F(Controls, SwitchingMultilineRecreatesTheWindowWithTextAndLimit) {
    auto f = shownForm();
    auto t = add<TextBox>(*f, {10, 10, 200, 60});
    t->setMaxLength(50);
    t->setText("kept");
    f->show();
    HWND before = t->handle();
    t->setMultiline(true);
    EXPECT_NE(t->handle(), before);
    EXPECT_TRUE(GetWindowLongPtrW(t->handle(), GWL_STYLE) & ES_MULTILINE);
    EXPECT_EQ(t->text(), "kept");
    EXPECT_EQ(t->maxLength(), 50u);
    EXPECT_EQ(GetParent(t->handle()), f->handle());
}

// A show or hide in the handler that made the new window is the control's own.
TEST_F(Controls, AShowAndAHideBesideARecreationAreRecorded) {
    auto f = shownForm();
    auto t = add<TextBox>(*f, {10, 10, 200, 60});
    f->show();
    // Shows and hides around the re-creation must land on the control, and the last hide must
    // reach the new window.
    t->setVisible(false);
    t->setMultiline(true);
    t->setVisible(true);
    EXPECT_TRUE(t->visible());
    t->setVisible(false);
    EXPECT_FALSE(t->visible());
    EXPECT_FALSE(IsWindowVisible(t->handle()));
}

// The second change in one handler makes its own new window.
TEST_F(Controls, SwitchingMultilineTwiceInOneHandlerEndsSingleLine) {
    auto f = shownForm();
    auto t = add<TextBox>(*f, {10, 10, 200, 60});
    // The text has a line break, so the single-line window at the end can be checked to report 1
    // line.
    t->setText("a\r\nb");
    f->show();
    t->setMultiline(true);
    t->setMultiline(false);
    EXPECT_FALSE(t->multiline());
    EXPECT_FALSE(GetWindowLongPtrW(t->handle(), GWL_STYLE) & ES_MULTILINE);
    EXPECT_EQ(SendMessageW(t->handle(), EM_GETLINECOUNT, 0, 0), 1);
}

TEST_F(Controls, ATextBoxThatAcceptsTabsTypesThemInsteadOfMovingTheFocus) {
    auto f = shownForm();
    auto t = add<TextBox>(*f, {10, 10, 200, 60});
    t->setMultiline(true);
    // Tabs are accepted in a multiline box, with a button after it to receive the focus when tabs
    // are not accepted.
    t->setAcceptsTab(true);
    auto other = add<Button>(*f, {10, 80, 75, 23});
    f->show();
    formstest::activate(*f);
    f->focusControl(*t);
    ASSERT_EQ(Control::controlOfWindowOrAncestor(GetFocus()), t.get());
    formstest::postKey(t->handle(), VK_TAB);  // the queue translates it into the character
    // The tab was typed as a character and the focus stayed in the box.
    EXPECT_EQ(t->text(), "\t");
    EXPECT_EQ(Control::controlOfWindowOrAncestor(GetFocus()), t.get());
    // Undo removes the typed tab.
    t->undo();
    EXPECT_EQ(t->text(), "");
    t->setAcceptsTab(false);
    formstest::postKey(t->handle(), VK_TAB);
    // With tabs no longer accepted, Tab moves the focus on to the button.
    EXPECT_EQ(Control::controlOfWindowOrAncestor(GetFocus()), other.get());

    // A single-line box that accepts tabs keeps the focus and types nothing.
    auto line = add<TextBox>(*f, {10, 110, 200, 23});
    line->setAcceptsTab(true);
    f->focusControl(*line);
    ASSERT_EQ(Control::controlOfWindowOrAncestor(GetFocus()), line.get());
    formstest::postKey(line->handle(), VK_TAB);
    EXPECT_EQ(line->text(), "");
    EXPECT_EQ(Control::controlOfWindowOrAncestor(GetFocus()), line.get());
}

// ----- the error form -----

TEST_F(Controls, TheErrorFormLaysOutItsControlsAsDesigned) {
    // The form is built with a two-line message, which toString returns unchanged.
    auto f = makeForm<application::ErrForm>("Something broke\r\nat line 2");
    EXPECT_EQ(f->text(), "Error");
    EXPECT_EQ(f->clientSize(), (control::Size{340, 150}));
    // The buttons sit 10 pixels from the bottom and right: 117 + 23 = 140 = 150 - 10, and 230 +
    // 100 = 330 = 340 - 10. Continue ends 10 pixels before Quit: 120 + 100 = 220.
    EXPECT_EQ(f->continueButton()->bounds(), (Bounds{120, 117, 100, 23}));
    EXPECT_EQ(f->quitButton()->bounds(), (Bounds{230, 117, 100, 23}));
    // The label fills the top 40 pixels inside a 10-pixel margin. The read-only multiline box
    // starts right below it at 10 + 40 = 50.
    EXPECT_EQ(f->label()->bounds(), (Bounds{10, 10, 320, 40}));
    EXPECT_EQ(f->errorBox()->bounds(), (Bounds{10, 50, 320, 50}));
    EXPECT_EQ(f->toString(), "Something broke\r\nat line 2");
    EXPECT_EQ(f->formBorderStyle(), form::FormBorderStyle::FixedDialog);
    // A fixed dialog with no system menu, minimise box or maximise box. Continue is the accept
    // button and there is no cancel button.
    EXPECT_FALSE(f->style() & (WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    EXPECT_EQ(f->acceptButton(), f->continueButton());
    EXPECT_EQ(f->cancelButton(), nullptr);
    EXPECT_EQ(f->startPosition(), form::FormStartPosition::CenterScreen);
    EXPECT_TRUE(f->has(control::CBits::AutoScale));
    EXPECT_TRUE(f->errorBox()->readOnly());
    EXPECT_TRUE(f->errorBox()->multiline());
    EXPECT_EQ(f->errorBox()->backColor(), f->backColor());
    f->show();  // once loaded, the focus is on Continue
    EXPECT_EQ(GetFocus(), f->continueButton()->handle());
}

namespace {
// Once the error form is up: the close command, then the given keys to its focused control.
struct KeysOnLoad {
    std::vector<UINT> msgs;
    std::vector<WPARAM> keys;
    // Posts the close command to the form first, then each message with its key to the Continue
    // button. All are posted, so they run in that order after the loaded handler returns. msgs and
    // keys are read in pairs by index.
    static void onLoaded(void* self, form::Form* f, event::EventArgs&) {
        auto* k = static_cast<KeysOnLoad*>(self);
        HWND target = static_cast<application::ErrForm*>(f)->continueButton()->handle();
        PostMessageW(f->handle(), WM_CLOSE, 0, 0);
        for (size_t i = 0; i < k->msgs.size(); ++i) PostMessageW(target, k->msgs[i], k->keys[i], 1);
    }
};
}  // namespace

TEST_F(Controls, TheErrorFormsButtonsEndItWithTheirAnswersAndNothingElseCloses) {
    {
        // Escape is no button press and the close command is refused; Enter
        // presses Continue.
        auto f = makeForm<application::ErrForm>("boom");
        // Escape down and up, then Return down, sent to the focused Continue button after the
        // close command.
        KeysOnLoad keys{{WM_KEYDOWN, WM_KEYUP, WM_KEYDOWN}, {VK_ESCAPE, VK_ESCAPE, VK_RETURN}};
        f->loaded.add(&keys, &KeysOnLoad::onLoaded);
        Counter closings;
        formstest::count(f->closing, closings);
        // closing is raised once in all. runUntilClosed reports true for Continue and leaves the
        // form without a window.
        EXPECT_TRUE(f->runUntilClosed());
        EXPECT_EQ(closings.count, 1);
        EXPECT_EQ(f->handle(), nullptr);
    }
    {
        auto f = makeForm<application::ErrForm>("boom");
        // Needs no state, so the handler is registered with a null self.
        f->loaded.add(nullptr, [](void*, form::Form* form, event::EventArgs&) {
            PostMessageW(static_cast<application::ErrForm*>(form)->quitButton()->handle(), BM_CLICK, 0, 0);
        });
        // Quit ends the form with false.
        EXPECT_FALSE(f->runUntilClosed());
    }
}

TEST_F(Controls, BorderStylesSetTheirBitsOnTheWindowAndReadBack) {
    auto f = shownForm();
    auto l = add<Label>(*f, {10, 10, 100, 20});
    auto t = add<TextBox>(*f, {10, 40, 100, 23});
    f->show();
    struct Case {
        control::BorderStyle style;
        LONG_PTR border, edge;
    };
    // FixedSingle sets only the border bit, Fixed3D only the client edge, and None neither.
    // Following FixedSingle with Fixed3D checks that the border bit is removed again.
    const Case cases[] = {{control::BorderStyle::FixedSingle, WS_BORDER, 0},
                          {control::BorderStyle::Fixed3D, 0, WS_EX_CLIENTEDGE},
                          {control::BorderStyle::None, 0, 0}};
    for (const Case& c : cases) {
        l->setBorderStyle(c.style);
        t->setBorderStyle(c.style);
        EXPECT_EQ(l->borderStyle(), c.style);
        EXPECT_EQ(t->borderStyle(), c.style);
        // The label and the text box must both carry exactly the expected bits in their live
        // windows.
        for (HWND w : {l->handle(), t->handle()}) {
            EXPECT_EQ(GetWindowLongPtrW(w, GWL_STYLE) & WS_BORDER, c.border);
            EXPECT_EQ(GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, c.edge);
        }
    }
}

TEST_F(Controls, TheTextBoxMenuEnablesWhatTheBoxCanDo) {
    auto f = shownForm();
    auto t = add<TextBox>(*f, {10, 10, 200, 23});
    f->show();
    using C = TextBox::MenuCommand;
    // An item counts as enabled unless its state has the grayed flag.
    auto enabled = [&](C c) { return !(t->menuItem(c)->state() & MF_GRAYED); };
    // Sends the message a menu receives before it opens, so the box sets each item's state from
    // its current content and selection.
    auto open = [&] { SendMessageW(t->handle(), WM_INITMENU, reinterpret_cast<WPARAM>(t->contextMenu()->handle), 0); };
    ASSERT_NE(t->contextMenu(), nullptr);
    EXPECT_EQ(t->contextMenu()->items.count(), 8u);
    EXPECT_EQ(t->contextMenu()->items[7].text(), "Select &All");

    // With no text, neither Select All nor Copy is enabled.
    open();  // empty box
    EXPECT_FALSE(enabled(C::SelectAll));
    EXPECT_FALSE(enabled(C::Copy));

    t->setText("hello");
    t->setReadOnly(true);
    // Characters 1 to 3 are selected in a read-only box. Only Copy and Select All are enabled,
    // since nothing can be changed and not everything is selected.
    SendMessageW(t->handle(), EM_SETSEL, 1, 3);
    open();
    EXPECT_TRUE(enabled(C::Copy));
    EXPECT_FALSE(enabled(C::Cut));
    EXPECT_FALSE(enabled(C::Paste));
    EXPECT_FALSE(enabled(C::Delete));
    EXPECT_TRUE(enabled(C::SelectAll));

    t->setReadOnly(false);
    t->selectAll();
    // With everything selected, Cut and Delete are enabled and Select All is not.
    open();  // everything selected
    EXPECT_TRUE(enabled(C::Cut));
    EXPECT_TRUE(enabled(C::Delete));
    EXPECT_FALSE(enabled(C::SelectAll));

    // The items run their commands: Delete clears the selection.
    SendMessageW(t->handle(), WM_COMMAND, t->menuItem(C::Delete)->id, 0);
    EXPECT_EQ(t->text(), "");
    EXPECT_TRUE(t->canUndo());
}

// The items run their commands whatever they are called: a program shown in
// another language renames them.
TEST_F(Controls, TheTextBoxMenuItemsRunTheirCommandsUnderOtherNames) {
    auto f = shownForm();
    auto t = add<TextBox>(*f, {10, 10, 200, 23});
    f->show();
    using C = TextBox::MenuCommand;
    // Items are renamed, including Undo, which takes the old name of Select All.
    t->menuItem(C::SelectAll)->setText("Alles ausw\u00e4hlen");
    t->menuItem(C::Delete)->setText("&L\u00f6schen");
    t->menuItem(C::Undo)->setText("Select &All");  // another item's old name: still Undo
    t->setText("hello");
    // Collapses the selection first, so a length of 5 can only come from Select All.
    SendMessageW(t->handle(), EM_SETSEL, 0, 0);
    SendMessageW(t->handle(), WM_COMMAND, t->menuItem(C::SelectAll)->id, 0);
    EXPECT_EQ(t->selectionLength(), 5);
    SendMessageW(t->handle(), WM_COMMAND, t->menuItem(C::Delete)->id, 0);
    EXPECT_EQ(t->text(), "");
    // The item renamed "Select &All" is run by its id and undoes the delete, so commands follow
    // ids, not names.
    SendMessageW(t->handle(), WM_COMMAND, t->menuItem(C::Undo)->id, 0);
    EXPECT_EQ(t->text(), "hello");  // undone, not everything selected
}

TEST_F(Controls, RecreatingAWindowKeepsItsPlaceAndTheFocus) {
    auto f = shownForm();
    auto a = add<TextBox>(*f, {10, 10, 100, 23});
    auto b = add<TextBox>(*f, {10, 40, 100, 23});
    auto c = add<TextBox>(*f, {10, 70, 100, 23});
    f->show();
    formstest::activate(*f);
    // Focuses the middle box of three before re-creating it.
    f->focusControl(*b);
    ASSERT_EQ(Control::controlOfWindowOrAncestor(GetFocus()), b.get());
    HWND old = b->handle();
    b->setMultiline(true);
    EXPECT_NE(b->handle(), old);
    auto items = f->controls().items();
    ASSERT_EQ(items.size(), 3u);
    // The re-created box keeps its place, index 1 of the three, and keeps the focus.
    EXPECT_EQ(items[1].get(), b.get());
    EXPECT_EQ(Control::controlOfWindowOrAncestor(GetFocus()), b.get());
    // The re-creation finishes through a posted message, so the box reports re-creating until the
    // queue is pumped.
    pump();  // the posted end of the re-creation
    EXPECT_FALSE(b->isRecreating());
}

TEST_F(Controls, AButtonShowsItsImageOnceItHasAWindow) {
    auto f = shownForm();
    auto b = add<Button>(*f, {10, 10, 75, 23});
    HDC screen = GetDC(nullptr);
    HBITMAP raw = CreateCompatibleBitmap(screen, 8, 8);
    ReleaseDC(nullptr, screen);
    // Wrapped as Owned, so raw is never deleted here. The image is set while the button has no
    // window.
    b->setImage(kit::make<drawing::Bitmap>(raw, drawing::Ownership::Owned));  // kept until the window exists
    f->show();
    // After the form is shown, the button's window holds the very same bitmap handle.
    EXPECT_EQ(reinterpret_cast<HBITMAP>(SendMessageW(b->handle(), BM_GETIMAGE, IMAGE_BITMAP, 0)), raw);
}

TEST_F(Controls, AFocusedTextBoxMovedToAnotherPanelKeepsTheFocusAndItsText) {
    auto f = shownForm();
    auto from = add<Control>(*f, {0, 0, 150, 100});
    auto to = add<Control>(*f, {150, 0, 150, 100});
    auto box = add<TextBox>(*from, {10, 10, 100, 23});
    f->show();
    formstest::activate(*f);
    box->setText("hello");
    f->focusControl(*box);
    ASSERT_EQ(GetFocus(), box->handle());
    // Selects characters 1 to 3 of "hello", which is "ell".
    box->setSelectionStart(1);
    box->setSelectionLength(3);
    // Adding the box to the other panel moves it. It keeps its window handle as the focus, its
    // text and its selection, under the new parent.
    to->controls().add(box.get());
    EXPECT_EQ(GetFocus(), box->handle());
    EXPECT_EQ(GetParent(box->handle()), to->handle());
    EXPECT_EQ(box->text(), "hello");
    EXPECT_EQ(box->selectedText(), "ell");
}

TEST_F(Controls, ScrollBarSettingsAddTheHorizontalBarOnlyWhereLinesAreNotWrapped) {
    using textbox::ScrollBars;
    auto f = shownForm();
    f->show();
    struct Case {
        bool multiline;
        std::vector<ScrollBars> settings;
        bool vertical, horizontal;
    };
    // Each case is a multiline flag, a sequence of settings applied in order, and the bars
    // expected after them.
    const Case cases[] = {
        {false, {ScrollBars::Horizontal}, false, true},
        {false, {ScrollBars::Both, ScrollBars::None}, false, true},  // no setting removes the horizontal bar
        {false, {ScrollBars::Vertical}, true, false},
        {true, {ScrollBars::Both}, true, false},  // wrapped lines need no horizontal bar
        {true, {ScrollBars::Vertical, ScrollBars::None}, false, false},
    };
    for (const Case& k : cases) {
        // Each case makes a fresh box and disposes it at the end, so no settings carry over
        // between cases.
        auto box = add<TextBox>(*f, {10, 10, 100, 60});
        box->setMultiline(k.multiline);
        for (ScrollBars s : k.settings) box->setScrollBars(s);
        auto style = static_cast<DWORD>(GetWindowLongPtrW(box->handle(), GWL_STYLE));
        EXPECT_EQ((style & WS_VSCROLL) != 0, k.vertical) << k.multiline << " " << k.settings.size();
        EXPECT_EQ((style & WS_HSCROLL) != 0, k.horizontal) << k.multiline << " " << k.settings.size();
        // The control's own style word matches its window's style exactly.
        EXPECT_EQ(style, box->style());
        box->dispose();
    }
}

// A handler of a window's end that disposes its control, or asks for the
// window again, hears of the end once and leaves the window gone. During a
// re-creation that disposal ends the re-creation quietly: the control stays
// disposed, without a window and not marked as re-creating, and the call
// that asked for the new window returns.
TEST_F(Controls, AHandlerOfAWindowsEndThatDisposesOrRemakesTheControlEndsItOnce) {
    auto f = shownForm();
    auto t = add<TextBox>(*f, {10, 10, 100, 23});
    f->show();
    struct Probe {
        int ends = 0;
        int failures = 0;
    } probe;
    // Counts each window end, then disposes the control from inside that end.
    t->handleDestroyed.add(&probe, [](void* self, Control* c, event::EventArgs&) {
        ++static_cast<Probe*>(self)->ends;
        c->dispose();
    });
    // Kept in a named pointer so the very same handler can be removed after the check.
    void (*failed)(void*, kit::Object*, event::ThreadExceptionEventArgs&) =
        [](void* self, kit::Object*, event::ThreadExceptionEventArgs&) { ++static_cast<Probe*>(self)->failures; };
    // Any exception reported during the re-creation is counted as a failure.
    application::Application::threadException().add(&probe, failed);
    EXPECT_NO_THROW(t->setMultiline(true));
    pump();
    application::Application::threadException().remove(&probe, failed);
    EXPECT_EQ(probe.ends, 1);  // the end of the window is told once
    EXPECT_EQ(probe.failures, 0);
    EXPECT_TRUE(t->isDisposed());
    EXPECT_EQ(t->handle(), nullptr);
    EXPECT_FALSE(t->isRecreating());
    EXPECT_FALSE(t->hasWindow());
    // The disposal also took the box out of the form's controls.
    EXPECT_EQ(f->controls().length(), 0u);

    // The same for a window that ends for good: a form whose window the
    // system destroys, disposed by its handler.
    auto g = shownForm();
    g->show();
    Probe formProbe;
    g->handleDestroyed.add(&formProbe, [](void* self, Control* c, event::EventArgs&) {
        ++static_cast<Probe*>(self)->ends;
        c->dispose();
    });
    // The window is destroyed directly, not through the control.
    DestroyWindow(g->handle());
    pump();
    EXPECT_EQ(formProbe.ends, 1);
    EXPECT_TRUE(g->isDisposed());
    EXPECT_EQ(g->handle(), nullptr);

    // And when the control is being disposed already, its disposal is told once.
    auto h = shownForm();
    auto inner = add<Control>(*h, {0, 0, 10, 10});
    h->show();
    // The handler disposes the control again while its disposal is already under way.
    inner->handleDestroyed.add(nullptr, [](void*, Control* c, event::EventArgs&) { c->dispose(); });
    Counter disposals;
    formstest::count(inner->disposed, disposals);
    inner->dispose();
    // disposed is raised once, even though dispose was called twice.
    EXPECT_EQ(disposals.count, 1);
    EXPECT_EQ(inner->handle(), nullptr);

    // A window that ends is not made again by a handler of its end.
    auto k = shownForm();
    auto box = add<TextBox>(*k, {10, 10, 100, 23});
    k->show();
    Probe boxProbe;
    // Counts the end, then asks for a new window by switching the box to multiline.
    box->handleDestroyed.add(&boxProbe, [](void* self, Control* c, event::EventArgs&) {
        ++static_cast<Probe*>(self)->ends;
        static_cast<TextBox*>(c)->setMultiline(true);
    });
    DestroyWindow(box->handle());
    pump();
    EXPECT_EQ(boxProbe.ends, 1);
    // The box stays without a window and is not left marked as re-creating.
    EXPECT_EQ(box->handle(), nullptr);
    EXPECT_FALSE(box->isRecreating());
}
