/*
 * Wraps the system MDICLIENT class: the constructor sets the class style, scroll bars, a client
 * edge and fill docking; createParams requires a parent and hands the system its client-creation
 * record; unhandled messages go to the system MDICLIENT procedure.
 */
#include "forms/form/MdiClient.h"

#include "forms/application/Application.h"
#include "forms/base/FormsException.h"

namespace forms::form {

using application::Application;

MdiClient::MdiClient() {
    Application::superclassMdiClient();
    setName("forms.form.MdiClient");
    setClassStyle(Application::systemClassStyle("MDICLIENT"));
    setStyle(style() | WS_VSCROLL | WS_HSCROLL);
    setExStyle(exStyle() | WS_EX_CLIENTEDGE);
    setDock(control::DockStyle::Fill);
}

void MdiClient::createParams(control::CreateParams& cp) {
    if (!parent()) throw base::FormsException("Invalid MDI child parent");
    ControlSuperClass::createParams(cp);
    cp.className = "FORMS_MdiClient";
    // MDICLIENT reads a CLIENTCREATESTRUCT from the creation parameter; create_ is a member, so
    // the pointer outlives creation.
    cp.param = &create_;
}

void MdiClient::callClassProc(base::Message& m) {
    m.result = CallWindowProcW(Application::systemProcedure("MDICLIENT"), m.hWnd, m.msg, m.wParam, m.lParam);
}

control::Color MdiClient::backColor() const {
    return hasOwnBackColor() ? ControlSuperClass::backColor() : drawing::SystemColors::appWorkspace();
}

}  // namespace forms::form
