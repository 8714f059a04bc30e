// The windows a form hangs from: the taskbar switch and the hidden parking
// window, and the owner window of a modal dialog. A program of its own,
// because the first test needs a process in which no parking window exists yet.
#include "FormsTestSupport.h"

#include <string>

#include "forms/base/FormsException.h"
#include "forms/button/Button.h"

using namespace forms;
using button::Button;
using control::Control;
using form::Form;
using formstest::pump;

namespace {

// The parking window of this thread, found by its class, never made.
HWND findParkingWindow() {
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM out) -> BOOL {
            wchar_t name[32]{};
            GetClassNameW(w, name, static_cast<int>(std::size(name)));
            if (std::wstring(name) != L"FORMS_Parking") return TRUE;
            *reinterpret_cast<HWND*>(out) = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

class OwnerWindow : public formstest::FormsTest {};

}  // namespace

// Must run first: every form outside the taskbar makes the parking window.
TEST_F(OwnerWindow, JoiningTheTaskbarOnlyLooksAtAnExistingParkingWindow) {
    ASSERT_EQ(findParkingWindow(), nullptr) << "an earlier test made the parking window";
    auto f = shownForm();
    f->show();
    f->setShowInTaskbar(true);
    EXPECT_EQ(findParkingWindow(), nullptr);
    EXPECT_TRUE(GetWindowLongPtrW(f->handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW);
    EXPECT_TRUE(IsWindowVisible(f->handle()));

    // Leaving the taskbar hangs the form from it; joining again looks at it.
    f->setShowInTaskbar(false);
    HWND parking = findParkingWindow();
    ASSERT_NE(parking, nullptr);
    EXPECT_EQ(GetWindow(f->handle(), GW_OWNER), parking);
    f->setShowInTaskbar(true);
    EXPECT_TRUE(GetWindowLongPtrW(f->handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW);
    EXPECT_TRUE(IsWindowVisible(f->handle()));
    EXPECT_EQ(findParkingWindow(), parking);
}

TEST_F(OwnerWindow, LeavingTheTaskbarDuringARecreationDoesNotRecreateAgain) {
    auto f = shownForm();
    f->show();
    struct Probe {
        Form* form;
        int created = 0;
        bool switched = false;
        std::string failure;
    } probe{f.get()};
    f->handleCreated.add(&probe, [](void* self, Control*, event::EventArgs&) {
        auto* p = static_cast<Probe*>(self);
        ++p->created;
        if (!p->form->isRecreating() || p->switched) return;
        p->switched = true;
        try {
            p->form->setShowInTaskbar(false);
        } catch (const std::exception& e) {
            p->failure = e.what();
        }
    });
    EXPECT_NO_THROW(f->recreateHandle());
    EXPECT_TRUE(probe.switched);
    EXPECT_EQ(probe.failure, "");
    EXPECT_EQ(probe.created, 1);  // the one window of the re-creation, not another inside it
    ASSERT_TRUE(IsWindow(f->handle()));
    EXPECT_TRUE(IsWindowVisible(f->handle()));
    EXPECT_FALSE(GetWindowLongPtrW(f->handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW);
    EXPECT_FALSE(f->isRecreating());  // the re-creation ended with its new window
}

TEST_F(OwnerWindow, ARefusedDialogLeavesNoOwnerWindowBehind) {
    auto owner = shownForm(), other = shownForm();
    owner->show();
    other->show();
    auto dialog = makeForm();
    dialog->setOwner(owner.get());
    dialog->setEnabled(false);
    EXPECT_THROW(dialog->showDialogCore(), base::FormsException);
    EXPECT_EQ(dialog->dialogOwnerWindow(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(owner->handle()));

    // Shown for another owner, the dialog disables that one only.
    dialog->setEnabled(true);
    dialog->setOwner(other.get());
    struct Seen {
        HWND owner, other;
        bool ownerEnabled = false, otherEnabled = true;
    } seen{owner->handle(), other->handle()};
    dialog->loaded.add(&seen, [](void* self, Form* d, event::EventArgs&) {
        auto* s = static_cast<Seen*>(self);
        s->ownerEnabled = IsWindowEnabled(s->owner);
        s->otherEnabled = IsWindowEnabled(s->other);
        PostMessageW(d->handle(), WM_CLOSE, 0, 0);
    });
    dialog->showDialogCore();
    EXPECT_TRUE(seen.ownerEnabled);
    EXPECT_FALSE(seen.otherEnabled);
    EXPECT_EQ(GetWindow(dialog->handle(), GW_OWNER), other->handle());
    EXPECT_TRUE(IsWindowEnabled(other->handle()));
}

TEST_F(OwnerWindow, ASecondShowingOfARunningDialogIsRefusedAndTheFirstStillFreesItsOwner) {
    auto owner = shownForm();
    owner->show();
    auto dialog = makeForm();
    dialog->setOwner(owner.get());
    kit::Ref<Button> again = kit::make<Button>();
    dialog->controls().add(again.get());
    struct Probe {
        Form* dialog;
        Button* again;
        bool refused = false;
    } probe{dialog.get(), again.get()};
    dialog->loaded.add(&probe, [](void* self, Form*, event::EventArgs&) {
        PostMessageW(static_cast<Probe*>(self)->again->handle(), BM_CLICK, 0, 0);
    });
    again->click.add(&probe, [](void* self, Control*, event::EventArgs&) {
        auto* p = static_cast<Probe*>(self);
        try {
            p->dialog->showDialogCore();
        } catch (const base::FormsException&) {
            p->refused = true;
        }
        p->dialog->setDialogResult(form::DialogResult::OK);
    });
    EXPECT_EQ(dialog->showDialogCore(), form::DialogResult::OK);
    EXPECT_TRUE(probe.refused);
    EXPECT_TRUE(IsWindowEnabled(owner->handle()));
    EXPECT_EQ(dialog->dialogOwnerWindow(), nullptr);
}
