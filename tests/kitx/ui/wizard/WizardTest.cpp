#include <gtest/gtest.h>

#include "../../../kit/widgets/WidgetTestSupport.h"
#include "kit/graphics/Image.h"
#include "kit/widgets/Label.h"
#include "kitx/ui/wizard/Wizard.h"

namespace kitx::ui::wizard {
namespace {

using kit::widgets::test::WidgetFixture;

class Page : public IWizardPage {
public:
    Page(std::string name, bool complete) : name_(std::move(name)), complete(complete) {}
    void createControl(kit::widgets::Composite* parent) override { control = kit::widgets::Label::create(parent, 0); }
    void dispose() override { disposed = true; }
    kit::widgets::Control* getControl() override { return control.get(); }
    std::string getName() override { return name_; }
    bool isPageComplete() override { return complete; }
    void setWizard(IWizard* w) override { wizard = w; }

    std::string name_;
    bool complete;
    bool disposed = false;
    IWizard* wizard = nullptr;
    Ref<kit::widgets::Label> control;
};

class TestWizard : public Wizard {
public:
    bool performFinish() override { return true; }
};

class Host : public IWizardHost {
public:
    kit::widgets::Shell* getShell() override { return shell; }
    void updateWindowTitle() override { ++titleUpdates; }
    kit::widgets::Shell* shell = nullptr;
    int titleUpdates = 0;
};

struct WizardTest : WidgetFixture {};

TEST_F(WizardTest, MovesThroughItsPagesAndFinishesWhenAllAreComplete) {
    auto wizard = kit::kithelper::make<TestWizard>();
    EXPECT_TRUE(wizard->canFinish()) << "no pages, nothing to complete";
    auto first = kit::kithelper::make<Page>("first", true);
    auto second = kit::kithelper::make<Page>("second", false);
    wizard->addPage(first);
    EXPECT_FALSE(wizard->needsPreviousAndNextButtons()) << "one page";
    wizard->addPage(second);
    EXPECT_TRUE(wizard->needsPreviousAndNextButtons());
    EXPECT_EQ(first->wizard, wizard.get());
    EXPECT_EQ(wizard->getStartingPage().get(), first.get());
    EXPECT_EQ(wizard->getNextPage(first.get()).get(), second.get());
    EXPECT_EQ(wizard->getNextPage(second.get()), nullptr) << "after the last";
    EXPECT_EQ(wizard->getPreviousPage(second.get()).get(), first.get());
    EXPECT_EQ(wizard->getPreviousPage(first.get()), nullptr) << "before the first";
    auto stranger = kit::kithelper::make<Page>("x", true);
    EXPECT_EQ(wizard->getNextPage(stranger.get()), nullptr);
    EXPECT_EQ(wizard->getPreviousPage(stranger.get()), nullptr);
    EXPECT_EQ(wizard->getPage("second").get(), second.get());
    EXPECT_FALSE(wizard->canFinish());
    second->complete = true;
    EXPECT_TRUE(wizard->canFinish());
    EXPECT_THROW(wizard->addPage(nullptr), kit::kithelper::IllegalArgumentException);

    Host host;
    host.shell = shell.get();
    wizard->setContainer(&host);
    wizard->setWindowTitle("Install");
    EXPECT_EQ(host.titleUpdates, 1);
    EXPECT_EQ(wizard->getShell(), shell.get());
    wizard->createPageControls(shell.get());
    EXPECT_NE(second->getControl(), nullptr);
    ASSERT_NE(wizard->getDefaultPageImage(), nullptr);
    EXPECT_EQ(wizard->getDefaultPageImage(), wizard->getDefaultPageImage()) << "made once";
    wizard->dispose();
    EXPECT_TRUE(first->disposed && second->disposed);

    struct Settings : kitx::ui::dialogs::IDialogSettings {
        std::optional<std::string> get(std::string_view) override { return std::nullopt; }
        int getInt(std::string_view) override { return 0; }
        void put(std::string_view, int) override {}
        void put(std::string_view, const std::string&) override {}
    };
    EXPECT_EQ(wizard->getDialogSettings(), nullptr);
    auto settings = kit::kithelper::make<Settings>();
    wizard->setDialogSettings(settings);
    EXPECT_EQ(wizard->getDialogSettings().get(), settings.get()) << "the pages find the store given";

    EXPECT_EQ(wizard->getTitleBarColor(), nullptr) << "the host's own colour by default";
    wizard->setTitleBarColor(kit::graphics::RGB{10, 20, 30});
    ASSERT_NE(wizard->getTitleBarColor(), nullptr);
    EXPECT_EQ(*wizard->getTitleBarColor(), (kit::graphics::RGB{10, 20, 30}));
    wizard->setTitleBarColor(std::nullopt);
    EXPECT_EQ(wizard->getTitleBarColor(), nullptr) << "the colour can be taken back";
}

}  // namespace
}  // namespace kitx::ui::wizard
