// A property listener of an action may drop the last reference to it; the
// listeners after it still get an event whose source they can ask. Every
// object freed in this program is overwritten first, so a source that went
// freed stops the program.
#include <gtest/gtest.h>

#include <string>

#include "kitx/ui/action/Action.h"
#include "support/FreedMemoryPoison.h"
#include "support/PropertyListeners.h"

using kit::Ref;
using kit_test::PropertyListener;
using kitx::ui::action::Action;
using kitx::ui::util::PropertyChangeEvent;

TEST(ActionLifetime, AListenerThatDropsTheActionLeavesItToTheOthersToTheEnd) {
    Ref<Action> action = kit::make<Action>(std::string("&Open"));
    std::string sourceText;
    action->addPropertyChangeListener(
        kit::make<PropertyListener>([&](const PropertyChangeEvent&) { action = nullptr; }));
    action->addPropertyChangeListener(
        kit::make<PropertyListener>([&](const PropertyChangeEvent& e) { sourceText = e.getSource()->toString(); }));
    Action* raw = action.get();
    raw->setText(std::string("&Close"));
    EXPECT_EQ(action, nullptr);
    EXPECT_NE(sourceText.find("Action"), std::string::npos) << sourceText;
}
