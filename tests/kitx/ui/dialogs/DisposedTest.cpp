// Every public operation of the framework's windows, dialogs, window manager
// and wizard, called once they are closed (a wizard disposed) and with null
// for each object parameter (DisposedCalls.inc, generated from the headers;
// see support/DisposedCalls.h).
//
// A closed window has no shell and can be opened again, so its operations
// keep working; those that need the shell say so, and a disposed wizard keeps
// its fields. The exceptions name the operations that answer otherwise.
#include <gtest/gtest.h>

#include "kit/widgets/Label.h"
#include "kitx/core/runtime/AssertionFailedException.h"
#include "kitx/core/runtime/Status.h"
#include "kitx/ui/dialogs/Dialog.h"
#include "kitx/ui/dialogs/ErrorDialog.h"
#include "kitx/ui/dialogs/IconAndMessageDialog.h"
#include "kitx/ui/dialogs/SafeRunnableDialog.h"
#include "kitx/ui/dialogs/TitleAreaDialog.h"
#include "kitx/ui/dialogs/TrayDialog.h"
#include "kitx/ui/operation/IProgressRunnable.h"
#include "kitx/ui/window/ApplicationWindow.h"
#include "kitx/ui/window/WindowManager.h"
#include "kitx/ui/wizard/Wizard.h"
#include "support/DisposedFramework.h"

#include "WindowsMade.h"

namespace api_calls {

// Where a generated call needs a live Window as an argument, it gets a tray dialog made on the
// sample shell. That dialog is handed to kept together with the fixture, and the raw pointer kept
// returns is what the call receives.
template <>
struct Live<kitx::ui::window::Window> {
    static kitx::ui::window::Window* get(Fixture& f) {
        return kept(f, kitx::ui::window::Window::construct<windows_made::PlainTray>(sampleShell()));
    }
};
}  // namespace api_calls

#include "DisposedCalls.inc"

using namespace api_calls;
using namespace kitx::ui;
using kitx::core::runtime::AssertionFailedException;

// The device the generated calls are given is the sample display.
kit::graphics::Device* api_calls::sampleDevice() { return sampleDisplay(); }

namespace {

// A window is made with its shell and closed.
template <class W>
Sample windowSample(Ref<W> (*made)()) {
    // The sample's make step builds the window, turns off blocking and creates it. The second
    // function closes it before the operations run. By default each operation is expected to work
    // on the closed window, and a null object argument is expected to raise
    // AssertionFailedException. The two tables below name the operations that answer otherwise.
    return {[made](Fixture&) -> Ref<Object> {
                Ref<W> w = made();
                w->setBlockOnOpen(false);  // a dialog's open would wait for its user
                // create makes the shell and its contents without showing them. Closing afterwards
                // then takes down a real shell rather than one never made, which is the closed
                // state the file comment describes.
                w->create();
                return w;
            },
            [](Object* o) { dynamic_cast<window::Window*>(o)->close(); }, Expect::works(),
            Expect::raises<AssertionFailedException>(), true};
}

// Each key is a class name, matched with the generated calls of that class. The table is built
// once, on first use, and shared by every test.
const Samples& samples() {
    static const Samples s = {
        {"kitx::ui::window::Window", windowSample<windows_made::PlainWindow>([] {
             return window::Window::construct<windows_made::PlainWindow>(sampleShell());
         })},
        {"kitx::ui::dialogs::Dialog", windowSample<windows_made::PlainDialog>([] {
             return window::Window::construct<windows_made::PlainDialog>(sampleShell());
         })},
        {"kitx::ui::dialogs::IconAndMessageDialog", windowSample<windows_made::PlainMessage>([] {
             return window::Window::construct<windows_made::PlainMessage>(sampleShell());
         })},
        {"kitx::ui::dialogs::TrayDialog", windowSample<windows_made::PlainTray>([] {
             return window::Window::construct<windows_made::PlainTray>(sampleShell());
         })},
        {"kitx::ui::dialogs::TitleAreaDialog", windowSample<windows_made::Banner>([] {
             return window::Window::construct<windows_made::Banner>(sampleShell());
         })},
        {"kitx::ui::dialogs::ErrorDialog", windowSample<dialogs::ErrorDialog>([] {
             // The error dialog is given the sample shell, an empty optional, a title text, the
             // sample status and a number. Each is passed as the constructor asks, and the sample
             // interprets none of them.
             return window::Window::construct<dialogs::ErrorDialog>(sampleShell(), std::nullopt, "Save failed",
                                                                    windows_made::status(), 0xF);
         })},
        {"kitx::ui::dialogs::SafeRunnableDialog", windowSample<dialogs::SafeRunnableDialog>([] {
             // This dialog is made from a status alone, with no parent shell passed.
             return window::Window::construct<dialogs::SafeRunnableDialog>(windows_made::status());
         })},
        {"kitx::ui::window::ApplicationWindow",
         windowSample<windows_made::Main>([] { return window::Window::construct<windows_made::Main>(); })},
        {"kitx::ui::window::WindowManager",
         {[](Fixture&) -> Ref<Object> {
              // The manager is given one tray dialog that was never created. Ending it means
              // calling close on the manager, whose result is discarded.
              auto m = kit::make<window::WindowManager>();
              m->add(window::Window::construct<windows_made::PlainTray>(sampleShell()).get());
              return m;
          },
          [](Object* o) { (void)dynamic_cast<window::WindowManager*>(o)->close(); }, Expect::works(),
          Expect::raises<AssertionFailedException>(), true}},
        {"kitx::ui::wizard::Wizard",
         {[](Fixture&) -> Ref<Object> {
              // The wizard sample holds one page, so page lookups have a wizard with content. It
              // ends by dispose, after which, per the file comment, it keeps its fields.
              auto w = kit::make<windows_made::Finishing>();
              w->addPage(kit::make<windows_made::NoPage>());
              return w;
          },
          [](Object* o) { dynamic_cast<wizard::Wizard*>(o)->dispose(); }, Expect::works(),
          Expect::raises<AssertionFailedException>(), true}},
    };
    return s;
}

// Operations that answer otherwise once the window is closed, with their
// answer.
const Exceptions& answersDisposed() {
    // One answer shared by the four banner getters: once the dialog is closed they report the
    // toolkit's widget-disposed error.
    static const Excuse banner(kit::KIT::ERROR_WIDGET_DISPOSED, "it reads the closed banner's labels");
    // Keys are "Class.operation(parameters)". The tray entries expect IllegalStateException with
    // the message given: closing the dialog already removed any tray, and a closed dialog has no
    // shell to open one in.
    static const Exceptions e = {
        {"TitleAreaDialog.getShownMessage()", banner},
        {"TitleAreaDialog.getShownMessageImage()", banner},
        {"TitleAreaDialog.getShownTitle()", banner},
        {"TitleAreaDialog.isMessageImageVisible()", banner},
        {"TrayDialog.closeTray()",
         {Expect::raises<kit::kithelper::IllegalStateException>("Tray was not open"), "closing took the tray"}},
        {"TrayDialog.openTray(Ref<DialogTray>)",
         {Expect::raises<kit::kithelper::IllegalStateException>("Tray needs the dialog's shell"),
          "a closed dialog has no shell to widen"}},
    };
    return e;
}

// Operations whose null argument answers otherwise, with their answer.
const Exceptions& takesNull() {
    // A single works expectation is reused by the entries whose null argument is accepted.
    static const Expect works = Expect::works();
    // A key names which argument is null, for example " control=null" or "shells[0]=null" for the
    // first entry of a vector. Two entries carry only a reason. The rest pair an expectation with
    // a reason.
    static const Exceptions e = {
        {"Dialog.applyDialogFont(Control*) control=null", "null has no font to set: nothing changes"},
        {"Window.getModalChild(const vector<Shell*>&) shells[0]=null",
         "a null entry is passed over, as a disposed one"},
        {"ErrorDialog.setStatus(Ref<IStatus>) status=null",
         {Expect::raises<kit::kithelper::IllegalArgumentException>("an error dialog shows a status"),
          "the dialog's image, message and details are made from the status"}},
        {"IWizard.createPageControls(Composite*) parent=null",
         {Expect::raises<kit::kithelper::IllegalArgumentException>("Argument cannot be null"),
          "each page makes its control in the parent: the toolkit's null error"}},
        {"IWizard.getNextPage(IWizardPage*) page=null", {works, "a page not in the wizard has no next page"}},
        {"IWizard.getPreviousPage(IWizardPage*) page=null", {works, "a page not in the wizard has no previous page"}},
        {"IWizard.setContainer(IWizardHost*) container=null", {works, "null: no container"}},
        {"TitleAreaDialog.setTitleImage(Image*) image=null", {works, "null: the framework's banner image"}},
        {"TrayDialog.openTray(Ref<DialogTray>) tray=null",
         {Expect::raises<kit::kithelper::NullPointerException>("Tray was null"), "the tray's own null message"}},
        {"Window.setWindowManager(WindowManager*) manager=null", {works, "null: the window leaves its manager"}},
        {"WindowManager.add(Window*) window=null",
         {Expect::raises<kit::kithelper::IllegalArgumentException>(), "a manager holds windows only"}},
        {"WindowManager.remove(Window*) window=null", {works, "null is no member: nothing changes"}},
        {"Wizard.addPage(const Ref<IWizardPage>&) page=null",
         {Expect::raises<kit::kithelper::IllegalArgumentException>("a wizard page"), "a wizard holds pages only"}},
        {"Wizard.setDefaultPageImageDescriptor(Ref<ImageDescriptor>) descriptor=null",
         {works, "null: the page image is the resource manager's default image"}},
        {"Wizard.setDialogSettings(Ref<IDialogSettings>) settings=null", {works, "null: no settings store"}},
    };
    return e;
}

// The macro declares the WindowsDisposed tests from the samples and the two exception tables.
QL_DISPOSED_AND_NULL_TESTS(WindowsDisposed, answersDisposed(), takesNull())

}  // namespace
