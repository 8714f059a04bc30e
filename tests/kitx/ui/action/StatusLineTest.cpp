// The status line over real widgets: messages, error messages in the error
// colour, the progress area that shows only for operations longer than half
// a second, cancelling, and the manager's items.
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "kit/KIT.h"
#include "kit/custom/CLabel.h"
#include "kit/widgets/Canvas.h"
#include "kit/widgets/Label.h"
#include "kit/widgets/WidgetTestSupport.h"
#include "kitx/ui/action/ContributionItem.h"
#include "kitx/ui/action/StatusLineLayoutData.h"
#include "kitx/ui/action/StatusLineManager.h"
#include "kitx/ui/resource/UIColors.h"

namespace kit::graphics {
inline void PrintTo(const Point& p, std::ostream* os) { *os << p.toString(); }
inline void PrintTo(const Rectangle& r, std::ostream* os) { *os << r.toString(); }
}  // namespace kit::graphics

namespace kitx::ui::action {
namespace {

using kit::KIT;
using kit::graphics::Point;
using kit::graphics::Rectangle;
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

Ref<StatusLineLayoutData> hints(int width, int height) {
    auto data = make<StatusLineLayoutData>();
    data->widthHint = width;
    data->heightHint = height;
    return data;
}

// Fills in a canvas of the given size hints.
class SizedItem : public ContributionItem {
public:
    SizedItem(std::string id, int width, int height)
        : ContributionItem(std::move(id)), width_(width), height_(height) {}
    using ContributionItem::fill;
    void fill(kit::widgets::Composite* parent) override {
        kit::widgets::Canvas::create(parent, KIT::NONE)->setLayoutData(hints(width_, height_));
    }

private:
    int width_, height_;
};

struct StatusLineLayoutTest : StatusLineTest {
    // The label, tool bar and progress area, then a 50 and a 40 wide item.
    void SetUp() override {
        StatusLineTest::SetUp();
        manager->appendToGroup(StatusLineManager::END_GROUP, Ref<IContributionItem>(make<SizedItem>("a", 50, 20)));
        manager->appendToGroup(StatusLineManager::END_GROUP, Ref<IContributionItem>(make<SizedItem>("b", 40, 20)));
        manager->update(false);
        children = line->getChildren();
        ASSERT_EQ(children.size(), 5u);
        ASSERT_EQ(children[0], line->getMessageLabel());
    }
    std::vector<Rectangle> bounds() {
        std::vector<Rectangle> all;
        for (auto& child : line->getChildren()) all.push_back(child->getBounds());
        return all;
    }
    std::vector<Ref<kit::widgets::Control>> children;
};

TEST_F(StatusLineLayoutTest, TheMessageTakesWhatTheOthersLeaveAndAtLeastAThird) {
    ASSERT_EQ(line->getClientArea(), Rectangle(0, 0, 390, 24));
    // The hidden tool bar and progress area sit right of the visible area
    // and take no room.
    EXPECT_EQ(bounds(),
              (std::vector<Rectangle>{
                  {0, 0, 294, 24}, {297 + 390, 0, 0, 24}, {297 + 390, 0, 0, 24}, {297, 0, 50, 24}, {350, 0, 40, 24}}));
    // Too narrow: the message keeps a third; the last item gives way first.
    line->setSize(120, 24);
    EXPECT_EQ(bounds(),
              (std::vector<Rectangle>{
                  {0, 0, 40, 24}, {43 + 120, 0, 0, 24}, {43 + 120, 0, 0, 24}, {43, 0, 50, 24}, {96, 0, 24, 24}}));
    // Each item given up costs its width and a gap: the last one is gone,
    // the one before gives 13 of its 50; a child with nothing left takes no gap.
    line->setSize(60, 24);
    EXPECT_EQ(bounds(),
              (std::vector<Rectangle>{
                  {0, 0, 20, 24}, {23 + 60, 0, 0, 24}, {23 + 60, 0, 0, 24}, {23, 0, 37, 24}, {63, 0, 0, 24}}));
}

TEST_F(StatusLineLayoutTest, TheProgressAreaAndCancelButtonTakeTheirPlaceWhileShown) {
    children[1]->setLayoutData(hints(30, -1));
    children[2]->setLayoutData(hints(60, -1));
    manager->setCancelEnabled(true);
    manager->getProgressMonitor()->beginTask("Long", 100);
    wait(700);
    ASSERT_TRUE(line->isProgressVisible());
    ASSERT_TRUE(line->isCancelButtonVisible());
    EXPECT_EQ(bounds(), (std::vector<Rectangle>{
                            {0, 0, 198, 24}, {201, 0, 30, 24}, {234, 0, 60, 24}, {297, 0, 50, 24}, {350, 0, 40, 24}}));
}

TEST_F(StatusLineLayoutTest, ALayoutPutsTheLabelToolBarAndProgressAreaFirst) {
    children[4]->moveAbove(nullptr);
    children[1]->moveAbove(nullptr);
    line->layout();
    EXPECT_EQ(line->getChildren(), (std::vector<Ref<kit::widgets::Control>>{children[0], children[1], children[2],
                                                                            children[4], children[3]}));
}

TEST_F(StatusLineLayoutTest, PreferredSize) {
    // Asked of the layout itself: the composite puts any hint it is given
    // over the layout's answer.
    auto size = [&](int wHint, int hHint) { return line->getLayout()->computeSize(line.get(), wHint, hHint, true); };
    EXPECT_EQ(size(77, 33), Point(77, 33));
    line->getMessageLabel()->setLayoutData(hints(100, 10));
    // The hidden tool bar's height counts, its width does not.
    children[1]->setLayoutData(hints(30, 70));
    children[2]->setLayoutData(hints(60, 5));
    EXPECT_EQ(size(KIT::DEFAULT, KIT::DEFAULT), Point(100 + 3 + 50 + 3 + 40, 70));
    // One hint alone is not taken.
    EXPECT_EQ(size(500, KIT::DEFAULT), Point(196, 70));
    EXPECT_EQ(size(KIT::DEFAULT, 500), Point(196, 70));
    // Nothing wide: four times the height.
    line->getMessageLabel()->setLayoutData(hints(0, 10));
    children[3]->dispose();
    children[4]->dispose();
    EXPECT_EQ(size(KIT::DEFAULT, KIT::DEFAULT), Point(4 * 70, 70));
}

TEST_F(StatusLineLayoutTest, WidthsAtTheEndOfIntStopThere) {
    auto size = [&](int wHint, int hHint) { return line->getLayout()->computeSize(line.get(), wHint, hHint, true); };
    for (const char* id : {"wide", "wider"})
        manager->appendToGroup(StatusLineManager::END_GROUP, Ref<IContributionItem>(make<SizedItem>(id, INT_MAX, 20)));
    manager->update(true);
    ASSERT_EQ(line->getChildren().size(), 7u);
    EXPECT_EQ(size(KIT::DEFAULT, KIT::DEFAULT).x, INT_MAX);
    // The two widest give way until the message has its third: the last
    // one entirely, the one before all but 161.
    line->layout();
    EXPECT_EQ(bounds(), (std::vector<Rectangle>{{0, 0, 130, 24},
                                                {133 + 390, 0, 0, 24},
                                                {133 + 390, 0, 0, 24},
                                                {133, 0, 50, 24},
                                                {186, 0, 40, 24},
                                                {229, 0, 161, 24},
                                                {393, 0, 0, 24}}));
    // Nothing wide and a height near the end of int: four times it stops there.
    line->getMessageLabel()->setLayoutData(hints(0, INT_MAX / 2));
    for (auto& child : line->getChildren())
        if (child != line->getMessageLabel() && child != children[1] && child != children[2]) child->dispose();
    EXPECT_EQ(size(KIT::DEFAULT, KIT::DEFAULT), Point(INT_MAX, INT_MAX / 2));
}

TEST_F(StatusLineLayoutTest, AnItemDisposedWhileTheOthersArePlaced) {
    // Moving the first item disposes the second: the pass goes on without it.
    auto disposer = make<kit::widgets::test::Recorder>();
    disposer->action = [&](kit::widgets::Event*) {
        if (!children[4]->isDisposed()) children[4]->dispose();
    };
    children[3]->addListener(KIT::Move, disposer.get());
    line->setSize(120, 24);
    EXPECT_TRUE(children[4]->isDisposed());
    EXPECT_EQ(children[0]->getBounds(), Rectangle(0, 0, 40, 24));
    EXPECT_EQ(children[3]->getBounds(), Rectangle(43, 0, 50, 24));
    line->layout();  // and the next one lays out what is left
    EXPECT_EQ(children[0]->getBounds(), Rectangle(0, 0, 67, 24));
}

TEST(StatusLineText, TrimsToOneLineAndEscapesAmpersands) {
    EXPECT_EQ(StatusLine::trim(std::string("a&b")), "a&&b");
    EXPECT_EQ(StatusLine::trim(std::string("one\r\ntwo")), "one");
    EXPECT_EQ(StatusLine::trim(std::string("one\ntwo\rthree")), "one");
    EXPECT_FALSE(StatusLine::trim(std::nullopt));
}

}  // namespace
}  // namespace kitx::ui::action
