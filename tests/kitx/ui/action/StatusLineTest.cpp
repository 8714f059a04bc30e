// The status line over real widgets: messages, error messages in the error
// colour, the progress area that shows only for operations longer than half
// a second, cancelling, and the manager's items.
#include <gtest/gtest.h>

#include <string>

#include "kit/KIT.h"
#include "kit/custom/CLabel.h"
#include "kit/widgets/Label.h"
#include "kit/widgets/WidgetTestSupport.h"
#include "kitx/ui/action/ContributionItem.h"
#include "kitx/ui/action/StatusLineManager.h"
#include "kitx/ui/resource/UIColors.h"

namespace kitx::ui::action {
namespace {

using kit::KIT;
using kit::kithelper::make;
using kit::widgets::test::pump;

struct StatusLineTest : kit::widgets::test::WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        manager = make<StatusLineManager>();
        line = manager->createControl(shell.get());
        line->setBounds(0, 0, 390, 24);
        line->layout();
    }
    std::string shown() { return line->getMessageLabel()->getText(); }
    int colour() { return line->getMessageLabel()->getForeground()->handle; }
    // Lets the display's timers run for `ms` milliseconds.
    void wait(int ms) {
        DWORD end = GetTickCount() + static_cast<DWORD>(ms);
        while (GetTickCount() < end) {
            pump(display.get());
            Sleep(10);
        }
    }
    Ref<StatusLineManager> manager;
    Ref<StatusLine> line;
};

TEST_F(StatusLineTest, MessagesAndErrorsInTheirColours) {
    manager->setMessage(std::string("Fish & Chips\nsecond line"));
    EXPECT_EQ(shown(), "Fish && Chips");  // the ampersand shows itself; one line only
    const int normal = colour();
    EXPECT_EQ(normal, display->getSystemColor(KIT::COLOR_WIDGET_FOREGROUND)->handle);

    manager->setErrorMessage(std::string("Catalog unreadable"));
    EXPECT_EQ(shown(), "Catalog unreadable");
    // No error colour is declared in the shared registry: the label shows
    // its own default foreground, as a label that was never coloured does.
    ASSERT_FALSE(kitx::ui::resource::UIColors::getErrorColor(display.get()));
    auto plain = kit::custom::CLabel::create(shell.get(), KIT::NONE);
    EXPECT_EQ(colour(), plain->getForeground()->handle);
    manager->setMessage(std::string("Selected: Editors"));
    EXPECT_EQ(shown(), "Catalog unreadable");  // the error stays until cleared
    manager->setErrorMessage(std::nullopt);
    EXPECT_EQ(shown(), "Selected: Editors");
    EXPECT_EQ(colour(), normal);
}

TEST_F(StatusLineTest, ProgressShowsOnlyForLongOperations) {
    auto monitor = manager->getProgressMonitor();
    monitor->beginTask("Quick", 100);
    EXPECT_EQ(shown(), "Quick");
    monitor->done();
    wait(700);
    EXPECT_FALSE(line->isProgressVisible());  // ended within half a second: never shown

    manager->setCancelEnabled(true);
    monitor->beginTask("Long", 100);
    monitor->subTask("step 1");
    EXPECT_EQ(shown(), "Long step 1");
    wait(700);
    EXPECT_TRUE(line->isProgressVisible());
    EXPECT_TRUE(line->isCancelButtonVisible());
    monitor->worked(50);
    EXPECT_FALSE(monitor->isCanceled());
    line->setCanceled(true);
    EXPECT_TRUE(monitor->isCanceled());
    monitor->done();
    EXPECT_FALSE(line->isProgressVisible());
    EXPECT_FALSE(manager->isCancelEnabled());  // each operation enables cancelling again
    EXPECT_EQ(shown(), "");
}

class LabelItem : public ContributionItem {
public:
    explicit LabelItem(std::string text) : ContributionItem(text), text_(std::move(text)) {}
    using ContributionItem::fill;
    void fill(kit::widgets::Composite* parent) override {
        kit::widgets::Label::create(parent, KIT::NONE)->setText(text_);
    }

private:
    std::string text_;
};

TEST_F(StatusLineTest, ItemsAddTheirControlsOnce) {
    manager->appendToGroup(StatusLineManager::END_GROUP, Ref<IContributionItem>(make<LabelItem>("INS")));
    manager->update(false);
    const size_t withItem = line->getChildren().size();
    EXPECT_EQ(withItem, 4u);  // label, tool bar, progress area, the item's label
    manager->update(false);  // clean: nothing touched
    manager->update(true);  // forced: the item's control is made again, once
    EXPECT_EQ(line->getChildren().size(), withItem);
    manager->dispose();
    EXPECT_TRUE(line->isDisposed());
    manager->setMessage(std::string("lost"));  // no status line: nothing happens
}

TEST(StatusLineText, TrimsToOneLineAndEscapesAmpersands) {
    EXPECT_EQ(StatusLine::trim(std::string("a&b")), "a&&b");
    EXPECT_EQ(StatusLine::trim(std::string("one\r\ntwo")), "one");
    EXPECT_EQ(StatusLine::trim(std::string("one\ntwo\rthree")), "one");
    EXPECT_FALSE(StatusLine::trim(std::nullopt));
}

}  // namespace
}  // namespace kitx::ui::action
