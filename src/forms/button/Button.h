// Push buttons, check boxes and radio buttons over the system BUTTON class.
#pragma once

#include "forms/base/Interfaces.h"
#include "forms/control/ContainerControl.h"
#include "forms/drawing/Image.h"

namespace forms::button {

using control::ContentAlignment;

class ButtonBase : public control::ControlSuperClass {
public:
    ButtonBase();

    void setTextAlign(ContentAlignment value);
    ContentAlignment textAlign() const;
    bool isDefault() const { return isDefault_; }

    void createParams(control::CreateParams& cp) override;
    void callClassProc(base::Message& m) override;
    void onReflectedMessage(base::Message& m) override;
    void wndProc(base::Message& m) override;
    control::Size defaultSize() const override { return {75, 23}; }
    bool processMnemonic(char32_t c) override;

protected:
    // Adds or removes BS_DEFPUSHBUTTON, on the window too when it exists.
    void setDefaultLook(bool on);
    bool isDefault_ = false;
};

class Button : public ButtonBase, public base::IButtonControl {
public:
    Button();

    int dialogResult() const override { return dialogResult_; }
    void setDialogResult(int r) override { dialogResult_ = r; }
    void notifyDefault(bool b) override;
    // Raises click when the button is enabled, visible and has a window.
    void performClick() override;
    // A bitmap or icon shown on the button.
    void setImage(kit::Ref<drawing::Image> image) {
        image_ = std::move(image);
        applyImage();
    }
    drawing::Image* image() const { return image_.get(); }

    void onClick(event::EventArgs& e) override;
    void onHandleCreated(event::EventArgs& e) override;
    void wndProc(base::Message& m) override;

private:
    void applyImage();
    int dialogResult_ = 0;
    kit::Ref<drawing::Image> image_;
};

class CheckBox : public ButtonBase {
public:
    CheckBox();

    // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE; read from the window when it exists.
    int checkState() const;
    void setCheckState(int state);
    bool autoCheck() const { return autoCheck_; }
    void setAutoCheck(bool b) { autoCheck_ = b; }

    void onHandleCreated(event::EventArgs& e) override;

private:
    int checkState_ = BST_UNCHECKED;
    bool autoCheck_ = true;
};

class RadioButton : public ButtonBase {
public:
    RadioButton();

    bool checked() const { return checked_; }
    void setChecked(bool b);
    bool autoCheck() const { return autoCheck_; }
    void setAutoCheck(bool b) { autoCheck_ = b; }
    void performClick();

    // Kind bits: 1 a radio button, 8 one that checks itself.
    uint32_t controlKind() const override { return autoCheck_ ? 9 : 1; }
    void onClick(event::EventArgs& e) override;
    void onHandleCreated(event::EventArgs& e) override;

private:
    bool checked_ = false;
    bool autoCheck_ = true;
};

}  // namespace forms::button
