// Event handlers that misbehave while a control or form is in the middle of
// an operation (a text change, a move, a resize, a colour, enabling, showing,
// a click, a key, a paint, a focus change, closing, a timer's tick): they
// throw, dispose the control, close the form, or run the operation again
// from inside. The failure reaches the caller or the thread-exception event;
// the control is disposed or goes on working; the handlers after the
// misbehaving one still hear the raise (a throw ends a raise at once);
// nothing crashes.
#include <windows.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "FormsTestSupport.h"
#include "forms/button/Button.h"
#include "forms/label/Label.h"
#include "forms/textbox/TextBox.h"
#include "forms/timer/Timer.h"

namespace {

using forms::control::Control;
using forms::form::Form;

// A type of its own, so the test catches exactly the failure a handler throws; any other
// std::exception reaching the caller is reported as a test failure.
class HandlerFailure : public std::runtime_error {
public:
    HandlerFailure() : std::runtime_error("handler failed") {}
};

// The four ways a handler misbehaves; nameOf turns each into the wording of a row's name.
enum class Misbehaviour { Throws, DisposesTheControl, ClosesTheForm, Reenters };

const char* nameOf(Misbehaviour m) {
    switch (m) {
    case Misbehaviour::Throws: return "throws";
    case Misbehaviour::DisposesTheControl: return "disposes the control";
    case Misbehaviour::ClosesTheForm: return "closes the form";
    case Misbehaviour::Reenters: return "runs the operation again";
    }
    // Reached only for a value outside the four enumerators.
    return "";
}

// What a handler does on its first call; later calls only count.
struct Misbehaving {
    Misbehaviour how;
    // Filled in after the case's make returns, since the control and operation exist only then;
    // act reads them only when its way needs them.
    Control* control = nullptr;
    Form* form = nullptr;
    // A copy of the Subject's operation, run from inside the handler for Reenters.
    std::function<void()> operation;
    // Counts every call of the misbehaving handler; only the first one acts.
    int calls = 0;
    int after = 0;  // calls of the handler added after this one

    // For Reenters, the first call sets calls to 1 and runs the operation again, which raises the
    // event and calls act with calls at 2. That call returns at once, so re-entry goes only one
    // level deep.
    void act() {
        if (++calls > 1) return;
        switch (how) {
        // The throw leaves the raise, so the handler added after this one does not hear it; the
        // test therefore checks `after` only for the other ways.
        case Misbehaviour::Throws: throw HandlerFailure();
        case Misbehaviour::DisposesTheControl: control->dispose(); break;
        case Misbehaviour::ClosesTheForm: form->close(); break;
        case Misbehaviour::Reenters: operation(); break;
        }
    }
    // A plain-function trampoline for the handler list: self is the Misbehaving that hook added.
    template <typename Sender, typename Args>
    static void handle(void* self, Sender*, Args&) {
        static_cast<Misbehaving*>(self)->act();
    }
    // Here the context pointer is the `after` counter itself, not the Misbehaving.
    template <typename Sender, typename Args>
    static void hear(void* count, Sender*, Args&) {
        ++*static_cast<int*>(count);
    }
    // Hooks both handlers to `list`, the misbehaving one first.
    template <typename Sender, typename Args>
    void hook(forms::event::HandlerList<Sender, Args>& list) {
        // The order matters: `after` counts only if the raise goes on past the misbehaving
        // handler.
        list.add(this, &handle<Sender, Args>);
        list.add(&after, &hear<Sender, Args>);
    }
};

// A control whose event is hooked by `hook` and raised by `operation`.
struct Subject {
    // Held as a reference for the whole row, so the test can still ask isDisposed after a handler
    // has disposed the control.
    kit::Ref<Control> control;
    std::function<void()> operation;
};

// Counts raises of the application's thread-exception event in `reported`, so a row can tell how
// many failures were routed there rather than to the caller.
struct HandlerCallbacks : formstest::FormsTest {
    static void caught(void* self, kit::Object*, forms::event::ThreadExceptionEventArgs&) {
        ++*static_cast<int*>(self);
    }
    void SetUp() override { forms::application::Application::threadException().add(&reported, &caught); }
    void TearDown() override {
        // The handler is removed before the base TearDown disposes the forms, and only after the
        // test body has finished with `reported`.
        forms::application::Application::threadException().remove(&reported, &caught);
        formstest::FormsTest::TearDown();
    }
    int reported = 0;
};

// Each child gets the same bounds inside the form, so it has a size and place before the operation
// runs.
template <typename C>
kit::Ref<C> child(Form& form) {
    kit::Ref<C> c = kit::make<C>();
    c->setBounds(10, 10, 120, 30);
    form.controls().add(c.get());
    return c;
}

TEST_F(HandlerCallbacks, AMisbehavingHandlerLeavesTheControlWorkingOrDisposed) {
    using Make = std::function<Subject(Form&, Misbehaving&)>;
    // Shared by every case and row and copied into the operations, so each call of an operation
    // takes a new number. Consecutive calls therefore pass different values: setLocation with the
    // counter at 1 and then 2 moves to x 6 and then x 7.
    const auto counter = std::make_shared<int>(0);
    const auto next = [counter] { return std::to_string(++*counter); };
    struct Case {
        const char* name;
        Make make;
    };
    // Each entry makes the control on the row's form, hooks the Misbehaving to one of its events
    // and returns the operation that raises that event.
    const Case cases[] = {
        {"textChanged on setText",
         [&](Form& f, Misbehaving& m) {
             auto box = child<forms::textbox::TextBox>(f);
             m.hook(box->textChanged);
             return Subject{box, [box, next] { box->setText("text " + next()); }};
         }},
        {"move on setLocation",
         [&](Form& f, Misbehaving& m) {
             auto label = child<forms::label::Label>(f);
             m.hook(label->move);
             return Subject{label, [label, counter] { label->setLocation(5 + ++*counter % 50, 5); }};
         }},
        {"resize on setSize",
         [&](Form& f, Misbehaving& m) {
             auto label = child<forms::label::Label>(f);
             m.hook(label->resize);
             return Subject{label, [label, counter] { label->setSize(60 + ++*counter % 50, 20); }};
         }},
        {"backColorChanged on setBackColor",
         [&](Form& f, Misbehaving& m) {
             auto label = child<forms::label::Label>(f);
             m.hook(label->backColorChanged);
             return Subject{label, [label, counter] {
                                label->setBackColor(
                                    forms::control::Color::fromArgb(255, static_cast<uint8_t>(++*counter % 200), 0, 0));
                            }};
         }},
        {"enabledChanged on setEnabled",
         [&](Form& f, Misbehaving& m) {
             auto button = child<forms::button::Button>(f);
             m.hook(button->enabledChanged);
             // Toggling the current state makes each call a change, so each call raises
             // enabledChanged.
             return Subject{button, [button] { button->setEnabled(!button->enabled()); }};
         }},
        {"visibleChanged on setVisible",
         [&](Form& f, Misbehaving& m) {
             auto label = child<forms::label::Label>(f);
             m.hook(label->visibleChanged);
             return Subject{label, [label] { label->setVisible(!label->visible()); }};
         }},
        {"click on performClick",
         [&](Form& f, Misbehaving& m) {
             auto button = child<forms::button::Button>(f);
             m.hook(button->click);
             return Subject{button, [button] {
                                button->setEnabled(true);
                                button->setVisible(true);
                                button->performClick();
                            }};
         }},
        {"keyDown on a key through the queue",
         [&](Form& f, Misbehaving& m) {
             auto box = child<forms::textbox::TextBox>(f);
             m.hook(box->keyDown);
             return Subject{box, [box] {
                                // The key goes through the message queue, so keyDown is raised
                                // from the pump inside postKey; a control without a window is
                                // skipped.
                                if (box->handle()) formstest::postKey(box->handle(), 'A');
                            }};
         }},
        {"paint on an update",
         [&](Form& f, Misbehaving& m) {
             auto label = child<forms::label::Label>(f);
             m.hook(label->paint);
             return Subject{label, [label] {
                                if (!label->handle()) return;
                                // Invalidating and then calling UpdateWindow makes Windows send
                                // WM_PAINT at once, so paint is raised inside the operation.
                                InvalidateRect(label->handle(), nullptr, TRUE);
                                UpdateWindow(label->handle());
                            }};
         }},
        {"gotFocus on focusing",
         [&](Form& f, Misbehaving& m) {
             auto box = child<forms::textbox::TextBox>(f);
             auto other = child<forms::button::Button>(f);
             other->setLocation(10, 50);
             m.hook(box->gotFocus);
             return Subject{box, [box, other] {
                                // Focus goes to the other button first, so moving it back to the
                                // box raises gotFocus even when the box already had focus.
                                if (other->handle()) SetFocus(other->handle());
                                if (box->handle()) SetFocus(box->handle());
                                formstest::pump();
                            }};
         }},
        {"closing on close",
         [&](Form& f, Misbehaving& m) {
             m.hook(f.closing);
             Form* form = &f;
             // The form itself is the subject: its control reference is built from the form's raw
             // pointer.
             return Subject{kit::Ref<Control>(form), [form] { form->close(); }};
         }},
        {"closed on close",
         [&](Form& f, Misbehaving& m) {
             m.hook(f.closed);
             Form* form = &f;
             return Subject{kit::Ref<Control>(form), [form] { form->close(); }};
         }},
    };
    // Every case runs with every way: 11 cases by 4 ways gives 44 rows, each on a fresh shown
    // form.
    const Misbehaviour ways[] = {Misbehaviour::Throws, Misbehaviour::DisposesTheControl, Misbehaviour::ClosesTheForm,
                                 Misbehaviour::Reenters};
    for (const Case& c : cases) {
        for (Misbehaviour how : ways) {
            const std::string row = std::string(c.name) + ", the handler " + nameOf(how);
            // made through makeForm, so TearDown disposes it even when a row ends early.
            kit::Ref<Form> form = shownForm();
            form->show();
            formstest::pump();
            // Only `how` is set here; the pointers and counters start at their member defaults.
            Misbehaving m{how};
            Subject s = c.make(*form, m);
            m.control = s.control.get();
            m.form = form.get();
            m.operation = s.operation;
            // Messages left over from making the control are handled before `reported` is sampled,
            // so only the operation's failures are counted.
            formstest::pump();
            const int reportedBefore = reported;
            // A HandlerFailure reaching the caller is expected when the event is raised inside the
            // call; any other exception is a failure of the row.
            try {
                s.operation();
                formstest::pump();
            } catch (const HandlerFailure&) {
            } catch (const std::exception& e) {
                ADD_FAILURE() << row << ": raised " << e.what();
            }
            formstest::pump();
            EXPECT_GT(m.calls, 0) << row << ": the operation raised the event";
            if (how == Misbehaviour::Throws) {
                // A throw may reach the caller, which counts nothing here, or the thread-exception
                // event once; more than one report means it was reported twice.
                EXPECT_LE(reported - reportedBefore, 1) << row;
            } else {
                // A handler that disposes or closes does not end the raise, so the second handler
                // must have been called.
                EXPECT_GE(m.after, 1) << row << ": the next handler heard the raise";
            }
            // Disposed, or gone with its closed form.
            if (s.control->isDisposed() || form->isDisposed()) continue;
            // Still working: it takes a text and raises its event again.
            s.control->setText("after");
            EXPECT_EQ(s.control->text(), "after") << row;
            const int before = m.calls;
            // For Throws this runs the operation a second time; calls is now above 1, so the
            // handler only counts.
            s.operation();
            formstest::pump();
            EXPECT_GT(m.calls, before) << row;
        }
    }
}

// A timer whose tick handler fails, stops the timer or disposes it keeps
// ticking or stays stopped; the next handler hears the tick.
TEST_F(HandlerCallbacks, AMisbehavingTickHandlerLeavesTheTimerWorkingOrStopped) {
    // ticksOn says whether ticks must go on after the first one.
    struct Case {
        const char* name;
        std::function<void(forms::timer::Timer&)> act;
        bool ticksOn;
    };
    const Case cases[] = {
        {"throws", [](forms::timer::Timer&) { throw HandlerFailure(); }, true},
        {"stops the timer", [](forms::timer::Timer& t) { t.stop(); }, false},
        {"disposes the timer", [](forms::timer::Timer& t) { t.dispose(); }, false},
        {"restarts the timer",
         [](forms::timer::Timer& t) {
             t.stop();
             t.start();
         },
         true},
    };
    for (const Case& c : cases) {
        auto timer = kit::make<forms::timer::Timer>();
        // first counts calls of the misbehaving tick handler, second those of the handler added
        // after it.
        struct Ticks {
            const Case* c;
            forms::timer::Timer* timer;
            int first = 0;
            int second = 0;
        } ticks{&c, timer.get()};
        timer->tick.add(&ticks, [](void* self, forms::timer::Timer*, forms::event::EventArgs&) {
            auto* t = static_cast<Ticks*>(self);
            // Only the first tick misbehaves; later ticks only count.
            if (++t->first == 1) t->c->act(*t->timer);
        });
        timer->tick.add(&ticks, [](void* self, forms::timer::Timer*, forms::event::EventArgs&) {
            ++static_cast<Ticks*>(self)->second;
        });
        // A 1 ms interval with 300 ms of pumping every 5 ms gives a working timer room for many
        // ticks.
        timer->setInterval(1);
        timer->start();
        const DWORD until = GetTickCount() + 300;
        while (GetTickCount() < until) {
            // The throwing case sends its HandlerFailure out of the pump, so it is caught here and
            // the loop goes on.
            try {
                formstest::pump();
            } catch (const HandlerFailure&) {
            }
            Sleep(5);
        }
        EXPECT_GE(ticks.first, 1) << c.name;
        if (c.ticksOn) {
            EXPECT_GT(ticks.first, 1) << c.name << ": it ticks on";
        } else {
            EXPECT_EQ(ticks.first, 1) << c.name << ": it stays stopped";
            EXPECT_EQ(ticks.second, 1) << c.name << ": the next handler heard the tick";
        }
        // Each case's timer is disposed before the next case makes its own.
        timer->dispose();
    }
}

}  // namespace
