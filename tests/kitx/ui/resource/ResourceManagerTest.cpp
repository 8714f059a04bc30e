// Resource managers: reference counts per equal descriptor, child managers,
// the default image, and disposal.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "ResourceTestSupport.h"
#include "kit/KITException.h"
#include "kit/kithelper/exceptions.h"
#include "kitx/ui/resource/ColorDescriptor.h"
#include "kitx/ui/resource/DefaultImages.h"
#include "kitx/ui/resource/DeviceResourceException.h"
#include "kitx/ui/resource/DeviceResourceManager.h"
#include "kitx/ui/resource/FontDescriptor.h"
#include "kitx/ui/resource/LocalResourceManager.h"
#include "kitx/ui/resource/UIResources.h"
#include "kitx/ui/util/Policy.h"

using namespace kitx::ui::resource;
using kit::Ref;
using kit::kithelper::IllegalStateException;
using kit::kithelper::Runnable;

namespace {
// Bytes no codec recognises (error 42), and a GIF cut short (error 40).
const uint8_t kNotAGif[] = {'G', 'I', 'F', '?'};
// A truncated copy of the help GIF under the name bad.gif, used as an image that cannot be
// decoded.
EmbeddedFile badGif() { return {DefaultImages::helpGif().data.first(70), "bad.gif"}; }
}  // namespace

using ResourceManagers = DisplayTest;

// Each createImage adds one reference for the equal descriptor, and each destroyImage removes one.
// The shared image is disposed only when the count falls from 1 to 0, after which find returns
// null.
TEST_F(ResourceManagers, EqualDescriptorsShareOneResourceReleasedWithTheLastHolder) {
    auto manager = kit::make<DeviceResourceManager>(display.get());
    auto image1 = manager->createImage(ImageDescriptor::createFromFileData(DefaultImages::helpGif()));
    auto image2 = manager->createImage(ImageDescriptor::createFromFileData(DefaultImages::helpGif()));
    EXPECT_EQ(image1, image2);
    manager->destroyImage(ImageDescriptor::createFromFileData(DefaultImages::helpGif()));
    EXPECT_FALSE(image1->isDisposed());
    manager->destroyImage(ImageDescriptor::createFromFileData(DefaultImages::helpGif()));
    EXPECT_TRUE(image1->isDisposed());
    EXPECT_EQ(manager->find(ImageDescriptor::createFromFileData(DefaultImages::helpGif())), nullptr);

    // Colours the same way, through distinct but equal descriptors.
    auto c1 = kit::kithelper::cast<Color>(manager->create(ColorDescriptor::fromRGB(RGB(1, 2, 3))));
    auto c2 = kit::kithelper::cast<Color>(manager->create(ColorDescriptor::fromRGB(RGB(1, 2, 3))));
    EXPECT_EQ(c1, c2);
    EXPECT_EQ(c1->getRGB(), RGB(1, 2, 3));
    manager->destroy(ColorDescriptor::fromRGB(RGB(1, 2, 3)));
    EXPECT_FALSE(c1->isDisposed());
    manager->destroy(ColorDescriptor::fromRGB(RGB(1, 2, 3)));
    EXPECT_TRUE(c1->isDisposed());
}

// However often the child asks, it holds a single reference in the parent: the child counts 3
// while the parent counts 1 + 1 = 2. Disposing the child returns only that one, leaving 1, and
// disposes what the child alone created.
TEST_F(ResourceManagers, AChildManagerHoldsOneParentReferenceAndReleasesOnlyItsOwn) {
    auto parent = kit::make<DeviceResourceManager>(display.get());
    auto help = ImageDescriptor::createFromFileData(DefaultImages::helpGif());
    auto own = parent->createImage(help);  // the parent's own holder

    auto child = kit::make<LocalResourceManager>(parent);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(child->createImage(help), own);
    EXPECT_EQ(child->countOf(help), 3);
    EXPECT_EQ(parent->countOf(help), 2);  // one of its own, one for the child

    auto banner = ImageDescriptor::createFromFileData(DefaultImages::pageGif());
    auto childOnly = child->createImage(banner);
    child->dispose();
    EXPECT_EQ(parent->countOf(help), 1);
    EXPECT_FALSE(own->isDisposed());
    EXPECT_TRUE(childOnly->isDisposed());
    // The child reports its parent's device.
    EXPECT_EQ(child->getDevice().get(), display.get());
    parent->dispose();
    EXPECT_TRUE(own->isDisposed());
}

// The help image has two references, the font one, and the default image was made on demand;
// dispose releases all of them regardless of their counts.
TEST_F(ResourceManagers, DisposingReleasesEveryResourceWhateverItsCount) {
    auto manager = kit::make<DeviceResourceManager>(display.get());
    auto help = ImageDescriptor::createFromFileData(DefaultImages::helpGif());
    auto image = manager->createImage(help);
    (void)manager->createImage(help);
    auto font =
        kit::kithelper::cast<Font>(manager->create(FontDescriptor::createFrom({kit::make<FontData>("Tahoma", 10, 0)})));
    Ref<Image> fallback = manager->getDefaultImage();
    // The default image is made once and then returned again on later calls.
    EXPECT_EQ(manager->getDefaultImage(), fallback);
    EXPECT_TRUE(isMissingImage(fallback.get()));
    manager->dispose();
    EXPECT_TRUE(image->isDisposed());
    EXPECT_TRUE(font->isDisposed());
    EXPECT_TRUE(fallback->isDisposed());
    EXPECT_EQ(manager->find(help), nullptr);
}

// Both failing runnables run, and fine runs zero times because both of its registrations were
// cancelled, so ran ends at 2. dispose rethrows the second failure and still disposes the image.
TEST_F(ResourceManagers, AFailingDisposeRunnableDoesNotSkipTheRestAndTheLastFailureIsRaised) {
    auto manager = kit::make<DeviceResourceManager>(display.get());
    auto image = manager->createImage(ImageDescriptor::createFromFileData(DefaultImages::helpGif()));
    int ran = 0;
    auto fail1 = Runnable::fromDelegate([&] {
        ran++;
        throw IllegalStateException("first");
    });
    auto fail2 = Runnable::fromDelegate([&] {
        ran++;
        throw IllegalStateException("second");
    });
    auto fine = Runnable::fromDelegate([&] { ran++; });
    manager->disposeExec(fail1);
    manager->disposeExec(fail2);
    manager->disposeExec(fine);
    manager->disposeExec(fine);
    // Cancelling a runnable that was never added leaves the list unchanged.
    manager->cancelDisposeExec(Runnable::fromDelegate([] {}));  // never added: nothing changes
    manager->cancelDisposeExec(fine);  // every occurrence
    try {
        manager->dispose();
        FAIL() << "no exception";
    } catch (const IllegalStateException& e) {
        EXPECT_EQ(e.msg, "second") << "a later failure replaces an earlier one";
    }
    EXPECT_EQ(ran, 2);
    EXPECT_TRUE(image->isDisposed());
}

// createImageWithDefault logs the failure with the descriptor's name and the exception type and
// answers with the default image. Nothing is stored, so each call tries and logs again, while
// createImage lets the exception through.
TEST_F(ResourceManagers, AnImageThatCannotBeMadeIsLoggedAndAnsweredWithTheDefault) {
    Ref<ResourceManager> manager = UIResources::getManager(display.get());
    EXPECT_EQ(UIResources::getManager(), manager);
    auto bad = ImageDescriptor::createFromFileData(badGif());
    for (int attempt = 0; attempt < 2; ++attempt) {  // nothing is stored: each call tries and warns again
        testing::internal::CaptureStdout();
        Ref<Image> image = manager->createImageWithDefault(bad);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(image, manager->getDefaultImage());
        EXPECT_TRUE(isMissingImage(image.get()));
        EXPECT_EQ(out.rfind("The image could not be loaded: FileImageDescriptor(name=bad.gif)\n", 0), 0u) << out;
        EXPECT_NE(out.find("Exception of type kitx.ui.resource.DeviceResourceException"), std::string::npos) << out;
    }
    // A null descriptor also gets the default image.
    EXPECT_EQ(manager->createImageWithDefault(nullptr), manager->getDefaultImage());
    EXPECT_THROW((void)manager->createImage(bad), DeviceResourceException);

    // A decoder error other than "invalid image" is logged the same way.
    auto unknown = ImageDescriptor::createFromFileData(EmbeddedFile{kNotAGif, "unknown.bin"});
    testing::internal::CaptureStdout();
    EXPECT_EQ(manager->createImageWithDefault(unknown), manager->getDefaultImage());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(
        out.find(
            "The image could not be loaded: FileImageDescriptor(name=unknown.bin)\nException of type kit.KITException"),
        std::string::npos)
        << out;
    testing::internal::CaptureStdout();
    // createImage raises the decoder's own KITException here; its output is captured and dropped.
    EXPECT_THROW((void)manager->createImage(unknown), kit::KITException);
    testing::internal::GetCapturedStdout();

    // The warning goes to the framework's log, whichever is installed.
    struct Capture : kitx::ui::util::ILogger {
        void log(const kitx::core::runtime::IStatus& status) override { messages.push_back(status.getMessage()); }
        std::vector<std::string> messages;
    };
    auto capture = kit::make<Capture>();
    // The log in place is saved and restored so the capturing logger does not outlive the test.
    // The logged status message is only the first line, without the exception text.
    const Ref<kitx::ui::util::ILogger> saved = kitx::ui::util::Policy::getLog();
    kitx::ui::util::Policy::setLog(capture);
    (void)manager->createImageWithDefault(bad);
    kitx::ui::util::Policy::setLog(saved);
    EXPECT_EQ(capture->messages,
              std::vector<std::string>{"The image could not be loaded: FileImageDescriptor(name=bad.gif)"});

    // The display's manager goes with the display, its images with it.
    auto image = manager->createImage(ImageDescriptor::createFromFileData(DefaultImages::helpGif()));
    Ref<Image> fallback = manager->getDefaultImage();
    // Disposing the display takes its manager with it, along with both the made image and the
    // default image.
    display->dispose();
    EXPECT_TRUE(image->isDisposed());
    EXPECT_TRUE(fallback->isDisposed());
}

// Equality compares the font lists entry by entry and requires exactly the same class, so a
// subclass holding an equal list is not equal, and a shorter list differs too.
TEST_F(ResourceManagers, FontDescriptorsCompareTheirListsAndOnlyTheirOwnClass) {
    auto list = [] { return FontList{kit::make<FontData>("Tahoma", 9, 1), kit::make<FontData>("Courier New", 10, 0)}; };
    auto a = FontDescriptor::createFrom(list());
    auto b = FontDescriptor::createFrom(list());
    EXPECT_TRUE(a->opEquals(b.get()));
    EXPECT_EQ(a->toHash(), b->toHash());
    class Sub : public ArrayFontDescriptor {
    public:
        using ArrayFontDescriptor::ArrayFontDescriptor;
    };
    auto sub = kit::make<Sub>(list());
    EXPECT_FALSE(a->opEquals(sub.get()));
    EXPECT_FALSE(a->opEquals(FontDescriptor::createFrom({kit::make<FontData>("Tahoma", 9, 1)}).get()));

    // Copies are new descriptions of the same font.
    FontList copy = a->getFontData();
    ASSERT_EQ(copy.size(), 2u);
    // getFontData hands back FontData objects that equal the originals but are distinct objects.
    EXPECT_TRUE(copy[1]->opEquals(list()[1].get()));
    EXPECT_NE(copy[1], list()[1]);
}

// Four threads race to get the default image data, and each must get the same object as a later
// call. That data is 6 wide and 1 bit deep, with a single red palette entry.
TEST_F(ResourceManagers, TheDefaultImageDataIsMadeOnceForAllThreads) {
    Ref<ImageData> seen[4];
    std::vector<std::thread> threads;
    for (auto& slot : seen) threads.emplace_back([&slot] { slot = ImageDescriptor::getDefaultImageData(); });
    for (auto& t : threads) t.join();
    for (const auto& data : seen) EXPECT_EQ(data, ImageDescriptor::getDefaultImageData());
    EXPECT_EQ(seen[0]->width, 6);
    EXPECT_EQ(seen[0]->depth, 1);
    EXPECT_EQ(seen[0]->palette->getRGBs(), std::vector<RGB>{RGB(255, 0, 0)});
}
