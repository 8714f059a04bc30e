// Every class of the forms library made and ended, many times, in each way it
// can end: disposed, its form disposed or closed, its menu or control gone, or
// its last reference dropped (before it had a window, or with the handles it
// owns). Afterwards the process holds what it held before: its windows by
// class, the drawing objects, icons and menus it made, and the library's own
// tables (bound controls, message filters, posted calls, running timers,
// menus).
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "FormsMade.h"
#include "FormsTestSupport.h"
#include "support/Lifetimes.h"
#include "support/ProcessTallies.h"
#include "support/ProcessWindows.h"
#include "support/SystemObjects.h"

#include "LifetimeClasses.inc"

namespace {

using namespace forms;
using namespace api_calls::forms_made;
using application::Application;
using qltest::lifetimes::Row;
using qltest::lifetimes::Tally;
using qltest::lifetimes::Way;

// A top-level window costs a tenth of a second or more under Wine.
constexpr int kFormRuns = 20;
// Given with kFormRuns to each way that makes a top-level form; ways without these two fields take
// Way's defaults.
const char* const kFormWhy = "each run makes a top-level form";

// Three endings for a control class: placed with its window and then disposed, left on a hidden
// form that is then disposed, and made and dropped without ever getting a window.
template <class T>
std::vector<Way> controlWays() {
    return {
        {"disposed", [] { placed<T>()->dispose(); }},
        {"its form disposed",
         [] {
             kit::Ref<form::Form> f = hiddenForm<form::Form>();
             // Five children without windows of their own are added each run, so they end only
             // through the form's disposal.
             for (int i = 0; i < 5; ++i) {
                 kit::Ref<T> c = kit::make<T>();
                 f->controls().add(c.get());
             }
             f->dispose();
         },
         kFormRuns, kFormWhy},
        {"its last reference dropped before its window", [] { kit::make<T>(); }},
    };
}

// The constructor arguments are captured by value, so every run builds the form from the same
// arguments.
template <class F, class... A>
std::vector<Way> formWays(A... a) {
    return {
        {"disposed", [=] { hiddenForm<F>(a...)->dispose(); }, kFormRuns, kFormWhy},
        {"closed",
         [=] {
             kit::Ref<F> f = hiddenForm<F>(a...);
             // Disposing after close makes the row end with the form disposed, whatever close
             // itself leaves behind.
             f->close();
             f->dispose();
         },
         kFormRuns, kFormWhy},
        {"its last reference dropped before its window", [=] { kit::make<F>(a...); }},
    };
}

// Two levels, a top item with one sub-item, so the menu endings also end an item that has items of
// its own.
kit::Ref<menu::MainMenu> mainMenu() {
    kit::Ref<menu::MainMenu> m = kit::make<menu::MainMenu>();
    m->items.add(kit::make<menu::MenuItem>("&File"));
    m->items[0].items.add(kit::make<menu::MenuItem>("&Open \xe2\x80\xa6"));
    return m;
}

// Built once; each row is named as its class appears in lifetime_classes::forms, which the
// coverage test matches against.
const std::vector<Row>& rows() {
    static const std::vector<Row> r = {
        {"forms::control::Control", controlWays<control::Control>()},
        {"forms::control::ContainerControl", controlWays<control::ContainerControl>()},
        {"forms::label::Label", controlWays<label::Label>()},
        {"forms::button::ButtonBase", controlWays<button::ButtonBase>()},
        {"forms::button::Button", controlWays<button::Button>()},
        {"forms::button::CheckBox", controlWays<button::CheckBox>()},
        {"forms::button::RadioButton", controlWays<button::RadioButton>()},
        {"forms::textbox::TextBoxBase", controlWays<textbox::TextBoxBase>()},
        {"forms::textbox::TextBox", controlWays<textbox::TextBox>()},
        {"forms::form::MdiClient", controlWays<form::MdiClient>()},
        {"forms::form::Form", formWays<form::Form>()},
        {"forms::application::ErrForm", formWays<application::ErrForm>(std::string("a failure \xe2\x80\x94 told"))},
        {"forms::menu::MainMenu",
         {{"its form disposed",
           [] {
               kit::Ref<form::Form> f = hiddenForm<form::Form>();
               // The menu is given to the form before the form is disposed, so it ends with the
               // form.
               f->setMenu(mainMenu());
               f->dispose();
           },
           kFormRuns, kFormWhy},
          {"its last reference dropped", [] { mainMenu(); }}}},
        {"forms::menu::ContextMenu",
         {{"its control disposed",
           [] {
               kit::Ref<label::Label> l = placed<label::Label>();
               kit::Ref<menu::ContextMenu> m = kit::make<menu::ContextMenu>();
               m->items.add(kit::make<menu::MenuItem>("&Copy"));
               // The menu stays referenced by the local m until the end of the run, after the
               // label is disposed.
               l->setContextMenu(m);
               l->dispose();
           }},
          {"its last reference dropped",
           [] { kit::make<menu::ContextMenu>()->items.add(kit::make<menu::MenuItem>("x")); }}}},
        {"forms::menu::MenuItem",
         {{"removed from its menu",
           [] {
               kit::Ref<menu::MainMenu> m = mainMenu();
               // Removing the top item takes its sub-item with it; the menu is then dropped at the
               // end of the run.
               m->items.removeAt(0);
           }},
          {"its menu dropped", [] { mainMenu(); }}}},
        {"forms::timer::Timer",
         {{"started and disposed",
           [] {
               kit::Ref<timer::Timer> t = kit::make<timer::Timer>();
               // A one-minute interval keeps the timer from ticking during a run while it still
               // counts as running.
               t->setInterval(60000);
               t->start();
               t->dispose();
           }},
          {"started and dropped",
           [] {
               // The timer's last reference goes out of scope while the timer is still running.
               kit::Ref<timer::Timer> t = kit::make<timer::Timer>();
               t->setInterval(60000);
               t->start();
           }}}},
        {"forms::drawing::Bitmap",
         {{"disposed", [] { bitmap()->dispose(); }}, {"its last reference dropped", [] { bitmap(); }}}},
        {"forms::drawing::Icon",
         {{"disposed", [] { icon()->dispose(); }}, {"its last reference dropped", [] { icon(); }}}},
        {"forms::drawing::Picture",
         {{"disposed", [] { picture()->dispose(); }}, {"its last reference dropped", [] { picture(); }}}},
        {"forms::base::Cursor",
         {{"disposed", [] { cursor()->dispose(); }}, {"its last reference dropped", [] { cursor(); }}}},
        {"forms::drawing::Graphics",
         {{"disposed",
           [] { kit::make<drawing::Graphics>(CreateCompatibleDC(nullptr), drawing::Ownership::Owned)->dispose(); }},
          {"its last reference dropped",
           [] { kit::make<drawing::Graphics>(CreateCompatibleDC(nullptr), drawing::Ownership::Owned); }}}},
        {"forms::drawing::CommonGraphics",
         {{"disposed",
           [] {
               // Uses the parent form's window, which exists before any tally is taken, so only
               // the DC taken by GetDC is new in this run.
               HWND w = parentForm()->handle();
               kit::make<drawing::CommonGraphics>(w, GetDC(w), drawing::Ownership::Owned)->dispose();
           }}}},
        {"forms::drawing::MemoryGraphics",
         {{"disposed", [] { kit::make<drawing::MemoryGraphics>(16, 16)->dispose(); }},
          {"its last reference dropped", [] { kit::make<drawing::MemoryGraphics>(16, 16); }}}},
        {"forms::base::Resources",
         {{"its last reference dropped",
           [] {
               // The library is loaded as a data file and handed to Resources with the true flag,
               // then dropped.
               kit::make<base::Resources>(LoadLibraryExW(L"comctl32.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE), 0, true);
           }}}},
        {"forms::base::WaitHandle",
         {{"its last reference dropped",
           [] { kit::make<base::WaitHandle>(CreateEventW(nullptr, TRUE, FALSE, nullptr), true); }}}},
    };
    return r;
}

std::vector<Tally> tallies() {
    // Made on the first call of tallies and kept for the program, so the system object counts
    // cover every run that follows.
    static qltest::system_objects::Counting counting;  // from the first tally on
    namespace so = qltest::system_objects;
    using H = Application::Holdings;
    // Turns a field of Holdings into a counter: held(&H::timers), for example, returns a function
    // that reads Application::holdings().timers each time it is called.
    const auto held = [](size_t H::*field) {
        return [field]() -> long long { return static_cast<long long>(Application::holdings().*field); };
    };
    std::vector<Tally> tallies = {
        {"windows", qltest::lifetimes::processWindows, qltest::lifetimes::processWindowClasses},
        {"GDI objects", [] { return so::Counting::count(so::Gdi); }},
        {"icons", [] { return so::Counting::count(so::Icon); }},
        {"menus", [] { return so::Counting::count(so::Menu); }},
        {"bound controls", held(&H::controls)},
        {"message filters", held(&H::filters)},
        {"posted calls", held(&H::postedCalls)},
        {"running timers", held(&H::timers)},
        {"menu table", held(&H::menus)},
    };
    // The process-wide tallies are appended after the library's own.
    for (Tally& t : qltest::process_tallies::tallies()) tallies.push_back(std::move(t));
    return tallies;
}

TEST(FormsLifetimes, EveryClassHasARow) {
    // Every class in lifetime_classes::forms needs a row in rows(); the joined list of problems
    // must be empty.
    EXPECT_EQ(qltest::lifetimes::joined(qltest::lifetimes::coverageProblems(lifetime_classes::forms, rows())), "");
}

TEST(FormsLifetimes, EndingLeavesNothingBehind) {
    // Made before anything is counted, so the shared parent form and its window are already
    // present in the first tally and do not show up as held by the first run that places a
    // control.
    parentForm();
    // Runs each row's ways with every tally, using pump to handle pending messages; the joined
    // list of leaks must be empty.
    EXPECT_EQ(qltest::lifetimes::joined(qltest::lifetimes::leaks(rows(), tallies(), formstest::pump)), "");
}

}  // namespace
