// Drop targets and drop sources driven through their COM interfaces, as the
// system calls them during a drag (a real drag needs a real pointer).
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/internal/win32/Com.h"
#include "forms/application/Application.h"
#include "forms/base/FormsException.h"
#include "forms/control/DragDrop.h"
#include "forms/data/DataObject.h"
#include "forms/data/DtoComDataObject.h"
#include "support/ExceptionMessages.h"
#include "support/OddIid.h"

using namespace forms;
using control::DragDropEvents;
using control::DropRegistration;
using control::DropSource;
using control::DropTarget;
using event::DragAction;
using event::DragDropEffects;
using kit::internal::win32::ComRef;

namespace {

// A control's raisers that record what they were given.
struct Recorder : kit::Object, DragDropEvents {
    // Names of the handlers called, in order; leave records only its name, since it gets no drag
    // data.
    std::vector<std::string> calls;
    // The data each enter, over and drop received, null included, kept as references so adapters
    // can be compared by address later.
    std::vector<kit::Ref<data::IDataObject>> data;
    std::vector<DragDropEffects> allowed;
    // Written into every drag event's effect; the target hands it back through the COM call's
    // effect parameter.
    DragDropEffects answer = DragDropEffects::Copy;
    std::function<void(event::QueryContinueDragEventArgs&)> onQuery;
    // When set, GiveFeedback turns default cursors off, which the source then answers with S_OK.
    bool clearDefaultCursors = false;
    bool fail = false;

    void record(const char* what, event::DragEventArgs& e) {
        // Throws before recording, so a failing handler leaves every list unchanged.
        if (fail) throw std::runtime_error("handler failed");
        calls.push_back(what);
        data.push_back(e.data);
        allowed.push_back(e.allowedEffect);
        e.effect = answer;
    }
    void onDragEnter(event::DragEventArgs& e) override { record("enter", e); }
    void onDragOver(event::DragEventArgs& e) override { record("over", e); }
    void onDragDrop(event::DragEventArgs& e) override { record("drop", e); }
    void onDragLeave(event::EventArgs&) override { calls.push_back("leave"); }
    void onQueryContinueDrag(event::QueryContinueDragEventArgs& e) override {
        if (onQuery) onQuery(e);
    }
    void onGiveFeedback(event::GiveFeedbackEventArgs& e) override {
        if (clearDefaultCursors) e.useDefaultCursors = false;
    }
};

struct OleSession {
    // RegisterDragDrop needs OLE initialized on the thread; EXPECT rather than ASSERT lets the
    // test run on and report later failures.
    OleSession() { EXPECT_TRUE(SUCCEEDED(OleInitialize(nullptr))); }
    ~OleSession() { OleUninitialize(); }
};

// A data object offering both text and a file list built from one name; the name is widened byte
// by byte, so it must be ASCII.
ComRef<::IDataObject> offered(const std::string& text) {
    const auto d = kit::make<data::DataObject>();
    d->setData("UnicodeText", data::DataValue::utf16Text(std::u16string(text.begin(), text.end())));
    d->setData("FileDrop", data::DataValue::fileList({"C:\\" + text + ".txt"}));
    return ComRef<::IDataObject>::adopt(data::DtoComDataObject::create(d)->comPtr());
}

struct Failures {
    int count = 0;
    // A static function taking its object as a pointer, the handler form that threadException is
    // given below.
    static void handle(void* self, kit::Object*, event::ThreadExceptionEventArgs&) {
        ++static_cast<Failures*>(self)->count;
    }
};

}  // namespace

TEST(DropTargetCalls, DataOfTheDragReachesTheControl) {
    OleSession ole;
    const auto control = kit::make<Recorder>();
    const auto target = kit::make<DropTarget>(*control);
    IDropTarget* com = target->comPtr();
    const ComRef<::IDataObject> first = offered("first");
    const ComRef<::IDataObject> second = offered("second");
    const POINTL at{30, 40};

    // Over before any enter: no data is known.
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // DragOver before any DragEnter still reaches the control, with null data.
    ASSERT_EQ(com->DragOver(MK_LBUTTON, at, &effect), S_OK);
    EXPECT_EQ(control->data.back(), nullptr);

    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(com->DragEnter(first.get(), MK_LBUTTON, at, &effect), S_OK);
    // Offered copy or move, the handler's Copy answer comes back as the effect.
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));  // the handler's answer
    EXPECT_EQ(control->allowed.back(), DragDropEffects::Copy | DragDropEffects::Move);
    const auto adapter = target->dataAdapter();
    ASSERT_TRUE(adapter);
    // The control receives the target's own adapter and reads the offered text through it.
    EXPECT_EQ(control->data.back().get(), adapter.get());
    EXPECT_EQ(control->data.back()->getData("UnicodeText").utf16(), u"first");

    // The same data again keeps its adapter; other data gets a new one.
    effect = DROPEFFECT_COPY;
    // Entering again with the same COM data object reuses the adapter rather than building
    // another.
    ASSERT_EQ(com->DragEnter(first.get(), MK_LBUTTON, at, &effect), S_OK);
    EXPECT_EQ(target->dataAdapter().get(), adapter.get());
    ASSERT_EQ(com->DragOver(MK_LBUTTON, at, &effect), S_OK);
    EXPECT_EQ(control->data.back().get(), adapter.get());
    ASSERT_EQ(com->DragLeave(), S_OK);

    control->answer = DragDropEffects::Move;
    effect = DROPEFFECT_MOVE;
    // Drop with no enter before it brings other data, so a new adapter is made; the handler's Move
    // comes back.
    ASSERT_EQ(com->Drop(second.get(), 0, at, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
    EXPECT_NE(target->dataAdapter().get(), adapter.get());
    EXPECT_EQ(control->data.back()->getData("FileDrop").files(), (std::vector<std::string>{"C:\\second.txt"}));
    // Every call reached the control in the order it was made, leave included.
    EXPECT_EQ(control->calls, (std::vector<std::string>{"over", "enter", "enter", "over", "leave", "drop"}));

    // Preset to a non-null value so the test shows QueryInterface clears the out pointer on
    // failure.
    IDropSource* wrong = reinterpret_cast<IDropSource*>(1);
    EXPECT_EQ(com->QueryInterface(IID_IDropSource, reinterpret_cast<void**>(&wrong)), E_NOINTERFACE);
    EXPECT_EQ(wrong, nullptr);
    void* face = nullptr;
    ASSERT_EQ(kit_test::queryAtOddAddress(com, IID_IDropTarget, &face), S_OK);
    EXPECT_EQ(face, com);
    // Releases the reference the successful query added.
    com->Release();
}

TEST(DropTargetCalls, AHandlersFailureIsReportedAndAnsweredWithAResult) {
    OleSession ole;
    Failures failures;
    // Added to Application's static threadException and removed at the end, so no later test
    // counts into this local.
    application::Application::threadException() += {&failures, &Failures::handle};
    const auto control = kit::make<Recorder>();
    control->fail = true;
    const auto target = kit::make<DropTarget>(*control);
    DWORD effect = DROPEFFECT_COPY;
    const ComRef<::IDataObject> data = offered("x");
    // The handler's exception does not cross the COM call: the call answers E_UNEXPECTED and the
    // failure is reported exactly once.
    EXPECT_EQ(target->comPtr()->DragEnter(data.get(), 0, POINTL{0, 0}, &effect), E_UNEXPECTED);
    EXPECT_EQ(failures.count, 1);
    application::Application::threadException().remove({&failures, &Failures::handle});
}

TEST(DropSourceCalls, KeysDecideWhetherTheDragGoesOn) {
    const auto control = kit::make<Recorder>();
    struct Case {
        uint32_t dragButtons;
        BOOL escape;
        DWORD keys;
        HRESULT result;
    };
    // The drag's own button held alone continues and released drops; another button or Escape
    // cancels, e.g. a middle-button drag with only the left button held is cancelled.
    for (const Case& c : {
             Case{control::MouseButtons::Left, FALSE, MK_LBUTTON, S_OK},
             Case{control::MouseButtons::Left, FALSE, 0, DRAGDROP_S_DROP},
             Case{control::MouseButtons::Left, FALSE, MK_LBUTTON | MK_RBUTTON, DRAGDROP_S_CANCEL},
             Case{control::MouseButtons::Left, TRUE, MK_LBUTTON, DRAGDROP_S_CANCEL},
             Case{control::MouseButtons::Right, FALSE, MK_RBUTTON, S_OK},
             Case{control::MouseButtons::Right, FALSE, MK_RBUTTON | MK_MBUTTON, DRAGDROP_S_CANCEL},
             Case{control::MouseButtons::Middle, FALSE, MK_LBUTTON, DRAGDROP_S_CANCEL},
         }) {
        const auto source = kit::make<DropSource>(*control, c.dragButtons);
        EXPECT_EQ(source->comPtr()->QueryContinueDrag(c.escape, c.keys), c.result)
            << c.dragButtons << " " << c.escape << " " << c.keys;
    }
    // The handlers have the last word.
    control->onQuery = [](event::QueryContinueDragEventArgs& e) {
        EXPECT_EQ(e.action, DragAction::Drop);
        e.action = DragAction::Continue;
    };
    const auto source = kit::make<DropSource>(*control, control::MouseButtons::Left);
    EXPECT_EQ(source->comPtr()->QueryContinueDrag(FALSE, 0), S_OK);
    void* face = nullptr;
    ASSERT_EQ(kit_test::queryAtOddAddress(source->comPtr(), IID_IDropSource, &face), S_OK);
    EXPECT_EQ(face, source->comPtr());
    // Releases the reference the successful query added.
    source->comPtr()->Release();

    // Without a change by the handler, the source asks the system for its default cursors.
    EXPECT_EQ(source->comPtr()->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
    control->clearDefaultCursors = true;
    EXPECT_EQ(source->comPtr()->GiveFeedback(DROPEFFECT_COPY), S_OK);
}

TEST(DropRegistrationCalls, RegisteredWithTheWindowNowOrWhenItIsMade) {
    OleSession ole;
    const auto control = kit::make<Recorder>();
    // A plain STATIC window is enough to register a drop target with.
    HWND w = CreateWindowExW(0, L"STATIC", L"drops", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                             nullptr);
    ASSERT_NE(w, nullptr);

    DropRegistration later;
    // With no window yet, drops are switched on but nothing is registered until handleCreated.
    later.setAllowDrop(true, *control, nullptr);  // no window yet
    EXPECT_TRUE(later.allowDrop());
    // NOTREGISTERED shows that no target was registered yet.
    EXPECT_EQ(RevokeDragDrop(w), DRAGDROP_E_NOTREGISTERED);
    later.handleCreated(w);
    // ALREADYREGISTERED proves handleCreated registered a target, and this call does not replace
    // it.
    EXPECT_EQ(RegisterDragDrop(w, later.target()->comPtr()), DRAGDROP_E_ALREADYREGISTERED);
    later.setAllowDrop(false, *control, w);
    EXPECT_FALSE(later.allowDrop());
    // Switching drops off with the window given revokes the registration.
    EXPECT_EQ(RevokeDragDrop(w), DRAGDROP_E_NOTREGISTERED);

    DropRegistration now;
    now.setAllowDrop(true, *control, w);
    DropTarget* first = now.target();
    now.setAllowDrop(true, *control, w);  // a second call changes nothing
    EXPECT_EQ(now.target(), first);
    EXPECT_EQ(RegisterDragDrop(w, first->comPtr()), DRAGDROP_E_ALREADYREGISTERED);
    now.setAllowDrop(false, *control, w);
    // Drops are switched off before the window is destroyed.
    DestroyWindow(w);

    DropRegistration invalid;
    // A handle that names no window makes registration fail with FormsException, and allowDrop
    // stays false.
    EXPECT_EQ(kit_test::messageOf<base::FormsException>(
                  [&] { invalid.setAllowDrop(true, *control, reinterpret_cast<HWND>(0x1234)); }),
              "Unable to register drag-drop");
    EXPECT_FALSE(invalid.allowDrop());
}

// The system may hold a drop target past its registration (a drag under way
// keeps the target it entered): once drops are switched off, or the control
// that registered it ends, its calls reach no control and accept nothing.
TEST(DropRegistrationCalls, ATargetHeldPastItsRegistrationReachesNoControl) {
    OleSession ole;
    const auto control = kit::make<Recorder>();
    const ComRef<::IDataObject> data = offered("late");
    for (bool controlEnds : {false, true}) {
        SCOPED_TRACE(controlEnds ? "the control ended" : "drops switched off");
        auto registration = std::make_unique<DropRegistration>();
        // No window, so the target exists without any system registration.
        registration->setAllowDrop(true, *control, nullptr);
        IDropTarget* held = registration->target()->comPtr();
        // The extra reference keeps the COM object alive after the registration lets go of its
        // own, as the system would during a drag.
        held->AddRef();
        if (controlEnds)
            registration.reset();
        else
            registration->setAllowDrop(false, *control, nullptr);
        control->calls.clear();
        DWORD effect = DROPEFFECT_COPY;
        // Each call still answers S_OK but sets the effect to none.
        EXPECT_EQ(held->DragEnter(data.get(), MK_LBUTTON, POINTL{1, 2}, &effect), S_OK);
        EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
        effect = DROPEFFECT_COPY;
        EXPECT_EQ(held->DragOver(MK_LBUTTON, POINTL{1, 2}, &effect), S_OK);
        EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
        EXPECT_EQ(held->DragLeave(), S_OK);
        effect = DROPEFFECT_COPY;
        EXPECT_EQ(held->Drop(data.get(), 0, POINTL{1, 2}, &effect), S_OK);
        EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
        // None of the four calls reached the recorder.
        EXPECT_TRUE(control->calls.empty());
        // Releases the reference taken above, so the target can end.
        held->Release();
    }
}
