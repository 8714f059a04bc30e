// Every public operation of the forms library's controls, forms, timers,
// drawing objects, cursors, module and wait handles, called on a disposed
// object, and of those and the menus with null for each object parameter. The
// operations come from the headers (DisposedCalls.inc, see
// support/DisposedCalls.h).
//
// The library's rule differs from the toolkit's: a disposed control keeps its
// properties and takes new ones, since a control is an object first and a
// window second; only what needs a window fails, with "Control creation
// failure". A disposed drawing object or handle holds no handle, and its
// operations answer as they do for a handle the system refuses. Null stands
// for "none" where an operation takes an object. The exceptions name the
// operations that answer otherwise, with the answer expected of them.
#include <gtest/gtest.h>

#include <windows.h>

#include <olectl.h>

#include "forms/application/Application.h"
#include "forms/application/ErrorForm.h"
#include "forms/base/FormsException.h"
#include "forms/base/Handles.h"
#include "forms/button/Button.h"
#include "forms/control/ContainerControl.h"
#include "forms/data/DataObject.h"
#include "forms/drawing/Font.h"
#include "forms/drawing/Graphics.h"
#include "forms/drawing/Image.h"
#include "forms/drawing/Pen.h"
#include "forms/drawing/Picture.h"
#include "forms/drawing/Region.h"
#include "forms/event/DragEventArgs.h"
#include "forms/event/PaintEventArgs.h"
#include "forms/form/Form.h"
#include "forms/form/MdiClient.h"
#include "forms/label/Label.h"
#include "forms/menu/ContextMenu.h"
#include "forms/menu/MainMenu.h"
#include "forms/textbox/TextBox.h"
#include "forms/timer/Timer.h"
#include "support/DisposedCalls.h"
#include "FormsMade.h"

using forms::base::FormsException;

#include "DisposedCalls.inc"

using namespace api_calls;
using namespace api_calls::forms_made;
using namespace forms;

namespace {

// The smallest objects of the classes users only derive from, so that what
// their descendants override of them runs too.
class PlainSuperClass : public control::ControlSuperClass {
public:
    void callClassProc(base::Message& m) override { m.result = DefWindowProcW(m.hWnd, m.msg, m.wParam, m.lParam); }
};
class PlainImage : public drawing::Image {
public:
    void draw(drawing::Graphics&, drawing::Point) override {}
    void drawStretched(drawing::Graphics&, drawing::Rect) override {}
    drawing::Size size() override { return {2, 3}; }
};
class PlainMenu : public menu::Menu {};

template <class T>
Sample formsSample(kit::Ref<T> (*made)()) {
    return {[made](Fixture&) -> Ref<Object> { return made(); }, [](Object* o) { dynamic_cast<T*>(o)->dispose(); },
            Expect::works(), Expect::works(), true};
}
// Menus, and an image that is no bitmap, icon or picture, have no dispose:
// only their null calls are made.
template <class T>
Sample menuSample() {
    return {[](Fixture&) -> Ref<Object> { return kit::make<T>(); }, nullptr, Expect::works(), Expect::works(), true};
}

const Samples& samples() {
    static const Samples s = {
        {"forms::application::ErrForm",
         formsSample<application::ErrForm>([] { return hiddenForm<application::ErrForm>("error text"); })},
        {"forms::base::Cursor", formsSample<base::Cursor>(cursor)},
        {"forms::base::Resources", formsSample<base::Resources>([] {
             return kit::make<base::Resources>(LoadLibraryW(L"version.dll"), WORD{0}, true);
         })},
        {"forms::base::WaitHandle",
         {[](Fixture&) -> Ref<Object> {
              return kit::make<base::WaitHandle>(CreateEventW(nullptr, TRUE, TRUE, nullptr), true);
          },
          [](Object* o) { dynamic_cast<base::WaitHandle*>(o)->close(); }, Expect::works(), Expect::works(), true}},
        {"forms::button::Button", formsSample<button::Button>(placed<button::Button>)},
        {"forms::button::ButtonBase", formsSample<button::ButtonBase>(placed<button::ButtonBase>)},
        {"forms::button::CheckBox", formsSample<button::CheckBox>(placed<button::CheckBox>)},
        {"forms::button::RadioButton", formsSample<button::RadioButton>(placed<button::RadioButton>)},
        {"forms::control::ControlSuperClass", formsSample<PlainSuperClass>(placed<PlainSuperClass>)},
        {"forms::control::ScrollableControl",
         formsSample<control::ScrollableControl>(placed<control::ScrollableControl>)},
        {"forms::drawing::Image", menuSample<PlainImage>()},
        {"forms::menu::Menu", menuSample<PlainMenu>()},
        {"forms::control::ContainerControl", formsSample<control::ContainerControl>(placed<control::ContainerControl>)},
        {"forms::control::Control", formsSample<control::Control>(placed<control::Control>)},
        {"forms::drawing::Bitmap", formsSample<drawing::Bitmap>(bitmap)},
        {"forms::drawing::CommonGraphics", formsSample<drawing::CommonGraphics>([] {
             return kit::make<drawing::CommonGraphics>(nullptr, GetDC(nullptr), drawing::Ownership::Owned);
         })},
        {"forms::drawing::Graphics", formsSample<drawing::Graphics>([] {
             return kit::make<drawing::Graphics>(CreateCompatibleDC(nullptr), drawing::Ownership::Owned);
         })},
        {"forms::drawing::Icon", formsSample<drawing::Icon>(icon)},
        {"forms::drawing::MemoryGraphics",
         formsSample<drawing::MemoryGraphics>([] { return kit::make<drawing::MemoryGraphics>(8, 8); })},
        {"forms::drawing::Picture", formsSample<drawing::Picture>(picture)},
        {"forms::form::Form", formsSample<form::Form>([] { return hiddenForm<form::Form>(); })},
        {"forms::form::MdiClient", formsSample<form::MdiClient>(placed<form::MdiClient>)},
        {"forms::label::Label", formsSample<label::Label>(placed<label::Label>)},
        {"forms::menu::ContextMenu", menuSample<menu::ContextMenu>()},
        {"forms::menu::MainMenu", menuSample<menu::MainMenu>()},
        {"forms::menu::MenuItem", menuSample<menu::MenuItem>()},
        {"forms::textbox::TextBox", formsSample<textbox::TextBox>(placed<textbox::TextBox>)},
        {"forms::textbox::TextBoxBase", formsSample<textbox::TextBoxBase>(placed<textbox::TextBoxBase>)},
        {"forms::timer::Timer", formsSample<timer::Timer>([] { return kit::make<timer::Timer>(); })},
    };
    return s;
}

// What needs a window fails on a disposed control with the creation error:
// dispose emptied the name, so the message is the bare text. A form says so
// in its own words.
const Expect noWindow = Expect::raises<FormsException>("Control creation failure");
const Expect noFormWindow = Expect::raises<FormsException>("Form creation failure");
const Expect noImage = Expect::raises<FormsException>("Unable to get image information");
const std::set<std::string> forms = {"Form", "ErrForm"};

// Operations that answer otherwise on a disposed object, with their answer.
const Exceptions& answersDisposed() {
    static const Excuse needsWindow(noWindow, "needs the control's window, which a disposed control cannot make");
    static const Excuse showsForm(noFormWindow, "shows the form, which needs its window");
    static const Exceptions e = {
        {"Control.spareStop()", "stops the program by design: no code may reach it"},
        {"Control.createHandle()", Excuse(needsWindow).butFor(forms, noFormWindow)},
        {"Control.getHandle()", Excuse(needsWindow).butFor(forms, noFormWindow)},
        {"WaitHandle.waitOne()",
         {Expect::raises<FormsException>("Wait failure"), "a closed handle has nothing to wait on"}},
        {"WaitHandle.waitOneFor(int)",
         {Expect::raises<FormsException>("Wait failure"), "a closed handle has nothing to wait on"}},
        {"Control.setParent(Control*)",
         Excuse(noWindow, "joining a parent that has a window makes the control's own")
             .butFor(forms, Expect::raises<FormsException>("Cannot add a top level control to a control"))},
        {"Control.delayInvoke(PostedCall, initializer_list<uintptr_t>)",
         {Expect::raises<FormsException>("Must invoke with created handle"), "posts to the window, which is gone"}},
        {"Control.createParams(CreateParams&)",
         Excuse(Expect::works(), "fills the record from the fields")
             .butFor({"MdiClient"}, Expect::raises<FormsException>("Invalid MDI child parent"))},
        {"RadioButton.performClick()", needsWindow},
        {"TextBoxBase.clear()", needsWindow},
        {"Form.show()", showsForm},
        {"Form.showDialogCore()", showsForm},
        {"ErrForm.runUntilClosed()", showsForm},
        {"IContainerControl.setActiveControl(Control*)",
         {Expect::raises<FormsException>("Unable to activate control"),
          "the control given lies on another, hidden form: it cannot take the focus"}},
        {"Form.setMdiParent(Form*)",
         {Expect::raises<FormsException>("Invalid MDI child parent"), "the form given is no multiple-document form"}},
        {"Timer.setInterval(uint32_t)",
         {Expect::raises<FormsException>("Invalid timer interval"), "the default argument is 0, which is refused"}},
        // A disposed bitmap or icon holds no handle: reading its description
        // fails as it does for a handle the system refuses.
        {"Image.size()", Excuse(noImage, "reads the handle's description").butFor({"Picture"}, Expect::works())},
        {"Image.width()", Excuse(noImage, "reads the handle's description").butFor({"Picture"}, Expect::works())},
        {"Image.height()", Excuse(noImage, "reads the handle's description").butFor({"Picture"}, Expect::works())},
        {"Image.draw(Graphics&, Point)",
         Excuse(noImage, "a bitmap reads its description first").butFor({"Icon", "Picture"}, Expect::works())},
        {"Image.drawStretched(Graphics&, Rect)",
         Excuse(noImage, "a bitmap reads its description first").butFor({"Icon", "Picture"}, Expect::works())},
    };
    return e;
}

// Operations whose null argument is refused, with their answer.
const Exceptions& takesNull() {
    static const Excuse noItem(Expect::raises<FormsException>("Invalid menu item"), "a menu holds items, not none");
    static const Excuse noWindowFound(Expect::works(), "no window: nothing found");
    static const Exceptions e = {
        {"IContainerControl.setActiveControl(Control*) c=null",
         {Expect::raises<FormsException>("Unable to activate control"), "no control cannot take the focus"}},
        {"MenuItemCollection.insert(size_t, Ref<MenuItem>) item=null", noItem},
        {"MenuItemCollection.add(Ref<MenuItem>) item=null", noItem},
        {"MenuItemCollection.add(const vector<Ref<MenuItem>>&) range[0]=null", noItem},
        {"MenuItemCollection.addRange(const vector<Ref<MenuItem>>&) range[0]=null", noItem},
        {"MenuItemCollection.append(Ref<MenuItem>) item=null", noItem},
        {"MenuItemCollection.replaceAt(size_t, Ref<MenuItem>) item=null",
         {Expect::raises<FormsException>("Invalid menu index"), "the index is checked first: the menu is empty"}},
        // The library's lookups by window: no window is no control's, holds
        // no posted call and starts or ends no walk.
        {"Control.walkToNext(HWND, Form&, HWND, const WalkRules&) root=null", noWindowFound},
        {"Control.walkToNext(HWND, Form&, HWND, const WalkRules&) start=null", noWindowFound},
        {"Control.controlOfWindow(HWND) w=null", noWindowFound},
        {"Control.controlOfWindowOrAncestor(HWND) w=null", noWindowFound},
        {"Control.takePosted(LPARAM) token=null", {Expect::works(), "no token names no posted call: nothing"}},
        {"Control.dropPosted(HWND) window=null", noWindowFound},
        {"ScrollableControl.measureScaleSize(HWND, const Font*, Color) w=null",
         {Expect::works(), "measured on the screen's context"}},
        {"ScrollableControl.measureScaleSize(HWND, const Font*, Color) font=null",
         {Expect::works(), "measured with the system's font"}},
        {"Picture.loadPicture(IStream*) stream=null", {Expect::works(), "no stream loads no picture: null"}},
        {"Picture.loadPicture(Ref<Stream>) stream=null", {Expect::works(), "no stream loads no picture: null"}},
        {"MemoryGraphics.toBitmap(HDC) dc=null",
         {Expect::raises<FormsException>("Unable to allocate image"), "no context to make the bitmap for"}},
    };
    return e;
}

QL_DISPOSED_AND_NULL_TESTS(FormsDisposed, answersDisposed(), takesNull())

}  // namespace
