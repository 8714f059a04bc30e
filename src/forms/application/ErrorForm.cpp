// The error form: shown by handleThreadException when nobody listens to the
// thread-exception event. It explains, shows the error's text read-only and
// waits for "&Continue" or "&Quit"; closing it any other way does nothing.
#include "forms/application/ErrorForm.h"

#include "forms/application/Application.h"

namespace forms::application {

using control::BoundsSpecified;
using control::CBits;

ErrForm::ErrForm(const std::string& errorText) {
    setName("forms.application.Application.ErrForm");
    setText("Error");
    setClientSize(ClientWidth, ClientHeight);
    setStartPosition(form::FormStartPosition::CenterScreen);
    setFormBorderStyle(form::FormBorderStyle::FixedDialog);
    setMinimizeBox(false);
    setMaximizeBox(false);
    setControlBox(false);
    control::Size client = clientSize();

    label_ = kit::make<label::Label>();
    label_->setBounds(10, 10, client.width - 20, 40);
    label_->setText(
        "An application exception has occured. Click Continue to allow the application to ignore this "
        "error and attempt to continue.");
    controls().add(label_.get());

    errorBox_ = kit::make<textbox::TextBox>();
    errorBox_->setBounds(10, 50, client.width - 20, 50);
    errorBox_->setBackColor(backColor());
    errorBox_->setReadOnly(true);
    errorBox_->setMultiline(true);
    errorBox_->setText(errorText);
    controls().add(errorBox_.get());

    continueButton_ = kit::make<button::Button>();
    continueButton_->setSize(ButtonWidth, continueButton_->bounds().height);
    continueButton_->setLocation(client.width - 10 - ButtonWidth - 10 - ButtonWidth,
                                 client.height - 10 - continueButton_->bounds().height);
    continueButton_->setText("&Continue");
    controls().add(continueButton_.get());
    continueButton_->click.add(this, [](void* self, control::Control*, event::EventArgs&) {
        static_cast<ErrForm*>(self)->finish(Choice::Continue);
    });
    setAcceptButton(continueButton_.get());

    quitButton_ = kit::make<button::Button>();
    quitButton_->setSize(ButtonWidth, quitButton_->bounds().height);
    quitButton_->setLocation(client.width - 10 - ButtonWidth, client.height - 10 - quitButton_->bounds().height);
    quitButton_->setText("&Quit");
    controls().add(quitButton_.get());
    quitButton_->click.add(this, [](void* self, control::Control*, event::EventArgs&) {
        static_cast<ErrForm*>(self)->finish(Choice::Quit);
    });

    setBit(CBits::AutoScale, true);
}

void ErrForm::raiseLoaded(event::EventArgs& e) {
    Form::raiseLoaded(e);
    focusControl(*continueButton_);
}

void ErrForm::raiseClosing(event::CancelEventArgs& e) {
    Form::raiseClosing(e);
    if (!done_) e.cancel = true;  // only the buttons close the form
}

void ErrForm::finish(Choice c) {
    done_ = true;
    continueChosen_ = c == Choice::Continue;
    dispose();
}

std::string ErrForm::toString() const { return errorBox_ ? errorBox_->text() : std::string(); }

bool ErrForm::runUntilClosed() {
    const auto alive = kit::kithelper::keepAlive(this);  // closing the form may drop its last reference
    setVisible(true);
    // Only this form's own windows are served while it is open. Everything
    // already queued is taken before waiting again: the wait returns only for
    // messages that arrive after it started.
    while (handle()) {
        MSG m{};
        while (handle() && PeekMessageW(&m, handle(), 0, 0, PM_REMOVE | PM_NOYIELD)) {
            try {
                Application::dispatchOne(&m);
            } catch (...) {
                // A failure inside the error form itself has nowhere to go.
            }
        }
        if (handle()) WaitMessage();
    }
    return continueChosen_;
}

bool Application::showErrorForm(const kit::Object& error) {
    kit::Ref<ErrForm> form = kit::make<ErrForm>(error.toString());
    return form->runUntilClosed();
}

}  // namespace forms::application
