// Every window, dialog, window manager and wizard made and ended, many times,
// in each way it can end: closed, its shell disposed, its parent shell
// disposed, or its last reference dropped before or after it had a shell.
// Afterwards the process holds what it held before, the process-wide font and
// colour registries' listeners among it (support/LifetimesFramework.h).
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "WindowsMade.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Shell.h"
#include "kitx/ui/dialogs/ErrorDialog.h"
#include "kitx/ui/dialogs/SafeRunnableDialog.h"
#include "kitx/ui/window/WindowManager.h"
#include "support/LifetimesFramework.h"

#include "LifetimeClasses.inc"

namespace {

using namespace kitx::ui;
using namespace api_calls::windows_made;
using kit::KIT;
using kit::kithelper::Ref;
using kit::widgets::Display;
using kit::widgets::Shell;
using qltest::lifetimes::Row;
using qltest::lifetimes::Way;

Display* display() {
    static Ref<Display> d = Display::getDefault();
    return d.get();
}

// A window of some class with `parent` as its parent shell (null: none).
using Maker = std::function<Ref<window::Window>(Shell* parent)>;

Ref<window::Window> made(const Maker& make, Shell* parent) {
    Ref<window::Window> w = make(parent);
    w->setBlockOnOpen(false);  // a dialog's open would wait for its user
    return w;
}

// Each window makes a top-level shell with its contents: a tenth of a second
// or more under Wine, so the ways that make one run twice (a leak of
// one per window shows as +2).
constexpr int kShellRuns = 2;
const char* const kShellWhy = "each run makes a top-level shell with the window's contents";

// `parented`: the class takes the parent shell it is given (a main window
// and the status dialog take none: theirs is the active shell); `opened`:
// also opened (shown), which costs more again.
std::vector<Way> ways(const Maker& make, bool parented = true, bool opened = false) {
    std::vector<Way> out = {
        {"closed",
         [make] {
             Ref<window::Window> w = made(make, nullptr);
             w->create();
             w->close();
         },
         kShellRuns, kShellWhy},
        {"its shell disposed",
         [make] {
             Ref<window::Window> w = made(make, nullptr);
             w->create();
             w->getShell()->dispose();
         },
         kShellRuns, kShellWhy},
        {"its last reference dropped before it had a shell", [make] { made(make, nullptr); }},
    };
    if (parented)
        out.push_back({"its parent shell disposed",
                       [make] {
                           Ref<Shell> parent = Shell::create(display(), KIT::SHELL_TRIM);
                           made(make, parent.get())->create();
                           parent->dispose();
                       },
                       kShellRuns, kShellWhy});
    // A window's shell is made on its thread's display: on a thread of its
    // own with a display of its own, released with the window still held.
    out.push_back({"its display released",
                   [make] {
                       std::thread([&] {
                           Ref<Display> d = Display::newDisplay();
                           Ref<window::Window> w = made(make, nullptr);
                           w->create();
                           d->dispose();
                       }).join();
                   },
                   kShellRuns, "each run makes a display on a thread of its own and a top-level shell", false});
    if (opened)
        out.push_back({"opened and closed, then its last reference dropped",
                       [make] {
                           Ref<window::Window> w = made(make, nullptr);
                           w->open();
                           w->close();
                       },
                       kShellRuns, kShellWhy});
    return out;
}

template <class W>
Maker window() {
    return [](Shell* parent) -> Ref<window::Window> { return window::Window::construct<W>(parent); };
}

const std::vector<Row>& rows() {
    static const std::vector<Row> r = {
        {"kitx::ui::window::Window", ways(window<PlainWindow>(), true, true)},
        {"kitx::ui::dialogs::Dialog", ways(window<PlainDialog>())},
        {"kitx::ui::dialogs::IconAndMessageDialog", ways(window<PlainMessage>())},
        {"kitx::ui::dialogs::TrayDialog", ways(window<PlainTray>())},
        {"kitx::ui::dialogs::TitleAreaDialog", ways(window<Banner>())},
        {"kitx::ui::dialogs::ErrorDialog", ways([](Shell* parent) -> Ref<window::Window> {
             return window::Window::construct<dialogs::ErrorDialog>(parent, std::nullopt, "Save failed", status(), 0xF);
         })},
        // Its parent is the active shell, never one given.
        {"kitx::ui::dialogs::SafeRunnableDialog",
         ways([](Shell*)
                  -> Ref<window::Window> { return window::Window::construct<dialogs::SafeRunnableDialog>(status()); },
              false)},
        // A main window has no parent.
        {"kitx::ui::window::ApplicationWindow",
         ways([](Shell*) -> Ref<window::Window> { return window::Window::construct<Main>(); }, false)},
        {"kitx::ui::window::WindowManager",
         {{"closed with its windows",
           [] {
               auto m = kit::make<window::WindowManager>();
               for (int i = 0; i < 2; ++i) {
                   Ref<window::Window> w = window::Window::construct<PlainTray>(nullptr);
                   w->setBlockOnOpen(false);
                   w->create();
                   m->add(w.get());
               }
               (void)m->close();
           },
           kShellRuns, kShellWhy},
          {"its last reference dropped with its windows' shells disposed",
           [] {
               auto m = kit::make<window::WindowManager>();
               Ref<window::Window> w = window::Window::construct<PlainTray>(nullptr);
               w->setBlockOnOpen(false);
               w->create();
               m->add(w.get());
               w->getShell()->dispose();
           },
           kShellRuns, kShellWhy}}},
        {"kitx::ui::wizard::Wizard",
         {{"disposed",
           [] {
               auto w = kit::make<Finishing>();
               w->addPage(kit::make<NoPage>());
               w->dispose();
           }},
          {"its last reference dropped", [] { kit::make<Finishing>()->addPage(kit::make<NoPage>()); }}}},
    };
    return r;
}

void settle() { qltest::lifetimes::settle(display()); }

TEST(WindowLifetimes, EveryClassHasARow) {
    // The generated list holds the classes users make as they are; the others
    // are made through the smallest subclasses (WindowsMade.h).
    EXPECT_EQ(qltest::lifetimes::joined(qltest::lifetimes::coverageProblems(
                  lifetime_classes::windows, rows(),
                  {"kitx::ui::window::Window", "kitx::ui::dialogs::Dialog", "kitx::ui::dialogs::IconAndMessageDialog",
                   "kitx::ui::dialogs::TrayDialog", "kitx::ui::dialogs::TitleAreaDialog",
                   "kitx::ui::window::ApplicationWindow", "kitx::ui::wizard::Wizard"})),
              "");
}

TEST(WindowLifetimes, EndingLeavesNothingBehind) {
    EXPECT_EQ(qltest::lifetimes::joined(
                  qltest::lifetimes::leaks(rows(), qltest::lifetimes::frameworkTallies(display()), settle)),
              "");
}

}  // namespace
