// Every number parameter of the framework's windows and dialogs at its
// limits: each public operation with a number parameter (LimitCalls.inc,
// generated from the headers) on an open window or dialog, once per
// parameter with each extreme, then laid out and painted. Each must end in an
// answer (support/LimitCalls.h).
#include <gtest/gtest.h>

#include "kitx/core/runtime/Status.h"
#include "support/ContentCalls.h"
#include "support/DisposedFramework.h"

namespace api_calls {
// The display and a status the static operations take.
template <>
struct Live<kit::widgets::Display> {
    static kit::widgets::Display* get(Fixture&) { return sampleDisplay(); }
};
template <>
struct Live<kitx::core::runtime::IStatus> {
    static kitx::core::runtime::IStatus* get(Fixture& f) {
        return kept(f, Ref<kitx::core::runtime::IStatus>(kit::make<kitx::core::runtime::Status>(
                           kitx::core::runtime::IStatus::WARNING, "kitx.ui", "failed")));
    }
};
}  // namespace api_calls

#include "LimitCalls.inc"
#include "WindowsMade.h"

using namespace api_calls;
using namespace kitx::ui;

kit::graphics::Device* api_calls::sampleDevice() { return sampleDisplay(); }

namespace {

using windows_made::Banner;
using windows_made::Main;
using windows_made::PlainTray;
using windows_made::status;

// The window open (a dialog without waiting for its user), laid out and
// painted after each call; closed after.
template <class W>
LimitSample opened(Ref<W> (*made)()) {
    LimitSample s;
    s.make = [made](Fixture&) -> Ref<Object> {
        Ref<W> w = made();
        w->setBlockOnOpen(false);
        w->open();
        return w;
    };
    s.count = 3;
    s.exercise = [](Object* o) {
        kit::widgets::Shell* shell = dynamic_cast<window::Window*>(o)->getShell();
        if (shell && !shell->isDisposed()) content::layOutAndPaint(shell);
    };
    s.dispose = [](Object* o) { (void)dynamic_cast<window::Window*>(o)->close(); };
    s.alive = [](Object* o) {
        kit::widgets::Shell* shell = dynamic_cast<window::Window*>(o)->getShell();
        return shell && !shell->isDisposed();
    };
    return s;
}

const LimitSamples& limitSamples() {
    static const LimitSamples s = {
        {"kitx::ui::dialogs::ErrorDialog", opened<dialogs::ErrorDialog>([] {
             return window::Window::construct<dialogs::ErrorDialog>(content::openShell(), std::nullopt, "Save failed",
                                                                    status(), 0xF);
         })},
        {"kitx::ui::dialogs::SafeRunnableDialog", opened<dialogs::SafeRunnableDialog>([] {
             return window::Window::construct<dialogs::SafeRunnableDialog>(status());
         })},
        {"kitx::ui::dialogs::TitleAreaDialog",
         opened<Banner>([] { return window::Window::construct<Banner>(content::openShell()); })},
        {"kitx::ui::dialogs::TrayDialog",
         opened<PlainTray>([] { return window::Window::construct<PlainTray>(content::openShell()); })},
        {"kitx::ui::window::ApplicationWindow", opened<Main>([] { return window::Window::construct<Main>(); })},
    };
    return s;
}

// PENDING: faults this table finds in files changed on other branches at
// the same time, with the reason.
const std::vector<supervised::Pending>& pendingLimits() {
    static const std::vector<supervised::Pending> p = {};
    return p;
}

}  // namespace

QL_LIMIT_TESTS(WindowLimits, "windows")

int main(int argc, char** argv) { return supervised::main(argc, argv); }
