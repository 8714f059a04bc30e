// Actions: accelerator suffixes, the style and checked state kept in one
// field, and which setters tell their listeners what.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/KIT.h"
#include "kit/kithelper/exceptions.h"
#include "kit/kithelper/values.h"
#include "kitx/ui/action/Action.h"

namespace kitx::ui::action {
namespace {

using kit::KIT;
using kit::kithelper::make;
using kitx::ui::util::PropertyChangeEvent;

// One recorded property event, with its values turned into strings by text() so that tests can
// compare plain strings.
struct Change {
    std::string property;
    std::string oldValue;
    std::string newValue;
};

// Null becomes "<null>", so cleared text can be seen, and boxed Booleans become "true" or "false";
// any other value is unboxed as a string.
std::string text(const Ref<Object>& value) {
    if (!value) return "<null>";
    if (auto* b = dynamic_cast<kit::kithelper::Boolean*>(value.get())) return b->value ? "true" : "false";
    return kit::kithelper::utils::unboxString(value);
}

// Records each event before it may throw, so a failing listener has still recorded the event it
// failed on.
class Recorder : public IPropertyChangeListener {
public:
    void propertyChange(const PropertyChangeEvent& e) override {
        changes.push_back({e.getProperty(), text(e.getOldValue()), text(e.getNewValue())});
        if (fail) throw kit::kithelper::IllegalStateException("listener failed");
    }
    std::vector<Change> changes;
    bool fail = false;
};

struct ActionTest : ::testing::Test {
    // Registers a new recorder on the action and returns it, so the test can read what was told
    // after this point.
    Ref<Recorder> listen(IAction& action) {
        auto r = make<Recorder>();
        action.addPropertyChangeListener(r);
        return r;
    }
};

TEST_F(ActionTest, TextSuffixSetsTheAcceleratorAndStays) {
    // The "@Alt+F4" suffix stays part of the text, while the accelerator is parsed from it; with
    // no style given, the action is a push button.
    auto exit = make<Action>(std::string("E&xit@Alt+F4"), Ref<ImageDescriptor>());
    EXPECT_EQ(exit->getText(), "E&xit@Alt+F4");
    EXPECT_EQ(exit->getAccelerator(), KIT::ALT | KIT::F4);
    EXPECT_EQ(exit->getStyle(), IAction::STYLE_PUSH_BUTTON);

    auto home = make<Action>(std::string("&Home@F1"));
    auto changes = listen(*home);
    // Setting identical text, which yields the same accelerator, tells listeners nothing.
    home->setText(std::string("&Home@F1"));  // same text, same accelerator
    EXPECT_TRUE(changes->changes.empty());

    auto open = make<Action>(std::string("&Open@Ctrl+O"));
    changes = listen(*open);
    // Dropping the suffix tells one "text" change holding the whole old and new texts, but the
    // accelerator is kept.
    open->setText(std::string("&Open"));
    EXPECT_EQ(open->getAccelerator(), KIT::CTRL | 'O');  // a text without suffix keeps it
    ASSERT_EQ(changes->changes.size(), 1u);
    EXPECT_EQ(changes->changes[0].property, "text");
    EXPECT_EQ(changes->changes[0].oldValue, "&Open@Ctrl+O");
    EXPECT_EQ(changes->changes[0].newValue, "&Open");

    // An unknown key name leaves only the modifier, so the accelerator becomes CTRL alone.
    open->setText(std::string("&Open@Ctrl+NoSuchKey"));
    EXPECT_EQ(open->getAccelerator(), KIT::CTRL);
    // Clearing the text sends a null new value, which text() renders as "<null>".
    open->setText(std::nullopt);
    EXPECT_EQ(changes->changes.back().newValue, "<null>");
}

// The accelerator is cleared to 0 before listening. Setting the same text again restores F5 from
// the suffix, and exactly one event is told.
TEST_F(ActionTest, AcceleratorChangeAloneIsToldAsText) {
    auto a = make<Action>(std::string("Go@F5"));
    a->setAccelerator(0);
    auto changes = listen(*a);
    a->setText(std::string("Go@F5"));
    EXPECT_EQ(a->getAccelerator(), KIT::F5);
    EXPECT_EQ(changes->changes.size(), 1u);
}

TEST_F(ActionTest, StylesAndCheckedState) {
    auto plain = make<Action>(std::string("Plain"));
    auto changes = listen(*plain);
    // The single event is expected to carry old value "true" and new value "false".
    plain->setChecked(false);  // a plain action becomes a check box
    EXPECT_EQ(plain->getStyle(), IAction::STYLE_CHECK_BOX);
    EXPECT_FALSE(plain->isChecked());
    ASSERT_EQ(changes->changes.size(), 1u);
    EXPECT_EQ(changes->changes[0].oldValue, "true");
    EXPECT_EQ(changes->changes[0].newValue, "false");
    // A second identical call tells nothing, so the count stays at one.
    plain->setChecked(false);  // unchanged: nothing told
    EXPECT_EQ(changes->changes.size(), 1u);
    plain->setChecked(true);
    EXPECT_TRUE(plain->isChecked());

    EXPECT_EQ(make<Action>(std::string("p"), IAction::STYLE_PUSH_BUTTON)->getStyle(), IAction::STYLE_PUSH_BUTTON);
    auto push = make<Action>(std::string("p"), IAction::STYLE_PUSH_BUTTON);
    // setChecked on a push button is ignored, and isChecked stays false.
    push->setChecked(true);  // a push button has no checked state
    EXPECT_FALSE(push->isChecked());

    // A radio action starts unchecked and keeps its radio style once checked.
    auto radio = make<Action>(std::string("r"), IAction::STYLE_RADIO_BUTTON);
    EXPECT_EQ(radio->getStyle(), IAction::STYLE_RADIO_BUTTON);
    EXPECT_FALSE(radio->isChecked());
    radio->setChecked(true);
    EXPECT_TRUE(radio->isChecked());
    EXPECT_EQ(radio->getStyle(), IAction::STYLE_RADIO_BUTTON);

    auto menu = make<Action>(std::string("m"), IAction::STYLE_DROP_DOWN_MENU);
    changes = listen(*menu);
    // On a drop-down action, setChecked changes nothing and tells nothing.
    menu->setChecked(true);
    EXPECT_FALSE(menu->isChecked());
    EXPECT_TRUE(changes->changes.empty());
    // Clearing the menu creator keeps the drop-down style and leaves no creator.
    menu->setMenuCreator(nullptr);
    EXPECT_EQ(menu->getStyle(), IAction::STYLE_DROP_DOWN_MENU);
    EXPECT_FALSE(menu->getMenuCreator());

    // A style value the action does not accept is refused in the constructor with
    // IllegalArgumentException.
    EXPECT_THROW(make<Action>(std::string("bad"), 3), kit::kithelper::IllegalArgumentException);
}

TEST_F(ActionTest, DescriptionsToolTipsAndEnabledState) {
    auto a = make<Action>(std::string("A"));
    a->setToolTipText(std::string("tip"));
    // With no description set, getDescription falls back to the tool tip.
    EXPECT_EQ(a->getDescription(), "tip");  // no description: the tool tip
    auto changes = listen(*a);
    // The empty string counts as a set description: the first call tells one change, the repeat
    // tells none, and getDescription then returns "" rather than the tool tip.
    a->setDescription(std::string());  // empty is not null
    a->setDescription(std::string());
    EXPECT_EQ(changes->changes.size(), 1u);
    EXPECT_EQ(a->getDescription(), "");
    // Enabling an already enabled action tells nothing, so the second event is the "enabled" one.
    a->setEnabled(true);  // unchanged
    a->setEnabled(false);
    ASSERT_EQ(changes->changes.size(), 2u);
    EXPECT_EQ(changes->changes[1].property, "enabled");
    EXPECT_EQ(changes->changes[1].newValue, "false");
}

// The throwing listener's exception reaches the setter's caller after the new state is already in
// place, and the listeners after it are not told. Once the failing listener is removed, delivery
// resumes.
TEST_F(ActionTest, ListenerFailureLeavesAfterTheChange) {
    auto a = make<Action>(std::string("A"));
    auto first = listen(*a);
    auto second = listen(*a);
    first->fail = true;
    EXPECT_THROW(a->setEnabled(false), kit::kithelper::IllegalStateException);
    EXPECT_FALSE(a->isEnabled());
    EXPECT_TRUE(second->changes.empty());  // the later listener was skipped
    a->removePropertyChangeListener(first);
    a->setEnabled(true);
    EXPECT_EQ(second->changes.size(), 1u);
}

}  // namespace
}  // namespace kitx::ui::action
