// The error form of the thread-exception handler, built from the library's
// own form, label, text box and buttons.
#pragma once

#include "forms/button/Button.h"
#include "forms/form/Form.h"
#include "forms/label/Label.h"
#include "forms/textbox/TextBox.h"

namespace forms::application {

class ErrForm : public form::Form {
public:
    explicit ErrForm(const std::string& errorText);

    // Shows the form and returns once a button closed it: true for Continue.
    bool runUntilClosed();
    std::string toString() const override;

    button::Button* continueButton() const { return continueButton_.get(); }
    button::Button* quitButton() const { return quitButton_.get(); }
    label::Label* label() const { return label_.get(); }
    textbox::TextBox* errorBox() const { return errorBox_.get(); }

    static constexpr int ClientWidth = 340, ClientHeight = 150, ButtonWidth = 100;

protected:
    void raiseLoaded(event::EventArgs& e) override;
    void raiseClosing(event::CancelEventArgs& e) override;

private:
    enum class Choice : uint8_t { Continue, Quit };
    void finish(Choice c);

    bool done_ = false;
    bool continueChosen_ = false;
    kit::Ref<label::Label> label_;
    kit::Ref<textbox::TextBox> errorBox_;
    kit::Ref<button::Button> continueButton_;
    kit::Ref<button::Button> quitButton_;
};

}  // namespace forms::application
