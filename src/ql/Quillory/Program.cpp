#include "ql/Quillory/Program.h"

#include <windows.h>

#include <exception>

#include "forms/application/Application.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/utils.h"
#include "kitx/ui/dialogs/SafeRunnableDialog.h"
#include "kitx/ui/util/Policy.h"
#include "ql/Quillory/MainWindow.h"
#include "vexa/sys/win32/com/Init.h"

namespace ql::Quillory {

namespace {

// What a failure says, for the user.
std::string failureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an unknown failure";
    }
}

}  // namespace

void tellInABox(const std::string& text) {
    const std::wstring wide = kit::internal::win32::OS::toWidez(text);
    MessageBoxW(nullptr, wide.c_str(), L"Quillory", MB_OK | MB_ICONERROR);
}

int run(const StartTeller& tell) {
    kit::internal::win32::OS::initialize();
    vexa::sys::win32::com::Init::initialize();
    // A windowed program has no console: failures the framework catches in
    // listeners are shown in its error dialog, not written to stdout.
    kitx::ui::util::Policy::setStatusHandler(kitx::ui::dialogs::SafeRunnableDialog::statusHandler());
    {
        kit::kithelper::Ref<MainWindow> window;
        try {
            window = kitx::ui::window::Window::construct<MainWindow>();
            // The shell and its contents, made before the event loop: a
            // window that cannot be made (no handles left) is a start that
            // failed, not a failure inside the running program.
            window->create();
        } catch (...) {
            // The program has no console: say why in a box, then end with
            // the report on standard output.
            tell("Quillory cannot start:\r\n\r\n" + failureText(std::current_exception()));
            return kit::kithelper::utils::reportUncaught(std::current_exception());
        }
        window->openBlocking();
    }
    // The forms library's end: the menus still in its table go with it.
    forms::application::Application::shutdown();
    vexa::sys::win32::com::Init::shutdown();
    return 0;
}

}  // namespace ql::Quillory
