// Quillory's main function: builds the main window, runs it until it is
// closed, and ends. It takes no command-line options.
#include <windows.h>

#include <exception>

#include "forms/application/Application.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/utils.h"
#include "kitx/ui/dialogs/SafeRunnableDialog.h"
#include "kitx/ui/util/Policy.h"
#include "ql/Quillory/MainWindow.h"
#include "vexa/sys/win32/com/Init.h"

int main() {
    return kit::kithelper::utils::runMain([] {
        kit::internal::win32::OS::initialize();
        vexa::sys::win32::com::Init::initialize();
        // A windowed program has no console: failures the framework catches
        // in listeners are shown in its error dialog, not written to stdout.
        kitx::ui::util::Policy::setStatusHandler(kitx::ui::dialogs::SafeRunnableDialog::statusHandler());
        {
            kit::kithelper::Ref<ql::Quillory::MainWindow> window;
            try {
                window = kitx::ui::window::Window::construct<ql::Quillory::MainWindow>();
            } catch (const std::exception& e) {
                // The program has no console: say why in a box before the
                // report on standard output ends the process.
                const std::wstring text =
                    kit::internal::win32::OS::toWidez(std::string("Quillory cannot start:\r\n\r\n") + e.what());
                MessageBoxW(nullptr, text.c_str(), L"Quillory", MB_OK | MB_ICONERROR);
                throw;
            }
            window->openBlocking();
        }
        // The forms library's end: the menus still in its table go with it.
        forms::application::Application::shutdown();
        vexa::sys::win32::com::Init::shutdown();
        return 0;
    });
}
