// The client area of a multiple-document form: the system MDICLIENT class,
// docked to fill its form, parent of the form's document windows.
#pragma once

#include "forms/control/ContainerControl.h"

namespace forms::form {

class MdiClient : public control::ControlSuperClass {
public:
    MdiClient();

    void setBorderStyle(control::BorderStyle value) { applyBorderStyle(value); }
    control::BorderStyle borderStyle() const { return borderStyleFromBits(); }

    // "Invalid MDI child parent" without a parent.
    void createParams(control::CreateParams& cp) override;
    void callClassProc(base::Message& m) override;
    control::Color backColor() const override;

private:
    CLIENTCREATESTRUCT create_{nullptr, FirstChildId};
    static constexpr UINT FirstChildId = 10000;  // ids of the document windows count up from here
};

}  // namespace forms::form
