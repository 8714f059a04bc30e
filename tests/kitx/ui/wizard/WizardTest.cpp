#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "../../../kit/widgets/WidgetTestSupport.h"
#include "kit/KIT.h"
#include "kit/graphics/Image.h"
#include "kit/widgets/Label.h"
#include "kitx/ui/resource/ImageDescriptor.h"
#include "kitx/ui/wizard/Wizard.h"

namespace kitx::ui::wizard {
namespace {

using kit::widgets::test::WidgetFixture;

// complete is a plain field a test can flip to change canFinish; createControl makes a Label under
// the given parent so a test can check that controls were built.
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

// Counts updateWindowTitle calls so a test can see each title change reach the host.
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
    // Next and previous follow the order pages were added; a page the wizard never took answers
    // null in both directions.
    EXPECT_EQ(wizard->getNextPage(first.get()).get(), second.get());
    EXPECT_EQ(wizard->getNextPage(second.get()), nullptr) << "after the last";
    EXPECT_EQ(wizard->getPreviousPage(second.get()).get(), first.get());
    EXPECT_EQ(wizard->getPreviousPage(first.get()), nullptr) << "before the first";
    auto stranger = kit::kithelper::make<Page>("x", true);
    EXPECT_EQ(wizard->getNextPage(stranger.get()), nullptr);
    EXPECT_EQ(wizard->getPreviousPage(stranger.get()), nullptr);
    // getPage finds a page by the name the page reports.
    EXPECT_EQ(wizard->getPage("second").get(), second.get());
    EXPECT_FALSE(wizard->canFinish());
    second->complete = true;
    EXPECT_TRUE(wizard->canFinish());
    EXPECT_THROW(wizard->addPage(nullptr), kit::kithelper::IllegalArgumentException);

    Host host;
    host.shell = shell.get();
    wizard->setContainer(&host);
    // Setting a title once a container is set is expected to notify the host exactly once;
    // getShell then answers the host's shell.
    wizard->setWindowTitle("Install");
    EXPECT_EQ(host.titleUpdates, 1);
    EXPECT_EQ(wizard->getShell(), shell.get());
    wizard->createPageControls(shell.get());
    EXPECT_NE(second->getControl(), nullptr);
    ASSERT_NE(wizard->getDefaultPageImage(), nullptr);
    EXPECT_EQ(wizard->getDefaultPageImage(), wizard->getDefaultPageImage()) << "made once";
    wizard->dispose();
    EXPECT_TRUE(first->disposed && second->disposed);

    // Answers nothing and stores nothing; the test only needs an object whose identity it can
    // compare.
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

// Dispose releases the default page image through the descriptor the image
// was made from, whatever descriptor the wizard holds by then: another
// wizard's image made from the new descriptor stays, and this one's goes.
TEST_F(WizardTest, DisposeReleasesTheImageThroughTheDescriptorItWasMadeFrom) {
    using kitx::ui::resource::ImageDescriptor;
    const auto first = ImageDescriptor::getMissingImageDescriptor();
    // second is derived from first, so the two descriptors differ and the images made from them
    // are distinct objects.
    const auto second = ImageDescriptor::createDerived(first, kit::KIT::IMAGE_DISABLE);

    auto other = kit::kithelper::make<TestWizard>();
    other->setDefaultPageImageDescriptor(second);
    const Ref<kit::graphics::Image> othersImage(other->getDefaultPageImage());
    ASSERT_NE(othersImage, nullptr);

    auto wizard = kit::kithelper::make<TestWizard>();
    wizard->setDefaultPageImageDescriptor(first);
    const Ref<kit::graphics::Image> image(wizard->getDefaultPageImage());
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image, othersImage);
    // The descriptor is swapped after the image was made; dispose is expected to release the image
    // through first, leaving the image made from second alone.
    wizard->setDefaultPageImageDescriptor(second);
    wizard->dispose();
    EXPECT_TRUE(image->isDisposed()) << "the wizard's own image is released";
    EXPECT_FALSE(othersImage->isDisposed()) << "the other wizard's image is still in use";

    other->dispose();
    EXPECT_TRUE(othersImage->isDisposed());
}

// Pages whose code, called while the wizard walks its pages (also to find one
// by name), adds pages to it or fails: the walk goes over the pages it started with, and every page
// still hears a dispose; the first failure reaches the caller after it.
TEST_F(WizardTest, PagesThatChangeTheWizardOrFailWhileItWalksThemLeaveItWhole) {
    // Calls meddle_ from each of the four page hooks the walks reach; in dispose it marks itself
    // disposed before meddling, so a throw there still leaves that page marked.
    class Meddling : public Page {
    public:
        explicit Meddling(std::function<void()> meddle) : Page("meddling", true), meddle_(std::move(meddle)) {}
        bool isPageComplete() override {
            meddle_();
            return Page::isPageComplete();
        }
        void createControl(kit::widgets::Composite* parent) override {
            meddle_();
            Page::createControl(parent);
        }
        void dispose() override {
            Page::dispose();
            meddle_();
        }
        std::string getName() override {
            meddle_();
            return Page::getName();
        }
        std::function<void()> meddle_;
    };
    struct Case {
        const char* name;
        bool throws;
        std::function<void(Wizard*)> walk;
    };
    // Each case names one wizard method that walks its pages; only the last has the meddling page
    // throw.
    const Case cases[] = {
        {"canFinish", false, [](Wizard* w) { EXPECT_TRUE(w->canFinish()); }},
        {"createPageControls", false, [this](Wizard* w) { w->createPageControls(shell.get()); }},
        {"dispose", false, [](Wizard* w) { w->dispose(); }},
        {"getPage", false,
         [](Wizard* w) {
             Ref<IWizardPage> found = w->getPage("page");
             ASSERT_NE(found, nullptr);
             EXPECT_EQ(found->getName(), "page");
         }},
        {"dispose, a page failing", true, [](Wizard* w) { w->dispose(); }},
    };
    for (const Case& c : cases) {
        auto wizard = kit::kithelper::make<TestWizard>();
        std::vector<Ref<Page>> pages;
        constexpr int added = 64;  // enough to move the wizard's array of pages
        int calls = 0;
        // The meddle acts only on its first call: it adds 64 late pages mid-walk and, in the
        // failing case, throws after adding them.
        auto first = kit::kithelper::make<Meddling>([&] {
            if (++calls > 1) return;
            for (int i = 0; i < added; ++i) wizard->addPage(kit::kithelper::make<Page>("late", true));
            if (c.throws) throw std::runtime_error("page failed");
        });
        wizard->addPage(first);
        for (int i = 0; i < 3; ++i) {
            pages.push_back(kit::kithelper::make<Page>("page", true));
            wizard->addPage(pages.back());
        }
        // Builds the default page image before the walk so the dispose cases also have an image to
        // release.
        ASSERT_NE(wizard->getDefaultPageImage(), nullptr);
        if (c.throws) {
            EXPECT_THROW(c.walk(wizard.get()), std::runtime_error) << c.name;
        } else {
            c.walk(wizard.get());
        }
        // Four pages at the start plus the 64 added during the walk: every page added mid-walk is
        // kept, none lost or doubled.
        EXPECT_EQ(wizard->getPageCount(), 4 + added) << c.name;
        // Only the pages present at the start are checked, since the walk covers those; the late
        // pages are not expected to be disposed or given controls.
        for (const auto& p : pages) {
            if (std::string(c.name).starts_with("dispose")) {
                EXPECT_TRUE(p->disposed) << c.name;
            }
            if (std::string(c.name) == "createPageControls") {
                EXPECT_NE(p->getControl(), nullptr) << c.name;
            }
        }
    }
}

// A host whose code fails when asked to update its title: the wizard keeps
// the new title, the failure reaches the caller, and later titles reach it.
TEST_F(WizardTest, AHostThatFailsToUpdateItsTitleLeavesTheTitleSet) {
    class Failing : public Host {
    public:
        // Counts the update first, then throws only on the first one.
        void updateWindowTitle() override {
            Host::updateWindowTitle();
            if (titleUpdates == 1) throw std::runtime_error("host failed");
        }
    } host;
    auto wizard = kit::kithelper::make<TestWizard>();
    wizard->setContainer(&host);
    EXPECT_THROW(wizard->setWindowTitle("Install"), std::runtime_error);
    EXPECT_EQ(wizard->getWindowTitle(), "Install");
    wizard->setWindowTitle("Update");
    EXPECT_EQ(wizard->getWindowTitle(), "Update");
    // Both updates reached the host, the first one even though it threw.
    EXPECT_EQ(host.titleUpdates, 2);
}

}  // namespace
}  // namespace kitx::ui::wizard
