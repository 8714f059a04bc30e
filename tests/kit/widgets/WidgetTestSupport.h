// Shared pieces of the widget tests: one display for the test thread, shells
// that are disposed at the end of each test, and a check that an operation
// raises a given toolkit error.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kit/KIT.h"
#include "kit/kithelper/Exception.h"
#include "kit/widgets/Composite.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Event.h"
#include "kit/widgets/Listener.h"
#include "kit/widgets/Shell.h"
#include "support/KitErrors.h"

namespace kit::widgets::test {

using kit_test::expectError;

// Records the types of the events it receives and runs an optional action.
class Recorder : public Object, public Listener {
public:
    void handleEvent(Event* e) override {
        types.push_back(e->type);
        widgets.push_back(e->widget.get());
        if (action) action(e);
    }
    int count(int type) const {
        int n = 0;
        for (int t : types) n += t == type;
        return n;
    }
    std::vector<int> types;
    std::vector<Widget*> widgets;
    std::function<void(Event*)> action;
};

// Handles all pending messages without waiting.
inline void pump(Display* display) {
    for (int i = 0; i < 1000 && display->readAndDispatch(); ++i) {}
}

struct WidgetFixture : ::testing::Test {
    void SetUp() override {
        display = Display::getDefault();
        shell = Shell::create(display.get(), KIT::SHELL_TRIM);
        shell->setBounds(10, 10, 400, 300);
    }
    void TearDown() override {
        if (shell && !shell->isDisposed()) shell->dispose();
        pump(display.get());
    }
    Ref<Display> display;
    Ref<Shell> shell;
};

}  // namespace kit::widgets::test
