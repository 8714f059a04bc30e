// Helpers of the forms library's window tests: pumping, a fixture that
// disposes every form a test made, and an event counter.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "forms/application/Application.h"
#include "forms/form/Form.h"

namespace formstest {

inline void pump() {
    bool keepGoing = true;
    forms::application::Application::pumpPending(keepGoing);
}

// Counts the raises of any event it is added to.
struct Counter {
    int count = 0;
    template <typename Sender, typename Args>
    static void hit(void* self, Sender*, Args&) {
        ++static_cast<Counter*>(self)->count;
    }
};

template <typename Sender, typename Args>
void count(forms::event::HandlerList<Sender, Args>& list, Counter& c) {
    list.add(&c, &Counter::hit<Sender, Args>);
}

// Makes the form the active window, so that focus can land in it: another
// program's window may have been activated since the form was shown.
inline void activate(forms::form::Form& f) {
    SetForegroundWindow(f.handle());
    SetActiveWindow(f.handle());
    pump();
}

// Key presses as the queue delivers them.
inline void postKey(HWND w, WPARAM vk) {
    PostMessageW(w, WM_KEYDOWN, vk, 1);
    PostMessageW(w, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
    pump();
}

class FormsTest : public testing::Test {
protected:
    template <typename F = forms::form::Form, typename... A>
    kit::Ref<F> makeForm(A&&... a) {
        kit::Ref<F> f = kit::make<F>(std::forward<A>(a)...);
        forms_.push_back(f);
        return f;
    }
    // A shown form of the given client size at a fixed place.
    kit::Ref<forms::form::Form> shownForm(int width = 300, int height = 200) {
        kit::Ref<forms::form::Form> f = makeForm();
        f->setStartPosition(forms::form::FormStartPosition::Manual);
        f->setLocation(20, 20);
        f->setClientSize(width, height);
        return f;
    }
    void TearDown() override {
        forms::control::Control::setKeyStateReader(nullptr);
        for (auto& f : forms_) f->dispose();
        pump();
    }
    std::vector<kit::Ref<forms::form::Form>> forms_;
};

}  // namespace formstest
