// Live objects of the forms library for the generated call tables
// (support/DisposedCalls.h): controls with their window on a hidden form,
// hidden forms, drawing objects with their handles, menus and event records.
#pragma once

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

namespace api_calls {
namespace forms_made {
using namespace forms;

// The form every control that needs a parent window is placed on; it stays
// hidden for the whole program.
inline form::Form* parentForm() {
    // Built once, on the first call, and held by the static reference until the program ends, so
    // every later call returns the same form. Visibility is turned off before getHandle is asked
    // for, and the handle is asked for here so the form has its window before any control is added
    // to it.
    static kit::Ref<form::Form> f = [] {
        kit::Ref<form::Form> form = kit::make<form::Form>();
        form->setVisible(false);
        form->getHandle();
        return form;
    }();
    // The raw pointer stays valid because the static reference above holds the form; disposing it
    // would leave every later caller, and every placed control, with a disposed parent.
    return f.get();
}

// A control with its window, on the parent form: disposing it destroys a
// real window.
template <class T>
kit::Ref<T> placed() {
    kit::Ref<T> c = kit::make<T>();
    // The control joins the parent form's controls before getHandle is called, so the window it is
    // given is made under that form.
    parentForm()->controls().add(c.get());
    // Asking for the handle here gives the control its window now, so disposing it later has a
    // real window to destroy.
    c->getHandle();
    return c;
}

// A form of its own, with its window, hidden.
template <class T, class... A>
kit::Ref<T> hiddenForm(A&&... a) {
    // The arguments go to T's constructor, as ErrForm's text does; the form is hidden before its
    // handle is asked for, the same order parentForm uses.
    kit::Ref<T> f = kit::make<T>(std::forward<A>(a)...);
    f->setVisible(false);
    f->getHandle();
    return f;
}

inline kit::Ref<drawing::Bitmap> bitmap() {
    // An 8 by 8 bitmap of one plane and 32 bits per pixel, with no initial bits, marked Owned.
    return kit::make<drawing::Bitmap>(CreateBitmap(8, 8, 1, 32, nullptr), drawing::Ownership::Owned);
}
inline kit::Ref<drawing::Icon> icon() {
    // LoadIconW with a null module gives a shared system icon, so CopyIcon makes a handle of its
    // own that the Icon can be marked as owning.
    return kit::make<drawing::Icon>(CopyIcon(LoadIconW(nullptr, IDI_APPLICATION)), drawing::Ownership::Owned);
}
inline kit::Ref<drawing::Picture> picture() {
    PICTDESC desc{};
    desc.cbSizeofstruct = sizeof desc;
    desc.picType = PICTYPE_BITMAP;
    // With fOwn TRUE the picture takes over the bitmap when creation succeeds and frees it with
    // itself; after a failure nothing took it, so it is deleted here.
    desc.bmp.hbitmap = CreateBitmap(8, 8, 1, 32, nullptr);
    drawing::Picture::PictureRef p;
    if (FAILED(OleCreatePictureIndirect(&desc, IID_IPicture, TRUE, reinterpret_cast<void**>(p.put())))) {
        DeleteObject(desc.bmp.hbitmap);
    }
    // The Picture is made from p whether or not creation succeeded.
    return kit::make<drawing::Picture>(std::move(p));
}
inline kit::Ref<base::Cursor> cursor() {
    // CopyCursor likewise turns the shared arrow cursor into a handle of its own before it is
    // handed over with the true flag.
    return kit::make<base::Cursor>(CopyCursor(LoadCursorW(nullptr, IDC_ARROW)), true);
}
inline kit::Ref<drawing::Font> font() { return kit::make<drawing::Font>("Tahoma", 9.0f, drawing::GraphicsUnit::Point); }
inline kit::Ref<drawing::Region> region() {
    // A 4 by 4 rectangle region at the origin, marked Owned like the bitmap.
    return kit::make<drawing::Region>(CreateRectRgn(0, 0, 4, 4), drawing::Ownership::Owned);
}
}  // namespace forms_made

// The reference is moved into the fixture's keep and the raw pointer is read from what keep
// returns; the local reference is left empty afterwards.
template <class T>
T* keptRef(Fixture& f, kit::Ref<T> r) {
    return f.keep(std::move(r)).get();
}

// Defines Live<T> so each get builds a fresh object from the made expression and keeps it in the
// fixture. Because made is expanded inside get, it can use f, as the PaintEventArgs row does to
// take its Graphics from Live<Graphics>.
#define QL_LIVE_FORMS(T, made)                                              \
    template <>                                                             \
    struct Live<T> {                                                        \
        static T* get(Fixture& f) { return keptRef(f, kit::Ref<T>(made)); } \
    };
// Calls on Control run against a Label placed on the parent form, so they meet a control with a
// real window.
QL_LIVE_FORMS(forms::control::Control, forms_made::placed<forms::label::Label>())
QL_LIVE_FORMS(forms::form::Form, forms_made::hiddenForm<forms::form::Form>())
QL_LIVE_FORMS(forms::drawing::Image, forms_made::bitmap())
QL_LIVE_FORMS(forms::drawing::Icon, forms_made::icon())
QL_LIVE_FORMS(forms::drawing::Font, forms_made::font())
QL_LIVE_FORMS(forms::drawing::Region, forms_made::region())
QL_LIVE_FORMS(forms::drawing::Pen,
              kit::make<forms::drawing::Pen>(forms::drawing::Color::fromRgb(0), 1, forms::drawing::PenStyle::Solid))
QL_LIVE_FORMS(forms::base::Cursor, forms_made::cursor())
QL_LIVE_FORMS(forms::menu::MainMenu, kit::make<forms::menu::MainMenu>())
QL_LIVE_FORMS(forms::menu::ContextMenu, kit::make<forms::menu::ContextMenu>())
QL_LIVE_FORMS(forms::menu::MenuItem, kit::make<forms::menu::MenuItem>("item"))
QL_LIVE_FORMS(forms::drawing::Graphics,
              kit::make<forms::drawing::Graphics>(CreateCompatibleDC(nullptr), forms::drawing::Ownership::Owned))
QL_LIVE_FORMS(forms::control::ControlEventArgs, kit::make<forms::control::ControlEventArgs>(nullptr))
QL_LIVE_FORMS(forms::control::LayoutEventArgs, kit::make<forms::control::LayoutEventArgs>(nullptr))
QL_LIVE_FORMS(forms::control::HelpEventArgs, kit::make<forms::control::HelpEventArgs>(forms::drawing::Point()))
QL_LIVE_FORMS(forms::event::KeyEventArgs, kit::make<forms::event::KeyEventArgs>(0u))
QL_LIVE_FORMS(forms::event::KeyPressEventArgs, kit::make<forms::event::KeyPressEventArgs>(U'a', 0u))
QL_LIVE_FORMS(forms::event::MouseEventArgs, kit::make<forms::event::MouseEventArgs>(0u, 0, 0, 0, 0))
QL_LIVE_FORMS(forms::event::GiveFeedbackEventArgs,
              kit::make<forms::event::GiveFeedbackEventArgs>(forms::event::DragDropEffects::None, true))
QL_LIVE_FORMS(forms::event::QueryContinueDragEventArgs,
              kit::make<forms::event::QueryContinueDragEventArgs>(0u, false, forms::event::DragAction::Continue))
QL_LIVE_FORMS(forms::event::DragEventArgs,
              kit::make<forms::event::DragEventArgs>(kit::make<forms::data::DataObject>(), 0u, 0, 0,
                                                     forms::event::DragDropEffects::None,
                                                     forms::event::DragDropEffects::None))
QL_LIVE_FORMS(forms::event::PaintEventArgs,
              kit::make<forms::event::PaintEventArgs>(
                  kit::Ref<forms::drawing::Graphics>(Live<forms::drawing::Graphics>::get(f)), forms::drawing::Rect()))
#undef QL_LIVE_FORMS

}  // namespace api_calls
