/*
 * Exercises Form against real Win32 windows: creation styles and placement, closing events, OK and
 * Cancel routing, border styles and the system menu, minimum size, handler exceptions, icons, the
 * sizing grip, the loaded event, refusal of owner and MDI rings, the create-parameter caption and
 * recreation order. Each test builds forms through the fixture's make(), so that TearDown can
 * destroy whatever windows are still alive. Messages are mostly sent with SendMessageW, so the
 * window procedure has run before the next assertion. Queued work such as posted messages or
 * showing is drained with pump() before results are checked.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "forms/application/Application.h"
#include "forms/base/FormsException.h"
#include "forms/form/Form.h"
#include "forms/form/MdiClient.h"

using namespace forms;
using form::Form;
using form::FormBorderStyle;
using form::FormStartPosition;

namespace {

// Reads the desktop work area, the area outside the taskbar, as the reference for centring and
// clamping; if the call fails, r stays all zero.
RECT workArea() {
    RECT r{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
    return r;
}

// Tests call this after posting or showing, so the queued messages have been dispatched before
// they assert on the outcome.
void pump() {
    bool keepGoing = true;
    application::Application::pumpPending(keepGoing);
}

// Minimal IButtonControl that only counts performClick calls, so a test can see which command
// reached which button; default notification is ignored.
struct ProbeButton : base::IButtonControl {
    int clicks = 0;
    int result = 0;
    int dialogResult() const override { return result; }
    void setDialogResult(int r) override { result = r; }
    void notifyDefault(bool) override {}
    void performClick() override { ++clicks; }
};

// Every window a test made is gone before the next test starts.
class FormTest : public testing::Test {
protected:
    // Keeps a reference in made, so the form lives until TearDown even if the test drops its own
    // reference.
    kit::Ref<Form> make() {
        made.push_back(kit::make<Form>());
        return made.back();
    }
    // Only forms that still have a handle are destroyed; a form closed during the test reports a
    // null handle (see the closing test) and is skipped.
    void TearDown() override {
        for (auto& f : made)
            if (f->handle()) DestroyWindow(f->handle());
    }
    std::vector<kit::Ref<Form>> made;
};

}  // namespace

// Checks the defaults before any handle exists, then that createHandle alone gives a 300 by 300
// window that keeps its text and is not yet visible.
TEST_F(FormTest, NewFormHasItsStylesSizeAndSystemPlacement) {
    kit::Ref<Form> f = make();
    EXPECT_EQ(f->style(), 0x06CF0000u);
    EXPECT_EQ(f->exStyle(), 0x00040100u);
    EXPECT_EQ(f->startPosition(), FormStartPosition::DefaultLocation);
    EXPECT_EQ(f->formBorderStyle(), FormBorderStyle::Sizable);
    f->setText("Hello");
    f->createHandle();
    ASSERT_TRUE(f->handle());
    // No setBounds was called, so these are the form's default width and height carried into the
    // created window.
    form::Bounds b = f->bounds();
    EXPECT_EQ(b.width, 300);
    EXPECT_EQ(b.height, 300);
    EXPECT_EQ(f->text(), "Hello");
    DWORD style = static_cast<DWORD>(GetWindowLongPtrW(f->handle(), GWL_STYLE));
    EXPECT_EQ(style & (WS_CAPTION | WS_THICKFRAME | WS_SYSMENU),
              static_cast<DWORD>(WS_CAPTION | WS_THICKFRAME | WS_SYSMENU));
    EXPECT_FALSE(style & WS_VISIBLE);
}

// Each block uses a fresh form with one start position; expected values are computed from the live
// work area.
TEST_F(FormTest, StartPositionsPlaceTheWindow) {
    RECT a = workArea();
    {
        kit::Ref<Form> f = make();
        f->setStartPosition(FormStartPosition::CenterScreen);
        f->setBounds(0, 0, 340, 150);
        f->createHandle();
        form::Bounds b = f->bounds();
        // Integer centring in the work area: with left 0 and right 1920, x is 0 + (1920 - 340) / 2
        // = 790.
        EXPECT_EQ(b.x, a.left + (a.right - a.left - 340) / 2);
        EXPECT_EQ(b.y, a.top + (a.bottom - a.top - 150) / 2);
    }
    {
        kit::Ref<Form> f = make();
        f->setStartPosition(FormStartPosition::Manual);
        f->setBounds(37, 41, 200, 120);
        f->createHandle();
        // Manual placement keeps the bounds given before creation exactly.
        EXPECT_EQ(f->bounds(), (form::Bounds{37, 41, 200, 120}));
    }
    {
        kit::Ref<Form> owner = make();
        owner->setStartPosition(FormStartPosition::Manual);
        owner->setBounds(100, 80, 600, 400);
        owner->show();
        kit::Ref<Form> f = make();
        f->setOwner(owner.get());
        f->setStartPosition(FormStartPosition::CenterParent);
        f->setBounds(0, 0, 200, 100);
        f->createHandle();
        // Centred on the owner's rectangle: x = 100 + (600 - 200) / 2 = 300 and y = 80 + (400 -
        // 100) / 2 = 230.
        EXPECT_EQ(f->bounds(), (form::Bounds{300, 230, 200, 100}));
        EXPECT_EQ(GetWindow(f->handle(), GW_OWNER), owner->handle());
    }
    {
        // Near the edge the centred form is pulled back inside the work area.
        kit::Ref<Form> owner = make();
        owner->setStartPosition(FormStartPosition::Manual);
        // The owner sits in the top-right corner of the work area, so an unclamped centre would
        // give x = a.right - 200 (right edge at a.right + 100) and y = a.top - 50; both are pulled
        // inside.
        owner->setBounds(a.right - 100, a.top, 100, 100);
        owner->show();
        kit::Ref<Form> f = make();
        f->setOwner(owner.get());
        f->setStartPosition(FormStartPosition::CenterParent);
        f->setBounds(0, 0, 300, 200);
        f->createHandle();
        form::Bounds b = f->bounds();
        EXPECT_EQ(b.x, a.right - 300);
        EXPECT_EQ(b.y, a.top);
    }
}

// The first close is cancelled by the handler; the second goes through, destroys the window and
// raises closed exactly once.
TEST_F(FormTest, ClosingCanCancelAndClosedFollowsOnce) {
    kit::Ref<Form> f = make();
    f->show();
    HWND h = f->handle();
    struct Log {
        bool cancel = true;
        int closing = 0, closed = 0;
    } log;
    // Handlers receive the context pointer given to add, here the local log, together with the
    // sender and the arguments.
    f->closing.add(&log, [](void* c, Form*, event::CancelEventArgs& e) {
        auto* l = static_cast<Log*>(c);
        ++l->closing;
        e.cancel = l->cancel;
    });
    f->closed.add(&log, [](void* c, Form*, event::EventArgs&) { ++static_cast<Log*>(c)->closed; });

    SendMessageW(h, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(h));
    EXPECT_EQ(log.closing, 1);
    EXPECT_EQ(log.closed, 0);

    log.cancel = false;
    SendMessageW(h, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(h));
    // Once the window is destroyed, the form reports no handle again, which is what lets TearDown
    // skip it.
    EXPECT_EQ(f->handle(), nullptr);
    EXPECT_EQ(log.closing, 2);
    EXPECT_EQ(log.closed, 1);
}

// IDOK with no accept button set must not fail. After the buttons are set, only plain commands
// (notification 0) click them, so the BN_SETFOCUS command adds nothing.
TEST_F(FormTest, OkAndCancelCommandsPressTheirButtonsOnlyWhenPlain) {
    kit::Ref<Form> f = make();
    f->createHandle();
    ProbeButton accept, cancel;
    SendMessageW(f->handle(), WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);  // no accept button yet: goes on
    f->setAcceptButton(&accept);
    f->setCancelButton(&cancel);
    SendMessageW(f->handle(), WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
    SendMessageW(f->handle(), WM_COMMAND, MAKEWPARAM(IDOK, BN_SETFOCUS), 0);
    SendMessageW(f->handle(), WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    EXPECT_EQ(accept.clicks, 1);
    EXPECT_EQ(cancel.clicks, 1);
    // ProbeButton only counts clicks, so pressing Cancel must not close the form by itself.
    EXPECT_TRUE(IsWindow(f->handle()));
    pump();
}

// Changing the border style on a live window updates its real style bits; the loop checks only
// WS_THICKFRAME, which only the two sizable styles carry.
TEST_F(FormTest, BorderStylesAndTheSystemMenu) {
    kit::Ref<Form> f = make();
    f->createHandle();
    struct Case {
        FormBorderStyle style;
        DWORD thick;
    };
    for (auto c :
         {Case{FormBorderStyle::None, 0}, Case{FormBorderStyle::Fixed3D, 0}, Case{FormBorderStyle::FixedSingle, 0},
          Case{FormBorderStyle::FixedDialog, 0}, Case{FormBorderStyle::Sizable, WS_THICKFRAME},
          Case{FormBorderStyle::FixedToolWindow, 0}, Case{FormBorderStyle::SizableToolWindow, WS_THICKFRAME}}) {
        f->setFormBorderStyle(c.style);
        EXPECT_EQ(f->formBorderStyle(), c.style) << static_cast<int>(c.style);
        DWORD style = static_cast<DWORD>(GetWindowLongPtrW(f->handle(), GWL_STYLE));
        EXPECT_EQ(style & WS_THICKFRAME, c.thick) << static_cast<int>(c.style);
    }
    // GetMenuState returns UINT(-1) when the command is not in the system menu.
    auto hasItem = [&](UINT id) {
        return GetMenuState(GetSystemMenu(f->handle(), FALSE), id, MF_BYCOMMAND) != UINT(-1);
    };
    f->setFormBorderStyle(FormBorderStyle::FixedDialog);
    EXPECT_FALSE(hasItem(SC_SIZE));
    EXPECT_FALSE(hasItem(SC_MAXIMIZE));
    f->setFormBorderStyle(FormBorderStyle::Sizable);
    EXPECT_TRUE(hasItem(SC_SIZE));
    EXPECT_TRUE(hasItem(SC_MAXIMIZE));
    // Turning off the maximize box removes only SC_MAXIMIZE; sizing stays.
    f->setMaximizeBox(false);
    EXPECT_TRUE(hasItem(SC_SIZE));
    EXPECT_FALSE(hasItem(SC_MAXIMIZE));
    // The cast value is expected to be refused with FormsException.
    EXPECT_THROW(f->setFormBorderStyle(static_cast<FormBorderStyle>(9)), base::FormsException);

    // A form made with a fixed border gets its trimmed system menu at creation.
    kit::Ref<Form> fixed = make();
    fixed->setFormBorderStyle(FormBorderStyle::FixedDialog);
    fixed->createHandle();
    EXPECT_EQ(GetMenuState(GetSystemMenu(fixed->handle(), FALSE), SC_SIZE, MF_BYCOMMAND), UINT(-1));

    // A shown form is hidden around the change and comes back shown and active.
    f->show();
    // Activation is asserted first, so the later check shows that hiding the form around the style
    // change did not hand activation elsewhere.
    SetActiveWindow(f->handle());
    ASSERT_EQ(GetActiveWindow(), f->handle());
    f->setFormBorderStyle(FormBorderStyle::FixedSingle);
    EXPECT_TRUE(IsWindowVisible(f->handle()));
    EXPECT_EQ(GetActiveWindow(), f->handle());
}

// A single nonzero dimension must leave the minimum track size alone; info is reused, and the
// second message must raise both fields.
TEST_F(FormTest, MinimumSizeIsEnforcedOnlyWithBothValues) {
    kit::Ref<Form> f = make();
    f->createHandle();
    MINMAXINFO info{};
    f->setMinimumSize({200, 0});
    SendMessageW(f->handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_LT(info.ptMinTrackSize.x, 200);
    f->setMinimumSize({200, 100});
    SendMessageW(f->handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_GE(info.ptMinTrackSize.x, 200);
    EXPECT_GE(info.ptMinTrackSize.y, 100);
}

// The closing handler throws inside the window procedure; the exception must reach
// Application::threadException, and the window must survive because the close never completed.
TEST_F(FormTest, AHandlerExceptionLeavesNoWindowProcedureAndReachesTheThreadExceptionEvent) {
    kit::Ref<Form> f = make();
    f->createHandle();
    f->closing.add(nullptr,
                   [](void*, Form*, event::CancelEventArgs&) { throw base::FormsException("closing failed"); });
    std::string seen;
    // A captureless lambda turned into a function pointer, so that the same pointer can be passed
    // to both add and remove.
    void (*record)(void*, kit::Object*, event::ThreadExceptionEventArgs&) = [](void* c, kit::Object*,
                                                                               event::ThreadExceptionEventArgs& e) {
        *static_cast<std::string*>(c) = e.exception ? e.exception->toString() : "?";
    };
    application::Application::threadException().add(&seen, record);
    // Through the queue, as the system delivers it: parked at the native
    // boundary, continued and reported once DispatchMessage has returned.
    PostMessageW(f->handle(), WM_CLOSE, 0, 0);
    pump();
    // Removed before seen goes out of scope, so later tests never call into a dead local.
    application::Application::threadException().remove(&seen, record);
    EXPECT_NE(seen.find("closing failed"), std::string::npos) << seen;
    EXPECT_TRUE(IsWindow(f->handle()));
}

// A shared system icon is wrapped as Borrowed; the caption must show it as the big icon and a
// separate copy sized to SM_CXSMICON as the small one.
TEST_F(FormTest, TheCaptionShowsTheFormsOwnIconWithASmallCopy) {
    kit::Ref<Form> f = make();
    HICON warning = LoadIconW(nullptr, IDI_WARNING);
    f->setIcon(kit::make<drawing::Icon>(warning, drawing::Ownership::Borrowed));
    f->createHandle();
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(f->handle(), WM_GETICON, ICON_BIG, 0)), warning);
    auto small = reinterpret_cast<HICON>(SendMessageW(f->handle(), WM_GETICON, ICON_SMALL, 0));
    EXPECT_TRUE(small);
    EXPECT_NE(small, warning);  // a copy at the small size
    ICONINFO info{};
    // GetIconInfo creates bitmaps that the caller must delete, hence the DeleteObject calls below;
    // hbmColor is null for monochrome icons, so the mask is measured instead.
    ASSERT_TRUE(GetIconInfo(small, &info));
    BITMAP bm{};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, GetSystemMetrics(SM_CXSMICON));
    if (info.hbmColor) DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);

    // Setting a new icon after creation must update the live window's big icon at once.
    HICON information = LoadIconW(nullptr, IDI_INFORMATION);  // changed while the window exists
    f->setIcon(kit::make<drawing::Icon>(information, drawing::Ownership::Borrowed));
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(f->handle(), WM_GETICON, ICON_BIG, 0)), information);
}

// With the grip on, growing the window must invalidate the old lower-right corner, where the grip
// was drawn, so it gets repainted.
TEST_F(FormTest, ResizingPaintsOverTheGripsOldPlace) {
    kit::Ref<Form> f = make();
    f->setSizingGrip(true);
    f->setVisible(true);
    pump();
    RECT client{};
    GetClientRect(f->handle(), &client);
    // A point inside the grip at the old lower-right corner.
    POINT oldGrip{client.right - 2, client.bottom - 2};
    // Clears any pending update first, so that the region read afterwards holds only what the
    // resize invalidated.
    ValidateRect(f->handle(), nullptr);
    SetWindowPos(f->handle(), nullptr, 0, 0, f->bounds().width + 40, f->bounds().height + 40,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(f->handle(), update, FALSE);
    EXPECT_TRUE(PtInRegion(update, oldGrip.x, oldGrip.y));
    DeleteObject(update);

    // Without the grip only what the system uncovers is repainted.
    f->setSizingGrip(false);
    // The client rectangle is read again because the first resize changed it.
    GetClientRect(f->handle(), &client);
    oldGrip = {client.right - 2, client.bottom - 2};
    ValidateRect(f->handle(), nullptr);
    SetWindowPos(f->handle(), nullptr, 0, 0, f->bounds().width + 40, f->bounds().height + 40,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    update = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(f->handle(), update, FALSE);
    EXPECT_FALSE(PtInRegion(update, oldGrip.x, oldGrip.y));
    DeleteObject(update);
}

// The grip's corner answers HTBOTTOMRIGHT only while the grip is shown and the form is not
// maximized; elsewhere the client area answers HTCLIENT.
TEST_F(FormTest, TheGripIsHitOnlyWhereAndWhileItIsShown) {
    kit::Ref<Form> f = make();
    f->setSizingGrip(true);
    f->setVisible(true);
    pump();
    // Sends the hit test for a point 2 pixels inside the current client corner, converted to
    // screen coordinates as WM_NCHITTEST expects.
    auto hitNearCorner = [&] {
        RECT client{};
        GetClientRect(f->handle(), &client);
        POINT p{client.right - 2, client.bottom - 2};
        ClientToScreen(f->handle(), &p);
        return SendMessageW(f->handle(), WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
    };
    EXPECT_EQ(hitNearCorner(), HTBOTTOMRIGHT);
    RECT client{};
    GetClientRect(f->handle(), &client);
    POINT middle{client.right / 2, client.bottom / 2};
    ClientToScreen(f->handle(), &middle);
    EXPECT_EQ(SendMessageW(f->handle(), WM_NCHITTEST, 0, MAKELPARAM(middle.x, middle.y)), HTCLIENT);

    ShowWindow(f->handle(), SW_MAXIMIZE);  // a maximized form has no grip
    pump();
    EXPECT_EQ(hitNearCorner(), HTCLIENT);
    ShowWindow(f->handle(), SW_RESTORE);
    pump();
    f->setSizingGrip(false);
    EXPECT_EQ(hitNearCorner(), HTCLIENT);
}

// Showing, hiding and showing again must raise loaded once; pump lets any queued raise happen
// before counting.
TEST_F(FormTest, LoadedIsRaisedOnceHoweverOftenTheFormIsShown) {
    kit::Ref<Form> f = make();
    int loaded = 0;
    f->loaded.add(&loaded, [](void* c, Form*, event::EventArgs&) { ++*static_cast<int*>(c); });
    f->show();
    f->setVisible(false);
    f->show();
    pump();
    EXPECT_EQ(loaded, 1);
}

namespace {

// Returns the FormsException message, or "accepted" if nothing was thrown; other exception types
// propagate to the test.
std::string refusalOf(const std::function<void()>& change) {
    try {
        change();
    } catch (const base::FormsException& e) {
        return e.what();
    }
    return "accepted";
}

}  // namespace

// A form that owned itself, directly or round a ring of forms, would have
// its owner make its window first, for ever: the ring is refused before
// anything changes, and the forms still make their windows.
TEST_F(FormTest, AFormNeverOwnsItselfOrAFormThatOwnsIt) {
    // Builds the chain a owns b owns c; each later attempt would close a ring and must leave every
    // owner link and owned list unchanged.
    kit::Ref<Form> a = make(), b = make(), c = make();
    EXPECT_EQ(refusalOf([&] { a->setOwner(a.get()); }), "Circular control reference");
    EXPECT_EQ(a->owner(), nullptr);
    EXPECT_TRUE(a->ownedForms().empty());
    b->setOwner(a.get());
    c->setOwner(b.get());
    EXPECT_EQ(refusalOf([&] { a->setOwner(c.get()); }), "Circular control reference");
    // b is already owned by a, so a owned by b would be a ring of two.
    EXPECT_EQ(refusalOf([&] { a->setOwner(b.get()); }), "Circular control reference");
    EXPECT_EQ(refusalOf([&] { b->setOwner(c.get()); }), "Circular control reference");
    EXPECT_EQ(a->owner(), nullptr);
    EXPECT_EQ(b->owner(), a.get());
    EXPECT_EQ(c->owner(), b.get());
    EXPECT_EQ(a->ownedForms(), (std::vector<Form*>{b.get()}));
    EXPECT_EQ(b->ownedForms(), (std::vector<Form*>{c.get()}));
    EXPECT_TRUE(c->ownedForms().empty());
    // Creating only c also gives a and b windows, because an owner's window is made first, and the
    // native owner links follow the chain.
    c->createHandle();
    ASSERT_TRUE(a->handle() && b->handle() && c->handle());
    EXPECT_EQ(GetWindow(c->handle(), GW_OWNER), b->handle());
    EXPECT_EQ(GetWindow(b->handle(), GW_OWNER), a->handle());
    // Another owner that closes no ring is taken.
    c->setOwner(a.get());
    EXPECT_EQ(a->ownedForms(), (std::vector<Form*>{b.get(), c.get()}));
    EXPECT_TRUE(b->ownedForms().empty());
}

// Multiple-document parents: a refused parent changes nothing (the form
// still makes a window of its own), and neither does a ring of them or a
// ring through an owner.
TEST_F(FormTest, ARefusedMdiParentLeavesTheFormAsItWas) {
    // plain has no MDI client, so it is refused as a parent; the style bits are compared to show
    // that the refusal touched nothing.
    kit::Ref<Form> plain = make(), doc = make(), frame = make();
    const uint32_t style = doc->style(), exStyle = doc->exStyle();
    EXPECT_EQ(refusalOf([&] { doc->setMdiParent(plain.get()); }), "Invalid MDI child parent");
    EXPECT_EQ(doc->mdiParent(), nullptr);
    EXPECT_EQ(doc->style(), style);
    EXPECT_EQ(doc->exStyle(), exStyle);
    EXPECT_TRUE(plain->mdiChildren().empty());
    doc->createHandle();
    EXPECT_TRUE(doc->handle());

    // frame gets an MDI client, so it can be a parent; it still cannot be its own parent.
    frame->createMdiClient();
    EXPECT_EQ(refusalOf([&] { frame->setMdiParent(frame.get()); }), "Circular control reference");
    EXPECT_EQ(frame->mdiParent(), nullptr);
    EXPECT_TRUE(frame->mdiChildren().empty());
    kit::Ref<Form> inner = make();
    inner->createMdiClient();
    inner->setMdiParent(frame.get());
    // inner is an MDI child of frame, so frame under inner is a ring, and so is frame owned by
    // inner: the check crosses owner and MDI links.
    EXPECT_EQ(refusalOf([&] { frame->setMdiParent(inner.get()); }), "Circular control reference");
    EXPECT_EQ(refusalOf([&] { frame->setOwner(inner.get()); }), "Circular control reference");
    EXPECT_EQ(frame->owner(), nullptr);
    EXPECT_EQ(frame->mdiChildren(), (std::vector<Form*>{inner.get()}));
    inner->createHandle();
    ASSERT_TRUE(frame->handle() && inner->handle());
    // Creating the child makes frame's window too, and the child hangs from frame's MDI client
    // window, not from frame itself.
    EXPECT_EQ(GetParent(inner->handle()), frame->mdiClient()->handle());
}

// A form placed as a child control hangs from its parent's window, so it
// cannot be placed inside a form it owns.
TEST_F(FormTest, AChildFormIsNotPlacedInsideAFormItOwns) {
    // owner owns owned, owned contains panel; owner is made a child-style form, so adding it to
    // panel would place it inside a form it owns.
    kit::Ref<Form> owner = make(), owned = make();
    owned->setOwner(owner.get());
    kit::Ref<control::Control> panel = kit::make<control::Control>();
    owned->controls().add(panel.get());
    owner->setStyle(owner->style() | WS_CHILD);
    EXPECT_EQ(refusalOf([&] { panel->controls().add(owner.get()); }), "Circular control reference");
    EXPECT_EQ(owner->parent(), nullptr);
    EXPECT_EQ(panel->controls().length(), 0u);
}

// Creation keeps the caption that the create parameters gave as the text of
// a control that answers its text from its own copy.
TEST_F(FormTest, TheCaptionOfTheCreateParametersIsTheKeptText) {
    // Overrides the create parameters so that the caption differs from the text set before
    // creation.
    struct Captioned : Form {
        void createParams(control::CreateParams& cp) override {
            Form::createParams(cp);
            cp.caption = "from the parameters";
        }
    };
    kit::Ref<Captioned> f = kit::make<Captioned>();
    // Pushed by hand because make() builds only plain Form, and TearDown must still destroy this
    // window.
    made.push_back(f);
    // CacheText makes text() answer from the form's own copy, which creation must overwrite with
    // the caption from the parameters.
    f->setStyleBit(control::ControlStyles::CacheText, true);
    f->setText("before");
    f->createHandle();
    ASSERT_TRUE(f->handle());
    EXPECT_EQ(f->text(), "from the parameters");
}

// A window made again takes the place of the old one in the window order. A
// form at the top of it stays an ordinary window there: it is not lifted
// above the other programs' windows for good, neither when it is made again
// directly nor when it leaves the taskbar (which makes it again). The order
// among siblings is kept as well.
TEST_F(FormTest, AWindowMadeAgainKeepsItsPlaceAndIsNeverMadeTopmost) {
    // Reads WS_EX_TOPMOST directly from the window; HWND_TOP raises a window without setting that
    // bit.
    const auto topmost = [](HWND w) { return (GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
    auto f = make();
    f->show();
    pump();
    SetWindowPos(f->handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_FALSE(topmost(f->handle()));
    f->recreateHandle();
    pump();
    EXPECT_FALSE(topmost(f->handle()));
    SetWindowPos(f->handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Leaving the taskbar recreates the window, which is a second path that must not set the
    // topmost bit.
    f->setShowInTaskbar(false);
    pump();
    EXPECT_FALSE(topmost(f->handle()));

    // Three child controls at x 0, 10 and 20; recreating the first and then the second must keep
    // the controls collection in its original order.
    std::vector<kit::Ref<control::Control>> kids;
    for (int i = 0; i < 3; ++i) {
        kids.push_back(kit::make<control::Control>());
        kids.back()->setBounds(i * 10, 0, 10, 10);
        f->controls().add(kids.back().get());
    }
    for (size_t i : {size_t(0), size_t(1)}) {
        kids[i]->recreateHandle();
        pump();
        auto items = f->controls().items();
        ASSERT_EQ(items.size(), 3u);
        for (size_t k = 0; k < 3; ++k) EXPECT_EQ(items[k].get(), kids[k].get()) << "after " << i << " at " << k;
    }
}
