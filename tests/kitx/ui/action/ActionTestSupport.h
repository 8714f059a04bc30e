// What the action tests share: an action that counts its runs.
#pragma once

#include <string>

#include "kitx/ui/action/Action.h"

namespace kitx::ui::action::test {

class CountingAction : public Action {
public:
    using Action::Action;
    void run() override { ++runs; }
    int runs = 0;
};

inline Ref<CountingAction> action(const char* text, int style = IAction::STYLE_PUSH_BUTTON) {
    return kit::kithelper::make<CountingAction>(std::string(text), style);
}

}  // namespace kitx::ui::action::test
